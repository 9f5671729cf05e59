#include "core/procs/lockeddays.h"

#include "core/procs/logging.h"
#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

namespace core {

bool IsDayOpen(TMainFormDati &session, const QDate &date)
{
    fb::Query q(session.CORVANTIS_DB_TRAN, "SELECT ISN, FLAG FROM O_DIENAS WHERE DATUMS=:DATUMS");
    // Rows hold the day at midnight; binding the plain date keeps a time of day from missing it.
    q.setParam(QStringLiteral("DATUMS"), date);
    q.open();
    if (q.eof())
        return true;
    return !(q.field(QStringLiteral("ISN")).asInt() >= 1
             && q.field(QStringLiteral("FLAG")).asString() == QLatin1String("T"));
}

void lockOldDays(TMainFormDati &session, const QDate &today)
{
    try {
        fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
        const int days = core::SettingsStore(tran).blockDays();
        if (days <= 0)
            return;
        const QDate firstKept = today.addDays(1 - qint64(days));
        if (!firstKept.isValid() || firstKept.year() < 1)
            return;
        fb::Query lock(tran, "UPDATE O_DIENAS SET FLAG='T' WHERE DATUMS<:DATUMS");
        lock.setParam(QStringLiteral("DATUMS"), firstKept);
        lock.exec();
        tran.commitRetaining();
    } catch (const std::exception &error) {
        // The start goes on without the lock.
        qCWarning(lcDays) << "old days not locked:" << platform::errorMessage(error);
    }
}

} // namespace core
