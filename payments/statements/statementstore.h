#pragma once

#include "core/procs/boundsql.h"
#include "core/procs/lookupitems.h"

#include <QDate>
#include <QList>
#include <QString>

namespace fb {
class Transaction;
}

namespace payments::statements {

// " AND ( ISN=:KANDIDATS1 OR  ISN=:KANDIDATS2 ) " with the keys bound: the client list limited to
// a line's candidates.
core::BoundSql CandidateCondition(const QList<int> &candidates);

// The clients a statement line may belong to, by name: the candidates, or with `all` every client
// but the placeholder.
core::LookupItems pickClientItems(fb::Transaction &tran, const QList<int> &candidates, bool all);

// An open invoice of the pick list.
struct PickInvoice
{
    int isn = 0;
    QString numurs;
    QDate datums;
    double kopsumma = 0;
};
// The client's invoices with more than 0.005 open, newest first.
QList<PickInvoice> pickOpenInvoices(fb::Transaction &tran, int client);

} // namespace payments::statements
