// Changes of several statements as one unit, and what outlives what in the data layer.
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fb;
using testsupport::TestConnection;

namespace {

// Table T, and a commit that refuses to end while table POISON has a row.
void createTables(TestConnection &c)
{
    for (const char *sql : {"CREATE TABLE T (ISN INTEGER)",
                            "CREATE TABLE POISON (ISN INTEGER)",
                            "CREATE EXCEPTION E_COMMIT 'commit refused'"})
        c.tran.executeImmediate(QString::fromLatin1(sql));
    c.tran.commit();
    c.tran.executeImmediate(
            QStringLiteral("CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN"
                           " IF (EXISTS(SELECT 1 FROM POISON)) THEN EXCEPTION E_COMMIT; END"));
    c.tran.commit();
}

void insert(Transaction &t, const char *table, int isn)
{
    Query q(t, QStringLiteral("INSERT INTO %1 VALUES (:ISN)").arg(QLatin1String(table)));
    q.exec({{"ISN", isn}});
}

// The keys of T as another workstation sees them, committed.
QString committedKeys(const TestConnection &c)
{
    Database other(ConnectionParams::withSettings(c.file.path(), QStringLiteral("WIN1257_LV")));
    other.connect();
    Transaction t(other);
    Query q(t, QStringLiteral("SELECT ISN FROM T ORDER BY ISN"));
    QString keys;
    for (const Query &row : q.rows())
        keys += row.field(0).asString();
    return keys;
}

// Ends the connection from outside, as a server shutdown or an administrator would.
void cutConnection(TestConnection &c)
{
    Query me(c.tran, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    const qint64 id = me.scalar().toLongLong();
    Database other(ConnectionParams::withSettings(c.file.path(), QStringLiteral("WIN1257_LV")));
    other.connect();
    Transaction t(other);
    Query kill(t, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    kill.exec({{"ID", id}});
    t.commit();
}

} // namespace

TEST(FbChangeUnit, AFailedCommitLeavesNothingForTheNextCommit)
{
    const struct
    {
        const char *name;
        std::function<void(Transaction &)> insideUnit;
    } cases[] = {
            {"the commit is refused",
             [](Transaction &t) {
                 insert(t, "POISON", 1);
             }},
            {"the savepoint was ended",
             [](Transaction &t) {
                 t.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT EARLIER"));
             }},
    };
    for (const auto &cs : cases) {
        TestConnection c;
        createTables(c);
        c.tran.executeImmediate(QStringLiteral("SAVEPOINT EARLIER"));
        {
            ChangeUnit unit(c.tran);
            cs.insideUnit(c.tran);
            insert(c.tran, "T", 1);
            EXPECT_THROW(unit.commit(), DbError) << cs.name;
        }
        ASSERT_TRUE(c.tran.active()) << cs.name;
        // Another window's later change commits alone.
        insert(c.tran, "T", 2);
        c.tran.commitRetaining();
        EXPECT_EQ(committedKeys(c), QStringLiteral("2")) << cs.name;
    }
}

TEST(FbChangeUnit, ACutConnectionFailsTheCommitAndEndsTheTransaction)
{
    TestConnection c;
    createTables(c);
    ChangeUnit unit(c.tran);
    insert(c.tran, "T", 1);
    cutConnection(c);
    EXPECT_THROW(unit.commit(), DbError);
    EXPECT_FALSE(c.tran.active());
    try {
        c.db.disconnect();
    } catch (const DbError &) {
        // Whether detaching a dead attachment fails is the client's affair; it is gone either way.
    }
    EXPECT_FALSE(c.db.connected());
    EXPECT_EQ(committedKeys(c), QString());
}

TEST(FbChangeUnit, CommitAndRollbackWaitForTheOpenChange)
{
    TestConnection c;
    createTables(c);
    ChangeUnit outer(c.tran);
    insert(c.tran, "T", 1);
    const std::function<void(Transaction &)> ends[] = {[](Transaction &t) { t.commit(); },
                                                       [](Transaction &t) { t.commitRetaining(); },
                                                       [](Transaction &t) { t.rollback(); },
                                                       [](Transaction &t) {
                                                           t.rollbackRetaining();
                                                       }};
    for (const auto &end : ends)
        EXPECT_THROW(end(c.tran), DbError);
    {
        ChangeUnit inner(c.tran);
        insert(c.tran, "T", 2);
        // Its commit retaining would write the outer change half done.
        EXPECT_THROW(inner.commit(), DbError);
        inner.commit(false);
    }
    EXPECT_EQ(committedKeys(c), QString());
    outer.commit();
    EXPECT_EQ(committedKeys(c), QStringLiteral("12"));
    EXPECT_THROW(outer.commit(), DbError);
    c.tran.commit();
}

TEST(FbChangeUnit, AFailedRollbackToTheSavepointRollsTheTransactionBack)
{
    TestConnection c;
    createTables(c);
    insert(c.tran, "T", 1); // not committed yet
    c.tran.executeImmediate(QStringLiteral("SAVEPOINT EARLIER"));
    ChangeUnit unit(c.tran);
    insert(c.tran, "T", 2);
    c.tran.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT EARLIER"));
    insert(c.tran, "T", 3);
    EXPECT_THROW(unit.rollback(), DbError);
    ASSERT_TRUE(c.tran.active());
    c.tran.commitRetaining();
    EXPECT_EQ(committedKeys(c), QString());
}

namespace {

QStringList *capturedMessages = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    capturedMessages->append(text);
}

} // namespace

TEST(FbLifetime, AParentThatDiesFirstCutsItsChildrenLoose)
{
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "a debug build stops at the failed assertion";
#endif
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    TestConnection c;
    auto tran = std::make_unique<Transaction>(c.db);
    Query q(*tran, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    q.open();
    DataSet ds(*tran);
    ds.setSelectSql(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    tran.reset();
    EXPECT_THROW(q.open(), DbError);
    EXPECT_THROW(ds.open(), DbError);

    auto db = std::make_unique<Database>(c.db.params());
    db->connect();
    Transaction orphan(*db);
    orphan.start();
    db.reset();
    EXPECT_FALSE(orphan.active());
    EXPECT_THROW(orphan.start(), DbError);

    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QLatin1String("fb::Transaction destroyed while 2")));
    EXPECT_TRUE(messages[1].contains(QLatin1String("fb::Database destroyed while 1")));
}
