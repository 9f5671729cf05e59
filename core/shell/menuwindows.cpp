#include "core/shell/menuwindows.h"

#include "core/admin/archive/arhivesana.h"
#include "core/admin/periods/atlautasdienas.h"
#include "core/admin/purge/datuattirisana.h"

#include "core/shell/invoiceformeditor.h"
#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/session/mainformdati.h"
#include "core/shell/windowregistry.h"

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
    core::RegisterWindow(QStringLiteral("Arhivesana"), [](QWidget *owner) -> QWidget * {
        return Arhivesana = new TArhivesana(*MainFormDati, owner);
    });
    core::RegisterWindow(QStringLiteral("DatuAttirisana"), [](QWidget *owner) -> QWidget * {
        return DatuAttirisana = new TDatuAttirisana(*MainFormDati, owner);
    });
}
