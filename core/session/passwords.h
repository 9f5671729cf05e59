#pragma once

#include "core/procs/refusal.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace core {

// The old form of N_USERS.PASWORD: 32 lower-case hex digits, ":" and the salt. The text is
// taken as the Windows-1257 code page holds it. An empty salt makes a new one. Its digest
// covers only the first half of salt and password, so it is kept only to check the hashes
// offices already have; every password set now is stored by storedPassword.
QString HashPassword(const QString &password, const QString &salt);

// N_USERS.GNOS holds the user name scrambled byte by byte (Windows-1257 bytes in,
// any bytes out); the length never changes.
QByteArray ScrambleUserName(const QByteArray &name);
QByteArray UnscrambleUserName(const QByteArray &stored);

// The form every password set now takes in N_USERS.PASWORD: an Argon2id string (salted, slow),
// made with libsodium's interactive limits from the password's UTF-8 bytes. Throws
// platform::Error when the library cannot make it (out of memory).
QString storedPassword(const QString &password);

// The log-on's check of a typed password against N_USERS.PASWORD.
enum class PasswordCheck {
    Accepted,
    Wrong,
    // Let in by the old form, which checks only the first half of salt and password: the whole
    // password is not proved, so nothing made from it may be stored.
    AcceptedByOldForm,
    // A stored value that cannot be checked: an Argon2id string garbled or asking for more
    // memory, passes or lanes than storedPassword uses (refused without computing it), or
    // neither form at all. No typed password opens it.
    Damaged,
};
PasswordCheck checkPassword(const QString &stored, const QString &typed);

// Whether the log-on lets `typed` in: an empty stored value means the user has no password.
bool passwordAccepted(const QString &stored, const QString &typed);

// Names and passwords are kept as Windows-1257 bytes, where every character the code page
// lacks becomes one and the same byte. Checked where a name or password is typed or set: the
// refusal naming `field`, the box it was typed in, or nothing.
std::optional<Refusal> userNameRefusal(const QString &name, const QString &field);
std::optional<Refusal> passwordRefusal(const QString &password, const QString &field);
// A new password typed twice by its user: the refusal naming `field`, the first box, or nothing.
std::optional<Refusal>
newPasswordRefusal(const QString &password, const QString &confirmation, const QString &field);

} // namespace core
