#pragma once

// What FreeXL does not give, read from the workbook stream itself: the stored results of
// formula cells, and shared texts too long for FreeXL (it reads a text spread over at most two
// records and gives up on the whole workbook otherwise).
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
};

WorkbookScan scanWorkbook(const char *path);

} // namespace sheets::scan
