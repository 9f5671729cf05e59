/*
 * Checks caller-given table and column names before they are put into SQL text. isSafeSqlName is a
 * character check that needs no database. schemaTable and schemaColumn run that check first, then
 * count matching rows in the database's system tables. They return the upper-case name only when a
 * row exists, and an empty string means refused.
 */
#include "core/procs/sqlnames.h"

#include "platform/fb/database.h"

namespace core {

bool isSafeSqlName(const QString &name)
{
    // Empty names and names over 31 characters are refused before any character is looked at.
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                            || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // The first character must be a letter and later ones may also be digits, "_" or "$":
        // "A$1" passes, "_A" and "1A" fail.
        if (i == 0 ? !letter : !(letter || digit || c == QLatin1Char('_') || c == QLatin1Char('$')))
            return false;
    }
    return true;
}

QString schemaTable(fb::Transaction &transaction, const QString &name)
{
    if (!isSafeSqlName(name))
        return QString();
    // The system tables hold unquoted names in upper case, so "orders" is looked up and returned
    // as "ORDERS".
    const QString upper = name.toUpper();
    // A non-zero system flag marks the database's own tables, which are refused here.
    fb::Query q(transaction,
                "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME"
                " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    q.setParam(QStringLiteral("NAME"), upper);
    return q.scalar().toInt() > 0 ? upper : QString();
}

QString schemaColumn(fb::Transaction &transaction, const QString &table, const QString &column)
{
    if (!isSafeSqlName(table) || !isSafeSqlName(column))
        return QString();
    const QString upper = column.toUpper();
    fb::Query q(transaction,
                "SELECT COUNT(*) FROM RDB$RELATION_FIELDS"
                " WHERE RDB$RELATION_NAME = :TABLE_NAME AND RDB$FIELD_NAME = :NAME");
    // The table is upper-cased here too, so a name that did not come through schemaTable still
    // compares in the stored form.
    q.setParam(QStringLiteral("TABLE_NAME"), table.toUpper());
    q.setParam(QStringLiteral("NAME"), upper);
    return q.scalar().toInt() > 0 ? upper : QString();
}

} // namespace core
