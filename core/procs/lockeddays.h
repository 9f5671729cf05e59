#pragma once

#include <QDate>
#include <QDateTime>

namespace core {

class TMainFormDati;

// False when the day is locked: O_DIENAS marks it "T", or N_ISI.BLOKDIENAS = N is above 0 and
// the day is older than the last N days up to `today`, whatever its row says or whether it has
// one. A database error reaches the caller.
bool IsDayOpen(TMainFormDati &session,
               const QDate &date,
               const QDate &today = QDate::currentDate());

// The refusal of a change to a record stored on the locked day `day`: it may be neither changed
// nor moved to another day.
QString lockedStoredDayMessage(const QDate &day);

// The lock at start: with N_ISI.BLOKDIENAS = N above 0, every stored day before today - N + 1 is
// locked and committed; the last N days keep their flags. Rows are only updated, never added. Any
// failure is ignored so that the start goes on.
void lockOldDays(TMainFormDati &session, const QDate &today = QDate::currentDate());

} // namespace core
