/*
 * Tests the journal's rules without opening a window: quick period ranges, filter SQL with its
 * bound values, sort orders and the check of stored ones, duration parsing and formatting,
 * pricing, invoice and link texts, and the conversion of edit masks. Each test calls the journal
 * functions directly on fixed inputs and compares exact results. No database rows are needed.
 */
#include "journal/entries/journalrules.h"
#include "tests/support/sqltestdoor.h"

#include <gtest/gtest.h>

using namespace journal;

// 12 June 2024 is a Wednesday. By the expected pairs, the eleven indexes are: the day, its
// Monday–Sunday week, its month, its year, the day before, the week before, the month before, the
// year before, and three ranges from the start of the previous week, month or year up to the day.
TEST(QuickPeriod, AllElevenOnAWednesday)
{
    const QDate wed(2024, 6, 12);
    const std::pair<QDate, QDate> expected[] = {{{2024, 6, 12}, {2024, 6, 12}},
                                                {{2024, 6, 10}, {2024, 6, 16}},
                                                {{2024, 6, 1}, {2024, 6, 30}},
                                                {{2024, 1, 1}, {2024, 12, 31}},
                                                {{2024, 6, 11}, {2024, 6, 11}},
                                                {{2024, 6, 3}, {2024, 6, 9}},
                                                {{2024, 5, 1}, {2024, 5, 31}},
                                                {{2023, 1, 1}, {2023, 12, 31}},
                                                {{2024, 6, 3}, {2024, 6, 12}},
                                                {{2024, 5, 1}, {2024, 6, 12}},
                                                {{2023, 1, 1}, {2024, 6, 12}}};
    ASSERT_EQ(quickPeriodCaptions().size(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(quickPeriod(i, wed), expected[i]) << quickPeriodCaptions()[i].toStdString();
}

TEST(QuickPeriod, MonthAndYearEdges)
{
    // For 31 March 2025, index 6 gives the whole of February, which ends on the 28th in 2025.
    EXPECT_EQ(quickPeriod(6, {2025, 3, 31}), std::make_pair(QDate(2025, 2, 1), QDate(2025, 2, 28)));
    // Index 7 starts on 1 January of the same year on 31 December, but of the year before on 30
    // December.
    EXPECT_EQ(quickPeriod(7, {2024, 12, 31}).first, QDate(2024, 1, 1));
    EXPECT_EQ(quickPeriod(7, {2024, 12, 30}).first, QDate(2023, 1, 1));
    // "Šonedēļ" on a Sunday: the Monday six days before.
    EXPECT_EQ(quickPeriod(1, {2024, 6, 16}),
              std::make_pair(QDate(2024, 6, 10), QDate(2024, 6, 16)));
}

// Each filter field set alone must add only its own fragment after the date range, which is always
// present.
TEST(JournalConditions, EachConditionAlone)
{
    const core::VisibleAgents all;
    const QString dates = " AND (O_ZURNALS.DATUMS BETWEEN :DATUMS_NO AND :DATUMS_LIDZ) ";
    using C = JournalFilter::Choice;
    struct Case
    {
        JournalFilter filter;
        QString extra;
    };
    // Builds a default filter with one change applied, so each case differs from the empty filter
    // in exactly one field.
    auto f = [](auto change) {
        JournalFilter x;
        change(x);
        return x;
    };
    const Case cases[] = {
            {JournalFilter{}, ""},
            {f([](auto &x) { x.agent = 4; }), " AND O_ZURNALS.ISAGENTS=:FLT_AGENTS"},
            {f([](auto &x) { x.client = 9; }), " AND O_ZURNALS.ISKLIENTS=:FLT_KLIENTS"},
            {f([](auto &x) { x.serviceGroup = 3; }), " AND N_PRECE.ISPRGRUPA=:FLT_PRGRUPA"},
            {f([](auto &x) { x.responsible = 8; }), " AND N_LIETA.ISAGENTS=:FLT_ATBILDIGAIS"},
            {f([](auto &x) { x.invoiced = C::Without; }),
             " AND (O_ZURNALS.REKINS_IZRAKSTITS IS NULL OR O_ZURNALS.REKINS_IZRAKSTITS='F')"},
            {f([](auto &x) { x.invoiced = C::Only; }), " AND O_ZURNALS.REKINS_IZRAKSTITS='T'"},
            {f([](auto &x) { x.excluded = C::Without; }),
             " AND (O_ZURNALS.NEIEKLAUT_REKINA IS NULL OR O_ZURNALS.NEIEKLAUT_REKINA='F')"},
            {f([](auto &x) { x.excluded = C::Only; }), " AND O_ZURNALS.NEIEKLAUT_REKINA='T'"},
            {f([](auto &x) { x.description = "o'brien"; }),
             " AND UPPER(O_ZURNALS.TXT_REKINA) CONTAINING :TXT "},
    };
    for (const Case &c : cases) {
        const core::BoundSql s = journalConditions(c.filter, all);
        EXPECT_EQ(s.sql, dates + c.extra);
    }
    // The description is upper-cased into the TXT value, keeping the apostrophe out of the SQL
    // text.
    const core::BoundSql text = journalConditions(cases[9].filter, all);
    EXPECT_EQ(text.values.value("TXT").toString(), "O'BRIEN");
    // The keys travel as values, never in the text.
    const std::pair<int, const char *> keys[]
            = {{1, "FLT_AGENTS"}, {2, "FLT_KLIENTS"}, {3, "FLT_PRGRUPA"}, {4, "FLT_ATBILDIGAIS"}};
    // Cases 1 to 4 set 4, 9, 3 and 8, and each must come back under its own parameter name.
    for (const auto &[index, name] : keys)
        EXPECT_EQ(journalConditions(cases[index].filter, all).values.value(name).toInt(),
                  QList<int>({4, 9, 3, 8}).at(index - 1))
                << name;
    // The visible-agent list "5,7" becomes one numbered parameter per key, so REDZAMS2 holds 7.
    const core::BoundSql visible = journalConditions({}, core::parseVisibleAgentList("5,7"));
    EXPECT_EQ(visible.sql, dates + " AND O_ZURNALS.ISAGENTS IN(:REDZAMS1,:REDZAMS2) ");
    EXPECT_EQ(visible.values.value("REDZAMS2").toInt(), 7);
}

TEST(JournalSort, ClicksGiveTheOrderTexts)
{
    // Each click is applied to the order left by the one before. The first click on a field sorts
    // it upwards, except DATUMS here, which gives DESC. A further click on the same field flips
    // the direction, and "ShSumma" gives back the order by date.
    const core::SortOrders &orders = journalSortOrders();
    core::SortOrder s;
    const auto click = [&](const char *field) {
        s = orders.click(field, s).value();
        return s.order;
    };
    EXPECT_EQ(click("DATUMS"), "O_ZURNALS.DATUMS DESC");
    EXPECT_EQ(click("Fio"), "N_AGENTS.UZVARDS, N_AGENTS.VARDS");
    EXPECT_EQ(click("Fio"), "N_AGENTS.UZVARDS DESC, N_AGENTS.VARDS DESC");
    EXPECT_EQ(click("PRECE"), "N_PRECE.GNOS");
    EXPECT_EQ(click("PRECE"), "N_PRECE.GNOS DESC");
    EXPECT_EQ(click("PRECE"), "N_PRECE.GNOS");
    EXPECT_EQ(click("ShSumma"), "O_ZURNALS.DATUMS");

    // A restored order has no clicked title: the next click on it sorts upwards.
    s = {{}, orders.fromStored("N_AGENTS.UZVARDS DESC, N_AGENTS.VARDS DESC")};
    EXPECT_EQ(s.order, "N_AGENTS.UZVARDS DESC, N_AGENTS.VARDS DESC");
    EXPECT_EQ(click("Fio"), "N_AGENTS.UZVARDS, N_AGENTS.VARDS");
    // Any stored text that is not one of the table's own order texts is rejected, including a
    // known order written in lower case.
    for (const char *bad : {"1; DROP TABLE O_ZURNALS",
                            "N_KLIENTS.GNOS, (SELECT 1 FROM RDB$DATABASE)",
                            "n_klients.gnos"})
        EXPECT_TRUE(orders.fromStored(bad).isEmpty()) << bad;
}

// The select gets " ORDER BY " only for a known order text. Anything else, including
// O_ZURNALS.ISN, leaves the text exactly as when unsorted.
TEST(JournalSort, TheSelectTakesOnlyTheTablesOrders)
{
    const fb::Sql conditions = fb::Sql(" AND O_ZURNALS.ISKLIENTS=:ISKLIENTS ");
    const QString unsorted = journalSelectSql(conditions, QString()).text();
    EXPECT_FALSE(unsorted.contains("ORDER BY"));
    const std::pair<const char *, const char *> cases[]
            = {{"N_KLIENTS.GNOS", " ORDER BY N_KLIENTS.GNOS"},
               {"N_AGENTS.UZVARDS DESC, N_AGENTS.VARDS DESC",
                " ORDER BY N_AGENTS.UZVARDS DESC, N_AGENTS.VARDS DESC"},
               {"O_ZURNALS.DATUMS; DELETE FROM O_ZURNALS", ""},
               {"O_ZURNALS.ISN", ""},
               {"n_klients.gnos", ""}};
    for (const auto &[given, orderBy] : cases)
        EXPECT_EQ(journalSelectSql(conditions, given).text(), unsorted + orderBy) << given;
}

// Minutes may pass 59, so "1:75" is 1 + 75/60 = 2.25. Spaces around the parts, a dot or a comma,
// and one sign before the whole are accepted. Formatting rounds to whole minutes: 1.999 h is
// 119.94 minutes, which rounds to 120 and shows as "2:00"; -0.0001 rounds to zero and shows
// without a sign.
TEST(Durations, ParsedAndShown)
{
    const std::pair<const char *, double> parsed[] = {{"1:30", 1.5},
                                                      {"0:45", 0.75},
                                                      {"1:75", 2.25},
                                                      {"2", 2},
                                                      {"1.5", 1.5},
                                                      {"1,5", 1.5},
                                                      {" 3 : 15 ", 3.25},
                                                      {"2:", 2},
                                                      {"-0:30", -0.5},
                                                      {"-1:30", -1.5},
                                                      {" -1 : 30 ", -1.5},
                                                      {"+1:30", 1.5},
                                                      {"-2:", -2}};
    for (auto [text, hours] : parsed)
        EXPECT_DOUBLE_EQ(parseDuration(text).value_or(-1), hours) << text;
    for (const char *refused :
         {"x:30", "1:-30", "1:+30", "1,5:30", "1e1:30", ":30", "1:7.5", "--1:30"})
        EXPECT_FALSE(parseDuration(refused)) << refused;
    const std::pair<double, const char *> shown[] = {{1.5, "1:30"},
                                                     {0.25, "0:15"},
                                                     {1.999, "2:00"},
                                                     {0.99999, "1:00"},
                                                     {2, "2:00"},
                                                     {-0.5, "-0:30"},
                                                     {-1.5, "-1:30"},
                                                     {-0.0001, "0:00"},
                                                     {-1.99999, "-2:00"}};
    for (auto [hours, text] : shown)
        EXPECT_EQ(formatDuration(hours), text) << hours;
    // The text countedText returns for "1:5" must parse to 1.5 hours.
    EXPECT_DOUBLE_EQ(*parseDuration(countedText("1:5")), 1.5);
}

// 1:30 is 1.5 hours at 80, which is 120, and with 21% VAT gives 145.20. At the special price of
// 70, 105 × 1.21 = 127.05. A -10 discount gives 120 × 0.9 = 108, and 108 × 1.21 = 130.68. With the
// flag set the sum is 120, with the VAT left out.
TEST(Pricing, ServiceClientAndSpecialPrice)
{
    const PriceEntry::Service service{80.0, 21.0};
    const double quantity = *parseDuration("1:30");
    PriceEntry plain;
    plain.apply(service, false, std::nullopt);
    EXPECT_NEAR(plain.sum(quantity), 145.20, 1e-9);
    PriceEntry special;
    special.apply(service, false, PriceEntry::Special{1, 70.0, 0});
    EXPECT_NEAR(special.sum(quantity), 127.05, 1e-9);
    PriceEntry discounted;
    discounted.apply(service, false, PriceEntry::Special{2, 0, -10});
    EXPECT_NEAR(discounted.sum(quantity), 130.68, 1e-9);
    PriceEntry exempt;
    exempt.apply(service, true, std::nullopt);
    EXPECT_NEAR(exempt.sum(quantity), 120.00, 1e-9);
}

TEST(JournalTexts, InvoiceNumberAndLinks)
{
    // The number is followed by "-" and the date as dd.MM.yyyy. A split keeps only the parts that
    // end with "|", so "c" in "a|b|c" is dropped, and a join ends every link with "|".
    EXPECT_EQ(invoiceNumberText("R-57", {2023, 3, 14}), "R-57-14.03.2023");
    EXPECT_EQ(splitDocLinks("a|b|c"), QStringList({"a", "b"}));
    EXPECT_EQ(splitDocLinks("p1|p2|"), QStringList({"p1", "p2"}));
    EXPECT_TRUE(splitDocLinks("").isEmpty());
    EXPECT_EQ(joinDocLinks({"p1", "p2"}), "p1|p2|");
}

TEST(EditMask, SystemMasksBecomeQtMasks)
{
    // The system's '0' is a required digit, '9' one that may be left out: Qt's the other way.
    const std::pair<const char *, const char *> cases[] = {
            {"!90:00;1;_", "09:99;_"},
            {"00.00.0000;1;_", "99.99.9999;_"},
            {"999;0; ", "000; "},
            {"", ""},
    };
    // The "!" and the middle ";1" or ";0" field are dropped, 0 and 9 swap places, and the blank
    // character after the last ";" is kept, so "!90:00;1;_" becomes "09:99;_".
    for (const auto &[mask, qt] : cases)
        EXPECT_EQ(qtInputMask(QString::fromLatin1(mask)), QString::fromLatin1(qt)) << mask;
}
