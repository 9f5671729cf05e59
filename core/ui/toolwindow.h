#pragma once

#include "core/ui/windowregistry.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <type_traits>
#include <utility>

class QDateEdit;
class QWindow;

namespace core {

// Runs `f`; an error it throws goes to the standard error box. True when nothing was thrown.
template<typename F>
bool guarded(F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        showStandardError(e);
        return false;
    }
}

// The one way to connect a slot that may throw: `f` runs in `context`'s thread and lifetime, and
// an error it throws goes to the standard error box instead of through Qt's event loop. `f` takes
// the signal's arguments or none.
template<typename Sender, typename Signal, typename F>
QMetaObject::Connection
connectGuarded(const Sender *sender, Signal signal, const QObject *context, F f)
{
    return QObject::connect(sender, signal, context, [f = std::move(f)](auto &&...args) mutable {
        guarded([&] {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        });
    });
}

// The widget with its component name as object name, for tests and people to find it.
template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A date field as the program shows dates: "dd.MM.yyyy" with a calendar.
QDateEdit *dateEdit(const QString &name, QWidget *parent = nullptr);

// Shows `window` application-modal and returns once it hides (or is destroyed), as the system's
// modal show does. A window already shown non-modally is hidden first; its former modality comes
// back afterwards, so the same instance can still be shown on its own later.
void showModal(QWidget *window);

// The base of the program's tool windows: a top-level window owned by `owner` (closing only
// hides it), with its object name and title, centred on its screen at the first showing, and an
// activation hook.
//
// activated() runs when the window is shown and when the user switches to it from another window
// of the program; the return from a modal window it opened (an editor, a picker, a message box)
// is no activation. reload() runs at every showing, before activated(). Errors of either go to
// the standard error box and the window stays usable.
class ToolWindow : public QWidget
{
    Q_OBJECT
public:
    ToolWindow(QWidget *owner, const QString &objectName, const QString &title);
    ~ToolWindow() override;

    // Keep the window below the main window's strip on every resize (the main lists' rule).
    void setKeepBelowMainStrip(bool on) { m_keepBelowStrip = on; }
    // Off: no centring at the first showing (the window places itself).
    void setCentreOnFirstShow(bool on) { m_centreOnce = on; }

    // Runs the activation now: for a shown window whose caller changed what it shows (a
    // property set while it is open), which a later switch to it would not notice.
    void reactivate();

    // How often activated() ran; for tests.
    int activationCount() const { return m_activations; }

protected:
    virtual void reload() {}
    virtual void activated() {}

    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void runActivation();
    void focusWindowChanged(QWindow *window);

    bool m_keepBelowStrip = false;
    bool m_centreOnce = true;
    bool m_centred = false;
    bool m_wasActive = false;    // active at least once since the last showing
    bool m_leftForModal = false; // the window that took the focus from us was modal
    bool m_inActivation = false;
    int m_activations = 0;
};

} // namespace core
