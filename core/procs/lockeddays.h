#pragma once

#include <QDate>
#include <QDateTime>

namespace fb {
class Transaction;
}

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

// While it lives, the database lets `tran` add, change and delete rows of locked days, which it
// refuses to every other write: for a purge and a merge, which exist to change old records.
class LockedDaysAllowed
{
public:
    explicit LockedDaysAllowed(fb::Transaction &tran);
    ~LockedDaysAllowed();
    LockedDaysAllowed(const LockedDaysAllowed &) = delete;
    LockedDaysAllowed &operator=(const LockedDaysAllowed &) = delete;

private:
    fb::Transaction &m_tran;
};

// The lock at start: with N_ISI.BLOKDIENAS = N above 0, every stored day before today - N + 1 is
// locked and committed; the last N days keep their flags. Rows are only updated, never added. Any
// failure is ignored so that the start goes on.
void lockOldDays(TMainFormDati &session, const QDate &today = QDate::currentDate());

} // namespace core
