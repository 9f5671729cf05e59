#pragma once

#include "core/procs/lockeddays.h"

#include <QDate>
#include <QDateEdit>
#include <QList>
#include <QString>
#include <QTest>

namespace testsupport {

// Types a date into a date box as a user does: the day, the month and the year as digits
// ("05022024").
inline void typeDate(QDateEdit *box, const QString &digits)
{
    box->setFocus();
    box->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(box, digits);
}

// The edits of a record stored on the locked day `stored` and the refusal each meets: moved out
// to `openDay` (digits as typed), moved out with another change, changed on its day.
struct LockedDayEdit
{
    const char *what;
    QString newDay; // empty: the date is left
    bool otherChange;
    QString message;
};
inline QList<LockedDayEdit> lockedDayEdits(const QDate &stored, const QString &openDay)
{
    const QString movedOut = core::lockedStoredDayMessage(stored);
    return {{"moved out", openDay, false, movedOut},
            {"moved out with another change", openDay, true, movedOut},
            {"changed on its day",
             QString(),
             true,
             QStringLiteral("Datums ir bloķēts, labošanu izdarīt nedrīkst !!!")}};
}

} // namespace testsupport
