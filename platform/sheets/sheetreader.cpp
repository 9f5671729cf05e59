#include "platform/sheets/sheetreader.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <charconv>
#include <cmath>

namespace sheets {

QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("file not found");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("insufficient memory");
    case FREEXL_INVALID_CFBF_HEADER:
        return QStringLiteral("not an Excel 97-2003 workbook (invalid CFBF header)");
    case FREEXL_CFBF_READ_ERROR:
        return QStringLiteral("read error (file truncated?)");
    case FREEXL_CFBF_SEEK_ERROR:
        return QStringLiteral("seek error (file truncated?)");
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("invalid CFBF signature");
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("invalid sector size");
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
        return QStringLiteral("empty FAT chain");
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
        return QStringLiteral("illegal FAT entry");
    case FREEXL_BIFF_INVALID_BOF:
        return QStringLiteral("invalid BIFF BOF record");
    case FREEXL_BIFF_INVALID_SST:
        return QStringLiteral("invalid shared string table");
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
        return QStringLiteral("illegal shared string index");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("no workbook stream");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("no such worksheet");
    case FREEXL_BIFF_UNSELECTED_SHEET:
        return QStringLiteral("no worksheet selected");
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("invalid character");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("unsupported character set");
    case FREEXL_ILLEGAL_CELL_ROW_COL:
        return QStringLiteral("cell outside the worksheet");
    case FREEXL_ILLEGAL_RK_VALUE:
        return QStringLiteral("illegal RK value");
    case FREEXL_INVALID_MINI_STREAM:
        return QStringLiteral("invalid mini stream");
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        return QStringLiteral("illegal mini FAT entry");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("severely damaged file");
    default:
        return QStringLiteral("FreeXL error %1").arg(code);
    }
}

namespace {

[[noreturn]] void fail(const QString &what, int code)
{
    throw SheetError(what + QStringLiteral(": ") + freexlReason(code));
}

// A double as plain decimal text: the shortest digits that read back the same, never an
// exponent, no ".0" on whole numbers.
QString plainDecimal(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    char buffer[400];
    const auto result
            = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString dayFirst(const QString &isoDate)
{
    // "yyyy-MM-dd" -> "dd.MM.yyyy"
    if (isoDate.size() < 10)
        return isoDate;
    return isoDate.mid(8, 2) + QLatin1Char('.') + isoDate.mid(5, 2) + QLatin1Char('.')
           + isoDate.left(4);
}

} // namespace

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
    return QString();
}

Workbook::Workbook(const QString &path, const SheetLimits &limits)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw SheetError(QStringLiteral("%1: %2").arg(path, freexlReason(FREEXL_FILE_NOT_FOUND)));
    if (info.size() > limits.maxFileBytes)
        throw SheetError(
                QStringLiteral("%1: file larger than %2 bytes").arg(path).arg(limits.maxFileBytes));
    const QByteArray local = QFile::encodeName(path);

    // The sizes first, without the cells: FreeXL allocates every declared cell of a sheet.
    {
        const void *probe = nullptr;
        int rc = freexl_open_info(local.constData(), &probe);
        // FreeXL answers some workbooks it cannot parse with success and no handle.
        if (rc == FREEXL_OK && !probe)
            rc = FREEXL_CRAFTED_FILE;
        if (rc != FREEXL_OK) {
            freexl_close(probe);
            fail(path, rc);
        }
        unsigned int count = 0;
        rc = freexl_get_info(probe, FREEXL_BIFF_SHEET_COUNT, &count);
        for (unsigned int i = 0; rc == FREEXL_OK && i < count; ++i) {
            unsigned int rows = 0;
            unsigned short columns = 0;
            // A sheet whose size cannot be read here is judged by the full open.
            if (freexl_select_active_worksheet(probe, static_cast<unsigned short>(i)) != FREEXL_OK
                || freexl_worksheet_dimensions(probe, &rows, &columns) != FREEXL_OK)
                continue;
            if (std::uint64_t(rows) * columns > limits.maxCells) {
                freexl_close(probe);
                throw SheetError(QStringLiteral("%1: sheet %2 has more than %3 cells")
                                         .arg(path)
                                         .arg(i + 1)
                                         .arg(limits.maxCells));
            }
        }
        freexl_close(probe);
        if (rc != FREEXL_OK)
            fail(path, rc);
    }

    const void *handle = nullptr;
    const int rc = freexl_open(local.constData(), &handle);
    if (rc != FREEXL_OK) {
        freexl_close(handle);
        fail(path, rc);
    }
    m_handle = const_cast<void *>(handle);
    unsigned int count = 0;
    int r = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned int i = 0; r == FREEXL_OK && i < count; ++i) {
        const char *name = nullptr;
        r = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
        if (r == FREEXL_OK)
            m_names << QString::fromUtf8(name ? name : "");
    }
    if (r != FREEXL_OK) {
        freexl_close(handle);
        m_handle = nullptr;
        fail(path + QStringLiteral(" (sheet names)"), r);
    }
}

Workbook::~Workbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

void Workbook::selectSheet(int index)
{
    if (index < 0 || index >= m_names.size())
        fail(QStringLiteral("Sheet %1").arg(index + 1), FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
    int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (rc != FREEXL_OK)
        fail(m_names.at(index), rc);
    m_current = index;
    m_rows = rows;
    m_columns = columns;
}

Cell Workbook::cell(std::uint32_t row, std::uint32_t column) const
{
    if (m_current < 0)
        fail(QStringLiteral("Cell"), FREEXL_BIFF_UNSELECTED_SHEET);
    FreeXL_CellValue value;
    const int rc = column > 0xFFFF
                           ? FREEXL_ILLEGAL_CELL_ROW_COL
                           : freexl_get_cell_value(
                                   m_handle, row, static_cast<unsigned short>(column), &value);
    if (rc != FREEXL_OK)
        fail(QStringLiteral("Cell %1,%2").arg(row + 1).arg(column + 1), rc);
    Cell cell;
    switch (value.type) {
    case FREEXL_CELL_INT:
        cell.type = CellType::Integer;
        cell.integer = value.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        cell.type = CellType::Double;
        cell.number = value.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell.type = CellType::Text;
        cell.text = QString::fromUtf8(value.value.text_value ? value.value.text_value : "");
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        cell.type = value.type == FREEXL_CELL_DATE       ? CellType::Date
                    : value.type == FREEXL_CELL_DATETIME ? CellType::DateTime
                                                         : CellType::Time;
        cell.text = QString::fromLatin1(value.value.text_value ? value.value.text_value : "");
        break;
    default:
        break;
    }
    return cell;
}

QString Workbook::cellText(std::uint32_t row, std::uint32_t column) const
{
    return cell(row, column).asText();
}

} // namespace sheets
