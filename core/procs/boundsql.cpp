/*
 * Builds parameterized key conditions. placeholders names each key PREFIXn and binds its value in
 * the BoundSql. keyListCondition splits long lists into chunks of MaxInListKeys, and keyCondition
 * uses "=" for a single included key. joinConditions chains the non-empty conditions with AND.
 */
#include "core/procs/boundsql.h"

namespace core {

namespace {

fb::Sql placeholders(BoundSql &out, const fb::Sql &prefix, const QList<int> &keys, qsizetype from)
{
    QList<fb::Sql> names;
    // Names count from the key's place in the whole list, so chunks never reuse a name: keys 1501
    // to 3000 become P1501 to P3000.
    for (qsizetype i = from; i < from + MaxInListKeys && i < keys.size(); ++i) {
        const fb::Sql name = prefix + fb::Sql::number(i + 1);
        names << ":" + name;
        out.values.insert(name.text(), keys[i]);
    }
    return fb::Sql::join(names, ",");
}

} // namespace

BoundSql
keyListCondition(const fb::Sql &column, const QList<int> &keys, bool exclude, const fb::Sql &prefix)
{
    BoundSql out;
    if (keys.isEmpty())
        return out;
    const fb::Sql op = exclude ? fb::Sql(" NOT IN(") : fb::Sql(" IN(");
    if (keys.size() <= MaxInListKeys) {
        out.sql = " " + column + op + placeholders(out, prefix, keys, 0) + ") ";
        return out;
    }
    QList<fb::Sql> parts;
    for (qsizetype from = 0; from < keys.size(); from += MaxInListKeys)
        parts << column + op + placeholders(out, prefix, keys, from) + ")";
    // Including: a row in any chunk passes, hence OR. Excluding: a row must be absent from every
    // chunk, hence AND. For example, 3001 keys give three lists.
    out.sql = " ( " + fb::Sql::join(parts, exclude ? fb::Sql(" AND ") : fb::Sql(" OR ")) + " ) ";
    return out;
}

BoundSql keyCondition(const fb::Sql &column, const KeyFilter &filter, const fb::Sql &prefix)
{
    // Exclusions and any count of keys other than one take the list form, which gives an empty
    // condition for no keys.
    if (filter.exclude || filter.keys.size() != 1)
        return keyListCondition(column, filter.keys, filter.exclude, prefix);
    BoundSql out;
    const fb::Sql name = prefix + "1";
    out.add(" " + column + "=:" + name + " ", name.text(), filter.keys[0]);
    return out;
}

BoundSql joinConditions(std::initializer_list<BoundSql> conditions)
{
    BoundSql out;
    for (const BoundSql &c : conditions)
        if (!c.sql.isEmpty()) {
            // Every part gets a leading AND, so the result appends to a WHERE that already has a
            // condition.
            out.sql += " AND " + c.sql;
            out.values.insert(c.values);
        }
    return out;
}

} // namespace core
