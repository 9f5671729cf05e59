#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace core {

class TMainFormDati;

// The column's value in the row of `table` with key `key`, read in the session's shared
// transaction. Empty text or 0 on any failure (no such table, column or row, a NULL, a value that
// is no number), without a message. Table and column must be names of the database's own.
QString LookupText(TMainFormDati &session, const QString &table, int key, const QString &column);
double LookupNumber(TMainFormDati &session, const QString &table, int key, const QString &column);

// Whether a client other than `clientKey` already has the code; an empty code is never taken.
// A database error reaches the caller.
bool ClientCodeTaken(TMainFormDati &session, int clientKey, const QString &code);

// The first free contract number of the day: N_ISI's prefix and yyyy/MM/dd, then "-1", "-2" ...
// Nothing is reserved. A database error reaches the caller.
QString NextContractNumber(TMainFormDati &session, const QDate &today = QDate::currentDate());

// The records a list moves its period filter to when the one asked for lies outside it.
enum class DatedRecord { JournalEntry, Invoice, Payment };

// The date (DATUMS) of the record with key `key`; nothing for a key of 0 or below or when there
// is no such record. A database error reaches the caller.
std::optional<QDate> recordDate(TMainFormDati &session, DatedRecord record, int key);

} // namespace core
