#pragma once

// A compound file (the container of an Excel 97-2003 workbook) holding one stream, written as
// Excel lays it out: 512-byte sectors, a stream under 4096 bytes in the mini stream. Plain C++,
// so that the fuzz targets can use it too.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

std::vector<unsigned char> compoundFile(const std::string &streamName,
                                        const std::vector<unsigned char> &stream);

// BIFF8 records for building a workbook stream by hand.
void appendRecord(std::vector<unsigned char> &out,
                  std::uint16_t type,
                  const std::vector<unsigned char> &data);

} // namespace testsupport
