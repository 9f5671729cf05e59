/*
 * Holds the one ordered table of main-window commands, built on the first call as a function-local
 * static, and looks up a window's right code in it. Row order sets the order of the menu items and
 * tool buttons and, through menuFor, the order in which the menus first appear on the menu bar.
 */
#include "app/mainmenu.h"

#include "core/session/rights.h"
#include "core/ui/windowids.h"

namespace app {

const QList<MenuCommand> &mainMenuCommands()
{
    using A = MenuAction;
    using P = MenuPlace;
    namespace w = core::windows;
    namespace r = core::rights;
    // The empty window id for rows that open no window. For an empty id, menuRightCode returns
    // "none": the invoice-forms row is the first row with an empty window, no table and a right
    // code.
    const QLatin1String none;
    // clang-format off
    static const QList<MenuCommand> commands = {
        {P::Lists, "Pakalpojumiunpakalpojumugrupas1", "Pakalpojumi", nullptr, r::Pakalpojumi, w::n_prece},
        {P::Lists, "Klienti1", "Klienti", nullptr, r::Klienti, w::n_klientsSaraksts},
        {P::Lists, "Klientugrupas1", "Klientu grupas", nullptr, r::KlientuGrupas, w::Klasifikators, A::OpenWindow, "N_KLGRUPA"},
        {P::Lists, "Nodaas1", "Struktūrvienības/Nodaļas", nullptr, r::Nodalas, w::n_nodalaSaraksts, A::OpenWindow, nullptr, true},
        {P::Lists, "Personls1", "Partneri/darbinieki", nullptr, r::Partneri, w::Klasifikators, A::OpenWindow, "N_AGENTS"},
        {P::Lists, "Bankas1", "Bankas", nullptr, r::Bankas, w::Klasifikators, A::OpenWindow, "N_BANKA"},
        {P::Lists, "Apmaksuveidi1", "Apmaksu veidi", nullptr, r::ApmaksuVeidi, w::Klasifikators, A::OpenWindow, "N_APMVEIDS"},
        {P::Lists, "Lietotjugrupas1", "Lietotāju grupas", nullptr, r::LietotajuGrupas, w::Klasifikators, A::OpenWindow, "N_USERGROUP"},
        {P::Data, "mnDarbibuZurnals", "Darbību žurnāls", nullptr, r::Zurnals, w::o_zurnalsEdit},
        {P::Data, "OpercijuurnlsJaunaisizskats1", "Operāciju žurnāls - Jaunais izskats", nullptr, r::Zurnals, w::o_zurnalsNewEdit},
        {P::Data, "Rini1", "Rēķini", nullptr, r::Rekini, w::o_pavoutEdit},
        {P::Data, "Apmaksas1", "Apmaksas", nullptr, r::Apmaksas, w::o_apmaksEdit},
        {P::Data, "N1", nullptr, nullptr, nullptr, none, A::Separator},
        {P::Data, "Beigtdarbu1", "Beigt darbu", "Ctrl+Q", nullptr, none, A::Close},
        {P::Reports, "Atskaitesnodatiem1", "Atskaites no datiem", nullptr, r::Atskaites, w::Atskaites},
        {P::FreeReports, "urnlaatskaites1", "Žurnāla atskaites", nullptr, r::ZurnalaAtskaites, none, A::FreeReport, "D_ZURNALS"},
        {P::FreeReports, "Rinuatskaites1", "Rēķinu atskaites", nullptr, r::RekinuAtskaites, none, A::FreeReport, "D_PAVOUT_DT"},
        {P::FreeReports, "Apmaksuatskaites1", "Apmaksu atskaites", nullptr, r::ApmaksuAtskaites, none, A::FreeReport, "D_APMAKS_DT"},
        {P::FreeReports, "Lgumuatskaites1", "Līgumu atskaites", nullptr, r::LigumuAtskaites, none, A::FreeReport, "D_LIGUMS"},
        {P::FreeReports, "Lietuatskaites1", "Lietu atskaites", nullptr, r::LietuAtskaites, none, A::FreeReport, "D_LIETA"},
        {P::Service, "Sistmasiestdana1", "Sistēmas iestatīšana", nullptr, r::SistemasIestatisana, w::SistemasIestatijumi},
        {P::Service, "Lietotjutiesbas1", "Lietotāju tiesības", nullptr, r::LietotajuTiesibas, w::LietotajuTiesibas},
        {P::Service, "Datuarhvafailaveidoana1", "Datu arhīva faila veidošana", nullptr, r::Arhivesana, w::Arhivesana},
        {P::Service, "Periodubloana1", "Periodu bloķēšana", nullptr, r::PerioduBlokesana, w::AtlautasDienas},
        {P::Service, "Saglabtoaiuplatumudzanalogos1", "Saglabāto aiļu platumu dzēšana logos", nullptr, nullptr, none, A::ResetLayouts},
        {P::Service, "Preupakalpojumuunklientumaia1", "Preču/pakalpojumu un klientu maiņa", nullptr, r::PreceKlientMaina, w::PreceKlientMaina},
        {P::Service, "ImportsnoXLS1", "Imports no XLS failiem", nullptr, r::ImportsNoXLS, w::ImportsNoXLS},
        {P::Service, "Rinuformuredaktors1", "Rēķinu formu redaktors", nullptr, NoRightCode, none, A::InvoiceForms},
        {P::Service, "Datukopanaarattranu1", "Datu kopēšana ar attīrīšanu", nullptr, r::DatuAttirisana, w::DatuAttirisana, A::OpenWindowOnDatabase},
        {P::ToolBar, "spDarbibuZurnals", "Darbību žurnāls", nullptr, r::Zurnals, w::o_zurnalsEdit, A::OpenWindow, nullptr, false, QStyle::SP_FileDialogDetailedView, 108},
        {P::ToolBar, "spRekini", "Rēķini", nullptr, r::Rekini, w::o_pavoutEdit, A::OpenWindow, nullptr, false, QStyle::SP_FileIcon, 108},
        {P::ToolBar, "spApmaksas", "Apmaksas", nullptr, r::Apmaksas, w::o_apmaksEdit, A::OpenWindow, nullptr, false, QStyle::SP_DialogApplyButton, 108},
        {P::ToolBarEnd, "spMimimizet", "Samazināt", nullptr, nullptr, none, A::Minimize, nullptr, false, QStyle::SP_ArrowDown, 71},
        {P::ToolBarEnd, "spClose", "Beigt darbu", nullptr, nullptr, none, A::Close, nullptr, false, QStyle::SP_DialogCloseButton, 71},
    };
    // clang-format on
    return commands;
}

// The first matching row wins: o_zurnalsEdit gives r::Zurnals from its menu row, while
// Klasifikators gives an empty string because each of its rows sets a table.
QString menuRightCode(QLatin1String window)
{
    for (const MenuCommand &command : mainMenuCommands())
        if (command.window == window && !command.table && command.rightCode)
            return QString::fromLatin1(command.rightCode);
    return QString();
}

} // namespace app
