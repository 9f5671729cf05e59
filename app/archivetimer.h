#pragma once

#include <QDateTime>

#include <functional>

namespace app {

// Whether the daily automatic archive is switched on: "AutoArhivs" above 0 under
// "Software\OSTRELM\Corvantis\Arhivs". A missing key or value counts as off.
bool archiveTimerWanted();

// What the main window's archive timer does at each tick.
class ArchiveTimerLogic
{
public:
    // A failed archive leaves "NextLaiks" in the past; it is tried again after this pause rather
    // than at every tick.
    static constexpr int retryPauseSeconds = 600;

    // Starts the archive (through `start`, which returns when the archive and its closing message
    // are done) when "AutoArhivs" is 1 and `now` is past "NextLaiks" (missing: 01.01.1900). Never
    // while an archive started here is still running, nor within the retry pause of the last
    // start. True when it started one.
    bool tick(const QDateTime &now, const std::function<void()> &start);
    bool running() const { return m_running; }

private:
    bool m_running = false;
    QDateTime m_quietUntil;
};

} // namespace app
