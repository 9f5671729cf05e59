/*
 * Pins the account helpers. HashPassword yields "digest:salt", a 32-digit lowercase hex digest and
 * a two-character salt, and digests only as many bytes as salt plus password has characters, so a
 * longer password is judged by its start. storedPassword yields a salted Argon2id string with
 * fixed costs. passwordAccepted and checkPassword take either form and refuse malformed strings or
 * ones costlier than their own. User names are stored scrambled, and each refusal carries a
 * message and the control it concerns.
 */
#include "core/session/passwords.h"
#include "tests/support/printers.h"

#include "platform/codec.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <sodium.h>

TEST(Passwords, KnownHashes)
{
    struct Case
    {
        QString password;
        const char *hash;
    };
    // With salt "A1", "abcd" makes the six characters "A1abcd", whose first six UTF-16LE bytes
    // hold only the password's 'a', so "abcd" and "abce" share a hash. "abc" makes five
    // characters, so one byte fewer is digested and the hash differs.
    const Case cases[] = {
            {QString(), "8214d1003f68a7d9b0356c0cbd7eee1a:A1"},
            {QStringLiteral("abc"), "fcd398965ea58577ccf3d9c7e5b894dc:A1"},
            {QStringLiteral("abcd"), "cde8cbb8235790f4349b81588b55493e:A1"},
            {QStringLiteral("abce"), "cde8cbb8235790f4349b81588b55493e:A1"},
            // Only the first character of a three-character password counts: 'a' alone.
            {QStringLiteral("axy"), "fcd398965ea58577ccf3d9c7e5b894dc:A1"},
            // š is 0xF0 in the code page and U+0161 in UTF-16: its low byte is that of 'a'.
            {QStringLiteral("\u0161bc"), "fcd398965ea58577ccf3d9c7e5b894dc:A1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::HashPassword(c.password, QStringLiteral("A1")), QString::fromLatin1(c.hash))
                << c.password.toStdString();
}

TEST(Passwords, LengthChangesHash)
{
    // The first two pairs differ in length, which sets how many bytes are digested. The last pair
    // differs in the first password character, the only password byte "7Fabcd" brings in.
    const QString salt = QStringLiteral("7F");
    EXPECT_NE(core::HashPassword(QStringLiteral("ab"), salt),
              core::HashPassword(QStringLiteral("abcd"), salt));
    EXPECT_NE(core::HashPassword(QStringLiteral("abc"), salt),
              core::HashPassword(QStringLiteral("abcd"), salt));
    EXPECT_NE(core::HashPassword(QStringLiteral("abcd"), salt),
              core::HashPassword(QStringLiteral("xbcd"), salt));
}

TEST(Passwords, NewSalt)
{
    // An empty salt asks for a new one: 32 lowercase hex digits, a colon and two uppercase hex
    // digits. Passing that salt back must reproduce the very same string.
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}:[0-9A-F]{2}$"));
    QSet<QString> salts;
    for (int i = 0; i < 40; ++i) {
        const QString hash = core::HashPassword(QStringLiteral("slepens"), QString());
        ASSERT_TRUE(form.match(hash).hasMatch()) << hash.toStdString();
        const QString salt = hash.right(2);
        EXPECT_EQ(core::HashPassword(QStringLiteral("slepens"), salt), hash);
        salts.insert(salt);
    }
    // Forty draws must give more than one salt, so the salt is not a constant.
    EXPECT_GT(salts.size(), 1);
}

TEST(Passwords, Check)
{
    const QString stored = core::HashPassword(QStringLiteral("parole1"), QStringLiteral("C4"));
    struct Case
    {
        QString stored;
        QString typed;
        bool accepted;
    };
    // "C4parole1" is nine characters, so nine bytes are digested: a change in the first password
    // letter is refused, and a change in the last is not. An empty stored value admits anything.
    // Anything that is neither a digest with a two-character salt nor a complete Argon2id string
    // is refused.
    const Case cases[] = {
            {stored, QStringLiteral("parole1"), true},
            {stored, QStringLiteral("barole1"), false},
            {stored, QStringLiteral("parole2"), true}, // only "C4par" is digested
            {stored, QString(), false},
            {stored.toUpper(), QStringLiteral("parole1"), false}, // exact comparison
            {QString(), QStringLiteral("anything"), true},        // no password
            // Not a hash with a two-character salt: refused, never let through.
            {QStringLiteral("0123456789abcdef0123456789abcdef:C"), QStringLiteral("x"), false},
            {QStringLiteral("0123456789abcdef0123456789abcdef:C4D"), QStringLiteral("x"), false},
            {QStringLiteral("parole1"), QStringLiteral("parole1"), false},
            {QStringLiteral(":"), QString(), false},
            // Neither form: an Argon2id string cut short, another algorithm's string.
            {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$"), QString(), false},
            {QStringLiteral("$argon2id$"), QStringLiteral("$argon2id$"), false},
            {QStringLiteral("$argon2i$v=19$m=32768,t=4,p=1$c2FsdHNhbHQ$aGFzaA"), QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::passwordAccepted(c.stored, c.typed), c.accepted)
                << c.stored.toStdString() << " / " << c.typed.toStdString();
}

TEST(Passwords, StrongFormChecksTheWholePassword)
{
    struct Case
    {
        QString set;
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
            {QStringLiteral("x:AB"), QStringLiteral("x:AB"), true},
            // Let in by the old form, which digests only the first half of salt and password.
            {QStringLiteral("x:AB"), QStringLiteral("x:ZZ"), false},
            {QStringLiteral("x:AB"), QStringLiteral("xyzw"), false},
            {QStringLiteral("slepens1"), QStringLiteral("slepens1"), true},
            {QStringLiteral("slepens1"), QStringLiteral("slepXns1"), false},
            {QStringLiteral("slepens1"), QStringLiteral("slepens2"), false},
            {QStringLiteral("slepens1"), QStringLiteral("Slepens1"), false},
            {QStringLiteral("slepens1"), QStringLiteral("slepens"), false},
            {QStringLiteral("slepens1"), QStringLiteral("slepens1 "), false},
            {QStringLiteral("slepens1"), QString(), false},
            {QStringLiteral("ābols"), QStringLiteral("ābols"), true},
            {QStringLiteral("ābols"), QStringLiteral("abols"), false},
            {QString(), QString(), true},
            {QString(), QStringLiteral(" "), false},
    };
    // Each set password is hashed once and reused, so every typed variant is checked against the
    // same salted string.
    QMap<QString, QString> stored;
    for (const Case &c : cases) {
        if (!stored.contains(c.set)) {
            const QString hash = core::storedPassword(c.set);
            // The prefix is Argon2id version 19 with 64 MiB memory, two passes and one lane, the
            // libsodium interactive limits. The whole string must stay under 128 characters.
            EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$")))
                    << hash.toStdString();
            EXPECT_LT(hash.size(), 128) << hash.toStdString();
            stored.insert(c.set, hash);
        }
        EXPECT_EQ(core::passwordAccepted(stored.value(c.set), c.typed), c.accepted)
                << c.set.toStdString() << " / " << c.typed.toStdString();
    }
    // Salted: the same password is stored differently each time, and a changed hash is refused.
    const QString again = core::storedPassword(QStringLiteral("slepens1"));
    EXPECT_NE(again, stored.value(QStringLiteral("slepens1")));
    EXPECT_TRUE(core::passwordAccepted(again, QStringLiteral("slepens1")));
    QString altered = again;
    // Swapping the second-to-last character between 'A' and 'B' changes the encoded hash whatever
    // it held, and the altered string must be refused.
    altered[altered.size() - 2] = altered.at(altered.size() - 2) == u'A' ? u'B' : u'A';
    EXPECT_FALSE(core::passwordAccepted(altered, QStringLiteral("slepens1")));
}

TEST(Passwords, ArgonStringsCostlierThanOursAreRefusedUncomputed)
{
    // Strings the library itself makes for the password, with costs just above ours: they would
    // be accepted if computed. Ours and cheaper ones still are.
    const QByteArray password("slepens1");
    // crypto_pwhash_str writes a complete hash string for the given passes and memory in bytes and
    // returns 0 on success. This builds genuine strings for the same password at chosen costs.
    const auto made = [&password](unsigned long long passes, std::size_t memory) {
        char out[crypto_pwhash_STRBYTES];
        EXPECT_EQ(crypto_pwhash_str(
                          out, password.constData(), quint64(password.size()), passes, memory),
                  0);
        return QString::fromLatin1(out);
    };
    // sodium_init returns 0, or 1 when already initialised, and must succeed before the library
    // hashes anything.
    EXPECT_GE(sodium_init(), 0);
    // A fixed salt-and-hash tail, so the hand-written cases below differ only in their parameter
    // text.
    const QString salted
            = QStringLiteral("$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaA");
    struct Case
    {
        QString stored;
        bool accepted;
    };
    // Memory is passed in bytes but written in KiB. MEMLIMIT_INTERACTIVE plus 1024 bytes becomes
    // m=65537, one step above 65536, and is refused like a third pass. A single pass with half the
    // memory is cheaper and still accepted.
    const Case cases[] = {
            {made(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE), true},
            {made(1, crypto_pwhash_MEMLIMIT_INTERACTIVE / 2), true},
            {made(crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, crypto_pwhash_MEMLIMIT_INTERACTIVE),
             false},
            {made(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE + 1024),
             false},
            // Costs that would take gigabytes, minutes or for ever at each log-on.
            {QStringLiteral("$argon2id$v=19$m=1048576,t=2,p=1") + salted, false},
            {QStringLiteral("$argon2id$v=19$m=4194304,t=1,p=1") + salted, false},
            {QStringLiteral("$argon2id$v=19$m=65536,t=4000000000,p=1") + salted, false},
            {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=255") + salted, false},
            {QStringLiteral("$argon2id$v=19$m=99999999999999999999,t=2,p=1") + salted, false},
            {QStringLiteral("$argon2id$v=19$m=+65536,t=2,p=1") + salted, false},
            {QStringLiteral("$argon2id$v=19$t=2,m=65536,p=1") + salted, false},
    };
    // Besides costs, the parameter text must be exact: a plus sign, a value too large for any
    // integer, or t written before m are each refused.
    for (const Case &c : cases)
        EXPECT_EQ(core::passwordAccepted(c.stored, QString::fromLatin1(password)), c.accepted)
                << c.stored.toStdString();
}

// The scrambled form is stored: these bytes must never change.
TEST(UserNames, StoredForm)
{
    EXPECT_EQ(core::ScrambleUserName("KELDU"), QByteArray("\x7B\x9A\xC6\xE3\x19"));
    EXPECT_EQ(core::UnscrambleUserName(QByteArray("\x7B\x9A\xC6\xE3\x19")), QByteArray("KELDU"));
    EXPECT_TRUE(core::ScrambleUserName(QByteArray()).isEmpty());
}

TEST(UserNames, UpperCaseLatvianNamesRoundTrip)
{
    // Thirty-three letters. Each of the 33 rotations is followed by the plain alphabet, giving
    // 66-character names whose first half puts each letter at each position.
    const QString alphabet = QStringLiteral("AĀBCČDEĒFGĢHIĪJKĶLĻMNŅOPRSŠTUŪVZŽ");
    QStringList names = {QStringLiteral("KELDU"),
                         QStringLiteral("JĀNIS BĒRZIŅŠ"),
                         QStringLiteral("ĢIRTS ĶĒNIŅŠ"),
                         QStringLiteral("ŪDRIS ČAKS-ĻAVIŅA"),
                         QStringLiteral("A")};
    // Every letter at every position of a long name.
    for (int shift = 0; shift < alphabet.size(); ++shift)
        names << alphabet.mid(shift) + alphabet.left(shift) + alphabet;
    for (const QString &name : names) {
        const QByteArray bytes = platform::toWin1257(name);
        // Windows-1257 is a single-byte code page, so each name must keep one byte per character
        // before scrambling.
        ASSERT_EQ(bytes.size(), name.size());
        const QByteArray scrambled = core::ScrambleUserName(bytes);
        EXPECT_EQ(scrambled.size(), bytes.size());
        // For these names scrambling must change the bytes, and decoding the unscrambled bytes
        // from the code page must give back the exact name.
        EXPECT_NE(scrambled, bytes);
        EXPECT_EQ(platform::fromWin1257(core::UnscrambleUserName(scrambled)), name)
                << name.toStdString();
    }
}

TEST(UserNames, EveryByteRoundTrips)
{
    // The lengths run from a single byte to past 256, so the round trip is also checked at
    // positions beyond 255.
    for (int length : {1, 255, 256, 600}) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes.append(char((i * 7 + length) % 256));
        for (int b = 0; b < 256; ++b) {
            // Each value 0..255 is planted at position b modulo length. With length 1 it
            // overwrites the only byte, and with 255 the value 255 lands back at position 0. The
            // round trip must hold after every plant.
            bytes[b % length] = char(b);
            ASSERT_EQ(core::UnscrambleUserName(core::ScrambleUserName(bytes)), bytes)
                    << length << " " << b;
        }
    }
}

TEST(Passwords, CharactersOutsideTheCodePageAreRefused)
{
    const QString name = QStringLiteral(
            "Lietotāja vārdā ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257) !!!");
    const QString password = QStringLiteral(
            "Parolē ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257) !!!");
    // Text that maps into Windows-1257 is accepted both as a user name and as a password. This
    // includes the empty string, accented Baltic and other letters, digits, punctuation and the
    // euro sign.
    for (const QString &fits : {QString(),
                                QStringLiteral("ĀBOLS ābols õäöü ÕÄÖÜ ąčęėįšųūž"),
                                QStringLiteral("KELDU 1-2_3.@ ~€")}) {
        EXPECT_EQ(core::userNameRefusal(fits, "EdLietotajs"), std::nullopt) << fits.toStdString();
        EXPECT_EQ(core::passwordRefusal(fits, "EdParole"), std::nullopt) << fits.toStdString();
    }
    for (const QString &lacks : {QStringLiteral("пароль"),
                                 QStringLiteral("汉字"),
                                 QStringLiteral("ANNA\u00f1"), // ñ: not in the Baltic code page
                                 QStringLiteral("ANNA\U0001F600")}) {
        // Any character missing from the code page yields one fixed message naming the control
        // passed in, whether Cyrillic, CJK, ñ or a character beyond the BMP.
        EXPECT_EQ(core::userNameRefusal(lacks, "EdLietotajs"),
                  core::Refusal(name, QStringLiteral("EdLietotajs")))
                << lacks.toStdString();
        EXPECT_EQ(core::passwordRefusal(lacks, "EdParole"),
                  core::Refusal(password, QStringLiteral("EdParole")))
                << lacks.toStdString();
    }
    // Why: unrefused, two different passwords of the same length had the same hash.
    EXPECT_EQ(core::HashPassword(QStringLiteral("пароль"), QStringLiteral("k7")),
              core::HashPassword(QStringLiteral("汉字汉字汉字"), QStringLiteral("k7")));
}

TEST(Passwords, WhatTheCheckSaysOfEachStoredForm)
{
    using core::PasswordCheck;
    const QString old = core::HashPassword(QStringLiteral("slepens"), QStringLiteral("k7"));
    const QString strong = core::storedPassword(QStringLiteral("slepens"));
    const QString salted
            = QStringLiteral("$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaA");
    struct Case
    {
        QString stored;
        QString typed;
        PasswordCheck check;
    };
    // checkPassword reports four outcomes instead of a yes or no. A pass through the old digest is
    // AcceptedByOldForm, apart from Accepted. A stored value no input can open is Damaged, apart
    // from a Wrong guess. Damaged covers too-high costs, empty or non-base64 fields, a strong
    // string cut short, plain text and an old hash with a trailing character.
    const Case cases[] = {
            {QString(), QStringLiteral("jebkas"), PasswordCheck::Accepted},
            {strong, QStringLiteral("slepens"), PasswordCheck::Accepted},
            {strong, QStringLiteral("slepenz"), PasswordCheck::Wrong},
            // The old form proves only "k7sl" and half of "e": a typo after it passes too.
            {old, QStringLiteral("slepens"), PasswordCheck::AcceptedByOldForm},
            {old, QStringLiteral("slepenz"), PasswordCheck::AcceptedByOldForm},
            {old, QStringLiteral("slXpens"), PasswordCheck::Wrong},
            // Values no typed password can open: said so, never called a wrong password.
            {QStringLiteral("$argon2id$v=19$m=4194304,t=1,p=1") + salted,
             QStringLiteral("slepens"),
             PasswordCheck::Damaged},
            {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$"), QString(), PasswordCheck::Damaged},
            {QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$@@@@$@@@@"),
             QStringLiteral("slepens"),
             PasswordCheck::Damaged},
            {strong.left(strong.size() - 30), QStringLiteral("slepens"), PasswordCheck::Damaged},
            {QStringLiteral("slepens"), QStringLiteral("slepens"), PasswordCheck::Damaged},
            {old + QLatin1Char('x'), QStringLiteral("slepens"), PasswordCheck::Damaged},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::checkPassword(c.stored, c.typed), c.check)
                << c.stored.toStdString() << " / " << c.typed.toStdString();
}

TEST(Passwords, ANewPasswordIsTypedTwice)
{
    const struct
    {
        const char *password;
        const char *confirmation;
        const char *message; // none: taken
    } cases[] = {
            {"jauna", "jauna", nullptr},
            {"", "", "Ievadiet jauno paroli !!!"},
            {"jauna", "jaunā", "Paroles nesakrīt !!!"},
            {"jauna", "", "Paroles nesakrīt !!!"},
            {"пароль",
             "пароль",
             "Parolē ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257) !!!"},
    };
    // The empty-password message applies only when the first field is empty: "jauna" with an empty
    // confirmation is reported as a mismatch.
    for (const auto &c : cases) {
        // std::optional deduces optional<Refusal>, and std::nullopt converts to it, so both
        // branches share one type.
        const auto expected = c.message ? std::optional(core::Refusal{QString::fromUtf8(c.message),
                                                                      QStringLiteral("EdParole")})
                                        : std::nullopt;
        EXPECT_EQ(core::newPasswordRefusal(QString::fromUtf8(c.password),
                                           QString::fromUtf8(c.confirmation),
                                           QStringLiteral("EdParole")),
                  expected)
                << c.password;
    }
}
