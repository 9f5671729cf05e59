#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace app {

// Ends the program as "Beigt darbu" does when the system asks it to (an end signal held back by
// platform::holdEndSignals): a box or dialog that is open is answered as by Escape, each in
// turn, then the main window closes; the start-up then closes the session's log-on record.
// Nothing is cut off mid-way: the request is taken between two events of the program's thread.
class EndOnRequest : public QObject
{
public:
    EndOnRequest();

    bool requested() const { return m_requested; }

private:
    void closeNext();

    QSocketNotifier *m_notifier = nullptr;
    QTimer m_closer;
    bool m_requested = false;
};

} // namespace app
