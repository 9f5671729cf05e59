#pragma once

#include "payments/statements/importline.h"
#include "payments/statements/statementstore.h"

#include <QDate>
#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace payments::statements {

// What the database holds of a statement line.
enum class Entered {
    No,
    Yes,        // the payments it was written as
    Partly,     // some of them: one was deleted since
    LookAlike,  // its references are new, but a line of another file with its account, day,
                // direction, amount and payer's account (none: payer's name) was entered
    Unrecorded, // payments written before lines were recorded resemble it
};

qint64 cents(double amount);

// A line entered before, with its payments.
struct EnteredRow : StoredLine
{
    int partCount = 0;
    // Its payments there now: the ordinal of each among the parts (0 where none was kept), and
    // what each holds.
    std::vector<std::pair<int, Part>> kept;
    bool paired = false;
    // Its payer's name compared as the bank wrote it; on a line entered before that was kept,
    // as the name was stored (`storedName`), which the line's is then compared as too.
    bool storedName = false;

    // Whether the office booked it to the client: a part was written for it, or a payment of
    // it is the client's now.
    bool bookedTo(int client) const;
};

// What a line of the save is, and the row it was paired with.
struct Match
{
    Entered kind = Entered::No;
    int row = -1;
    bool own = false; // the row of its own key
};

class UnrecordedLines;

// The lines entered on the days of a save, read once; each line of the save is paired with at
// most one of them, as a reconciliation pairs a statement with the books.
class EnteredLines
{
public:
    EnteredLines(fb::Transaction &tran, const QDate &first, const QDate &last);
    ~EnteredLines();

    bool has(const QString &key) const { return m_byKey.contains(key); }
    EnteredRow &row(int index) { return m_rows[std::size_t(index)]; }

    // Pairs the lines with what was entered: first each line with the row of its own key, then
    // by any of the bank's references it carries, then by a reference its payer wrote where the
    // payers agree and one came in a notification, the other in a statement; then the lines left
    // with a look-alike of another file, and with payments written before lines were recorded.
    // A row that a line of another file was once found to be (StoredLine::partner) pairs by a
    // payer's reference with that line only; by the bank's references (its own and that line's)
    // and as a look-alike it still answers for its transfer. Lines come first in the order given:
    // a line left out of the save (`excluded`) but given to pair takes its row before the others.
    // Payers agree by their accounts where both name one, else by their names
    // where both name one, whatever their case and blanks; where either names no payer, only a
    // row the office booked to the line's client is that line's. Look-alikes agree by accounts or
    // names alone.
    std::vector<Match> pair(const std::vector<ImportLine> &lines,
                            const std::vector<QString> &keys,
                            const std::vector<bool> &excluded);

    // How many of the parts a row was written as have no payment now.
    static int missing(const EnteredRow &row);

private:
    QHash<QString, int>::const_iterator add(EnteredRow row);
    template<typename Fits>
    int find(const StatementLine &l, const QString &key, Fits fits, bool once);

    std::unique_ptr<UnrecordedLines> m_unrecorded;
    std::vector<EnteredRow> m_rows;
    QHash<QString, int> m_byKey;
    QMultiHash<qint64, int> m_byCents;
};

// The parts of a partly entered line that have no payment, by their ordinal (0: a line entered
// before parts were kept, whose missing amount goes to its first candidate).
std::vector<std::pair<int, Part>> missingParts(const StatementLine &l, const EnteredRow &row);

} // namespace payments::statements
