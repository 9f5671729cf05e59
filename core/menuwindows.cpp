#include "core/menuwindows.h"

#include "core/invoiceformeditor.h"
#include "core/windowregistry.h"

void RegisterMainMenuWindows()
{
    // One line per window, under the name of its global instance, for example:
    //   core::RegisterWindow(QStringLiteral("AtlautasDienas"),
    //                        [](QWidget *owner) { return new TAtlautasDienas(owner); });
    // and, once the reports' designer host is there, core::setDesignerHostCalls({...}).
}
