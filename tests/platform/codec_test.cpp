#include "platform/codec.h"

#include <gtest/gtest.h>

// Every code of the Baltic code page survives a round trip; the unassigned codes
// are the only ones that may not.
TEST(Win1257, AllCodesRoundTrip)
{
    int unassigned = 0;
    for (int i = 0; i < 256; ++i) {
        const QByteArray byte(1, char(i));
        const QString text = platform::fromWin1257(byte);
        ASSERT_EQ(text.size(), 1) << i;
        if (text.at(0) == QChar(0xFFFD)) {
            ++unassigned;
            continue;
        }
        EXPECT_EQ(platform::toWin1257(text), byte) << i;
    }
    EXPECT_LE(unassigned, 8);
}

TEST(Win1257, LatvianLetters)
{
    const QString latvian = QStringLiteral("āčēģīķļņšūžĀČĒĢĪĶĻŅŠŪŽ");
    const QByteArray bytes = platform::toWin1257(latvian);
    EXPECT_EQ(bytes.size(), latvian.size());
    EXPECT_EQ(uchar(bytes.at(0)), 0xE2); // ā
    EXPECT_EQ(uchar(bytes.at(8)), 0xF0); // š
    EXPECT_EQ(platform::fromWin1257(bytes), latvian);
}

// What the code page cannot hold is named once each, and a bank's name in another script
// is kept readable and apart from any other name of its length.
TEST(Win1257, TextTheCodePageCannotHold)
{
    EXPECT_EQ(platform::charsNotInWin1257(QStringLiteral("Jānis Bērziņš")), QString());
    EXPECT_EQ(platform::charsNotInWin1257(QStringLiteral("Иванов Ж")), QStringLiteral("ИваноЖ"));
    EXPECT_EQ(platform::charsNotInWin1257(QStringLiteral("a😀b😀")), QStringLiteral("😀"));

    const struct
    {
        QString given;
        QString stored;
    } cases[] = {
            {QStringLiteral("Ozols SIA"), QStringLiteral("Ozols SIA")},
            {QStringLiteral("Иванов"), QStringLiteral("Ivanov")},
            {QStringLiteral("Петров"), QStringLiteral("Petrov")},
            {QStringLiteral("ЖУКОВ Щука Ёлка"), QStringLiteral("ŽUKOV Ščuka Jolka")},
            {QStringLiteral("Ľuba"), QStringLiteral("Luba")},
            {QStringLiteral("Ωmega"), QStringLiteral("{U+03A9}mega")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::readableInWin1257(c.given), c.stored) << c.given.toStdString();
        EXPECT_TRUE(platform::fitsWin1257(platform::readableInWin1257(c.given)))
                << c.given.toStdString();
    }
    EXPECT_NE(platform::toWin1257(platform::readableInWin1257(QStringLiteral("Иванов"))),
              platform::toWin1257(platform::readableInWin1257(QStringLiteral("Петров"))));
}
