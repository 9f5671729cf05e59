// The planner's statistics of an import: computed again when it wrote many rows, and while it
// writes them, so that a new database's look-ups are not planned on empty tables.
#include "core/procs/defaultrows.h"
#include "core/procs/indexstatistics.h"
#include "payments/sheetimport/sheetimport.h"
#include "reference/clients/import/clientimport.h"
#include "tests/support/builtxls.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

// Many rows, as an office counts them: a thousand.
constexpr int Many = 1000;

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

// The client list's own sheet of `rows` new clients.
WorkbookSetup clientListSheet(int rows)
{
    SheetSetup sheet{QStringLiteral("Klienti"),
                     {{QStringLiteral("GNOS"), QStringLiteral("REGNR")}}};
    for (int i = 1; i <= rows; ++i)
        sheet.rows << QList<QVariant>{QStringLiteral("Klients %1").arg(i),
                                      QStringLiteral("S%1").arg(i)};
    return {sheet};
}

const testsupport::ListedWorkbooks workbooks([] {
    return QList<WorkbookSetup>{agentsSheet(Many),
                                agentsSheet(40),
                                agentsSheet(core::ManyWrittenRows * 5 / 2),
                                clientListSheet(Many)};
});

// The selectivity the database keeps for the clients' primary key.
double clientKeySelectivity(SessionFixture &f)
{
    return f.committed(fb::Sql("SELECT I.RDB$STATISTICS FROM RDB$INDICES I JOIN "
                               "RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                               "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND "
                               "C.RDB$RELATION_NAME = 'N_KLIENTS'"))
            .toDouble();
}

} // namespace

TEST(ImportStatistics, AnImportOfManyRowsRefreshesItsTablesStatisticsAndASmallOneDoesNot)
{
    const struct
    {
        int rows;
        bool refreshed;
    } cases[] = {{Many, true}, {40, false}};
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

// The client list's own import refreshes the clients' statistics, not another table's.
TEST(ImportStatistics, TheClientListImportOfManyRowsRefreshesTheClientsStatistics)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    core::EnsureDefaultRows(f.session);
    f.tran().commitRetaining();
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("klienti.xls"));
    if (!testsupport::copyBuiltXls(path, clientListSheet(Many)))
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    reference::ClientSheetImport(f.session).run(path);
    const int clients = f.count(QStringLiteral("N_KLIENTS"));
    ASSERT_GE(clients, Many);
    EXPECT_NEAR(clientKeySelectivity(f), 1.0 / clients, 1e-6);
}
