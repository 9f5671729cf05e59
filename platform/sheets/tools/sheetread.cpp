// corvantis-sheetread FILE MAXCELLS MAXBYTES: reads an .xls with FreeXL and writes every sheet's
// cells to standard output in the compact form that sheets::Workbook decodes, at most MAXBYTES of
// it; formula cells get the results stored with them, which FreeXL leaves out. FreeXL runs here, in
// a process of its own, because damaged workbooks can make it read and write outside its buffers;
// whatever happens to this process, the program only sees bytes it checks or a failed child.
#include "platform/sheets/sheetstream.h"
#include "platform/sheets/tools/biffscan.h"

#include <freexl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

std::string out;

void put(const void *data, std::size_t size)
{
    out.append(static_cast<const char *>(data), size);
}
template<typename T>
void put(T value)
{
    put(&value, sizeof value);
}

void putText(const char *text)
{
    const std::uint32_t length = text ? std::uint32_t(std::strlen(text)) : 0;
    put(length);
    put(text ? text : "", length);
}

void putTime(const char *text)
{
    putText(text ? sheets::scan::freexlTimeText(text).c_str() : nullptr);
}

void putDate(const char *text)
{
    putText(text ? sheets::scan::freexlTimeText(sheets::scan::freexlDateText(text)).c_str()
                 : nullptr);
}

int finish()
{
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0
                   ? 0
                   : 3;
}

void startFailure(std::int32_t code, std::uint32_t sheet)
{
    out.assign(sheets::stream::Magic, sizeof sheets::stream::Magic);
    put(std::uint8_t(sheets::stream::Failed));
    put(code);
    put(sheet);
}

int failure(std::int32_t code, std::uint32_t sheet)
{
    startFailure(code, sheet);
    return finish();
}

void putFormula(const sheets::scan::FormulaCell &cell)
{
    put(cell.kind);
    switch (cell.kind) {
    case sheets::stream::Integer:
        put(cell.integer);
        break;
    case sheets::stream::Double:
        put(cell.number);
        break;
    case sheets::stream::Text:
    case sheets::stream::Date:
    case sheets::stream::DateTime:
    case sheets::stream::Time:
        put(std::uint32_t(cell.text.size()));
        put(cell.text.data(), cell.text.size());
        break;
    default:
        break;
    }
}

// Whatever a file makes FreeXL or the scan allocate stays within what the bounds allow, with a
// wide margin: the file and the stream copied from it, the cells FreeXL and the scan hold, and the
// hand-over as it grows. A bound already lower is kept.
void boundAddressSpace(const char *path, std::uint64_t maxCells, std::uint64_t maxBytes)
{
    struct stat file
    {
    };
    const std::uint64_t fileBytes = ::stat(path, &file) == 0 ? std::uint64_t(file.st_size) : 0;
    constexpr std::uint64_t base = 256ull << 20;
    constexpr std::uint64_t ceiling = 64ull << 30;
    const auto clamp = [](std::uint64_t n, std::uint64_t factor) {
        return n > ceiling / factor ? ceiling : n * factor;
    };
    const std::uint64_t bound = std::min(
            ceiling, base + clamp(fileBytes, 4) + clamp(maxCells, 128) + clamp(maxBytes, 4));
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > bound)
        limit.rlim_cur = rlim_t(bound);
    ::setrlimit(RLIMIT_AS, &limit);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::uint64_t maxCells = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t maxBytes = std::strtoull(argv[3], nullptr, 10);
    boundAddressSpace(argv[1], maxCells, maxBytes);

    // FreeXL would give up on the whole workbook (or read past a record) for a long text.
    const sheets::scan::WorkbookScan scan = sheets::scan::scanWorkbook(argv[1], maxCells);
    if (scan.refused)
        return failure(scan.refused, 0);
    if (scan.longText.found) {
        startFailure(sheets::stream::CellTooLong, scan.longText.sheet);
        put(scan.longText.row);
        put(scan.longText.column);
        put(scan.longText.characters);
        return finish();
    }

    // The sizes first, without the cells: FreeXL allocates every declared cell of a sheet.
    const void *probe = nullptr;
    int rc = freexl_open_info(argv[1], &probe);
    // FreeXL answers some workbooks it cannot parse with success and no handle.
    if (rc == FREEXL_OK && !probe)
        rc = FREEXL_CRAFTED_FILE;
    if (rc != FREEXL_OK)
        return failure(rc, 0);
    unsigned int count = 0;
    rc = freexl_get_info(probe, FREEXL_BIFF_SHEET_COUNT, &count);
    // Counted over every sheet: FreeXL holds all of them at once.
    std::uint64_t cells = 0;
    for (unsigned int i = 0; rc == FREEXL_OK && i < count; ++i) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        // A sheet whose size cannot be read here is judged by the full open.
        if (freexl_select_active_worksheet(probe, static_cast<unsigned short>(i)) != FREEXL_OK
            || freexl_worksheet_dimensions(probe, &rows, &columns) != FREEXL_OK)
            continue;
        if (std::uint64_t(rows) * columns > maxCells)
            return failure(sheets::stream::TooManyCells, i + 1);
        cells += std::uint64_t(rows) * columns;
        if (cells > maxCells)
            return failure(sheets::stream::TooManyCells, 0);
    }
    freexl_close(probe);
    if (rc != FREEXL_OK)
        return failure(rc, 0);

    const void *handle = nullptr;
    rc = freexl_open(argv[1], &handle);
    if (rc == FREEXL_OK && !handle)
        rc = FREEXL_CRAFTED_FILE;
    if (rc != FREEXL_OK)
        return failure(rc, 0);
    rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    if (rc != FREEXL_OK)
        return failure(rc, 0);
    // Without the walk, formula cells would read as empty.
    if (scan.compound && !scan.read)
        return failure(sheets::stream::Unwalkable, 0);
    out.assign(sheets::stream::Magic, sizeof sheets::stream::Magic);
    put(std::uint8_t(sheets::stream::Read));
    put(std::uint32_t(count));
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        rc = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
        if (rc != FREEXL_OK)
            return failure(rc, sheets::stream::SheetNames);
        putText(name);
    }
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(i));
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(handle, &rows, &columns);
        if (rc == FREEXL_OK && std::uint64_t(rows) * columns > maxCells)
            rc = sheets::stream::TooManyCells;
        const std::size_t start = out.size();
        put(std::int32_t(rc));
        if (rc != FREEXL_OK)
            continue;
        put(std::uint32_t(rows));
        put(std::uint32_t(columns));
        std::unordered_map<std::uint64_t, const sheets::scan::FormulaCell *> formulas;
        if (i < scan.formulas.size())
            for (const sheets::scan::FormulaCell &f : scan.formulas[i])
                formulas.emplace((std::uint64_t(f.row) << 32) | f.column, &f);
        for (unsigned int r = 0; r < rows && rc == FREEXL_OK; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                if (out.size() > maxBytes)
                    return failure(sheets::stream::TooLarge, i + 1);
                FreeXL_CellValue value;
                rc = freexl_get_cell_value(handle, r, c, &value);
                if (rc != FREEXL_OK)
                    break;
                if (value.type == FREEXL_CELL_NULL && !formulas.empty()) {
                    const auto f = formulas.find((std::uint64_t(r) << 32) | c);
                    if (f != formulas.end()) {
                        putFormula(*f->second);
                        continue;
                    }
                }
                switch (value.type) {
                case FREEXL_CELL_INT:
                    put(std::uint8_t(sheets::stream::Integer));
                    put(std::int64_t(value.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    put(std::uint8_t(sheets::stream::Double));
                    put(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    put(std::uint8_t(sheets::stream::Text));
                    putText(value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    put(std::uint8_t(sheets::stream::Date));
                    putDate(value.value.text_value);
                    break;
                case FREEXL_CELL_DATETIME:
                    put(std::uint8_t(sheets::stream::DateTime));
                    putDate(value.value.text_value);
                    break;
                case FREEXL_CELL_TIME:
                    put(std::uint8_t(sheets::stream::Time));
                    putTime(value.value.text_value);
                    break;
                default:
                    put(std::uint8_t(sheets::stream::Empty));
                    break;
                }
            }
        if (rc != FREEXL_OK) {
            // The sheet's cells cannot all be read: it is kept as a sheet that fails when chosen.
            out.resize(start);
            put(std::int32_t(rc));
        }
    }
    freexl_close(handle);
    if (out.size() > maxBytes)
        return failure(sheets::stream::TooLarge, count);
    return finish();
}
