#pragma once

#include "core/ui/windowregistry.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <utility>

namespace core {

// The window in `global`, made from `args` (the session and owner, or the owner alone) when there
// is none yet; the global is cleared when the window is destroyed (an editor that its list makes
// once, say).
template<typename W, typename... Args>
W *ensureInstance(W *&global, Args &&...args)
{
    if (!global) {
        W *window = new W(std::forward<Args>(args)...);
        global = window;
        W **slot = &global;
        QObject::connect(window, &QObject::destroyed, [slot, window] {
            if (*slot == window)
                *slot = nullptr;
        });
    }
    return global;
}

// Registers the one instance of window class W under `name` (a menu window registers through
// app/menuwindows.cpp, as the README's developer section says). The registry makes it with
// `new W(owner)` on first use and keeps `global` pointing at it; the global is cleared when the
// window is destroyed. With a right code, the registry's show() opens it only for a user holding
// that code's view flag (flag 0).
template<typename W>
void registerSingleInstance(const QString &name, W *&global, const QString &rightCode = QString())
{
    registerWindow(name, makesGlobal(global), rightCode);
}

} // namespace core
