#pragma once

namespace core {

// The regional formats all date handling rests on ("Control Panel\\International"). Shows what is
// wrong and answers false when the program must end; a key that does not open is not tested.
bool CheckRegionalFormats();

// The start-up through to the end of the session, inside an existing QApplication: format check,
// session, splash with log-on, main window and designer host, message loop, end of the log-on
// record. Returns 0.
int RunStartup();

} // namespace core

// The program: makes the application object and runs the start-up.
int RunCorvantis(int argc, char **argv);
