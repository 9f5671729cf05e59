/*
 * Turns one statement line into payment headers. runs() splits the line's invoice key list into
 * runs of consecutive invoices that share a client. writeRuns() writes one header per run through
 * the shared HeaderStore, and PaymentRules pays each invoice from what remains of the line's
 * amount. dayOpen() caches each day's answer, so the lock check runs once per day across all the
 * lines of a save.
 */
#include "payments/statements/linewriter.h"

#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "platform/error.h"

#include <QDateTime>
#include <QStringList>

namespace payments::statements {

LineWriter::LineWriter(core::TMainFormDati &session)
    : m_session(session)
    , m_rules(session)
    , m_log(session, true)
    , m_store(session.CORVANTIS_DB_TRAN)
{}

bool LineWriter::dayOpen(const QDate &date)
{
    auto it = m_openDays.constFind(date);
    if (it == m_openDays.constEnd())
        it = m_openDays.insert(date, core::IsDayOpen(m_session, date));
    return *it;
}

std::vector<Run> LineWriter::runs(const QString &invoices)
{
    std::vector<Run> out;
    QString list = invoices;
    // The do-while makes one pass even for an empty list, so that list still yields one run.
    do {
        const int cut = list.indexOf(QLatin1Char('|'));
        const int key = firstKey(list);
        // A list without a final "|": its tail is the last key.
        list = cut < 0 ? QString() : list.mid(cut + 1);
        const int client = key > 0 ? m_store.invoiceClient(key) : 0;
        // A run whose client is 0 is never extended, so each invoice of no client stands alone.
        // Example: keys 12|15|30| with clients 7, 7 and 9 give runs 7:[12,15] and 9:[30].
        if (out.empty() || out.back().client == 0 || out.back().client != client)
            out.push_back({client, {}});
        out.back().invoices.push_back(key);
    } while (!list.isEmpty());
    return out;
}

std::vector<Part> LineWriter::writeRuns(const StatementPayment &line,
                                        const std::vector<Run> &runs,
                                        const std::vector<int> &ordinals,
                                        int parts)
{
    const PaymentStamp stamp{line.date, line.number, line.type};
    const QDateTime day(line.date, QTime(0, 0));
    std::vector<Part> written;
    double rest = line.amount;
    int header = 0;
    double allocated = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // A header's sum is what was allocated to it; only the last keeps the rest.
        if (header != 0) {
            // Before the next header opens, the previous one is closed at exactly what its
            // invoices took. Example: amount 100 with runs paying 60 then 30 gives headers of 60
            // and 40 (30 paid, 10 left over).
            m_store.setSums(header, allocated, 0);
            written.back().amount = allocated;
        }
        const int payer = runs[r].client != 0 ? runs[r].client : firstKey(line.clients);
        if (payer <= 0)
            throw platform::Error(QStringLiteral("Nav izvēlēts klients !!!"));
        const int ordinal = r < ordinals.size() ? ordinals[r] : 0;
        // Each header opens with the whole remaining amount; its final sums are set once its run
        // is done.
        header = m_store.addHeader(line, payer, rest, parts, ordinal);
        m_log.write(QStringLiteral("J"),
                    line.number,
                    QStringLiteral("O_APMAKS"),
                    QString(),
                    header,
                    day);
        allocated = 0;
        written.push_back({payer, 0, std::vector<int>()});
        for (int key : runs[r].invoices) {
            if (key <= 0)
                continue;
            const double part = m_rules.PayInvoicePart(key, header, rest, stamp);
            // Only invoices that took a share are listed under the header.
            if (part > 0)
                written.back().invoices->push_back(key);
            rest -= part;
            allocated += part;
        }
    }
    m_store.setSums(header, allocated, rest);
    written.back().amount = allocated + rest;
    return written;
}

} // namespace payments::statements
