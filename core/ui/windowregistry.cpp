/*
 * Keeps, per window name, a factory, an optional right code and a QPointer to the one live
 * instance. ensure() makes the instance on first use. show() checks the right, calls ensure(),
 * sets the given Qt properties, restores a minimised window and brings it to the front, turning
 * any std::exception into the standard error box. Because the pointer is a QPointer, it empties
 * itself when its widget is destroyed, so the next ensure() builds a new one.
 */
#include "core/ui/windowregistry.h"

#include "core/session/rights.h"
#include "platform/dialogs.h"

namespace core {

void WindowRegistry::registerWindow(const QString &name,
                                    WindowFactory factory,
                                    const QString &rightCode)
{
    if (!factory) {
        // Removing the entry forgets its instance pointer, but the window itself stays alive.
        m_entries.remove(name);
        return;
    }
    // Re-registering reuses an existing entry, so an instance that already exists is kept under
    // the new factory.
    Entry &entry = m_entries[name];
    entry.factory = std::move(factory);
    entry.rightCode = rightCode;
}

bool WindowRegistry::isRegistered(const QString &name) const
{
    return m_entries.contains(name);
}

QWidget *WindowRegistry::instance(const QString &name) const
{
    const auto it = m_entries.constFind(name);
    return it == m_entries.constEnd() ? nullptr : it->instance.data();
}

QWidget *WindowRegistry::ensure(const QString &name, QWidget *owner)
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return nullptr;
    if (!it->instance) {
        // Copied: a factory may register further windows and so move the table.
        const WindowFactory factory = it->factory;
        QWidget *made = factory(owner);
        // The entry is looked up again by name rather than through `it`, which the factory's own
        // registrations may have invalidated. If the factory throws, nothing is stored.
        m_entries[name].instance = made;
        return made;
    }
    return it->instance.data();
}

QWidget *WindowRegistry::show(const QString &name, QWidget *owner, const QVariantMap &properties)
{
    const auto it = m_entries.constFind(name);
    // A name with no entry passes this check, and ensure() then returns nullptr.
    if (it != m_entries.constEnd() && !it->rightCode.isEmpty() && !core::HasRight(it->rightCode, 0))
        return nullptr;
    try {
        QWidget *window = ensure(name, owner);
        if (!window)
            return nullptr;
        for (auto p = properties.constBegin(); p != properties.constEnd(); ++p) {
            const QByteArray property = p.key().toLatin1();
            // A window without the declared property would only get a dynamic one and never read
            // it.
            if (!window->setProperty(property.constData(), p.value()))
                qWarning("Window %s has no property %s", qPrintable(name), property.constData());
        }
        // Only the minimised bit is cleared, so a maximised window stays maximised.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    } catch (const std::exception &e) {
        showStandardError(e);
        return nullptr;
    }
}

void WindowRegistry::clear()
{
    m_entries.clear();
}

WindowRegistry &windowRegistry()
{
    // A function-local static is built on first use, so registrations made during start-up all
    // reach the same table.
    static WindowRegistry registry;
    return registry;
}

void registerWindow(const QString &name, WindowFactory factory, const QString &rightCode)
{
    windowRegistry().registerWindow(name, std::move(factory), rightCode);
}

void showStandardError(const std::exception &error)
{
    platform::showError(error);
}

} // namespace core
