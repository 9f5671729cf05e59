#pragma once

#include "core/procs/refusal.h"

#include <QString>

#include <optional>

namespace core {

// The numbers an office types besides amounts (core/procs/money.h), each with its bounds.
enum class NumberKind {
    VatRate,  // 0 .. 100 %
    Discount, // -100 .. 1000 %: a discount takes at most the whole price, a surcharge ten times it
    Quantity, // -1 000 000 .. 1 000 000 pieces
    Hours,    // -1 000 000 .. 1 000 000 hours
    // 0 .. 36 500 days after an invoice's date, whole: a due date stays a date a database keeps
    PaymentDays,
};

// A number as typed: "," or "." as the point, an exponent allowed. Nothing for a text that is
// no finite number ("abc", "0x10", "1e400", "nan", "inf", "1 000") or is empty.
std::optional<double> readTypedNumber(const QString &text);

bool isWithinBounds(NumberKind kind, double value);

// The messages below name the field by `caption`, as its user knows it ("PVN"); a refusal pairs
// one with the box it is about.

// The message that refuses a text in the field that is no such number or is out of its bounds.
QString numberMessage(NumberKind kind, const QString &caption);

// The message that refuses a text in the field that is no amount of money.
QString amountMessage(const QString &caption);

// The message that refuses a text that is no number in the field.
QString noNumberMessage(const QString &caption);

// The refusal of a text typed in the box `field`, or nothing when it is such a number within its
// bounds. An empty text is not refused here: the callers decide whether the field is required.
std::optional<Refusal> checkTypedNumber(NumberKind kind,
                                        const QString &caption,
                                        const QString &text,
                                        const QString &field);

// The refusal of a text typed in the amount box `field`: no number, or beyond an amount's range.
// Nothing for an amount or an empty text.
std::optional<Refusal>
checkTypedAmount(const QString &caption, const QString &text, const QString &field);

// Whether a typed amount stops at whole cents: past the second decimal only zeros, an exponent
// counted ("1.005e1" is 10.05). A text that is no number is not judged here.
bool isWholeCents(const QString &text);

// The message that refuses a payment typed in the field with a part of a cent.
QString centsMessage(const QString &caption);

// The refusal of a text typed in the payment box `field`: what checkTypedAmount() refuses, then
// a third decimal that is not 0. An amount below a cent is left to the save, which refuses it as
// no payment.
std::optional<Refusal>
checkTypedPayment(const QString &caption, const QString &text, const QString &field);

// A typed payment as stored: the amount rounded to cents; 0 for an empty text.
double typedPayment(const QString &text);

// Whether a sum derived from others (price x quantity, a line, an invoice total) stays an
// amount: finite and below 10^13 either way.
bool isDerivedSum(double value);
// The message that refuses such a sum; `what` names it ("Rindas summa").
QString derivedSumMessage(const QString &what);

// Whether an amount is a payment: it rounds to at least one cent either way.
bool isPaymentAmount(double amount);

} // namespace core
