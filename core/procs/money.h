#pragma once

#include <QString>

namespace core {

// Whether a value can be an amount of money: finite and below 10^13 either way, the range of
// NUMERIC(15,2) within which the office's figures are kept.
bool isMoneyAmount(double value);

// The message that refuses an amount beyond that range.
QString moneyRangeMessage();

// Whether a text reads as a number that is no amount: "inf", "nan", 1e308, 30 digits, or digits
// beyond the range of a double. "," or "." as the decimal point. A text that is no number at all
// is not such a text: the callers' own checks deal with it.
bool isOutOfRangeNumber(const QString &text);

} // namespace core
