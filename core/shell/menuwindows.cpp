#include "core/shell/menuwindows.h"

#include "core/admin/periods/atlautasdienas.h"

#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/shell/invoiceformeditor.h"
#include "core/shell/windowregistry.h"
#include "core/ui/singleinstance.h"
#include "reference/classifier/klasifikators.h"

void RegisterMainMenuWindows()
{
    // One line per window, under the name of its global instance.
    core::RegisterSingleInstance<TAtlautasDienas>(
            QStringLiteral("AtlautasDienas"), AtlautasDienas, QStringLiteral("15"));
    core::RegisterSingleInstance<TSistemasIestatijumi>(
            QStringLiteral("SistemasIestatijumi"), SistemasIestatijumi, QStringLiteral("12"));
    core::RegisterSingleInstance<TKlasifikators>(QStringLiteral("Klasifikators"), Klasifikators);
}
