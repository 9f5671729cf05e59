// Invoicing from two workstations on one database through the Firebird server.
#include "journal/invoices/invoicing.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Workstation : testsupport::ServerWorkstation
{
    explicit Workstation(const QString &path)
        : ServerWorkstation(path, QStringLiteral("ANNA"), QStringLiteral("09_TTTT"))
    {
        maker.setToday(QDate(2024, 5, 3));
    }
    journal::InvoiceMaker maker{session};
};

struct TwoWorkstations
{
    TwoWorkstations()
    {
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
        data.tran().commitRetaining();
    }
    ~TwoWorkstations() { core::MainFormDati = nullptr; }

    core::BoundSql all() const
    {
        return journal::journalConditions(journal::JournalFilter{}, core::VisibleAgents{});
    }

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
    fb::Query hold(w.a.session.CORVANTIS_DB_TRAN, "SELECT PAVNR_COUNTER FROM N_ISI WITH LOCK");
    hold.open();

    EXPECT_THROW(w.b.maker.run(w.client, w.all()), platform::Error);
    hold.close();
    w.a.session.CORVANTIS_DB_TRAN.commitRetaining();
    w.b.session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query count(w.b.session.CORVANTIS_DB_TRAN,
                    "SELECT (SELECT COUNT(*) FROM O_PAVOUT_HD) || '/' || (SELECT COUNT(*) FROM "
                    "O_OPERACIJAS) || '/' || PAVNR_COUNTER FROM N_ISI");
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
    EXPECT_EQ(seen, (QStringList{"RK57", "RK58", "RK59"}));
    fb::Query counter(t, "SELECT PAVNR_COUNTER FROM N_ISI");
    EXPECT_EQ(counter.scalar().toInt(), 60);
    fb::Query lines(t,
                    "SELECT COUNT(*), COUNT(DISTINCT Z.ISN) FROM O_ZURNALS Z JOIN O_PAVOUT_DT D "
                    "ON D.ISN = Z.ISPAVOUTDT WHERE Z.REKINS_IZRAKSTITS='T'");
    lines.open();
    EXPECT_EQ(lines.field(0).asInt(), 12);
    EXPECT_EQ(lines.field(1).asInt(), 12);
    fb::Query allLines(t, "SELECT COUNT(*) FROM O_PAVOUT_DT");
    EXPECT_EQ(allLines.scalar().toInt(), 12);
}

} // namespace
