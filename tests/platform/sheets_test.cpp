/*
 * Tests the sheets::Workbook reader of .xls workbooks: the order and size of sheets, typed cells
 * and their import text, the byte and cell limits, the Latvian refusals for missing, foreign,
 * modern-format and damaged files, dates around century years, saved formula results, long texts,
 * and the address-space bound of the reader program. Most workbooks are described as WorkbookSetup
 * values and turned into files by copyBuiltXls, and a test skips when that returns false. The
 * ListedWorkbooks object at the end names the same setups. Damaged workbooks are built record by
 * record, wrapped in a compound file, and fed to refusal(), which returns the SheetError message
 * or "read".
 */
#include "platform/sheets/sheetreader.h"
#include "tests/support/builtxls.h"
#include "tests/support/compoundfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <xlsxwriter.h>
#include <zip.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

using sheets::CellType;
using sheets::SheetError;
using sheets::Workbook;

namespace {

// Cells of every type, on the first of two sheets.
testsupport::WorkbookSetup typedWorkbook()
{
    // Nine rows of two columns make 18 cells, the count the limit test depends on. The empty
    // QString in row 2 gives the one Empty cell, and 40000000000 lies outside the 32-bit integer
    // range.
    testsupport::SheetSetup zeta{
            QStringLiteral("Zeta"),
            {{QStringLiteral("Teksts"), QStringLiteral("Skaitlis")},
             {QStringLiteral("Ābele \"un\" O'Brien"), 42},
             {QString(), qint64(40000000000)},
             {QStringLiteral("daļa"), 0.1},
             {QStringLiteral("negatīvs"), -2.5},
             {QStringLiteral("liels"), 1234567.125},
             {QStringLiteral("datums"), QDate(2024, 3, 5)},
             {QStringLiteral("laiks"), QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10))},
             {QStringLiteral("stunda"), QTime(7, 5, 0)}}};
    // Alfa is listed second though it sorts first, so the order test can tell workbook order from
    // sorted order. Its single cell brings the workbook's total to 19.
    testsupport::SheetSetup alfa{QStringLiteral("Alfa"), {{QStringLiteral("otrā")}}};
    return {zeta, alfa};
}

// One workbook for all the reading tests.
class SheetsFixture : public ::testing::Test
{
protected:
    // The file is built once for the whole suite. made records whether the build worked, so SetUp
    // can skip each test instead of letting it fail on a missing file.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        path = dir->filePath(QStringLiteral("typed.xls"));
        made = testsupport::copyBuiltXls(path, typedWorkbook());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory and the built workbook inside it.
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        if (!made)
            GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    }
    static inline QTemporaryDir *dir = nullptr;
    static inline QString path;
    static inline bool made = false;
};

} // namespace

// Sheet 1 is selected before sheet 0 so the test sees that rows() and columns() follow the
// selection. Index 2 is one past the two sheets and row 9 is one past rows 0 to 8, so both throw.
TEST_F(SheetsFixture, SheetsComeInWorkbookOrderWithTheirSizes)
{
    Workbook book(path);
    EXPECT_EQ(book.sheetNames(), QStringList({QStringLiteral("Zeta"), QStringLiteral("Alfa")}));
    book.selectSheet(1);
    EXPECT_EQ(book.rows(), 1u);
    EXPECT_EQ(book.columns(), 1u);
    EXPECT_EQ(book.cellText(0, 0), QStringLiteral("otrā"));
    book.selectSheet(0);
    EXPECT_EQ(book.rows(), 9u);
    EXPECT_EQ(book.columns(), 2u);
    EXPECT_THROW(book.selectSheet(2), SheetError);
    EXPECT_THROW(book.cell(9, 0), SheetError);
}

// Column B reads as import text: dates as dd.MM.yyyy, times as HH:mm:ss, and numbers in full
// digits without trailing zeros.
TEST_F(SheetsFixture, CellsReadTypedAndAsImportText)
{
    Workbook book(path);
    book.selectSheet(0);
    struct Case
    {
        int row;
        QString text;
    };
    const Case cases[] = {
            {1, QStringLiteral("42")},
            {2, QStringLiteral("40000000000")},
            {3, QStringLiteral("0.1")},
            {4, QStringLiteral("-2.5")},
            {5, QStringLiteral("1234567.125")},
            {6, QStringLiteral("05.03.2024")},
            {7, QStringLiteral("05.03.2024 13:45:10")},
            {8, QStringLiteral("07:05:00")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(book.cellText(c.row, 1), c.text) << c.row;
    EXPECT_EQ(book.cell(1, 0).type, CellType::Text);
    EXPECT_EQ(book.cellText(1, 0), QStringLiteral("Ābele \"un\" O'Brien"));
    // The null QString written in row 2 comes back as an Empty cell whose text is also empty.
    EXPECT_EQ(book.cell(2, 0).type, CellType::Empty);
    EXPECT_EQ(book.cellText(2, 0), QString());
    EXPECT_EQ(book.cell(6, 1).type, CellType::Date);
    EXPECT_EQ(book.cell(7, 1).type, CellType::DateTime);
    EXPECT_EQ(book.cell(8, 1).type, CellType::Time);
    const sheets::Cell whole = book.cell(1, 1);
    // A whole number such as 42 may be stored as either an integer or a double, so the test
    // accepts both.
    EXPECT_TRUE(whole.type == CellType::Integer || whole.type == CellType::Double);
}

TEST_F(SheetsFixture, SizeLimitsRefuseBeforeReading)
{
    // The limits are {bytes, cells}. 100 bytes is below the file's size and 10 cells is below its
    // 19, so each is refused before any cell is read.
    EXPECT_THROW(Workbook(path, {100, 5'000'000}), SheetError);
    EXPECT_THROW(Workbook(path, {64 * 1024 * 1024, 10}), SheetError);
    // The cells of every sheet count together: 18 in the first, 1 in the second.
    try {
        Workbook book(path, {64 * 1024 * 1024, 18});
        ADD_FAILURE() << "read with 19 cells";
    } catch (const SheetError &e) {
        EXPECT_EQ(e.message().toStdString(),
                  (path + QStringLiteral(": darbgrāmatas lapās kopā ir vairāk nekā 18 šūnu"))
                          .toStdString());
    }
    // The cell bound is inclusive: 19 cells pass at a bound of 19 but fail at 18.
    EXPECT_NO_THROW(Workbook(path, {64 * 1024 * 1024, 19}));
}

// A missing path and a directory both give the not-found reason. 4096 bytes of 'x' fail the
// compound-file check, so the reader's message mentions CFBF.
TEST(Sheets, BadFilesGiveFreeXLsReason)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.xls"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    struct Case
    {
        QString path;
        const char *reason;
    };
    const Case cases[] = {{dir.filePath(QStringLiteral("missing.xls")), "fails nav atrasts"},
                          {text, "CFBF"},
                          {dir.path(), "fails nav atrasts"}};
    for (const Case &c : cases) {
        try {
            Workbook book(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const SheetError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.what();
        }
    }
    // A workbook whose sheet name makes FreeXL read past its own buffer (found by fuzzing): the
    // reader process keeps it away from the program, which gets a SheetError.
    EXPECT_THROW(Workbook(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/data/sheets/overread.xls")),
                 SheetError);
    // Zero length and a truncated header are refused alike.
    const QString empty = dir.filePath(QStringLiteral("empty.xls"));
    // Opening for writing creates a zero-length file, and the temporary QFile closes it at once.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_THROW(Workbook{empty}, SheetError);
}

// The workbooks of today's spreadsheet programs are ZIP packages: each is refused saying it is no
// .xls workbook and that it can be saved as one.
TEST(Sheets, AnXlsxOrOdsWorkbookIsToldToBeSavedAsXls)
{
    // The .xlsx is written with libxlsxwriter and the .ods is zipped by hand with libzip, so both
    // are real ZIP packages with different names and contents.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("klienti.xlsx"));
    lxw_workbook *book = workbook_new(xlsx.toUtf8().constData());
    ASSERT_NE(book, nullptr);
    worksheet_write_string(workbook_add_worksheet(book, nullptr), 0, 0, "GNOS", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const QString ods = dir.filePath(QStringLiteral("klienti.ods"));
    int error = 0;
    zip_t *zip = zip_open(ods.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // Held until the package is closed: it reads them then.
    const QByteArray mimetype("application/vnd.oasis.opendocument.spreadsheet");
    const QByteArray content = testsupport::flatSpreadsheet(
            {testsupport::SheetSetup{QStringLiteral("Lapa1"), {{QStringLiteral("GNOS")}}}});
    const std::pair<const char *, const QByteArray *> entries[]
            = {{"mimetype", &mimetype}, {"content.xml", &content}};
    for (const auto &[name, bytes] : entries) {
        // freep is 0, so libzip does not take ownership of the QByteArray data; it only points at
        // it.
        zip_source_t *source
                = zip_source_buffer(zip, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);

    // Each file gets the same message prefixed by its own path, whatever its extension.
    for (const QString &path : {xlsx, ods}) {
        try {
            Workbook book(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const SheetError &e) {
            EXPECT_EQ(e.message(),
                      path
                              + QStringLiteral(": nav .xls darbgrāmata (tas ir .xlsx vai .ods "
                                               "fails); atveriet to un saglabājiet kā Excel "
                                               "97-2003 darbgrāmatu (.xls)"));
        }
    }
}

// The sign of -0.0 is dropped, 1e15 is written in full digits, and 1e-7 is written in fixed
// notation, so no case produces an exponent.
TEST(SheetCells, TextOfNumbersHasNoExponentNorTrailingZero)
{
    const std::pair<double, const char *> cases[] = {{0.0, "0"},
                                                     {-0.0, "0"},
                                                     {1.0, "1"},
                                                     {1e15, "1000000000000000"},
                                                     {1e-7, "0.0000001"},
                                                     {123.456, "123.456"},
                                                     {-40000000000.0, "-40000000000"}};
    for (const auto &[value, text] : cases) {
        sheets::Cell c;
        c.type = CellType::Double;
        c.number = value;
        EXPECT_EQ(c.asText(), QString::fromLatin1(text)) << value;
    }
}

namespace {

// Runs `body` with this process's address space (and so the reader child's) bounded to `bytes`.
template<typename Body>
void withAddressSpace(rlim_t bytes, Body body)
{
    // The current limit is saved so it can be restored after body returns. A failed ASSERT returns
    // from this helper only, not from the calling test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit bounded = saved;
    // The soft limit cannot be raised above the hard one, so the request is capped at rlim_max.
    bounded.rlim_cur = std::min(bytes, saved.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &bounded), 0);
    body();
    setrlimit(RLIMIT_AS, &saved);
}

// The formula text and its expected saved result are packed into a QVariant, so a formula can sit
// in a row beside plain values.
QVariant formula(const char *calc, const QVariant &result)
{
    return QVariant::fromValue(testsupport::SheetFormula{QString::fromUtf8(calc), result});
}

// Formulas of each result type on the first sheet, an error on the second.
testsupport::WorkbookSetup formulaWorkbook()
{
    // B1 holds 21, so the expected results are "Klients 21", 42 and 21/8 = 2.625. B3 is 5 March
    // 2024 plus one day, and B3+0.5 is noon of that day, a DateTime.
    testsupport::SheetSetup values{
            QStringLiteral("Vērtības"),
            {{QStringLiteral("Teksts"), 21},
             {formula("of:=\"Kl\"&\"ients \"&[.B1]", QStringLiteral("Klients 21")),
              formula("of:=[.B1]*2", 42)},
             {formula("of:=[.B1]/8", 2.625), formula("of:=DATE(2024;3;5)+1", QDate(2024, 3, 6))},
             {formula("of:=[.A1]&\"ā\"", QStringLiteral("Tekstsā")),
              formula("of:=[.B3]+0.5", QDateTime(QDate(2024, 3, 6), QTime(12, 0)))}}};
    // A null QVariant is the expected result of 1/0, which has no value.
    testsupport::SheetSetup broken{QStringLiteral("Kļūda"),
                                   {{QStringLiteral("Summa"), formula("of:=1/0", QVariant())}}};
    return {values, broken};
}

struct LongTextCase
{
    QString text;
    // reads is true when the reader should accept the text and false when it should refuse it.
    bool reads;
};

// One record and a CONTINUE hold about 16,400 single-byte or 8,200 two-byte characters.
const QList<LongTextCase> &longTextCases()
{
    // 16000 and 20000 single-byte characters fall either side of about 16,400. 'ā' lies outside
    // Latin-1 and takes two bytes, so 8000 and 10000 of them fall either side of about 8,200.
    static const QList<LongTextCase> cases = {{QString(16000, u'x'), true},
                                              {QString(20000, u'x'), false},
                                              {QString(8000, u'ā'), true},
                                              {QString(10000, u'ā'), false}};
    return cases;
}

testsupport::WorkbookSetup longTextWorkbook(const QString &text)
{
    // The long text is the third cell of the second row, which is cell C2 in the expected message.
    return {{QStringLiteral("Garš"),
             {{QStringLiteral("Nosaukums")}, {QString(), QString(), text}}}};
}

} // namespace

namespace {

// Days around the century years, as the cells hold them and as the reader gives them back.
const QList<QVariant> &calendarCells()
{
    // 2100 and 2200 are not leap years while 2000 and 2400 are, so the days around their end of
    // February check the day-count conversion. 9999-12-31 is the far end of the range.
    static const QList<QVariant> cells = {QDate(1900, 3, 1),
                                          QDate(1999, 12, 31),
                                          QDate(2000, 2, 29),
                                          QDate(2000, 3, 1),
                                          QDate(2100, 2, 28),
                                          QDate(2100, 3, 1),
                                          QDate(2150, 6, 1),
                                          QDate(2200, 3, 1),
                                          QDate(2400, 2, 29),
                                          QDate(9999, 12, 31),
                                          QDateTime(QDate(2100, 3, 1), QTime(8, 30)),
                                          QDateTime(QDate(2150, 6, 1), QTime(23, 59, 59))};
    return cells;
}

testsupport::WorkbookSetup calendarWorkbook()
{
    // After the header row, calendarCells()[i] lands in row i+1, which is why the test starts
    // reading at row 1.
    testsupport::SheetSetup sheet{QStringLiteral("Datumi"), {{QStringLiteral("Datums")}}};
    for (const QVariant &cell : calendarCells())
        sheet.rows << QList<QVariant>{cell};
    return {sheet};
}

} // namespace

TEST(SheetCells, DatesAreTheWorkbooksDaysPastTheCenturyYearsThatAreNoLeapYears)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("datumi.xls"));
    if (!testsupport::copyBuiltXls(path, calendarWorkbook()))
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    Workbook book(path);
    book.selectSheet(0);
    std::uint32_t row = 1;
    for (const QVariant &cell : calendarCells()) {
        // QDateTime entries expect a DateTime cell with time text, and the others expect a Date
        // cell.
        const bool withTime = cell.typeId() == QMetaType::QDateTime;
        const QString expected
                = withTime ? cell.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                           : cell.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        EXPECT_EQ(book.cell(row, 0).type, withTime ? CellType::DateTime : CellType::Date)
                << expected.toStdString();
        EXPECT_EQ(book.cellText(row, 0).toStdString(), expected.toStdString());
        ++row;
    }
}

TEST(SheetBounds, CellsRepeatingOneLongSharedTextAreRefusedAsTooLarge)
{
    // 316 KB, 20,000 cells of one 16,000-character shared text: 320 MB of text if read in full.
    const QString path = QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/data/sheets/inflating.xls");
    // rlim_t(2) << 30 is 2 GiB, well below the 320 MB of text times its in-memory cost. The reader
    // must refuse the file as too large rather than run out of memory, and the bound also applies
    // to the reader's child process.
    withAddressSpace(rlim_t(2) << 30, [&] {
        try {
            Workbook book(path);
            ADD_FAILURE() << "read in full";
        } catch (const SheetError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("fails ir pārāk liels"))) << e.what();
        }
    });
    // A bound below what a sheet hands over refuses it the same way.
    sheets::SheetLimits small;
    small.maxReadBytes = 100'000;
    EXPECT_THROW(Workbook(path, small), SheetError);
}

// Numeric results read as Double even when they are whole, as 42 is here. Date-formatted results
// still come back as Date or DateTime.
TEST(SheetFormulas, CellsReadTheResultSavedWithTheFormula)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formulas.xls"));
    if (!testsupport::copyBuiltXls(path, formulaWorkbook()))
        GTEST_SKIP() << "LibreOffice Calc is not installed";

    Workbook book(path);
    book.selectSheet(0);
    struct Case
    {
        std::uint32_t row, column;
        CellType type;
        const char *text;
    };
    const Case cases[] = {
            {1, 0, CellType::Text, "Klients 21"},
            {1, 1, CellType::Double, "42"},
            {2, 0, CellType::Double, "2.625"},
            {2, 1, CellType::Date, "06.03.2024"},
            {3, 0, CellType::Text, "Tekstsā"},
            {3, 1, CellType::DateTime, "06.03.2024 12:00:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(book.cell(c.row, c.column).type, c.type) << c.text;
        EXPECT_EQ(book.cellText(c.row, c.column), QString::fromUtf8(c.text));
    }
    // An error has no value to read: the sheet is refused, naming the cell.
    try {
        // Refusal happens at selectSheet, not when the workbook is opened. The message must name
        // cell B1.
        book.selectSheet(1);
        ADD_FAILURE() << "the error formula read";
    } catch (const SheetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("šūnā B1 ir formula"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("ar vērtībām"))) << e.what();
    }
}

TEST(SheetBounds, TextsTooLongForTheReaderAreRefusedNamingTheCell)
{
    QTemporaryDir dir;
    for (const LongTextCase &c : longTextCases()) {
        // The file name includes the text length, so each case writes its own file.
        const QString path = dir.filePath(QStringLiteral("long%1.xls").arg(c.text.size()));
        if (!testsupport::copyBuiltXls(path, longTextWorkbook(c.text)))
            GTEST_SKIP() << "LibreOffice Calc is not installed";
        try {
            Workbook book(path);
            book.selectSheet(0);
            EXPECT_TRUE(c.reads) << c.text.size();
            EXPECT_EQ(book.cellText(1, 2), c.text);
        } catch (const SheetError &e) {
            EXPECT_FALSE(c.reads) << e.what();
            // The message names cell C2 and the text's length in characters.
            EXPECT_TRUE(e.message().contains(
                    QStringLiteral("šūnā C2 ir pārāk garš teksts (%1 ").arg(c.text.size())))
                    << e.what();
        }
    }
}

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the value low byte first.
void put16(Bytes &out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// The payload is the version word and the kind word, padded with zeros to 16 bytes.
Bytes bof(std::uint16_t kind)
{
    Bytes data;
    put16(data, 0x0600); // BIFF8
    put16(data, kind);
    data.resize(16, 0);
    return data;
}

// A formula cell whose saved result is a text (in the STRING record after it) or a number.
Bytes formulaRecord(std::uint16_t row, bool textResult)
{
    // The payload is the row, column 0 and a zero word, then the 8-byte result, padded to 20
    // bytes. Only the top two result bytes are set.
    Bytes data;
    put16(data, row);
    put16(data, 0);
    put16(data, 0);
    Bytes value(8, 0);
    if (textResult)
        value[6] = value[7] = 0xFF;
    else
        value[6] = 0xF0, value[7] = 0x3F; // 1.0
    data.insert(data.end(), value.begin(), value.end());
    data.resize(20, 0);
    return data;
}

// A BIFF8 workbook stream: globals listing `entries` (offsets into the sheets part, which
// follows the globals), then `sheets` as it is.
Bytes workbookStream(const std::vector<std::uint32_t> &entries, const Bytes &sheets)
{
    // Each entry's sheet-list record starts with a four-byte offset written as zero here. It is
    // patched below, once the size of the globals, and so where the sheets part starts, is known.
    Bytes globals;
    testsupport::appendRecord(globals, 0x0809, bof(0x0005));
    const std::size_t sheetListAt = globals.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
        testsupport::appendRecord(globals, 0x0085, {0, 0, 0, 0, 0, 0, 1, 0, 'A'});
    testsupport::appendRecord(globals, 0x000A, {});
    const std::uint32_t start = std::uint32_t(globals.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t at = start + entries[i];
        // Each sheet-list record takes 13 bytes, and its payload starts 4 bytes in, so entry i's
        // offset goes to sheetListAt + 13*i + 4. For example, with globals of 60 bytes and entries
        // {0, 120}, the two records get 60 and 180, written low byte first.
        for (int b = 0; b < 4; ++b)
            globals[sheetListAt + 13 * i + 4 + std::size_t(b)]
                    = static_cast<unsigned char>(at >> (8 * b));
    }
    globals.insert(globals.end(), sheets.begin(), sheets.end());
    return globals;
}

// A sheet of `formulas` formula cells with number results.
Bytes sheetOfFormulas(int formulas)
{
    // Formula i sits in row i, so each sheet of n formulas adds n distinct cells.
    Bytes sheet;
    testsupport::appendRecord(sheet, 0x0809, bof(0x0010));
    for (int i = 0; i < formulas; ++i)
        testsupport::appendRecord(sheet, 0x0006, formulaRecord(std::uint16_t(i), false));
    testsupport::appendRecord(sheet, 0x000A, {});
    return sheet;
}

QString writeWorkbook(const QTemporaryDir &dir, const char *name, const Bytes &stream)
{
    // If the file cannot be opened, the path is still returned, and reading it then gives whatever
    // refusal a missing or empty file gives.
    const Bytes file = testsupport::compoundFile("Workbook", stream);
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(reinterpret_cast<const char *>(file.data()), qint64(file.size()));
    return path;
}

// The Workbook is destroyed at the end of the try block. "read" stands for a file that opened
// without error.
QString refusal(const QString &path, const sheets::SheetLimits &limits = {})
{
    try {
        Workbook book(path, limits);
    } catch (const SheetError &e) {
        return e.message();
    }
    return QStringLiteral("read");
}

} // namespace

TEST(SheetBounds, DamagedSheetListsAndRecordsAreRefusedByAReaderThatDoesNotCrash)
{
    QTemporaryDir dir;
    // A formula's text result whose STRING record has its header and then the stream ends (found
    // by fuzzing; the file is also a seed of the fuzz target).
    {
        // The sheet ends with a STRING record header that claims 5 bytes but is followed by no
        // bytes and no end record.
        Bytes sheet;
        testsupport::appendRecord(sheet, 0x0809, bof(0x0010));
        testsupport::appendRecord(sheet, 0x0006, formulaRecord(0, true));
        put16(sheet, 0x0207);
        put16(sheet, 5);
        const QString made = writeWorkbook(dir, "cutstring.xls", workbookStream({0}, sheet));
        const QString kept
                = QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/data/sheets/cutstring.xls");
        QFile a(made), b(kept);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // The built file and the stored seed must match byte for byte, so the seed stays what this
        // block describes.
        EXPECT_EQ(a.readAll(), b.readAll()) << "the kept seed is the workbook described here";
        const QString message = refusal(kept);
        EXPECT_TRUE(message.startsWith(kept + QStringLiteral(": "))) << message.toStdString();
        // The message must not contain "apstājās", and it must name the file.
        EXPECT_FALSE(message.contains(QStringLiteral("apstājās"))) << message.toStdString();
        EXPECT_NE(message, QStringLiteral("read"));
    }
    const QString twice = QStringLiteral(": fails ir stipri bojāts (lapu sarakstā viena lapa minēta"
                                         " vairākkārt)");
    const QString overlapping = QStringLiteral(": fails ir stipri bojāts (tā ierakstus nevar"
                                               " izstaigāt formulu rezultātiem)");
    // One sheet of 2,500 formulas listed 2,000 times: 100 KB that would be walked, and its
    // cells kept, once per entry.
    {
        // All 2000 entries point at offset 0, the same sheet. The file stays under 150,000 bytes,
        // but the reader must refuse it for the repeated listing.
        const QString path = writeWorkbook(
                dir,
                "repeated.xls",
                workbookStream(std::vector<std::uint32_t>(2000, 0), sheetOfFormulas(2500)));
        EXPECT_LT(QFileInfo(path).size(), 150'000);
        EXPECT_EQ(refusal(path).toStdString(), (path + twice).toStdString());
    }
    // Two entries, the second one inside the first sheet (at a chart's BOF): its records would be
    // walked twice.
    {
        // The second entry points at the chart BOF inside the first sheet. The two end records
        // close the chart and then the sheet.
        Bytes sheet;
        testsupport::appendRecord(sheet, 0x0809, bof(0x0010));
        const std::uint32_t chart = std::uint32_t(sheet.size());
        testsupport::appendRecord(sheet, 0x0809, bof(0x0020));
        for (int i = 0; i < 200; ++i)
            testsupport::appendRecord(sheet, 0x0006, formulaRecord(std::uint16_t(i), false));
        testsupport::appendRecord(sheet, 0x000A, {});
        testsupport::appendRecord(sheet, 0x000A, {});
        const QString path = writeWorkbook(dir, "overlap.xls", workbookStream({0, chart}, sheet));
        EXPECT_EQ(refusal(path).toStdString(), (path + overlapping).toStdString());
    }
    // Formula cells count over every sheet against the cell bound.
    {
        // Two sheets of 600 formulas make 1200 cells. A bound of 1000 is refused, while a bound of
        // 1200 draws no cell-count message.
        const Bytes one = sheetOfFormulas(600);
        Bytes both = one;
        both.insert(both.end(), one.begin(), one.end());
        const QString path = writeWorkbook(
                dir, "formulas.xls", workbookStream({0, std::uint32_t(one.size())}, both));
        EXPECT_EQ(refusal(path, {64 * 1024 * 1024, 1000}).toStdString(),
                  (path + QStringLiteral(": darbgrāmatas lapās kopā ir vairāk nekā 1000 šūnu"))
                          .toStdString());
        EXPECT_FALSE(refusal(path, {64 * 1024 * 1024, 1200}).contains(QStringLiteral("šūnu")));
    }
}

TEST(SheetBounds, TheReaderBoundsItsOwnAddressSpace)
{
    // The reader waits on a pipe for its file, so its limits can be read while it runs.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("workbook.xls"));
    // mkfifo makes the pipe, so the reader blocks on the file and stays running while its limits
    // are read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess reader;
    reader.start(sheets::sheetReaderProgram(),
                 {pipe, QStringLiteral("1000"), QStringLiteral("100000")});
    ASSERT_TRUE(reader.waitForStarted());
    const QString limits = QStringLiteral("/proc/%1/limits").arg(reader.processId());
    QString line;
    QElapsedTimer timer;
    timer.start();
    // The test polls /proc every 20 ms, for up to 10 seconds, until the "Max address space" line
    // shows a value that is not unlimited.
    while (timer.elapsed() < 10'000) {
        QFile f(limits);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.startsWith("Max address space"))
                    line = QString::fromLatin1(l.simplified());
        }
        if (!line.isEmpty() && !line.contains(QStringLiteral("unlimited")))
            break;
        QThread::msleep(20);
    }
    {
        // Opening the FIFO for writing unblocks the reader, and closing it at the end of the scope
        // gives it an empty file.
        QFile f(pipe); // an empty file lets it end
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    reader.waitForFinished();
    // The simplified line reads "Max address space <soft> <hard> bytes", so fields[3] is the soft
    // limit. It must lie between 256 and 512 MiB.
    const QStringList fields = line.split(QLatin1Char(' '));
    ASSERT_GE(fields.size(), 5) << line.toStdString();
    bool number = false;
    const qulonglong soft = fields.at(3).toULongLong(&number);
    ASSERT_TRUE(number) << line.toStdString();
    EXPECT_GE(soft, 256ull << 20);
    EXPECT_LE(soft, 512ull << 20);
}

namespace {

// The workbooks above, for the build to make.
const testsupport::ListedWorkbooks workbooks([] {
    // The setups are listed in this order: typed, formula, calendar, then one for each long-text
    // case.
    QList<testsupport::WorkbookSetup> all
            = {typedWorkbook(), formulaWorkbook(), calendarWorkbook()};
    for (const LongTextCase &c : longTextCases())
        all << longTextWorkbook(c.text);
    return all;
});

} // namespace
