// The workbook scanner of the worksheet reader process on arbitrary bytes, in this process so
// that the sanitizers see every read. The first byte chooses what the rest is: 0, a whole file;
// else the Workbook stream of a compound file that is itself sound, so that the records are
// reached on every run.
#include "platform/sheets/tools/biffscan.h"
#include "tests/support/compoundfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::uint64_t maxCells = 200'000;
    if (data[0] == 0) {
        (void)sheets::scan::scanWorkbook(data + 1, size - 1, maxCells);
        return 0;
    }
    const std::vector<unsigned char> file = testsupport::compoundFile(
            "Workbook", std::vector<unsigned char>(data + 1, data + size));
    (void)sheets::scan::scanWorkbook(file.data(), file.size(), maxCells);
    return 0;
}
