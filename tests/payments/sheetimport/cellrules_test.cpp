/*
 * Tests the cell-parsing helpers used by sheet import, which split names, read duration cells as
 * hours, read yes/no, VAT and number text, and read contract dates and numbers. Each test runs
 * tables of inputs against expected results, and rejected inputs must throw core::ConversionError.
 */
#include "core/procs/conversion.h"
#include "core/procs/rounding.h"
#include "payments/sheetimport/cellrules.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace payments;

TEST(SheetCellRules, splitPerson)
{
    struct Case
    {
        const char *cell, *firstName, *surname;
    };
    // One word is all surname. Two or three words leave only the last as surname, and four split
    // two and two. Runs of spaces and outer spaces are dropped.
    const Case cases[] = {
            {"A B", "A", "B"},
            {"A B C", "A B", "C"},
            {"A B C D", "A B", "C D"},
            {"X", "", "X"},
            {"", "", ""},
            {"  Jānis   Ozols ", "Jānis", "Ozols"},
            {"Anna Marija  Liepa", "Anna Marija", "Liepa"},
    };
    for (const Case &c : cases) {
        const PersonName name = splitPerson(QString::fromUtf8(c.cell));
        EXPECT_EQ(name.firstName, QString::fromUtf8(c.firstName)) << c.cell;
        EXPECT_EQ(name.surname, QString::fromUtf8(c.surname)) << c.cell;
    }
}

TEST(SheetCellRules, DurationCellsAndTheirErrors)
{
    struct Case
    {
        const char *cell;
        double hours;
    };
    // Hours plus minutes over 60: " 3 h 6 min" gives 3 + 6/60 = 3.1, and "1h 7,5 min" gives 1 +
    // 7.5/60 = 1.125. The word "min" may be left out.
    const Case good[] = {
            {"1h 30 min", 1.5},
            {"0h 45 min", 0.75},
            {"2h 0 min", 2},
            {"0h 15 min", 0.25},
            {" 3 h 6 min", 3.1},
            {"1h 7,5 min", 1.125},
            {"1h 30", 1.5},
            // The sign is the whole duration's.
            {"-0h 30 min", -0.5},
            {"-1h 30 min", -1.5},
            {" -2h 0 min", -2},
            {"-0h 7,5 min", -0.125},
    };
    for (const Case &c : good)
        EXPECT_DOUBLE_EQ(parseDurationCell(QString::fromUtf8(c.cell)), c.hours) << c.cell;
    // Rejected: a missing minutes part, decimal hours, "min" without a space, a negative minutes
    // part, a doubled sign and non-numbers.
    for (const char *bad : {"2h",
                            "",
                            "1,5",
                            "xh 30 min",
                            "1h 30min",
                            "1h nan min",
                            "1.5h 0 min",
                            "-1h -30 min",
                            "--1h 30 min"})
        EXPECT_THROW(parseDurationCell(QString::fromUtf8(bad)), core::ConversionError) << bad;
    // Every duration the program prints reads back as itself.
    for (const double hours : {-0.5, -1.5, -0.25, -12.75, 0.0, 2.5})
        EXPECT_DOUBLE_EQ(parseDurationCell(core::HoursText(hours)), hours) << hours;
}

TEST(SheetCellRules, OnlyExactNeIsNoAndVatBeforePercent)
{
    EXPECT_TRUE(isNo(QStringLiteral("Nē")));
    // The match is exact: lower case, missing diacritics and trailing spaces all count as yes.
    for (const char *yes : {"nē", "Ne", "", "Nē ", "Jā"})
        EXPECT_FALSE(isNo(QString::fromUtf8(yes))) << yes;
    EXPECT_EQ(vatPercentText(QStringLiteral("21%")), QStringLiteral("21"));
    EXPECT_EQ(vatPercentText(QStringLiteral("21")), QStringLiteral("21"));
    // Every trailing percent sign is removed. numberText trims spaces and keeps a 60-character
    // number whole.
    EXPECT_EQ(vatPercentText(QStringLiteral("12%%")), QStringLiteral("12"));
    EXPECT_EQ(numberText(QStringLiteral("  L-1 ")), QStringLiteral("L-1"));
    EXPECT_EQ(numberText(QString(60, QLatin1Char('7'))), QString(60, QLatin1Char('7')));
}

TEST(SheetCellRules, ContractDatesAndNumbersAsTyped)
{
    const auto cell = [](sheets::CellType type, const QString &text) {
        sheets::Cell c;
        c.type = type;
        c.text = text;
        return c;
    };
    using T = sheets::CellType;
    // Date and DateTime cells keep their type. Text is accepted as dd.MM.yyyy or as ISO with a
    // leading space, and an impossible date such as 31.02 is rejected.
    EXPECT_EQ(contractDate(cell(T::Date, QStringLiteral("2024-03-05"))),
              QVariant(QDate(2024, 3, 5)));
    EXPECT_EQ(contractDate(cell(T::DateTime, QStringLiteral("2024-03-05 14:30:00"))),
              QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))));
    EXPECT_EQ(contractDate(cell(T::Text, QStringLiteral("05.03.2024"))),
              QVariant(QDate(2024, 3, 5)));
    EXPECT_EQ(contractDate(cell(T::Text, QStringLiteral(" 2024-03-05"))),
              QVariant(QDate(2024, 3, 5)));
    for (const sheets::Cell &bad : {cell(T::Empty, QString()),
                                    cell(T::Text, QStringLiteral("5/3/2024")),
                                    cell(T::Text, QStringLiteral("31.02.2024")),
                                    cell(T::Time, QStringLiteral("10:00:00"))})
        EXPECT_THROW(contractDate(bad), core::ConversionError) << bad.text.toStdString();
    sheets::Cell number;
    number.type = T::Integer;
    number.integer = 45000;
    // An Integer cell is not taken as a date, although cellNumber reads the same cell as 45000.
    EXPECT_THROW(contractDate(number), core::ConversionError);

    EXPECT_EQ(cellNumber(number), 45000);
    // A default cell reads as 0. Text with outer spaces and a decimal comma reads as 2.5.
    EXPECT_EQ(cellNumber(sheets::Cell()), 0);
    EXPECT_EQ(cellNumber(cell(T::Text, QStringLiteral(" 2,5 "))), 2.5);
    EXPECT_THROW(cellNumber(cell(T::Text, QStringLiteral("trīs"))), core::ConversionError);
}
