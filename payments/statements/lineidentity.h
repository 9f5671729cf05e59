#pragma once

#include "payments/statements/statementline.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace payments::statements {

// The identity of a statement line: what tells it apart from every other line the bank gave,
// kept with every payment written from it (O_APMAKS_HD.IZRAKSTA_RINDA, a 64-character digest).
// Lines alike in all of it within one file are told apart by their place among them.
class LineIdentities
{
public:
    // A line of an entry the bank gave a reference of its own (camt's AcctSvcrRef or NtryRef,
    // FidaVista's BankRef): the statement's own account, that reference, the transaction's
    // place in a batch (its own reference, else "#" and its ordinal), the entry's day, the
    // direction and the amount. No format name: the same entry in a camt.054 and in a camt.053
    // (or FidaVista) of the same account is one line when the bank gives it the same reference.
    QString byReference(const QString &ownAccount,
                        const QString &reference,
                        const QString &transaction,
                        const QDate &day,
                        bool debit,
                        double amount);
    // A line without such a reference: the whole line as read, its own full reference (none
    // carried over from the line before), day, amount, counterparty's account and name, and
    // purpose.
    QString byWholeLine(const StatementLine &line,
                        const QString &ownReference,
                        const QDate &ownDay,
                        const QString &direction);

private:
    QString take(const QString &text);

    QHash<QString, int> m_seen;
};

} // namespace payments::statements
