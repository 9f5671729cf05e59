// A client list import that dies after its first commit, with two rows alike on either side of
// it: the next run passes over the client entered and adds the one that was not.
#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "reference/clients/import/clientimport.h"
#include "tests/support/builtxls.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdb.h"
#include "tests/support/workerdesks.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

// The first commit follows row 498; the desk dies after row 505.
constexpr int Rows = 510;
// The worker is killed once it holds row 505, after the commit that follows row 498 and before any
// later commit.
constexpr int DiesAfter = 505;
// The two rows with one name lie on either side of that commit: row 3 is committed, and row 503 is
// lost when the worker dies.
constexpr int FirstAlike = 3;
constexpr int SecondAlike = 503;

// Builds one "Klienti" sheet with GNOS and VALODA columns and Rows rows, each with a distinct name
// except the two alike rows.
WorkbookSetup alikeList()
{
    SheetSetup sheet{QStringLiteral("Klienti"),
                     {{QStringLiteral("GNOS"), QStringLiteral("VALODA")}}};
    for (int i = 1; i <= Rows; ++i)
        sheet.rows << QList<QVariant>{i == FirstAlike || i == SecondAlike
                                              ? QStringLiteral("Ozols SIA")
                                              : QStringLiteral("Klients %1").arg(i),
                                      QStringLiteral("LV")};
    return {sheet};
}

// Counts client rows matching a condition joined into the SQL text.
int count(fb::Transaction &t, const fb::Sql &where)
{
    fb::Query q(t, fb::Sql("SELECT COUNT(*) FROM N_KLIENTS WHERE ") + where);
    return q.scalar().toInt();
}

} // namespace

TEST(ClientImportAlike, AClientAlikeToOneADeadImportEnteredIsAdded)
{
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("klienti.xls"));
    // The workbook is built with LibreOffice Calc, so the test is skipped where Calc is missing.
    if (!testsupport::copyBuiltXls(sheet, alikeList()))
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    core::TMainFormDati session;
    session.CORVANTIS_DB.setPath(file.path());
    session.CORVANTIS_DB.connect();
    fb::Transaction &t = session.CORVANTIS_DB_TRAN;
    t.start();
    core::EnsureDefaultRows(session);
    t.commit();

    // The import runs in a separate sheet-worker process so it can be killed mid-run; an empty
    // result means the kill happened as set up.
    testsupport::WorkerDesks dying(QStringLiteral(CORVANTIS_SHEETWORKER));
    ASSERT_EQ(
            testsupport::killedWhenHolding(
                    dying,
                    {file.path(), QStringLiteral("clientlist"), sheet, QString::number(DiesAfter)}),
            QString());

    t.start();
    const fb::Sql alike("GNOS = 'Ozols SIA'");
    // After the death only the committed copy of the repeated name exists.
    ASSERT_EQ(count(t, alike), 1) << "the first entered and committed, the second not";
    t.commit();

    testsupport::RecordingDialogs dialogs;
    // The import recognises the 498 committed rows by their row positions, not their names, so row
    // 503 is still added though it matches row 3.
    reference::ClientSheetImport(session).run(sheet);
    t.startIfNeeded();
    EXPECT_EQ(count(t, alike), 2);
    // The total equals Rows: every row entered once, none repeated and none missing.
    EXPECT_EQ(count(t, "GNOS STARTING 'Klients ' OR GNOS = 'Ozols SIA'"), Rows);
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Iepriekšējais klientu imports netika pabeigts: 498 tā "
                                         "ievadīti klienti atpazīti pēc to rindām un nav "
                                         "pievienoti vēlreiz.")});
    t.commit();
    session.CORVANTIS_DB.disconnect();
}

namespace {

// Registers this test's workbook with testsupport::ListedWorkbooks during static initialisation.
const testsupport::ListedWorkbooks workbooks([] { return QList<WorkbookSetup>{alikeList()}; });

} // namespace
