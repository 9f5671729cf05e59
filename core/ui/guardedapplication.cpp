#include "core/ui/guardedapplication.h"

#include "core/ui/windowregistry.h"
#include "platform/error.h"

#include <QLoggingCategory>

#include <exception>

namespace core {

namespace {

Q_LOGGING_CATEGORY(lcEvents, "corvantis.events")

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
        return false;
    }
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return notifyGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

} // namespace core
