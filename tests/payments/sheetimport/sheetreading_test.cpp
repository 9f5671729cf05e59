// The fixed-layout lists read as the office wrote them: hours with their sign, a day as its value
// falls, a client among namesakes by the row's contract or case, and a journal that stops short
// of its last rows saying where and why.
#include "core/procs/defaultrows.h"
#include "payments/sheetimport/sheetimport.h"
#include "platform/error.h"
#include "tests/support/builtxls.h"
#include "tests/support/officerows.h"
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

// Shown when a test is skipped for want of LibreOffice Calc, and thrown by import() when its
// workbook cannot be built, so a case never runs on a missing workbook.
const char *const NoCalc = "LibreOffice Calc is not installed; scripts/setup.sh installs it";

// Spreads 1-based (column, value) pairs over a 27-column row whose other cells stay null
// QVariants. Pairs are applied in order, so a later pair for the same column overwrites an earlier
// one. Columns must lie in 1..27.
Cells cells(const Filled &filled)
{
    Cells out(27);
    for (const auto &[column, value] : filled)
        out[column - 1] = value;
    return out;
}

// A journal row of "Alfa SIA" (contract L-1, case "Tiesa") with `changed` over it.
Cells entry(const QString &text, const Filled &changed = {})
{
    Filled all{{1, QStringLiteral("01.03.2024")},
               {2, QStringLiteral("Grupa")},
               {3, QStringLiteral("Pakalpojums")},
               {4, QStringLiteral("Jānis Ozols")},
               {5, QStringLiteral("Alfa SIA")},
               {6, QStringLiteral("L-1")},
               {7, QStringLiteral("Tiesa")},
               {9, text},
               {10, QStringLiteral("1h 0 min")},
               {11, QStringLiteral("1h 0 min")},
               {16, QStringLiteral("50")},
               {18, QStringLiteral("21%")}};
    // Appended after the defaults so each pair in `changed` overwrites its column; for example,
    // {5, QString()} leaves the row without a client.
    all << changed;
    return cells(all);
}

WorkbookSetup sheetOf(const QList<Cells> &rows)
{
    // The first sheet row is a title of 27 "T" cells. The import's messages number the data rows
    // after it, so the first entry is "Rinda 1".
    SheetSetup sheet{QStringLiteral("Lapa1"), {Cells(27, QStringLiteral("T"))}};
    sheet.rows << rows;
    return {sheet};
}

// Employee "Jānis Ozols"; client "Alfa SIA" with contract "L-1" and case "Tiesa"; the namesakes
// "Jānis Bērziņš" 40003001 (contract L-1, case "Strīds") and 40003002 (L-2, "Mantojums").
struct SheetFixture : SessionFixture
{
    SheetFixture()
    {
        // Setup runs inside the session's transaction. commitRetaining at the end commits the rows
        // before any import runs and keeps the transaction open.
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        // The employee named in column D of journal rows and column G of case rows.
        exec(fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Jānis', 'Ozols')"));
        const struct
        {
            const char *name, *regNr, *contract, *caseName;
        } clients[] = {{"Alfa SIA", nullptr, "L-1", "Tiesa"},
                       {"Jānis Bērziņš", "40003001", "L-1", "Strīds"},
                       {"Jānis Bērziņš", "40003002", "L-2", "Mantojums"}};
        // Each client gets one contract and one case. The two namesakes share a name and differ by
        // registration number, contract and case, which is what the namesake cases rely on.
        for (const auto &c : clients) {
            const int client = testsupport::addClient(
                    tran(),
                    {.name = QString::fromUtf8(c.name),
                     .regNr = c.regNr ? QVariant(QString::fromLatin1(c.regNr)) : QVariant()});
            exec(fb::Sql("INSERT INTO N_LIGUMS (ISKLIENTS, DATUMS, GNOS, NUMURS) VALUES "
                         "(:K, '2024-01-02', 'Līgums', :N)"),
                 {{QStringLiteral("K"), client}, {QStringLiteral("N"), c.contract}});
            exec(fb::Sql("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) VALUES (:K, 1, :N)"),
                 {{QStringLiteral("K"), client},
                  {QStringLiteral("N"), QString::fromUtf8(c.caseName)}});
        }
        tran().commitRetaining();
    }

    // Imports the rows; the refusal's message, empty when the run wrote.
    QString import(SheetList list, const QList<Cells> &rows)
    {
        // The same path serves every call. The old file is removed first because a fixture may
        // import twice, and a workbook that cannot be built throws rather than leaving the run
        // without a file.
        const QString path = dir.filePath(QStringLiteral("lapa.xls"));
        QFile::remove(path);
        if (!testsupport::copyBuiltXls(path, sheetOf(rows)))
            throw std::runtime_error(NoCalc);
        // Only platform::Error counts as a refusal and yields its message. Any other exception
        // propagates and fails the test.
        try {
            payments::SheetListImport(session).run(list, path);
        } catch (const platform::Error &e) {
            return e.message();
        }
        return QString();
    }
    QString text(const fb::Sql &sql) { return scalar(sql).toString(); }

    QTemporaryDir dir;
    testsupport::RecordingDialogs dialogs;
};

// Builds one throwaway workbook in a temporary directory that is gone once the call returns. It
// returns true when the workbook could not be built, so each test skips instead of failing.
bool calcMissing()
{
    return !testsupport::copyBuiltXls(QTemporaryDir().filePath(QStringLiteral("x.xls")),
                                      sheetOf({entry(QStringLiteral("Darbs"))}));
}

// `cells` overrides the default journal row. `hours`, `invoiced` and `day` are the ILGUMS,
// ILGUMS_REKINA and DATUMS that the single written row must have.
struct HoursCase
{
    Filled cells;
    double hours, invoiced;
    const char *day;
};

QList<HoursCase> hoursCases()
{
    // A moment in March 2024 down to the millisecond, given as a date-time cell in column A.
    const auto at = [](int day, int h, int m, int s, int ms) {
        return QDateTime(QDate(2024, 3, day), QTime(h, m, s, ms));
    };
    // The first three cases keep the minus even where the hour part is 0: "-0h 15 min" must give
    // -0.25 and "-1h 30 min" must give -1.5. The rest are times just before or after midnight,
    // which must stay on their own day: 23:59:59.999 on 31 March stays 2024-03-31 rather than
    // rounding into April.
    return {
            {{{10, "-0h 30 min"}, {11, "-0h 30 min"}}, -0.5, -0.5, "2024-03-01"},
            {{{10, "-1h 30 min"}, {11, "-1h 0 min"}}, -1.5, -1, "2024-03-01"},
            {{{10, "-0h 15 min"}, {11, "0h 0 min"}}, -0.25, 0, "2024-03-01"},
            {{{1, at(5, 23, 59, 59, 500)}}, 1, 1, "2024-03-05"},
            {{{1, at(5, 23, 59, 59, 900)}}, 1, 1, "2024-03-05"},
            {{{1, at(31, 23, 59, 59, 999)}}, 1, 1, "2024-03-31"},
            {{{1, at(6, 23, 59, 59, 400)}}, 1, 1, "2024-03-06"},
            {{{1, at(7, 0, 0, 0, 400)}}, 1, 1, "2024-03-07"},
    };
}

} // namespace

TEST(SheetListReading, HoursKeepTheirSignAndADayIsTheOneItsValueFallsOn)
{
    if (calcMissing())
        GTEST_SKIP() << NoCalc;
    for (const HoursCase &c : hoursCases()) {
        // Labels the case by its first overridden cell, either an hours text or a date-time.
        SCOPED_TRACE(c.cells.first().second.toString().toStdString());
        // A fresh fixture per case, so the count below sees only this case's row.
        SheetFixture f;
        EXPECT_EQ(f.import(SheetList::Journal, {entry(QStringLiteral("Darbs"), c.cells)}),
                  QString());
        EXPECT_EQ(f.dialogs.messages(), QStringList());
        // QString::arg(double) formats -0.5 as "-0.5" and 0 as "0", so the condition compares
        // against the expected numbers as written.
        EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS"),
                          QStringLiteral("ILGUMS=%1 AND ILGUMS_REKINA=%2 AND DATUMS='%3'")
                                  .arg(c.hours)
                                  .arg(c.invoiced)
                                  .arg(QString::fromLatin1(c.day))),
                  1);
    }
}

namespace {

// The tail of every namesake refusal; each case puts the row and column the import names in front
// of it.
const QString Namesakes = QStringLiteral("klienti ar nosaukumu \"Jānis Bērziņš\" ir vairāki; rindā "
                                         "norādiet līgumu vai lietu, kas ir tikai vienam no tiem");

struct NamesakeCase
{
    const char *what;
    SheetList list;
    QList<Cells> rows;
    QString refusal; // the whole message, or empty when the run writes
    const char *table;
    const char *where; // the rows of `table` there after the run
    int count;
};

// The second namesake, picked out by its registration number.
const QString Second = QStringLiteral("(SELECT ISN FROM N_KLIENTS WHERE REGNR='40003002')");

QList<NamesakeCase> namesakeCases()
{
    const QString bērziņš = QStringLiteral("Jānis Bērziņš");
    // A journal row booked on a "Jānis Bērziņš" with the given contract and case. An empty
    // argument gives an empty text in that column.
    const auto journalRow = [&](const char *contract, const char *caseName) {
        return entry(
                QStringLiteral("Darbs"),
                {{5, bērziņš}, {6, QString::fromUtf8(contract)}, {7, QString::fromUtf8(caseName)}});
    };
    // Static so that the const char * kept in each case stays valid after this function returns,
    // and also when the cases are built again for the workbook list.
    static const QByteArray second = (QStringLiteral("ISKLIENTS=") + Second).toUtf8();
    static const QByteArray first
            = QByteArrayLiteral("ISKLIENTS=(SELECT ISN FROM N_KLIENTS WHERE REGNR='40003001')");
    // In the fifth case, row 2 names L-3 and "Tiesa", which belong to neither namesake, so the run
    // is refused at row 2. Row 1, though clear, is not kept either (0 rows where 1=1). On the
    // client sheet, a new number adds a namesake and a known number adds nothing, leaving 3 of
    // "Jānis Bērziņš".
    return {
            {"a journal row naming the second one's contract",
             SheetList::Journal,
             {journalRow("L-2", "")},
             {},
             "O_ZURNALS",
             second.constData(),
             1},
            {"a journal row naming the first one's contract",
             SheetList::Journal,
             {journalRow("L-1", "")},
             {},
             "O_ZURNALS",
             first.constData(),
             1},
            {"a journal row naming the second one's case",
             SheetList::Journal,
             {journalRow("", "Mantojums")},
             {},
             "O_ZURNALS",
             second.constData(),
             1},
            {"a journal row naming neither",
             SheetList::Journal,
             {journalRow("", "")},
             QStringLiteral("Rinda 1, kolonna E: ") + Namesakes,
             "O_ZURNALS",
             "1=1",
             0},
            {"a journal row naming a contract and a case of neither",
             SheetList::Journal,
             {journalRow("L-1", "Strīds"), journalRow("L-3", "Tiesa")},
             QStringLiteral("Rinda 2, kolonna E: ") + Namesakes,
             "O_ZURNALS",
             "1=1",
             0},
            {"a journal row naming the first one's contract and the second one's case",
             SheetList::Journal,
             {journalRow("L-1", "Mantojums")},
             QStringLiteral("Rinda 1, kolonna E: ") + Namesakes,
             "O_ZURNALS",
             "1=1",
             0},
            {"a contract sheet row of the second one's contract",
             SheetList::Contracts,
             {cells({{1, QDate(2024, 1, 2)}, {2, "L-2"}, {3, bērziņš}, {4, "Līgums"}})},
             {},
             "N_LIGUMS",
             "NUMURS='L-2'",
             1},
            {"a contract sheet row of a new contract",
             SheetList::Contracts,
             {cells({{1, QDate(2024, 1, 2)}, {2, "L-3"}, {3, bērziņš}, {4, "Līgums"}})},
             QStringLiteral("Rinda 1, kolonna C: ") + Namesakes,
             "N_LIGUMS",
             "NUMURS='L-3'",
             0},
            {"a case sheet row of the second one's case",
             SheetList::Cases,
             {cells({{1, bērziņš}, {5, "Mantojums"}, {7, "Jānis Ozols"}})},
             {},
             "N_LIETA",
             "GNOS='Mantojums'",
             1},
            {"a case sheet row of a new case",
             SheetList::Cases,
             {cells({{1, bērziņš}, {5, "Jauna lieta"}, {7, "Jānis Ozols"}})},
             QStringLiteral("Rinda 1, kolonna A: ") + Namesakes,
             "N_LIETA",
             "GNOS='Jauna lieta'",
             0},
            {"client sheet namesakes of two numbers, and one without a number",
             SheetList::Clients,
             {cells({{3, "Pēteris Kalniņš"}, {7, "50003001"}, {14, "Jānis Ozols"}}),
              cells({{3, "Pēteris Kalniņš"}, {7, "50003002"}, {14, "Jānis Ozols"}}),
              cells({{3, "Pēteris Kalniņš"}, {14, "Jānis Ozols"}})},
             {},
             "N_KLIENTS",
             "GNOS='Pēteris Kalniņš' AND REGNR IN ('50003001', '50003002')",
             2},
            {"a client sheet row of a namesake of another number",
             SheetList::Clients,
             {cells({{3, bērziņš}, {7, "40003003"}, {14, "Jānis Ozols"}}),
              cells({{3, bērziņš}, {7, "40003002"}, {14, "Jānis Ozols"}})},
             {},
             "N_KLIENTS",
             "GNOS='Jānis Bērziņš'",
             3},
    };
}

} // namespace

// Namesakes are told apart by the row's contract or case; a row they are not told apart by is
// refused naming it, with nothing written. Imported twice, every list adds nothing the second time.
TEST(SheetListNamesakes, AClientIsTheOneTheRowsContractOrCaseNames)
{
    if (calcMissing())
        GTEST_SKIP() << NoCalc;
    for (const NamesakeCase &c : namesakeCases()) {
        SCOPED_TRACE(c.what);
        SheetFixture f;
        // The second import must give the same result and leave the table's row count unchanged,
        // so it adds no duplicate of anything the first run wrote.
        EXPECT_EQ(f.import(c.list, c.rows), c.refusal);
        EXPECT_EQ(f.dialogs.messages(), QStringList());
        const QString table = QString::fromLatin1(c.table);
        // With "1=1" and 0, this checks that the journal is empty, since the fixture writes no
        // journal rows.
        EXPECT_EQ(f.count(table, QString::fromUtf8(c.where)), c.count);
        const int after = f.count(table);
        EXPECT_EQ(f.import(c.list, c.rows), c.refusal);
        EXPECT_EQ(f.count(table), after) << "the second time";
    }
}

namespace {

// `messages` are the dialogs the run must show; `entries` is the number of journal rows it must
// write.
struct StopCase
{
    const char *what;
    Cells stop; // the third row
    QStringList messages;
    int entries;
};

QList<StopCase> stopCases()
{
    // The ending shared by each stop message.
    const QString after = QStringLiteral("; tālākās rindas nav importētas.");
    // A stop at row 3 keeps rows 1 and 2 and skips rows 4 and 5, while the run still returns
    // normally. Without a stop, all five rows are written and nothing is shown.
    return {
            {"a blank row",
             Cells(27),
             {QStringLiteral("Imports beidzās rindā 3, jo tā ir tukša") + after},
             2},
            {"a row without its client",
             entry(QStringLiteral("Darbs 3"), {{5, QString()}}),
             {QStringLiteral("Imports beidzās rindā 3, jo tajā nav klienta (kolonna E)") + after},
             2},
            {"no stop", entry(QStringLiteral("Darbs 3")), {}, 5},
    };
}

// Five journal rows with the case's row third, so rows 4 and 5 follow a stop.
QList<Cells> stopRows(const StopCase &c)
{
    return {entry(QStringLiteral("Darbs 1")),
            entry(QStringLiteral("Darbs 2")),
            c.stop,
            entry(QStringLiteral("Darbs 4")),
            entry(QStringLiteral("Darbs 5"))};
}

} // namespace

TEST(SheetListEnd, AJournalThatStopsBeforeItsLastRowsSaysWhereAndWhy)
{
    if (calcMissing())
        GTEST_SKIP() << NoCalc;
    for (const StopCase &c : stopCases()) {
        SCOPED_TRACE(c.what);
        SheetFixture f;
        // A stop is not a refusal: import() returns empty and the rows before the stop stay.
        EXPECT_EQ(f.import(SheetList::Journal, stopRows(c)), QString());
        EXPECT_EQ(f.dialogs.messages(), c.messages);
        EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), c.entries);
    }
    // The rows after a stop at the sheet's end are blank: nothing to say.
    SheetFixture f;
    EXPECT_EQ(
            f.import(SheetList::Journal, {entry(QStringLiteral("Darbs 1")), Cells(27), Cells(27)}),
            QString());
    EXPECT_EQ(f.dialogs.messages(), QStringList());
}

namespace {

// Every workbook this file builds: calcMissing's probe, the sheet with trailing blank rows, and
// each case's rows, taken from the same case lists the tests read.
const testsupport::ListedWorkbooks workbooks([] {
    QList<WorkbookSetup> all{sheetOf({entry(QStringLiteral("Darbs"))}),
                             sheetOf({entry(QStringLiteral("Darbs 1")), Cells(27), Cells(27)})};
    for (const HoursCase &c : hoursCases())
        all << sheetOf({entry(QStringLiteral("Darbs"), c.cells)});
    for (const NamesakeCase &c : namesakeCases())
        all << sheetOf(c.rows);
    for (const StopCase &c : stopCases())
        all << sheetOf(stopRows(c));
    return all;
});

} // namespace
