#pragma once

#include <QByteArray>
#include <QString>

// N_USERS.PASWORD: 32 lower-case hex digits, ":" and the salt. The text is taken as
// the Windows-1257 code page holds it. An empty salt makes a new one.
QString HashPassword(const QString &password, const QString &salt);

// N_USERS.GNOS holds the user name scrambled byte by byte (Windows-1257 bytes in,
// any bytes out); the length never changes.
QByteArray ScrambleUserName(const QByteArray &name);
QByteArray UnscrambleUserName(const QByteArray &stored);

namespace core {

// The log-on's check of a typed password against N_USERS.PASWORD. An empty stored
// value means the user has no password; a value that is not a hash is refused.
bool passwordAccepted(const QString &stored, const QString &typed);

} // namespace core
