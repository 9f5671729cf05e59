/*
 * Registers each window the main menu can open with the window registry, under its id and with the
 * right code that `app::menuRightCode` gives for that id. Most windows go through the template
 * overload, which hands the window's global pointer to `core::registerSingleInstance`. Windows
 * whose constructor needs the session or extra wiring pass a factory wrapped by
 * `core::makesGlobal` instead. The bank-statement import has no menu row of its own and takes the
 * payments window's right. `registerMainMenuWindows` runs once, after log-on and before the main
 * window is built.
 */
#include "app/menuwindows.h"

#include "app/invoicehooks.h"
#include "app/mainmenu.h"
#include "core/admin/archive/arhivesana.h"
#include "core/admin/merge/preceklientmaina.h"
#include "core/admin/periods/atlautasdienas.h"
#include "core/admin/purge/datuattirisana.h"
#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/admin/users/lietotajutiesibas.h"
#include "core/session/mainformdati.h"
#include "core/ui/singleinstance.h"
#include "core/ui/windowids.h"
#include "journal/entries/zurnalsedit.h"
#include "journal/entries/zurnalsnewedit.h"
#include "journal/invoices/pavoutedit.h"
#include "payments/received/apmaksedit.h"
#include "payments/sheetimport/importsnoxls.h"
#include "payments/statements/importsnobankam.h"
#include "reference/classifier/klasifikators.h"
#include "reference/clients/klientssaraksts.h"
#include "reference/departments/n_nodala.h"
#include "reference/services/n_prece.h"
#include "reports/fixed/atskaites.h"

#include <utility>

namespace {

// A menu window under its id, opened for the right its menu rows carry.
template<typename W>
void registerMenuWindow(QLatin1String id, W *&global)
{
    // `W` is deduced from the global's pointer type, so the declared type of the global chooses
    // the class registered for this id.
    core::registerSingleInstance<W>(id, global, app::menuRightCode(id));
}

// The factory is moved into the registry rather than copied; the right is still looked up by the
// same id as in the template overload.
void registerMenuWindow(QLatin1String id, core::WindowFactory factory)
{
    core::registerWindow(id, std::move(factory), app::menuRightCode(id));
}

} // namespace

void registerMainMenuWindows()
{
    namespace w = core::windows;
    // One line per window, under its id; its right is the one of its row in the menu table
    // (app/mainmenu.cpp), which holds the command that opens it.
    registerMenuWindow(w::AtlautasDienas, core::AtlautasDienas);
    registerMenuWindow(w::SistemasIestatijumi, core::SistemasIestatijumi);
    registerMenuWindow(w::LietotajuTiesibas, core::LietotajuTiesibas);
    registerMenuWindow(w::Klasifikators, Klasifikators);
    registerMenuWindow(w::n_klientsSaraksts, n_klientsSaraksts);
    registerMenuWindow(w::o_zurnalsEdit, o_zurnalsEdit);
    registerMenuWindow(w::n_prece, n_prece);
    // These two constructors take the session, so each is built by a factory that fetches it
    // through `core::sessionOf()` when the window is made, not when it is registered.
    registerMenuWindow(w::Arhivesana, core::makesGlobal(core::Arhivesana, [](QWidget *owner) {
                           return new core::TArhivesana(core::sessionOf(), owner);
                       }));
    registerMenuWindow(w::DatuAttirisana,
                       core::makesGlobal(core::DatuAttirisana, [](QWidget *owner) {
                           return new core::TDatuAttirisana(core::sessionOf(), owner);
                       }));
    registerMenuWindow(w::PreceKlientMaina, core::PreceKlientMaina);
    registerMenuWindow(w::o_zurnalsNewEdit, o_zurnalsNewEdit);
    // Each invoice window the factory makes is passed to `connectInvoiceWindow` before it is
    // returned, so every instance carries that connection.
    registerMenuWindow(w::o_pavoutEdit, core::makesGlobal(o_pavoutEdit, [](QWidget *owner) {
                           auto *window = new To_pavoutEdit(owner);
                           connectInvoiceWindow(*window);
                           return window;
                       }));
    registerMenuWindow(w::Atskaites, reports::Atskaites);
    registerMenuWindow(w::ImportsNoXLS, ImportsNoXLS);
    registerMenuWindow(w::n_nodalaSaraksts, n_nodalaSaraksts);
    registerMenuWindow(w::o_apmaksEdit, o_apmaksEdit);
    // Opened from the payments window, under that window's right.
    core::registerSingleInstance<TImportsNoBankam>(
            w::ImportsNoBankam, ImportsNoBankam, app::menuRightCode(w::o_apmaksEdit));
}
