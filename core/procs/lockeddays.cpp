#include "core/procs/lockeddays.h"

#include "core/procs/logging.h"
#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

#include <optional>

namespace core {

namespace {

// The first of the last `days` days up to `today`; nothing when the setting locks no day.
std::optional<QDate> firstOpenDay(const QDate &today, int days)
{
    if (days <= 0)
        return std::nullopt;
    const QDate first = today.addDays(1 - qint64(days));
    if (!first.isValid() || first.year() < 1)
        return std::nullopt;
    return first;
}

} // namespace

bool IsDayOpen(TMainFormDati &session, const QDate &date, const QDate &today)
{
    // The setting and the day's row in one statement: the check runs before every save.
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT (SELECT FIRST 1 BLOKDIENAS FROM N_ISI), O_DIENAS.ISN, O_DIENAS.FLAG "
                "FROM RDB$DATABASE LEFT JOIN O_DIENAS ON O_DIENAS.DATUMS=:DATUMS");
    // Rows hold the day at midnight; binding the plain date keeps a time of day from missing it.
    q.setParam(QStringLiteral("DATUMS"), date);
    q.open();
    // A day older than the last N days is closed, also one no window has listed yet.
    if (const auto first = firstOpenDay(today, q.field(0).asInt()); first && date < *first)
        return false;
    return !(q.field(1).asInt() >= 1 && q.field(2).asString() == QLatin1String("T"));
}

QString lockedStoredDayMessage(const QDate &day)
{
    return QStringLiteral("Ieraksts ir saglabāts bloķētā datumā %1, to labot vai pārcelt "
                          "nedrīkst !!!")
            .arg(day.toString(QStringLiteral("dd.MM.yyyy")));
}

namespace {

void allowLockedDays(fb::Transaction &tran, bool allow)
{
    tran.startIfNeeded();
    fb::Query q(tran,
                "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'BLOKETAS_DIENAS_ATLAUTAS', "
                "CAST(:ATLAUTS AS VARCHAR(1))) FROM RDB$DATABASE");
    q.setParam(QStringLiteral("ATLAUTS"), allow ? QVariant(QStringLiteral("T")) : QVariant());
    q.open();
}

} // namespace

LockedDaysAllowed::LockedDaysAllowed(fb::Transaction &tran)
    : m_tran(tran)
{
    allowLockedDays(m_tran, true);
}

LockedDaysAllowed::~LockedDaysAllowed()
{
    // The context outlives a commit retaining: left set, it would let every later write through.
    try {
        if (m_tran.active())
            allowLockedDays(m_tran, false);
    } catch (const std::exception &error) {
        qCWarning(lcDays) << "locked days not closed again:" << platform::errorMessage(error);
    }
}

void lockOldDays(TMainFormDati &session, const QDate &today)
{
    try {
        fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
        const auto firstKept = firstOpenDay(today, core::SettingsStore(tran).blockDays());
        if (!firstKept)
            return;
        fb::Query lock(tran, "UPDATE O_DIENAS SET FLAG='T' WHERE DATUMS<:DATUMS");
        lock.setParam(QStringLiteral("DATUMS"), *firstKept);
        lock.exec();
        tran.commitRetaining();
    } catch (const std::exception &error) {
        // The start goes on without the lock.
        qCWarning(lcDays) << "old days not locked:" << platform::errorMessage(error);
    }
}

} // namespace core
