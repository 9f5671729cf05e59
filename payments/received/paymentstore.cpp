/*
 * Loads the lookup lists of payment types and clients, each ordered by name, and reads the one
 * invoice the pay dialog shows, all through the transaction the caller passes.
 */
#include "payments/received/paymentstore.h"

#include "payments/received/paymentrules.h"
#include "platform/fb/database.h"

namespace payments {

core::LookupItems paymentTypeItems(fb::Transaction &tran)
{
    return core::loadLookupItems(tran,
                                 "SELECT N_APMVEIDS.ISN, N_APMVEIDS.GNOS FROM "
                                 "N_APMVEIDS ORDER BY N_APMVEIDS.GNOS");
}

core::LookupItems clientItems(fb::Transaction &tran)
{
    return core::loadLookupItems(tran, "SELECT ISN, GNOS FROM N_KLIENTS ORDER BY GNOS");
}

InvoiceToPay readInvoiceToPay(fb::Transaction &tran, int invoice)
{
    // Started here if needed, so a caller may pass a transaction that is not yet running.
    tran.startIfNeeded();
    fb::Query q(tran,
                "SELECT NUMURS, KOPSUMMA, APMAKS_SUM, ISAPMAKSVEIDS FROM "
                "O_PAVOUT_HD WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), invoice);
    q.open();
    InvoiceToPay s;
    // An unknown key returns found false with every other field at its default.
    if (q.eof())
        return s;
    s.found = true;
    s.number = q.field(0).asString();
    s.open = ParadSum(q.field(1).value(), q.field(2).value());
    s.type = q.field(3).asInt();
    return s;
}

} // namespace payments
