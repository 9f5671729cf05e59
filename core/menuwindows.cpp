/*
 * Registers each main-menu window with the window registry under the name of its global instance;
 * each factory creates the window with the given owner, stores it in that global and returns it.
 */
#include "core/menuwindows.h"

#include "core/atlautasdienas.h"

#include "core/invoiceformeditor.h"
#include "core/sistemasiestatijumi.h"
#include "core/windowregistry.h"

void RegisterMainMenuWindows()
{
    // One line per window, under the name of its global instance.
    core::RegisterWindow(QStringLiteral("AtlautasDienas"), [](QWidget *owner) -> QWidget * {
        AtlautasDienas = new TAtlautasDienas(owner);
        return AtlautasDienas;
    });
    core::RegisterWindow(QStringLiteral("SistemasIestatijumi"), [](QWidget *owner) -> QWidget * {
        SistemasIestatijumi = new TSistemasIestatijumi(owner);
        return SistemasIestatijumi;
    });
}
