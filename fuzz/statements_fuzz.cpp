// Both bank-statement readers over any bytes, with each direction choice: a line or a clear
// refusal, never a crash or a hang; a line the reader does not refuse holds an amount a bank
// books. The first byte chooses the reader and the direction.
#include "payments/statements/statementamount.h"
#include "payments/statements/statementreaders.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool fidaVista = data[0] & 4;
    const auto choice = payments::statements::Direction(data[0] % 4);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        const auto lines = fidaVista ? payments::statements::readFidaVista(bytes, choice, QString())
                                     : payments::statements::readCamt(bytes, choice, QString());
        for (const auto &line : lines)
            if (line.numurs.size() > 20 || line.konts.size() > 30 || line.klients.size() > 100
                || line.pamats.size() > 200 || line.regnr.size() > 30)
                std::abort();
            else if (!line.summaText && line.refusal.isEmpty()
                     && !payments::statements::amountRefusal(line.summa).isEmpty())
                std::abort();
    } catch (const payments::statements::StatementError &) {
    }
    return 0;
}
