/*
 * Opens an Excel 97-2003 workbook by running a separate reader process and checking the binary
 * hand-over it prints, in the form sheetstream.h lays out. The constructor checks the file's size
 * and first bytes, runs the reader with the limits, and turns a Failed outcome into a SheetError
 * with a specific message. It then steps once over every sheet's cells, to prove the whole
 * hand-over is well formed and to record where each sheet's rows start. selectSheet() decodes one
 * sheet into typed slots and display texts; cell() and cellText() read from those and need a
 * selected sheet.
 */
#include "platform/sheets/sheetreader.h"

#include "platform/process.h"
#include "platform/sheets/sheetstream.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace sheets {

// Maps FreeXL's error codes to user messages. Any other code, including the stream's own negative
// codes that reach it through fail(), is shown by its number.
QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("fails nav atrasts");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("pietrūka atmiņas");
    case FREEXL_INVALID_CFBF_HEADER:
        return QStringLiteral("nav Excel 97-2003 darbgrāmata (nederīga CFBF galvene)");
    case FREEXL_CFBF_READ_ERROR:
        return QStringLiteral("lasīšanas kļūda (fails nepilnīgs?)");
    case FREEXL_CFBF_SEEK_ERROR:
        return QStringLiteral("pārvietošanās kļūda failā (fails nepilnīgs?)");
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("nederīgs CFBF paraksts");
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("nederīgs sektora izmērs");
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
        return QStringLiteral("tukša FAT ķēde");
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
        return QStringLiteral("nederīgs FAT ieraksts");
    case FREEXL_BIFF_INVALID_BOF:
        return QStringLiteral("nederīgs BIFF BOF ieraksts");
    case FREEXL_BIFF_INVALID_SST:
        return QStringLiteral("nederīga kopīgo tekstu tabula");
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
        return QStringLiteral("nederīgs kopīgā teksta numurs");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("nav darbgrāmatas datu plūsmas");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("tādas darblapas nav");
    case FREEXL_BIFF_UNSELECTED_SHEET:
        return QStringLiteral("nav izvēlēta darblapa");
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("nederīga rakstzīme");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("neatbalstīta rakstzīmju kopa");
    case FREEXL_ILLEGAL_CELL_ROW_COL:
        return QStringLiteral("šūna ārpus darblapas");
    case FREEXL_ILLEGAL_RK_VALUE:
        return QStringLiteral("nederīga RK vērtība");
    case FREEXL_INVALID_MINI_STREAM:
        return QStringLiteral("nederīga mazā datu plūsma");
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        return QStringLiteral("nederīgs mazās FAT ieraksts");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("fails ir stipri bojāts");
    default:
        return QStringLiteral("FreeXL kļūda %1").arg(code);
    }
}

namespace {

// Every message from here reads "what: reason", with the reason taken from freexlReason().
[[noreturn]] void fail(const QString &what, int code)
{
    throw SheetError(what + QStringLiteral(": ") + freexlReason(code));
}

// Room beyond the bound for the last cell the reader writes before it checks.
constexpr qint64 ReadSlack = 1024 * 1024;

// The bound is shown in whole megabytes by integer division, so the default 64 * 1024 * 1024 bytes
// reads as 64.
[[noreturn]] void tooLarge(const QString &path, const SheetLimits &limits)
{
    throw SheetError(QStringLiteral("%1: fails ir pārāk liels (šūnās ir vairāk nekā %2 MB teksta)")
                             .arg(path)
                             .arg(limits.maxReadBytes / (1024 * 1024)));
}

// A double as plain decimal text: the shortest digits that read back the same, never an
// exponent, no ".0" on whole numbers.
QString plainDecimal(double value)
{
    // NaN and infinities give empty text instead of the "nan" or "inf" that to_chars would write.
    if (!std::isfinite(value))
        return QString();
    // This also catches -0.0, because it compares equal to 0, so a negative zero prints as "0" and
    // not "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Fixed notation of the largest double runs to about 309 digits before the point, so 400 chars
    // hold any finite value. With no precision given, to_chars writes the shortest form that reads
    // back the same: 3.0 gives "3", 1e20 gives "100000000000000000000".
    char buffer[400];
    const auto result
            = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Input shorter than ten characters comes back unchanged. Only positions are moved: characters
// 8-9, 5-6 and 0-3 are put back together with dots between them.
QString dayFirst(const QString &isoDate)
{
    // "yyyy-MM-dd" -> "dd.MM.yyyy"
    if (isoDate.size() < 10)
        return isoDate;
    return isoDate.mid(8, 2) + QLatin1Char('.') + isoDate.mid(5, 2) + QLatin1Char('.')
           + isoDate.left(4);
}

} // namespace

// This makes the same texts that selectSheet() stores, which is what lets cellText() stand in for
// cell().asText(). For a date-time only the first ten characters, the date, are reordered, and the
// time after them is appended as it stands.
QString Cell::asText() const
{
    switch (type) {
    case CellType::Empty:
        return QString();
    case CellType::Integer:
        return QString::number(integer);
    case CellType::Double:
        return plainDecimal(number);
    case CellType::Date:
        return dayFirst(text);
    case CellType::DateTime:
        return dayFirst(text.left(10)) + text.mid(10);
    case CellType::Text:
    case CellType::Time:
        return text;
    }
    // Reached only for a type value outside the enumerators listed above.
    return QString();
}

QString cellName(std::uint32_t row, std::uint32_t column)
{
    // The row is widened before the +1, so the largest uint32 row does not wrap to 0. Row 6,
    // column 1 gives "B7".
    return columnName(column) + QString::number(std::uint64_t(row) + 1);
}

QString columnName(std::uint32_t column)
{
    QString letters;
    // This is bijective base 26: each step takes (n - 1) % 26 as a letter and moves on with (n -
    // 1) / 26. Column 25: n is 26, which gives 'Z' and then n 0, so "Z". Column 26: n is 27, which
    // gives 'A', then n 1 gives 'A', so "AA". The 64-bit n keeps column + 1 from wrapping.
    for (std::uint64_t n = std::uint64_t(column) + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + int((n - 1) % 26)));
    return letters;
}

// The lookup order is: beside the running application, which is tried only when a QCoreApplication
// exists, then the path fixed at build time, then the bare name as it stands.
QString sheetReaderProgram()
{
    const QString name = QStringLiteral("corvantis-sheetread");
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef CORVANTIS_SHEETREAD
    if (QFileInfo(QStringLiteral(CORVANTIS_SHEETREAD)).isExecutable())
        return QStringLiteral(CORVANTIS_SHEETREAD);
#endif
    return name;
}

namespace {

// Reads the reader process's output; anything short or out of place is a damaged hand-over.
class StreamCursor
{
public:
    // The cursor keeps a reference to the bytes, so the array must outlive it. Every failed read
    // throws with `path` at the front of the message.
    StreamCursor(const QByteArray &data, qsizetype at, const QString &path)
        : m_data(data)
        , m_at(at)
        , m_path(path)
    {}

    template<typename T>
    T get()
    {
        T value;
        // memcpy reads the value whatever the alignment of the offset. The byte order is the
        // native one, as both ends of the stream are the same build.
        std::memcpy(&value, take(sizeof value), sizeof value);
        return value;
    }
    const char *take(qsizetype size)
    {
        // The test is written as size > remaining, not m_at + size > size, so a huge length cannot
        // overflow the sum. A negative size is refused as well.
        if (size < 0 || size > m_data.size() - m_at)
            throw SheetError(m_path + QStringLiteral(": darblapu lasītāja dati ir bojāti"));
        const char *p = m_data.constData() + m_at;
        m_at += size;
        return p;
    }
    QString text()
    {
        // A length of zero gives an empty string. A length longer than what remains throws before
        // any bytes are decoded.
        const auto length = get<std::uint32_t>();
        const char *p = take(qsizetype(length));
        return QString::fromUtf8(p, qsizetype(length));
    }
    void skipText() { take(qsizetype(get<std::uint32_t>())); }
    qsizetype at() const { return m_at; }

private:
    const QByteArray &m_data;
    qsizetype m_at;
    QString m_path;
};

// This is the inverse of dayFirst(): "dd.MM.yyyy" goes back to "yyyy-MM-dd", and anything shorter
// than ten characters is returned unchanged.
QString isoDate(const QString &dayFirst)
{
    // "dd.MM.yyyy" -> "yyyy-MM-dd"
    if (dayFirst.size() < 10)
        return dayFirst;
    return dayFirst.mid(6, 4) + QLatin1Char('-') + dayFirst.mid(3, 2) + QLatin1Char('-')
           + dayFirst.left(2);
}

} // namespace

Workbook::Workbook(const QString &path, const SheetLimits &limits)
{
    const QFileInfo info(path);
    // A missing file or a directory is reported with FreeXL's not-found reason, before any process
    // is started.
    if (!info.exists() || !info.isFile())
        throw SheetError(QStringLiteral("%1: %2").arg(path, freexlReason(FREEXL_FILE_NOT_FOUND)));
    // The file's size is checked before the reader runs, so an oversized file is never handed over
    // at all.
    if (info.size() > limits.maxFileBytes)
        throw SheetError(QStringLiteral("%1: fails ir lielāks par %2 baitiem")
                                 .arg(path)
                                 .arg(limits.maxFileBytes));

    // An .xlsx or .ods workbook is a ZIP package: FreeXL would only find no CFBF signature.
    {
        QFile file(info.absoluteFilePath());
        // Only the first four bytes are compared. If the file cannot be opened here, this check is
        // skipped and the reader reports the problem itself.
        if (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04"))
            throw SheetError(path
                             + QStringLiteral(": nav .xls darbgrāmata (tas ir .xlsx vai .ods "
                                              "fails); atveriet to un saglabājiet kā Excel "
                                              "97-2003 darbgrāmatu (.xls)"));
    }

    platform::ProcessRequest request;
    request.program = sheetReaderProgram();
    request.arguments = {info.absoluteFilePath(),
                         QString::number(limits.maxCells),
                         QString::number(limits.maxReadBytes)};
    // The run is given two minutes; a reader still busy after that is treated by the check below
    // as a damaged file.
    request.timeoutMs = 120'000;
    // The reader stops itself at the bound; this one holds should it not.
    request.maxOutputBytes
            = qint64(std::min<std::uint64_t>(limits.maxReadBytes, 1ull << 40)) + ReadSlack;
    const platform::ProcessResult result = platform::runProcess(request);
    // The checks run in this order: the reader could not start, then its output passed the cap,
    // then any other unsuccessful run, with a timeout named apart.
    if (!result.started)
        throw SheetError(QStringLiteral("%1: darblapu lasītājs %2 nesāka darbu (%3)")
                                 .arg(path, request.program, result.errorText));
    if (result.outputTooLarge)
        tooLarge(path, limits);
    if (!result.succeeded())
        throw SheetError(path + QStringLiteral(": fails ir stipri bojāts (darblapu lasītājs ")
                         + (result.timedOut ? QStringLiteral("nepaguva laikā)")
                                            : QStringLiteral("apstājās)")));
    // The whole output is kept: the cursors below, and later selectSheet(), read straight from
    // m_data.
    m_data = result.output;

    using namespace sheets::stream;
    StreamCursor in(m_data, 0, path);
    if (std::memcmp(in.take(sizeof Magic), Magic, sizeof Magic) != 0)
        throw SheetError(path + QStringLiteral(": darblapu lasītāja dati ir bojāti"));
    // In a Failed hand-over, an int32 code and a uint32 sheet number follow the outcome byte.
    if (in.get<std::uint8_t>() == Failed) {
        const auto code = in.get<std::int32_t>();
        const auto sheet = in.get<std::uint32_t>();
        // Sheet 0 means the limit was passed by all sheets together; a nonzero sheet number is the
        // one sheet that passed it, reported below.
        if (code == TooManyCells && sheet == 0)
            throw SheetError(QStringLiteral("%1: darbgrāmatas lapās kopā ir vairāk nekā %2 šūnu")
                                     .arg(path)
                                     .arg(limits.maxCells));
        if (code == RepeatedSheet)
            throw SheetError(path
                             + QStringLiteral(": fails ir stipri bojāts (lapu sarakstā viena lapa"
                                              " minēta vairākkārt)"));
        if (code == TooManyCells)
            throw SheetError(QStringLiteral("%1: %2. lapā ir vairāk nekā %3 šūnu")
                                     .arg(path)
                                     .arg(sheet)
                                     .arg(limits.maxCells));
        if (code == TooLarge)
            tooLarge(path, limits);
        if (code == CellTooLong) {
            // Only CellTooLong carries three more fields: the 0-based row and column, and the
            // length of the text in characters.
            const auto row = in.get<std::uint32_t>();
            const auto column = in.get<std::uint32_t>();
            const auto characters = in.get<std::uint32_t>();
            throw SheetError(QStringLiteral("%1: %2. lapas šūnā %3 ir pārāk garš teksts "
                                            "(%4 rakstzīmes); tik garu tekstu nevar nolasīt")
                                     .arg(path)
                                     .arg(sheet)
                                     .arg(cellName(row, column))
                                     .arg(characters));
        }
        if (code == Unwalkable)
            throw SheetError(path
                             + QStringLiteral(": fails ir stipri bojāts (tā ierakstus nevar "
                                              "izstaigāt formulu rezultātiem)"));
        // Any remaining code is a FreeXL code. The SheetNames sheet number marks a failure while
        // reading the sheet names, and the message says so.
        fail(sheet == SheetNames ? path + QStringLiteral(" (lapu nosaukumi)") : path, code);
    }
    // The names come first, all of them, before any sheet's code or cells.
    const auto count = in.get<std::uint32_t>();
    for (std::uint32_t i = 0; i < count; ++i)
        m_names << in.text();
    // Each sheet's cells are only stepped over here; selectSheet() decodes the chosen one.
    for (std::uint32_t i = 0; i < count; ++i) {
        SheetAt sheet;
        sheet.code = in.get<std::int32_t>();
        // The offset points just past the code, at the sheet's rows field, which is where
        // selectSheet() starts reading. Sheets that failed record an offset too, so the indexes of
        // m_sheets match those of m_names.
        sheet.offset = in.at();
        m_sheets << sheet;
        if (sheet.code != FREEXL_OK)
            continue;
        const auto rows = in.get<std::uint32_t>();
        const auto columns = in.get<std::uint32_t>();
        // The product is done in 64 bits, so two large uint32 counts cannot wrap. Each sheet's
        // count is checked before its cells are stepped over.
        const std::uint64_t cells = std::uint64_t(rows) * columns;
        if (cells > limits.maxCells)
            throw SheetError(QStringLiteral("%1: %2. lapā ir vairāk nekā %3 šūnu")
                                     .arg(path)
                                     .arg(i + 1)
                                     .arg(limits.maxCells));
        // Each kind is stepped over by its own size: Integer is 8 bytes, Double is 8 bytes, the
        // text kinds are a length and then its bytes, and Empty and Formula carry nothing. An
        // unknown kind byte is a damaged hand-over.
        for (std::uint64_t c = 0; c < cells; ++c) {
            switch (in.get<std::uint8_t>()) {
            case Empty:
                break;
            case Integer:
                in.take(sizeof(std::int64_t));
                break;
            case Double:
                in.take(sizeof(double));
                break;
            case Text:
            case Date:
            case DateTime:
            case Time:
                in.skipText();
                break;
            case Formula:
                break;
            default:
                throw SheetError(path + QStringLiteral(": darblapu lasītāja dati ir bojāti"));
            }
        }
    }
    // Every byte must be consumed, so any data left after the last sheet counts as damage too.
    if (in.at() != m_data.size())
        throw SheetError(path + QStringLiteral(": darblapu lasītāja dati ir bojāti"));
}

Workbook::~Workbook() = default;

void Workbook::selectSheet(int index)
{
    // The index is checked against the names, and the message counts sheets from 1.
    if (index < 0 || index >= m_names.size())
        fail(QStringLiteral("Sheet %1").arg(index + 1), FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
    const SheetAt &sheet = m_sheets.at(index);
    // TooManyCells gets its own message, because freexlReason() would show it only as a number.
    if (sheet.code == stream::TooManyCells)
        throw SheetError(QStringLiteral("%1: pārāk daudz šūnu").arg(m_names.at(index)));
    if (sheet.code != FREEXL_OK)
        fail(m_names.at(index), sheet.code);
    StreamCursor in(m_data, sheet.offset, m_names.at(index));
    const auto rows = in.get<std::uint32_t>();
    const auto columns = in.get<std::uint32_t>();
    // This cannot overflow here, as the constructor already held each sheet's product to maxCells.
    const std::size_t cells = std::size_t(rows) * columns;
    // The sheet is decoded into locals and moved into the members only after every cell has
    // decoded. A formula cell that throws therefore leaves the previously selected sheet, and
    // m_current, as they were.
    std::vector<Slot> cellSlots(cells);
    std::vector<QString> texts(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        Slot &slot = cellSlots[i];
        switch (in.get<std::uint8_t>()) {
        case stream::Integer:
            slot.type = CellType::Integer;
            slot.integer = in.get<std::int64_t>();
            // The text form of each kind is made here once, in the same form Cell::asText() gives,
            // so cellText() costs nothing later.
            texts[i] = QString::number(slot.integer);
            break;
        case stream::Double:
            slot.type = CellType::Double;
            slot.number = in.get<double>();
            texts[i] = plainDecimal(slot.number);
            break;
        case stream::Text:
            slot.type = CellType::Text;
            texts[i] = in.text();
            break;
        case stream::Time:
            slot.type = CellType::Time;
            texts[i] = in.text();
            break;
        case stream::Date:
            slot.type = CellType::Date;
            texts[i] = dayFirst(in.text());
            break;
        case stream::DateTime: {
            slot.type = CellType::DateTime;
            const QString t = in.text();
            texts[i] = dayFirst(t.left(10)) + t.mid(10);
            break;
        }
        case stream::Formula:
            // The row and column are found again from the flat index: with 3 columns, i = 7 gives
            // row 2, column 1, shown as "B3".
            throw SheetError(
                    QStringLiteral("Lapas \"%1\" šūnā %2 ir formula, kuras vērtību nevar nolasīt; "
                                   "saglabājiet lapu ar vērtībām formulu vietā")
                            .arg(m_names.at(index),
                                 cellName(std::uint32_t(i / columns), std::uint32_t(i % columns))));
        // An Empty kind leaves the slot's default Empty type and an empty text.
        default:
            break;
        }
    }
    // All the state is replaced together, only after the decoding has succeeded.
    m_current = index;
    m_rows = rows;
    m_columns = columns;
    m_slots = std::move(cellSlots);
    m_texts = std::move(texts);
}

// This is the row-major position used by both cell() and cellText(). With 3 columns, row 2, column
// 1 gives 7. It throws when no sheet is selected or the cell is outside the sheet.
std::size_t Workbook::index(std::uint32_t row, std::uint32_t column) const
{
    if (m_current < 0)
        fail(QStringLiteral("Cell"), FREEXL_BIFF_UNSELECTED_SHEET);
    if (row >= m_rows || column >= m_columns)
        fail(QStringLiteral("Cell %1,%2").arg(row + 1).arg(column + 1),
             FREEXL_ILLEGAL_CELL_ROW_COL);
    return std::size_t(row) * m_columns + column;
}

// Dates are stored day-first for cellText(), so cell() turns them back into "yyyy-MM-dd", and for
// date-times the time part is kept as it stands.
Cell Workbook::cell(std::uint32_t row, std::uint32_t column) const
{
    const std::size_t i = index(row, column);
    const Slot &slot = m_slots[i];
    Cell cell;
    cell.type = slot.type;
    switch (slot.type) {
    case CellType::Integer:
        cell.integer = slot.integer;
        break;
    case CellType::Double:
        cell.number = slot.number;
        break;
    case CellType::Text:
    case CellType::Time:
        cell.text = m_texts[i];
        break;
    case CellType::Date:
        cell.text = isoDate(m_texts[i]);
        break;
    case CellType::DateTime:
        cell.text = isoDate(m_texts[i].left(10)) + m_texts[i].mid(10);
        break;
    case CellType::Empty:
        break;
    }
    return cell;
}

// The reference points into m_texts and is good only until the next selectSheet() replaces the
// vector.
const QString &Workbook::cellText(std::uint32_t row, std::uint32_t column) const
{
    return m_texts[index(row, column)];
}

} // namespace sheets
