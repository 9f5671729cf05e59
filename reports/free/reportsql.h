#pragma once

#include "core/procs/boundsql.h"
#include "reports/free/reportfield.h"

#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace reports::freereport {

// The texts one generation fills, emptied at its start.
struct SqlBuilderState
{
    QString SelectList, FromList, OrderByList, GroupByList, WhereText, FilterText;
    QString SubtotalGroupNames, SubtotalSumNames;
    QStringList fromItems; // the tables of FromList, compared as items
    QSet<QString> joins;   // the join conditions in WhereText, each there once
    // The WHERE text with every typed value as a parameter, and their values.
    QString runWhereText;
    QString runFilterText;
    QVariantMap params;
};

// Adds a table to the FROM list once.
void AddFromTable(SqlBuilderState &state, const QString &table);
// The text before the first ".", the whole text when it has none ("T" of "T.C").
QString beforeDot(const QString &s);
// The table a field belongs to: "T" of "T.C", or of "F(T.C)".
QString TableOfField(const QString &fieldName);
// Adds the tables and join conditions that link the field's table to the root.
void AddJoinChain(SqlBuilderState &state, const FieldList &allFields, const QString &fieldName);

// The SQL of a filter operator, empty for a text that is none.
QString operatorSql(const QString &op);

struct BuiltReport
{
    QString error;               // non-empty: shown, nothing written and nothing runs
    QStringList statementLines;  // SELECT ... ORDER BY, the values as literals
    QStringList definitionLines; // the whole definition file
    QString text;                // the statement lines joined: what the file holds
    core::BoundSql run;          // the same statement with the typed values as parameters
    QString filterText;
};

// The statement and the definition lines for the window's choices.
BuiltReport buildReport(const ReportChoices &choices, const FieldList &allFields);

// Writes the lines in Windows-1257, each ending with CR LF. Throws platform::Error.
void writeDefinitionFile(const QString &path, const QStringList &lines);
// Reads the lines of a definition file; none when it cannot be read or is empty.
QStringList readDefinitionFile(const QString &path);

// "A, B, C" into its items: up to each ",", the rest two characters after it.
QStringList splitItems(const QString &text);

// Finds the offered field of a FIELD_NAME (the tree's first node), or nothing.
using FieldLookup = std::function<FieldPtr(const QString &fieldName)>;
// The rows a WHERE text stands for; join conditions and unknown fields give none. The grid's
// trailing empty row is not included.
std::vector<FilterRow> ParseWhereClause(const QString &whereText, const FieldLookup &lookup);

} // namespace reports::freereport
