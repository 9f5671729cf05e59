#pragma once

#include <QString>

namespace core {

// The value rounded to that many decimals, halves away from zero. A fraction from
// 0.49999999 up counts as a half, judged on the value's shortest decimal form so
// that large amounts round like small ones. Money is always rounded to 2 digits.
double RoundHalfAway(int digits, double value);

// Decimal hours as whole hours and minutes: 2.5 gives "2h 30 min".
QString HoursText(double hours);

// A text of decimal hours as hours:minutes: "2.5" gives "02:30", "7" gives "07:00".
// Throws core::ConversionError when the part from "." on is no number.
QString DecimalHoursToClock(const QString &text);

} // namespace core
