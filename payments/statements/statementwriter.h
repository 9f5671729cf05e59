#pragma once

#include "payments/statements/importline.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace core {
class TMainFormDati;
}

namespace payments::statements {

// Writes one line as payments, one change unit committed retaining: a header for each run of
// consecutive invoices of one client, the invoices paid through PaymentRules (read WITH LOCK, so
// two imports never overpay one invoice), the last header keeping the rest; each header records
// the line's identity and how many headers the line was written as. False when the day
// is locked (nothing written). A header without a client, or a line without a type, is refused
// with an error. Any failure undoes the whole line and reaches the caller.
bool WriteStatementPayment(core::TMainFormDati &session, const StatementPayment &line);

// The import's save of one line: the locked-day message, or on a failure a rollback retaining
// and "Apmaksu izdarīt neizdevās !!! " with the reason; the save then goes on with the next line.
// True when the line was written.
bool saveStatementLine(core::TMainFormDati &session, const StatementPayment &line);

// What a save did with a line of the list.
enum class LineResult {
    Saved,
    Skipped,          // already entered, and the user chose not to enter it again
    Refused,          // a locked day, an amount no bank books, a failed write, or not reached
                      // after a lost connection
    EnteredElsewhere, // another workstation entered it while this one saved
};

// A line that failed, by its place in the list, and why.
struct LineFailure
{
    std::size_t line = 0;
    QString reason;
    // Refused for its bank entry (StatementLine::refusal): the bank's file is wrong, and nothing
    // typed over the line mends it.
    bool entry = false;
    // Refused for its bank entry as not booked yet (StatementLine::pending): the file is right,
    // a later one brings the entry booked.
    bool pending = false;
};

struct SaveResult
{
    std::vector<LineResult> lines;     // one for each line of the list, in its order
    std::vector<LineFailure> failures; // in the order of the list; a locked day is none
    int lockedLines = 0;
    bool stopped = false; // said before anything was written: no line has a payment type
    int count(LineResult result) const;
};

// Said once, when no line of a save has a payment type, naming the boxes where one is chosen.
QString noPaymentTypeMessage();

// The one message at the end of a save: how many lines were saved, skipped and refused, and the
// lines that failed with payer, date, number, amount and reason (the first 20, then how many
// more). Refused lines may be mended and saved again, but for those refused for their bank entry:
// of those the bank has not booked yet it says that a later file of the bank brings them booked,
// of the others that the bank's file is wrong.
QString saveSummary(const SaveResult &result, const std::vector<ImportLine> &lines);

// "&Saglabāt apmaksas". Before anything is written: a list none of whose lines has a payment
// type is refused with one message (stopped); the lines of a locked day are refused, said once
// with their days, and those whose amount is not a positive whole number of cents, or whose bank
// entry the reader refused (whatever amount is typed over them), are refused with the reason. Each
// other line is paired with at most one line entered before (O_IZRAKSTA_RINDAS): by its key, else
// by any of the bank's references it carries (its transaction's too) for the same account, day,
// direction and amount, else by one its payer wrote where the payers agree and one came in a
// notification, the other in a statement (EnteredLines::pair: how payers agree, and that a row
// once found to be a line of another file that was left out, or completed, pairs with that line
// only). Paired lines are entered, or partly entered when a
// payment of theirs was deleted since (its payments are found by its key, whatever their day or
// client now); a line left whose account, day, direction, amount and payer (its account, or its
// name where either side names no account) are those of a line entered from another file, or
// which payments written before lines were recorded resemble, is possibly entered. Each kind is
// asked about in a question of its own, No as the default: Yes enters the entered lines again as
// entries of their own, only the missing parts of the partly entered ones (each as it was written:
// its client and invoices), and the possibly entered ones as new. The lines of a day are paired and
// written by one workstation at a time: a claim per day (core::ImportClaim, waited for at most two
// minutes, onWait told meanwhile; gone with a workstation that dies) is held from the pairing to
// the last commit, but not while a dialog waits: the lines are then paired again, and one found
// otherwise than when it was asked about is settled as entered elsewhere where another
// workstation entered it as this very line, asked about where it has become alike to what another
// one entered, or as it was answered where it is found no longer. The lines the office removed
// from the list (`removed`) are paired first and never written, so that what was entered answers
// for them rather than for a line kept. Payments typed by hand never make a line entered. Each line
// written is its own change unit: its row is claimed first, so that a line another workstation has
// entered meanwhile is skipped (EnteredElsewhere), then its client learns its account (an extra
// account of the placeholder bank; a line skipped learns it too) and it is written as
// WriteStatementPayment writes it. A line that fails takes back only itself and is kept in the
// result's failures, said by the caller in the one message at the end. A line whose rows (its own,
// its client's, an invoice's) another workstation holds uncommitted is never waited for while this
// one holds rows: what is written is committed, the line is left for the end of the save and
// settled then (refused after a minute still held). The statements are prepared once for all lines;
// what is written is committed (retaining) every thousand lines, whenever another workstation holds
// a row this one needs, and at the end. A failure of the look-ups or of the account update of a
// skipped line ends the save there (lines written before stay committed). progress hears, after
// each line, how many lines were saved of the total.
SaveResult saveStatementList(core::TMainFormDati &session,
                             const std::vector<ImportLine> &lines,
                             const std::function<void(int saved, int total)> &progress = {},
                             const std::function<void()> &onWait = {},
                             const std::vector<StatementLine> &removed = {});

// Where set, called between reading a client's accounts and writing them back when a save learns
// an account, so that a test can change them there from another workstation. Returns the one set
// before.
using AccountsReadHook = std::function<void(int client)>;
AccountsReadHook setAccountsReadHook(AccountsReadHook hook);

} // namespace payments::statements
