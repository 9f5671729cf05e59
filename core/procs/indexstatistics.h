#pragma once

#include "platform/fb/sql.h"

#include <QDate>
#include <QList>

#include <functional>

namespace fb {
class Database;
}

namespace core {

class TMainFormDati;

// Firebird plans a look-up from its indexes' selectivity, which it computes only when an index is
// made or told to (SET STATISTICS INDEX): a database made empty would plan on empty tables for
// ever. These keep it current.

// A change that wrote this many rows or more refreshes its tables' statistics when committed:
// below it the plans hardly move, and the daily refresh catches up.
constexpr int ManyWrittenRows = 1000;

// Recomputes the selectivity of every active index of `tables` (the program's own) in a short
// transaction of its own on `db`, after the change that wrote them is committed, so no change of
// any workstation waits on it nor it on one. `beforeCommit` is told once the statements have run.
// A failure (another workstation refreshing the same index at once, a lost connection) is logged
// and answered false.
bool refreshIndexStatistics(fb::Database &db,
                            const QList<fb::Sql> &tables,
                            const std::function<void()> &beforeCommit = {});

// After a committed change that wrote `rowsWritten` rows into `tables`: refreshes them when the
// rows are many. True when it did.
bool refreshAfterWrite(TMainFormDati &session, int rowsWritten, const QList<fb::Sql> &tables);

// The daily refresh of every table of the database's own: the first workstation to ask on a day
// commits the day's row of O_STATISTIKAS_DIENAS and refreshes; every other ask that day, or of a
// day before it, does nothing. True when this one refreshed.
bool refreshStatisticsOfTheDay(TMainFormDati &session, const QDate &today = QDate::currentDate());

} // namespace core
