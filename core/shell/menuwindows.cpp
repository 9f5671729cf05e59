#include "core/shell/menuwindows.h"

#include "core/admin/periods/atlautasdienas.h"
#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/shell/windowids.h"
#include "core/shell/windowregistry.h"

void RegisterMainMenuWindows()
{
    namespace w = core::windows;
    // One line per window, under its id; the menu table (core/shell/mainmenu.cpp) already holds
    // the command that opens it.
    core::RegisterWindow(w::AtlautasDienas, core::makesGlobal(AtlautasDienas));
    core::RegisterWindow(w::SistemasIestatijumi, core::makesGlobal(SistemasIestatijumi));
}
