#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStyle>

namespace app {

// Where a command of the main window stands.
enum class MenuPlace {
    Lists,       // "Dati" › "Saraksti"
    Data,        // "Dati"
    Reports,     // "Atskaites"
    FreeReports, // "Atskaites" › "&Brīvās formas atskaites"
    Service,     // "Serviss"
    ToolBar,     // the tool bar's left group
    ToolBarEnd,  // the tool bar's right end
};

enum class MenuAction {
    OpenWindow,           // shows `window` (made once); a `table` is set as its "TableName"
    OpenWindowOnDatabase, // the same, with the session's database as its "DatabasePath"
    FreeReport,           // a new free-report window on the root dictionary table `table`
    ResetLayouts,         // clears the saved grid layouts and window sizes
    InvoiceForms,         // the report designer on a new invoice layout
    Close,                // closes the main window
    Minimize,             // minimises the main window
    Separator,            // a separator line named `component`
};

// One item of the main menu or one tool button.
struct MenuCommand
{
    MenuPlace place;
    const char *component; // object name of the action and of its tool button
    const char *caption;   // UTF-8
    const char *shortcut;  // nullptr: none
    const char *rightCode; // view flag of this code; nullptr: always enabled; "none": "KELDU" only
    QLatin1String window;  // the window it opens; empty for the other actions
    MenuAction action = MenuAction::OpenWindow;
    const char *table = nullptr; // the list's table, or the free report's root table
    bool hidden = false;
    // Tool buttons only: the picture and the designed width.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    int width = 0;
};

// The menu items and tool buttons in their order. A window's command is one row here with the
// window's id from core/ui/windowids.h.
const QList<MenuCommand> &mainMenuCommands();

// The right of a window's menu rows, which its opening checks as well (registerMainMenuWindows):
// one code written once. Rows that set a table carry their table's right, not the window's, so
// the generic list has none; nor has a window the menu does not open.
QString menuRightCode(QLatin1String window);

// The code that enables only the built-in user's commands.
inline constexpr char NoRightCode[] = "none";

} // namespace app
