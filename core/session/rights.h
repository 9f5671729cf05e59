#pragma once

#include <QString>

namespace core {

// Whether the logged-on user (CurrentUserName, CurrentUserRights of MainFormDati) holds the right
// `code` (two digits) with `flag` 0 view, 1 edit, 2 new or 3 delete. Reads no database.
bool HasRight(const QString &code, int flag);
// The same for the user of a given session.
class TMainFormDati;
bool HasRight(const TMainFormDati &session, const QString &code, int flag);

// The rule itself: "KELDU" holds every right but "17"; anyone else the flag of the code's entry
// in the rights string (entries "cc_VENT", seven characters each, flags "T" or "F").
bool rightGranted(const QString &userName, const QString &rights, const QString &code, int flag);

} // namespace core
