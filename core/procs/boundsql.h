#pragma once

#include "platform/fb/sql.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace core {

// A choice of rows by key, as a filter crosses the layers: no keys is no condition; with
// `exclude` every row but these.
struct KeyFilter
{
    QList<int> keys;
    bool exclude = false;

    bool isEmpty() const { return keys.isEmpty(); }
    static KeyFilter one(int key) { return {{key}, false}; }
    bool operator==(const KeyFilter &) const = default;
};

// Firebird takes at most 1500 values in one IN list; longer lists are split into several.
inline constexpr int MaxInListKeys = 1500;

// SQL text with the values of its named parameters: the text holds only the program's own
// words, every value travels beside it.
struct BoundSql
{
    fb::Sql sql;
    QVariantMap values;

    void add(const fb::Sql &text) { sql += text; }
    void add(const fb::Sql &text, const QString &name, const QVariant &value)
    {
        sql += text;
        values.insert(name, value);
    }
    void add(const BoundSql &other)
    {
        sql += other.sql;
        values.insert(other.values);
    }
};

// The condition on one key column, blank before and after: " X=:P1 ", " X IN(:P1,:P2) " or
// " X NOT IN(:P1,...) " with the keys bound as P1, P2 ...; over 1500 keys the lists are joined
// (" ( X IN(...) OR X IN(...) ) ", NOT IN with AND). Empty for no keys. `column` and `prefix`
// are the caller's literals.
BoundSql keyCondition(const fb::Sql &column, const KeyFilter &filter, const fb::Sql &prefix);

// " X IN(:P1,...) " (or NOT IN) whatever the number of keys, split as above.
BoundSql keyListCondition(const fb::Sql &column,
                          const QList<int> &keys,
                          bool exclude,
                          const fb::Sql &prefix);

// " AND " + each non-empty condition, in order.
BoundSql joinConditions(std::initializer_list<BoundSql> conditions);

} // namespace core
