/*
 * Rounds amounts and writes hours as text. RoundHalfAway passes straight to the platform's decimal
 * rounding. HoursText splits a number of hours into an "h min" text. DecimalHoursToClock turns a
 * typed decimal-hours text into "hh:mm", keeping the hour part as the typed text and reading only
 * the fraction as a number. Both formatters round to whole minutes and carry a full 60 into the
 * hour.
 */
#include "core/procs/rounding.h"

#include "core/procs/conversion.h"
#include "platform/decimal.h"

#include <charconv>
#include <cmath>
#include <string>

namespace core {

double RoundHalfAway(int digits, double value)
{
    return platform::roundHalfAway(digits, value);
}

QString HoursText(double hours)
{
    // Sign and size apart, so -0.5 reads "-0h 30 min" rather than "-1h 30 min".
    const bool negative = hours < 0;
    const double size = std::fabs(hours);
    double whole = std::floor(size);
    // A fraction close to a whole hour can round to 60: 2.9999 h gives 59.994, which rounds to 60
    // and becomes 3h 00 min.
    double minutes = std::round((size - whole) * 60);
    if (minutes >= 60) {
        whole += 1;
        minutes = 0;
    }
    // An infinite or NaN input leaves non-finite minutes, which are printed as 00.
    return QStringLiteral("%1%2h %3 min")
            .arg(negative ? QStringLiteral("-") : QString())
            .arg(whole, 0, 'f', 0)
            .arg(std::isfinite(minutes) ? int(minutes) : 0, 2, 10, QLatin1Char('0'));
}

QString DecimalHoursToClock(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // With no point the text is whole hours and is only padded: "7" gives "07:00" and "12" gives
    // "12:00".
    if (dot < 0)
        return (text.size() == 1 ? QStringLiteral("0") : QString()) + text + QStringLiteral(":00");

    const QString fraction = text.mid(dot + 1);
    // The fraction must be digits and must not be empty, so "2." and "2.5a" throw.
    bool numeric = !fraction.isEmpty();
    for (QChar c : fraction)
        numeric = numeric && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!numeric)
        throw core::ConversionError(QStringLiteral("'%1' nav derīgs skaitlis").arg(text.mid(dot)));
    // from_chars reads "0.<fraction>" independent of the locale: "2.5" gives 0.5, which is 30
    // minutes.
    const std::string decimal = "0." + fraction.toStdString();
    double value = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    int minutes = int(RoundHalfAway(0, value * 60));

    QString hours = text.left(dot);
    if (minutes >= 60) {
        // Carry into the hours instead of writing 60 minutes.
        minutes -= 60;
        // Only on a carry is the hour part checked and replaced by platform::incrementedDigits of
        // its digits, with the sign put back; an empty hour part, as in ".9999", counts as "0".
        const bool negative = hours.startsWith(QLatin1Char('-'));
        const QString digits = negative ? hours.mid(1) : hours;
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!allDigits)
            throw core::ConversionError(QStringLiteral("'%1' nav derīgs skaitlis").arg(hours));
        hours = (negative ? QStringLiteral("-") : QString())
                + QString::fromStdString(platform::incrementedDigits(
                        digits.isEmpty() ? std::string("0") : digits.toStdString()));
    }
    // A one-character hour gets a leading zero: "7" becomes "07", while "-5" is already two
    // characters and stays as it is.
    if (hours.size() == 1)
        hours.prepend(QLatin1Char('0'));
    return hours + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'));
}

} // namespace core
