#pragma once

#include <QDate>
#include <QDateTime>

namespace core {

class TMainFormDati;

// False when O_DIENAS marks the day as locked ("T"), true otherwise (no row, "F" or NULL). A
// database error reaches the caller.
bool IsDayOpen(TMainFormDati &session, const QDate &date);

// The lock at start: with N_ISI.BLOKDIENAS = N above 0, every stored day before today - N + 1 is
// locked and committed; the last N days keep their flags. Rows are only updated, never added. Any
// failure is ignored so that the start goes on.
void lockOldDays(TMainFormDati &session, const QDate &today = QDate::currentDate());

} // namespace core
