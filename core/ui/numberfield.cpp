/*
 * Formats amounts and decides whether a number box still shows its stored value. This way, showing
 * fewer decimals never rounds the stored number when it is saved.
 */
#include "core/ui/numberfield.h"

#include "core/procs/textutil.h"
#include "platform/fb/row.h"

namespace core {

QString moneyText(double value)
{
    return formatDecimal(value, 2);
}

QVariant keptOrTyped(const QString &text,
                     const fb::FieldValue &value,
                     NumberText shown,
                     const QVariant &typed)
{
    if (!value.isNull() && text == shown(value.asDouble()))
        return value.value();
    return typed;
}

} // namespace core
