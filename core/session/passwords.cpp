/*
 * Makes and checks the values in N_USERS.PASWORD, and scrambles the user names kept in
 * N_USERS.GNOS. New passwords become Argon2id strings through libsodium. checkPassword recognises
 * that form by its prefix, and it bounds the string's syntax and costs before verifying. Any other
 * value is checked as the old salted MD5 form that HashPassword builds. The refusal helpers keep
 * names and passwords within Windows-1257.
 */
#include "core/session/passwords.h"

#include "core/session/md5.h"
#include "platform/codec.h"
#include "platform/error.h"

#include <QList>
#include <QRandomGenerator>

#include <cstring>

#include <sodium.h>

namespace core {

namespace {

// Amount added to the byte at 1-based position i of a user name. Stored names
// depend on it: never change it.
int scrambleAmount(qsizetype i)
{
    // Position 1 gives 48, so "A" (65) is stored as 113. Position 7 gives 270 % 256 = 14.
    return int((37 * i + 11) % 256);
}

QString newSalt()
{
    QString seed;
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < 10; ++i)
        seed += QString::number(random->generate());
    // Only two upper-case hex digits are kept, so a new salt is one of 256 values.
    return MD5DigestToStr(MD5String(seed)).left(2);
}

void requireSodium()
{
    // sodium_init runs once per process. If it failed, the static stays false and every later call
    // throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw platform::Error(QStringLiteral("Nevar sagatavot paroļu bibliotēku (libsodium) !!!"));
}

const QLatin1String argon2idPrefix("$argon2id$");

// Whether an Argon2id string asks for no more memory, passes or lanes than storedPassword uses:
// a damaged or planted value could otherwise cost gigabytes and minutes at every log-on.
bool costsWithinOurs(const QByteArray &hash)
{
    const QList<QByteArray> parts = hash.split('$');
    // "", "argon2id", "v=19", "m=65536,t=2,p=1", salt, digest
    if (parts.size() != 6)
        return false;
    const QList<QByteArray> costs = parts.at(3).split(',');
    if (costs.size() != 3)
        return false;
    const auto cost = [](const QByteArray &field, const char *name, quint64 most) {
        if (!field.startsWith(name))
            return false;
        const QByteArray digits = field.mid(qsizetype(std::strlen(name)));
        // Allowing at most ten digits keeps toULongLong in range. An empty field, a sign or any
        // non-digit fails the check.
        if (digits.isEmpty() || digits.size() > 10)
            return false;
        for (char c : digits)
            if (c < '0' || c > '9')
                return false;
        return digits.toULongLong() <= most;
    };
    // The string gives m= in KiB, while libsodium's memory limit is in bytes, hence the division.
    // p must be exactly 1 or less.
    return cost(costs.at(0), "m=", crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024)
           && cost(costs.at(1), "t=", crypto_pwhash_OPSLIMIT_INTERACTIVE)
           && cost(costs.at(2), "p=", 1);
}

// The old form: 32 hex digits, ":" and a two-character salt (a value whose part from its first
// ":" is three characters long, as the log-on has always read it).
std::optional<QString> oldFormSalt(const QString &stored)
{
    const qsizetype colon = stored.indexOf(QLatin1Char(':'));
    // A 35-character value with its first ":" at index 32 passes, and the salt is the two
    // characters after that colon.
    if (colon < 0 || stored.size() - colon != 3)
        return std::nullopt;
    return stored.mid(colon + 1);
}

} // namespace

QString HashPassword(const QString &password, const QString &salt)
{
    // An empty salt draws a new one, so two calls without a salt usually differ.
    const QString usedSalt = salt.isEmpty() ? newSalt() : salt;
    // One UTF-16 code unit per code-page character, as the stored hashes were made.
    const QString joined = platform::fromWin1257(platform::toWin1257(usedSalt + password));
    // The hex is lower-cased here, and checkPassword compares the whole string exactly, so this
    // case must match the stored values.
    return MD5DigestToStr(MD5String(joined)).toLower() + QLatin1Char(':') + usedSalt;
}

QByteArray ScrambleUserName(const QByteArray &name)
{
    QByteArray out(name);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char((uchar(out.at(i)) + scrambleAmount(i + 1)) % 256);
    return out;
}

QByteArray UnscrambleUserName(const QByteArray &stored)
{
    QByteArray out(stored);
    // Adding 256 before subtracting keeps the sum positive. Example: 113 + 256 - 48 = 321, and 321
    // % 256 gives back 65.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char((uchar(out.at(i)) + 256 - scrambleAmount(i + 1)) % 256);
    return out;
}

QString storedPassword(const QString &password)
{
    requireSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out,
                          bytes.constData(),
                          quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw platform::Error(QStringLiteral("Paroli neizdevās saglabāt: pietrūka atmiņas !!!"));
    // The library writes a NUL-terminated ASCII string into out, so fromLatin1 stops at that NUL.
    return QString::fromLatin1(out);
}

PasswordCheck checkPassword(const QString &stored, const QString &typed)
{
    // An empty stored value means the user has no password: any typed text, empty text too, is let
    // in.
    if (stored.isEmpty())
        return PasswordCheck::Accepted;
    if (stored.startsWith(argon2idPrefix)) {
        requireSodium();
        const QByteArray hash = stored.toLatin1();
        // The library decodes the whole string (-1: it cannot) before anything is computed.
        if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES) || hash.contains('\0')
            || !costsWithinOurs(hash)
            || crypto_pwhash_str_needs_rehash(hash.constData(),
                                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                              crypto_pwhash_MEMLIMIT_INTERACTIVE)
                       < 0)
            return PasswordCheck::Damaged;
        const QByteArray bytes = typed.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size()))
                               == 0
                       ? PasswordCheck::Accepted
                       : PasswordCheck::Wrong;
    }
    const std::optional<QString> salt = oldFormSalt(stored);
    if (!salt)
        return PasswordCheck::Damaged;
    // Rehashing the typed password with the stored salt must reproduce the whole stored string,
    // including the salt.
    return HashPassword(typed, *salt) == stored ? PasswordCheck::AcceptedByOldForm
                                                : PasswordCheck::Wrong;
}

bool passwordAccepted(const QString &stored, const QString &typed)
{
    const PasswordCheck check = checkPassword(stored, typed);
    // Wrong and Damaged both deny the log-on; only checkPassword tells them apart.
    return check == PasswordCheck::Accepted || check == PasswordCheck::AcceptedByOldForm;
}

std::optional<Refusal> userNameRefusal(const QString &name, const QString &field)
{
    if (platform::fitsWin1257(name))
        return std::nullopt;
    return Refusal{QStringLiteral("Lietotāja vārdā ir rakstzīmes, kuru nav Baltijas kodu tabulā"
                                  " (Windows-1257) !!!"),
                   field};
}

std::optional<Refusal> passwordRefusal(const QString &password, const QString &field)
{
    if (platform::fitsWin1257(password))
        return std::nullopt;
    return Refusal{
            QStringLiteral(
                    "Parolē ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257) !!!"),
            field};
}

std::optional<Refusal>
newPasswordRefusal(const QString &password, const QString &confirmation, const QString &field)
{
    // The checks run in this order: empty first, then mismatch, then the code page. Only the first
    // one that fails is reported.
    if (password.isEmpty())
        return Refusal{QStringLiteral("Ievadiet jauno paroli !!!"), field};
    if (password != confirmation)
        return Refusal{QStringLiteral("Paroles nesakrīt !!!"), field};
    return passwordRefusal(password, field);
}

} // namespace core
