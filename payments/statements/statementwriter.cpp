#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "reference/clients/papildkonti.h"

#include <algorithm>

namespace payments::statements {

namespace {

const QString failed = QStringLiteral("Apmaksu izdarīt neizdevās !!! ");

// The key text before the first "|" and what follows it; a list without "|" is one last key.
QString takeKey(QString &list)
{
    const qsizetype bar = list.indexOf(QLatin1Char('|'));
    const QString key = bar < 0 ? list : list.left(bar);
    list = bar < 0 ? QString() : list.mid(bar + 1);
    return key;
}

bool dayOpenOrTold(TMainFormDati &session, const QDate &date)
{
    if (IsDayOpen(session, date))
        return true;
    platform::dialogs().message(QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!"));
    return false;
}

int keyNumber(const QString &text)
{
    bool ok = false;
    const int key = text.trimmed().toInt(&ok);
    return ok ? key : 0;
}

} // namespace

QString FirstListKey(const QString &list)
{
    QString rest = list;
    return takeKey(rest);
}

StatementWriter::StatementWriter(TMainFormDati &session)
    : m_session(session)
{}

bool StatementWriter::writePayment(const StatementLine &line)
{
    if (!dayOpenOrTold(m_session, line.datums))
        return false;
    try {
        writeLine(line, true);
        return true;
    } catch (const std::exception &e) {
        platform::dialogs().message(failed + QString::fromUtf8(e.what()));
        return false;
    }
}

void StatementWriter::writeLine(const StatementLine &line, bool commitRetaining)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::ChangeUnit unit(tran);
    if (line.isApmaksVeids == 0)
        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
    const int lineClient = keyNumber(FirstListKey(line.isKlientLine));

    // The invoice is locked as it is read: two workstations never pay its remainder twice.
    fb::Query invoice(tran,
                      QStringLiteral("SELECT ISN, ISKLIENTS, DATUMS, NUMURS, "
                                     "KOPSUMMA-COALESCE(APMAKS_SUM,0) KOPSUMMA FROM O_PAVOUT_HD "
                                     "WHERE ISN=:ISN WITH LOCK"));
    fb::Query header(tran,
                     QStringLiteral("INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                                    "PARPALIKUMS, ISAPMAKSVEIDS) VALUES (:ISKLIENTS, :SUMMA, "
                                    ":NUMURS, :DATUMS, 0, :ISAPMAKSVEIDS) RETURNING ISN"));
    fb::Query allocation(tran,
                         QStringLiteral("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA, "
                                        "NUMURS, DATUMS) VALUES (:ISAPMAKSHD, :ISPAVOUTHD, "
                                        ":SUMMA, :NUMURS, :DATUMS)"));
    fb::Query paid(tran,
                   QStringLiteral("UPDATE O_PAVOUT_HD SET APMAKS_SUM=COALESCE(APMAKS_SUM,0) + "
                                  ":APMAKS_SUM, APMAKS_NR=:APMAKS_NR, "
                                  "ISAPMAKSVEIDS=:ISAPMAKSVEIDS, APMAKS_DAT=:APMAKS_DAT WHERE "
                                  "ISN=:ISN"));
    fb::Query headerSum(tran, QStringLiteral("UPDATE O_APMAKS_HD SET SUMMA=:SUMMA WHERE ISN=:ISN"));

    const QDateTime date(line.datums, QTime(0, 0));
    QString list = line.isRekini;
    double rest = line.summa;
    int headerClient = 0, headerKey = 0;
    double headerAllocated = 0;
    do {
        int key = keyNumber(takeKey(list));
        int client = 0;
        double open = 0;
        QVariant number, invoiceDate;
        if (key != 0) {
            invoice.setParam(QStringLiteral("ISN"), key);
            invoice.open();
            if (!invoice.eof()) {
                client = invoice.field(1).isNull() ? 0 : invoice.field(1).asInt();
                invoiceDate = invoice.field(2).value();
                number = invoice.field(3).value();
                open = invoice.field(4).isNull() ? 0 : invoice.field(4).asDouble();
            } else {
                key = 0;
            }
            invoice.close();
        }
        if (headerClient == 0 || headerClient != client) {
            headerClient = client;
            const int owner = client != 0 ? client : lineClient;
            if (owner == 0)
                throw platform::Error(QStringLiteral("Nav izvēlēts klients !!!"));
            header.exec({{QStringLiteral("ISKLIENTS"), owner},
                         {QStringLiteral("SUMMA"), rest},
                         {QStringLiteral("NUMURS"), line.numurs},
                         {QStringLiteral("DATUMS"), date},
                         {QStringLiteral("ISAPMAKSVEIDS"), line.isApmaksVeids}});
            headerKey = header.field(0).asInt();
            LogIBOperation(m_session,
                           QStringLiteral("J"),
                           line.numurs,
                           QStringLiteral("O_APMAKS"),
                           nullptr,
                           QString(),
                           headerKey,
                           date);
            headerAllocated = 0;
        }
        const double part = std::min(std::max(open, 0.0), rest);
        if (part != 0) {
            allocation.exec({{QStringLiteral("ISAPMAKSHD"), headerKey},
                             {QStringLiteral("ISPAVOUTHD"), key},
                             {QStringLiteral("SUMMA"), part},
                             {QStringLiteral("NUMURS"), number},
                             {QStringLiteral("DATUMS"), invoiceDate}});
            rest -= part;
            paid.exec({{QStringLiteral("APMAKS_SUM"), part},
                       {QStringLiteral("APMAKS_NR"), line.numurs},
                       {QStringLiteral("ISAPMAKSVEIDS"), line.isApmaksVeids},
                       {QStringLiteral("APMAKS_DAT"), date},
                       {QStringLiteral("ISN"), key}});
        }
        headerAllocated += part;
        headerSum.exec(
                {{QStringLiteral("SUMMA"), headerAllocated}, {QStringLiteral("ISN"), headerKey}});
    } while (!list.isEmpty());
    fb::Query advance(
            tran, QStringLiteral("UPDATE O_APMAKS_HD SET PARPALIKUMS=:PARPALIKUMS WHERE ISN=:ISN"));
    advance.exec({{QStringLiteral("PARPALIKUMS"), rest}, {QStringLiteral("ISN"), headerKey}});
    unit.commit(commitRetaining);
}

void StatementWriter::learnAccount(int client, const QString &konts)
{
    fb::Query read(m_session.CORVANTIS_DB_TRAN,
                   QStringLiteral("SELECT N_KLIENTS.ISN, N_KLIENTS.BANKAS_KONTS, "
                                  "N_KLIENTS.PAPILDKONTI FROM N_KLIENTS WHERE "
                                  "N_KLIENTS.ISN=:ISKLIENTS"));
    read.setParam(QStringLiteral("ISKLIENTS"), client);
    read.open();
    if (read.eof() || read.field(0).asInt() < 1)
        return;
    const QString papildkonti = read.field(2).asString();
    if (read.field(1).asString() == konts || papildkonti.contains(konts)
        || !reference::IsStorableExtraAccount(konts))
        return;
    read.close();
    fb::Query update(m_session.CORVANTIS_DB_TRAN,
                     QStringLiteral("UPDATE N_KLIENTS SET PAPILDKONTI=:PAPILDKONTI WHERE "
                                    "N_KLIENTS.ISN=:ISKLIENTS"));
    update.exec({{QStringLiteral("PAPILDKONTI"), reference::AddExtraAccount(papildkonti, 1, konts)},
                 {QStringLiteral("ISKLIENTS"), client}});
}

void StatementWriter::save(const std::vector<StatementLine> &lines,
                           const std::function<bool(const QString &question)> &confirmDuplicate)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query duplicate(tran,
                        QStringLiteral("SELECT O_APMAKS_HD.ISN FROM O_APMAKS_HD WHERE "
                                       "O_APMAKS_HD.DATUMS=:DATUMS AND "
                                       "O_APMAKS_HD.ISKLIENTS=:ISKLIENTS AND "
                                       "ABS(COALESCE(O_APMAKS_HD.SUMMA,0)+"
                                       "COALESCE(O_APMAKS_HD.PARPALIKUMS,0) - :SUMMA) < 0.005"));
    for (const StatementLine &line : lines) {
        // The line, with the account it teaches, is one change: a failure takes back both.
        fb::ChangeUnit unit(tran);
        const int client = keyNumber(FirstListKey(line.isKlientLine));
        const QDateTime date(line.datums, QTime(0, 0));
        duplicate.setParams({{QStringLiteral("DATUMS"), date},
                             {QStringLiteral("ISKLIENTS"), client},
                             {QStringLiteral("SUMMA"), line.summa}});
        duplicate.open();
        const bool found = !duplicate.eof() && duplicate.field(0).asInt() > 0;
        duplicate.close();
        if (!line.konts.isEmpty() && client != 0)
            learnAccount(client, line.konts);
        if (found
            && !confirmDuplicate(QStringLiteral("Šāda apmaksa jau ir ievadīta :\nKlients : ")
                                 + line.klients + QStringLiteral(" Datums: ")
                                 + line.datums.toString(QStringLiteral("dd.MM.yyyy"))
                                 + QStringLiteral(" Numurs: ") + line.numurs
                                 + QStringLiteral("\nVai tiešām vēlaties dublēt ?"))) {
            unit.commit(false);
            continue;
        }
        if (!dayOpenOrTold(m_session, line.datums)) {
            unit.commit(false);
            continue;
        }
        try {
            writeLine(line, false);
            unit.commit();
        } catch (const std::exception &e) {
            unit.rollback();
            platform::dialogs().message(failed + QString::fromUtf8(e.what()));
        }
    }
    if (tran.active())
        tran.commitRetaining();
}

} // namespace payments::statements
