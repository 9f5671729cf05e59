#pragma once

#include "payments/statements/statementline.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace core {
class TMainFormDati;
}

namespace payments::statements {

// One statement line as it is saved: the bank's number, the matched invoice keys ("12|34|"), the
// payment type, the amount, the date and the candidate clients ("5|").
struct StatementPayment
{
    QString number;
    QString invoices;
    int type = 0;
    double amount = 0;
    QDate date;
    QString clients;
};

// Writes one line as payments, one change unit committed retaining: a header for each run of
// consecutive invoices of one client, the invoices paid through PaymentRules (read WITH LOCK, so
// two imports never overpay one invoice), the last header keeping the rest. False when the day
// is locked (nothing written). A header without a client, or a line without a type, is refused
// with an error. Any failure undoes the whole line and reaches the caller.
bool WriteStatementPayment(core::TMainFormDati &session, const StatementPayment &line);

// The import's save of one line: the locked-day message, or on a failure a rollback retaining
// and "Apmaksu izdarīt neizdevās !!! " with the reason; the save then goes on with the next line.
// True when the line was written.
bool SaveStatementLine(core::TMainFormDati &session, const StatementPayment &line);

// A line of the import list with the payment type chosen for it.
struct ImportLine
{
    StatementLine line;
    int type = 0;
};

// "&Saglabāt apmaksas": each line in turn learns its account for its client (an extra account of
// the placeholder bank), asks before writing a payment that looks already entered (same date,
// client and amount), and is written as SaveStatementLine writes it, each line its own change
// unit; the statements are prepared once for all lines, and the lines are committed together
// (retaining) at the end, every thousand lines and before a failure's message, so a line that
// fails takes back only itself. A failure of the duplicate test or of the account update ends
// the save there (lines written before stay committed). progress hears each line done.
void SaveStatementList(core::TMainFormDati &session,
                       const std::vector<ImportLine> &lines,
                       const std::function<void(int done, int total)> &progress = {});

} // namespace payments::statements
