/*
 * Judges the amount text of a bank statement and phrases the refusals the import shows for lines
 * and entries it will not book. judge() parses the text in one pass into cents and a verdict.
 * bookableCents() keeps only the cents, and amountRefusal() turns the verdict into a message; the
 * double overload reuses the text path. The remaining functions build the currency, batch and
 * status messages, each prefixed by entryRefusal's reference form.
 */
#include "payments/statements/statementamount.h"

#include "core/procs/textutil.h"

#include <QLocale>

namespace payments::statements {

namespace {

// Whole digits an amount below 10^13 euros can have.
constexpr int MaxWholeDigits = 13;

enum class Verdict { Bookable, NoAmount, TooLarge };

Verdict judge(QStringView text, qint64 &cents)
{
    const auto digit = [](QChar c) {
        return c >= u'0' && c <= u'9';
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only a leading "+" is allowed. A "-" is not a digit, so "-3" reads nothing and is NoAmount.
    if (i < n && text[i] == u'+')
        ++i;
    bool any = false;
    int wholeDigits = 0; // leading zeros not counted
    qint64 whole = 0;
    for (; i < n && digit(text[i]); ++i) {
        any = true;
        if (whole == 0 && text[i] == u'0')
            continue;
        // Counted on, never kept past the limit, so that no number of digits overflows.
        if (++wholeDigits <= MaxWholeDigits)
            whole = whole * 10 + (text[i].unicode() - u'0');
    }
    qint64 fraction = 0;
    bool partOfACent = false;
    // Decimals past the second must all be zero: "1.500" is 150 cents and "1.005" is refused. A
    // single decimal is scaled up, so "12.5" gives 1250.
    if (i < n && text[i] == u'.') {
        int decimals = 0;
        for (++i; i < n && digit(text[i]); ++i, ++decimals) {
            any = true;
            const int d = text[i].unicode() - u'0';
            if (decimals < 2)
                fraction = fraction * 10 + d;
            else if (d != 0)
                partOfACent = true;
        }
        if (decimals == 1)
            fraction *= 10;
    }
    // A trailing stray character ("12x"), no digits at all ("." or empty) or a fraction of a cent
    // gives NoAmount before size is checked, so an overlong malformed text is reported as
    // malformed.
    if (!any || i != n || partOfACent)
        return Verdict::NoAmount;
    if (wholeDigits > MaxWholeDigits)
        return Verdict::TooLarge;
    cents = whole * 100 + fraction;
    // Zero ("0", "0.00") is not bookable; only positive amounts pass.
    return cents > 0 ? Verdict::Bookable : Verdict::NoAmount;
}

} // namespace

std::optional<qint64> bookableCents(QStringView text)
{
    qint64 cents = 0;
    if (judge(text, cents) == Verdict::Bookable)
        return cents;
    return std::nullopt;
}

QString amountRefusal(QStringView text)
{
    if (text.isEmpty())
        return QStringLiteral("summa nav norādīta");
    qint64 cents = 0;
    switch (judge(text, cents)) {
    case Verdict::Bookable:
        return {};
    case Verdict::TooLarge:
        return QStringLiteral("summa %1 pārsniedz 9 999 999 999 999,99").arg(text.left(40));
    case Verdict::NoAmount:
        break;
    }
    return QStringLiteral("summa %1 nav pozitīvs vesels centu skaits").arg(text.left(40));
}

QString amountRefusal(double amount)
{
    // Uses the shortest decimal that reads back as the number, so the check sees the digits the
    // number really has rather than a fixed precision.
    return amountRefusal(QString::number(amount, 'f', QLocale::FloatingPointShortest));
}

QString lineRefusal(const StatementLine &line)
{
    if (!line.refusal.isEmpty())
        return line.refusal;
    if (line.summaText)
        return amountRefusal(*line.summaText);
    return amountRefusal(line.summa);
}

QString currencyRefusal(const QString &currency)
{
    return QStringLiteral("valūta %1: maksājumi tiek uzskaitīti tikai eiro (EUR)")
            .arg(currency.left(20));
}

QString batchRefusal(const QString &reference, qint64 bookedCents, qint64 detailsCents)
{
    return entryRefusal(reference,
                        QStringLiteral("bankas summa %1, tā darījumu summa kopā %2")
                                .arg(core::formatDecimal(double(bookedCents) / 100, 2),
                                     core::formatDecimal(double(detailsCents) / 100, 2)));
}

QString statusRefusal(const QString &reference, const QString &status)
{
    // Pending and future entries are still to be booked; information is never booked.
    const QString shown = status.isEmpty() ? QStringLiteral("\"\"") : status.left(35);
    return entryRefusal(reference,
                        bookedLater(status)
                                ? QStringLiteral("banka to vēl nav iegrāmatojusi (%1)").arg(shown)
                                : QStringLiteral("banka to nav iegrāmatojusi (%1)").arg(shown));
}

bool bookedLater(const QString &status)
{
    return status == u"PDNG" || status == u"FUTR";
}

QString entryRefusal(const QString &reference, const QString &why)
{
    return (reference.isEmpty() ? QStringLiteral("ieraksts")
                                : QStringLiteral("ieraksts ") + reference.left(35))
           + QStringLiteral(": ") + why;
}

} // namespace payments::statements
