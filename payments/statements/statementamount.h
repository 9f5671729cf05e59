#pragma once

#include "payments/statements/statementline.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace payments::statements {

// An amount as a statement writes it, a decimal of XML Schema (digits with at most one ".", a "+"
// at most; no exponent, no ","): its cents when it is a positive whole number of cents up to
// 9 999 999 999 999,99 (below 10^13 euros), past the second decimal only zeros. Nothing for any
// other text.
std::optional<qint64> bookableCents(QStringView text);

// Why an amount of a statement cannot be booked, naming it as the file wrote it; empty when it
// can.
QString amountRefusal(QStringView text);

// The same for an amount held as a number (typed, or given to the single-line write), judged on
// the shortest decimal that reads back as it: 269448086.1 is whole cents, 5.000000001 is not.
QString amountRefusal(double amount);

// Why a line cannot be booked: what the reader found of its entry, else its amount as the file
// wrote it, else the amount it holds. Empty when it can.
QString lineRefusal(const StatementLine &line);

// An entry in a currency other than the euro: no payment keeps a currency.
QString currencyRefusal(const QString &currency);

// A batch whose transactions do not add up to what the bank booked, by the entry's reference.
QString batchRefusal(const QString &reference, qint64 bookedCents, qint64 detailsCents);

// An entry the bank has not booked (its status is other than BOOK), by its reference.
QString statusRefusal(const QString &reference, const QString &status);

// Whether an entry of that status is still to be booked (pending, future): a later file of the
// bank brings it booked.
bool bookedLater(const QString &status);

// Any other refusal of a batch entry, by its reference.
QString entryRefusal(const QString &reference, const QString &why);

} // namespace payments::statements
