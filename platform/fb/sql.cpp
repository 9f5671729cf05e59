/*
 * Splits scripts into statements and guards what goes into the text of a statement. splitScript
 * walks a script outside quotes and comments, cuts it at the current terminator and follows SET
 * TERM. isPlainName accepts only upper-case unquoted names that carry no system prefix and are not
 * reserved words. Sql values come from named constructors: table and column confirm a plain name
 * against the system tables through bound parameters, and indexes lists a table's active indexes.
 * listed picks one of those names by its exact text, and assembled takes a finished statement. The
 * other methods here build new Sql values only from existing ones.
 */
#include "platform/fb/sql.h"

#include "platform/fb/database.h"

#include <QRegularExpression>
#include <QSet>

namespace fb {

namespace {

// Firebird's reserved words (3.0, and those 4.0 and 5.0 added), none of which an unquoted name
// of a table or column can be; where a name is expected, each reads as something else (NULL,
// CURRENT_USER, a function).
const QSet<QString> &reservedWords()
{
    // Built once, on first use, by the lambda that is called at once. The language runs this first
    // initialisation only once, even across threads. Lookups are exact, so callers pass upper-case
    // text.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : {"ADD",
                              "ADMIN",
                              "ALL",
                              "ALTER",
                              "AND",
                              "ANY",
                              "AS",
                              "AT",
                              "AVG",
                              "BEGIN",
                              "BETWEEN",
                              "BIGINT",
                              "BINARY",
                              "BIT_LENGTH",
                              "BLOB",
                              "BOOLEAN",
                              "BOTH",
                              "BY",
                              "CASE",
                              "CAST",
                              "CHAR",
                              "CHAR_LENGTH",
                              "CHARACTER",
                              "CHARACTER_LENGTH",
                              "CHECK",
                              "CLOSE",
                              "COLLATE",
                              "COLUMN",
                              "COMMENT",
                              "COMMIT",
                              "CONNECT",
                              "CONSTRAINT",
                              "CORR",
                              "COUNT",
                              "COVAR_POP",
                              "COVAR_SAMP",
                              "CREATE",
                              "CROSS",
                              "CURRENT",
                              "CURRENT_CONNECTION",
                              "CURRENT_DATE",
                              "CURRENT_ROLE",
                              "CURRENT_TIME",
                              "CURRENT_TIMESTAMP",
                              "CURRENT_TRANSACTION",
                              "CURRENT_USER",
                              "CURSOR",
                              "DATE",
                              "DAY",
                              "DEC",
                              "DECFLOAT",
                              "DECIMAL",
                              "DECLARE",
                              "DEFAULT",
                              "DELETE",
                              "DELETING",
                              "DETERMINISTIC",
                              "DISCONNECT",
                              "DISTINCT",
                              "DOUBLE",
                              "DROP",
                              "ELSE",
                              "END",
                              "ESCAPE",
                              "EXECUTE",
                              "EXISTS",
                              "EXTERNAL",
                              "EXTRACT",
                              "FALSE",
                              "FETCH",
                              "FILTER",
                              "FLOAT",
                              "FOR",
                              "FOREIGN",
                              "FROM",
                              "FULL",
                              "FUNCTION",
                              "GDSCODE",
                              "GLOBAL",
                              "GRANT",
                              "GROUP",
                              "HAVING",
                              "HOUR",
                              "IN",
                              "INDEX",
                              "INNER",
                              "INSENSITIVE",
                              "INSERT",
                              "INSERTING",
                              "INT",
                              "INT128",
                              "INTEGER",
                              "INTO",
                              "IS",
                              "JOIN",
                              "LATERAL",
                              "LEADING",
                              "LEFT",
                              "LIKE",
                              "LOCAL",
                              "LOCALTIME",
                              "LOCALTIMESTAMP",
                              "LONG",
                              "LOWER",
                              "MAX",
                              "MAXIMUM_SEGMENT",
                              "MERGE",
                              "MIN",
                              "MINUTE",
                              "MONTH",
                              "NATIONAL",
                              "NATURAL",
                              "NCHAR",
                              "NO",
                              "NOT",
                              "NULL",
                              "NUMERIC",
                              "OCTET_LENGTH",
                              "OF",
                              "OFFSET",
                              "ON",
                              "ONLY",
                              "OPEN",
                              "OR",
                              "ORDER",
                              "OUTER",
                              "OVER",
                              "PARAMETER",
                              "PLAN",
                              "POSITION",
                              "POST_EVENT",
                              "PRECISION",
                              "PRIMARY",
                              "PROCEDURE",
                              "PUBLICATION",
                              "REAL",
                              "RECORD_VERSION",
                              "RECREATE",
                              "RECURSIVE",
                              "REFERENCES",
                              "REGR_AVGX",
                              "REGR_AVGY",
                              "REGR_COUNT",
                              "REGR_INTERCEPT",
                              "REGR_R2",
                              "REGR_SLOPE",
                              "REGR_SXX",
                              "REGR_SXY",
                              "REGR_SYY",
                              "RELEASE",
                              "RESETTING",
                              "RETURN",
                              "RETURNING_VALUES",
                              "RETURNS",
                              "REVOKE",
                              "RIGHT",
                              "ROLLBACK",
                              "ROW",
                              "ROW_COUNT",
                              "ROWS",
                              "SAVEPOINT",
                              "SCROLL",
                              "SECOND",
                              "SELECT",
                              "SENSITIVE",
                              "SET",
                              "SIMILAR",
                              "SMALLINT",
                              "SOME",
                              "SQLCODE",
                              "SQLSTATE",
                              "START",
                              "STDDEV_POP",
                              "STDDEV_SAMP",
                              "SUM",
                              "TABLE",
                              "THEN",
                              "TIME",
                              "TIMESTAMP",
                              "TIMEZONE_HOUR",
                              "TIMEZONE_MINUTE",
                              "TO",
                              "TRAILING",
                              "TRIGGER",
                              "TRIM",
                              "TRUE",
                              "UNBOUNDED",
                              "UNION",
                              "UNIQUE",
                              "UNKNOWN",
                              "UPDATE",
                              "UPDATING",
                              "UPPER",
                              "USER",
                              "USING",
                              "VALUE",
                              "VALUES",
                              "VAR_POP",
                              "VAR_SAMP",
                              "VARBINARY",
                              "VARCHAR",
                              "VARIABLE",
                              "VARYING",
                              "VIEW",
                              "WHEN",
                              "WHERE",
                              "WHILE",
                              "WINDOW",
                              "WITH",
                              "WITHOUT",
                              "YEAR"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

} // namespace

// Quotes and comments are skipped whole, so a terminator inside them does not end a statement.
// Each statement is the text up to a terminator, without the terminator itself. SET TERM
// statements change the terminator and are not returned. With the default ";", the script "SET
// TERM ^ ;", then a body ending in "^", then "SET TERM ; ^" yields only the body, with its inner
// semicolons intact.
QStringList splitScript(const QString &script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    qsizetype begin = 0;
    const qsizetype n = script.size();
    qsizetype i = 0;
    // Matches a statement that does nothing but set the terminator. The capture is the new
    // terminator, which can be any run of non-blank characters.
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Strips block and line comments that come before the first word. A statement made only of
    // comments is then dropped, and a SET TERM that follows a comment is still found.
    static const QRegularExpression leadingComments(
            QStringLiteral("^(\\s*(/\\*.*?\\*/|--[^\\n]*))*\\s*"),
            QRegularExpression::DotMatchesEverythingOption);
    // The kept statement is trimmed but keeps its comments, and only the copy without leading
    // comments is tested. It reads begin and i, so it has to be called before they move on.
    auto finish = [&] {
        const QString statement = script.mid(begin, i - begin).trimmed();
        const QString bare = QString(statement).remove(leadingComments);
        if (bare.isEmpty())
            return;
        const auto m = setTerm.match(bare);
        if (m.hasMatch())
            terminator = m.captured(1);
        else
            statements << statement;
    };
    while (i < n) {
        const QChar c = script.at(i);
        // A quote runs to the next quote of the same character, and a doubled quote reads as two
        // quoted runs side by side, which skips the same text. An unclosed quote takes the rest of
        // the script.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && script.at(j) != c)
                ++j;
            i = j + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            // An unclosed block comment runs to the end of the script.
            qsizetype j = script.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            // The newline itself is left to be scanned.
            qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            i = j;
        } else if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += terminator.size();
            begin = i;
        } else {
            ++i;
        }
    }
    // Text after the last terminator is a statement too, unless it is blank or only comments.
    finish();
    return statements;
}

// Accepts only names of 1 to 31 characters: a letter A-Z first, then A-Z, 0-9, _ or $. "ORDER_2"
// passes, while "order", "2ND" and "A B" fail, as do names beginning RDB$, MON$ or SEC$ and every
// reserved word.
bool isPlainName(QStringView name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = c >= u'A' && c <= u'Z';
        const bool digit = c >= u'0' && c <= u'9';
        if (i == 0 ? !letter : !(letter || digit || c == u'_' || c == u'$'))
            return false;
    }
    for (const QStringView system : {u"RDB$", u"MON$", u"SEC$"})
        if (name.startsWith(system))
            return false;
    return !reservedWords().contains(name.toString());
}

// Upper-cases the name first, as the engine does with an unquoted name. The catalogue is then
// asked through a bound parameter, so the name never enters the query text. Only a user table
// counts, with a NULL system flag treated as user, so a system table or a missing one gives
// nothing.
std::optional<Sql> Sql::table(Transaction &transaction, const QString &name)
{
    const QString upper = name.toUpper();
    if (!isPlainName(upper))
        return std::nullopt;
    Query q(transaction,
            "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME"
            " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    q.setParam(QStringLiteral("NAME"), upper);
    if (q.scalar().toInt() == 0)
        return std::nullopt;
    return made(upper);
}

// The table's text is checked again by the plain-name rule, so a joined or assembled Sql passed as
// the table gives nothing. The column must then be listed for that table in RDB$RELATION_FIELDS.
std::optional<Sql> Sql::column(Transaction &transaction, const Sql &table, const QString &name)
{
    const QString upper = name.toUpper();
    if (!isPlainName(table.text()) || !isPlainName(upper))
        return std::nullopt;
    Query q(transaction,
            "SELECT COUNT(*) FROM RDB$RELATION_FIELDS"
            " WHERE RDB$RELATION_NAME = :TABLE_NAME AND RDB$FIELD_NAME = :NAME");
    q.setParam(QStringLiteral("TABLE_NAME"), table.text());
    q.setParam(QStringLiteral("NAME"), upper);
    if (q.scalar().toInt() == 0)
        return std::nullopt;
    return made(upper);
}

QList<Sql> Sql::indexes(Transaction &transaction, const Sql &table)
{
    // The engine's own names of the indexes it makes for a primary key, a foreign key or a
    // unique constraint: the names the plain-name rule keeps out as the system's.
    static const QRegularExpression constraintIndex(
            QStringLiteral("^RDB\\$(PRIMARY|FOREIGN)?[0-9]{1,20}$"));
    // A table whose name is not plain gives an empty list without running any query.
    QList<Sql> names;
    if (!isPlainName(table.text()))
        return names;
    // Only active indexes of a user table, in name order. TRIM removes trailing blanks, which the
    // plain-name rule would reject.
    Query q(transaction,
            "SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I"
            " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME"
            " WHERE I.RDB$RELATION_NAME = :TABLE_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"
            " AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 ORDER BY 1");
    q.setParam(QStringLiteral("TABLE_NAME"), table.text());
    for (const Query &row : q.rows()) {
        const QString name = row.field(0).asString();
        // Any other name, such as one that needs quoting, is left out without notice. So
        // RDB$PRIMARY4 is kept, but a lower-case name is not.
        if (isPlainName(name) || constraintIndex.match(name).hasMatch())
            names << made(name);
    }
    return names;
}

// Takes the statement text as it stands, with no check of its own. The key argument is not read
// here.
Sql Sql::assembled(AssemblyKey, const QString &statement)
{
    return made(statement);
}

// Turns a free choice into Sql only by returning the matching element of names. The match is exact
// and case-sensitive, and the first equal name wins. No match gives nothing.
std::optional<Sql> Sql::listed(const QString &choice, const QList<Sql> &names)
{
    for (const Sql &name : names)
        if (name.text() == choice)
            return name;
    return std::nullopt;
}

// An empty list gives empty text, and a single part comes back without a separator.
Sql Sql::join(const QList<Sql> &parts, const Sql &separator)
{
    QStringList texts;
    texts.reserve(parts.size());
    for (const Sql &part : parts)
        texts << part.text();
    return made(texts.join(separator.text()));
}

// The first append copies the current text into m_joined and marks it made. Later appends extend
// that copy, so the text grows in place and no new Sql is made.
Sql &Sql::operator+=(const Sql &other)
{
    if (!m_made) {
        m_joined = text();
        m_made = true;
    }
    m_joined += other.text();
    return *this;
}

// QString::arg replaces the lowest-numbered %n markers with the texts of the given Sql values. So
// "SELECT %1 FROM %2" with a column and a table fills both markers.
Sql Sql::arg(const Sql &a) const
{
    return made(text().arg(a.text()));
}

Sql Sql::arg(const Sql &a, const Sql &b) const
{
    return made(text().arg(a.text(), b.text()));
}

Sql Sql::arg(const Sql &a, const Sql &b, const Sql &c) const
{
    return made(text().arg(a.text(), b.text(), c.text()));
}

// Every occurrence of before's text is replaced, case-sensitively. With no occurrence, the text
// comes back unchanged.
Sql Sql::replaced(const Sql &before, const Sql &after) const
{
    return made(text().replace(before.text(), after.text()));
}

// Splits by splitScript's rules, so SET TERM lines are consumed and no returned statement keeps
// its terminator.
QList<Sql> Sql::statements() const
{
    QList<Sql> out;
    for (const QString &statement : splitScript(text()))
        out << made(statement);
    return out;
}

// Returns everything after the first occurrence of part, so "SELECT A FROM T WHERE X" after "
// WHERE " gives "X". No occurrence gives nothing, and an empty part gives the whole text.
std::optional<Sql> Sql::after(const Sql &part) const
{
    const QString whole = text();
    const QString sought = part.text();
    const qsizetype at = whole.indexOf(sought);
    if (at < 0)
        return std::nullopt;
    return made(whole.mid(at + sought.size()));
}

} // namespace fb
