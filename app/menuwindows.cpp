#include "app/menuwindows.h"

#include "app/invoicehooks.h"
#include "core/admin/archive/arhivesana.h"
#include "core/admin/merge/preceklientmaina.h"
#include "core/admin/periods/atlautasdienas.h"
#include "core/admin/purge/datuattirisana.h"
#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/admin/users/lietotajutiesibas.h"
#include "core/procs/sqlnames.h"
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

void RegisterMainMenuWindows()
{
    namespace w = core::windows;
    // One line per window, under its id and with its right; the menu table
    // (app/mainmenu.cpp) already holds the command that opens it.
    core::RegisterSingleInstance<core::TAtlautasDienas>(
            w::AtlautasDienas, core::AtlautasDienas, "15");
    core::RegisterSingleInstance<core::TSistemasIestatijumi>(
            w::SistemasIestatijumi, core::SistemasIestatijumi, "12");
    core::RegisterSingleInstance<core::TLietotajuTiesibas>(
            w::LietotajuTiesibas, core::LietotajuTiesibas, "13");
    core::RegisterSingleInstance<TKlasifikators>(w::Klasifikators, Klasifikators);
    core::RegisterSingleInstance<Tn_klientsSaraksts>(w::n_klientsSaraksts, n_klientsSaraksts);
    core::RegisterSingleInstance<To_zurnalsEdit>(w::o_zurnalsEdit, o_zurnalsEdit, "08");
    core::RegisterSingleInstance<Tn_prece>(w::n_prece, n_prece, "00");
    core::RegisterWindow(w::Arhivesana, core::makesGlobal(core::Arhivesana, [](QWidget *owner) {
                             return new core::TArhivesana(core::sessionOf(), owner);
                         }));
    core::RegisterWindow(w::DatuAttirisana,
                         core::makesGlobal(core::DatuAttirisana, [](QWidget *owner) {
                             return new core::TDatuAttirisana(core::sessionOf(), owner);
                         }));
    core::RegisterSingleInstance<core::TPreceKlientMaina>(
            w::PreceKlientMaina, core::PreceKlientMaina, "24");
    core::RegisterSingleInstance<To_zurnalsNewEdit>(w::o_zurnalsNewEdit, o_zurnalsNewEdit, "08");
    core::RegisterWindow(w::o_pavoutEdit,
                         core::makesGlobal(o_pavoutEdit,
                                           [](QWidget *owner) {
                                               auto *window = new To_pavoutEdit(owner);
                                               ConnectInvoiceWindow(*window);
                                               return window;
                                           }),
                         "09");
    core::RegisterSingleInstance<reports::TAtskaites>(w::Atskaites, reports::Atskaites, "11");
    core::RegisterSingleInstance<TImportsNoXLS>(w::ImportsNoXLS, ImportsNoXLS, "16");
    core::RegisterSingleInstance<Tn_nodalaSaraksts>(w::n_nodalaSaraksts, n_nodalaSaraksts, "04");
    core::RegisterSingleInstance<To_apmaksEdit>(w::o_apmaksEdit, o_apmaksEdit, "10");
    core::RegisterSingleInstance<TImportsNoBankam>(w::ImportsNoBankam, ImportsNoBankam, "10");
}
