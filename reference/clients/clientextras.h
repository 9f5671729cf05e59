#pragma once

#include "core/procs/refusal.h"

#include <QList>
#include <QString>

#include <optional>

namespace reference {

// A client's extra bank accounts (N_KLIENTS.PAPILDKONTI): entries "|" + bank key + ":" +
// account + "|" one after the other. The first ":" of an entry splits key from account.
struct ExtraAccount
{
    QString bankKeyText; // as stored; bankKey 0 when it is no number
    int bankKey = 0;
    QString account;
};

QList<ExtraAccount> extraAccountEntries(const QString &papildkonti);

// "|" would end the entry early and read back as two.
bool isStorableExtraAccount(const QString &account);

// The extra-accounts dialog's checks before an account is added, in order: a bank chosen (none:
// no choice), an account typed, one that can be stored. The field is the dialog's control.
std::optional<core::Refusal> checkExtraAccount(std::optional<int> bankKey, const QString &account);

// The text with "|key:account|" appended; an account holding "|" is refused (the text returned
// as it is). The new entry is not compared with the existing ones.
QString addExtraAccount(const QString &papildkonti, int bankKey, const QString &account);

// The text without its n-th entry (0-based), the others unchanged and in order.
QString removeExtraAccount(const QString &papildkonti, int index);

// True when an entry's account equals `account`.
bool holdsExtraAccount(const QString &papildkonti, const QString &account);

// One line of the dialog's list: bank name padded to 30, " | ", account padded to 15.
QString extraAccountLine(const QString &bankName, const QString &account);

} // namespace reference
