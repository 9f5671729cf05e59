#include "platform/decimal.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

QString screenNumber(QString plainText)
{
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        plainText.replace(QLatin1Char('.'), point);
    return plainText;
}

// Adds one to a text of decimal digits.
std::string incrementedDigits(std::string digits)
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

double roundHalfAway(int digits, double value)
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
        integerPart = incrementedDigits(integerPart.empty() ? std::string("0") : integerPart);
    if (integerPart.find_first_not_of('0') == std::string::npos)
        return 0.0; // never -0, which would print as "-0.00"

    const std::string result
            = (negative ? "-" : "") + integerPart + "e" + std::to_string(-(long long)digits);
    double rounded = 0;
    std::from_chars(result.data(), result.data() + result.size(), rounded);
    return rounded;
}

} // namespace platform
