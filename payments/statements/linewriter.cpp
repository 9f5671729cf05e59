#include "payments/statements/linewriter.h"

#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "platform/error.h"

#include <QDateTime>
#include <QStringList>

namespace payments::statements {

int firstKey(const QString &list)
{
    bool ok = false;
    const int key = list.section(QLatin1Char('|'), 0, 0).trimmed().toInt(&ok);
    return ok ? key : 0;
}

QString partsText(const std::vector<Part> &parts)
{
    QString out;
    for (const Part &p : parts) {
        out += QString::number(p.client) + QLatin1Char(':') + QString::number(p.amount, 'f', 2);
        if (p.invoices) {
            QStringList keys;
            for (int key : *p.invoices)
                keys << QString::number(key);
            out += QLatin1Char(':') + keys.join(QLatin1Char(','));
        }
        out += QLatin1Char('|');
    }
    return out;
}

std::vector<Part> partsOf(const QString &text)
{
    std::vector<Part> parts;
    for (const QString &item : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList fields = item.split(QLatin1Char(':'));
        Part part{fields.value(0).toInt(), fields.value(1).toDouble(), std::nullopt};
        if (fields.size() > 2) {
            part.invoices.emplace();
            for (const QString &key : fields[2].split(QLatin1Char(','), Qt::SkipEmptyParts))
                part.invoices->push_back(key.toInt());
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

LineWriter::LineWriter(core::TMainFormDati &session)
    : m_session(session)
    , m_tran(session.CORVANTIS_DB_TRAN)
    , m_rules(session)
    , m_log(session, true)
    , m_client(m_tran, "SELECT ISKLIENTS FROM O_PAVOUT_HD WHERE ISN=:ISN")
    , m_addHeader(m_tran,
                  fb::Sql("INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                          "PARPALIKUMS, ISAPMAKSVEIDS, IZRAKSTA_RINDA, IZRAKSTA_DALAS, "
                          "IZRAKSTA_DALA) VALUES (:ISKLIENTS, :SUMMA, :NUMURS, :DATUMS, 0, "
                          ":ISAPMAKSVEIDS, :IZRAKSTA_RINDA, :IZRAKSTA_DALAS, :IZRAKSTA_DALA) "
                          "RETURNING ISN"))
    , m_headerSums(m_tran,
                   "UPDATE O_APMAKS_HD SET SUMMA=:SUMMA, "
                   "PARPALIKUMS=:PARPALIKUMS WHERE ISN=:ISN")
{}

bool LineWriter::dayOpen(const QDate &date)
{
    auto it = m_openDays.constFind(date);
    if (it == m_openDays.constEnd())
        it = m_openDays.insert(date, core::IsDayOpen(m_session, date));
    return *it;
}

void LineWriter::closeHeader(int header, double allocated, double rest)
{
    m_headerSums.exec({{QStringLiteral("SUMMA"), allocated},
                       {QStringLiteral("PARPALIKUMS"), rest},
                       {QStringLiteral("ISN"), header}});
}

std::vector<Run> LineWriter::runs(const QString &invoices)
{
    std::vector<Run> out;
    QString list = invoices;
    do {
        const int cut = list.indexOf(QLatin1Char('|'));
        const int key = firstKey(list);
        // A list without a final "|": its tail is the last key.
        list = cut < 0 ? QString() : list.mid(cut + 1);
        int client = 0;
        if (key > 0) {
            m_client.setParam(QStringLiteral("ISN"), key);
            m_client.open();
            client = m_client.eof() ? 0 : m_client.field(0).asInt();
            m_client.close();
        }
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
            closeHeader(header, allocated, 0);
            written.back().amount = allocated;
        }
        const int payer = runs[r].client != 0 ? runs[r].client : firstKey(line.clients);
        if (payer <= 0)
            throw platform::Error(QStringLiteral("Nav izvēlēts klients !!!"));
        const int ordinal = r < ordinals.size() ? ordinals[r] : 0;
        m_addHeader.exec(
                {{QStringLiteral("ISKLIENTS"), payer},
                 {QStringLiteral("SUMMA"), rest},
                 {QStringLiteral("NUMURS"), line.number.left(20)},
                 {QStringLiteral("DATUMS"), day},
                 {QStringLiteral("ISAPMAKSVEIDS"), line.type},
                 {QStringLiteral("IZRAKSTA_RINDA"),
                  line.identity.isEmpty() ? QStringLiteral("") : line.identity},
                 {QStringLiteral("IZRAKSTA_DALAS"), parts},
                 {QStringLiteral("IZRAKSTA_DALA"), ordinal > 0 ? QVariant(ordinal) : QVariant()}});
        header = m_addHeader.field(0).asInt();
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
            if (part > 0)
                written.back().invoices->push_back(key);
            rest -= part;
            allocated += part;
        }
    }
    closeHeader(header, allocated, rest);
    written.back().amount = allocated + rest;
    return written;
}

} // namespace payments::statements
