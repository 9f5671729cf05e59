#pragma once

#include "core/procs/refusal.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace reference {

// The refusal of a delete that other tables still refer to, before the database's text.
QString relatedDataRefusal();

// "Nākošo kodu": the largest code that reads as a whole number (64-bit, spaces trimmed; others
// count as 0, the start is 1), plus one.
QString nextClientCode(core::TMainFormDati &session);
// A code typed as "123=Rīga" is kept as "123".
QString cutClientCode(const QString &code);
// The name of the first other client with the registration number; none for an empty number.
std::optional<QString>
FindDuplicateRegNr(core::TMainFormDati &session, const QString &regNr, int isn);
bool clientExists(core::TMainFormDati &session, int isn);
// The client editor's refusals before a save, in order: the payment days (null: none) out of
// their bounds, the code taken by another client or a department. The field is the column.
std::optional<core::Refusal> checkClientSave(core::TMainFormDati &session,
                                             int isn,
                                             const QVariant &paymentDays,
                                             const QString &code);

} // namespace reference
