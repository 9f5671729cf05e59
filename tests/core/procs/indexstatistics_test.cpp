#include "core/procs/indexstatistics.h"

#include "tests/support/sessionfixture.h"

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
    f.exec(fb::Sql("UPDATE OR INSERT INTO N_ISI (ISN) VALUES (10) MATCHING (ISN)"));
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
    EXPECT_EQ(f.scalar(fb::Sql("SELECT STATISTIKA_DIENA FROM N_ISI")).toDate(), day.addDays(1));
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
