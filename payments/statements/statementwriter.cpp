#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "payments/received/paymentrules.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "reference/clients/papildkonti.h"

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

} // namespace

bool WriteStatementPayment(core::TMainFormDati &session, const StatementPayment &line)
{
    if (!core::IsDayOpen(session, line.date))
        return false;
    if (line.type <= 0)
        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
    RequireMoneyAmount(line.amount);
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::ChangeUnit unit(tran);
    PaymentRules rules(session);
    const PaymentStamp stamp{line.date, line.number, line.type};
    const QDateTime day(line.date, QTime(0, 0));
    fb::Query client(tran, QStringLiteral("SELECT ISKLIENTS FROM O_PAVOUT_HD WHERE ISN=:ISN"));
    fb::Query addHeader(tran,
                        QStringLiteral("INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                                       "PARPALIKUMS, ISAPMAKSVEIDS) VALUES (:ISKLIENTS, :SUMMA, "
                                       ":NUMURS, :DATUMS, 0, :ISAPMAKSVEIDS) RETURNING ISN"));
    fb::Query allocatedSum(tran,
                           QStringLiteral("UPDATE O_APMAKS_HD SET SUMMA=:SUMMA WHERE ISN=:ISN"));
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
            client.setParam(QStringLiteral("ISN"), key);
            client.open();
            invoiceClient = client.eof() ? 0 : client.field(0).asInt();
            client.close();
        }
        if (headerClient == 0 || headerClient != invoiceClient) {
            headerClient = invoiceClient;
            const int payer = invoiceClient != 0 ? invoiceClient : firstKey(line.clients);
            if (payer <= 0)
                throw platform::Error(QStringLiteral("Nav izvēlēts klients !!!"));
            addHeader.exec({{QStringLiteral("ISKLIENTS"), payer},
                            {QStringLiteral("SUMMA"), rest},
                            {QStringLiteral("NUMURS"), line.number.left(20)},
                            {QStringLiteral("DATUMS"), day},
                            {QStringLiteral("ISAPMAKSVEIDS"), line.type}});
            header = addHeader.field(0).asInt();
            core::LogIBOperation(session,
                           QStringLiteral("J"),
                           line.number,
                           QStringLiteral("O_APMAKS"),
                           nullptr,
                           QString(),
                           header,
                           day);
            allocated = 0;
        }
        if (key > 0) {
            const double part = rules.PayInvoicePart(key, header, rest, stamp);
            rest -= part;
            allocated += part;
        }
        allocatedSum.exec({{QStringLiteral("SUMMA"), allocated}, {QStringLiteral("ISN"), header}});
    } while (!list.isEmpty());
    fb::Query remainder(tran,
                        QStringLiteral("UPDATE O_APMAKS_HD SET PARPALIKUMS=:PARPALIKUMS WHERE "
                                       "ISN=:ISN"));
    remainder.exec({{QStringLiteral("PARPALIKUMS"), rest}, {QStringLiteral("ISN"), header}});
    unit.commit();
    return true;
}

bool SaveStatementLine(core::TMainFormDati &session, const StatementPayment &line)
{
    try {
        if (WriteStatementPayment(session, line))
            return true;
        platform::dialogs().message(
                QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!"));
    } catch (const std::exception &e) {
        fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
        if (tran.active())
            tran.rollbackRetaining();
        platform::dialogs().message(QStringLiteral("Apmaksu izdarīt neizdevās !!! ")
                                    + platform::errorMessage(e));
    }
    return false;
}

void SaveStatementList(core::TMainFormDati &session, const std::vector<ImportLine> &lines)
{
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
    for (const ImportLine &item : lines) {
        const StatementLine &l = item.line;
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
                    && reference::IsStorableExtraAccount(l.konts))
                    learn.exec({{QStringLiteral("PAPILDKONTI"),
                                 reference::AddExtraAccount(extra, 1, l.konts)},
                                {QStringLiteral("ISKLIENTS"), key}});
            } else {
                client.close();
            }
        }
        if (seen
            && !platform::dialogs().question(
                    QStringLiteral("Šāda apmaksa jau ir ievadīta :\nKlients : ") + l.klients
                    + QStringLiteral(" Datums: ") + l.datums.toString(QStringLiteral("dd.MM.yyyy"))
                    + QStringLiteral(" Numurs: ") + l.numurs
                    + QStringLiteral("\nVai tiešām vēlaties dublēt ?")))
            continue;
        SaveStatementLine(session,
                          {l.numurs, l.isRekini, item.type, l.summa, l.datums, l.isKlientLine});
    }
    if (tran.active())
        tran.commitRetaining();
}

} // namespace payments::statements
