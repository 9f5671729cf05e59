#pragma once

#include <cstdint>

// The form in which the worksheet reader process hands a workbook over (sheetread.cpp writes it,
// sheetreader.cpp checks and reads it). Native byte order: both ends are the same build.
//   Magic, then Failed: int32 FreeXL code, uint32 sheet (1-based, 0: the file, SheetNames)
//   or Read: uint32 sheet count, each name as text, then per sheet an int32 code (0: read) and,
//   when read, uint32 rows, uint32 columns and rows x columns cells: a uint8 kind, Integer:
//   int64, Double: double, the text kinds: text, Formula (a formula whose result cannot be read):
//   nothing. Text: uint32 length and that many UTF-8 bytes. A Failed CellTooLong is followed by
//   uint32 row, uint32 column (0-based) and uint32 characters.
namespace sheets::stream {

inline constexpr char Magic[8] = {'C', 'V', 'X', 'L', 'S', '0', '1', '\n'};
enum Outcome : std::uint8_t { Failed = 0, Read = 1 };
enum Kind : std::uint8_t { Empty, Integer, Double, Text, Date, DateTime, Time, Formula };
// Codes of our own beside FreeXL's (which are all negative and small).
inline constexpr std::int32_t TooManyCells = -1000;
// The hand-over would pass the byte bound the program gives (a few cells that point at one long
// shared text make hundreds of megabytes out of a small file).
inline constexpr std::int32_t TooLarge = -1001;
// A cell's text is longer than FreeXL reads.
inline constexpr std::int32_t CellTooLong = -1002;
// The workbook stream of a compound file cannot be walked for the formula results.
inline constexpr std::int32_t Unwalkable = -1003;
// The workbook's list of sheets names one sheet more than once.
inline constexpr std::int32_t RepeatedSheet = -1004;
inline constexpr std::uint32_t SheetNames = 0xFFFFFFFFu;

} // namespace sheets::stream
