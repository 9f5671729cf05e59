#pragma once

#include "payments/statements/statementline.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace payments::statements {

// A line of the import list with the payment type chosen for it.
struct ImportLine
{
    StatementLine line;
    int type = 0;
};

// One statement line as it is saved: the bank's number, the matched invoice keys ("12|34|"), the
// payment type, the amount, the date, the candidate clients ("5|") and the key of the entered line
// (O_IZRAKSTA_RINDAS), which every payment written from it keeps (none: '').
struct StatementPayment
{
    QString number;
    QString invoices;
    int type = 0;
    double amount = 0;
    QDate date;
    QString clients;
    QString identity;
};

// A part a line was written as: one payment header, its client, what it holds (allocated and
// advance) and the invoices it paid (unknown for a part written before they were kept).
struct Part
{
    int client = 0;
    double amount = 0;
    std::optional<std::vector<int>> invoices;
};

// The text before the first "|" as a key, 0 when it is none.
inline int firstKey(const QString &list)
{
    bool ok = false;
    const int key = list.section(QLatin1Char('|'), 0, 0).trimmed().toInt(&ok);
    return ok ? key : 0;
}

} // namespace payments::statements
