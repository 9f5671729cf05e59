#pragma once

#include <cstdint>

// The form in which the worksheet reader process hands a workbook over (sheetread.cpp writes it,
// sheetreader.cpp checks and reads it). Native byte order: both ends are the same build.
//   Magic, then Failed: int32 FreeXL code, uint32 sheet (1-based, 0: the file, SheetNames)
//   or Read: uint32 sheet count, each name as text, then per sheet an int32 code (0: read) and,
//   when read, uint32 rows, uint32 columns and rows x columns cells: a uint8 kind, Integer:
//   int64, Double: double, the text kinds: text. Text: uint32 length and that many UTF-8 bytes.
namespace sheets::stream {

inline constexpr char Magic[8] = {'C', 'V', 'X', 'L', 'S', '0', '1', '\n'};
enum Outcome : std::uint8_t { Failed = 0, Read = 1 };
enum Kind : std::uint8_t { Empty, Integer, Double, Text, Date, DateTime, Time };
// Codes of our own beside FreeXL's (which are all negative and small).
inline constexpr std::int32_t TooManyCells = -1000;
inline constexpr std::uint32_t SheetNames = 0xFFFFFFFFu;

} // namespace sheets::stream
