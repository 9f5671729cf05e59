/*
 * The day flags of O_DIENAS and the block-days setting, read and written through the session's
 * shared transaction. A day counts as locked only when its row holds "T". Missing rows are made
 * open ("F") in bulk: the stored dates of the range are read first, and only absent dates are
 * inserted, each failed insert logged and passed by. A day change and its audit record form one
 * change unit. A month change is 31 separate day changes, and setDayFlag drops the indexes that
 * form no date. Commits are retaining, so the shared transaction stays open for its other users.
 */
#include "core/admin/periods/periodlocking.h"

#include "core/procs/audit.h"
#include "core/procs/dates.h"
#include "core/procs/logging.h"
#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

#include <QHash>

namespace {

const int firstYear = 1995;

// Used by monthChecks, which only counts flags. storedFlags uses selectDates, keyed by date.
const fb::Sql selectDays
        = "SELECT ISN, FLAG FROM O_DIENAS WHERE DATUMS BETWEEN :DATUMS_NO AND :DATUMS_LIDZ";
const fb::Sql selectDates
        = "SELECT DATUMS, FLAG FROM O_DIENAS WHERE DATUMS BETWEEN :DATUMS_NO AND :DATUMS_LIDZ";
const fb::Sql insertDay = "INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1,:DATUMS,'F')";
const fb::Sql updateDay = "UPDATE O_DIENAS SET FLAG=:FLAG WHERE DATUMS=:DATUMS";
const fb::Sql insertFlaggedDay
        = "INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1,:DATUMS,:FLAG)";

QString flagText(bool locked)
{
    return locked ? QStringLiteral("T") : QStringLiteral("F");
}

// Commits only a running transaction. Retaining keeps it open for the rest of the session.
void commitIfActive(fb::Transaction &tran)
{
    if (tran.active())
        tran.commitRetaining();
}

// The stored flags of the days from..to, by date.
QHash<QDate, QString> storedFlags(fb::Transaction &tran, const QDate &from, const QDate &to)
{
    QHash<QDate, QString> flags;
    fb::Query q(tran, selectDates);
    q.setParam(QStringLiteral("DATUMS_NO"), from);
    q.setParam(QStringLiteral("DATUMS_LIDZ"), to);
    for (const fb::Query &row : q.rows())
        flags.insert(row.field(QStringLiteral("DATUMS")).asDate(),
                     row.field(QStringLiteral("FLAG")).asString());
    return flags;
}

// Inserts an open row for each day of from..to that has none; true when any was made.
bool insertMissingDays(fb::Transaction &tran,
                       const QDate &from,
                       const QDate &to,
                       const QHash<QDate, QString> &stored)
{
    bool inserted = false;
    fb::Query ins(tran, insertDay);
    // One pass per date; a whole leap year tries up to 366 inserts.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (stored.contains(d))
            continue;
        try {
            ins.setParam(QStringLiteral("DATUMS"), d);
            ins.exec();
            inserted = true;
        } catch (const fb::DbError &error) {
            // Another workstation made the row meanwhile, or it cannot be made: pass it by.
            qCInfo(core::lcDays) << "day row" << d << "not made:" << error.message();
        }
    }
    return inserted;
}

} // namespace

namespace core {

fb::Transaction &PeriodLocking::transaction()
{
    return m_session.CORVANTIS_DB_TRAN;
}

QList<int> PeriodLocking::years(const QDate &today)
{
    QList<int> list;
    // With today in 2025 this gives 1995 to 2026: 32 years.
    for (int y = firstYear; y <= today.year() + 1; ++y)
        list.append(y);
    return list;
}

QStringList PeriodLocking::monthNames()
{
    // The list shows the names capitalised, as a heading.
    QStringList names;
    for (int month = 1; month <= 12; ++month) {
        QString name = core::MonthName(month, false);
        // Only the first letter is upper-cased; the rest is as MonthName gives it.
        name[0] = name[0].toUpper();
        names << name;
    }
    return names;
}

void PeriodLocking::ensureYearRows(int year)
{
    fb::Transaction &tran = transaction();
    const QDate from(year, 1, 1), to(year, 12, 31);
    // Commits only when a row was actually inserted.
    if (insertMissingDays(tran, from, to, storedFlags(tran, from, to)))
        commitIfActive(tran);
}

QList<PeriodLocking::Day> PeriodLocking::dayList(int year, int month)
{
    fb::Transaction &tran = transaction();
    const QDate from(year, month, 1);
    // A month outside 1 to 12, such as 0 with no month selected, gives an empty list.
    if (!from.isValid())
        return {};
    const QDate to(year, month, from.daysInMonth());
    const QHash<QDate, QString> stored = storedFlags(tran, from, to);
    if (insertMissingDays(tran, from, to, stored))
        commitIfActive(tran);
    QList<Day> days;
    for (QDate d = from; d <= to; d = d.addDays(1))
        days.append(Day{d.day(), stored.value(d) == QLatin1String("T")});
    return days;
}

bool PeriodLocking::setDayFlag(int year, int month, int dayIndex, bool locked)
{
    const QDate day(year, month, dayIndex + 1);
    if (!day.isValid())
        return false;
    try {
        fb::Transaction &tran = transaction();
        // The transaction must be running before the change unit opens on it.
        tran.startIfNeeded();
        const QString flag = flagText(locked);
        fb::ChangeUnit unit(tran);
        fb::Query upd(tran, updateDay);
        upd.exec({{QStringLiteral("FLAG"), flag}, {QStringLiteral("DATUMS"), day}});
        // No row for the date, so nothing was updated.
        if (upd.rowsAffected() == 0) {
            // A day without a row counts as open; locking it needs its row.
            fb::Query ins(tran, insertFlaggedDay);
            ins.exec({{QStringLiteral("DATUMS"), day}, {QStringLiteral("FLAG"), flag}});
        }
        // The audit entry: kind "J", the new flag, the table, and the day at midnight as its date.
        core::LogOperation(m_session,
                           QStringLiteral("J"),
                           flag,
                           QStringLiteral("O_DIENAS"),
                           nullptr,
                           QString(),
                           0,
                           QDateTime(day, QTime(0, 0)));
        // Reached only when the update, any insert and the audit record all succeeded; a DbError
        // before this skips the commit.
        unit.commit();
        return true;
    } catch (const fb::DbError &error) {
        qCWarning(core::lcDays) << "day" << day << "not changed:" << error.message();
        return false;
    }
}

void PeriodLocking::setMonthFlag(int year, int month, bool locked)
{
    // Makes the month's missing rows first, so the day changes below update rather than insert.
    dayList(year, month);
    // Indexes 0 to 30 cover a 31-day month. In a 30-day month index 30 forms no date and
    // setDayFlag returns false without writing. Each day commits on its own, so a failure midway
    // leaves the earlier days changed.
    for (int index = 0; index <= 30; ++index)
        setDayFlag(year, month, index, locked);
}

std::array<bool, 12> PeriodLocking::monthChecks(int year)
{
    std::array<bool, 12> marks{};
    fb::Transaction &tran = transaction();
    fb::Query q(tran, selectDays);
    for (int month = 1; month <= 12; ++month) {
        const QDate from(year, month, 1);
        q.setParam(QStringLiteral("DATUMS_NO"), from);
        // One query is reused, with new parameters for each month.
        q.setParam(QStringLiteral("DATUMS_LIDZ"), QDate(year, month, from.daysInMonth()));
        // A month shows locked only when each of its days is: a day without a row, with "F"
        // or with NULL is open.
        int locked = 0;
        for (const fb::Query &row : q.rows())
            if (row.field(QStringLiteral("FLAG")).asString() == QLatin1String("T"))
                ++locked;
        // February 2024 shows checked only with 29 "T" rows.
        marks[size_t(month - 1)] = locked >= from.daysInMonth();
    }
    return marks;
}

int PeriodLocking::blockDays()
{
    return SettingsStore(transaction()).blockDays();
}

void PeriodLocking::storeBlockDays(const QString &text, const std::optional<QString> &shown)
{
    fb::Transaction &tran = transaction();
    try {
        // Without `shown`, the text is always written.
        if (!shown || text != *shown)
            SettingsStore(tran).setBlockDays(blockDaysFromText(text));
        commitIfActive(tran);
    } catch (const fb::DbError &error) {
        // The number typed must not be lost unsaid: the window stays open with it.
        throw error.withMessage(QStringLiteral("Atļauto pēdējo dienu skaits nav saglabāts.\n")
                                + error.message());
    }
}

int PeriodLocking::blockDaysFromText(const QString &text)
{
    bool ok = false;
    // " 7 " gives 7 and "-3" gives -3; "7a" and an empty text give 0.
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

} // namespace core
