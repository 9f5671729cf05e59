/*
 * Tests the MD5 helpers against known digests and pins their edge rules. Strings digest only their
 * first length bytes of UTF-16LE, and digests read as little-endian 32-bit words. Streams are
 * hashed from their start, with the caller's position put back even when a read fails. Unreadable
 * files throw platform::Error.
 */
#include "core/session/md5.h"
#include "platform/error.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Digests raw bytes, so the string and stream tests can compare against a plain buffer holding the
// same content.
QString hexOf(const QByteArray &bytes)
{
    return core::MD5DigestToStr(core::MD5Buffer(bytes.constData(), bytes.size()));
}

// A random-access device whose reads fail once past a given offset.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 failAt)
        : m_failAt(failAt)
    {}
    // Claims far more data than it can serve, so a reader going by size must reach the failing
    // read.
    qint64 size() const override { return 100000; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (pos() >= m_failAt)
            return -1;
        // Clamped to the boundary. From position 17 with m_failAt 6000, a read yields at most 5983
        // 'x' bytes, and the next read returns -1.
        const qint64 n = qMin(maxSize, m_failAt - pos());
        memset(data, 'x', size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_failAt;
};

} // namespace

TEST(Md5, Rfc1321Suite)
{
    struct Case
    {
        const char *message;
        const char *digest;
    };
    // Digests are compared as uppercase hex, the form MD5DigestToStr returns.
    const Case cases[] = {
            {"", "D41D8CD98F00B204E9800998ECF8427E"},
            {"a", "0CC175B9C0F1B6A831C399E269772661"},
            {"abc", "900150983CD24FB0D6963F7D28E17F72"},
            {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
            {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
            {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
             "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hexOf(QByteArray(c.message)), QString::fromLatin1(c.digest)) << c.message;
}

// Only the first L bytes of the UTF-16LE form are digested, L being the length.
TEST(Md5, StringDigestsFirstLengthBytes)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
            {QString(), QByteArray()},
            {QStringLiteral("a"), QByteArray("a")},
            {QStringLiteral("ab"), QByteArray("a\0", 2)},
            {QStringLiteral("abc"), QByteArray("a\0b", 3)},
            {QStringLiteral("A1abcd"), QByteArray("A\0001\000a\0", 6)},
            {QString(QChar(0x0161)), QByteArray("\x61")},                // low byte only
            {QStringLiteral("\u0161\u010D"), QByteArray("\x61\x01", 2)}, // low, then high
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::MD5DigestToStr(core::MD5String(c.text)), hexOf(c.bytes))
                << c.text.toStdString();
    // A null string digests no bytes, so it gives the digest of zero bytes.
    EXPECT_EQ(core::MD5DigestToStr(core::MD5String(QString())),
              QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(Md5, WordsAndCompare)
{
    const core::TMD5Digest empty = core::MD5String(QString());
    EXPECT_EQ(empty.word(0), 0xD98C1DD4u); // bytes D4 1D 8C D9, little-endian
    EXPECT_EQ(empty.word(3), 0x7E42F8ECu);
    EXPECT_TRUE(core::MD5DigestCompare(empty, core::MD5Buffer("", 0)));
    core::TMD5Digest other = empty;
    // Flipping the lowest bit of the last byte is enough for MD5DigestCompare to report a
    // difference.
    other.bytes[15] ^= 1;
    EXPECT_FALSE(core::MD5DigestCompare(empty, other));
}

TEST(Md5, StreamDigestsFromStartAndKeepsPosition)
{
    // Forty runs of 0..255 make 10240 bytes. The digest must cover all of them although the buffer
    // sits at 5000.
    QByteArray data;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b)
            data.append(char(b));
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.seek(5000);
    EXPECT_EQ(core::MD5DigestToStr(core::MD5Stream(buffer)),
              QStringLiteral("C3CD26E07E555C0116DB237FBC06D99C"));
    EXPECT_EQ(buffer.pos(), 5000);
}

TEST(Md5, StreamReadErrorKeepsPosition)
{
    FailingDevice device(6000);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    device.seek(17);
    // The device fails past 6000, so MD5Stream throws, yet the position set before the call is
    // restored.
    EXPECT_THROW(core::MD5Stream(device), platform::Error);
    EXPECT_EQ(device.pos(), 17);
}

TEST(Md5, File)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("message digest");
    file.close();
    EXPECT_EQ(core::MD5DigestToStr(core::MD5File(path)),
              QStringLiteral("F96B697D7CB7938D525A2F31AAF161D0"));
    // A path that does not exist throws rather than yielding a digest.
    EXPECT_THROW(core::MD5File(dir.filePath(QStringLiteral("missing"))), platform::Error);
}
