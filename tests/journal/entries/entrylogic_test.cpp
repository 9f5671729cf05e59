/*
 * Checks the entry logic that the journal panel relies on, without opening a window, against a
 * JournalFixture database. It covers the client box's item list, how typed text resolves to a
 * client key, the default service, the day looked up for an entry, and ValidateJournalEntry's
 * refusals, each with its message and the name of the field to focus. validEntry builds an input
 * that passes every check. Each case changes one part of it, so a refusal can be tied to that
 * change.
 */
#include "core/procs/lookups.h"
#include "journal/entries/entrylogic.h"
#include "reference/clients/clientbox.h"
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
    // A client added with language EN must appear as "Bērziņš (EN)" and sort before the fixture's
    // "O'BRIEN SIA (LV)".
    f.insert("INSERT INTO N_KLIENTS (GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) "
             "VALUES ('Bērziņš', 'EN', 1, 1, 1) RETURNING ISN");
    QStringList clients;
    for (const reference::ClientItem &item : reference::clientItems(f.session))
        clients << item.text;
    EXPECT_TRUE(clients.indexOf("Bērziņš (EN)") >= 0);
    EXPECT_LT(clients.indexOf("Bērziņš (EN)"), clients.indexOf("O'BRIEN SIA (LV)"));

    // With no service marked as default the result is 0; once the fixture's service is marked,
    // that service is the result.
    f.exec("UPDATE N_PRECE SET DEF_PRECE='F'");
    EXPECT_EQ(journal::defaultService(f.session), 0);
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_PRECE SET DEF_PRECE='T' WHERE ISN=%1").arg(f.service)));
    EXPECT_EQ(journal::defaultService(f.session), f.service);

    const int isn = f.addEntry("03.02.2023", "Sarakste");
    EXPECT_EQ(core::recordDate(f.session, core::DatedRecord::JournalEntry, isn), QDate(2023, 2, 3));
    // A key with no entry gives nullopt rather than a date.
    EXPECT_EQ(core::recordDate(f.session, core::DatedRecord::JournalEntry, isn + 1000),
              std::nullopt);
}

// The refusal for an amount beyond ±9 999 999 999 999,99 in a single box. The price row expects
// it.
const QString kAmountRange
        = QStringLiteral("Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz "
                         "9 999 999 999 999,99 !!!");

// An entry the look-up checks pass: the fixture's client, contract, case, service and employee.
journal::EntryInput validEntry(JournalFixture &f)
{
    journal::EntryInput in;
    in.day = QDate(2024, 5, 3);
    in.service = f.service;
    in.agent = f.agent;
    in.clientText = QStringLiteral("O'BRIEN SIA (LV)");
    // Read from the database, so clientText matches the item of the fixture's client and resolves
    // to that client.
    in.clients = reference::clientItems(f.session);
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
                 // counted turns the check into one for a quantity. The message then names
                 // "Daudzums" and speaks of a quantity, yet still points at cmbIlgums.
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
                 // Each part is within its own range, but 9999999999999.99 times ten hours is
                 // about 1e14, beyond the sum range. The refusal then points at the invoiced
                 // duration.
                 e.price = 9999999999999.99;
                 e.invoicedDuration = "10:00";
             },
             "Summa nav pieļaujama: tai jābūt no -9 999 999 999 999,99 līdz "
             "9 999 999 999 999,99 !!!",
             "edIlgumsRekina"},
            // The look-ups come first.
            {"no description and no price",
             [](In &e) {
                 // With both missing, only the description refusal is reported.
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
        // For every row, passed or refused, the client must come back as the fixture's client, so
        // the client is resolved before any number is judged.
        int client = 0;
        const auto refusal = journal::ValidateJournalEntry(f.session, in, client);
        // value_or with an empty Refusal turns a pass into an empty message and field, so one
        // comparison covers both outcomes.
        EXPECT_EQ(refusal.value_or(core::Refusal{}).message, c.message);
        EXPECT_EQ(refusal.value_or(core::Refusal{}).field, c.field);
        EXPECT_EQ(client, f.client);
    }
}

// Namesakes are told apart in the client box; what is typed names a client only where it names
// one, and an entry keeps the client it holds while the box still names that client.
TEST(EntryClient, BoxItemsTellNamesakesApartAndTypedTextNamesOneClientOrNone)
{
    JournalFixture f;
    // Clients are added in the fixture's transaction. QVariant() leaves the registration number or
    // language null.
    auto client = [&f](const char *name, const QVariant &regNr, const QVariant &language = "LV") {
        return testsupport::addClient(f.tran(),
                                      {.name = name, .language = language, .regNr = regNr});
    };
    const int janis1 = client("Jānis Bērziņš", "40003001");
    const int janis2 = client("Jānis Bērziņš", "40003002");
    // Two namesakes with neither registration number nor language; their items tell them apart by
    // their keys.
    const int ozols1 = client("Ozols", QVariant(), QVariant());
    const int ozols2 = client("Ozols", QVariant(), QVariant());
    const int alfaRiga = client("SIA Alfa (Rīga)", "40003003");
    const int alfa = client("SIA Alfa", "40003004");
    f.tran().commitRetaining();
    const reference::ClientItems items = reference::clientItems(f.session);
    QHash<int, QString> texts;
    for (const reference::ClientItem &item : items)
        texts.insert(item.isn, item.text);
    EXPECT_EQ(texts.value(janis1), "Jānis Bērziņš (LV), reģ. nr. 40003001");
    EXPECT_EQ(texts.value(janis2), "Jānis Bērziņš (LV), reģ. nr. 40003002");
    EXPECT_EQ(texts.value(ozols2), QStringLiteral("Ozols, klients nr. %1").arg(ozols2));
    // The list item adds the language even to a name that already holds brackets, while
    // clientBoxText for that client gives the bare name.
    EXPECT_EQ(texts.value(alfaRiga), "SIA Alfa (Rīga) (LV)");
    EXPECT_EQ(reference::clientBoxText(items, janis2), "Jānis Bērziņš (LV), reģ. nr. 40003002");
    EXPECT_EQ(reference::clientBoxText(items, alfaRiga), "SIA Alfa (Rīga)");

    // Added by another workstation after the box was filled.
    const int later = client("Vēlāk SIA", QVariant());
    f.tran().commitRetaining();
    // A bare namesake name resolves to the held client only when that client has the name, and a
    // full item text overrides the held client. "SIA Alfa" resolves to the plain client even while
    // the bracketed one is held. Text that names no client, or only blanks, gives 0.
    const struct
    {
        QString text;
        int held;
        int expected; // -1: several clients have the name
    } cases[] = {
            {"Jānis Bērziņš", janis2, janis2},
            {"Jānis Bērziņš (LV), reģ. nr. 40003002", janis2, janis2},
            {"Jānis Bērziņš (LV), reģ. nr. 40003002", janis1, janis2},
            {"Jānis Bērziņš", f.client, -1},
            {"Jānis Bērziņš", 0, -1},
            {"Ozols", 0, -1},
            {QStringLiteral("Ozols, klients nr. %1").arg(ozols1), 0, ozols1},
            {"SIA Alfa (Rīga)", 0, alfaRiga},
            {"SIA Alfa (Rīga) (LV)", 0, alfaRiga},
            {"SIA Alfa (Rīga)", alfaRiga, alfaRiga},
            {"SIA Alfa", alfaRiga, alfa},
            {"SIA Alfa", 0, alfa},
            {"Vēlāk SIA", 0, later},
            {"Vēlāk SIA", later, later},
            {"Nav tāda", f.client, 0},
            {"  ", f.client, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(journal::entryClient(f.session, items, c.text, c.held), c.expected)
                << c.text.toStdString() << " held " << c.held;

    // The checks judge that client: a namesake's own contract and case are its own.
    const int contract = f.insert(fb::Sql("INSERT INTO N_LIGUMS (ISKLIENTS, DATUMS, GNOS, NUMURS) "
                                          "VALUES (:K, '2024-01-01', 'L', 'JB-2') RETURNING ISN"),
                                  {{"K", janis2}});
    const int caseKey = f.insert(fb::Sql("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) VALUES "
                                         "(:K, :A, 'Mantojums') RETURNING ISN"),
                                 {{"K", janis2}, {"A", f.agent}});
    journal::EntryInput in = validEntry(f);
    in.clients = reference::clientItems(f.session);
    in.clientText = "Jānis Bērziņš";
    in.heldClient = janis2;
    in.contract = contract;
    in.caseKey = caseKey;
    int chosen = 0;
    // With janis2 held, the shared name passes and chosen becomes janis2.
    EXPECT_EQ(journal::ValidateJournalEntry(f.session, in, chosen), std::nullopt);
    EXPECT_EQ(chosen, janis2);
    // With another client held, the same name is refused as ambiguous, pointing at cmbKlients.
    in.heldClient = f.client;
    const auto refusal = journal::ValidateJournalEntry(f.session, in, chosen);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message,
              "Klienti ar šādu nosaukumu ir vairāki, izvēlieties klientu sarakstā vai ar pogu "
              "\"Klients\" !!!");
    EXPECT_EQ(refusal->field, "cmbKlients");
}

} // namespace
