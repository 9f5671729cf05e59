// The planner's statistics of an import: computed again when it wrote many rows, and while it
// writes them, so that a new database's look-ups are not planned on empty tables.
#include "core/procs/indexstatistics.h"
#include "payments/sheetimport/sheetimport.h"
#include "tests/support/builtxls.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

// An employees' list of `rows` people, each new.
WorkbookSetup agentsSheet(int rows)
{
    SheetSetup sheet{QStringLiteral("Lapa1"), {QList<QVariant>(6, QStringLiteral("T"))}};
    for (int i = 1; i <= rows; ++i) {
        QList<QVariant> row(6);
        row[0] = QStringLiteral("Vārds");
        row[1] = QStringLiteral("Uzvārds %1").arg(i);
        sheet.rows << row;
    }
    return {sheet};
}

const testsupport::ListedWorkbooks workbooks([] {
    return QList<WorkbookSetup>{agentsSheet(core::ManyWrittenRows),
                                agentsSheet(40),
                                agentsSheet(core::ManyWrittenRows * 5 / 2)};
});

} // namespace

TEST(ImportStatistics, AnImportOfManyRowsRefreshesItsTablesStatisticsAndASmallOneDoesNot)
{
    const struct
    {
        int rows;
        bool refreshed;
    } cases[] = {{core::ManyWrittenRows, true}, {40, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        SessionFixture f;
        testsupport::RecordingDialogs dialogs;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("agents.xls"));
        if (!testsupport::copyBuiltXls(path, agentsSheet(c.rows)))
            GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
        payments::SheetListImport(f.session).run(payments::SheetList::Agents, path);
        ASSERT_EQ(f.count(QStringLiteral("N_AGENTS")), c.rows);
        const double selectivity
                = f.committed(fb::Sql("SELECT MAX(RDB$STATISTICS) FROM RDB$INDICES WHERE "
                                      "RDB$RELATION_NAME = 'N_AGENTS'"))
                          .toDouble();
        if (c.refreshed)
            EXPECT_NEAR(selectivity, 1.0 / c.rows, 1e-6);
        else
            EXPECT_EQ(selectivity, 0.0);
    }
}

TEST(ImportStatistics, ALongImportComputesThemAgainEachTimeItsRowsHaveDoubled)
{
    SessionFixture f;
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const int rows = core::ManyWrittenRows * 5 / 2;
    const QString path = dir.filePath(QStringLiteral("agents.xls"));
    if (!testsupport::copyBuiltXls(path, agentsSheet(rows)))
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    // What another workstation reads while the import is still uncommitted: the rows counted are
    // those written at the last refresh (the new database's tables held none).
    QMap<int, double> seen;
    payments::SheetListImport run(f.session);
    run.onProgress = [&](int done, int) {
        if (done % 250 == 0)
            seen[done] = f.committed(fb::Sql("SELECT MAX(RDB$STATISTICS) FROM RDB$INDICES WHERE "
                                             "RDB$RELATION_NAME = 'N_AGENTS'"))
                                 .toDouble();
    };
    run.run(payments::SheetList::Agents, path);
    ASSERT_EQ(f.count(QStringLiteral("N_AGENTS")), rows);
    const int n = core::ManyWrittenRows;
    for (const int done : {n / 2, n - n / 4})
        EXPECT_EQ(seen.value(done), 0.0) << done;
    for (const int done : {n, n + n / 2, 2 * n - n / 4})
        EXPECT_NEAR(seen.value(done), 1.0 / n, 1e-6) << done;
    for (const int done : {2 * n, rows})
        EXPECT_NEAR(seen.value(done), 1.0 / (2 * n), 1e-6) << done;
}
