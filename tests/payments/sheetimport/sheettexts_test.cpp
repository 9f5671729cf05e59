// The five fixed-layout lists: a text is written as the sheet gives it or refused naming its row
// and column (too long for its column, or characters the database cannot hold), and so is every
// other cell the import cannot read.
#include "core/procs/defaultrows.h"
#include "payments/sheetimport/sheetimport.h"
#include "platform/error.h"
#include "tests/support/builtxls.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using payments::SheetList;
using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

using Cells = QList<QVariant>;
using Filled = QList<std::pair<int, QVariant>>;

// 1-based column pairs over 27 null cells, with later pairs overwriting earlier ones.
Cells cells(const Filled &filled)
{
    Cells out(27);
    for (const auto &[column, value] : filled)
        out[column - 1] = value;
    return out;
}

// A journal row booked on the fixture's client, contract and case, with `changed` over it.
Cells entry(const Filled &changed)
{
    Filled all{{1, QStringLiteral("01.03.2024")},
               {2, QStringLiteral("Grupa")},
               {3, QStringLiteral("Pakalpojums")},
               {4, QStringLiteral("Jānis Ozols")},
               {5, QStringLiteral("Alfa SIA")},
               {6, QStringLiteral("L-1")},
               {7, QStringLiteral("Tiesa")},
               {9, QStringLiteral("Darbs")},
               {10, QStringLiteral("1h 0 min")},
               {11, QStringLiteral("1h 0 min")},
               {16, QStringLiteral("50")},
               {18, QStringLiteral("21%")}};
    // `changed` comes last so its pairs overwrite the defaults.
    all << changed;
    return cells(all);
}

// Two 57-character numbers that are equal in their first 50 characters. Cutting them to the
// column's 50 would make them one number, so the first row is refused instead.
const QString Long57a = QString(56, u'7') + u'1';
const QString Long57b = QString(56, u'7') + u'2';
// Exactly 50 characters, the room a contract number has. When padded with blanks it must be
// trimmed and stored whole.
const QString Number50 = QString(49, u'5') + u'X';
// The prefix of a code-page refusal, followed by the characters that do not fit. In the cases,
// each such character appears once in first-seen order, so "Иванов" is reported as "Ивано".
const QString CodePage
        = QStringLiteral("ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257): ");

struct TextCase
{
    const char *what;
    SheetList list;
    const char *table;  // counted: nothing is written of a refused run
    QList<Cells> rows;  // after the title row
    QString refusal;    // the whole message, or empty when the run writes
    const char *stored; // when it writes: a condition one row of the table meets
};

// Static so that the returned reference stays valid; the test and the workbook list read the same
// cases.
const QList<TextCase> &textCases()
{
    // Each refusal names the first bad row, counting rows after the title. Where a good row comes
    // before the bad one, as with the long client name, the good row is not kept either. " 40001 "
    // must be stored trimmed to 5 characters, and a price of 1e308 is refused as beyond the amount
    // range given in the message.
    static const QList<TextCase> cases = {
            {"a position longer than its column",
             SheetList::Agents,
             "N_AGENTS",
             {cells({{1, "Anna"}, {2, "Kalniņa"}, {6, QString(61, u'a')}})},
             "Rinda 1, kolonna F: pārāk garš teksts (61 rakstzīmes, laukā ietilpst 60)",
             nullptr},
            {"a Cyrillic surname",
             SheetList::Agents,
             "N_AGENTS",
             {cells({{1, "Ivan"}, {2, "Иванов"}})},
             "Rinda 1, kolonna B: " + CodePage + "Ивано",
             nullptr},
            {"a client's name longer than its column, after a good row",
             SheetList::Clients,
             "N_KLIENTS",
             {cells({{3, "Beta"}, {14, "Jānis Ozols"}}),
              cells({{3, QString(251, u'ā')}, {14, "Jānis Ozols"}})},
             "Rinda 2, kolonna C: pārāk garš teksts (251 rakstzīmes, laukā ietilpst 250)",
             nullptr},
            {"a contact person with a character of no code page",
             SheetList::Clients,
             "N_KLIENTS",
             {cells({{3, "Beta"}, {14, "Jānis Ozols"}, {21, "Anna ✓"}})},
             "Rinda 1, kolonna U: " + CodePage + "✓",
             nullptr},
            {"a REGNR with blanks on both sides",
             SheetList::Clients,
             "N_KLIENTS",
             {cells({{3, "Beta"}, {7, " 40001 "}, {14, "Jānis Ozols"}})},
             QString(),
             "GNOS = 'Beta' AND REGNR = '40001' AND CHAR_LENGTH(REGNR) = 5"},
            {"a case number longer than its column",
             SheetList::Cases,
             "N_LIETA",
             {cells({{1, "Alfa SIA"},
                     {4, QString(51, u'9')},
                     {5, "Apelācija"},
                     {7, "Jānis Ozols"}})},
             "Rinda 1, kolonna D: pārāk garš teksts (51 rakstzīmes, laukā ietilpst 50)",
             nullptr},
            {"two contract numbers of 57 characters that differ at the end",
             SheetList::Contracts,
             "N_LIGUMS",
             {cells({{1, "01.02.2024"}, {2, Long57a}, {3, "Alfa SIA"}, {4, "Pirmais"}}),
              cells({{1, "01.02.2024"}, {2, Long57b}, {3, "Alfa SIA"}, {4, "Otrais"}})},
             "Rinda 1, kolonna B: pārāk garš teksts (57 rakstzīmes, laukā ietilpst 50)",
             nullptr},
            {"a contract number of 50 characters between blanks",
             SheetList::Contracts,
             "N_LIGUMS",
             {cells({{1, "01.02.2024"},
                     {2, "  " + Number50 + " "},
                     {3, "Alfa SIA"},
                     {4, "Garais"}})},
             QString(),
             "GNOS = 'Garais' AND NUMURS = '5555555555555555555555555555555555555555555555555X'"},
            {"a contract date that is none",
             SheetList::Contracts,
             "N_LIGUMS",
             {cells({{1, "abc"}, {2, "L-2"}, {3, "Alfa SIA"}, {4, "Bez datuma"}})},
             "Rinda 1, kolonna A: 'abc' nav derīgs datums",
             nullptr},
            {"a journal row's contract number of 57 characters",
             SheetList::Journal,
             "O_ZURNALS",
             {entry({{6, Long57a}})},
             "Rinda 1, kolonna F: pārāk garš teksts (57 rakstzīmes, laukā ietilpst 50)",
             nullptr},
            {"a journal row's hours to invoice that are no number",
             SheetList::Journal,
             "O_ZURNALS",
             {entry({{11, "0h 0 min"}, {17, "abc"}})},
             "Rinda 1, kolonna Q: Nekorekta vērtība laukā \"Stundas rēķinā\": jābūt skaitlim !!!",
             nullptr},
            {"a journal row's price beyond any amount",
             SheetList::Journal,
             "O_ZURNALS",
             {entry({{16, "1e308"}})},
             "Rinda 1, kolonna P: cena \"1e308\" nav pieļaujama.\nNekorekta summa: tai jābūt no "
             "-9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!",
             nullptr},
            {"a journal row's employee in Cyrillic",
             SheetList::Journal,
             "O_ZURNALS",
             {entry({{4, "Иван Ozols"}})},
             "Rinda 1, kolonna D: " + CodePage + "Иван",
             nullptr},
            {"a journal row's text for the invoice with a character of no code page",
             SheetList::Journal,
             "O_ZURNALS",
             {entry({}), entry({{9, "Darbs ✓"}})},
             "Rinda 2, kolonna I: " + CodePage + "✓",
             nullptr},
    };
    return cases;
}

WorkbookSetup sheetOf(const TextCase &c)
{
    // A title row of 27 "T" cells comes first, so the case's first row is "Rinda 1".
    SheetSetup sheet{QStringLiteral("Lapa1"), {Cells(27, QStringLiteral("T"))}};
    sheet.rows << c.rows;
    return {sheet};
}

// A database with the placeholder rows, employee "Jānis Ozols", client "Alfa SIA" with contract
// "L-1" and case "Tiesa".
struct OfficeFixture : SessionFixture
{
    OfficeFixture()
    {
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        exec(fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Jānis', 'Ozols')"));
        // The client takes the highest employee ISN, with bank and group 1.
        exec(fb::Sql("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) SELECT "
                     "'Alfa SIA', MAX(ISN), 1, 1 FROM N_AGENTS"));
        exec(fb::Sql("INSERT INTO N_LIGUMS (ISKLIENTS, DATUMS, GNOS, NUMURS) SELECT ISN, "
                     "'2024-01-02', 'Pamatlīgums', 'L-1' FROM N_KLIENTS WHERE GNOS = 'Alfa SIA'"));
        // The case takes the client's employee.
        exec(fb::Sql("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) SELECT ISN, ISAGENTS, "
                     "'Tiesa' FROM N_KLIENTS WHERE GNOS = 'Alfa SIA'"));
        // Committed before any import runs; commitRetaining keeps the transaction open.
        tran().commitRetaining();
    }
};

} // namespace

TEST(SheetListTexts, ATextIsWrittenWholeOrRefusedNamingItsRowAndColumn)
{
    for (const TextCase &c : textCases()) {
        SCOPED_TRACE(c.what);
        OfficeFixture f;
        // Recording starts anew for each case, so each case's dialogs are checked on their own.
        testsupport::RecordingDialogs dialogs;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lapa.xls"));
        // GTEST_SKIP here ends the whole test, not just this case.
        if (!testsupport::copyBuiltXls(path, sheetOf(c)))
            GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
        const QString table = QString::fromLatin1(c.table);
        // Counted before the run because N_KLIENTS already holds Alfa SIA, so a refused run is
        // judged by no change rather than by zero rows.
        const int before = f.count(table);
        try {
            payments::SheetListImport(f.session).run(c.list, path);
            // Reached only when the run wrote; a case that expects a refusal fails here.
            EXPECT_TRUE(c.refusal.isEmpty()) << "imported";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        // Neither a write nor a refusal may show a dialog; the dialog text is printed on failure.
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
        // A written case must leave exactly one row meeting `stored`; a refused case must leave
        // the table's count as it was before.
        if (c.stored)
            EXPECT_EQ(f.count(table, QString::fromUtf8(c.stored)), 1);
        else
            EXPECT_EQ(f.count(table), before) << "nothing of a refused run stays";
    }
}

namespace {

// Every workbook the text cases build, taken from the same case list the test reads.
const testsupport::ListedWorkbooks workbooks([] {
    QList<WorkbookSetup> all;
    for (const TextCase &c : textCases())
        all << sheetOf(c);
    return all;
});

} // namespace
