#pragma once

#include <QApplication>

#include <functional>

namespace core {

// The backstop of the one error path: `deliver` hands `event` to `receiver`; an error that still
// escapes a slot or an event handler is logged under "corvantis.events" and shown in the
// standard error box, the event counts as not handled, and the program goes on.
bool notifyGuarded(QObject *receiver, QEvent *event, const std::function<bool()> &deliver);

// The program's application object: every event goes through the backstop.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace core
