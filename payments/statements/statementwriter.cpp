#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "payments/received/paymentrules.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "reference/clients/clientextras.h"

#include <QDateTime>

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
        , m_client(m_tran, QStringLiteral("SELECT ISKLIENTS FROM O_PAVOUT_HD WHERE ISN=:ISN"))
        , m_addHeader(m_tran,
                      QStringLiteral("INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                                     "PARPALIKUMS, ISAPMAKSVEIDS) VALUES (:ISKLIENTS, :SUMMA, "
                                     ":NUMURS, :DATUMS, 0, :ISAPMAKSVEIDS) RETURNING ISN"))
        , m_headerSums(m_tran,
                       QStringLiteral("UPDATE O_APMAKS_HD SET SUMMA=:SUMMA, "
                                      "PARPALIKUMS=:PARPALIKUMS WHERE ISN=:ISN"))
    {}

    // False when the day is locked (nothing written).
    bool write(const StatementPayment &line, bool commitRetaining);

private:
    bool dayOpen(const QDate &date);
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
    RequireMoneyAmount(line.amount);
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

void showLineFailure(const std::exception &e)
{
    platform::dialogs().message(QStringLiteral("Apmaksu izdarīt neizdevās !!! ")
                                + platform::errorMessage(e));
}

void showLockedDay()
{
    platform::dialogs().message(QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!"));
}

} // namespace

bool WriteStatementPayment(core::TMainFormDati &session, const StatementPayment &line)
{
    LineWriter writer(session);
    return writer.write(line, true);
}

bool SaveStatementLine(core::TMainFormDati &session, const StatementPayment &line)
{
    try {
        if (WriteStatementPayment(session, line))
            return true;
        showLockedDay();
    } catch (const std::exception &e) {
        fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
        if (tran.active())
            tran.rollbackRetaining();
        showLineFailure(e);
    }
    return false;
}

void SaveStatementList(core::TMainFormDati &session,
                       const std::vector<ImportLine> &lines,
                       const std::function<void(int done, int total)> &progress)
{
    constexpr int LinesPerCommit = 1000;
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query duplicate(tran,
                        QStringLiteral("SELECT O_APMAKS_HD.ISN FROM O_APMAKS_HD WHERE "
                                       "O_APMAKS_HD.DATUMS=:DATUMS AND "
                                       "O_APMAKS_HD.ISKLIENTS=:ISKLIENTS AND "
                                       "ABS(COALESCE(O_APMAKS_HD.SUMMA,0)+COALESCE(O_APMAKS_HD."
                                       "PARPALIKUMS,0) - :SUMMA) < 0.005"));
    fb::Query client(tran,
                     QStringLiteral("SELECT N_KLIENTS.ISN, N_KLIENTS.BANKAS_KONTS, "
                                    "N_KLIENTS.PAPILDKONTI FROM N_KLIENTS WHERE "
                                    "N_KLIENTS.ISN=:ISKLIENTS"));
    fb::Query learn(tran,
                    QStringLiteral("UPDATE N_KLIENTS SET PAPILDKONTI=:PAPILDKONTI WHERE "
                                   "N_KLIENTS.ISN=:ISKLIENTS"));
    LineWriter writer(session);
    const int total = int(lines.size());
    int done = 0;
    int uncommitted = 0;
    const auto commitDone = [&tran, &uncommitted] {
        if (tran.active())
            tran.commitRetaining();
        uncommitted = 0;
    };
    try {
        for (const ImportLine &item : lines) {
            const StatementLine &l = item.line;
            if (uncommitted >= LinesPerCommit)
                commitDone();
            tran.startIfNeeded();
            const int key = firstKey(l.isKlientLine);
            const QDateTime day(l.datums, QTime(0, 0));
            duplicate.setParams({{QStringLiteral("DATUMS"), day},
                                 {QStringLiteral("ISKLIENTS"), key},
                                 {QStringLiteral("SUMMA"), l.summa}});
            duplicate.open();
            const bool seen = !duplicate.eof() && duplicate.field(0).asInt() > 0;
            duplicate.close();
            if (!l.konts.isEmpty() && key > 0) {
                client.setParam(QStringLiteral("ISKLIENTS"), key);
                client.open();
                if (!client.eof() && client.field(0).asInt() >= 1) {
                    const QString own = client.field(1).asString();
                    const QString extra = client.field(2).asString();
                    client.close();
                    if (own != l.konts && !reference::HoldsExtraAccount(extra, l.konts)
                        && reference::IsStorableExtraAccount(l.konts)) {
                        learn.exec({{QStringLiteral("PAPILDKONTI"),
                                     reference::AddExtraAccount(extra, 1, l.konts)},
                                    {QStringLiteral("ISKLIENTS"), key}});
                        ++uncommitted;
                    }
                } else {
                    client.close();
                }
            }
            const bool write = !seen
                               || platform::dialogs().question(
                                       QStringLiteral("Šāda apmaksa jau ir ievadīta :\nKlients : ")
                                       + l.klients + QStringLiteral(" Datums: ")
                                       + l.datums.toString(QStringLiteral("dd.MM.yyyy"))
                                       + QStringLiteral(" Numurs: ") + l.numurs
                                       + QStringLiteral("\nVai tiešām vēlaties dublēt ?"));
            if (write) {
                try {
                    if (writer.write({l.numurs,
                                      l.isRekini,
                                      item.type,
                                      l.summa,
                                      l.datums,
                                      l.isKlientLine},
                                     false)) {
                        ++uncommitted;
                    } else {
                        showLockedDay();
                    }
                } catch (const std::exception &e) {
                    // The line's own unit has taken it back; the lines before it stay. A unit that
                    // could not even be taken back has lost the transaction's work: stop there.
                    showLineFailure(e);
                    if (!tran.active())
                        return;
                }
            }
            if (progress)
                progress(++done, total);
        }
    } catch (const std::exception &) {
        // A failed statement undid only itself: what was written before stays.
        commitDone();
        throw;
    }
    commitDone();
}

} // namespace payments::statements
