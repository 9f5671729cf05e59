/*
 * Tests that the client imports store empty and whitespace-only text cells as NULL, and that
 * clients without a REGNR are added again on every run of the client list's own import. Both
 * workbooks are built with copyBuiltXls, which needs LibreOffice Calc, so the test is skipped when
 * it cannot build the first one. The fixed-layout import runs first, then the list import twice,
 * and each step is checked by counting rows in N_KLIENTS.
 */
#include "core/procs/defaultrows.h"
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

// The skip message used when the first workbook cannot be built.
const char *const NoCalc = "LibreOffice Calc is not installed; scripts/setup.sh installs it";

// The text columns the fixed layout fills from the sheet, by their column there, and the two the
// layout leaves empty (column 0).
const QList<std::pair<int, const char *>> &textColumns()
{
    // The column numbers count from 1, so fixedClients writes each one at index column - 1; with
    // two spaces in every column, only whitespace-only input is tested.
    static const QList<std::pair<int, const char *>> columns = {{2, "IDKODS"},
                                                                {6, "VALODA"},
                                                                {7, "REGNR"},
                                                                {8, "PVNKODS"},
                                                                {9, "VALSTS"},
                                                                {10, "ADRESE"},
                                                                {11, "JURIDADRESE"},
                                                                {18, "BANKAS_KONTS"},
                                                                {20, "KONSIGN_DIENAS"},
                                                                {21, "KONTAKTERSONA"},
                                                                {22, "MOB_TEL"},
                                                                {23, "TELEFONS"},
                                                                {25, "E_MAIL"},
                                                                {26, "WWW"},
                                                                {27, "KOMENTARS"},
                                                                {0, "PILSETA"},
                                                                {0, "ZIP_NR"}};
    return columns;
}

// Two clients of the fixed layout: one with only its name and responsible employee, one whose
// other text cells are blanks.
WorkbookSetup fixedClients()
{
    // Both rows hold 27 cells, the same width as the header row of 27 "Virsraksts". Index 2 is
    // sheet column 3 and index 13 is sheet column 14.
    QList<QVariant> bare(27), blanks(27);
    bare[2] = QStringLiteral("Bez numura");
    bare[13] = QStringLiteral("Jānis Ozols");
    blanks[2] = QStringLiteral("Atstarpes");
    blanks[13] = QStringLiteral("Jānis Ozols");
    // Entries with column 0 are skipped here, so PILSETA and ZIP_NR get no cell, yet the test
    // still expects them NULL for both clients.
    for (const auto &[column, name] : textColumns())
        if (column > 0)
            blanks[column - 1] = QStringLiteral("  ");
    return {SheetSetup{QStringLiteral("Lapa1"),
                       {QList<QVariant>(27, QStringLiteral("Virsraksts")), bare, blanks}}};
}

// The client list's own sheet: rows without a REGNR, empty and blank.
WorkbookSetup listClients()
{
    // The second data row is shorter than the header, so its VALODA cell is missing rather than
    // empty.
    return {SheetSetup{QStringLiteral("Klienti"),
                       {{QStringLiteral("GNOS"), QStringLiteral("REGNR"), QStringLiteral("VALODA")},
                        {QStringLiteral("Jauns bez numura"), QVariant(), QStringLiteral("LV")},
                        {QStringLiteral("Jauns ar atstarpi"), QStringLiteral(" ")}}}};
}

} // namespace

TEST(ClientSheets, EmptyCellsAreNoValueAndAClientWithoutRegNrIsAddedByTheListImport)
{
    // Adds the placeholder rows and the employee Jānis Ozols, named in column 14 of the fixed
    // sheet, then commits them before either import runs.
    SessionFixture f;
    f.tran().startIfNeeded();
    core::EnsureDefaultRows(f.session);
    f.exec(fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Jānis', 'Ozols')"));
    f.tran().commitRetaining();
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString fixed = dir.filePath(QStringLiteral("fixed.xls"));
    const QString list = dir.filePath(QStringLiteral("list.xls"));
    if (!testsupport::copyBuiltXls(fixed, fixedClients()))
        GTEST_SKIP() << NoCalc;
    // The second workbook comes from the same builder, so once the first one is built, a failure
    // here is an error and not a skip.
    ASSERT_TRUE(testsupport::copyBuiltXls(list, listClients()));

    payments::SheetListImport(f.session).run(payments::SheetList::Clients, fixed);
    // Each text column must be NULL on both fixed-layout clients, so every name expects a count of
    // 2; the column name is streamed out when a check fails.
    for (const auto &[column, name] : textColumns())
        EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"),
                          QStringLiteral("GNOS IN ('Bez numura', 'Atstarpes') AND %1 IS NULL")
                                  .arg(QLatin1String(name))),
                  2)
                << name;

    // The stored client without a REGNR matches no row: each is a new client on every run.
    for (int run = 1; run <= 2; ++run) {
        // A new import object each run. rowsRead counts only the two data rows, not the header.
        reference::ClientSheetImport import(f.session);
        import.run(list);
        EXPECT_EQ(import.rowsRead(), 2);
        EXPECT_EQ(import.rowsFailed(), 0);
        EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"),
                          QStringLiteral("GNOS STARTING 'Jauns' AND REGNR IS NULL")),
                  2 * run);
    }
    // Each run adds the VALODA 'LV' row again, so two runs give 2.
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"),
                      QStringLiteral("GNOS='Jauns bez numura' AND VALODA='LV'")),
              2);
    // The list imports did not add or duplicate the fixed-layout client. No dialog was shown
    // during any of the three imports.
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("GNOS='Bez numura'")), 1);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

namespace {

// Lists the same two setups that the test builds.
const testsupport::ListedWorkbooks workbooks([] {
    return QList<WorkbookSetup>{fixedClients(), listClients()};
});

} // namespace
