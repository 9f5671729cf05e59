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
