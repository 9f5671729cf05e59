#pragma once

#include "payments/statements/statementline.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

class TMainFormDati;

namespace payments::statements {

// The first key of a "key|key|" list ("" when there is none).
QString FirstListKey(const QString &list);

// Writes statement lines as payments: per line one header per run of invoices of one client,
// allocations of at most each invoice's open remainder, the rest as the last header's advance.
class StatementWriter
{
public:
    explicit StatementWriter(TMainFormDati &session);

    // One line as payments, as one change. False after its message was shown (a locked day, no
    // client, no payment type, a failed statement): then nothing of it stays.
    bool writePayment(const StatementLine &line);

    // The save of the whole list, first line to last: the line's account learned for its client,
    // the duplicate question (`confirmDuplicate` gets its text; false skips the line), the payment.
    // A failure of the duplicate test, the account update or the locked-day test ends the save by
    // throwing; lines written before stay committed.
    void save(const std::vector<StatementLine> &lines,
              const std::function<bool(const QString &question)> &confirmDuplicate);

private:
    void writeLine(const StatementLine &line, bool commitRetaining);
    void learnAccount(int client, const QString &konts);

    TMainFormDati &m_session;
};

} // namespace payments::statements
