// The worksheet reader on arbitrary bytes: a file FreeXL opens, every sheet and cell read as text.
#include "platform/sheets/sheetreader.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.flush();
    try {
        sheets::SheetLimits limits;
        limits.maxCells = 200'000;
        // Low enough that inputs which repeat one long text reach it quickly.
        limits.maxReadBytes = 8 * 1024 * 1024;
        sheets::Workbook book(file.fileName(), limits);
        for (int s = 0; s < book.sheetCount(); ++s) {
            book.selectSheet(s);
            for (std::uint32_t r = 0; r < book.rows(); ++r)
                for (std::uint32_t c = 0; c < book.columns(); ++c)
                    (void)book.cellText(r, c);
        }
    } catch (const sheets::SheetError &) {
    }
    return 0;
}
