#pragma once

#include "platform/fb/sql.h"

#include <QString>
#include <QVariantMap>
#include <QVector>

namespace fb {
class Transaction;
}

namespace core {

// One entry of a look-up list: a record's key and the text a person picks it by.
struct LookupItem
{
    int isn = 0;
    QString text;
};
using LookupItems = QVector<LookupItem>;

// The rows of a select whose first column is the key; the other columns, joined by a space, are
// the text. The values are bound; a database error reaches the caller.
LookupItems
loadLookupItems(fb::Transaction &tran, const fb::Sql &sql, const QVariantMap &values = {});

bool containsKey(const LookupItems &items, int key);

} // namespace core
