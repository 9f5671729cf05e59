#pragma once

// What FreeXL does not give, read from the workbook stream itself: the stored results of
// formula cells, and shared texts too long for FreeXL (it reads a text spread over at most two
// records and gives up on the whole workbook otherwise).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sheets::scan {

struct FormulaCell
{
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::uint8_t kind = 0; // a sheets::stream::Kind; Formula when the result cannot be read
    double number = 0;     // Double
    std::int64_t integer = 0;
    std::string text; // UTF-8: Text, and the date kinds as FreeXL writes them
};

struct LongText
{
    bool found = false;
    std::uint32_t sheet = 0; // 1-based
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::uint32_t characters = 0;
};

struct WorkbookScan
{
    bool compound = false; // a compound file (else a bare BIFF 2-4 stream, not scanned)
    bool read = false;     // the workbook stream was found and walked
    std::vector<std::vector<FormulaCell>> formulas; // per sheet, in workbook order
    LongText longText; // the first cell holding a text FreeXL cannot read
    // A sheets::stream code when the workbook is refused before FreeXL sees it: a sheet listed
    // twice, more formula cells in all sheets than the bound, sheets whose records overlap.
    std::int32_t refused = 0;
};

// At most `maxCells` formula cells are kept, counted over every sheet.
WorkbookScan scanWorkbook(const char *path, std::uint64_t maxCells);
WorkbookScan scanWorkbook(const unsigned char *data, std::size_t size, std::uint64_t maxCells);

// The text FreeXL gives a date or date-time cell ("YYYY-MM-DD", a time may follow) with the
// workbook's day: FreeXL counts every fourth year a leap year, so from 1 March 2100 on it is a
// day early for each century year that is none (2100, 2200, 2300, 2500 ...).
std::string freexlDateText(const std::string &text);
// The text FreeXL gives a time or date-time cell with its time kept in its day: from 23:59:59.5
// on FreeXL rounds to "24:00:00", which is no time of that day; it reads "23:59:59".
std::string freexlTimeText(const std::string &text);

} // namespace sheets::scan
