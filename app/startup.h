#pragma once

#include <functional>

namespace core {
class TMainFormDati;
}

namespace app {

// Shared procedures the start-up calls, installed where they are built; an empty one is skipped.
struct StartupProcedures
{
    // The placeholder rows of the reference tables: before the built-in user of a new database is
    // made, and when the case table lacks its placeholder row at start.
    std::function<void(core::TMainFormDati &)> ensureDefaultRows = &callEnsureDefaultRows;
    // The automatic lock of old days when the main window is made; its failure is ignored.
    std::function<void(core::TMainFormDati &)> lockOldDays = &callLockOldDays;

    static void callEnsureDefaultRows(core::TMainFormDati &session);
    static void callLockOldDays(core::TMainFormDati &session);
};
StartupProcedures &startupProcedures();

// The regional formats all date handling rests on ("Control Panel\\International"). Shows what is
// wrong and answers false when the program must end; a key that does not open is not tested.
bool checkRegionalFormats();

// The start-up through to the end of the session, inside an existing QApplication: Qt's own
// texts in Latvian, format check, session, splash with log-on, main window and designer host,
// message loop, end of the log-on record. Returns 0.
int runStartup();

} // namespace app
