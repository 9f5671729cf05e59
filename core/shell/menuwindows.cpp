#include "core/shell/menuwindows.h"

#include "core/admin/archive/arhivesana.h"
#include "core/admin/periods/atlautasdienas.h"
#include "core/admin/purge/datuattirisana.h"
#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/procs/sqlnames.h"
#include "core/shell/windowids.h"
#include "core/shell/windowregistry.h"

void RegisterMainMenuWindows()
{
    namespace w = core::windows;
    // One line per window, under its id; the menu table (core/shell/mainmenu.cpp) already holds
    // the command that opens it.
    core::RegisterWindow(w::AtlautasDienas, core::makesGlobal(AtlautasDienas));
    core::RegisterWindow(w::SistemasIestatijumi, core::makesGlobal(SistemasIestatijumi));
    core::RegisterWindow(w::Arhivesana, [](QWidget *owner) -> QWidget * {
        return Arhivesana = new TArhivesana(core::sessionOf(), owner);
    });
    core::RegisterWindow(w::DatuAttirisana, [](QWidget *owner) -> QWidget * {
        return DatuAttirisana = new TDatuAttirisana(core::sessionOf(), owner);
    });
}
