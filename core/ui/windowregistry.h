#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <exception>
#include <functional>

namespace core {

// How a window of the program is made: a new instance with the given owner. The window makes
// itself a top-level window (Qt::Window) owned by `owner`, so that closing it only hides it.
using WindowFactory = std::function<QWidget *(QWidget *owner)>;

// The program's one-instance windows, each known by the name of its global instance
// ("o_zurnalsEdit", "n_klientsSaraksts", "Klasifikators", "AtlautasDienas" ...). A window class
// registers its factory once at start-up; the main menu, and any window that needs it as a
// picker, then reach the one instance through here. An instance that is destroyed leaves its
// slot empty, and the next use makes a new one.
class WindowRegistry
{
public:
    // Replaces an earlier factory of the name; an empty factory removes it. With a right code,
    // show() opens the window only for a user holding that code's view flag.
    void registerWindow(const QString &name,
                        WindowFactory factory,
                        const QString &rightCode = QString());
    bool isRegistered(const QString &name) const;

    // The instance, or nullptr when none exists yet.
    QWidget *instance(const QString &name) const;
    // Creates the instance with `owner` when it does not exist yet, without showing it (a picker,
    // or the archive timer). nullptr when nothing is registered under the name. A failure of the
    // factory reaches the caller and leaves the slot empty.
    QWidget *ensure(const QString &name, QWidget *owner);
    // Creates when needed, sets the properties (the window declares them as Qt properties:
    // "TableName", "SelectedIsn", "DatabasePath" ...), shows the window non-modally and brings it
    // to the front. nullptr when nothing is registered or the user lacks the window's right. A
    // failure goes to the standard error box.
    QWidget *show(const QString &name, QWidget *owner, const QVariantMap &properties = {});

    // Forgets every factory and instance (the instances themselves stay); for tests.
    void clear();

private:
    struct Entry
    {
        WindowFactory factory;
        QString rightCode;
        QPointer<QWidget> instance;
    };
    QHash<QString, Entry> m_entries;
};

// The one registry of the program.
WindowRegistry &windowRegistry();

// Shortcut: windowRegistry().registerWindow(name, factory, rightCode).
void registerWindow(const QString &name,
                    WindowFactory factory,
                    const QString &rightCode = QString());

// The usual factory: `make(owner)` (by default a new Window(owner)), kept in the window's global
// instance as well; the global is cleared when that window is destroyed.
template<typename Window, typename Make>
WindowFactory makesGlobal(Window *&instance, Make make)
{
    Window **slot = &instance;
    return [slot, make](QWidget *owner) -> QWidget * {
        Window *made = make(owner);
        *slot = made;
        QObject::connect(made, &QObject::destroyed, [slot, made] {
            if (*slot == made)
                *slot = nullptr;
        });
        return made;
    };
}

template<typename Window>
WindowFactory makesGlobal(Window *&instance)
{
    return makesGlobal(instance, [](QWidget *owner) { return new Window(owner); });
}

// The standard error box: platform::showError without a fixed text; work goes on.
void showStandardError(const std::exception &error);

} // namespace core
