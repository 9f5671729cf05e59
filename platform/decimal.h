#pragma once

#include <string>

namespace platform {

// The value rounded to that many decimals, halves away from zero. A fraction from
// 0.49999999 up counts as a half, judged on the value's shortest decimal form so
// that large amounts round like small ones.
double roundHalfAway(int digits, double value);

// A text of decimal digits plus one: "199" gives "200".
std::string incrementedDigits(std::string digits);

} // namespace platform
