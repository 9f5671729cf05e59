// libFuzzer target for the report layout reader: read, write back, read again.
#include "platform/report/error.h"
#include "platform/report/layoutfile.h"
#include "platform/report/report.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    try {
        const auto report = report::layoutFromXml(
                QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        const QByteArray written = report::layoutToXml(*report);
        // What was read is written so that it reads back the same.
        if (report::layoutToXml(*report::layoutFromXml(written)) != written)
            std::abort();
    } catch (const report::Error &) {
        // A refusal is the right answer to a bad file.
    }
    return 0;
}
