#include "core/procs/lookups.h"
#include "journal/entries/entrylogic.h"
#include "tests/journal/entries/journalfixture.h"
#include "tests/support/sqltestdoor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the entry panel reads, without a window: the client box's list, the service a new entry
// starts with and the day of an entry the period hides.
TEST(EntryStore, ClientListDefaultServiceAndEntryDay)
{
    JournalFixture f;
    f.insert("INSERT INTO N_KLIENTS (GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) "
             "VALUES ('Bērziņš', 'EN', 1, 1, 1) RETURNING ISN");
    const QStringList clients = journal::clientItems(f.session);
    EXPECT_TRUE(clients.indexOf("Bērziņš (EN)") >= 0);
    EXPECT_LT(clients.indexOf("Bērziņš (EN)"), clients.indexOf("O'BRIEN SIA (LV)"));

    f.exec("UPDATE N_PRECE SET DEF_PRECE='F'");
    EXPECT_EQ(journal::defaultService(f.session), 0);
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_PRECE SET DEF_PRECE='T' WHERE ISN=%1").arg(f.service)));
    EXPECT_EQ(journal::defaultService(f.session), f.service);

    const int isn = f.addEntry("03.02.2023", "Sarakste");
    EXPECT_EQ(core::recordDate(f.session, core::DatedRecord::JournalEntry, isn), QDate(2023, 2, 3));
    EXPECT_EQ(core::recordDate(f.session, core::DatedRecord::JournalEntry, isn + 1000),
              std::nullopt);
}

const QString kAmountRange
        = QStringLiteral("Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz "
                         "9 999 999 999 999,99 !!!");

// An entry the look-up checks pass: the fixture's client, contract, case, service and employee.
journal::EntryInput validEntry(const JournalFixture &f)
{
    journal::EntryInput in;
    in.day = QDate(2024, 5, 3);
    in.service = f.service;
    in.agent = f.agent;
    in.clientText = QStringLiteral("O'BRIEN SIA (LV)");
    in.contract = f.ligums;
    in.caseKey = f.lieta;
    in.description = QStringLiteral("Konsultācija");
    in.durationCaption = QStringLiteral("Ilgums");
    in.duration = QStringLiteral("1:30");
    in.invoicedDuration = QStringLiteral("1:30");
    in.price = 80;
    in.vat = 21;
    return in;
}

// The number boxes, checked without a window: each refusal names its box, the kind of the
// duration follows the service.
TEST(EntryChecks, NumbersRefusedNamingTheirBox)
{
    JournalFixture f;
    const QString hours = QStringLiteral("Nekorekta vērtība laukā \"Ilgums\": ilgumam (stundās) "
                                         "jābūt skaitlim no -1 000 000 līdz 1 000 000 !!!");
    using In = journal::EntryInput;
    const struct
    {
        const char *what;
        std::function<void(In &)> change;
        QString message; // empty: passes
        QString field;
    } cases[] = {
            {"as typed", [](In &) {}, {}, {}},
            {"blank durations",
             [](In &e) { e.duration = e.invoicedDuration = QStringLiteral(" : "); },
             {},
             {}},
            {"duration no number", [](In &e) { e.duration = "abc"; }, hours, "cmbIlgums"},
            {"duration beyond its bounds",
             [](In &e) { e.duration = "1000001"; },
             hours,
             "cmbIlgums"},
            {"a counted quantity",
             [](In &e) {
                 e.counted = true;
                 e.durationCaption = "Daudzums";
                 e.duration = "2000000";
             },
             "Nekorekta vērtība laukā \"Daudzums\": daudzumam jābūt skaitlim no -1 000 000 "
             "līdz 1 000 000 !!!",
             "cmbIlgums"},
            {"invoiced duration",
             [](In &e) { e.invoicedDuration = "1:x"; },
             "Nekorekta vērtība laukā \"Rēķinā\": ilgumam (stundās) jābūt skaitlim no "
             "-1 000 000 līdz 1 000 000 !!!",
             "edIlgumsRekina"},
            {"price no number",
             [](In &e) { e.price.reset(); },
             "Nekorekta vērtība laukā \"Takse\": jābūt skaitlim !!!",
             "CENA"},
            {"price no amount", [](In &e) { e.price = 1e13; }, kAmountRange, "CENA"},
            {"VAT",
             [](In &e) { e.vat = 100.01; },
             "Nekorekta vērtība laukā \"PVN\": PVN likmei (%) jābūt skaitlim no 0 līdz 100 !!!",
             "NODOKLIS"},
            {"discount no number",
             [](In &e) { e.discount.reset(); },
             "Nekorekta vērtība laukā \"Atlaide(%)\": procentiem jābūt skaitlim no -100 līdz "
             "1000 !!!",
             "ATLAIDE"},
            {"the sum of the largest price",
             [](In &e) {
                 e.price = 9999999999999.99;
                 e.invoicedDuration = "10:00";
             },
             "Summa nav pieļaujama: tai jābūt no -9 999 999 999 999,99 līdz "
             "9 999 999 999 999,99 !!!",
             "edIlgumsRekina"},
            // The look-ups come first.
            {"no description and no price",
             [](In &e) {
                 e.description.clear();
                 e.price.reset();
             },
             "Nav ievadīts darba apraksts !!!",
             "TXT_REKINA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        In in = validEntry(f);
        c.change(in);
        int client = 0;
        const auto refusal = journal::ValidateJournalEntry(f.session, in, client);
        EXPECT_EQ(refusal.value_or(core::Refusal{}).message, c.message);
        EXPECT_EQ(refusal.value_or(core::Refusal{}).field, c.field);
        EXPECT_EQ(client, f.client);
    }
}

} // namespace
