/*
 * Tests reference::ClientSheetImport, which reads an XLS workbook built through LibreOffice Calc
 * into N_KLIENTS. ImportFixture extends ClientsFixture with a temporary folder for the built
 * workbooks, a run helper and a dump of N_KLIENTS. Each test counts the clients before the run and
 * compares the rows added after that count, the messages the recording dialogs got, and any error
 * thrown. A test skips when the workbook cannot be built. The workbook functions are listed again
 * at the end through ListedWorkbooks.
 */
#include "core/procs/importclaim.h"
#include "platform/error.h"
#include "platform/sheets/sheetreader.h"
#include "reference/clients/import/clientimport.h"
#include "tests/reference/clients/clientsfixture.h"
#include "tests/support/builtxls.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

// Adds a temporary folder and import helpers to the client fixture. Every workbook a test builds
// goes into that folder.
struct ImportFixture : ClientsFixture
{
    // Holds the built workbooks. The folder lives as long as the fixture.
    QTemporaryDir dir;

    // False (the test skips) without LibreOffice Calc.
    bool make(const QString &name, const WorkbookSetup &sheets)
    {
        return testsupport::copyBuiltXls(dir.filePath(name), sheets);
    }
    // Always builds its own import on the fixture's session, but runs `into` instead when one is
    // given. A caller passes its own import to set onCommit or onProgress before the run, or to
    // read rowsRead and rowsFailed after it.
    void import(const QString &name, reference::ClientSheetImport *into = nullptr)
    {
        reference::ClientSheetImport own(session);
        (into ? *into : own).run(dir.filePath(name));
    }
    // Gives one line per N_KLIENTS row in ISN order, with the fields joined by ';'. Tests take
    // mid(before) on the result to get the rows added after the earlier count, which holds as long
    // as new clients sort last by ISN.
    QStringList clients()
    {
        QStringList out;
        fb::Query q(tran(),
                    fb::Sql("SELECT REGNR, GNOS, VALODA, ISKLGRUPA, ISBANKA, ISAGENTS, "
                            "IEVDAT_NEW FROM N_KLIENTS ORDER BY ISN"));
        for (const fb::Query &row : q.rows()) {
            QStringList cells;
            for (int i = 0; i < row.fieldCount(); ++i)
                cells << (row.field(i).isNull() ? QStringLiteral("-") : row.field(i).asString());
            out << cells.join(QLatin1Char(';'));
        }
        return out;
    }
};

// The reason shown when a test skips because the workbook could not be built.
const char *const NoCalc = "LibreOffice Calc is not installed; scripts/setup.sh installs it";

// The clients on the first sheet, one with a column that is none and one after an empty
// REGNR, a second sheet that is not read.
WorkbookSetup clientsThenAnotherSheet()
{
    // The first data row has no D cell, so only the second one ("Ābele") has a value under PASTS,
    // which is no client column. The expectations show that neither the row with no REGNR nor
    // "Neredzams" after it is added or counted as failed.
    const SheetSetup first{QStringLiteral("Zeta"),
                           {{QStringLiteral("REGNR"),
                             QStringLiteral("gnos"),
                             QStringLiteral("Valoda"),
                             QStringLiteral("PASTS")},
                            {qint64(40000000000), QStringLiteral("O'Brien"), QStringLiteral("EN")},
                            {QStringLiteral("111"),
                             QStringLiteral("Ābele"),
                             QStringLiteral("LV"),
                             QStringLiteral("x@y.lv")},
                            {QStringLiteral("222"), QStringLiteral("Bērzs \"B\""), QString()},
                            {QStringLiteral("333"), QStringLiteral("Cits"), QStringLiteral("RU")},
                            {QVariant(), QStringLiteral("aiz tukšās")},
                            {QStringLiteral("444"), QStringLiteral("Neredzams")}}};
    // "Alfa" would sort before "Zeta", yet its row never appears. Only the sheet in first position
    // is read.
    const SheetSetup second{QStringLiteral("Alfa"),
                            {{QStringLiteral("REGNR"), QStringLiteral("GNOS")},
                             {QStringLiteral("999"), QStringLiteral("Nepareizā lapa")}}};
    return {first, second};
}

// The bank's key in the workbook below.
const int Bank = 5;

// A bank by its key and by a text that is no key, a date and a text that is none, a header
// that is no column.
WorkbookSetup bankDateAndBadHeaders()
{
    // Row 1 has an empty cell under "GNOS='x'" and is still added. Row 3 has a value there and is
    // refused. A header that is no column only matters where a row fills it.
    const SheetSetup sheet{
            QStringLiteral("Lapa"),
            {{QStringLiteral("GNOS"),
              QStringLiteral("ISBANKA_KODS"),
              QStringLiteral("ISBANKA"),
              QStringLiteral("IEVDAT_NEW"),
              QStringLiteral("GNOS='x'")},
             {QStringLiteral("Kods"), Bank, QStringLiteral("nav skaitlis"), QDate(2024, 3, 5)},
             {QStringLiteral("Tikai banka"), QVariant(), 1},
             {QStringLiteral("Slikts"), QVariant(), QVariant(), QVariant(), QStringLiteral("x")},
             {QStringLiteral("Slikts datums"),
              QVariant(),
              QVariant(),
              QStringLiteral("nav datums")}}};
    return {sheet};
}

// 1200 rows, each with a REGNR, enough to pass two commit points.
WorkbookSetup longSheet()
{
    SheetSetup sheet{QStringLiteral("Daudz"), {{QStringLiteral("REGNR"), QStringLiteral("GNOS")}}};
    for (int i = 1; i <= 1200; ++i)
        sheet.rows << QList<QVariant>{QStringLiteral("R%1").arg(i),
                                      QStringLiteral("Klients %1").arg(i)};
    return {sheet};
}

// Formulas in the first column; the same with a row whose formula is an error.
std::pair<SheetSetup, SheetSetup> formulaSheets()
{
    // Each cell carries the formula text and the result Calc is expected to store with it.
    const auto formula = [](const char *calc, const QVariant &result) {
        return QVariant::fromValue(testsupport::SheetFormula{QString::fromUtf8(calc), result});
    };
    // A2 evaluates to "F1" and B2 refers to it, giving "Formula F1". A3 gives the number 701,
    // which the test finds as REGNR '701'.
    const SheetSetup computed{QStringLiteral("Klienti"),
                              {{QStringLiteral("REGNR"), QStringLiteral("GNOS")},
                               {formula("of:=\"F\"&\"1\"", QStringLiteral("F1")),
                                formula("of:=\"Formula \"&[.A2]", QStringLiteral("Formula F1"))},
                               {formula("of:=700+1", 701), QStringLiteral("Skaitlis")}}};
    // The added row is sheet row 4 (header, then rows 2 and 3), so the error names cell A4.
    SheetSetup broken = computed;
    broken.rows.append({formula("of:=1/0", QVariant()), QStringLiteral("Kļūda")});
    return {computed, broken};
}

} // namespace

// A run fails only the row with a PASTS value, adds three clients, and reports "Nepievienoti : 1".
// Rows are numbered from the first data row: "Ābele" is Rinda 2.
TEST(ClientImport, InsertsThenUpdatesFromTheFirstSheetWithBadRowsCounted)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("k.xls"), clientsThenAnotherSheet()))
        GTEST_SKIP() << NoCalc;
    const int before = f.count(QStringLiteral("N_KLIENTS"));

    f.import(QStringLiteral("k.xls"));
    // One message per refused row, then the count of rows not added.
    const QStringList failed
            = {QStringLiteral("Neizdevās pievienot !!! Rinda 2, kolonna D (PASTS): "
                              "klientiem nav tādas kolonnas"),
               QStringLiteral("Nepievienoti : 1")};
    EXPECT_EQ(f.dialogs.messages(), failed);
    // The apostrophe in O'Brien and the double quotes around B come back as spaces. The empty
    // VALODA cell is stored as NULL, and ISKLGRUPA is 1 although the sheet has no such column.
    const QStringList expected = {QStringLiteral("40000000000;O Brien;EN;1;-;-;-"),
                                  QStringLiteral("222;Bērzs  B ;-;1;-;-;-"),
                                  QStringLiteral("333;Cits;RU;1;-;-;-")};
    QStringList added = f.clients().mid(before);
    EXPECT_EQ(added, expected);
    // Counts through committed, so the rows are expected to be committed and not only visible to
    // the session's transaction.
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_KLIENTS")).toInt(), before + 3);

    // A second run updates the same clients in place.
    f.exec(fb::Sql("UPDATE N_KLIENTS SET GNOS='Mainīts', VALODA='LV' WHERE REGNR='333'"));
    f.dialogs.clear();
    f.import(QStringLiteral("k.xls"));
    EXPECT_EQ(f.dialogs.messages(), failed);
    EXPECT_EQ(f.clients().mid(before), expected);
    EXPECT_TRUE(f.audit(QStringLiteral("J"), QStringLiteral("N_KLIENTS")).isEmpty());
}

// Inserts a bank under key Bank first, so the key in ISBANKA_KODS names an existing bank. Row 1 is
// expected with ISBANKA 5 and the date at midnight, and the text under ISBANKA raises no message.
TEST(ClientImport, BankPairDatesAndHeadersThatAreNoColumns)
{
    ImportFixture f;
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS) VALUES (:B, 'Banka Trīs')"),
           {{QStringLiteral("B"), Bank}});
    if (!f.make(QStringLiteral("b.xls"), bankDateAndBadHeaders()))
        GTEST_SKIP() << NoCalc;
    const int before = f.count(QStringLiteral("N_KLIENTS"));
    f.import(QStringLiteral("b.xls"));
    EXPECT_EQ(f.clients().mid(before),
              QStringList({QStringLiteral("-;Kods;-;1;%1;-;05.03.2024 00:00:00").arg(Bank),
                           QStringLiteral("-;Tikai banka;-;1;1;-;-")}));
    const QStringList shown = f.dialogs.messages();
    ASSERT_EQ(shown.size(), 3);
    // Names the column by letter and header, unlike row 4's date error, which is only checked to
    // start with its row.
    EXPECT_EQ(shown.at(0),
              QStringLiteral("Neizdevās pievienot !!! Rinda 3, kolonna E (GNOS='x'): klientiem "
                             "nav tādas kolonnas"));
    EXPECT_TRUE(shown.at(1).startsWith(QStringLiteral("Neizdevās pievienot !!! Rinda 4: ")))
            << shown.at(1).toStdString();
    EXPECT_EQ(shown.at(2), QStringLiteral("Nepievienoti : 2"));
}

// The commit hook receives 498, 998 and then 1200. The first two counts are two less than the
// multiples of 500. The progress hook fires once per row with the total.
TEST(ClientImport, LongSheetCommitsEveryFiveHundredRowCounts)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("d.xls"), longSheet()))
        GTEST_SKIP() << NoCalc;
    reference::ClientSheetImport import(f.session);
    QList<int> commits;
    import.onCommit = [&](int rows) { commits << rows;
};
QList<std::pair<int, int>> steps;
import.onProgress = [&](int done, int total) { steps.append({done, total});
}
;
// Runs the import that carries the hooks, so the lists fill during the run.
f.import(QStringLiteral("d.xls"), &import);
EXPECT_EQ(commits, QList<int>({498, 998, 1200}));
ASSERT_EQ(steps.size(), 1200) << "each row counted for the progress";
EXPECT_EQ(steps.first(), std::make_pair(1, 1200));
EXPECT_EQ(steps.last(), std::make_pair(1200, 1200));
EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("REGNR STARTING 'R'")), 1200);
}

// The clients import of "Datu imports no XLS failiem" running on another workstation holds the
// clients: an import that it outlasts is refused and writes nothing.
TEST(ClientImport, AnImportOfClientsElsewhereThatDoesNotEndRefusesThisOne)
{
    // A second connection to the same database file holds the clients claim, standing in for
    // another workstation's import.
    ImportFixture f;
    if (!f.make(QStringLiteral("k.xls"), clientsThenAnotherSheet()))
        GTEST_SKIP() << NoCalc;
    const int before = f.count(QStringLiteral("N_KLIENTS"));
    core::TMainFormDati other;
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();
    // The claim is held until the end of the test, so it outlasts the one-second wait set below.
    const core::ImportClaim claim(other, core::ImportedList::Clients);
    // claimWaitSeconds caps how long this import waits for the claim. The test then expects a
    // platform::Error before any row is read (rowsRead 0), no dialogs, and no new clients.
    reference::ClientSheetImport import(f.session);
    import.claimWaitSeconds = 1;
    try {
        f.import(QStringLiteral("k.xls"), &import);
        ADD_FAILURE() << "imported while the other workstation's import ran";
    } catch (const platform::Error &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Šo sarakstu pašlaik importē cita darbstacija. Mēģiniet vēlreiz, "
                                 "kad tā būs beigusi."));
    }
    EXPECT_EQ(import.rowsRead(), 0);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), before);
}

// A plain text file under an .xls name raises sheets::SheetError, and no client is written.
TEST(ClientImport, UnreadableFileWritesNothing)
{
    ImportFixture f;
    QFile bad(f.dir.filePath(QStringLiteral("bad.xls")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("REGNR;GNOS\n1;Nav darbgrāmata\n");
    bad.close();
    const int before = f.count(QStringLiteral("N_KLIENTS"));
    EXPECT_THROW(f.import(QStringLiteral("bad.xls")), sheets::SheetError);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), before);
}

TEST(ClientImport, FormulasInTheFirstColumnImportTheirResultsAndAnErrorWritesNothing)
{
    ImportFixture f;
    const auto [computed, broken] = formulaSheets();
    // The first build decides whether Calc is present. After it the second build must succeed.
    if (!f.make(QStringLiteral("f.xls"), {computed}))
        GTEST_SKIP() << NoCalc;
    ASSERT_TRUE(f.make(QStringLiteral("e.xls"), {broken}));
    const int before = f.count(QStringLiteral("N_KLIENTS"));
    f.import(QStringLiteral("f.xls"));
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), before + 2);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("REGNR='701'")), 1);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("GNOS='Formula F1'")), 1);

    // Deletes the two rows the first run added, which brings the count back to `before` for the
    // check after the error run.
    f.exec(fb::Sql("DELETE FROM N_KLIENTS WHERE REGNR IN ('F1', '701')"));
    try {
        f.import(QStringLiteral("e.xls"));
        ADD_FAILURE() << "the error formula was read";
    } catch (const sheets::SheetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("šūnā A4 ir formula"))) << e.what();
    }
    // The error in A4 keeps even F1 and 701 from rows 2 and 3 out of the table.
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), before);
}

namespace {

// Payment days of the third client and what is kept, or nothing when refused.
struct DaysCase
{
    // The value under KONSIGN_DIENAS in the third data row.
    QVariant cell;
    // The text expected back from the database, or nullptr when the import must refuse the
    // workbook.
    const char *stored;
};

QList<DaysCase> daysCases()
{
    // "30,0" is taken as 30 because its fraction after the comma is zero. "30,4", "30.5" and the
    // number 30.5 are refused, as are -5 and 40000, which is above 36500.
    return {{QStringLiteral("36500"), "36500"},
            {QStringLiteral("30,0"), "30"},
            {0, "0"},
            {QStringLiteral("30.5"), nullptr},
            {30.5, nullptr},
            {QStringLiteral("30,4"), nullptr},
            {QStringLiteral("-5"), nullptr},
            {QStringLiteral("40000"), nullptr}};
}

// The days in the third column, after a client already there whose days change.
WorkbookSetup clientsWithDays(const QVariant &third)
{
    // D1 is already stored with 5 days and the sheet gives it 10. D2 has no days, and D3 gets the
    // case's value.
    return {SheetSetup{
            QStringLiteral("Lapa"),
            {{QStringLiteral("REGNR"), QStringLiteral("GNOS"), QStringLiteral("KONSIGN_DIENAS")},
             {QStringLiteral("D1"), QStringLiteral("Ir jau"), 10},
             {QStringLiteral("D2"), QStringLiteral("Bez dienām")},
             {QStringLiteral("D3"), QStringLiteral("Trešais"), third}}}};
}

} // namespace

// A bad day count throws instead of being listed as a failed row. In that case even D1's update is
// not kept: the days read "5" and no rows are added. A good count gives "10;-;" followed by the
// stored value and two new rows.
TEST(ClientImport, PaymentDaysAreWholeDaysUpTo36500OrNothingIsWritten)
{
    for (const DaysCase &c : daysCases()) {
        SCOPED_TRACE(c.cell.toString().toStdString());
        ImportFixture f;
        if (!f.make(QStringLiteral("d.xls"), clientsWithDays(c.cell)))
            GTEST_SKIP() << NoCalc;
        f.exec(fb::Sql("INSERT INTO N_KLIENTS (REGNR, GNOS, KONSIGN_DIENAS, ISKLGRUPA) VALUES "
                       "('D1', 'Ir jau', 5, 1)"));
        const int before = f.count(QStringLiteral("N_KLIENTS"));
        try {
            f.import(QStringLiteral("d.xls"));
            // Reached only when the import did not throw, which must be a case with a stored
            // value.
            EXPECT_TRUE(c.stored) << "imported";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Rinda 3, kolonna C: Nekorekta vērtība laukā \"Apmaksas "
                                     "dienas\": jābūt veselam skaitlim no 0 līdz 36 500 !!!"));
        }
        // Holds either way, so bad days never go to the refused-row messages.
        EXPECT_TRUE(f.dialogs.messages().isEmpty())
                << f.dialogs.messages().join('\n').toStdString();
        QStringList days;
        fb::Query q(f.tran(),
                    fb::Sql("SELECT KONSIGN_DIENAS FROM N_KLIENTS WHERE REGNR STARTING 'D' "
                            "ORDER BY REGNR"));
        for (const fb::Query &row : q.rows())
            days << (row.field(0).isNull() ? QStringLiteral("-") : row.field(0).asString());
        EXPECT_EQ(days.join(';'),
                  c.stored ? QStringLiteral("10;-;") + QString::fromLatin1(c.stored)
                           : QStringLiteral("5"));
        EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), c.stored ? before + 2 : before);
    }
}

namespace {

// Rows the database would refuse, each named by its row and column, and rows at the bounds.
struct RefusedCase
{
    QList<QVariant> cells; // GNOS, REGNR, NOSAUKUMS2, a column without a title
    const char *shown;     // after "Neizdevās pievienot !!! ", or nothing when the row is added
};

// Static, so the workbook builder and the test walk the same cases in the same order.
const QList<RefusedCase> &refusedCases()
{
    // 250 'ā' characters and a 15-digit REGNR pass, so the limits count characters. Empty cells
    // under Nosaukums2 and under the untitled column raise nothing. The Cyrillic row's message
    // quotes "Ивано", not the whole name.
    static const QList<RefusedCase> cases = {
            {{QStringLiteral("Nezināma kolonna"), QStringLiteral("N1"), QStringLiteral("x")},
             "Rinda 1, kolonna C (Nosaukums2): klientiem nav tādas kolonnas"},
            {{QString(251, u'G'), QStringLiteral("N2")},
             "Rinda 2, kolonna A (GNOS): pārāk garš teksts (251 rakstzīmes, laukā ietilpst 250)"},
            {{QStringLiteral("Garš numurs"), QStringLiteral("1234567890123456")},
             "Rinda 3, kolonna B (REGNR): pārāk garš teksts (16 rakstzīmes, laukā ietilpst 15)"},
            {{QStringLiteral("Bez virsraksta"), QStringLiteral("N4"), QVariant(), 7},
             "Rinda 4, kolonna D: kolonnai nav virsraksta"},
            {{QString(250, u'ā'), QStringLiteral("123456789012345")}, nullptr},
            {{QStringLiteral("Tukšas kolonnas"), QStringLiteral("N6"), QVariant(), QVariant()},
             nullptr},
            {{QStringLiteral("Иванов"), QStringLiteral("N7")},
             "Rinda 7, kolonna A (GNOS): ir rakstzīmes, kuru nav Baltijas kodu tabulā "
             "(Windows-1257): Ивано"},
    };
    return cases;
}

// The fourth header is empty, giving row 4's "kolonnai nav virsraksta" when it holds 7.
WorkbookSetup refusedRows()
{
    SheetSetup sheet{QStringLiteral("Lapa"),
                     {{QStringLiteral("GNOS"),
                       QStringLiteral("REGNR"),
                       QStringLiteral("Nosaukums2"),
                       QVariant()}}};
    for (const RefusedCase &c : refusedCases())
        sheet.rows << c.cells;
    return {sheet};
}

// Every column a header may name, blank in the row but for the name.
WorkbookSetup blankCells()
{
    // One header per column the import accepts. Each cell holds two blanks, except GNOS, which is
    // "Tukšumi", so the client can be found.
    QList<QVariant> titles, blank;
    for (const fb::Sql &column : reference::clientImportColumns()) {
        titles << column.text();
        blank << (column.text() == QLatin1String("GNOS") ? QStringLiteral("Tukšumi")
                                                         : QStringLiteral("  "));
    }
    return {SheetSetup{QStringLiteral("Lapa"), {titles, blank}}};
}

} // namespace

// Builds the expected messages from the table: each refused case after "Neizdevās pievienot !!! ",
// then "Nepievienoti : N". rowsFailed leaves out that last line. The added rows must match the
// accepted cases in order.
TEST(ClientImport, RefusedRowsAreNamedByRowAndColumnTitle)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("r.xls"), refusedRows()))
        GTEST_SKIP() << NoCalc;
    const int before = f.count(QStringLiteral("N_KLIENTS"));
    reference::ClientSheetImport import(f.session);
    f.import(QStringLiteral("r.xls"), &import);

    QStringList shown;
    QStringList added;
    for (const RefusedCase &c : refusedCases())
        if (c.shown)
            shown << QStringLiteral("Neizdevās pievienot !!! ") + QString::fromUtf8(c.shown);
        else
            added << c.cells.at(0).toString() + QLatin1Char(';') + c.cells.at(1).toString();
    // For these cases N is 5: seven rows minus the two accepted.
    shown << QStringLiteral("Nepievienoti : %1").arg(shown.size());
    EXPECT_EQ(f.dialogs.messages(), shown);
    EXPECT_EQ(import.rowsFailed(), shown.size() - 1);
    QStringList stored;
    fb::Query q(f.tran(), fb::Sql("SELECT GNOS, REGNR FROM N_KLIENTS ORDER BY ISN"));
    for (const fb::Query &row : q.rows())
        stored << row.field(0).asString() + QLatin1Char(';') + row.field(1).asString();
    EXPECT_EQ(stored.mid(before), added);
}

// Blank cells in every column are stored as NULL. Without a REGNR, each run adds a new client, so
// the count goes 1 and then 2.
TEST(ClientImport, BlankCellsOfEveryColumnAreNoValue)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("t.xls"), blankCells()))
        GTEST_SKIP() << NoCalc;
    for (int run = 1; run <= 2; ++run) {
        f.import(QStringLiteral("t.xls"));
        EXPECT_TRUE(f.dialogs.messages().isEmpty())
                << f.dialogs.messages().join('\n').toStdString();
        // No REGNR: a new client each time.
        EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("GNOS='Tukšumi'")), run);
    }
    for (const fb::Sql &column : reference::clientImportColumns()) {
        const QString name = column.text();
        // ISKLGRUPA is left out of the NULL check. The rows in the other tests show imported
        // clients stored with 1 there.
        if (name == QLatin1String("GNOS") || name == QLatin1String("ISKLGRUPA"))
            continue;
        EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"),
                          QStringLiteral("GNOS='Tukšumi' AND %1 IS NULL").arg(name)),
                  2)
                << name.toStdString();
    }
}

namespace {

// A REGNR as rows give it: blanks around a stored number, and blank ones.
WorkbookSetup regNrRows()
{
    // " 40001" and "40001 " both trim to the stored number. An empty cell and three spaces are
    // blank REGNRs.
    return {SheetSetup{QStringLiteral("Lapa"),
                       {{QStringLiteral("GNOS"), QStringLiteral("REGNR")},
                        {QStringLiteral("Priekšā"), QStringLiteral(" 40001")},
                        {QStringLiteral("Aizmugurē"), QStringLiteral("40001 ")},
                        {QStringLiteral("Tukšs"), QVariant()},
                        {QStringLiteral("Atstarpes"), QStringLiteral("   ")}}}};
}

} // namespace

// A REGNR is its text without blanks on either side; a blank one is no client's, not even of the
// clients stored without one or with an empty or blank text there.
TEST(ClientImport, ARegNrIsTrimmedAndABlankOneFindsNoClient)
{
    // Stores one numbered client and three with no usable REGNR: NULL, '' and two spaces.
    ImportFixture f;
    if (!f.make(QStringLiteral("n.xls"), regNrRows()))
        GTEST_SKIP() << NoCalc;
    f.exec(fb::Sql("INSERT INTO N_KLIENTS (GNOS, REGNR, ISKLGRUPA) VALUES ('Numurs', '40001', 1)"));
    f.exec(fb::Sql("INSERT INTO N_KLIENTS (GNOS, REGNR, ISKLGRUPA) VALUES ('Bez', NULL, 1)"));
    f.exec(fb::Sql("INSERT INTO N_KLIENTS (GNOS, REGNR, ISKLGRUPA) VALUES ('Tukšais', '', 1)"));
    f.exec(fb::Sql("INSERT INTO N_KLIENTS (GNOS, REGNR, ISKLGRUPA) VALUES ('Tukšumi', '  ', 1)"));
    // Commits the four rows and keeps the transaction open for the checks that follow.
    f.tran().commitRetaining();
    const int before = f.count(QStringLiteral("N_KLIENTS"));
    f.import(QStringLiteral("n.xls"));
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), before + 2);
    QStringList stored;
    // NULL concatenated with text is NULL, so '-' marks a missing REGNR and the brackets show
    // blanks kept in a stored one.
    fb::Query q(f.tran(),
                fb::Sql("SELECT GNOS, COALESCE('[' || REGNR || ']', '-') FROM N_KLIENTS WHERE "
                        "GNOS IN ('Numurs', 'Bez', 'Tukšais', 'Tukšumi', 'Tukšs', 'Atstarpes', "
                        "'Priekšā', 'Aizmugurē') ORDER BY ISN"));
    for (const fb::Query &row : q.rows())
        stored << row.field(0).asString() + QLatin1Char(' ') + row.field(1).asString();
    // Both padded rows match 'Numurs' by the trimmed REGNR, so its row is renamed twice and the
    // last rename wins. The blank and empty REGNRs match none of the stored clients, so two rows
    // are added with NULL.
    EXPECT_EQ(stored,
              QStringList({QStringLiteral("Aizmugurē [40001]"),
                           QStringLiteral("Bez -"),
                           QStringLiteral("Tukšais []"),
                           QStringLiteral("Tukšumi [  ]"),
                           QStringLiteral("Tukšs -"),
                           QStringLiteral("Atstarpes -")}));
}

namespace {

// The workbooks above, for the build to make.
const testsupport::ListedWorkbooks workbooks([] {
    // Every workbook the tests above build, including one per days case.
    const auto [computed, broken] = formulaSheets();
    QList<WorkbookSetup> all{clientsThenAnotherSheet(),
                             bankDateAndBadHeaders(),
                             longSheet(),
                             {computed},
                             {broken},
                             refusedRows(),
                             blankCells(),
                             regNrRows()};
    for (const DaysCase &c : daysCases())
        all << clientsWithDays(c.cell);
    return all;
});

} // namespace
