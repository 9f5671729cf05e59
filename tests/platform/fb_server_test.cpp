// Two workstations on one database through a Firebird server (scripts/test.sh starts one).
#include "platform/fb/database.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace fb;
using namespace testsupport;

namespace {

// One attachment to the shared database with a transaction of its own; db is declared before tran,
// so it is built first and tran can be built on it. The connection string is the server, a colon,
// then the file path, with the WIN1257_LV character set.
struct Workstation
{
    explicit Workstation(const QString &path)
        : db(ConnectionParams::withSettings(testServer() + QLatin1Char(':') + path,
                                            QStringLiteral("WIN1257_LV")))
        , tran(db)
    {
        // The attachment opens in the body, after both members exist.
        db.connect();
    }
    Database db;
    Transaction tran;
};

// When testServer() is empty, GTEST_SKIP returns from the test body, so nothing after the macro
// runs.
#define REQUIRE_SERVER()                                                                           \
    if (testServer().isEmpty())                                                                    \
    GTEST_SKIP() << "no Firebird server: CORVANTIS_TEST_SERVER is not set (scripts/test.sh "       \
                    "starts one)"

} // namespace

TEST(FbServer, ConcurrentInsertsEachLearnTheirOwnKey)
{
    REQUIRE_SERVER();
    // Both workstations below open this one file, so their transactions meet on the same rows.
    TestDatabaseFile file(QStringLiteral("main"), createMainSchemaDatabase);
    Workstation a(file.path());
    Workstation b(file.path());
    // RETURNING ISN hands back the key the insert was given, so no second query is needed to learn
    // it.
    const fb::Sql sql = fb::Sql("INSERT INTO N_BANKA (GNOS) VALUES (:GNOS) RETURNING ISN");
    Query insA(a.tran, sql);
    Query insB(b.tran, sql);

    // Interleaved, before either commits: the generator is outside transactions.
    insA.exec({{"GNOS", QStringLiteral("Banka A1")}});
    // Each key is read right after its own exec, before the next exec on the same query replaces
    // the returned row.
    const int a1 = insA.field("ISN").asInt();
    insB.exec({{"GNOS", QStringLiteral("Banka B1")}});
    const int b1 = insB.field("ISN").asInt();
    insA.exec({{"GNOS", QStringLiteral("Banka A2")}});
    const int a2 = insA.field("ISN").asInt();
    // All three keys differ even though neither transaction has committed yet.
    EXPECT_NE(a1, b1);
    EXPECT_NE(a2, b1);
    EXPECT_NE(a1, a2);
    a.tran.commit();
    b.tran.commit();

    // After both commits, a's transaction also sees b's row, so each key is checked against the
    // name its own inserter gave.
    Query name(a.tran, fb::Sql("SELECT GNOS FROM N_BANKA WHERE ISN = :ISN"));
    name.setParam("ISN", a1);
    EXPECT_EQ(name.scalar().toString(), QStringLiteral("Banka A1"));
    name.setParam("ISN", b1);
    EXPECT_EQ(name.scalar().toString(), QStringLiteral("Banka B1"));
    name.setParam("ISN", a2);
    EXPECT_EQ(name.scalar().toString(), QStringLiteral("Banka A2"));
}

TEST(FbServer, NowaitUpdateConflictReportsFirebirdsText)
{
    REQUIRE_SERVER();
    TestDatabaseFile file(QStringLiteral("main"), createMainSchemaDatabase);
    Workstation a(file.path());
    Workstation b(file.path());
    Query ins(a.tran, fb::Sql("INSERT INTO N_BANKA (GNOS) VALUES ('Banka') RETURNING ISN"));
    ins.exec();
    const int isn = ins.field("ISN").asInt();
    // commitRetaining makes the row visible to b while a's transaction stays open for the update
    // below.
    a.tran.commitRetaining();

    const fb::Sql sql = fb::Sql("UPDATE N_BANKA SET GNOS = :GNOS WHERE ISN = :ISN");
    Query updA(a.tran, sql);
    Query updB(b.tran, sql);
    // a now holds an uncommitted new version of the row.
    updA.exec({{"GNOS", QStringLiteral("A")}, {"ISN", isn}});
    try {
        // b's update of the same row must throw DbError at once; FAIL is reached only if it
        // returned.
        updB.exec({{"GNOS", QStringLiteral("B")}, {"ISN", isn}});
        FAIL() << "the second workstation overwrote an uncommitted change";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("update conflicts with concurrent update")))
                << e.message().toStdString();
    }
    // a's change is committed; b's transaction, which failed, is rolled back so the select below
    // reads the committed "A".
    a.tran.commitRetaining();
    b.tran.rollback();
    Query name(b.tran, fb::Sql("SELECT GNOS FROM N_BANKA WHERE ISN = :ISN"));
    name.setParam("ISN", isn);
    EXPECT_EQ(name.scalar().toString(), QStringLiteral("A"));
}

TEST(FbServer, ACutConnectionFailsTheChangeAndLeavesNothing)
{
    REQUIRE_SERVER();
    TestDatabaseFile file(QStringLiteral("main"), createMainSchemaDatabase);
    Workstation a(file.path());
    Workstation admin(file.path());
    // CURRENT_CONNECTION gives a's own attachment id, which admin then uses to cut exactly that
    // attachment.
    Query me(a.tran, fb::Sql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    const qint64 id = me.scalar().toLongLong();

    // The insert below runs inside this unit, and it is the unit's commit that must fail.
    ChangeUnit unit(a.tran);
    Query ins(a.tran, fb::Sql("INSERT INTO N_BANKA (GNOS) VALUES ('Nepabeigta')"));
    ins.exec();
    // Deleting a's row from MON$ATTACHMENTS ends that attachment on the server; admin commits so
    // the delete takes effect.
    Query cut(admin.tran, fb::Sql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    cut.exec({{"ID", id}});
    admin.tran.commit();

    // After the failed commit, a's transaction must no longer count as active.
    EXPECT_THROW(unit.commit(), DbError);
    EXPECT_FALSE(a.tran.active());
    // Counted from the admin side: the uncommitted insert must not have survived the cut.
    Query left(admin.tran, fb::Sql("SELECT COUNT(*) FROM N_BANKA WHERE GNOS = 'Nepabeigta'"));
    EXPECT_EQ(left.scalar().toInt(), 0);
}
