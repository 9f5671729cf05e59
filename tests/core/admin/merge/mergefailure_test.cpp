// A merge that fails midway: another workstation holds an uncommitted change of one of the
// source client's journal entries. Embedded (two connections in one process) and through the
// Firebird server.
#include "core/admin/merge/recordmerge.h"
#include "platform/fb/error.h"
#include "tests/core/admin/merge/mergefixture.h"
#include "tests/support/serverworkstation.h"

#include <gtest/gtest.h>

namespace {

void lockedEntryUndoesTheWholeMerge(MergeFixture &f)
{
    f.tran().startIfNeeded();
    // Pending work of the shared transaction, which the failed merge must leave alone.
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS) VALUES (40, 'Nesaglabāta')"));
    const QStringList from = f.clientRefs(f.ClientFrom);
    const QStringList to = f.clientRefs(f.ClientTo);
    const int entry
            = f.scalar(fb::Sql("SELECT MAX(ISN) FROM O_ZURNALS WHERE ISKLIENTS=12")).toInt();

    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction otherTran(other);
    otherTran.start();
    {
        fb::Query change(otherTran, fb::Sql("UPDATE O_ZURNALS SET ILGUMS=7 WHERE ISN=:ISN"));
        change.exec({{QStringLiteral("ISN"), entry}});
    }

    try {
        core::mergeClients(f.session, f.ClientFrom, f.ClientTo, true);
        ADD_FAILURE() << "the merge went through a locked row";
    } catch (const fb::DbError &e) {
        EXPECT_TRUE(f.isLockConflict(e.message())) << e.message().toStdString();
    }
    // Payments and invoices were moved before the journal: undone as well.
    EXPECT_EQ(f.clientRefs(f.ClientFrom), from);
    EXPECT_EQ(f.clientRefs(f.ClientTo), to);
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), 0);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN=40")), 1);

    // A later commit of the shared transaction commits the pending work, nothing of the merge.
    f.tran().commitRetaining();
    otherTran.commit();
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM O_OPERACIJAS")).toInt(), 0);
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_KLIENTS WHERE ISN=12")).toInt(), 1);
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM O_APMAKS_HD WHERE ISKLIENTS=12")).toInt(),
              1);
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_BANKA WHERE ISN=40")).toInt(), 1);
    EXPECT_EQ(
            f.committed(fb::Sql("SELECT ILGUMS FROM O_ZURNALS WHERE ISN=") + QString::number(entry))
                    .toDouble(),
            7.0);
}

} // namespace

TEST(RecordMergeFailure, LockedEntryUndoesTheWholeMerge)
{
    MergeFixture f;
    lockedEntryUndoesTheWholeMerge(f);
}

TEST(RecordMergeFailure, LockedEntryOnTheServerUndoesTheWholeMerge)
{
    REQUIRE_SERVER();
    MergeFixture f;
    // The fixture built its rows embedded; from here both workstations go through the server.
    f.tran().commit();
    f.session.CORVANTIS_DB.disconnect();
    f.session.CORVANTIS_DB.setPath(testsupport::testServer() + QLatin1Char(':') + f.file.path());
    f.session.CORVANTIS_DB.connect();
    lockedEntryUndoesTheWholeMerge(f);
}
