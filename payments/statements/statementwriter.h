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
bool saveStatementLine(core::TMainFormDati &session, const StatementPayment &line);

// A line of the import list with the payment type chosen for it.
struct ImportLine
{
    StatementLine line;
    int type = 0;
};

// What a save did with a line of the list.
enum class LineResult {
    Saved,
    Skipped, // already entered, and the user chose not to enter it again
    Refused, // a locked day, a failed write, or not reached after a lost connection
};

struct SaveResult
{
    std::vector<LineResult> lines; // one for each line of the list, in its order
    int count(LineResult result) const;
};

// The message at the end of a save: how many lines were saved, skipped and refused.
QString saveSummary(const SaveResult &result);

// "&Saglabāt apmaksas". Before anything is written: the lines of a locked day are refused, said
// once with their days, and the lines already entered (the payments written for the bank line,
// its number, date and amount, over whichever clients they went to) are asked about once, with
// No as the default, and skipped on No. Then each line learns its account for its client (an
// extra account of the placeholder bank) and is written as WriteStatementPayment writes it, its
// own change unit: a line that fails takes back only itself and is said with its date, number,
// payer and amount. The statements are prepared once for all lines; what is written is committed
// (retaining) every thousand lines, before a failure's message and at the end, so no dialog waits
// while lines are held. A failure of the look-ups or of the account update ends the save there
// (lines written before stay committed). progress hears each line done.
SaveResult saveStatementList(core::TMainFormDati &session,
                             const std::vector<ImportLine> &lines,
                             const std::function<void(int done, int total)> &progress = {});

} // namespace payments::statements
