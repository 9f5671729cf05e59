#pragma once

#include "core/procs/boundsql.h"
#include "reports/free/reportfield.h"

#include <QVariantMap>

#include <memory>

namespace fb {
class Transaction;
class Query;
} // namespace fb

namespace reports::freereport {

// Prepares the statement (its text, the typed values as parameters) in the transaction (started
// when needed): its columns are known, its rows read with rows().
std::unique_ptr<fb::Query> prepareStatement(fb::Transaction &transaction,
                                            const core::BoundSql &statement);
// The result's column names, a repeated one with "_2", "_3" ...
QStringList resultNames(const fb::Query &query);

// A value as the exports and the printed report show it: numbers with ".", dates dd.MM.yyyy
// with the time unless it is midnight, nothing for NULL.
QString valueText(const QVariant &value);
// One CSV field: quoted when it holds ";", '"', CR or LF, with '"' doubled.
QString csvField(const QString &text);
// The names with a repeated one made "_2", "_3" ...
QStringList uniqueNames(const QStringList &names);

// Writes the result as a workbook; a bare name goes into the report folder. Throws
// platform::Error (the statement, the workbook) and reports nothing itself.
void ExportXlsx(fb::Transaction &transaction,
                const QString &fileName,
                const QString &reportFolder,
                const core::BoundSql &statement);
// Writes the result as a semicolon-separated text file in Windows-1257 with CR LF; the heading
// line from the column list. False after a failure it has shown (nothing written when the
// file cannot be made); throws platform::Error when the statement fails.
bool ExportCsv(fb::Transaction &transaction,
               const QString &fileName,
               const core::BoundSql &statement,
               const EntryList &columns);

} // namespace reports::freereport
