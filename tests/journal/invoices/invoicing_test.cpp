/*
 * Invoicing within one session: InvoiceMaker::run, clients, CreateInvoicesForClient and
 * createInvoicesForClients are driven over journal entries that InvoiceData writes for clients,
 * cases and contracts. Each test then checks what was written: invoice headers in O_PAVOUT_HD,
 * lines in O_PAVOUT_DT, the REKINS_IZRAKSTITS mark and ISPAVOUTDT link on O_ZURNALS, audit rows in
 * O_OPERACIJAS and the PAVNR_COUNTER value in N_ISI. InvoicingFixture fixes today, formats a
 * header as one comparable string and records dialog texts. Runs that fail are checked to leave no
 * rows, no mark, the counter at 57 and no open unit on the transaction.
 */
#include "journal/invoices/invoicing.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

using journal::InvoiceMaker;

// Session fixture whose maker invoices as of 3 May 2024. InvoiceData and the maker share the
// fixture's session, and RecordingDialogs captures any message shown.
struct InvoicingFixture : SessionFixture
{
    InvoicingFixture() { maker.setToday(QDate(2024, 5, 3)); }

    // Default period covers all of 2024. An entry dated 31.12.2023 or 2.1.2025 falls outside it.
    core::BoundSql period(QDate from = {2024, 1, 1}, QDate to = {2024, 12, 31})
    {
        journal::JournalFilter filter;
        filter.from = from;
        filter.to = to;
        return journal::journalConditions(filter, core::VisibleAgents{});
    }
    // Renders the header with this number as "net/VAT/total due D paid P on D contract C case K",
    // or "missing" if there is none. Amounts get two decimals, while paid uses default formatting,
    // so a zero prints "0".
    QString header(const QString &number)
    {
        fb::Query q(tran(),
                    "SELECT BEZPVNSUMMA, PVNSUMMA, KOPSUMMA, APMAKS_LIDZ, APMAKS_SUM, DATUMS, "
                    "ISLIGUMS, ISLIETA FROM O_PAVOUT_HD WHERE NUMURS=:N");
        q.setParam("N", number);
        q.open();
        if (q.eof())
            return "missing";
        return QStringLiteral("%1/%2/%3 due %4 paid %5 on %6 contract %7 case %8")
                .arg(q.field(0).asDouble(), 0, 'f', 2)
                .arg(q.field(1).asDouble(), 0, 'f', 2)
                .arg(q.field(2).asDouble(), 0, 'f', 2)
                .arg(q.field(3).asDate().toString("dd.MM.yyyy"))
                .arg(q.field(4).asDouble())
                .arg(q.field(5).asDate().toString("dd.MM.yyyy"))
                .arg(q.field(6).asInt())
                .arg(q.field(7).asInt());
    }
    // Reads PAVNR_COUNTER. In the default data it is 57 before any run, and the first invoice gets
    // RK57.
    int counter() { return scalar("SELECT PAVNR_COUNTER FROM N_ISI").toInt(); }

    InvoiceData data{session};
    InvoiceMaker maker{session};
    testsupport::RecordingDialogs dialogs;
};

TEST(Invoicing, OneInvoicePerCaseNumberedFromTheCounterWithLinesMarksAndAudit)
{
    InvoicingFixture f;
    // With today 03.05.2024, each header's due date of 17.05.2024 is 14 days later.
    const int client = f.data.addClient("Egle SIA", 14);
    const int case7 = f.data.addCase(client, "A lieta");
    const int case12 = f.data.addCase(client, "B lieta");
    const int contract = f.data.addContract(client, "L-1");
    // Case 12's entries come first in the journal; invoices still follow the case key.
    const int e3 = f.data.addEntry({.client = client,
                                    .caseKey = case12,
                                    .contract = contract,
                                    .hours = 2,
                                    .price = 100,
                                    .discount = -10});
    // Case 7: 1.5 h × 80 = 120.00 plus the 15.50 expense gives 135.50 net. VAT at 21% is 28.455,
    // rounded to 28.46, for a total of 163.96. Case 12's entry: 2 h × 100 = 200 less 10% = 180.00,
    // plus 37.80 VAT = 217.80.
    const int e1 = f.data.addEntry(
            {.client = client, .caseKey = case7, .contract = contract, .hours = 1.5, .price = 80});
    const int e2 = f.data.addEntry({.client = client,
                                    .caseKey = case7,
                                    .contract = contract,
                                    .service = f.data.expense,
                                    .day = {2024, 4, 11},
                                    .price = 15.5,
                                    .text = "Nodeva"});
    // Never billed: no invoiced duration, left out, invoiced already, outside the period.
    f.data.addEntry({.client = client, .caseKey = case7, .contract = contract, .hours = 0});
    // The entries below add four more to O_ZURNALS. Only the already-invoiced one carries the
    // mark, which is why 4 entries are marked afterwards: three billed plus that one.
    f.data.addEntry({.client = client, .caseKey = case7, .contract = contract, .excluded = "T"});
    f.data.addEntry({.client = client, .caseKey = case7, .contract = contract, .invoiced = "T"});
    f.data.addEntry(
            {.client = client, .caseKey = case7, .contract = contract, .day = {2023, 12, 31}});

    EXPECT_EQ(journal::CreateInvoicesForClient(f.maker, client, f.period()), 2);
    EXPECT_TRUE(f.dialogs.texts().isEmpty());

    const QString tail = QStringLiteral(" on 03.05.2024 contract %1 case ").arg(contract);
    EXPECT_EQ(f.header("RK57"),
              "135.50/28.46/163.96 due 17.05.2024 paid 0" + tail + QString::number(case7));
    EXPECT_EQ(f.header("RK58"),
              "180.00/37.80/217.80 due 17.05.2024 paid 0" + tail + QString::number(case12));
    EXPECT_EQ(f.counter(), 59);
    EXPECT_EQ(f.count("O_PAVOUT_DT"), 3);
    for (int entry : {e1, e2, e3}) {
        SCOPED_TRACE(entry);
        // section('|', 0, 1) keeps the mark and line comment and drops the service date.
        EXPECT_EQ(f.scalar("SELECT Z.REKINS_IZRAKSTITS || '|' || D.KOMENTARS || '|' || "
                           "CAST(D.PAKALP_DAT AS DATE) FROM O_ZURNALS Z JOIN O_PAVOUT_DT D ON "
                           "D.ISN = Z.ISPAVOUTDT WHERE Z.ISN = :I",
                           {{"I", entry}})
                          .toString()
                          .section('|', 0, 1),
                  entry == e2 ? "T|Nodeva" : "T|Darbs");
    }
    EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS='T'"), 4);

    QStringList audit = f.audit();
    // Five audit rows: one for each of the two headers and one for each of the three lines.
    ASSERT_EQ(audit.size(), 5);
    // Header audit rows carry TAUSTINS 'J', the client's key in NUMURS and today's date.
    EXPECT_EQ(f.count("O_OPERACIJAS",
                      QStringLiteral("TAUSTINS='J' AND NUMURS='%1' AND BAZE='O_PAVOUT_HD' AND "
                                     "PIEZIMES='Žurnāls->O_PAVOUT_HD' AND DATUMS='2024-05-03'")
                              .arg(client)),
              2);
    EXPECT_EQ(f.count("O_OPERACIJAS",
                      "BAZE='O_PAVOUT_DT' AND PIEZIMES='Žurnāls->O_PAVOUT_DT' AND ISN_BAZE IN "
                      "(SELECT ISN FROM O_PAVOUT_DT)"),
              3);
    // Read through committed(), so the two headers count only if the run committed them.
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 2);

    // Nothing left: a second run tells so and writes nothing.
    EXPECT_EQ(journal::CreateInvoicesForClient(f.maker, client, f.period()), 0);
    // The second run takes no number: the counter stays at 59.
    EXPECT_EQ(f.dialogs.texts(), QStringList{"Nav ierakstu, kam veidot rēķinu !!!"});
    EXPECT_EQ(f.counter(), 59);
}

TEST(Invoicing, EmptyCounterStartsAtOneAndEachFixedFeeInvoiceCarriesTheFeeOnce)
{
    InvoicingFixture f;
    // With the prefix NULL and the counter at 0, invoices are numbered plainly, "1" and "2", and
    // the counter ends at 3.
    f.data.exec("UPDATE N_ISI SET REKINA_PREFIX=NULL, PAVNR_COUNTER=0");
    const int client = f.data.addClient("Fiksēts SIA");
    const int caseA = f.data.addCase(client, "A");
    const int caseB = f.data.addCase(client, "B");
    // Fixed fee of 1000 on the contract.
    const int fixed = f.data.addContract(client, "F-1", 1000);
    auto entry = [&](int caseKey, int day, double hours, int service = 0) {
        return f.data.addEntry({.client = client,
                                .caseKey = caseKey,
                                .contract = fixed,
                                .service = service,
                                .day = {2024, 4, day},
                                .hours = hours,
                                .price = 55});
    };
    // Case A's fee goes on the line for "first", dated day 2, not on the expense dated day 1. The
    // expense is billed at its own 55, so invoice 1 is 1000 + 55 = 1055.00 net, with 221.55 VAT at
    // 21%.
    const int first = entry(caseA, 2, 4);
    const int later = entry(caseA, 5, 3);
    const int cost = entry(caseA, 1, 1, f.data.expense);
    const int otherCase = entry(caseB, 3, 8);

    EXPECT_EQ(f.maker.run(client, f.period()), 2);
    EXPECT_EQ(f.header("1").left(16), "1055.00/221.55/1");
    EXPECT_EQ(f.header("2").left(15), "1000.00/210.00/");
    EXPECT_EQ(f.counter(), 3);
    // Reads an entry's line unit price. The fee's line holds 1000 spread over its quantity: 1000 /
    // 4 h = 250, and for the other case 1000 / 8 h = 125.
    auto price = [&](int e) {
        return f.scalar("SELECT D.CENA FROM O_ZURNALS Z JOIN O_PAVOUT_DT D ON D.ISN = "
                        "Z.ISPAVOUTDT WHERE Z.ISN = :I",
                        {{"I", e}})
                .toDouble();
    };
    EXPECT_DOUBLE_EQ(price(first), 250);
    EXPECT_DOUBLE_EQ(price(later), 0);
    EXPECT_DOUBLE_EQ(price(cost), 55);
    EXPECT_DOUBLE_EQ(price(otherCase), 125);
}

// The fee's line holds the fee at its VAT and without discount, whatever its entry had, so the
// invoice stores what its documents print; the case's later service lines are priced 0.
TEST(Invoicing, TheFixedFeeLineHoldsTheFeesVatAndNoDiscount)
{
    // The fee of 1086.38 at 21% adds 228.1398, rounded to 228.14, for a total of 1314.52. For the
    // client marked NAVPVNNOD='T' the fee line's VAT is 0.
    const struct
    {
        bool exempt;
        const char *totals;
        double vat;
    } cases[] = {
            {false, "1086.38/228.14/1314.52", 21},
            {true, "1086.38/0.00/1086.38", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exempt);
        InvoicingFixture f;
        const int client = f.data.addClient("Fiksēts SIA");
        if (c.exempt)
            f.data.exec("UPDATE N_KLIENTS SET NAVPVNNOD = 'T' WHERE ISN = :K", {{"K", client}});
        const int caseKey = f.data.addCase(client, "A");
        const int contract = f.data.addContract(client, "F-1", 1086.38);
        for (int day : {2, 5})
            f.data.addEntry({.client = client,
                             .caseKey = caseKey,
                             .contract = contract,
                             .day = {2024, 4, day},
                             .hours = 3,
                             .price = 55,
                             .vat = 5,
                             .discount = -10});
        EXPECT_EQ(f.maker.run(client, f.period()), 1);
        EXPECT_EQ(f.header("RK57").section(' ', 0, 0), c.totals);
        // Lines ordered by service date. The day-2 fee line shows the fee, the fee's VAT and
        // discount 0, whatever the entry had. The day-5 line is 0.00 but keeps its entry's 5% VAT
        // and -10 discount.
        EXPECT_EQ(f.scalar("SELECT LIST(CAST(CENA * DAUDZUMS AS NUMERIC(18,2)) || ' ' || "
                           "CAST(NODOKLIS AS INTEGER) || ' ' || CAST(ATLAIDE AS INTEGER), ', ') "
                           "FROM (SELECT * FROM O_PAVOUT_DT ORDER BY PAKALP_DAT)")
                          .toString(),
                  QStringLiteral("1086.38 %1 0, 0.00 5 -10").arg(c.vat));
    }
}

TEST(Invoicing, RecordSelectionTakesOnlyTheChosenEntriesOfTheClient)
{
    InvoicingFixture f;
    const int a = f.data.addClient("A");
    const int b = f.data.addClient("B");
    const int caseA = f.data.addCase(a, "A"), caseB = f.data.addCase(b, "B");
    const int contractA = f.data.addContract(a, "A"), contractB = f.data.addContract(b, "B");
    // Three of A's entries are in the selection but are ignored, since the run is for client B. Of
    // B's entries only chosenB is selected.
    QList<int> chosen;
    for (int i = 0; i < 3; ++i)
        chosen << f.data.addEntry({.client = a, .caseKey = caseA, .contract = contractA});
    const int chosenB = f.data.addEntry({.client = b, .caseKey = caseB, .contract = contractB});
    const int otherB = f.data.addEntry({.client = b, .caseKey = caseB, .contract = contractB});
    chosen << chosenB;

    EXPECT_EQ(f.maker.run(b, f.period(), chosen), 1);
    EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS='T'"), 1);
    EXPECT_EQ(f.count("O_ZURNALS", QStringLiteral("REKINS_IZRAKSTITS='T' AND ISN=%1").arg(chosenB)),
              1);
    // B's entry left out of the selection stays unlinked to any line.
    EXPECT_EQ(f.count("O_ZURNALS", QStringLiteral("ISPAVOUTDT IS NULL AND ISN=%1").arg(otherB)), 1);
}

TEST(Invoicing, ARefusedLineLeavesNoInvoiceMarkOrCounterChange)
{
    InvoicingFixture f;
    const int client = f.data.addClient("Kļūda SIA");
    const int c1 = f.data.addCase(client, "1"), c2 = f.data.addCase(client, "2");
    const int contract = f.data.addContract(client, "L");
    f.data.addEntry({.client = client, .caseKey = c1, .contract = contract});
    f.data.addEntry({.client = client, .caseKey = c2, .contract = contract, .day = {2024, 4, 1}});
    f.data.addEntry({.client = client, .caseKey = c2, .contract = contract, .hours = 3.25});
    // The CHECK makes the line for the 3.25-hour entry fail on insert. The commit makes the
    // constraint apply to the run.
    f.data.exec("ALTER TABLE O_PAVOUT_DT ADD CONSTRAINT CK_TEST_REFUSE CHECK (DAUDZUMS <> 3.25)");
    f.tran().commitRetaining();

    // The run fails on case 2's line, yet even case 1's invoice, with no failing line, is absent
    // afterwards. The whole run is undone, the counter stays at 57, and no unit is left open.
    EXPECT_THROW(f.maker.run(client, f.period()), platform::Error);
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 0);
    EXPECT_EQ(f.count("O_PAVOUT_DT"), 0);
    EXPECT_EQ(f.count("O_OPERACIJAS"), 0);
    EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS='T'"), 0);
    EXPECT_EQ(f.counter(), 57);
    EXPECT_EQ(f.tran().openUnits(), 0);
}

TEST(Invoicing, AllSelectedClientsAreThoseWithOpenEntriesInTheSelection)
{
    InvoicingFixture f;
    const int a = f.data.addClient("A"), b = f.data.addClient("B"), c = f.data.addClient("C");
    const int caseA = f.data.addCase(a, "A"), caseB = f.data.addCase(b, "B"),
              caseC = f.data.addCase(c, "C");
    const int la = f.data.addContract(a, "A"), lb = f.data.addContract(b, "B"),
              lc = f.data.addContract(c, "C");
    f.data.addEntry({.client = a, .caseKey = caseA, .contract = la});
    // B's only entry has zero hours but is still listed by clients(). C is not listed: one of its
    // entries is already invoiced and the other is dated 2025, outside the period.
    f.data.addEntry({.client = b, .caseKey = caseB, .contract = lb, .hours = 0});
    f.data.addEntry({.client = c, .caseKey = caseC, .contract = lc, .invoiced = "T"});
    f.data.addEntry({.client = c, .caseKey = caseC, .contract = lc, .day = {2025, 1, 2}});

    // clients() order is not relied on, so the list is sorted before comparing.
    QList<int> clients = f.maker.clients(f.period());
    std::sort(clients.begin(), clients.end());
    EXPECT_EQ(clients, (QList<int>{a, b}));
    // B's only entry has no invoiced duration: told, and the loop goes on.
    for (int client : clients)
        journal::CreateInvoicesForClient(f.maker, client, f.period());
    EXPECT_EQ(f.dialogs.texts(), QStringList{"Nav ierakstu, kam veidot rēķinu !!!"});
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 1);
}

// A client listed for the run but invoiced meanwhile (by another workstation) is passed over
// without a word; one whose entries have no invoiced duration is still told of.
TEST(Invoicing, AClientInvoicedMeanwhileIsPassedOverInSilence)
{
    InvoicingFixture f;
    const int a = f.data.addClient("A"), b = f.data.addClient("B");
    const int caseA = f.data.addCase(a, "A"), caseB = f.data.addCase(b, "B");
    f.data.addEntry({.client = a, .caseKey = caseA, .contract = f.data.addContract(a, "A")});
    f.data.addEntry(
            {.client = b, .caseKey = caseB, .contract = f.data.addContract(b, "B"), .hours = 0});
    // The client list is taken before A is invoiced by a second maker on the same session,
    // standing in for another workstation.
    const QList<int> clients = f.maker.clients(f.period());
    ASSERT_EQ(clients.size(), 2);
    journal::InvoiceMaker elsewhere(f.session);
    ASSERT_EQ(elsewhere.run(a, f.period()), 1);

    // An empty list means no client was reported. A is passed over without a message, and only B's
    // "no entries" message is shown.
    EXPECT_EQ(journal::createInvoicesForClients(f.maker, clients, f.period()), QStringList());
    EXPECT_EQ(f.dialogs.texts(), QStringList{"Nav ierakstu, kam veidot rēķinu !!!"});
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 1);
}

// The counter passes over a number an invoice without a series has already (typed by hand, or
// from old data); one in a series is another number.
TEST(Invoicing, TheCounterPassesOverNumbersTakenWithoutASeries)
{
    InvoicingFixture f;
    const int other = f.data.addClient("Ar roku");
    const struct
    {
        const char *number;
        QVariant series;
    } taken[] = {{"RK57", QVariant()}, {"RK58", "X"}, {"RK59", ""}, {"RK62", " "}};
    for (const auto &t : taken)
        f.data.exec("INSERT INTO O_PAVOUT_HD (ISKLIENTS, DATUMS, NUMURS, SERIJA, APMAKS_SUM) "
                    "VALUES (:K, '2024-05-01', :N, :S, 0)",
                    {{"K", other}, {"N", t.number}, {"S", t.series}});
    const int client = f.data.addClient("Egle SIA");
    const int contract = f.data.addContract(client, "L");
    for (int c = 0; c < 4; ++c)
        f.data.addEntry({.client = client,
                         .caseKey = f.data.addCase(client, QString::number(c)),
                         .contract = contract});

    // Four cases give four invoices: 57 is taken, so 58; 59 is taken, so 60 and 61; 62 is taken,
    // so 63. The counter ends at 64.
    EXPECT_EQ(f.maker.run(client, f.period()), 4);
    QStringList numbers;
    fb::Query q(f.tran(), "SELECT NUMURS FROM O_PAVOUT_HD WHERE ISKLIENTS=:K ORDER BY ISLIETA");
    q.setParam("K", client);
    for (const fb::Query &row : q.rows())
        numbers << row.field(0).asString();
    EXPECT_EQ(numbers, (QStringList{"RK58", "RK60", "RK61", "RK63"}));
    EXPECT_EQ(f.counter(), 64);
}

// Entries each within their bounds whose invoice is not: refused before anything is written,
// naming the client and case; a total just inside the bound is made.
TEST(Invoicing, AnInvoiceTotalPastTheAmountBoundIsRefused)
{
    const struct
    {
        double price, vat;
        bool made;
    } cases[] = {
            {6e12, 0, false},    // 12 000 000 000 000.00 without VAT
            {4.5e12, 21, false}, // 9e12 without VAT, 10.89e12 with it
            {4.5e12, 10, true},  // 9.9e12
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.price);
        InvoicingFixture f;
        const int client = f.data.addClient("Liels SIA");
        const int caseKey = f.data.addCase(client, "Milzu lieta");
        const int contract = f.data.addContract(client, "L");
        for (int i = 0; i < 2; ++i)
            f.data.addEntry({.client = client,
                             .caseKey = caseKey,
                             .contract = contract,
                             .price = c.price,
                             .vat = c.vat});
        if (c.made) {
            EXPECT_EQ(f.maker.run(client, f.period()), 1);
            EXPECT_DOUBLE_EQ(f.scalar("SELECT KOPSUMMA FROM O_PAVOUT_HD").toDouble(), 9.9e12);
            continue;
        }
        try {
            f.maker.run(client, f.period());
            ADD_FAILURE() << "made";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(),
                      "Klientam \"Liels SIA\" lietā \"Milzu lieta\" rēķins netiek veidots: Rēķina "
                      "kopsumma nav pieļaujama: tai jābūt no -9 999 999 999 999,99 līdz "
                      "9 999 999 999 999,99 !!!");
        }
        // A refused total leaves no header, no mark, the counter at 57 and no open unit, so the
        // check happens before anything is written.
        EXPECT_EQ(f.count("O_PAVOUT_HD"), 0);
        EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS='T'"), 0);
        EXPECT_EQ(f.counter(), 57);
        EXPECT_EQ(f.tran().openUnits(), 0);
    }
}

// Three lines of 20 minutes at 25.00 an hour: each line is 8.33 and VAT 1.75, and the invoice's
// totals are their sums, not the rounded sum of the unrounded lines.
TEST(Invoicing, TotalsAreTheSumsOfTheLinesRoundedToCents)
{
    InvoicingFixture f;
    const int client = f.data.addClient("Trīs SIA");
    const int caseKey = f.data.addCase(client, "A");
    const int contract = f.data.addContract(client, "L");
    // 1/3 h × 25 = 8.333, rounded to 8.33 per line. VAT of 1.7493 is rounded to 1.75. Three lines
    // sum to 24.99 net, 5.25 VAT and 30.24 total, whereas rounding the unrounded sum 25.00 would
    // give a total of 30.25.
    for (int i = 0; i < 3; ++i)
        f.data.addEntry({.client = client,
                         .caseKey = caseKey,
                         .contract = contract,
                         .hours = 1.0 / 3,
                         .price = 25});
    EXPECT_EQ(f.maker.run(client, f.period()), 1);
    EXPECT_EQ(f.header("RK57").section(' ', 0, 0), "24.99/5.25/30.24");
}

} // namespace
