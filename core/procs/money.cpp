#include "core/procs/money.h"

#include <cmath>

namespace core {

namespace {

constexpr double MoneyLimit = 1e13;

} // namespace

bool isMoneyAmount(double value)
{
    return std::isfinite(value) && std::fabs(value) < MoneyLimit;
}

QString moneyRangeMessage()
{
    return QStringLiteral(
            "Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!");
}

bool isOutOfRangeNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    // Digits beyond a double's range read as an infinity that toDouble() does not call a number.
    return (ok || std::isinf(value)) && !isMoneyAmount(value);
}

} // namespace core
