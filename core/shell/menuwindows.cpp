/*
 * Registers the main menu's windows with the window registry at start-up. Each factory makes a new
 * window with the given owner and also stores it in that window's global instance. After that, the
 * registry and the global variable point to the same window.
 */
#include "core/shell/menuwindows.h"

#include "core/admin/periods/atlautasdienas.h"

#include "core/shell/invoiceformeditor.h"
#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/shell/windowregistry.h"
#include "core/ui/singleinstance.h"
#include "reference/clients/klientssaraksts.h"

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
    // The client list is registered through the single-instance helper with its global instance,
    // instead of a hand-written lambda.
    core::RegisterSingleInstance<Tn_klientsSaraksts>(QStringLiteral("n_klientsSaraksts"),
                                                     n_klientsSaraksts);
}
