#pragma once

#include "core/procs/lookupitems.h"

#include <QString>

namespace fb {
class Transaction;
}

namespace payments {

// The payment types by name, for the boxes of the pay dialog, the bank import and the payments
// window.
core::LookupItems paymentTypeItems(fb::Transaction &tran);
// Every client by name, for the bank import's client column.
core::LookupItems clientItems(fb::Transaction &tran);

// What the pay dialog shows of an invoice: its number, its open amount and its payment type.
struct InvoiceToPay
{
    bool found = false;
    QString number;
    double open = 0;
    int type = 0;
};
InvoiceToPay readInvoiceToPay(fb::Transaction &tran, int invoice);

} // namespace payments
