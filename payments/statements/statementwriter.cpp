#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "payments/received/paymentrules.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"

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

bool WriteStatementPayment(TMainFormDati &session, const StatementPayment &line)
{
    if (!IsDayOpen(session, line.date))
        return false;
    if (line.type <= 0)
        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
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
            LogIBOperation(session,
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

bool SaveStatementLine(TMainFormDati &session, const StatementPayment &line)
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

} // namespace payments::statements
