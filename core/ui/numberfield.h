#pragma once

#include <QString>
#include <QVariant>

namespace fb {
class FieldValue;
}

namespace core {

// How a box shows a stored number, e.g. with two decimals.
using NumberText = QString (*)(double);

// An amount as its box shows it: two decimals, the locale's decimal separator.
QString moneyText(double value);

// A box that shows fewer decimals than its field holds: the field's value while the box still
// shows the text `shown` makes of it, else `typed`, what the user typed. A price of 2.675 shown
// as "2.67" stays 2.675 unless the user types another.
QVariant keptOrTyped(const QString &text,
                     const fb::FieldValue &value,
                     NumberText shown,
                     const QVariant &typed);

} // namespace core
