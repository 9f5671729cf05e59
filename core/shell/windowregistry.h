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
    // Replaces an earlier factory of the name; an empty factory removes it.
    void registerWindow(const QString &name, WindowFactory factory);
    bool isRegistered(const QString &name) const;

    // The instance, or nullptr when none exists yet.
    QWidget *instance(const QString &name) const;
    // Creates the instance with `owner` when it does not exist yet, without showing it (a picker,
    // or the archive timer). nullptr when nothing is registered under the name. A failure of the
    // factory reaches the caller and leaves the slot empty.
    QWidget *ensure(const QString &name, QWidget *owner);
    // Creates when needed, sets the properties (the window declares them as Qt properties:
    // "TableName", "SelectedIsn", "DatabasePath" ...), shows the window non-modally and brings it
    // to the front. nullptr when nothing is registered. A failure goes to the standard error box.
    QWidget *show(const QString &name, QWidget *owner, const QVariantMap &properties = {});

    // Forgets every factory and instance (the instances themselves stay); for tests.
    void clear();

private:
    struct Entry
    {
        WindowFactory factory;
        QPointer<QWidget> instance;
    };
    QHash<QString, Entry> m_entries;
};

// The one registry of the program.
WindowRegistry &windowRegistry();

// Shortcut: windowRegistry().registerWindow(name, factory).
void RegisterWindow(const QString &name, WindowFactory factory);

// The usual factory: a new Window(owner), kept in the window's global instance as well.
template<typename Window>
WindowFactory makesGlobal(Window *&instance)
{
    return [&instance](QWidget *owner) -> QWidget * {
        auto *made = new Window(owner);
        instance = made;
        return made;
    };
}

// The standard error box: platform::showError without a fixed text; work goes on.
void showStandardError(const std::exception &error);

} // namespace core
