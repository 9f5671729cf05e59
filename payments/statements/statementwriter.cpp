#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "core/ui/numberfield.h"
#include "payments/received/paymentrules.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "reference/clients/clientextras.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace payments::statements {

namespace {

// The text before the first "|" as a key, 0 when it is none.
int firstKey(const QString &list)
{
    bool ok = false;
    const int key = list.section(QLatin1Char('|'), 0, 0).trimmed().toInt(&ok);
    return ok ? key : 0;
}

// The statements of a save, prepared once for all its lines.
class LineWriter
{
public:
    explicit LineWriter(core::TMainFormDati &session)
        : m_session(session)
        , m_tran(session.CORVANTIS_DB_TRAN)
        , m_rules(session)
        , m_log(session, true)
        , m_client(m_tran, "SELECT ISKLIENTS FROM O_PAVOUT_HD WHERE ISN=:ISN")
        , m_addHeader(m_tran,
                      "INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                                     "PARPALIKUMS, ISAPMAKSVEIDS) VALUES (:ISKLIENTS, :SUMMA, "
                                     ":NUMURS, :DATUMS, 0, :ISAPMAKSVEIDS) RETURNING ISN")
        , m_headerSums(m_tran,
                       "UPDATE O_APMAKS_HD SET SUMMA=:SUMMA, "
                                      "PARPALIKUMS=:PARPALIKUMS WHERE ISN=:ISN")
    {}

    // False when the day is locked (nothing written).
    bool write(const StatementPayment &line, bool commitRetaining);
    bool dayOpen(const QDate &date);

private:
    void closeHeader(int header, double allocated, double rest);

    core::TMainFormDati &m_session;
    fb::Transaction &m_tran;
    PaymentRules m_rules;
    core::OperationLog m_log;
    fb::Query m_client;
    fb::Query m_addHeader;
    fb::Query m_headerSums;
    QHash<QDate, bool> m_openDays; // a statement spans a few days
};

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

bool LineWriter::write(const StatementPayment &line, bool commitRetaining)
{
    if (!dayOpen(line.date))
        return false;
    if (line.type <= 0)
        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
    requireMoneyAmount(line.amount);
    m_tran.startIfNeeded();
    fb::ChangeUnit unit(m_tran);
    const PaymentStamp stamp{line.date, line.number, line.type};
    const QDateTime day(line.date, QTime(0, 0));
    double rest = line.amount;
    int headerClient = 0;
    int header = 0;
    double allocated = 0;
    QString list = line.invoices;
    do {
        const int cut = list.indexOf(QLatin1Char('|'));
        const int key = firstKey(list);
        // A list without a final "|": its tail is the last key.
        list = cut < 0 ? QString() : list.mid(cut + 1);
        int invoiceClient = 0;
        if (key > 0) {
            m_client.setParam(QStringLiteral("ISN"), key);
            m_client.open();
            invoiceClient = m_client.eof() ? 0 : m_client.field(0).asInt();
            m_client.close();
        }
        if (headerClient == 0 || headerClient != invoiceClient) {
            // A header's sum is what was allocated to it; only the last keeps the rest.
            if (header != 0)
                closeHeader(header, allocated, 0);
            headerClient = invoiceClient;
            const int payer = invoiceClient != 0 ? invoiceClient : firstKey(line.clients);
            if (payer <= 0)
                throw platform::Error(QStringLiteral("Nav izvēlēts klients !!!"));
            m_addHeader.exec({{QStringLiteral("ISKLIENTS"), payer},
                              {QStringLiteral("SUMMA"), rest},
                              {QStringLiteral("NUMURS"), line.number.left(20)},
                              {QStringLiteral("DATUMS"), day},
                              {QStringLiteral("ISAPMAKSVEIDS"), line.type}});
            header = m_addHeader.field(0).asInt();
            m_log.write(QStringLiteral("J"),
                        line.number,
                        QStringLiteral("O_APMAKS"),
                        QString(),
                        header,
                        day);
            allocated = 0;
        }
        if (key > 0) {
            const double part = m_rules.PayInvoicePart(key, header, rest, stamp);
            rest -= part;
            allocated += part;
        }
    } while (!list.isEmpty());
    closeHeader(header, allocated, rest);
    unit.commit(commitRetaining);
    return true;
}

void showLockedDay()
{
    platform::dialogs().message(QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!"));
}

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A statement line as the save's messages name it.
QString lineText(const StatementLine &l)
{
    return QStringLiteral("Klients : ") + l.klients + QStringLiteral(" Datums: ")
           + dayText(l.datums) + QStringLiteral(" Numurs: ") + l.numurs + QStringLiteral(" Summa: ")
           + core::moneyText(l.summa);
}

// The payments already written for the bank lines of a statement, read once. A bank line is
// written as one header for each client it paid, all with its number and date, one after
// another, and their amounts add up to its own; so a line is recognised however it was split
// and whichever client it went to.
class WrittenLines
{
public:
    WrittenLines(fb::Transaction &tran, const std::vector<ImportLine> &lines)
    {
        QDate first, last;
        for (const ImportLine &item : lines) {
            const QDate d = item.line.datums;
            if (!d.isValid())
                continue;
            if (!first.isValid() || d < first)
                first = d;
            if (!last.isValid() || d > last)
                last = d;
        }
        if (!first.isValid())
            return;
        fb::Query q(tran,
                    "SELECT NUMURS, CAST(DATUMS AS DATE), COALESCE(SUMMA,0)"
                                   "+COALESCE(PARPALIKUMS,0) FROM O_APMAKS_HD WHERE DATUMS>=:NO "
                                   "AND DATUMS<:LIDZ ORDER BY ISN");
        q.setParams({{QStringLiteral("NO"), QDateTime(first, QTime(0, 0))},
                     {QStringLiteral("LIDZ"), QDateTime(last.addDays(1), QTime(0, 0))}});
        for (const fb::Query &row : q.rows())
            m_headers[{row.field(0).asString(), row.field(1).asDate()}].push_back(
                    {row.field(2).asDouble()});
    }

    // Whether the line was written; each run of headers answers for one line only.
    bool take(const StatementLine &line)
    {
        const auto it = m_headers.find({line.numurs.left(20), line.datums});
        if (it == m_headers.end())
            return false;
        std::vector<Header> &headers = *it;
        // A line's invoice list holds at most a hundred keys, so as many headers.
        constexpr std::size_t MaxRun = 100;
        for (std::size_t from = 0; from < headers.size(); ++from) {
            double sum = 0;
            for (std::size_t to = from;
                 to < headers.size() && to - from < MaxRun && !headers[to].taken;
                 ++to) {
                sum += headers[to].total;
                if (std::abs(sum - line.summa) < 0.005) {
                    for (std::size_t k = from; k <= to; ++k)
                        headers[k].taken = true;
                    return true;
                }
            }
        }
        return false;
    }

private:
    struct Header
    {
        double total = 0;
        bool taken = false;
    };
    QHash<std::pair<QString, QDate>, std::vector<Header>> m_headers;
};

void showLineFailure(const StatementLine &l, const std::exception &e)
{
    platform::dialogs().message(QStringLiteral("Apmaksu izdarīt neizdevās !!! ") + lineText(l)
                                + QLatin1Char('\n') + platform::errorMessage(e));
}

void showLockedDays(const QMap<QDate, int> &locked)
{
    QString text = QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!");
    for (auto it = locked.cbegin(); it != locked.cend(); ++it)
        text += QLatin1Char('\n') + dayText(it.key())
                + QStringLiteral(" (rindu skaits: %1)").arg(it.value());
    platform::dialogs().message(text);
}

// One question for every line already entered, No (skip them) as the default.
bool askToEnterAgain(const std::vector<ImportLine> &lines, const std::vector<bool> &entered)
{
    constexpr int Listed = 10;
    QString text = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    int count = 0;
    double sum = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!entered[i])
            continue;
        if (++count <= Listed)
            text += QLatin1Char('\n') + lineText(lines[i].line);
        sum += lines[i].line.summa;
    }
    if (count > Listed)
        text += QStringLiteral("\n... un vēl %1").arg(count - Listed);
    text += QStringLiteral("\nJau ievadītas rindas: %1, summa kopā: %2")
                    .arg(count)
                    .arg(core::moneyText(sum))
            + QStringLiteral("\nVai tiešām vēlaties dublēt ?");
    return platform::dialogs().question(text, QString(), platform::DefaultButton::No);
}

} // namespace

bool WriteStatementPayment(core::TMainFormDati &session, const StatementPayment &line)
{
    LineWriter writer(session);
    return writer.write(line, true);
}

bool saveStatementLine(core::TMainFormDati &session, const StatementPayment &line)
{
    try {
        if (WriteStatementPayment(session, line))
            return true;
        showLockedDay();
    } catch (const std::exception &e) {
        fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
        if (tran.active())
            tran.rollbackRetaining();
        platform::dialogs().message(QStringLiteral("Apmaksu izdarīt neizdevās !!! ")
                                    + platform::errorMessage(e));
    }
    return false;
}

int SaveResult::count(LineResult result) const
{
    return int(std::count(lines.begin(), lines.end(), result));
}

QString saveSummary(const SaveResult &result)
{
    const int refused = result.count(LineResult::Refused);
    QString text = QStringLiteral("Saglabātas apmaksas: %1 no %2\nIzlaistas (jau ievadītas): "
                                  "%3\nAtteiktas: %4")
                           .arg(result.count(LineResult::Saved))
                           .arg(result.lines.size())
                           .arg(result.count(LineResult::Skipped))
                           .arg(refused);
    if (refused > 0)
        text += QStringLiteral("\nAtteiktās rindas palika sarakstā: tās var labot un saglabāt "
                               "vēlreiz.");
    return text;
}

SaveResult saveStatementList(core::TMainFormDati &session,
                             const std::vector<ImportLine> &lines,
                             const std::function<void(int done, int total)> &progress)
{
    constexpr int LinesPerCommit = 1000;
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query client(tran,
                     "SELECT N_KLIENTS.ISN, N_KLIENTS.BANKAS_KONTS, "
                                    "N_KLIENTS.PAPILDKONTI FROM N_KLIENTS WHERE "
                                    "N_KLIENTS.ISN=:ISKLIENTS");
    fb::Query learn(tran,
                    "UPDATE N_KLIENTS SET PAPILDKONTI=:PAPILDKONTI WHERE "
                                   "N_KLIENTS.ISN=:ISKLIENTS");
    LineWriter writer(session);
    const std::size_t total = lines.size();
    SaveResult result;
    result.lines.assign(total, LineResult::Refused);
    std::size_t firstUncommitted = 0; // the lines from here on are lost with the transaction
    int uncommitted = 0;
    const auto commitDone = [&] {
        if (tran.active())
            tran.commitRetaining();
        uncommitted = 0;
    };

    // Asked and said before anything is written, so no dialog waits while lines are held.
    std::vector<bool> locked(total, false), entered(total, false);
    QMap<QDate, int> lockedDays;
    bool anyEntered = false;
    {
        WrittenLines written(tran, lines);
        for (std::size_t i = 0; i < total; ++i) {
            const StatementLine &l = lines[i].line;
            if (!writer.dayOpen(l.datums)) {
                locked[i] = true;
                ++lockedDays[l.datums];
            } else if (written.take(l)) {
                entered[i] = true;
                anyEntered = true;
            }
        }
    }
    if (!lockedDays.isEmpty())
        showLockedDays(lockedDays);
    const bool enterAgain = anyEntered && askToEnterAgain(lines, entered);

    int done = 0;
    try {
        for (std::size_t i = 0; i < total; ++i) {
            const ImportLine &item = lines[i];
            const StatementLine &l = item.line;
            if (uncommitted >= LinesPerCommit) {
                commitDone();
                firstUncommitted = i;
            }
            tran.startIfNeeded();
            const int key = firstKey(l.isKlientLine);
            if (!l.konts.isEmpty() && key > 0) {
                client.setParam(QStringLiteral("ISKLIENTS"), key);
                client.open();
                if (!client.eof() && client.field(0).asInt() >= 1) {
                    const QString own = client.field(1).asString();
                    const QString extra = client.field(2).asString();
                    client.close();
                    if (own != l.konts && !reference::holdsExtraAccount(extra, l.konts)
                        && reference::isStorableExtraAccount(l.konts)) {
                        learn.exec({{QStringLiteral("PAPILDKONTI"),
                                     reference::addExtraAccount(extra, 1, l.konts)},
                                    {QStringLiteral("ISKLIENTS"), key}});
                        ++uncommitted;
                    }
                } else {
                    client.close();
                }
            }
            if (entered[i] && !enterAgain) {
                result.lines[i] = LineResult::Skipped;
            } else if (!locked[i]) {
                try {
                    if (writer.write({l.numurs,
                                      l.isRekini,
                                      item.type,
                                      l.summa,
                                      l.datums,
                                      l.isKlientLine},
                                     false)) {
                        result.lines[i] = LineResult::Saved;
                        ++uncommitted;
                    }
                } catch (const std::exception &e) {
                    // The line's own unit has taken it back; the lines before it are committed
                    // before the message. A unit that could not even be taken back has lost the
                    // transaction's work: those lines are not saved, and the save stops there.
                    if (tran.active()) {
                        commitDone();
                        firstUncommitted = i + 1;
                    } else {
                        for (std::size_t k = firstUncommitted; k < i; ++k)
                            if (result.lines[k] == LineResult::Saved)
                                result.lines[k] = LineResult::Refused;
                    }
                    showLineFailure(l, e);
                    if (!tran.active())
                        return result;
                }
            }
            if (progress)
                progress(++done, int(total));
        }
    } catch (const std::exception &) {
        // A failed statement undid only itself: what was written before stays.
        commitDone();
        throw;
    }
    commitDone();
    return result;
}

} // namespace payments::statements
