#pragma once

#include <QString>

namespace fb {
class Transaction;
} // namespace fb

namespace core {

// Table and column names that procedures put into SQL text come from callers; only a plain
// identifier that names a table (or a column of one) of the connected database is accepted,
// so no text from outside can change a statement. Values are always bound parameters.

// Letters, digits, "_" and "$", starting with a letter, at most 31 characters.
bool isSafeSqlName(const QString &name);
// The upper-case name when it is safe and names a user table or view; empty otherwise.
QString schemaTable(fb::Transaction &transaction, const QString &name);
// The upper-case column name when the table has it; empty otherwise. `table` must be the result
// of schemaTable().
QString schemaColumn(fb::Transaction &transaction, const QString &table, const QString &column);

} // namespace core
