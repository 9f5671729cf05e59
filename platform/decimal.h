#pragma once

#include <QString>

#include <string>

namespace platform {

// The value rounded to that many decimals, halves away from zero. A fraction from
// 0.49999999 up counts as a half, judged on the value's shortest decimal form so
// that large amounts round like small ones.
double roundHalfAway(int digits, double value);

// A number's plain text ("1234.50") as the screens show numbers: the locale's decimal
// separator ("1234,50" on a Latvian machine), no grouping.
QString screenNumber(QString plainText);

// A text of decimal digits plus one: "199" gives "200".
std::string incrementedDigits(std::string digits);

} // namespace platform
