// Changes of several statements as one unit, and what outlives what in the data layer.
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fb;
using testsupport::TestConnection;

namespace {

// A connection with table T, and a commit that refuses to end while table POISON has a row.
struct Tables : TestConnection
{
    Tables()
    {
        for (const char *sql : {"CREATE TABLE T (ISN INTEGER)",
                                "CREATE TABLE POISON (ISN INTEGER)",
                                "CREATE EXCEPTION E_COMMIT 'commit refused'"})
            tran.executeImmediate(fb::SqlTestDoor::of(QString::fromLatin1(sql)));
        tran.commit();
        tran.executeImmediate(
                fb::Sql("CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN"
                        " IF (EXISTS(SELECT 1 FROM POISON)) THEN EXCEPTION E_COMMIT; END"));
        tran.commit();
    }
};

// Builds the statement text with the table name put in for %1 and binds isn to :ISN. It runs
// inside t, so the row stays uncommitted until t or a unit commits.
void insert(Transaction &t, const char *table, int isn)
{
    Query q(t,
            fb::SqlTestDoor::of(
                    QStringLiteral("INSERT INTO %1 VALUES (:ISN)").arg(QLatin1String(table))));
    q.exec({{"ISN", isn}});
}

// The keys of T as another workstation sees them, committed.
QString committedKeys(const TestConnection &c)
{
    // Opens a second attachment to the same file, so rows that c.tran has not yet committed are
    // not seen. Keys are joined with no separator. For example, rows 1 and 2 give "12", and an
    // empty T gives an empty string.
    Database other(ConnectionParams::withSettings(c.file.path(), QStringLiteral("WIN1257_LV")));
    other.connect();
    Transaction t(other);
    Query q(t, fb::Sql("SELECT ISN FROM T ORDER BY ISN"));
    QString keys;
    for (const Query &row : q.rows())
        keys += row.field(0).asString();
    return keys;
}

// Ends the connection from outside, as a server shutdown or an administrator would.
void cutConnection(TestConnection &c)
{
    // Reads this attachment's id through c.tran, which also starts that transaction if it is
    // inactive. Deleting the matching MON$ATTACHMENTS row from a second attachment and committing
    // ends c's attachment on the server.
    Query me(c.tran, fb::Sql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    const qint64 id = me.scalar().toLongLong();
    Database other(ConnectionParams::withSettings(c.file.path(), QStringLiteral("WIN1257_LV")));
    other.connect();
    Transaction t(other);
    Query kill(t, fb::Sql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    kill.exec({{"ID", id}});
    t.commit();
}

} // namespace

// Each case makes the unit's commit fail in a different way: the trigger refuses it, or the
// savepoint set before the unit is rolled back to from inside the unit. Either way, the
// transaction must stay usable and keep none of the unit's statements.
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
                 t.executeImmediate(fb::Sql("ROLLBACK TO SAVEPOINT EARLIER"));
             }},
    };
    for (const auto &cs : cases) {
        // A fresh database per case, so a POISON row or a lost savepoint from one case cannot
        // reach the next.
        Tables c;
        // EARLIER is set before the unit opens, so rolling back to it from inside the unit goes
        // behind the unit's own start.
        c.tran.executeImmediate(fb::Sql("SAVEPOINT EARLIER"));
        {
            ChangeUnit unit(c.tran);
            cs.insideUnit(c.tran);
            insert(c.tran, "T", 1);
            // The unit is destroyed at the closing brace right after its failed commit.
            EXPECT_THROW(unit.commit(), DbError) << cs.name;
        }
        ASSERT_TRUE(c.tran.active()) << cs.name;
        // Another window's later change commits alone.
        insert(c.tran, "T", 2);
        c.tran.commitRetaining();
        // Only "2" may be committed. Key 1 must be gone, and a POISON row left behind would have
        // made the commitRetaining above throw through the trigger.
        EXPECT_EQ(committedKeys(c), QStringLiteral("2")) << cs.name;
    }
}

// The attachment is cut after the insert and before the commit. The commit must fail, the
// transaction must end, and row 1 must never reach the file.
TEST(FbChangeUnit, ACutConnectionFailsTheCommitAndEndsTheTransaction)
{
    Tables c;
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
    // Empty, because row 1 was only ever inside the cut attachment's transaction.
    EXPECT_EQ(committedKeys(c), QString());
}

// While a unit is open, the transaction cannot be ended directly. A nested unit may only end with
// commit(false), which leaves its rows to the outer unit's commit.
TEST(FbChangeUnit, CommitAndRollbackWaitForTheOpenChange)
{
    Tables c;
    ChangeUnit outer(c.tran);
    insert(c.tran, "T", 1);
    const std::function<void(Transaction &)> ends[] = {[](Transaction &t) { t.commit(); },
                                                       [](Transaction &t) { t.commitRetaining(); },
                                                       [](Transaction &t) { t.rollback(); },
                                                       [](Transaction &t) {
                                                           t.rollbackRetaining();
                                                       }};
    // Each end must throw, so none of them ends c.tran; all four are tried against the same open
    // unit.
    for (const auto &end : ends)
        EXPECT_THROW(end(c.tran), DbError);
    {
        ChangeUnit inner(c.tran);
        insert(c.tran, "T", 2);
        // Its commit retaining would write the outer change half done.
        EXPECT_THROW(inner.commit(), DbError);
        inner.commit(false);
    }
    // Still empty: neither the refused ends nor the inner commit(false) wrote rows 1 and 2.
    EXPECT_EQ(committedKeys(c), QString());
    outer.commit();
    EXPECT_EQ(committedKeys(c), QStringLiteral("12"));
    // A unit that has already committed refuses a second commit.
    EXPECT_THROW(outer.commit(), DbError);
    c.tran.commit();
}

// Row 1 is inserted outside any unit and before EARLIER. Rolling back to EARLIER from inside the
// unit drops the unit's own start point, so unit.rollback fails. The whole transaction is then
// rolled back, row 1 included, which is why nothing is committed afterwards.
TEST(FbChangeUnit, AFailedRollbackToTheSavepointRollsTheTransactionBack)
{
    Tables c;
    insert(c.tran, "T", 1); // not committed yet
    c.tran.executeImmediate(fb::Sql("SAVEPOINT EARLIER"));
    ChangeUnit unit(c.tran);
    insert(c.tran, "T", 2);
    c.tran.executeImmediate(fb::Sql("ROLLBACK TO SAVEPOINT EARLIER"));
    insert(c.tran, "T", 3);
    EXPECT_THROW(unit.rollback(), DbError);
    ASSERT_TRUE(c.tran.active());
    c.tran.commitRetaining();
    EXPECT_EQ(committedKeys(c), QString());
}

// A row posted in a unit that does not stay is back in edit (or insert) with what was typed, and
// saving it again writes it.
TEST(FbChangeUnit, APostedRowIsEditedAgainWhenItsUnitDoesNotStay)
{
    // In the cases whose end is empty, the unit is left by scope without a commit. In the refused
    // case, end makes the trigger refuse the commit. Either way, the row posted inside the unit
    // must return to its edit or insert state.
    const struct
    {
        const char *name;
        bool insert;
        bool nested; // posted in an inner unit that is kept
        std::function<void(TestConnection &, ChangeUnit &)> end;
    } cases[] = {
            {"edit, rolled back",
             false,
             false,
             [](TestConnection &, ChangeUnit &) {
             }},
            {"insert, rolled back",
             true,
             false,
             [](TestConnection &, ChangeUnit &) {
             }},
            {"edit, the commit refused",
             false,
             false,
             [](TestConnection &c, ChangeUnit &unit) {
                 insert(c.tran, "POISON", 1);
                 EXPECT_THROW(unit.commit(), DbError);
             }},
            {"edit, an inner unit kept but the outer not",
             false,
             true,
             [](TestConnection &, ChangeUnit &) {
             }},
    };
    for (const auto &cs : cases) {
        Tables c;
        // Committing key 1 first gives the edit a stored row to change from 1 to 7, and gives the
        // insert case a row that it adds 7 beside.
        insert(c.tran, "T", 1);
        c.tran.commitRetaining();
        DataSet d(c.tran);
        d.setSelectSql(fb::Sql("SELECT ISN FROM T"));
        d.setInsertSql(fb::Sql("INSERT INTO T (ISN) VALUES (:ISN)"));
        d.setModifySql(fb::Sql("UPDATE T SET ISN=:ISN WHERE ISN=:OLD_ISN"));
        d.setCheckSql(fb::Sql("SELECT ISN FROM T WHERE ISN=:OLD_ISN WITH LOCK"));
        d.open();
        // Picks between adding a new row and editing the current one, which is the stored key 1.
        cs.insert ? d.append() : d.edit();
        d.setValue(QStringLiteral("ISN"), 7);
        {
            ChangeUnit unit(c.tran);
            if (cs.nested) {
                ChangeUnit inner(c.tran);
                d.post();
                inner.commit(false);
            } else {
                d.post();
            }
            cs.end(c, unit);
        }
        EXPECT_EQ(d.state(), cs.insert ? DataSet::State::Insert : DataSet::State::Edit) << cs.name;
        EXPECT_EQ(d.field(QStringLiteral("ISN")).asInt(), 7) << cs.name;
        if (!cs.insert) {
            EXPECT_EQ(d.oldValue(QStringLiteral("ISN")).toInt(), 1) << cs.name;
        }
        // Empties POISON so the trigger lets the final commit through. In the cases that never
        // inserted into POISON, this deletes nothing.
        c.tran.executeImmediate(fb::Sql("DELETE FROM POISON"));
        ChangeUnit again(c.tran);
        d.post();
        again.commit();
        // An insert leaves stored 1 plus the new 7, read in key order as "17". An edit turns 1
        // into 7.
        EXPECT_EQ(committedKeys(c), cs.insert ? QStringLiteral("17") : QStringLiteral("7"))
                << cs.name;
    }
}

// Once the connection is lost inside a unit, the rest of the unit fails instead of running in a
// new transaction on a new connection; the next unit connects again.
TEST(FbChangeUnit, TheRestOfAUnitFailsAfterTheConnectionWasLost)
{
    // After the cut, every statement in the unit must fail with a lost-connection error rather
    // than reconnect halfway through. Only a new unit may connect again, so its row 4 is the only
    // one committed.
    Tables c;
    {
        ChangeUnit unit(c.tran);
        insert(c.tran, "T", 1);
        cutConnection(c);
        // The first statement after the cut discovers the loss.
        EXPECT_THROW(insert(c.tran, "T", 2), DbError);
        try {
            // The second statement must also fail, which shows that the unit did not quietly
            // reattach after the first failure.
            insert(c.tran, "T", 3);
            ADD_FAILURE() << "the unit went on over a new connection";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(
                    e.message().startsWith(QStringLiteral("Savienojums ar datu bāzi ir zudis.")))
                    << e.message().toStdString();
        }
        EXPECT_THROW(unit.commit(), DbError);
    }
    EXPECT_EQ(committedKeys(c), QString());
    ChangeUnit next(c.tran);
    insert(c.tran, "T", 4);
    next.commit();
    EXPECT_EQ(committedKeys(c), QStringLiteral("4"));
}

namespace {

// Points at the test's local list only between installing and restoring the handler.
// captureMessage dereferences it without a check.
QStringList *capturedMessages = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    capturedMessages->append(text);
}

} // namespace

// In a build without debug assertions, destroying a Transaction that a Query and a DataSet still
// use logs one warning naming 2 children and leaves both failing. Destroying a Database under an
// active Transaction logs one naming 1 and leaves the transaction inactive.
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
    Query q(*tran, fb::Sql("SELECT 1 FROM RDB$DATABASE"));
    q.open();
    DataSet ds(*tran);
    ds.setSelectSql(fb::Sql("SELECT 1 FROM RDB$DATABASE"));
    // Destroys the transaction while q is open and ds is bound to it.
    tran.reset();
    EXPECT_THROW(q.open(), DbError);
    EXPECT_THROW(ds.open(), DbError);

    auto db = std::make_unique<Database>(c.db.params());
    db->connect();
    Transaction orphan(*db);
    orphan.start();
    // Destroys the database while orphan is still active.
    db.reset();
    EXPECT_FALSE(orphan.active());
    EXPECT_THROW(orphan.start(), DbError);

    // The handler is restored before the ASSERT, so a failed ASSERT that returns early cannot
    // leave Qt writing into the destroyed local list.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QLatin1String("fb::Transaction destroyed while 2")));
    EXPECT_TRUE(messages[1].contains(QLatin1String("fb::Database destroyed while 1")));
}
