/*
 * Routes every event through a try block so that a std::exception escaping a handler is logged
 * with the event type and the receiver's class and name, shown to the user, and counted as
 * unhandled. For mouse, key and shortcut events an AskingWindow for the receiver is also kept
 * alive during delivery.
 */
#include "core/ui/guardedapplication.h"

#include "core/ui/windowregistry.h"
#include "platform/askingwindow.h"
#include "platform/error.h"

#include <QEvent>
#include <QLoggingCategory>

#include <exception>
#include <optional>

namespace core {

namespace {

Q_LOGGING_CATEGORY(lcEvents, "corvantis.events")

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

} // namespace

bool notifyGuarded(QObject *receiver, QEvent *event, const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &error) {
        qCWarning(lcEvents).noquote()
                << "Error escaped the handler of event" << (event ? int(event->type()) : -1) << "in"
                << (receiver ? receiver->metaObject()->className() : "nothing")
                << (receiver ? receiver->objectName() : QString()) << ":"
                << platform::errorMessage(error);
        showStandardError(error);
        // False reports the event as not handled; the event loop goes on.
        return false;
    }
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // The dialogs the user's click or key leads to open above the window it went to.
    std::optional<platform::AskingWindow> asking;
    // The optional lives until notify returns, so it spans the whole delivery, including an error
    // box shown by notifyGuarded.
    if (receiver && event && isUserInput(event))
        asking.emplace(receiver);
    return notifyGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

} // namespace core
