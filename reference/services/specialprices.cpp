/*
 * Writes and lists rows of O_SPECCENAS. Each row ties a service (ISPRECE) to a client (ISKLIENTS)
 * with either a price or a discount and a period. Writes run on the session's CORVANTIS_DB_TRAN,
 * which is started if needed, and each statement is wrapped in an fb::ChangeUnit that is committed
 * after it runs. The two SQL builders give the client-side and service-side lists, each needing
 * its key parameter.
 */
#include "reference/services/specialprices.h"

#include "core/procs/money.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

#include <QDateTime>

namespace reference {

namespace {

QDateTime dayOf(const QDate &d)
{
    // Midnight of the given day, so the stored DAT_NO and DAT_LIDZ carry no time of entry.
    return QDateTime(d, QTime(0, 0));
}

} // namespace

QDate specialPriceDefaultEnd()
{
    return QDate(2030, 12, 31);
}

SpecialValue readSpecialValue(const QString &text, const QString &field)
{
    // The first failing check decides: no number, then exactly zero, then outside
    // core::isMoneyAmount. A negative such as -5 passes the first two checks and is refused only
    // by the range check.
    const std::optional<double> v = core::readDecimal(text);
    if (!v)
        return {0, core::Refusal{QStringLiteral("Nav korekta cena/atlaide !!!"), field}};
    if (*v == 0)
        return {0, core::Refusal{QStringLiteral("Nav ievadīta cena/atlaide !!!"), field}};
    if (!core::isMoneyAmount(*v))
        return {0, core::Refusal{core::moneyRangeMessage(), field}};
    return {*v, std::nullopt};
}

void AddSpecialPrice(core::TMainFormDati &session,
                     int service,
                     int client,
                     const QDate &last,
                     const QDate &first,
                     SpecialKind kind,
                     double value)
{
    // The argument order puts `last` before `first`: DAT_NO gets `first` and DAT_LIDZ gets `last`.
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // FLAG says which column holds the value. A price of 12 writes CENA 12, ATLAIDE 0, FLAG 1; a
    // discount of 10 writes CENA 0, ATLAIDE 10, FLAG 2.
    const bool price = kind == SpecialKind::Price;
    fb::ChangeUnit unit(tran);
    fb::Query q(tran,
                "INSERT INTO O_SPECCENAS (ISPRECE, ISKLIENTS, CENA, ATLAIDE, FLAG, "
                "DAT_NO, DAT_LIDZ) values (:ISPRECE, :ISKLIENTS, :CENA, :ATLAIDE, "
                ":FLAG, :DAT_NO, :DAT_LIDZ)");
    q.setParam(QStringLiteral("ISPRECE"), service);
    q.setParam(QStringLiteral("ISKLIENTS"), client);
    q.setParam(QStringLiteral("CENA"), price ? value : 0.0);
    q.setParam(QStringLiteral("ATLAIDE"), price ? 0.0 : value);
    q.setParam(QStringLiteral("FLAG"), price ? 1 : 2);
    q.setParam(QStringLiteral("DAT_NO"), dayOf(first));
    q.setParam(QStringLiteral("DAT_LIDZ"), dayOf(last));
    q.exec();
    // Commit is reached only after exec succeeds.
    unit.commit();
}

void deleteSpecialPrices(core::TMainFormDati &session, const QList<int> &keys)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // One query is reused for every key, each run inside its own ChangeUnit. A throw on one key
    // leaves the earlier keys committed.
    fb::Query q(tran, "DELETE FROM O_SPECCENAS WHERE ISN=:ISN");
    for (int key : keys) {
        fb::ChangeUnit unit(tran);
        q.setParam(QStringLiteral("ISN"), key);
        q.exec();
        unit.commit();
    }
}

fb::Sql clientSpecialPricesSql()
{
    return "SELECT O_SPECCENAS.ISKLIENTS, O_SPECCENAS.CENA, O_SPECCENAS.ATLAIDE, "
           "O_SPECCENAS.FLAG, N_PRECE.KODS, N_PRECE.GNOS prece, O_SPECCENAS.ISPRECE, "
           "O_SPECCENAS.isn, O_SPECCENAS.DAT_NO, O_SPECCENAS.DAT_LIDZ FROM O_SPECCENAS, N_PRECE "
           "WHERE O_SPECCENAS.ISPRECE = N_PRECE.ISN AND O_SPECCENAS.ISKLIENTS = :ISKLIENTS ORDER "
           "BY N_PRECE.KODS, N_PRECE.GNOS, O_SPECCENAS.DAT_NO DESCENDING";
}

fb::Sql serviceSpecialPricesSql()
{
    // ORDER BY 2 sorts by the second column of the select list, the client's name N_KLIENTS.GNOS
    // aliased KLIENTS.
    return "SELECT O_SPECCENAS.ISN, N_KLIENTS.GNOS KLIENTS, O_SPECCENAS.ISPRECE, "
           "O_SPECCENAS.ISKLIENTS, O_SPECCENAS.CENA, O_SPECCENAS.ATLAIDE, O_SPECCENAS.FLAG, "
           "O_SPECCENAS.DAT_NO, O_SPECCENAS.DAT_LIDZ FROM O_SPECCENAS, N_KLIENTS WHERE "
           "O_SPECCENAS.ISKLIENTS = N_KLIENTS.ISN AND O_SPECCENAS.ISPRECE = :ISPRECE ORDER BY 2";
}

} // namespace reference
