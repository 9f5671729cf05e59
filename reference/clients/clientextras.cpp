/*
 * Checks an extra bank account before the dialog adds it and formats the dialog's list lines.
 */
#include "reference/clients/clientextras.h"

namespace reference {

std::optional<core::Refusal> checkExtraAccount(std::optional<int> bankKey, const QString &account)
{
    if (!bankKey)
        return core::Refusal{QStringLiteral("Nav izvēlēta banka !!!"),
                             QStringLiteral("cmbN_BANKA")};
    if (account.isEmpty())
        return core::Refusal{QStringLiteral("Nav ievadīts konts !!!"), QStringLiteral("edKonts")};
    if (!isStorableExtraAccount(account))
        return core::Refusal{QStringLiteral("Nav korekts konts !!!"), QStringLiteral("edKonts")};
    return std::nullopt;
}

QString extraAccountLine(const QString &bankName, const QString &account)
{
    // leftJustified pads but never truncates, so a 35-character bank name pushes the bar five
    // places right.
    return bankName.leftJustified(30) + QStringLiteral(" | ") + account.leftJustified(15);
}

} // namespace reference
