#include "core/rounding.h"

#include "core/conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Adds one to a text of decimal digits.
std::string incremented(std::string digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return '1' + digits;
}

} // namespace

double RoundHalfAway(int digits, double value)
{
    if (!std::isfinite(value) || value == 0)
        return value == 0 ? 0.0 : value;

    // Shortest form that reads back as the same double: "d.ddde±x". Working on its
    // digits keeps the binary error of value * 10^digits (which grows with the
    // amount) from turning a half of a large amount into a hair less than a half.
    char buffer[64];
    const auto written
            = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, written.ptr);
    const bool negative = text.front() == '-';
    const std::size_t ePos = text.find('e');
    std::string mantissa = text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const long long exponent = std::stoll(text.substr(ePos + 1));

    // Digits before the decimal point of the product value * 10^digits.
    const long long integerDigits = 1 + exponent + digits;
    const long long length = (long long)mantissa.size();
    if (integerDigits >= length)
        return value; // nothing to round away
    if (integerDigits <= -8)
        return 0.0; // far below a half
    std::string integerPart;
    std::string fraction;
    if (integerDigits <= 0) {
        fraction = std::string(std::size_t(-integerDigits), '0') + mantissa;
    } else {
        integerPart = mantissa.substr(0, std::size_t(integerDigits));
        fraction = mantissa.substr(std::size_t(integerDigits));
    }
    fraction.resize(8, '0');
    if (fraction.compare("49999999") >= 0)
        integerPart = incremented(integerPart.empty() ? std::string("0") : integerPart);
    if (integerPart.find_first_not_of('0') == std::string::npos)
        return 0.0; // never -0, which would print as "-0.00"

    const std::string result
            = (negative ? "-" : "") + integerPart + "e" + std::to_string(-(long long)digits);
    double rounded = 0;
    std::from_chars(result.data(), result.data() + result.size(), rounded);
    return rounded;
}

QString HoursText(double hours)
{
    // Sign and size apart, so -0.5 reads "-0h 30 min" rather than "-1h 30 min".
    const bool negative = hours < 0;
    const double size = std::fabs(hours);
    double whole = std::floor(size);
    double minutes = std::round((size - whole) * 60);
    if (minutes >= 60) {
        whole += 1;
        minutes = 0;
    }
    return QStringLiteral("%1%2h %3 min")
            .arg(negative ? QStringLiteral("-") : QString())
            .arg(whole, 0, 'f', 0)
            .arg(std::isfinite(minutes) ? int(minutes) : 0, 2, 10, QLatin1Char('0'));
}

QString DecimalHoursToClock(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return (text.size() == 1 ? QStringLiteral("0") : QString()) + text + QStringLiteral(":00");

    const QString fraction = text.mid(dot + 1);
    bool numeric = !fraction.isEmpty();
    for (QChar c : fraction)
        numeric = numeric && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!numeric)
        throw core::ConversionError(
                QStringLiteral("'%1' is not a valid number").arg(text.mid(dot)).toStdString());
    const std::string decimal = "0." + fraction.toStdString();
    double value = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    int minutes = int(RoundHalfAway(0, value * 60));

    QString hours = text.left(dot);
    if (minutes >= 60) {
        // Carry into the hours instead of writing 60 minutes.
        minutes -= 60;
        const bool negative = hours.startsWith(QLatin1Char('-'));
        const QString digits = negative ? hours.mid(1) : hours;
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!allDigits)
            throw core::ConversionError(
                    QStringLiteral("'%1' is not a valid number").arg(hours).toStdString());
        hours = (negative ? QStringLiteral("-") : QString())
                + QString::fromStdString(
                        incremented(digits.isEmpty() ? std::string("0") : digits.toStdString()));
    }
    if (hours.size() == 1)
        hours.prepend(QLatin1Char('0'));
    return hours + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'));
}
