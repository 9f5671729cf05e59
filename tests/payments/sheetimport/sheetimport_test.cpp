/*
 * Drives the spreadsheet list import end to end against a real session database. Each test builds
 * .xls workbooks from rows of cell values and runs payments::SheetListImport on one of the five
 * lists. It then checks the table rows, statuses, progress, dialogs and error messages the run
 * leaves. ImportFixture seeds one employee, client, contract and case and records what each run
 * reports, and listCases supplies per list the table, width, end column and a generator of valid
 * records that most sheet builders reuse. The journal tests also pin how repeat imports pair sheet
 * rows with entries already there through O_IMPORTA_RINDAS, and the workbook list at the end
 * repeats the builder calls the tests make.
 */
#include "payments/sheetimport/sheetimport.h"

#include "core/procs/defaultrows.h"
#include "core/procs/sheetrows.h"
#include "database/upgrade.h"
#include "journal/entries/journalrules.h"
#include "platform/error.h"
#include "platform/fb/api.h"
#include "tests/support/builtxls.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using payments::SheetList;
using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

// Reason given when a workbook cannot be built. Each test guards only its first make call with
// GTEST_SKIP and asserts the later ones, so a machine unable to build workbooks skips the whole
// test, while a later build failure still fails it.
const char *const NoCalc = "LibreOffice Calc is not installed; scripts/setup.sh installs it";

using Cells = QList<QVariant>;

// The rows as a workbook's one sheet, as the office's own lists are.
WorkbookSetup firstSheet(const QList<Cells> &rows)
{
    // The sheet name is the same for every single-sheet workbook; FirstSheetInWorkbookOrderIsRead
    // shows the import picks the first sheet by position, so this name does not decide which sheet
    // is read.
    return {SheetSetup{QStringLiteral("Lapa1"), rows}};
}

// A database with the placeholder rows, employee "Jānis Ozols", client "Alfa SIA" with
// contract "L-1" and case "Tiesa".
struct ImportFixture : SessionFixture
{
    // Each test, and each case of a looped test, builds its own fixture, so every case starts from
    // the same seeded rows; the seeding runs in the session transaction so that tran() keeps
    // serving the test afterwards.
    ImportFixture()
    {
        tran().startIfNeeded();
        // The placeholder rows come first: journalRows expects an entry given no contract or case
        // to store 1 in ISLIGUMS and ISLIETA, and TheFiveListsInOrderOnAFreshDatabase relies on
        // the same call for its fresh database.
        core::EnsureDefaultRows(session);
        exec(fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Jānis', 'Ozols')"));
        // The new employee's key is read back as MAX(ISN), which holds while no other connection
        // adds agents between the insert and this select; `client` below is found the same way.
        agent = scalar(fb::Sql("SELECT MAX(ISN) FROM N_AGENTS")).toInt();
        // ISAGENTS makes the seeded employee the client's responsible agent; ISBANKA and ISKLGRUPA
        // are 1, the same values the clients test expects the import to write for a client it
        // adds.
        exec(fb::Sql("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES "
                     "('Alfa SIA', :A, 1, 1)"),
             {{QStringLiteral("A"), agent}});
        client = scalar(fb::Sql("SELECT MAX(ISN) FROM N_KLIENTS")).toInt();
        // Contract number L-1 is the one the journal and contract sheets name; contractRows gives
        // it as " L-1 " and expects it matched rather than added a second time.
        exec(fb::Sql("INSERT INTO N_LIGUMS (ISKLIENTS, DATUMS, GNOS, NUMURS) VALUES "
                     "(:K, '2024-01-02', 'Pamatlīgums', 'L-1')"),
             {{QStringLiteral("K"), client}});
        // Case 'Tiesa' belongs to the seeded client and employee; journal records name it in
        // column 7 to pick it instead of the placeholder case.
        exec(fb::Sql("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) VALUES "
                     "(:K, :A, 'Tiesa')"),
             {{QStringLiteral("K"), client}, {QStringLiteral("A"), agent}});
        // Committing here gives count() and committed() the same baseline, which the tests compare
        // against after runs that succeed or fail, while the transaction stays open for tran().
        tran().commitRetaining();
    }

    // False (the test skips) without LibreOffice Calc.
    bool make(const QString &name, const QList<Cells> &rows)
    {
        return makeSheets(name, firstSheet(rows));
    }
    bool makeSheets(const QString &name, const WorkbookSetup &sheets)
    {
        // The workbook goes into the fixture's temporary directory; import() resolves the same
        // bare name there, so make and import calls must agree on the file name.
        return testsupport::copyBuiltXls(dir.filePath(name), sheets);
    }
    // Runs the import; the statuses it showed are kept.
    void import(SheetList list, const QString &name)
    {
        // A new import object for each call: its callbacks append to this fixture's lists, and
        // rowReached() is read from the object that just ran, not from an earlier run.
        payments::SheetListImport run(session);
        run.onStatus = [this](const QString &text) {
            statuses << text;
        };
        // Progress is kept as "done/total" text, e.g. "2/5" after the second of five records, so a
        // test compares the whole sequence with one QStringList equality.
        run.onProgress = [this](int done, int total) {
            progress << QStringLiteral("%1/%2").arg(done).arg(total);
        };
        // rowReached is stored before rethrowing, so a test using EXPECT_ANY_THROW can still check
        // which record the failed run reached, e.g. 3 when the third record is the bad one.
        try {
            run.run(list, dir.filePath(name));
        } catch (...) {
            reached = run.rowReached();
            throw;
        }
        reached = run.rowReached();
    }
    // Reads only the first result row: fields are joined with '|', NULL becomes '-', and an empty
    // result gives an empty string because the loop stops at eof before reading a field. An empty
    // but non-NULL text therefore shows as nothing between two bars, as in "|Vienvārds|F|".
    QString row(const fb::Sql &sql)
    {
        fb::Query q(tran(), sql);
        q.open();
        QStringList cells;
        for (int i = 0; !q.eof() && i < q.fieldCount(); ++i)
            cells << (q.field(i).isNull() ? QStringLiteral("-") : q.field(i).asString());
        return cells.join(QLatin1Char('|'));
    }

    // Owns the workbooks; the directory and its files go with the fixture, so each looped case
    // writes and reads its own copy.
    QTemporaryDir dir;
    // Collects the dialogs shown during the fixture's lifetime; tests read messages(), texts() and
    // shown(), and clear() it between imports whose dialogs they check separately.
    testsupport::RecordingDialogs dialogs;
    QStringList statuses;
    QStringList progress; // rows handled of the sheet's rows
    // -1 until the first import returns or throws.
    int reached = -1;
    // ISNs of the seeded employee and client, used to fill expected rows such as "%1|%2|T|..." in
    // the cases and journal tests.
    int agent = 0;
    int client = 0;
};

// A row of `width` empty cells with the given columns (numbered from 1) filled.
Cells cells(int width, const QList<std::pair<int, QVariant>> &filled)
{
    // Column numbers start at 1: cells(6, {{2, "x"}}) gives six cells with only index 1 set and
    // the rest default QVariants.
    Cells out(width);
    for (const auto &[column, value] : filled)
        out[column - 1] = value;
    return out;
}

// One list as the shared tests drive it. listCases() holds one per SheetList and several helpers
// pick an entry with int(list), so the order of listCases() must follow the enum's values.
struct ListCase
{
    SheetList list;
    // Table name spliced into count() and into "SELECT COUNT(*) FROM " queries, so it must be a
    // plain table identifier.
    const char *table;
    // Prefix of the per-record status; the expected statuses append the 1-based record number,
    // giving e.g. prefix + "3" for the third record.
    const char *rowStatus;
    // The status expected once at the end of a run; for a sheet holding only titles it is the only
    // status.
    const char *finished;
    // Cells in each row of this list's sheets, the title row included.
    int width;
    int endColumn;                  // the cell whose emptiness ends the import
    std::function<Cells(int)> good; // a valid new record, different for each i
};

// Makes each generated record distinct: n("Lieta ", 3) gives "Lieta 3", so records 1 to 5 of a
// list never share a key value.
QString n(const char *text, int i)
{
    return QString::fromUtf8(text) + QString::number(i);
}

const QList<ListCase> &listCases()
{
    // A function-local static built once on first use and shared with the workbook list at the end
    // of the file, so the generated sheets are the same wherever they are built.
    static const QList<ListCase> cases = {
            {SheetList::Agents,
             "N_AGENTS",
             "Darbinieks : ",
             "Darbinieki noimportēti",
             6,
             2,
             [](int i) {
                 // The surname in column 2 is the end column; column 6 fills AMATS, as
                 // AgentsAndClientsTakeTheirColumnsAsTyped checks with its own rows.
                 return cells(6, {{1, n("Vārds", i)}, {2, n("Uzvārds", i)}, {6, "Jurists"}});
             }},
            {SheetList::Clients,
             "N_KLIENTS",
             "Klients : ",
             "Klienti noimportēti",
             27,
             3,
             [](int i) {
                 // The client name sits in column 3, the end column; column 14 names the seeded
                 // employee as responsible, so each generated client finds its agent.
                 return cells(27, {{3, n("Klients ", i)}, {14, "Jānis Ozols"}});
             }},
            {SheetList::Cases,
             "N_LIETA",
             "Lieta : ",
             "Lietas noimportētas",
             7,
             1,
             [](int i) {
                 // Column 1 names the seeded client and column 7 the seeded employee, so only the
                 // case name in column 5 differs between records.
                 return cells(7, {{1, "Alfa SIA"}, {5, n("Lieta ", i)}, {7, "Jānis Ozols"}});
             }},
            {SheetList::Contracts,
             "N_LIGUMS",
             "Līgums : ",
             "Līgumi noimportēti",
             12,
             3,
             [](int i) {
                 // Day i of February 2024, so i must stay within 1 to 29; callers go up to 5.
                 // Column 2 is the contract number, distinct for each record.
                 return cells(12,
                              {{1, QDate(2024, 2, i)},
                               {2, n("N-", i)},
                               {3, "Alfa SIA"},
                               {4, n("Līgums ", i)}});
             }},
            {SheetList::Journal,
             "O_ZURNALS",
             "Darbību žurnāls : ",
             "Darbību žurnāls noimportēts",
             20,
             5,
             [](int i) {
                 // Day i of March 2024 with description "Darbs i" makes record i a separate work
                 // of the seeded client; callers go up to 13. Columns 6 and 7 name the seeded
                 // contract and case, column 10 gives 1.5 hours and column 11 one hour, price 50
                 // at 21% VAT.
                 return cells(20,
                              {{1, QDate(2024, 3, i)},
                               {2, "Konsultācijas"},
                               {3, "Padoms"},
                               {4, "Jānis Ozols"},
                               {5, "Alfa SIA"},
                               {6, "L-1"},
                               {7, "Tiesa"},
                               {9, n("Darbs ", i)},
                               {10, "1h 30 min"},
                               {11, "1h 0 min"},
                               {16, "50"},
                               {18, "21%"}});
             }},
    };
    return cases;
}

Cells titles(const ListCase &c)
{
    // Records are numbered from the row after this one: with endCellRows' six sheet rows progress
    // totals 5, and a record reported as "Rinda 3" sits on sheet row 4.
    return Cells(c.width, QStringLiteral("Virsraksts"));
}

// Three records, a fourth row with its end cell empty (all its other cells filled), a fifth
// that is never read.
QList<Cells> endCellRows(const ListCase &c)
{
    // Record 4 is good(4) with only its end cell cleared, so nothing but that emptiness can stop
    // the run before the fifth record.
    Cells ending = c.good(4);
    ending[c.endColumn - 1] = QVariant();
    // Agents also lose the first name, so the stopping record holds neither name; agentRows shows
    // a record with only a surname is still imported.
    if (c.list == SheetList::Agents)
        ending[0] = QVariant();
    // The fifth record is never read yet counts in the progress total, which is why progress reads
    // "1/5" and not "1/4".
    return {titles(c), c.good(1), c.good(2), c.good(3), ending, c.good(5)};
}

// A record whose key cell is a formula; with `error`, then one whose key cell is an error.
QList<Cells> formulaKeyRows(const ListCase &c, bool error)
{
    // Record 1's key cell becomes a formula returning its own text, carried with that text; the
    // import must store what the plain cell would have given, adding one record.
    Cells computed = c.good(1);
    QVariant &key = computed[c.endColumn - 1];
    key = QVariant::fromValue(testsupport::SheetFormula{
            QStringLiteral("of:=\"%1\"").arg(key.toString()), key.toString()});
    Cells broken = c.good(2);
    // Record 2's key cell divides by zero and carries no text; the import must refuse the file
    // before writing anything or reporting any status.
    broken[c.endColumn - 1]
            = QVariant::fromValue(testsupport::SheetFormula{QStringLiteral("of:=1/0"), {}});
    return error ? QList<Cells>{titles(c), computed, broken} : QList<Cells>{titles(c), computed};
}

} // namespace

TEST(SheetListImport, EachListStopsAtItsEndCellAndAddsNothingTheSecondTime)
{
    for (const ListCase &c : listCases()) {
        SCOPED_TRACE(c.table);
        ImportFixture f;
        // A sheet of titles alone: the finished status is the only one and the table keeps its
        // count.
        if (!f.make(QStringLiteral("titles.xls"), {titles(c)}))
            GTEST_SKIP() << NoCalc;
        const QString table = QString::fromLatin1(c.table);
        const int before = f.count(table);
        // Taken before any import and compared at the end: none of the three runs may change what
        // audit() returns.
        const QStringList audit = f.audit();

        f.import(c.list, QStringLiteral("titles.xls"));
        EXPECT_EQ(f.statuses, QStringList{QString::fromUtf8(c.finished)});
        EXPECT_EQ(f.count(table), before);

        ASSERT_TRUE(f.make(QStringLiteral("rows.xls"), endCellRows(c)));
        f.statuses.clear();
        f.progress.clear();
        f.import(c.list, QStringLiteral("rows.xls"));
        const QString status = QString::fromUtf8(c.rowStatus);
        // One status per imported record and then the finished one; neither the stopping record
        // nor the fifth gets a status.
        EXPECT_EQ(
                f.statuses,
                QStringList(
                        {status + "1", status + "2", status + "3", QString::fromUtf8(c.finished)}));
        EXPECT_EQ(f.progress, QStringList({"1/5", "2/5", "3/5"})) << "the sheet has five rows";
        EXPECT_EQ(f.count(table), before + 3);
        // The three records must also show through committed(), not only through count() in the
        // session transaction.
        EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM ") + table).toInt(), before + 3);

        // The same file again adds nothing: each of the three records is found as already
        // imported.
        f.import(c.list, QStringLiteral("rows.xls"));
        EXPECT_EQ(f.count(table), before + 3);
        // The journal says where it stopped short of its fifth row, each time.
        const QString stop = QStringLiteral("Imports beidzās rindā 4, jo tajā nav klienta (kolonna "
                                            "E); tālākās rindas nav importētas.");
        // Only the journal explains its stop in a dialog, once per run, naming record 4 and column
        // E, its end column; the other lists stop without one.
        const QStringList said
                = c.list == SheetList::Journal ? QStringList{stop, stop} : QStringList();
        EXPECT_EQ(f.dialogs.texts(), said);
        EXPECT_EQ(f.audit(), audit);
    }
}

TEST(SheetListImport, FormulaKeyCellsImportTheirResultsAndAnErrorStopsBeforeWriting)
{
    for (const ListCase &c : listCases()) {
        SCOPED_TRACE(c.table);
        ImportFixture f;
        if (!f.make(QStringLiteral("formulas.xls"), formulaKeyRows(c, false)))
            GTEST_SKIP() << NoCalc;
        ASSERT_TRUE(f.make(QStringLiteral("error.xls"), formulaKeyRows(c, true)));
        const QString table = QString::fromLatin1(c.table);
        const int before = f.count(table);

        // The formula's text is imported as the key, adding exactly one record.
        f.import(c.list, QStringLiteral("formulas.xls"));
        EXPECT_EQ(f.count(table), before + 1);

        f.statuses.clear();
        try {
            // error.xls repeats the already imported formula record and then the broken one; the
            // import must throw before adding or reporting anything.
            f.import(c.list, QStringLiteral("error.xls"));
            ADD_FAILURE() << "the error formula was read";
        } catch (const std::exception &e) {
            // The cell address counts sheet rows with the title row included: the broken record is
            // record 2 but sits on sheet row 3, and its column letter comes from endColumn, e.g. 3
            // gives C. The letter arithmetic holds for columns up to 26.
            const QString cell = QString(QChar(u'A' + c.endColumn - 1)) + QStringLiteral("3");
            EXPECT_TRUE(platform::errorMessage(e).contains(QStringLiteral("šūnā ") + cell
                                                           + QStringLiteral(" ir formula")))
                    << e.what();
        }
        // No status, not even for the first record: the broken cell stops the run before any
        // record is reported.
        EXPECT_TRUE(f.statuses.isEmpty());
        EXPECT_EQ(f.count(table), before + 1);
    }
}

namespace {

// Agents on two sheets, the first named after the second in the alphabet.
WorkbookSetup agentsOnTwoSheets()
{
    // Zeta sorts after Alfa yet comes first in the workbook, so an import reading the
    // alphabetically first sheet would add the second sheet's agent instead.
    const SheetSetup first{
            QStringLiteral("Zeta"),
            {{"Vārds", "Uzvārds"}, {QStringLiteral("Pirmā"), QStringLiteral("Lapa")}}};
    const SheetSetup second{
            QStringLiteral("Alfa"),
            {{"Vārds", "Uzvārds"}, {QStringLiteral("Otrā"), QStringLiteral("Lapa")}}};
    return {first, second};
}

} // namespace

TEST(SheetListImport, FirstSheetInWorkbookOrderIsRead)
{
    ImportFixture f;
    if (!f.makeSheets(QStringLiteral("two.xls"), agentsOnTwoSheets()))
        GTEST_SKIP() << NoCalc;
    f.import(SheetList::Agents, QStringLiteral("two.xls"));
    // One agent with that surname and its first name from the first sheet: the second sheet's
    // agent was not added beside it.
    EXPECT_EQ(f.count(QStringLiteral("N_AGENTS"), QStringLiteral("UZVARDS='Lapa'")), 1);
    EXPECT_EQ(f.count(QStringLiteral("N_AGENTS"), QStringLiteral("VARDS='Pirmā'")), 1);
}

namespace {

// Agents: with every column, and with no first name.
QList<Cells> agentRows()
{
    // Title cells differ from titles() in text; the import takes records from the row after either
    // kind.
    const Cells agentTitles(6, QStringLiteral("T"));
    // The second record has no first name and is still imported, with VARDS and AMATS empty rather
    // than NULL, as the expected "|Vienvārds|F|" shows.
    return {agentTitles,
            cells(6, {{1, "Anna Marija"}, {2, "Liepa"}, {3, "Nē"}, {6, "Juriste"}}),
            cells(6, {{2, "Vienvārds"}, {3, "Jā"}})};
}

// A client with every column, and one whose responsible agent is not in the database.
QList<Cells> clientRows()
{
    const Cells clientTitles(27, QStringLiteral("T"));
    // Every client column the test reads back is filled. Column 7 is a 64-bit number that must
    // come back in REGNR as its digits alone, and column 14 names the agent imported from
    // agentRows, so that sheet has to be imported first.
    Cells client = cells(27,
                         {{2, "ID-7"},
                          {3, "Beta AS"},
                          {4, "Nē"},
                          {6, "LV"},
                          {7, qint64(40003123456)},
                          {8, "LV40003123456"},
                          {9, "Latvija"},
                          {10, "Rīga, Iela 1"},
                          {11, "Rīga, Iela 2"},
                          {14, "Anna Marija Liepa"},
                          {15, "nē"},
                          {18, "LV00BANK0000000000000"},
                          {20, 14},
                          {21, "Kontakts"},
                          {22, "+371 2000"},
                          {23, "67000000"},
                          {25, "a@b.lv"},
                          {26, "www.b.lv"},
                          {27, "Piezīme"}});
    // Its responsible names three words matching no agent: the import shows a dialog naming them
    // and adds no client.
    Cells noResponsible = cells(27, {{3, "Gamma"}, {14, "Pēteris Kalns Liepa"}});
    return {clientTitles, client, noResponsible};
}

} // namespace

TEST(SheetListImport, AgentsAndClientsTakeTheirColumnsAsTyped)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("agents.xls"), agentRows()))
        GTEST_SKIP() << NoCalc;
    ASSERT_TRUE(f.make(QStringLiteral("clients.xls"), clientRows()));

    // Agents go in before clients, since the client's responsible "Anna Marija Liepa" is the agent
    // this import adds.
    f.import(SheetList::Agents, QStringLiteral("agents.xls"));
    // Column 3's text in the first record stores BLOKETS 'T' and the second record's text stores
    // 'F'.
    EXPECT_EQ(f.row(fb::Sql("SELECT VARDS, UZVARDS, BLOKETS, AMATS FROM N_AGENTS WHERE "
                            "UZVARDS='Liepa'")),
              QStringLiteral("Anna Marija|Liepa|T|Juriste"));
    EXPECT_EQ(f.row(fb::Sql("SELECT VARDS, UZVARDS, BLOKETS, AMATS FROM N_AGENTS WHERE "
                            "UZVARDS='Vienvārds'")),
              QStringLiteral("|Vienvārds|F|"));

    f.import(SheetList::Clients, QStringLiteral("clients.xls"));
    // Only the unknown responsible yields a dialog; the fully filled client imports without one.
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Nav atrasts atbildīgais Pēteris Kalns Liepa")});
    const int liepa = f.scalar(fb::Sql("SELECT ISN FROM N_AGENTS WHERE UZVARDS='Liepa'")).toInt();
    // The expected row pins each mapping: column 4 to NEAKTIVS 'T', column 15 to NAVPVNNOD 'F',
    // column 20 to KONSIGN_DIENAS 14, ISAGENTS to the new agent's ISN, ISBANKA and ISKLGRUPA 1,
    // and PILSETA and ZIP_NR left NULL.
    EXPECT_EQ(
            f.row(fb::Sql(
                    "SELECT IDKODS, NEAKTIVS, VALODA, REGNR, PVNKODS, VALSTS, ADRESE, JURIDADRESE, "
                    "ISAGENTS, NAVPVNNOD, BANKAS_KONTS, KONSIGN_DIENAS, KONTAKTERSONA, MOB_TEL, "
                    "TELEFONS, E_MAIL, WWW, KOMENTARS, ISBANKA, ISKLGRUPA, PILSETA, ZIP_NR FROM "
                    "N_KLIENTS WHERE GNOS='Beta AS'")),
            QStringLiteral(
                    "ID-7|T|LV|40003123456|LV40003123456|Latvija|Rīga, Iela 1|Rīga, Iela 2|%1|F|"
                    "LV00BANK0000000000000|14|Kontakts|+371 2000|67000000|a@b.lv|www.b.lv|"
                    "Piezīme|1|1|-|-")
                    .arg(liepa));
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("GNOS='Gamma'")), 0);
}

namespace {

// Cases of no known client, of no known agent, and one whose number fills its column between
// blanks.
QList<Cells> caseRows()
{
    // The first record's client is unknown and it is dropped without a dialog; the second's
    // responsible is unknown, the one dialog expected; the third's number is fifty nines padded
    // with blanks, to be stored trimmed.
    return {Cells(7, QStringLiteral("T")),
            cells(7, {{1, "Nav tāda"}, {5, "Klusā"}, {7, "Nav Tāda"}}),
            cells(7, {{1, "Alfa SIA"}, {5, "Bez atbildīgā"}, {7, "Anna Ābele"}}),
            cells(7,
                  {{1, "Alfa SIA"},
                   {2, "Nē"},
                   {4, QStringLiteral("  ") + QString(50, QLatin1Char('9')) + QLatin1Char(' ')},
                   {5, "Apelācija"},
                   {7, "Jānis Ozols"}})};
}

// Contracts: of no known client, one already there, dates as text, as a date and with a time.
QList<Cells> contractRows()
{
    // The first record's client is unknown and is dropped without a dialog; the second gives " L-1
    // " and a dotted text date; the third an ISO text date, the number 17 and column 12; the
    // fourth a date with a time.
    return {Cells(12, QStringLiteral("T")),
            cells(12, {{2, "X-1"}, {3, "Nav tāda"}, {4, "Bez klienta"}}),
            cells(12, {{1, "05.03.2024"}, {2, " L-1 "}, {3, "Alfa SIA"}, {4, "Jau ir"}}),
            cells(12, {{1, "2024-04-06"}, {2, 17}, {3, "Alfa SIA"}, {4, "Jauns"}, {12, "Nē"}}),
            cells(12,
                  {{1, QDateTime(QDate(2024, 5, 7), QTime(9, 15))},
                   {2, "L-3"},
                   {3, "Alfa SIA"},
                   {4, "Ar laiku"}})};
}

} // namespace

TEST(SheetListImport, CasesAndContractsOfKnownClients)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("cases.xls"), caseRows()))
        GTEST_SKIP() << NoCalc;
    // A case needs a known client and responsible: the unknown client is dropped without a dialog,
    // the unknown responsible is named in one.
    f.import(SheetList::Cases, QStringLiteral("cases.xls"));
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Nav atrasts atbildīgais Anna Ābele")});
    // Column 2's text stores NEAKTIVS 'T', and the padded number comes back as exactly fifty nines
    // without its blanks.
    EXPECT_EQ(f.row(fb::Sql("SELECT ISKLIENTS, ISAGENTS, NEAKTIVS, NUMURS FROM N_LIETA "
                            "WHERE GNOS='Apelācija'")),
              QStringLiteral("%1|%2|T|%3")
                      .arg(f.client)
                      .arg(f.agent)
                      .arg(QString(50, QLatin1Char('9'))));
    EXPECT_EQ(f.count(QStringLiteral("N_LIETA"),
                      QStringLiteral("GNOS IN ('Klusā', 'Bez atbildīgā')")),
              0);

    f.dialogs.clear();
    ASSERT_TRUE(f.make(QStringLiteral("contracts.xls"), contractRows()));
    f.import(SheetList::Contracts, QStringLiteral("contracts.xls"));
    // No dialog at all for contracts, not even for the unknown client.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    // Still one L-1: the second record, trimmed, is taken as the seeded contract and not added
    // again.
    EXPECT_EQ(f.count(QStringLiteral("N_LIGUMS"), QStringLiteral("NUMURS='L-1'")), 1);
    // The number 17 is stored as the text '17', the ISO text date becomes midnight of 6 April, and
    // column 12's text sets NEAKTIVS 'T'.
    EXPECT_EQ(f.row(fb::Sql("SELECT ISKLIENTS, DATUMS, GNOS, NEAKTIVS FROM N_LIGUMS WHERE "
                            "NUMURS='17'")),
              QStringLiteral("%1|06.04.2024 00:00:00|Jauns|T").arg(f.client));
    // A contract keeps the time of day its cell gives, 09:15 here; journal dates are stored at
    // midnight, as AJournalDateIsReadAsTheOfficeWritesItFromTheJournalsFirstDay shows.
    EXPECT_EQ(f.row(fb::Sql("SELECT DATUMS, NEAKTIVS FROM N_LIGUMS WHERE NUMURS='L-3'")),
              QStringLiteral("07.05.2024 09:15:00|F"));
    EXPECT_EQ(f.count(QStringLiteral("N_LIGUMS"), QStringLiteral("GNOS='Bez klienta'")), 0);
}

namespace {

// Entries naming a client, an agent, a contract and a case that are not there, then one with
// the placeholder contract and case and one naming them, its columns as typed.
QList<Cells> journalRows()
{
    // One journal record of 3 June 2024 with group X and service Y in columns 2 and 3, 2h 15 min
    // in column 10 (stored as 2.25 hours), price 12.5 and 21% VAT.
    const auto entry = [](const QVariant &client,
                          const QVariant &agent,
                          const QVariant &contract,
                          const QVariant &lieta,
                          const QString &text) {
        return cells(20,
                     {{1, QDate(2024, 6, 3)},
                      {2, "X"},
                      {3, "Y"},
                      {4, agent},
                      {5, client},
                      {6, contract},
                      {7, lieta},
                      {9, text},
                      {10, "2h 15 min"},
                      {11, "0h 0 min"},
                      {16, "12.5"},
                      {17, 3},
                      {18, "21%"},
                      {19, "Nē"}});
    };
    // Empty contract and case cells make the entry use the placeholder rows, stored as ISLIGUMS
    // and ISLIETA 1.
    Cells placeholders = entry("Alfa SIA", "Jānis Ozols", QVariant(), QVariant(), "Bez līguma");
    // The contract is given with a leading blank and must still find L-1.
    Cells named = entry("Alfa SIA", "Jānis Ozols", " L-1", "Tiesa", "Ar līgumu");
    named[16] = QVariant(); // column 17 empty: the duration to invoice stays 0
    // A plain "12" in column 18 is read as a VAT rate without the percent sign and stored as
    // NODOKLIS 12.
    named[17] = QStringLiteral("12");
    // Column 19 left empty stores NEIEKLAUT_REKINA 'F'; the placeholders record, which keeps the
    // text, stores 'T'.
    named[18] = QVariant();
    // A text in column 20 stores REKINS_IZRAKSTITS 'F'; the placeholders record leaves column 20
    // empty and stores 'T'.
    named[19] = QStringLiteral("Nē");
    // Four records each naming one thing that is not there, then the two that import; each missing
    // client, employee, contract or case yields its own dialog, the last two also naming the
    // client.
    return {Cells(20, QStringLiteral("T")),
            entry("Nav klienta", "Jānis Ozols", QVariant(), QVariant(), "a"),
            entry("Alfa SIA", "Nav Darbinieka", QVariant(), QVariant(), "b"),
            entry("Alfa SIA", "Jānis Ozols", "L-9", QVariant(), "c"),
            entry("Alfa SIA", "Jānis Ozols", QVariant(), "Cita lieta", "d"),
            placeholders,
            named};
}

} // namespace

TEST(SheetListImport, JournalRowsFindOrMakeWhatTheyNameAndSayWhatIsMissing)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("journal.xls"), journalRows()))
        GTEST_SKIP() << NoCalc;
    // Dialogs come in record order, one per missing reference, and none for the two records that
    // import.
    f.import(SheetList::Journal, QStringLiteral("journal.xls"));
    EXPECT_EQ(
            f.dialogs.messages(),
            QStringList({QStringLiteral("Nav atrasts klients Nav klienta"),
                         QStringLiteral("Nav atrasts darbinieks Nav Darbinieka"),
                         QStringLiteral("Nav atrasts līgums L-9\nKLIENTAM : Alfa SIA"),
                         QStringLiteral("Nav atrasta lieta Nr Cita lieta\nKLIENTAM : Alfa SIA")}));

    // Group "X" and service "Y" made once, already for the row whose client is missing.
    EXPECT_EQ(f.count(QStringLiteral("N_PRGRUPA"), QStringLiteral("GNOS='X'")), 1);
    // Group X and service Y exist exactly once, made even though the first record was then
    // rejected for its client; the service carries the record's VAT 21 and the group has no
    // parent.
    EXPECT_EQ(f.row(fb::Sql("SELECT COUNT(*), MAX(N_PRECE.NODOKLIS), MAX(N_PRGRUPA.ISPARENT) "
                            "FROM N_PRECE JOIN N_PRGRUPA ON N_PRGRUPA.ISN=N_PRECE.ISPRGRUPA "
                            "WHERE N_PRECE.GNOS='Y' AND N_PRGRUPA.GNOS='X'")),
              QStringLiteral("1|21|-"));
    const fb::Sql columns = fb::Sql(
            "SELECT DATUMS, ISAGENTS, ISKLIENTS, ISLIGUMS, ISLIETA, ILGUMS, ILGUMS_REKINA, CENA, "
            "NODOKLIS, ATLAIDE, NEIEKLAUT_REKINA, REKINS_IZRAKSTITS, PIEZIMES, VALUTA FROM "
            "O_ZURNALS WHERE TXT_REKINA=");
    // The placeholders record: 2.25 hours, contract and case 1, discount 0, NEIEKLAUT_REKINA and
    // REKINS_IZRAKSTITS 'T', notes and currency NULL.
    EXPECT_EQ(f.row(columns + fb::Sql("'Bez līguma'")),
              QStringLiteral("03.06.2024 00:00:00|%1|%2|1|1|2.25|1|12.5|21|0|T|T|-|-")
                      .arg(f.agent)
                      .arg(f.client));
    const int contract = f.scalar(fb::Sql("SELECT ISN FROM N_LIGUMS WHERE NUMURS='L-1'")).toInt();
    const int lieta = f.scalar(fb::Sql("SELECT ISN FROM N_LIETA WHERE GNOS='Tiesa'")).toInt();
    // The named record: contract and case found from " L-1" and "Tiesa", ILGUMS_REKINA 0 with
    // column 17 empty, VAT 12 from column 18, both marks 'F'.
    EXPECT_EQ(f.row(columns + fb::Sql("'Ar līgumu'")),
              QStringLiteral("03.06.2024 00:00:00|%1|%2|%3|%4|2.25|0|12.5|12|0|F|F|-|-")
                      .arg(f.agent)
                      .arg(f.client)
                      .arg(contract)
                      .arg(lieta));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 2);

    // Again: the messages come back, nothing is added.
    f.dialogs.clear();
    f.import(SheetList::Journal, QStringLiteral("journal.xls"));
    // The second run repeats all four dialogs: missing references are reported every time, and
    // neither entries nor services are made again.
    EXPECT_EQ(f.dialogs.messages().size(), 4);
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 2);
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE"), QStringLiteral("GNOS='Y'")), 1);
}

namespace {

// A sheet whose third record fails after two good ones: `bad` is the failing record, `good` the
// first, and failedRunRows derives the second from it.
struct FailedRunCase
{
    SheetList list;
    const char *table;
    Cells bad; // the third row
    Cells good;
    int width;
};

// A contract without a date, journal entries with a duration and a price that are none.
QList<FailedRunCase> failedRunCases()
{
    // A good contract dated 1 February 2024 with number N-1.
    const Cells goodContract
            = cells(12, {{1, QDate(2024, 2, 1)}, {2, "N-1"}, {3, "Alfa SIA"}, {4, "G"}});
    // A good journal record whose group and service do not exist yet, so a failed run must also
    // undo the group its first record creates.
    Cells goodEntry = cells(20,
                            {{1, QDate(2024, 3, 1)},
                             {2, "Jauna grupa"},
                             {3, "Jauns pakalpojums"},
                             {4, "Jānis Ozols"},
                             {5, "Alfa SIA"},
                             {9, "Darbs"},
                             {10, "1h 0 min"},
                             {11, "1h 0 min"}});
    // Its own description so it is not taken for the good record; column 11 given as "2h" without
    // the minutes part.
    Cells badDuration = goodEntry;
    badDuration[8] = QStringLiteral("Cits darbs");
    badDuration[10] = QStringLiteral("2h");
    // Its own description; column 16's price carries a comma and a currency text.
    Cells badPrice = goodEntry;
    badPrice[8] = QStringLiteral("Trešais darbs");
    badPrice[15] = QStringLiteral("12,50 EUR");
    // No date, and its own number N-2, so only the missing date can make it fail.
    Cells noDate = goodContract;
    noDate[0] = QVariant();
    noDate[1] = QStringLiteral("N-2");
    return {
            {SheetList::Contracts, "N_LIGUMS", noDate, goodContract, 12},
            {SheetList::Journal, "O_ZURNALS", badDuration, goodEntry, 20},
            {SheetList::Journal, "O_ZURNALS", badPrice, goodEntry, 20},
    };
}

// Two good records, then the bad one.
QList<Cells> failedRunRows(const FailedRunCase &c)
{
    Cells second = c.good;
    // The second record differs from the first only where records are told apart: the contract
    // number for contracts, the description for journal entries, so it imports as a separate
    // record.
    second[1] = c.list == SheetList::Contracts ? QVariant("N-0") : second[1];
    second[8] = c.list == SheetList::Journal ? QVariant("Otrs darbs") : second[8];
    return {Cells(c.width, "T"), c.good, second, c.bad};
}

} // namespace

TEST(SheetListImport, AFailedRowUndoesTheWholeRun)
{
    const QList<FailedRunCase> cases = failedRunCases();
    for (const FailedRunCase &c : cases) {
        ImportFixture f;
        SCOPED_TRACE(int(&c - cases.data()));
        if (!f.make(QStringLiteral("bad.xls"), failedRunRows(c)))
            GTEST_SKIP() << NoCalc;
        const int before = f.count(QString::fromLatin1(c.table));
        const int groups = f.count(QStringLiteral("N_PRGRUPA"));
        // The third record throws; `reached` is 3 because import() stores rowReached() before
        // rethrowing.
        EXPECT_ANY_THROW(f.import(c.list, QStringLiteral("bad.xls")));
        EXPECT_EQ(f.reached, 3);
        EXPECT_EQ(f.count(QString::fromLatin1(c.table)), before);
        // The group the first journal record made is gone too, so undoing the run covers rows
        // created on the way, not only the list's table.
        EXPECT_EQ(f.count(QStringLiteral("N_PRGRUPA")), groups);
        EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM ") + c.table).toInt(), before);
        // The transaction goes on: a later save commits nothing of the failed run.
        f.tran().commitRetaining();
        // Committing the session after the failure must not bring back anything of the failed run.
        EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM ") + c.table).toInt(), before);
    }
}

namespace {

// Two good records of the list, then one with the cell of the column (from 1) replaced.
QList<Cells> withThirdCell(SheetList list, int column, const QVariant &cell)
{
    // Looks the list up by position, relying on listCases() following SheetList's order.
    const ListCase &c = listCases().at(int(list));
    Cells third = c.good(3);
    // Only the third record is changed, so when the count stays at its starting value the two good
    // records before it were undone with the run.
    third[column - 1] = cell;
    return {Cells(c.width, "T"), c.good(1), c.good(2), third};
}

QList<Cells> journalWithThirdCell(int column, const QVariant &cell)
{
    return withThirdCell(SheetList::Journal, column, cell);
}

// Column P, the price.
const int PriceColumn = 16;

struct PriceCase
{
    QVariant price;
    const char *shown;
};

QList<PriceCase> priceCases()
{
    // A thirty-digit text and the double 1e20; the message must show the double as all its digits,
    // "100000000000000000000", not in exponent form.
    return {
            {QStringLiteral("123456789012345678901234567890"), "123456789012345678901234567890"},
            {1e20, "100000000000000000000"},
    };
}

} // namespace

TEST(SheetListImport, APriceThatIsNoAmountEndsTheRunNamingItsRow)
{
    for (const PriceCase &c : priceCases()) {
        SCOPED_TRACE(c.shown);
        ImportFixture f;
        if (!f.make(QStringLiteral("price.xls"), journalWithThirdCell(PriceColumn, c.price)))
            GTEST_SKIP() << NoCalc;
        try {
            f.import(SheetList::Journal, QStringLiteral("price.xls"));
            ADD_FAILURE() << "imported";
        } catch (const platform::Error &e) {
            // The message names record 3 and column P, quotes the price as the sheet gives it and
            // states the allowed amount range.
            EXPECT_EQ(
                    e.message(),
                    QStringLiteral(
                            "Rinda 3, kolonna P: cena \"%1\" nav pieļaujama.\nNekorekta summa: tai "
                            "jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!")
                            .arg(QString::fromLatin1(c.shown)));
        }
        EXPECT_EQ(f.reached, 3);
        EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 0);
    }
}

namespace {

struct NumberCase
{
    int column; // from 1
    QVariant cell;
    QString message;
};

QList<NumberCase> numberCases()
{
    const QString vat = "Nekorekta vērtība laukā \"PVN\": PVN likmei (%) jābūt skaitlim no 0 līdz "
                        "100 !!!";
    // Shared tail of the two hours messages; columns J and K differ only in the field named before
    // it.
    const QString hours = "ilgumam (stundās) jābūt skaitlim no -1 000 000 līdz 1 000 000 !!!";
    // Column R refuses NaN, the overflowing 1e308, a rate over 100% and a hex literal alike; J and
    // K refuse hours beyond a million; P refuses text that is no number. In the last case 9 999
    // 999 999 999 for one hour with 21% VAT gives about 12 099 999 999 998.79, above the 9 999 999
    // 999 999,99 limit.
    return {
            {18, QStringLiteral("nan"), "Rinda 3, kolonna R: " + vat},
            {18, QStringLiteral("1e308"), "Rinda 3, kolonna R: " + vat},
            {18, QStringLiteral("101%"), "Rinda 3, kolonna R: " + vat},
            {18, QStringLiteral("0x10"), "Rinda 3, kolonna R: " + vat},
            {10,
             QStringLiteral("1h 1e300"),
             "Rinda 3, kolonna J: Nekorekta vērtība laukā \"Ilgums\": " + hours},
            {11,
             QStringLiteral("1e9h 0"),
             "Rinda 3, kolonna K: Nekorekta vērtība laukā \"Ilgums rēķinā\": " + hours},
            {16,
             QStringLiteral("abc"),
             QStringLiteral("Rinda 3, kolonna P: Nekorekta vērtība laukā \"Cena\": jābūt skaitlim "
                            "!!!")},
            // 9 999 999 999 999 for the hour to invoice, with 21 % VAT
            {16,
             QStringLiteral("9999999999999"),
             QStringLiteral("Rinda 3, kolonna P: Summa nav pieļaujama: tai jābūt no "
                            "-9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!")},
    };
}

} // namespace

TEST(SheetListImport, JournalNumbersOutOfTheirBoundsEndTheRunNamingTheCell)
{
    for (const NumberCase &c : numberCases()) {
        SCOPED_TRACE(c.cell.toString().toStdString());
        ImportFixture f;
        if (!f.make(QStringLiteral("numbers.xls"), journalWithThirdCell(c.column, c.cell)))
            GTEST_SKIP() << NoCalc;
        try {
            f.import(SheetList::Journal, QStringLiteral("numbers.xls"));
            ADD_FAILURE() << "imported";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Whichever cell fails, the two good records before it are not kept.
        EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 0);
    }
}

namespace {

// One day's entries of a client, each real work of its own: the first, then what each of the
// others changes of it (columns from 1).
struct EntryVariant
{
    const char *what;
    QList<std::pair<int, QVariant>> cells;
};

QList<EntryVariant> entryVariants()
{
    // Each variant changes good(1) in one or a few cells, so each is a distinct work of the same
    // day and client and all must import; "150,00" and "12,345" show that comma decimals are
    // accepted as prices.
    return {
            {"the first", {}},
            {"another employee", {{4, "Anna Liepa"}}},
            {"another employee, 3 h, 150,00",
             {{4, "Anna Liepa"}, {10, "3h 0 min"}, {11, "3h 0 min"}, {16, "150,00"}}},
            {"other hours", {{10, "2h 0 min"}}},
            {"other hours to invoice", {{11, "0h 30 min"}}},
            {"another price", {{16, "60"}}},
            {"another VAT", {{18, "0%"}}},
            {"the placeholder contract and case", {{6, QVariant()}, {7, QVariant()}}},
            {"not to invoice", {{19, "Nē"}}},
            {"neither price nor VAT", {{16, QVariant()}, {18, QVariant()}}},
            {"a third of an hour at 12,345",
             {{10, "0h 20 min"}, {11, "0h 20 min"}, {16, "12,345"}}},
    };
}

QList<Cells> dayOfEntries()
{
    const ListCase &journal = listCases().at(int(SheetList::Journal));
    QList<Cells> rows{Cells(journal.width, "T")};
    for (const EntryVariant &v : entryVariants()) {
        Cells row = journal.good(1);
        for (const auto &[column, cell] : v.cells)
            row[column - 1] = cell;
        rows << row;
    }
    return rows;
}

} // namespace

TEST(SheetListImport, EveryEntryOfADayIsAddedOnceWhateverItsInvoicedMark)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("day.xls"), dayOfEntries()))
        GTEST_SKIP() << NoCalc;
    // Anna Liepa is added after the workbook is made and before the import, so the variants naming
    // her find an employee.
    f.exec(fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Anna', 'Liepa')"));
    const int entries = int(entryVariants().size());

    f.import(SheetList::Journal, QStringLiteral("day.xls"));
    // No dialog: none of the eleven records is taken for another or reported as changed.
    EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), entries);
    // The variant with Anna Liepa, 3 hours and price 150 is the one such entry.
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS"),
                      QStringLiteral("ILGUMS=3 AND CENA=150 AND ISAGENTS<>%1").arg(f.agent)),
              1);

    // Invoicing and deleting invoices turn the mark; the entries stay the ones of the sheet.
    f.exec(fb::Sql("UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='F'"));
    // With every invoiced mark turned, the second import still recognises each row, so the mark
    // plays no part in telling rows apart.
    f.import(SheetList::Journal, QStringLiteral("day.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), entries);

    // Entries typed in, or imported before the rows were kept, are what a row never imported is
    // judged by: one that differs from such an entry in any one thing it writes is added. Here
    // the first row's entry as if typed in: no other entry, no kept row.
    f.exec(fb::Sql("DELETE FROM O_ZURNALS WHERE ISN > (SELECT MIN(ISN) FROM O_ZURNALS)"));
    f.exec(fb::Sql("DELETE FROM O_IMPORTA_RINDAS"));

    f.import(SheetList::Journal, QStringLiteral("day.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), entries);
    // entries - 1 kept rows: the first record is matched by its values to the surviving entry and
    // gets no kept row, while each other record is added with one.
    EXPECT_EQ(f.count(QStringLiteral("O_IMPORTA_RINDAS")), entries - 1);

    // All of them from before the rows were kept, invoiced since: nothing comes again.
    f.exec(fb::Sql("DELETE FROM O_IMPORTA_RINDAS"));
    f.exec(fb::Sql("UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='T'"));
    // Without kept rows and with every mark turned back, each record is matched by its values
    // alone and nothing is added.
    f.import(SheetList::Journal, QStringLiteral("day.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), entries);
    EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join('\n').toStdString();
}

namespace {

// The title row and the journal rows good(1) to good(rows), then those of `more`.
QList<Cells> journalSheet(int rows, const QList<int> &more = {})
{
    // Record i is good(i) for i from 1 to `rows`, then good(i) for each i of `more`, so a value
    // repeated in `more` makes identical records.
    const ListCase &journal = listCases().at(int(SheetList::Journal));
    QList<Cells> out{titles(journal)};
    for (int i = 1; i <= rows; ++i)
        out << journal.good(i);
    for (const int i : more)
        out << journal.good(i);
    return out;
}

// What an office changes in an imported entry, each on its own entry (:ISN).
struct EntryEdit
{
    const char *what;
    fb::Sql update;
};

const QList<EntryEdit> &entryEdits()
{
    // Each edit changes one column of the entry bound to :ISN; the employee edit takes the
    // highest-ISN agent, which in the grown-sheet test is Anna Liepa, added after the seeding.
    static const QList<EntryEdit> edits = {
            {"hours 1,5 -> 2", "UPDATE O_ZURNALS SET ILGUMS=2 WHERE ISN=:ISN"},
            {"hours to invoice", "UPDATE O_ZURNALS SET ILGUMS_REKINA=1.5 WHERE ISN=:ISN"},
            {"price", "UPDATE O_ZURNALS SET CENA=60 WHERE ISN=:ISN"},
            {"VAT", "UPDATE O_ZURNALS SET NODOKLIS=0 WHERE ISN=:ISN"},
            {"invoice text", "UPDATE O_ZURNALS SET TXT_REKINA='Labots apraksts' WHERE ISN=:ISN"},
            {"contract", "UPDATE O_ZURNALS SET ISLIGUMS=1 WHERE ISN=:ISN"},
            {"case", "UPDATE O_ZURNALS SET ISLIETA=1 WHERE ISN=:ISN"},
            {"employee",
             "UPDATE O_ZURNALS SET ISAGENTS=(SELECT MAX(ISN) FROM N_AGENTS) WHERE ISN=:ISN"},
            {"day", "UPDATE O_ZURNALS SET DATUMS='2024-04-30' WHERE ISN=:ISN"},
            {"not to invoice", "UPDATE O_ZURNALS SET NEIEKLAUT_REKINA='T' WHERE ISN=:ISN"},
            {"invoiced", "UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='F' WHERE ISN=:ISN"},
    };
    return edits;
}

int entryOfText(ImportFixture &f, const QString &text)
{
    // MIN(ISN) picks the first entry carrying the text, the only one while each text is unique.
    return f.scalar(fb::Sql("SELECT MIN(ISN) FROM O_ZURNALS WHERE TXT_REKINA=:T"),
                    {{QStringLiteral("T"), text}})
            .toInt();
}

} // namespace

// The office's sheet grows by a few days: imported again, it adds only those, whatever was
// changed in the program in the entries it made before.
TEST(SheetListImport, AGrownSheetAddsOnlyItsNewRowsHoweverTheEntriesWereEdited)
{
    // first.xls holds one record per edit; grown.xls the same records plus two more days.
    ImportFixture f;
    const int rows = int(entryEdits().size());
    if (!f.make(QStringLiteral("first.xls"), journalSheet(rows))
        || !f.make(QStringLiteral("grown.xls"), journalSheet(rows + 2)))
        GTEST_SKIP() << NoCalc;
    f.exec(fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Anna', 'Liepa')"));
    f.import(SheetList::Journal, QStringLiteral("first.xls"));
    ASSERT_EQ(f.count(QStringLiteral("O_ZURNALS")), rows);
    QList<int> edited;
    // Edit i goes to the entry of record i+1, so each entry has exactly one field changed.
    for (int i = 0; i < rows; ++i) {
        edited << entryOfText(f, QStringLiteral("Darbs %1").arg(i + 1));
        f.exec(entryEdits().at(i).update, {{QStringLiteral("ISN"), edited.last()}});
    }

    f.import(SheetList::Journal, QStringLiteral("grown.xls"));
    EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join('\n').toStdString();
    // Only the two new days are added.
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), rows + 2);
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(entryEdits().at(i).what);
        // For each edit the edited entry is the only one with its ISN or its original text: the
        // grown sheet added no second entry beside it, even where the edit changed the text
        // itself.
        EXPECT_EQ(f.scalar(fb::Sql("SELECT COUNT(*) FROM O_ZURNALS WHERE ISN=:ISN OR "
                                   "TXT_REKINA=:T"),
                           {{QStringLiteral("ISN"), edited.at(i)},
                            {QStringLiteral("T"), QStringLiteral("Darbs %1").arg(i + 1)}})
                          .toInt(),
                  1);
    }
}

// Rows alike in every cell are each an entry, told apart by their place among them; a deleted
// entry's row is imported again, as if it had never been.
TEST(SheetListImport, RowsAlikeAreEachAnEntryKnownByItsPlace)
{
    ImportFixture f;
    // alike.xls holds good(1) twice then good(2); alike3.xls the same three followed by a third
    // good(1) and good(3).
    if (!f.make(QStringLiteral("alike.xls"), journalSheet(0, {1, 1, 2}))
        || !f.make(QStringLiteral("alike3.xls"), journalSheet(0, {1, 1, 2, 1, 3})))
        GTEST_SKIP() << NoCalc;
    const QString first = QStringLiteral("TXT_REKINA='Darbs 1'");
    f.import(SheetList::Journal, QStringLiteral("alike.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 3);
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS"), first), 2);

    // Both entries of the identical records are edited; they still stand for the first two good(1)
    // records by their place.
    f.exec(fb::Sql("UPDATE O_ZURNALS SET ILGUMS=2 WHERE TXT_REKINA='Darbs 1'"));
    f.import(SheetList::Journal, QStringLiteral("alike3.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 5);
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS"), first), 3);
    // The two edited entries stay, and only the third good(1) record adds a new, unedited entry.
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS"), first + QStringLiteral(" AND ILGUMS=2")), 2);

    f.exec(fb::Sql("DELETE FROM O_ZURNALS WHERE TXT_REKINA='Darbs 2'"));
    // Five entries but four kept rows: the deleted entry's kept row is gone with it.
    EXPECT_EQ(f.count(QStringLiteral("O_IMPORTA_RINDAS")), 4);
    // Its record imports again as new, bringing the journal back to five entries.
    f.import(SheetList::Journal, QStringLiteral("alike3.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 5);
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS"), QStringLiteral("TXT_REKINA='Darbs 2'")), 1);
}

namespace {

struct DateCase
{
    QVariant cell;
    const char *stored;  // DATUMS as the third entry keeps it, or nothing when refused
    const char *refusal; // after "Rinda 3, kolonna A: ", %1 the cell as the sheet shows it
};

QList<DateCase> dateCases()
{
    // %1 is the cell as the sheet shows it; the test fills it in from the case's cell before
    // comparing.
    const char *before = "Nav ievadīts datums !!! (%1 ir pirms 01.01.2000)";
    // From 1 January 2000 on, a QDate, dotted text or ISO text is accepted and a time of day is
    // dropped; slashes, words, two-digit years, a bare number and an empty cell are refused, and
    // dates before 2000 get their own message.
    return {
            {QDate(2000, 1, 1), "01.01.2000 00:00:00", nullptr},
            {QStringLiteral("05.03.2024"), "05.03.2024 00:00:00", nullptr},
            {QStringLiteral("2024-03-05"), "05.03.2024 00:00:00", nullptr},
            {QDateTime(QDate(2024, 5, 7), QTime(9, 15)), "07.05.2024 00:00:00", nullptr},
            {QDateTime(QDate(2024, 5, 31), QTime(17, 0)), "31.05.2024 00:00:00", nullptr},
            {QStringLiteral("03/05/2024"), nullptr, "\"%1\" nav datums formā dd.mm.gggg !!!"},
            {QStringLiteral("today"), nullptr, "\"%1\" nav datums formā dd.mm.gggg !!!"},
            {QStringLiteral("5.3.24"), nullptr, "\"%1\" nav datums formā dd.mm.gggg !!!"},
            {45000, nullptr, "\"%1\" nav datums formā dd.mm.gggg !!!"},
            {QVariant(), nullptr, "Nav ievadīts datums !!!"},
            {QStringLiteral("31.12.1999"), nullptr, before},
            {QDate(1999, 12, 31), nullptr, before},
            {QStringLiteral("01.01.0001"), nullptr, before},
    };
}

} // namespace

TEST(SheetListImport, AJournalDateIsReadAsTheOfficeWritesItFromTheJournalsFirstDay)
{
    for (const DateCase &c : dateCases()) {
        SCOPED_TRACE(c.cell.toString().toStdString());
        ImportFixture f;
        if (!f.make(QStringLiteral("dates.xls"), journalWithThirdCell(1, c.cell)))
            GTEST_SKIP() << NoCalc;
        try {
            f.import(SheetList::Journal, QStringLiteral("dates.xls"));
            EXPECT_TRUE(c.stored) << "imported";
        } catch (const platform::Error &e) {
            // The expected text fills in the cell as shown: a QDate as dd.MM.yyyy, e.g.
            // 31.12.1999, a string as typed and 45000 as its digits.
            const QString shown = c.cell.typeId() == QMetaType::QDate
                                          ? c.cell.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                          : c.cell.toString();
            EXPECT_EQ(e.message(),
                      QStringLiteral("Rinda 3, kolonna A: ")
                              + QString::fromUtf8(c.refusal).replace("%1", shown));
        }
        if (c.stored) {
            EXPECT_EQ(f.row(fb::Sql("SELECT DATUMS FROM O_ZURNALS WHERE TXT_REKINA='Darbs 3'")),
                      QString::fromLatin1(c.stored));
            // The journal's list of that one day holds it.
            journal::JournalFilter day;
            // The stored day is parsed back from its first ten characters, e.g. "07.05.2024
            // 00:00:00" gives 7 May 2024, and used as both ends of the filter.
            day.from = day.to
                    = QDate::fromString(QString::fromLatin1(c.stored).left(10), "dd.MM.yyyy");
            // The journal's own filter and select are used, so the entry must fall on its day as
            // the program lists it, not merely match by text.
            const core::BoundSql conditions = journal::journalConditions(day, {});
            fb::Query list(f.tran(), journal::journalSelectSql(conditions.sql, QString()));
            list.setParams(conditions.values);
            QStringList texts;
            for (const fb::Query &r : list.rows())
                texts << r.field(QStringLiteral("TXT_REKINA")).asString();
            EXPECT_TRUE(texts.contains(QStringLiteral("Darbs 3"))) << texts.join(',').toStdString();
        } else
            EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 0);
    }
}

namespace {

// Payment days of the third client (column 20) and what is kept, or nothing when refused.
struct DaysCase
{
    QVariant cell;
    const char *stored;
};

QList<DaysCase> daysCases()
{
    // Whole days from 0 to 36500 are accepted as number or text, "30,0" read as 30 and an empty
    // cell stored as NULL; a fraction as text or double, a negative, a value above 36500 and text
    // with a unit are refused.
    return {{14, "14"},
            {QStringLiteral("0"), "0"},
            {QStringLiteral("36500"), "36500"},
            {QStringLiteral("30,0"), "30"},
            {QVariant(), "-"},
            {QStringLiteral("30.5"), nullptr},
            {30.5, nullptr},
            {QStringLiteral("30,4"), nullptr},
            {QStringLiteral("-5"), nullptr},
            {QStringLiteral("40000"), nullptr},
            {QStringLiteral("30 d"), nullptr}};
}

const int DaysColumn = 20;

} // namespace

TEST(SheetListImport, ClientPaymentDaysAreWholeDaysUpTo36500)
{
    for (const DaysCase &c : daysCases()) {
        SCOPED_TRACE(c.cell.toString().toStdString());
        ImportFixture f;
        if (!f.make(QStringLiteral("days.xls"),
                    withThirdCell(SheetList::Clients, DaysColumn, c.cell)))
            GTEST_SKIP() << NoCalc;
        const int before = f.count(QStringLiteral("N_KLIENTS"));
        try {
            f.import(SheetList::Clients, QStringLiteral("days.xls"));
            EXPECT_TRUE(c.stored) << "imported";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Rinda 3, kolonna T: Nekorekta vērtība laukā \"Apmaksas "
                                     "dienas\": jābūt veselam skaitlim no 0 līdz 36 500 !!!"));
        }
        // A stored value is read back from the third client; a refusal must leave the client count
        // where it was, the two good clients included.
        if (c.stored)
            EXPECT_EQ(f.row(fb::Sql("SELECT KONSIGN_DIENAS FROM N_KLIENTS WHERE GNOS='Klients 3'")),
                      QString::fromLatin1(c.stored));
        else
            EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), before);
    }
}

TEST(SheetListImport, AFileThatIsNoWorkbookWritesNothing)
{
    ImportFixture f;
    // A semicolon-separated text under an .xls name must be refused as no workbook before any
    // status is shown.
    QFile file(f.dir.filePath(QStringLiteral("teksts.xls")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Vārds;Uzvārds\nA;B\n");
    file.close();
    EXPECT_ANY_THROW(f.import(SheetList::Agents, QStringLiteral("teksts.xls")));
    EXPECT_TRUE(f.statuses.isEmpty());
    // A file that does not exist throws as well.
    EXPECT_ANY_THROW(f.import(SheetList::Agents, QStringLiteral("nav.xls")));
}

namespace {

// Three agents, the first two of which another workstation enters meanwhile.
QList<Cells> threeAgents()
{
    // The first two agents are those the other session inserts while the import waits, leaving
    // only the third to the import.
    return {Cells(6, "T"),
            cells(6, {{1, "Pirmais"}, {2, "Aģents"}}),
            cells(6, {{1, "Otrais"}, {2, "Aģents"}}),
            cells(6, {{1, "Trešais"}, {2, "Aģents"}})};
}

} // namespace

// Another workstation's import of the list holds its claim: the import waits and then passes
// over what that one entered, saying so; when the other does not end in time, it is refused
// with nothing written, and the next import goes ahead.
TEST(SheetListImport, AnImportOfTheListElsewhereIsWaitedForOrRefused)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("agents3.xls"), threeAgents()))
        GTEST_SKIP() << NoCalc;
    const QString waiting = QStringLiteral("Gaida citas darbstacijas importu...");
    const QString agents = QStringLiteral("UZVARDS='Aģents'");
    // A second session on the same database file plays the other workstation that holds the claim
    // and writes meanwhile.
    core::TMainFormDati other;
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();
    {
        std::optional<core::ImportClaim> claim;
        // The claim on the agents list is held by the other session until reset() below; optional
        // lets the test release it in the middle of the scope.
        claim.emplace(other, core::ImportedList::Agents);
        std::atomic<bool> waits = false;
        payments::SheetListImport run(f.session);
        // Called on the import's thread; `waits` is atomic because the main thread polls it.
        run.onStatus = [&](const QString &text) {
            if (text == waiting)
                waits = true;
        };
        QString failure;
        // The import runs on its own thread because it blocks while the claim is held, and the
        // main thread must act meanwhile.
        std::thread desk([&] {
            try {
                run.run(SheetList::Agents, f.dir.filePath("agents3.xls"));
            } catch (const std::exception &e) {
                failure = platform::errorMessage(e);
                // A failure also sets `waits`, so the polling loop ends early and the failure
                // shows in the check after join().
                waits = true;
            }
        });
        QElapsedTimer timer;
        timer.start();
        // Polls every 10 ms for up to ten seconds for the waiting status.
        while (!waits && timer.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(waits) << "the import did not wait";
        fb::Transaction &t = other.CORVANTIS_DB_TRAN;
        // While the import waits, the other session inserts and commits the first two agents, then
        // releases the claim.
        t.start();
        fb::Query(t,
                  fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) SELECT 'Pirmais', 'Aģents' FROM "
                          "RDB$DATABASE UNION ALL SELECT 'Otrais', 'Aģents' FROM RDB$DATABASE"))
                .exec();
        t.commit();
        claim.reset();
        desk.join();
        EXPECT_EQ(failure, QString());
        // Three agents in all: the import passed over the two the other session entered and added
        // only the third.
        EXPECT_EQ(f.count(QStringLiteral("N_AGENTS"), agents), 3);
        // Passing over rows is reported in a single dialog.
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{QStringLiteral(
                          "Šo sarakstu tajā pašā laikā importēja cita darbstacija: rindas, ko tā "
                          "jau bija ievadījusi, izlaistas.")});
    }

    f.exec(fb::Sql("DELETE FROM N_AGENTS WHERE UZVARDS='Aģents'"));
    f.tran().commitRetaining();
    f.dialogs.clear();
    {
        // This time the claim stays held for the whole scope.
        const core::ImportClaim claim(other, core::ImportedList::Agents);
        payments::SheetListImport run(f.session);
        // Waiting is cut to one second, so the refusal comes well inside the ten seconds checked
        // below.
        run.claimWaitSeconds = 1;
        QElapsedTimer timer;
        timer.start();
        try {
            run.run(SheetList::Agents, f.dir.filePath("agents3.xls"));
            ADD_FAILURE() << "imported while the other workstation's import ran";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Šo sarakstu pašlaik importē cita darbstacija. Mēģiniet "
                                     "vēlreiz, kad tā būs beigusi."));
        }
        EXPECT_LT(timer.elapsed(), 10000);
        // No record was reached: the refusal comes before any row is read.
        EXPECT_EQ(run.rowReached(), 0);
        EXPECT_EQ(f.count(QStringLiteral("N_AGENTS"), agents), 0);
        // A damaged file is told for what it is, never waited on nor told as the other's import.
        const QString damaged = f.dir.filePath(QStringLiteral("damaged.xls"));
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x', which is no workbook.
        file.write(QByteArray(4096, 'x'));
        file.close();
        bool waitTold = false;
        run.onWait = [&] {
            waitTold = true;
        };
        try {
            run.run(SheetList::Agents, damaged);
            ADD_FAILURE() << "a damaged file imported";
        } catch (const platform::Error &e) {
            // The error must start with the file's path, and onWait must not be called: the file's
            // error is raised without waiting on the held claim.
            EXPECT_TRUE(e.message().startsWith(damaged)) << e.message().toStdString();
        }
        EXPECT_FALSE(waitTold);
        EXPECT_EQ(run.rowReached(), 0);
        // The other lists are not held.
        ASSERT_TRUE(f.make(QStringLiteral("clients.xls"),
                           endCellRows(listCases().at(int(SheetList::Clients)))));
        f.import(SheetList::Clients, QStringLiteral("clients.xls"));
        // The three endCellRows clients import while the agents claim is still held.
        EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("GNOS LIKE 'Klients %'")), 3);
    }
    // With the claim released at the end of the scope, the same sheet imports all three agents and
    // commits them.
    f.import(SheetList::Agents, QStringLiteral("agents3.xls"));
    EXPECT_EQ(f.count(QStringLiteral("N_AGENTS"), agents), 3);
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_AGENTS WHERE UZVARDS='Aģents'")).toInt(),
              3);
}

namespace {

// One record of each list, each naming the ones before it.
QList<std::pair<SheetList, QList<Cells>>> fiveLists()
{
    // The order matters: each list names records only the earlier ones add, the client naming
    // agent Ilze Kalna, case and contract naming client Omega SIA, and the journal record naming
    // all of them.
    return {
            {SheetList::Agents, {Cells(6, "T"), cells(6, {{1, "Ilze"}, {2, "Kalna"}})}},
            {SheetList::Clients,
             {Cells(27, "T"),
              cells(27, {{3, "Omega SIA"}, {7, qint64(40003123456)}, {14, "Ilze Kalna"}})}},
            {SheetList::Cases,
             {Cells(7, "T"), cells(7, {{1, "Omega SIA"}, {5, "Strīds"}, {7, "Ilze Kalna"}})}},
            {SheetList::Contracts,
             {Cells(12, "T"),
              cells(12, {{1, QDate(2025, 1, 2)}, {2, "O-1"}, {3, "Omega SIA"}, {4, "Līgums"}})}},
            {SheetList::Journal,
             {Cells(20, "T"),
              cells(20,
                    {{1, QDate(2025, 1, 3)},
                     {2, "Tiesvedība"},
                     {3, "Sēde"},
                     {4, "Ilze Kalna"},
                     {5, "Omega SIA"},
                     {6, "O-1"},
                     {7, "Strīds"},
                     {9, "Sēde tiesā"},
                     {10, "2h 0 min"},
                     {11, "2h 0 min"},
                     {16, "80"},
                     {18, "21"}})}},
    };
}

} // namespace

TEST(SheetListImport, TheFiveListsInOrderOnAFreshDatabase)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    // A fresh database with only the default rows: each reference the journal record makes must
    // come from the four sheets imported before it.
    core::EnsureDefaultRows(f.session);
    f.tran().commitRetaining();
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    for (const auto &[list, rows] : fiveLists()) {
        const QString path = dir.filePath(QStringLiteral("%1.xls").arg(int(list)));
        if (!testsupport::copyBuiltXls(path, firstSheet(rows)))
            GTEST_SKIP() << NoCalc;
        // A new import object per list, without status or progress callbacks.
        payments::SheetListImport(f.session).run(list, path);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    // A separate connection reads the result, so only what the imports committed is seen.
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction t(other);
    // The joins also require the client's responsible agent to be the entry's employee and the
    // service to sit in the group from column 2.
    fb::Query q(t,
                fb::Sql("SELECT A.VARDS || ' ' || A.UZVARDS, K.GNOS, K.REGNR, L.NUMURS, C.GNOS, "
                        "P.GNOS, G.GNOS, Z.ILGUMS, Z.CENA FROM O_ZURNALS Z JOIN N_AGENTS A ON "
                        "A.ISN=Z.ISAGENTS JOIN N_KLIENTS K ON K.ISN=Z.ISKLIENTS AND "
                        "K.ISAGENTS=A.ISN JOIN N_LIGUMS L ON L.ISN=Z.ISLIGUMS JOIN N_LIETA C ON "
                        "C.ISN=Z.ISLIETA JOIN N_PRECE P ON P.ISN=Z.ISPRECE JOIN N_PRGRUPA G ON "
                        "G.ISN=P.ISPRGRUPA"));
    QStringList entries;
    for (const fb::Query &row : q.rows()) {
        QStringList cells;
        for (int i = 0; i < row.fieldCount(); ++i)
            cells << row.field(i).asString();
        entries << cells.join(QLatin1Char('|'));
    }
    // One joined row: the entry links to each record the other four sheets made, with "2h 0 min"
    // stored as 2 hours and price 80.
    EXPECT_EQ(entries,
              QStringList{QStringLiteral(
                      "Ilze Kalna|Omega SIA|40003123456|O-1|Strīds|Sēde|Tiesvedība|2|80")});
}

namespace {

// A journal row changed after its import, in form only (the same row) or in its hours or amounts
// (named at the end, never added beside its entry). `cell` gives the changed cell of row i.
struct RowChange
{
    const char *what;
    int column;
    std::function<QVariant(int)> cell;
    // True when the change is to hours or amounts; false for changes of form, which must match
    // their entry with no dialog.
    bool named;
};

QList<RowChange> rowChanges()
{
    // Turns a fixed value into a change that ignores the record number.
    const auto is = [](const QVariant &v) {
        return [v](int) {
            return v;
        };
    };
    // Blanks, the day as text, "50.00" for 50, "21 %" for 21%, a doubled blank in a name and a
    // turned invoiced mark are changes of form; other hours, hours to invoice, price or VAT are
    // named.
    return {
            {"a blank after the description",
             9,
             [](int i) { return QVariant(QStringLiteral("Darbs %1 ").arg(i)); },
             false},
            {"the day as a text, year first",
             1,
             [](int i) { return QVariant(QDate(2024, 3, i).toString(Qt::ISODate)); },
             false},
            {"the day as a text, as the office writes it",
             1,
             [](int i) { return QVariant(QDate(2024, 3, i).toString("dd.MM.yyyy")); },
             false},
            {"the price with its cents", 16, is("50.00"), false},
            {"a blank before the VAT's %", 18, is("21 %"), false},
            {"two blanks inside the employee's name", 4, is("Jānis  Ozols"), false},
            {"a blank after the client's name", 5, is("Alfa SIA "), false},
            {"the invoiced mark turned", 20, is("Nē"), false},
            {"hours corrected", 10, is("2h 0 min"), true},
            {"hours to invoice", 11, is("0h 30 min"), true},
            {"the price", 16, is("60"), true},
            {"the VAT", 18, is("0%"), true},
    };
}

// The journal rows good(1) ... good(n), each changed as its change says.
QList<Cells> changedJournalSheet()
{
    const ListCase &journal = listCases().at(int(SheetList::Journal));
    QList<Cells> rows{titles(journal)};
    const QList<RowChange> changes = rowChanges();
    for (int i = 1; i <= changes.size(); ++i) {
        Cells row = journal.good(i);
        // Change i-1 of the list goes to good(i), so record i carries exactly one change.
        row[changes.at(i - 1).column - 1] = changes.at(i - 1).cell(i);
        rows << row;
    }
    return rows;
}

// Builds the expected dialog: a heading, then one line per named record with its day zero-padded;
// record 9 gives "Rinda 9: 09.03.2024, Alfa SIA, Darbs 9".
QString changedRowsMessage(const QList<int> &rows)
{
    QStringList lines{QStringLiteral("Šīs rindas jau ir importētas ar citām stundām vai summām "
                                     "un nav pievienotas otrreiz; izlabojiet to ierakstus "
                                     "žurnālā:")};
    for (const int i : rows)
        lines << QStringLiteral("Rinda %1: %2.03.2024, Alfa SIA, Darbs %1")
                         .arg(i)
                         .arg(i, 2, 10, QLatin1Char('0'));
    return lines.join('\n');
}

// The rows of changed.xls named as changed.
QList<int> namedRows()
{
    // With the list above these are records 9 to 12, the four amount changes.
    QList<int> named;
    for (int i = 1; i <= rowChanges().size(); ++i)
        if (rowChanges().at(i - 1).named)
            named << i;
    return named;
}

// first.xls of the rows good(1) ..., changed.xls of the same rows changed; false without Calc.
bool makeChangedSheets(ImportFixture &f)
{
    // Both sheets hold good(1) to good(12), so record i of changed.xls is record i of first.xls
    // with its one change.
    return f.make(QStringLiteral("first.xls"), journalSheet(int(rowChanges().size())))
           && f.make(QStringLiteral("changed.xls"), changedJournalSheet());
}

} // namespace

TEST(SheetListImport, AJournalRowIsTheValuesItGivesAndOneChangedInItsAmountsIsNamed)
{
    ImportFixture f;
    const QList<RowChange> changes = rowChanges();
    const int rows = int(changes.size());
    if (!makeChangedSheets(f))
        GTEST_SKIP() << NoCalc;
    f.import(SheetList::Journal, QStringLiteral("first.xls"));
    ASSERT_EQ(f.count(QStringLiteral("O_ZURNALS")), rows);

    QList<int> named = namedRows();
    f.import(SheetList::Journal, QStringLiteral("changed.xls"));
    // One dialog naming only the amount changes.
    EXPECT_EQ(f.dialogs.messages(), QStringList{changedRowsMessage(named)});
    for (int i = 1; i <= rows; ++i) {
        SCOPED_TRACE(changes.at(i - 1).what);
        // Each record still has one entry, under its original description or the one with the
        // trailing blank.
        EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS"),
                          QStringLiteral("TXT_REKINA='Darbs %1' OR TXT_REKINA='Darbs %1 '").arg(i)),
                  1);
    }

    // The office corrects the first named entry: its row is it from then on; the others are
    // named again, also on the next run.
    const int corrected = named.takeFirst();
    f.exec(fb::Sql("UPDATE O_ZURNALS SET ILGUMS=2 WHERE TXT_REKINA=:T"),
           {{QStringLiteral("T"), QStringLiteral("Darbs %1").arg(corrected)}});
    for (int run = 0; run < 2; ++run) {
        f.dialogs.clear();
        f.import(SheetList::Journal, QStringLiteral("changed.xls"));
        EXPECT_EQ(f.dialogs.messages(), QStringList{changedRowsMessage(named)});
        EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), rows);
    }
}

// Entries there without a kept row (typed in, or imported before rows were kept) each stand for
// one row of the sheet alike in all it gives: the rows beyond them are added.
TEST(SheetListImport, AnEntryThereStandsForOneRowOnly)
{
    struct Case
    {
        int entries; // alike, without kept rows
        int rows;    // alike in the sheet
    };
    // Entries without kept rows against identical records in the sheet: the journal ends with the
    // larger count, e.g. 1 entry and 2 records become 2, while 2 entries and 1 record stay 2.
    for (const Case &c : {Case{1, 2}, Case{2, 3}, Case{2, 2}, Case{2, 1}}) {
        SCOPED_TRACE(
                QStringLiteral("%1 entries, %2 rows").arg(c.entries).arg(c.rows).toStdString());
        ImportFixture f;
        if (!f.make(QStringLiteral("before.xls"), journalSheet(0, QList<int>(c.entries, 1)))
            || !f.make(QStringLiteral("sheet.xls"), journalSheet(0, QList<int>(c.rows, 1))))
            GTEST_SKIP() << NoCalc;
        f.import(SheetList::Journal, QStringLiteral("before.xls"));
        // Deleting the kept rows makes the imported entries look typed in.
        f.exec(fb::Sql("DELETE FROM O_IMPORTA_RINDAS"));

        // Run twice: the count must not grow on the second run, once the added records have kept
        // rows of their own.
        for (int run = 0; run < 2; ++run) {
            f.import(SheetList::Journal, QStringLiteral("sheet.xls"));
            EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), std::max(c.entries, c.rows));
        }
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join('\n').toStdString();
    }
}

namespace {

// The key a row's entry kept before keys were made of values: a digest of the cells' texts as
// the sheet gives them and the row's place among the rows alike in them.
QString keyOfCellTexts(const QString &path, int record, int place)
{
    const core::SheetRows sheet(path);
    QStringList texts;
    for (const int column : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 16, 17, 18, 19})
        texts << sheet.text(record, column);
    // The texts of the fourteen columns the journal reads, in that order, joined by 0x1f with the
    // place appended; for texts "a", "b" and place 1 this is "a", 0x1f, "b", 0x1f, "1", and the
    // hex SHA-256 of its UTF-8 bytes is the key.
    const QString whole = texts.join(QChar(0x1f)) + QChar(0x1f) + QString::number(place);
    return QString::fromLatin1(
            QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// Entries whose rows were kept by their cells' texts are their rows still, however edited; the
// next import keeps them by their values, so that a change of form is theirs too.
TEST(SheetListImport, RowsKeptByTheirCellTextsStayKnown)
{
    ImportFixture f;
    const int rows = int(rowChanges().size());
    if (!makeChangedSheets(f))
        GTEST_SKIP() << NoCalc;
    f.import(SheetList::Journal, QStringLiteral("first.xls"));
    // Each kept row gets the old-style key of its record, place 1 since each record is unique, and
    // loses its value key, as rows kept before value keys.
    for (int i = 1; i <= rows; ++i)
        f.exec(fb::Sql("UPDATE O_IMPORTA_RINDAS SET ATSLEGA=:K, DARBA_ATSLEGA=NULL WHERE "
                       "ISZURNALS=(SELECT ISN FROM O_ZURNALS WHERE TXT_REKINA=:T)"),
               {{QStringLiteral("K"), keyOfCellTexts(f.dir.filePath("first.xls"), i, 1)},
                {QStringLiteral("T"), QStringLiteral("Darbs %1").arg(i)}});
    // Edited since: no entry there holds what the rows give.
    f.exec(fb::Sql("UPDATE O_ZURNALS SET CENA=70"));

    // With every price changed no entry holds its record's values, so only the old keys can tie
    // records to entries.
    f.import(SheetList::Journal, QStringLiteral("first.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), rows);
    // Each record was matched by its old key, nothing was added, and each kept row now has a value
    // key.
    EXPECT_EQ(f.count(QStringLiteral("O_IMPORTA_RINDAS"), QStringLiteral("DARBA_ATSLEGA IS NULL")),
              0);
    f.import(SheetList::Journal, QStringLiteral("changed.xls"));
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), rows);
    // changed.xls is then judged by values: changes of form match and the amount changes bring one
    // dialog.
    EXPECT_EQ(f.dialogs.messages().size(), 1);
}

namespace {

// The rows of one work (good(1): its day, client and text), each with its hours.
QList<Cells> oneWorkSheet(const QStringList &hours)
{
    const ListCase &journal = listCases().at(int(SheetList::Journal));
    QList<Cells> rows{titles(journal)};
    for (const QString &h : hours) {
        Cells row = journal.good(1);
        // Column 10, the hours; everything else is good(1), so every record is the same work.
        row[9] = h;
        rows << row;
    }
    return rows;
}

struct OneWorkCase
{
    const char *what;
    QStringList imported; // the hours of the rows imported first
    QStringList sheet;    // ... of the sheet imported then, twice
    int entries;
    QList<int> named; // the rows named as changed
};

QList<OneWorkCase> oneWorkCases()
{
    const QString one = QStringLiteral("1h 0 min"), two = QStringLiteral("2h 0 min"),
                  three = QStringLiteral("3h 0 min");
    // A new record in any position is added, reordered records pair with their entries by hours,
    // and a record whose hours match no entry left over is named: one and two corrected to two and
    // two names record 2.
    return {
            {"a new row above the imported one", {one}, {two, one}, 2, {}},
            {"a new row below it", {one}, {one, two}, 2, {}},
            {"the rows in the other order", {one, two}, {two, one}, 2, {}},
            {"the first corrected to the second's hours", {one, two}, {two, two}, 2, {2}},
            {"the second corrected", {one, two}, {one, three}, 2, {2}},
            {"a new row above two in the other order", {one, two}, {three, two, one}, 3, {}},
    };
}

QString oneWorkNamed(const QList<int> &rows)
{
    // No named records means no dialog, and joining no messages gives an empty string, which
    // compares equal to QString().
    if (rows.isEmpty())
        return QString();
    QStringList lines{QStringLiteral("Šīs rindas jau ir importētas ar citām stundām vai summām "
                                     "un nav pievienotas otrreiz; izlabojiet to ierakstus "
                                     "žurnālā:")};
    for (const int i : rows)
        lines << QStringLiteral("Rinda %1: 01.03.2024, Alfa SIA, Darbs 1").arg(i);
    return lines.join('\n');
}

} // namespace

// Rows of one work (its day, client and text) pair with the entries imported of them by their
// keys first, then by their hours and amounts, whatever their order: a new row is added and a
// changed one named, each time the sheet is imported.
TEST(SheetListImport, RowsOfOneWorkPairWithTheirEntriesOneToOneInAnyOrder)
{
    for (const OneWorkCase &c : oneWorkCases()) {
        SCOPED_TRACE(c.what);
        ImportFixture f;
        if (!f.make(QStringLiteral("first.xls"), oneWorkSheet(c.imported))
            || !f.make(QStringLiteral("sheet.xls"), oneWorkSheet(c.sheet)))
            GTEST_SKIP() << NoCalc;
        f.import(SheetList::Journal, QStringLiteral("first.xls"));
        ASSERT_EQ(f.count(QStringLiteral("O_ZURNALS")), c.imported.size());
        // Run twice: the second run must give the same count and the same named records.
        for (int run = 0; run < 2; ++run) {
            f.dialogs.clear();
            f.import(SheetList::Journal, QStringLiteral("sheet.xls"));
            EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), c.entries) << run;
            EXPECT_EQ(f.dialogs.messages().join('\n'), oneWorkNamed(c.named)) << run;
        }
    }
}

// The sheet of the test above, imported by the earlier version: its entries keep keys of their
// cells' texts and the database the schema of then. Upgraded, the sheet with rows changed in form
// adds nothing, and those changed in their hours or amounts are named, each time.
TEST(SheetListImport, ASheetImportedBeforeTheUpgradeIsJudgedByItsEntriesValues)
{
    ImportFixture f;
    if (!makeChangedSheets(f))
        GTEST_SKIP() << NoCalc;
    f.import(SheetList::Journal, QStringLiteral("first.xls"));
    const int rows = f.count(QStringLiteral("O_ZURNALS"));
    for (int i = 1; i <= rows; ++i)
        f.exec(fb::Sql("UPDATE O_IMPORTA_RINDAS SET ATSLEGA=:K WHERE "
                       "ISZURNALS=(SELECT ISN FROM O_ZURNALS WHERE TXT_REKINA=:T)"),
               {{QStringLiteral("K"), keyOfCellTexts(f.dir.filePath("first.xls"), i, 1)},
                {QStringLiteral("T"), QStringLiteral("Darbs %1").arg(i)}});
    // The session's work is committed and its connection closed so a separate connection can drop
    // DARBA_ATSLEGA and mark schema version 11, the state the upgrade starts from.
    f.tran().commit();
    f.session.CORVANTIS_DB.disconnect();
    {
        fb::Database db(f.session.CORVANTIS_DB.params());
        db.connect();
        fb::Transaction t(db);
        t.executeImmediate(fb::Sql("ALTER TABLE O_IMPORTA_RINDAS DROP DARBA_ATSLEGA"));
        t.commit();
        testsupport::markSchemaVersion(t, 11);
    }
    // The upgrade must start from 11; the session reconnects to the upgraded file only afterwards.
    const database::UpgradeResult upgraded = database::upgradeMainDatabase(f.file.path());
    ASSERT_EQ(upgraded.from, 11);
    f.session.CORVANTIS_DB.connect();

    QList<int> named = namedRows();
    // Twice: judging by values must add no entries on either run.
    for (int run = 0; run < 2; ++run) {
        f.dialogs.clear();
        f.import(SheetList::Journal, QStringLiteral("changed.xls"));
        EXPECT_EQ(f.dialogs.messages(), QStringList{changedRowsMessage(named)}) << run;
        EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), rows) << run;
    }
}

namespace {

// The plan Firebird makes for a statement on the transaction's connection.
QString planOf(fb::Transaction &t, const QString &sql)
{
    // Prepares the text on the transaction's attachment, reads its plan with blanks collapsed by
    // simplified() and frees the statement without executing it.
    return fb::detail::guarded([&] {
        fb::detail::Status st;
        Firebird::IStatement *statement = t.database().attachment()->prepare(
                &st, t.handle(), 0, sql.toUtf8().constData(), unsigned(t.database().dialect()), 0);
        const QString plan = QString::fromUtf8(statement->getPlan(&st, false)).simplified();
        statement->free(&st);
        return plan;
    });
}

} // namespace

// Whether a row is there is looked up among its day's entries, however many the journal holds:
// each statement the import has prepared that reads the journal, as another connection sees it
// while the import runs, is planned on the day's index (or reads an entry by its key), never
// walking the journal in an order.
TEST(SheetListImport, TheJournalIsLookedUpOnTheDaysIndex)
{
    ImportFixture f;
    if (!f.make(QStringLiteral("sheet.xls"), journalSheet(3)))
        GTEST_SKIP() << NoCalc;
    // The session's connection id, matched against MON$ATTACHMENT_ID so only the import's
    // statements are read.
    const qint64 attachment = f.connectionId();
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    QStringList plans;
    payments::SheetListImport run(f.session);
    // Looks once, when the second record has been handled, so the import's statements are prepared
    // and still listed.
    run.onProgress = [&](int done, int) {
        if (done != 2)
            return;
        fb::Transaction t(other);
        fb::Query q(t,
                    fb::Sql("SELECT MON$SQL_TEXT FROM MON$STATEMENTS WHERE "
                            "MON$ATTACHMENT_ID=:ID"));
        q.setParam(QStringLiteral("ID"), attachment);
        QStringList texts;
        for (const fb::Query &r : q.rows())
            texts << r.field(0).asString();
        // Only SELECTs reading O_ZURNALS are planned; each text is prepared again on the other
        // connection.
        for (const QString &text : std::as_const(texts))
            if (text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
                && text.contains(QLatin1String("FROM O_ZURNALS")))
                plans << planOf(t, text);
        t.commit();
    };
    run.run(SheetList::Journal, f.dir.filePath(QStringLiteral("sheet.xls")));
    ASSERT_EQ(f.count(QStringLiteral("O_ZURNALS")), 3);
    ASSERT_FALSE(plans.isEmpty());
    // Every plan uses the day index or the primary key; any plan walking the table fails the test.
    for (const QString &plan : std::as_const(plans))
        EXPECT_TRUE(plan == QLatin1String("PLAN (O_ZURNALS INDEX (IX_O_ZURNALS_DATUMS))")
                    || plan == QLatin1String("PLAN (O_ZURNALS INDEX (PK_O_ZURNALS))"))
                << plan.toStdString();
    // At least one plan uses the day index, so key lookups alone cannot pass.
    EXPECT_TRUE(plans.contains(QStringLiteral("PLAN (O_ZURNALS INDEX (IX_O_ZURNALS_DATUMS))")))
            << plans.join('\n').toStdString();
}

namespace {

// The workbooks above, for the build to make.
const testsupport::ListedWorkbooks workbooks([] {
    // Repeats the builder calls the tests make, with the same arguments, so the listed workbooks
    // match the sheets the tests build.
    QList<WorkbookSetup> all = {agentsOnTwoSheets(),
                                firstSheet(threeAgents()),
                                firstSheet(agentRows()),
                                firstSheet(clientRows()),
                                firstSheet(caseRows()),
                                firstSheet(contractRows()),
                                firstSheet(journalRows())};
    // For each list: titles alone, the end-cell sheet and both formula sheets.
    for (const ListCase &c : listCases())
        all << firstSheet({titles(c)}) << firstSheet(endCellRows(c))
            << firstSheet(formulaKeyRows(c, false)) << firstSheet(formulaKeyRows(c, true));
    for (const FailedRunCase &c : failedRunCases())
        all << firstSheet(failedRunRows(c));
    for (const PriceCase &c : priceCases())
        all << firstSheet(journalWithThirdCell(PriceColumn, c.price));
    for (const NumberCase &c : numberCases())
        all << firstSheet(journalWithThirdCell(c.column, c.cell));
    all << firstSheet(dayOfEntries());
    all << firstSheet(journalSheet(int(entryEdits().size())))
        << firstSheet(journalSheet(int(entryEdits().size()) + 2))
        << firstSheet(journalSheet(0, {1, 1, 2})) << firstSheet(journalSheet(0, {1, 1, 2, 1, 3}));
    all << firstSheet(changedJournalSheet()) << firstSheet(journalSheet(int(rowChanges().size())));
    // One, two and three copies of good(1), the sheets AnEntryThereStandsForOneRowOnly builds.
    for (const int alike : {1, 2, 3})
        all << firstSheet(journalSheet(0, QList<int>(alike, 1)));
    for (const OneWorkCase &c : oneWorkCases())
        all << firstSheet(oneWorkSheet(c.imported)) << firstSheet(oneWorkSheet(c.sheet));
    all << firstSheet(journalSheet(3));
    for (const DateCase &c : dateCases())
        all << firstSheet(journalWithThirdCell(1, c.cell));
    for (const DaysCase &c : daysCases())
        all << firstSheet(withThirdCell(SheetList::Clients, DaysColumn, c.cell));
    for (const auto &[list, rows] : fiveLists())
        all << firstSheet(rows);
    return all;
});

} // namespace
