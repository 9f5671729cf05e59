#include "core/procs/numberrules.h"

#include "core/procs/money.h"
#include "core/procs/rounding.h"

#include <QRegularExpression>

#include <cmath>

namespace core {

namespace {

// The inclusive bounds of one NumberKind, beside the text the message quotes for them; the numbers
// and the text must be changed together.
struct Bounds
{
    double low;
    double high;
    const char *text; // as the message shows them
};

// Quantity and Hours fall out of the switch to the shared ±1 000 000 bounds after it.
Bounds boundsOf(NumberKind kind)
{
    switch (kind) {
    case NumberKind::VatRate:
        return {0, 100, "no 0 līdz 100"};
    case NumberKind::Discount:
        return {-100, 1000, "no -100 līdz 1000"};
    case NumberKind::PaymentDays:
        return {0, 36500, "no 0 līdz 36 500"};
    case NumberKind::Quantity:
    case NumberKind::Hours:
        break;
    }
    return {-1e6, 1e6, "no -1 000 000 līdz 1 000 000"};
}

} // namespace

std::optional<double> readTypedNumber(const QString &text)
{
    static const QRegularExpression form(
            QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool isWithinBounds(NumberKind kind, double value)
{
    const Bounds b = boundsOf(kind);
    // Days must be whole: 30.5 is refused although it lies within 0..36 500.
    if (kind == NumberKind::PaymentDays && std::trunc(value) != value)
        return false;
    return std::isfinite(value) && value >= b.low && value <= b.high;
}

QString numberMessage(NumberKind kind, const QString &caption)
{
    // Payment days get their own wording, which asks for a whole number; the other kinds name what
    // the value is.
    if (kind == NumberKind::PaymentDays)
        return QStringLiteral("Nekorekta vērtība laukā \"%1\": jābūt veselam skaitlim %2 !!!")
                .arg(caption, QString::fromUtf8(boundsOf(kind).text));
    // Any kind that is not VatRate, Discount or Quantity is worded as hours.
    const QString what = kind == NumberKind::VatRate    ? QStringLiteral("PVN likmei (%)")
                         : kind == NumberKind::Discount ? QStringLiteral("procentiem")
                         : kind == NumberKind::Quantity ? QStringLiteral("daudzumam")
                                                        : QStringLiteral("ilgumam (stundās)");
    return QStringLiteral("Nekorekta vērtība laukā \"%1\": %2 jābūt skaitlim %3 !!!")
            .arg(caption, what, QString::fromUtf8(boundsOf(kind).text));
}

QString amountMessage(const QString &caption)
{
    return QStringLiteral("Laukā \"%1\": ").arg(caption) + moneyRangeMessage();
}

QString noNumberMessage(const QString &caption)
{
    return QStringLiteral("Nekorekta vērtība laukā \"%1\": jābūt skaitlim !!!").arg(caption);
}

std::optional<Refusal>
checkTypedNumber(NumberKind kind, const QString &caption, const QString &text, const QString &field)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const auto v = readTypedNumber(text);
    // Unreadable text and a value out of bounds get the same message.
    if (v && isWithinBounds(kind, *v))
        return std::nullopt;
    return Refusal{numberMessage(kind, caption), field};
}

std::optional<Refusal>
checkTypedAmount(const QString &caption, const QString &text, const QString &field)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const auto v = readTypedNumber(text);
    if (v && isMoneyAmount(*v))
        return std::nullopt;
    // A readable number beyond the range, or a text refused by readTypedNumber that still reads as
    // a number (such as "1e400"), gets the range message; anything else, such as "abc", gets the
    // no-number message.
    return Refusal{v || isOutOfRangeNumber(text) ? amountMessage(caption)
                                                 : noNumberMessage(caption),
                   field};
}

bool isWholeCents(const QString &text)
{
    // Unlike readTypedNumber's pattern, every group here may be empty. Capture 1 holds the whole
    // digits, 2 the decimals, and 3 the exponent.
    static const QRegularExpression form(
            QStringLiteral("^[+-]?(\\d*)(?:[.,](\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    // A text that is no number passes here; in checkTypedPayment, checkTypedAmount has already
    // judged it.
    if (!m.hasMatch())
        return true;
    // The decimals the value has: those typed less the exponent, less the zeros it ends in.
    QString digits = m.captured(1) + m.captured(2);
    bool ok = true;
    // Worked cases: "1.005e1" gives digits "1005" and 3 - 1 = 2 decimals, so whole cents; "1.005"
    // gives 3 decimals, so refused; "5e3" gives 0 - 3 = -3, so whole cents.
    long long decimals
            = m.captured(2).size() - (m.captured(3).isEmpty() ? 0 : m.captured(3).toLongLong(&ok));
    if (!ok)
        return false;
    // Trailing zeros carry no cents, so each one stripped lowers the count: "12.3400" drops from 4
    // decimals to 2 and passes.
    while (digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        --decimals;
    }
    // Only zero digits, as in "0.000" or "00", leave nothing after the strip.
    if (digits.isEmpty())
        return true; // zero
    return decimals <= 2;
}

QString centsMessage(const QString &caption)
{
    return QStringLiteral("Nekorekta vērtība laukā \"%1\": maksājuma summa ir veselos centos, aiz "
                          "komata ne vairāk kā 2 cipari !!!")
            .arg(caption);
}

std::optional<Refusal>
checkTypedPayment(const QString &caption, const QString &text, const QString &field)
{
    if (auto refusal = checkTypedAmount(caption, text, field))
        return refusal;
    // checkTypedAmount has passed, so the text is empty (read as 0) or an amount.
    const double value = readTypedNumber(text).value_or(0);
    // Amounts below a cent skip the cents test: "0.004" passes here.
    if (isPaymentAmount(value) && !isWholeCents(text))
        return Refusal{centsMessage(caption), field};
    return std::nullopt;
}

double typedPayment(const QString &text)
{
    // Empty or unreadable text becomes 0; halves go away from zero, so -0.125 is stored as -0.13.
    return RoundHalfAway(2, readTypedNumber(text).value_or(0));
}

bool isDerivedSum(double value)
{
    return isMoneyAmount(value);
}

QString derivedSumMessage(const QString &what)
{
    return QStringLiteral("%1 nav pieļaujama: tai jābūt no -9 999 999 999 999,99 līdz 9 999 999 "
                          "999 999,99 !!!")
            .arg(what);
}

bool isPaymentAmount(double amount)
{
    // 0.005 is the half cent that rounds away to 0.01; 0.0049 would round to 0 and is no payment.
    return std::isfinite(amount) && std::fabs(amount) >= 0.005;
}

} // namespace core
