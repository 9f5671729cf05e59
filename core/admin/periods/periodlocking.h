#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace core {
class TMainFormDati;
}
namespace fb {
class Transaction;
} // namespace fb

namespace core {

// The rules of the period-locking window, without widgets: the day rows of O_DIENAS, locking
// and opening days and months, and N_ISI.BLOKDIENAS. Works in the session's shared transaction.
class PeriodLocking
{
public:
    explicit PeriodLocking(core::TMainFormDati &session)
        : m_session(session)
    {}

    struct Day
    {
        int day = 0; // 1 to 31
        bool locked = false;
    };

    // 1995 up to the year after `today`'s, so the list never runs out.
    static QList<int> years(const QDate &today = QDate::currentDate());
    // "Janvāris" ... "Decembris".
    static QStringList monthNames();

    // Makes the missing rows of every day of the year (open, "F") and commits them; a day that
    // already has a row keeps it, so no date ever gets two. A day whose row cannot be made is
    // passed by.
    void ensureYearRows(int year);

    // The days of the month with their marks; a day without a row gets one (open).
    QList<Day> dayList(int year, int month);

    // Locks ("T") or opens ("F") day dayIndex + 1 of the month, writes its audit record and
    // commits. An index that forms no date in the month does nothing. False when nothing was
    // changed; a failure leaves neither the change nor its audit record behind.
    bool setDayFlag(int year, int month, int dayIndex, bool locked);

    // Every day of the month, each changed, audited and committed on its own.
    void setMonthFlag(int year, int month, bool locked);

    // Per month (January first): marked when every day of it is stored as locked.
    std::array<bool, 12> monthChecks(int year);

    // N_ISI.BLOKDIENAS, 0 for NULL.
    int blockDays();
    // Stores the edit's text read as an integer (0 when it is none) and commits. With `shown`
    // given, a text still as shown is not written (the number may have been changed elsewhere
    // since it was read); the commit follows all the same. Throws when either fails (another
    // workstation holds the settings row, the connection is lost), the message saying so.
    void storeBlockDays(const QString &text, const std::optional<QString> &shown = std::nullopt);
    static int blockDaysFromText(const QString &text);

private:
    fb::Transaction &transaction();

    core::TMainFormDati &m_session;
};

} // namespace core
