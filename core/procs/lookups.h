#pragma once

#include <QDate>
#include <QString>

class TMainFormDati;

// The column's value in the row of `table` with key `key`, read in the session's shared
// transaction. Empty text or 0 on any failure (no such table, column or row, a NULL, a value that
// is no number), without a message. Table and column must be names of the database's own.
QString LookupText(const QString &table, int key, const QString &column);
double LookupNumber(const QString &table, int key, const QString &column);
QString LookupText(TMainFormDati &session, const QString &table, int key, const QString &column);
double LookupNumber(TMainFormDati &session, const QString &table, int key, const QString &column);

// Whether a client other than `clientKey` already has the code; an empty code is never taken.
// A database error reaches the caller.
bool ClientCodeTaken(int clientKey, const QString &code);
bool ClientCodeTaken(TMainFormDati &session, int clientKey, const QString &code);

// The first free contract number of the day: N_ISI's prefix and yyyy/MM/dd, then "-1", "-2" ...
// Nothing is reserved. A database error reaches the caller.
QString NextContractNumber(const QDate &today = QDate::currentDate());
QString NextContractNumber(TMainFormDati &session, const QDate &today = QDate::currentDate());
