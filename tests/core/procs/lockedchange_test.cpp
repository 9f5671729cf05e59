/*
 * Checks LockedChange, which opens a locking SELECT for one key inside the session transaction.
 * Its row() cursor shows the latest committed values. The row stays locked against other
 * connections until commit(). Destroying the object without commit() undoes the writes made
 * meanwhile and frees the row. Other workstations are simulated through commitElsewhere on a
 * separate connection.
 */
#include "core/procs/lockedchange.h"
#include "platform/fb/error.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"

#include <gtest/gtest.h>

namespace {

// WITH LOCK makes the read take the row lock itself, so no gap is left between reading and
// locking.
const fb::Sql Select = fb::Sql("SELECT GNOS FROM N_NODALA WHERE ISN=:ISN WITH LOCK");

struct LockedChangeTest : ::testing::Test, SessionFixture
{
    int add(const QString &name)
    {
        fb::Query q(tran(),
                    fb::Sql("INSERT INTO N_NODALA (GNOS, ISPARENT) VALUES (:G, 0) "
                            "RETURNING ISN"));
        q.exec({{QStringLiteral("G"), name}});
        const int isn = q.field(0).asInt();
        // The insert is committed, so that other connections can see the row and try to lock it.
        tran().commitRetaining();
        return isn;
    }
    // Whether another workstation may rename the row now.
    bool renamedElsewhere(int isn)
    {
        // The attempt fails with fb::DbError while this fixture's transaction holds the row.
        try {
            commitElsewhere(fb::Sql("UPDATE N_NODALA SET GNOS='Cita' WHERE ISN=:ISN"),
                            {{QStringLiteral("ISN"), isn}});
            return true;
        } catch (const fb::DbError &) {
            return false;
        }
    }
};

} // namespace

// The row as another workstation last saved it, held against its changes until the commit.
TEST_F(LockedChangeTest, ReadsTheStoredRowAndHoldsItUntilTheCommit)
{
    const int isn = add(QStringLiteral("Birojs"));
    tran().startIfNeeded();
    // This rename is committed after the transaction started, yet the change below reads it. The
    // change does not read from the transaction's earlier snapshot.
    commitElsewhere(fb::Sql("UPDATE N_NODALA SET GNOS='Juristi' WHERE ISN=:ISN"),
                    {{QStringLiteral("ISN"), isn}});
    {
        core::LockedChange change(tran(), Select, isn);
        ASSERT_FALSE(change.row().eof());
        EXPECT_EQ(change.row().field(0).asString(), QStringLiteral("Juristi"));
        // Closing the cursor does not release the lock.
        change.row().close();
        EXPECT_FALSE(renamedElsewhere(isn));
        exec(fb::Sql("UPDATE N_NODALA SET GNOS='Tiesvedība' WHERE ISN=:ISN"),
             {{QStringLiteral("ISN"), isn}});
        // The commit saves the update made in between and releases the row.
        change.commit();
    }
    EXPECT_EQ(committed(fb::SqlTestDoor::of(
                      QStringLiteral("SELECT GNOS FROM N_NODALA WHERE ISN=%1").arg(isn))),
              QStringLiteral("Tiesvedība"));
    EXPECT_TRUE(renamedElsewhere(isn));

    // A row gone is no row.
    core::LockedChange gone(tran(), Select, isn + 1000);
    // A missing key gives an empty cursor, not an error.
    EXPECT_TRUE(gone.row().eof());
}

// Left without a commit (a refusal, an error), the change leaves nothing and holds nothing.
TEST_F(LockedChangeTest, LeftWithoutACommitLeavesNothing)
{
    const int isn = add(QStringLiteral("Birojs"));
    {
        core::LockedChange change(tran(), Select, isn);
        change.row().close();
        exec(fb::Sql("UPDATE N_NODALA SET GNOS='Puse' WHERE ISN=:ISN"),
             {{QStringLiteral("ISN"), isn}});
    }
    // After the scope ends, committing saves nothing of the dropped change: the old name stays.
    tran().commitRetaining();
    EXPECT_EQ(committed(fb::SqlTestDoor::of(
                      QStringLiteral("SELECT GNOS FROM N_NODALA WHERE ISN=%1").arg(isn))),
              QStringLiteral("Birojs"));
    EXPECT_TRUE(renamedElsewhere(isn));
}
