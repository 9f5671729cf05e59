/*
 * Turns the rows of a select into look-up items, and answers whether a key is among them.
 */
#include "core/procs/lookupitems.h"

#include "platform/fb/database.h"

#include <QStringList>

#include <algorithm>

namespace core {

LookupItems loadLookupItems(fb::Transaction &tran, const fb::Sql &sql, const QVariantMap &values)
{
    tran.startIfNeeded();
    fb::Query q(tran, sql);
    q.setParams(values);
    LookupItems items;
    for (const fb::Query &row : q.rows()) {
        QStringList parts;
        // Starting at 1 skips the key column, so a select of the key alone gives empty texts.
        for (int i = 1; i < row.fieldCount(); ++i)
            parts << row.field(i).asString();
        items.push_back({row.field(0).asInt(), parts.join(QLatin1Char(' '))});
    }
    return items;
}

bool containsKey(const LookupItems &items, int key)
{
    // Scans the items in turn; the first match answers true.
    return std::any_of(
            items.begin(), items.end(), [key](const LookupItem &i) { return i.isn == key; });
}

} // namespace core
