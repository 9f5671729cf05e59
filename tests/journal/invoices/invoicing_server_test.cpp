// Invoicing from two workstations on one database through the Firebird server.
#include "journal/invoices/invoicing.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/testdb.h"
#include "tests/support/workerdesks.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A server workstation logged in as ANNA with only right 09_TTTT, plus an InvoiceMaker whose today
// is fixed to 3 May 2024. The maker is built from the base's session, and the base is constructed
// before this member.
struct Workstation : testsupport::ServerWorkstation
{
    explicit Workstation(const QString &path)
        : ServerWorkstation(path, QStringLiteral("ANNA"), QStringLiteral("09_TTTT"))
    {
        maker.setToday(QDate(2024, 5, 3));
    }
    journal::InvoiceMaker maker{session};
};

// Two workstations on one temporary database. A's session writes the setup: one client with one
// contract and three cases, each case with four entries dated 1 to 4 April 2024, so twelve entries
// in all.
struct TwoWorkstations
{
    TwoWorkstations()
    {
        // A's session is set as core::MainFormDati for the fixture's lifetime, and the destructor
        // clears it again.
        core::MainFormDati = &a.session;
        client = data.addClient("Kopējais");
        const int contract = data.addContract(client, "L");
        for (int c = 0; c < 3; ++c) {
            const int caseKey = data.addCase(client, QString::number(c));
            for (int e = 0; e < 4; ++e)
                entries << data.addEntry({.client = client,
                                          .caseKey = caseKey,
                                          .contract = contract,
                                          .day = QDate(2024, 4, 1 + e)});
        }
        // Commits the setup, so B's separate connection can see the rows it must invoice.
        data.tran().commitRetaining();
    }
    ~TwoWorkstations() { core::MainFormDati = nullptr; }

    // The selection each run is given: conditions built from a default JournalFilter and default
    // VisibleAgents.
    core::BoundSql all() const
    {
        return journal::journalConditions(journal::JournalFilter{}, core::VisibleAgents{});
    }

    // Member order matters: the file must exist before either workstation opens file.path(), and
    // data writes through a.session, so a must come before it.
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    Workstation a{file.path()};
    Workstation b{file.path()};
    InvoiceData data{a.session};
    testsupport::RecordingDialogs dialogs;
    int client = 0;
    QList<int> entries;
};

TEST(InvoicingServer, ACounterHeldElsewhereFailsTheRunCleanly)
{
    REQUIRE_SERVER();
    TwoWorkstations w;
    // Workstation A is in the middle of a run: it holds the counter.
    w.a.session.CORVANTIS_DB_TRAN.startIfNeeded();
    // SELECT ... WITH LOCK holds a lock on the N_ISI counter row in A's transaction until that
    // transaction ends. This is the same row a run must take before it can number invoices.
    fb::Query hold(w.a.session.CORVANTIS_DB_TRAN, "SELECT PAVNR_COUNTER FROM N_ISI WITH LOCK");
    hold.open();

    // B waits its turn, boundedly, and is then refused in words the office reads.
    w.b.maker.setCounterWaitSeconds(1);
    try {
        w.b.maker.run(w.client, w.all());
        ADD_FAILURE() << "the run went through a held counter";
    } catch (const platform::Error &e) {
        EXPECT_EQ(e.message(),
                  "Rēķinu numurus pašlaik piešķir cita darbstacija. Mēģiniet vēlreiz, kad tā "
                  "būs beigusi.");
    }
    // Closing the query and committing A's work releases the row lock, so B can take the counter.
    hold.close();
    w.a.session.CORVANTIS_DB_TRAN.commitRetaining();
    w.b.session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query count(w.b.session.CORVANTIS_DB_TRAN,
                    "SELECT (SELECT COUNT(*) FROM O_PAVOUT_HD) || '/' || (SELECT COUNT(*) FROM "
                    "O_OPERACIJAS) || '/' || PAVNR_COUNTER FROM N_ISI");
    // "0/0/57" means no header, no O_OPERACIJAS row and an unchanged counter. The refused run left
    // nothing behind.
    EXPECT_EQ(count.scalar().toString(), "0/0/57");

    // Once free, B's run goes through.
    EXPECT_EQ(w.b.maker.run(w.client, w.all()), 3);
}

TEST(InvoicingServer, RunsOnBothWorkstationsNumberUniquelyAndBillEachEntryOnce)
{
    REQUIRE_SERVER();
    TwoWorkstations w;
    // A takes the first case's entries, then both run over everything.
    const int made = w.a.maker.run(w.client, w.all(), w.entries.mid(0, 4))
                     + w.b.maker.run(w.client, w.all()) + w.a.maker.run(w.client, w.all());
    EXPECT_EQ(made, 3);

    fb::Transaction &t = w.a.session.CORVANTIS_DB_TRAN;
    t.startIfNeeded();
    fb::Query numbers(t, "SELECT NUMURS FROM O_PAVOUT_HD ORDER BY ISN");
    QStringList seen;
    for (const fb::Query &row : numbers.rows())
        seen << row.field(0).asString();
    // Ordered by ISN: RK57 from A's first run, then RK58 and RK59 from B. The counter numbers
    // invoices across both workstations without repeats.
    EXPECT_EQ(seen, (QStringList{"RK57", "RK58", "RK59"}));
    fb::Query counter(t, "SELECT PAVNR_COUNTER FROM N_ISI");
    EXPECT_EQ(counter.scalar().toInt(), 60);
    fb::Query lines(t,
                    "SELECT COUNT(*), COUNT(DISTINCT Z.ISN) FROM O_ZURNALS Z JOIN O_PAVOUT_DT D "
                    "ON D.ISN = Z.ISPAVOUTDT WHERE Z.REKINS_IZRAKSTITS='T'");
    lines.open();
    // Twelve marked entries each joined to a line, and twelve distinct entries. With exactly
    // twelve lines in O_PAVOUT_DT, each entry was billed once.
    EXPECT_EQ(lines.field(0).asInt(), 12);
    EXPECT_EQ(lines.field(1).asInt(), 12);
    fb::Query allLines(t, "SELECT COUNT(*) FROM O_PAVOUT_DT");
    EXPECT_EQ(allLines.scalar().toInt(), 12);
}

// "Veidot rēķinu - visiem atlasītajiem" started by two programs at the same moment, several times
// over, with a hand-made invoice already holding one of the counter's numbers: the desks take
// turns at the counter, so every client is invoiced once, the numbers run on without a gap but
// for the one taken, and neither desk reports a client, the other's included, or says anything.
TEST(InvoicingServer, TwoDesksInvoicingEveryoneAtOnceTakeTurnsAndLeaveNobodyOut)
{
    REQUIRE_SERVER();
    constexpr int Clients = 60;
    // Three trials, each on a fresh database, because the two processes' overlap differs from run
    // to run.
    for (int trial = 1; trial <= 3; ++trial) {
        SCOPED_TRACE(trial);
        testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                           testsupport::createMainSchemaDatabase};
        Workstation office{file.path()};
        InvoiceData data{office.session};
        QList<int> entries;
        for (int c = 0; c < Clients; ++c) {
            const int client = data.addClient(QStringLiteral("Klients %1").arg(c));
            const int contract = data.addContract(client, QStringLiteral("L%1").arg(c));
            const int caseKey = data.addCase(client, QStringLiteral("Lieta %1").arg(c));
            for (int e = 0; e < 2; ++e)
                entries << data.addEntry({.client = client,
                                          .caseKey = caseKey,
                                          .contract = contract,
                                          .day = QDate(2024, 4, 1 + e)});
        }
        // A hand-made invoice without a case holds RK60, a number the counter will reach during
        // the run.
        data.exec("INSERT INTO O_PAVOUT_HD (ISKLIENTS, DATUMS, NUMURS, APMAKS_SUM) VALUES "
                  "(:K, '2024-05-01', 'RK60', 0)",
                  {{"K", data.addClient("Ar roku")}});
        // A full commit, so both worker processes, on their own connections, see all 60 clients
        // and RK60.
        data.tran().commit();

        // Each worker is started with the server-qualified database path and the invoice date.
        // go() is called only after both have started, and an empty string from start or go means
        // no error.
        testsupport::WorkerDesks desks(QStringLiteral(CORVANTIS_INVOICEWORKER));
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(desks.start({testsupport::testServer() + QLatin1Char(':') + file.path(),
                                   QStringLiteral("2024-05-03")}),
                      QString());
        ASSERT_EQ(desks.go(), QString());
        for (const auto &p : desks.processes()) {
            // Each worker gets up to 180000 ms, three minutes.
            ASSERT_TRUE(p->waitForFinished(180000));
            ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().data();
            // readAll reads the process's standard output. Its first line must start with "clients
            // ", and any further line would be a message or a client the worker reports.
            QStringList said
                    = QString::fromUtf8(p->readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_FALSE(said.isEmpty());
            EXPECT_TRUE(said.takeFirst().startsWith(QStringLiteral("clients ")));
            EXPECT_EQ(said, QStringList()) << "no message, no client left uninvoiced";
        }

        fb::Transaction &t = office.session.CORVANTIS_DB_TRAN;
        t.startIfNeeded();
        // ISLIETA IS NOT NULL keeps only the run's invoices and leaves out the hand-made RK60,
        // which has no case.
        fb::Query numbers(t, "SELECT NUMURS FROM O_PAVOUT_HD WHERE ISLIETA IS NOT NULL");
        QStringList seen, expected;
        for (const fb::Query &row : numbers.rows())
            seen << row.field(0).asString();
        // Worked example: 57, 58, 59, then 61 up to 117. That is sixty numbers for sixty clients,
        // with 60 skipped.
        for (int n = 57; expected.size() < Clients; ++n)
            if (n != 60)
                expected << QStringLiteral("RK%1").arg(n);
        seen.sort();
        expected.sort();
        EXPECT_EQ(seen, expected);
        fb::Query counter(t, "SELECT PAVNR_COUNTER FROM N_ISI");
        // 57 + 60 + 1 = 118: sixty numbers handed out plus the one passed over.
        EXPECT_EQ(counter.scalar().toInt(), 57 + Clients + 1);
        fb::Query lines(t,
                        "SELECT COUNT(*) || '/' || COUNT(DISTINCT Z.ISN) || '/' || (SELECT "
                        "COUNT(*) FROM O_PAVOUT_DT) FROM O_ZURNALS Z JOIN O_PAVOUT_DT D ON "
                        "D.ISN = Z.ISPAVOUTDT WHERE Z.REKINS_IZRAKSTITS='T'");
        const QString each = QString::number(entries.size());
        // Each of the 60 clients has two entries, so each is "120": marked entries, distinct
        // entries and lines all agree.
        EXPECT_EQ(lines.scalar().toString(), each + '/' + each + '/' + each);
        t.commit();
    }
}

} // namespace
