#include "core/procs/boundsql.h"

#include <QStringList>

namespace core {

namespace {

QString placeholders(BoundSql &out, const QString &prefix, const QList<int> &keys, qsizetype from)
{
    QStringList names;
    for (qsizetype i = from; i < from + MaxInListKeys && i < keys.size(); ++i) {
        const QString name = prefix + QString::number(i + 1);
        names << QLatin1Char(':') + name;
        out.values.insert(name, keys[i]);
    }
    return names.join(QLatin1Char(','));
}

} // namespace

BoundSql
keyListCondition(const QString &column, const QList<int> &keys, bool exclude, const QString &prefix)
{
    BoundSql out;
    if (keys.isEmpty())
        return out;
    const QString op = exclude ? QStringLiteral(" NOT IN(") : QStringLiteral(" IN(");
    if (keys.size() <= MaxInListKeys) {
        out.sql = QLatin1Char(' ') + column + op + placeholders(out, prefix, keys, 0)
                  + QStringLiteral(") ");
        return out;
    }
    QStringList parts;
    for (qsizetype from = 0; from < keys.size(); from += MaxInListKeys)
        parts << column + op + placeholders(out, prefix, keys, from) + QLatin1Char(')');
    out.sql = QStringLiteral(" ( ")
              + parts.join(exclude ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
              + QStringLiteral(" ) ");
    return out;
}

BoundSql keyCondition(const QString &column, const KeyFilter &filter, const QString &prefix)
{
    if (filter.exclude || filter.keys.size() != 1)
        return keyListCondition(column, filter.keys, filter.exclude, prefix);
    BoundSql out;
    out.add(QLatin1Char(' ') + column + QStringLiteral("=:") + prefix + QStringLiteral("1 "),
            prefix + QLatin1Char('1'),
            filter.keys[0]);
    return out;
}

BoundSql joinConditions(std::initializer_list<BoundSql> conditions)
{
    BoundSql out;
    for (const BoundSql &c : conditions)
        if (!c.sql.isEmpty()) {
            out.sql += QStringLiteral(" AND ") + c.sql;
            out.values.insert(c.values);
        }
    return out;
}

} // namespace core
