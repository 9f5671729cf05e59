#include "core/procs/indexstatistics.h"

#include "core/procs/settingsstore.h"

#include "tests/support/sessionfixture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// What the planner reads of N_AGENTS' primary key: 1 / rows when last computed, 0 never.
double agentKeySelectivity(SessionFixture &f)
{
    return f.committed(fb::Sql("SELECT I.RDB$STATISTICS FROM RDB$INDICES I JOIN "
                               "RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                               "WHERE C.RDB$CONSTRAINT_NAME = 'PK_N_AGENTS'"))
            .toDouble();
}

void addAgents(fb::Transaction &t, int count)
{
    fb::Query q(t, "INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Vārds', :U)");
    for (int i = 0; i < count; ++i)
        q.exec({{QStringLiteral("U"), QStringLiteral("Uzvārds %1").arg(i)}});
}

} // namespace

TEST(IndexStatistics, TheDailyRefreshRunsOnceADayWhicheverDeskAsks)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    addAgents(f.tran(), 49);
    f.tran().commitRetaining();
    ASSERT_EQ(agentKeySelectivity(f), 0.0);

    const QDate day(2026, 3, 2);
    EXPECT_TRUE(core::refreshStatisticsOfTheDay(f.session, day));
    EXPECT_NEAR(agentKeySelectivity(f), 1.0 / 49, 1e-6);

    addAgents(f.tran(), 51);
    f.tran().commitRetaining();
    // Asked again that day, by this desk or another: nothing is computed.
    core::TMainFormDati other;
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();
    EXPECT_FALSE(core::refreshStatisticsOfTheDay(f.session, day));
    EXPECT_FALSE(core::refreshStatisticsOfTheDay(other, day));
    EXPECT_FALSE(core::refreshStatisticsOfTheDay(other, day.addDays(-1)));
    EXPECT_NEAR(agentKeySelectivity(f), 1.0 / 49, 1e-6);

    // The next day, whichever desk asks first.
    EXPECT_TRUE(core::refreshStatisticsOfTheDay(other, day.addDays(1)));
    EXPECT_NEAR(agentKeySelectivity(f), 1.0 / 100, 1e-6);
    EXPECT_FALSE(core::refreshStatisticsOfTheDay(f.session, day.addDays(1)));
    EXPECT_EQ(f.committed(fb::Sql("SELECT LIST(DIENA, ' ') FROM (SELECT DIENA FROM "
                                  "O_STATISTIKAS_DIENAS ORDER BY DIENA)"))
                      .toString(),
              QStringLiteral("2026-03-02 2026-03-03"));

    // A desk's row of the day not yet committed: another desk's ask leaves the day to it at
    // once rather than wait.
    fb::Transaction marking(other.CORVANTIS_DB);
    marking.start();
    fb::Query(marking, "INSERT INTO O_STATISTIKAS_DIENAS (DIENA) VALUES (:DIENA)")
            .exec({{QStringLiteral("DIENA"), day.addDays(2)}});
    QElapsedTimer asked;
    asked.start();
    EXPECT_FALSE(core::refreshStatisticsOfTheDay(f.session, day.addDays(2)));
    EXPECT_LT(asked.elapsed(), 5000);
    marking.rollback();
}

TEST(IndexStatistics, TheDailyRefreshHoldsNoInvoicingUp)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    core::SettingsStore(f.tran()).office();
    addAgents(f.tran(), 49);
    f.tran().commitRetaining();

    // Another desk numbering invoices holds the settings row uncommitted across the refresh.
    fb::Database invoicing(f.session.CORVANTIS_DB.params());
    invoicing.connect();
    fb::Transaction numbering(invoicing);
    numbering.start();
    core::SettingsStore counter(numbering);
    const int next = counter.lockInvoiceCounter().next + 1;
    counter.setInvoiceCounter(next);

    EXPECT_TRUE(core::refreshStatisticsOfTheDay(f.session, QDate(2026, 3, 2)));
    EXPECT_NEAR(agentKeySelectivity(f), 1.0 / 49, 1e-6);
    EXPECT_NO_THROW(numbering.commit());
    EXPECT_EQ(f.committed(fb::Sql("SELECT PAVNR_COUNTER FROM N_ISI")).toInt(), next);
}

TEST(IndexStatistics, ASecondDeskWorkingMeanwhileWaitsForNothingNorIsWaitedFor)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    addAgents(f.tran(), 100);
    f.tran().commitRetaining();

    // A desk holding rows of the table uncommitted across the whole refresh.
    fb::Database holding(f.session.CORVANTIS_DB.params());
    holding.connect();
    fb::Transaction held(holding);
    held.start();
    addAgents(held, 20);

    // Another desk writes, reads through the index and commits while the refresh's transaction
    // is open; its transaction waits for no lock, so a conflict would fail it at once.
    const auto work = [params = f.session.CORVANTIS_DB.params()] {
        fb::Database desk(params);
        desk.connect();
        fb::Transaction t(desk);
        t.start();
        addAgents(t, 5);
        fb::Query(t,
                  "UPDATE N_AGENTS SET AMATS='Jurists' WHERE ISN=(SELECT MIN(ISN) FROM N_AGENTS)")
                .exec();
        fb::Query read(t, "SELECT COUNT(*) FROM N_AGENTS WHERE ISN>:ISN");
        read.setParam(QStringLiteral("ISN"), 0);
        const int rows = read.scalar().toInt();
        t.commit();
        return rows;
    };
    QString deskFailure;
    int deskRows = 0;
    const bool refreshed = core::refreshIndexStatistics(f.session.CORVANTIS_DB, {"N_AGENTS"}, [&] {
        auto done = std::async(std::launch::async, work);
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            deskFailure = QStringLiteral("the desk still waits after 30 s");
            return; // the commit frees it
        }
        try {
            deskRows = done.get();
        } catch (const std::exception &e) {
            deskFailure = QString::fromUtf8(e.what());
        }
    });
    EXPECT_TRUE(deskFailure.isEmpty()) << deskFailure.toStdString();
    EXPECT_EQ(deskRows, 105);
    EXPECT_TRUE(refreshed);
    held.commit();
    // The refresh counted what was committed and the rows held uncommitted alike (index
    // entries), never waiting for them.
    const double selectivity = agentKeySelectivity(f);
    EXPECT_GT(selectivity, 0.0);
    EXPECT_LE(selectivity, 1.0 / 100);
}
