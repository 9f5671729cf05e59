#pragma once

#include "core/procs/extraaccounts.h"
#include "core/procs/refusal.h"

#include <QString>

#include <optional>

namespace reference {

// The text of a client's extra bank accounts is kept by core, as the merge carries it too.
using core::addExtraAccount;
using core::ExtraAccount;
using core::extraAccountEntries;
using core::holdsExtraAccount;
using core::isStorableExtraAccount;
using core::removeExtraAccount;

// The extra-accounts dialog's checks before an account is added, in order: a bank chosen (none:
// no choice), an account typed, one that can be stored. The field is the dialog's control.
std::optional<core::Refusal> checkExtraAccount(std::optional<int> bankKey, const QString &account);

// One line of the dialog's list: bank name padded to 30, " | ", account padded to 15.
QString extraAccountLine(const QString &bankName, const QString &account);

} // namespace reference
