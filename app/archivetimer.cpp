/*
 * Decides from the registry whether the daily automatic archive is on and, at each timer tick,
 * whether to start it now. The timer runs for any "AutoArhivs" above 0, but tick starts an archive
 * only when the value is exactly 1 and "NextLaiks" has passed.
 */
#include "app/archivetimer.h"

#include "platform/registry.h"

namespace app {

namespace {

const QString archiveKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs");

} // namespace

bool archiveTimerWanted()
{
    platform::Registry reg;
    if (!reg.openKey(archiveKey, false))
        return false;
    return reg.readInteger(QStringLiteral("AutoArhivs")).value_or(0) > 0;
}

bool ArchiveTimerLogic::tick(const QDateTime &now, const std::function<void()> &start)
{
    // The archive's message boxes run their own event loop, in which further ticks arrive.
    if (m_running)
        return false;
    if (m_quietUntil.isValid() && now < m_quietUntil)
        return false;
    platform::Registry reg;
    if (!reg.openKey(archiveKey, false))
        return false;
    if (reg.readInteger(QStringLiteral("AutoArhivs")).value_or(0) != 1)
        return false;
    const QDateTime next = reg.readDateTime(QStringLiteral("NextLaiks"))
                                   .value_or(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    reg.closeKey();
    if (!(now > next))
        return false;
    m_running = true;
    m_quietUntil = now.addSecs(retryPauseSeconds);
    // The guard clears m_running however tick leaves, even when start throws, so a later tick can
    // start again; m_quietUntil stays set.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    start();
    return true;
}

} // namespace app
