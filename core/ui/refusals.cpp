#include "core/ui/refusals.h"

#include "core/ui/fieldbinder.h"

#include "platform/dialogs.h"

#include <QStatusBar>
#include <QWidget>

namespace core {

namespace {

void focus(QWidget *control)
{
    if (control)
        control->setFocus();
}

QWidget *control(QWidget *window, const QString &field)
{
    // An empty name would match the first child of all.
    return field.isEmpty() || !window ? nullptr : window->findChild<QWidget *>(field);
}

} // namespace

void showRefusal(const Refusal &refusal, QWidget *window)
{
    platform::dialogs().message(refusal.message);
    focus(control(window, refusal.field));
}

void showRefusal(const Refusal &refusal, const FieldBinder &binder)
{
    platform::dialogs().message(refusal.message);
    focus(refusal.field.isEmpty() ? nullptr : binder.control(refusal.field));
}

void showRefusal(const Refusal &refusal, QWidget *window, QStatusBar *statusBar)
{
    statusBar->showMessage(refusal.message);
    focus(control(window, refusal.field));
}

} // namespace core
