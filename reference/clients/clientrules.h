#pragma once

#include <QString>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace reference {

// The refusal of a delete that other tables still refer to, before the database's text.
QString RelatedDataRefusal();

// "Nākošo kodu": the largest code that reads as a whole number (64-bit, spaces trimmed; others
// count as 0, the start is 1), plus one.
QString NextClientCode(core::TMainFormDati &session);
// A code typed as "123=Rīga" is kept as "123".
QString CutClientCode(const QString &code);
// The name of the first other client with the registration number; none for an empty number.
std::optional<QString>
FindDuplicateRegNr(core::TMainFormDati &session, const QString &regNr, int isn);
bool ClientExists(core::TMainFormDati &session, int isn);

} // namespace reference
