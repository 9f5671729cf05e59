#pragma once

#include <QList>
#include <QString>

namespace core {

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

// The text with "|key:account|" appended; an account holding "|" is refused (the text returned
// as it is). The new entry is not compared with the existing ones.
QString addExtraAccount(const QString &papildkonti, int bankKey, const QString &account);

// The text without its n-th entry (0-based), the others unchanged and in order.
QString removeExtraAccount(const QString &papildkonti, int index);

// True when an entry's account equals `account`.
bool holdsExtraAccount(const QString &papildkonti, const QString &account);

} // namespace core
