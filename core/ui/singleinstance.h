#pragma once

#include "core/shell/windowregistry.h"

#include <QObject>
#include <QString>
#include <QWidget>

namespace core {

// Registers the one instance of window class W under `name`, in one line:
//     core::RegisterSingleInstance<TAtlautasDienas>("AtlautasDienas", AtlautasDienas, "15");
// The registry makes it with `new W(owner)` on first use and keeps `global` pointing at it; the
// global is cleared when the window is destroyed. With a right code, the registry's show() opens
// it only for a user holding that code's view flag (flag 0).
template<typename W>
void RegisterSingleInstance(const QString &name, W *&global, const QString &rightCode = QString())
{
    RegisterWindow(name, makesGlobal(global), rightCode);
}

} // namespace core
