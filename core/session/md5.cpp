/*
 * Computes MD5 digests through Qt's QCryptographicHash for a buffer, for a device read from its
 * start, for a file, and for the byte form of a string that stored password hashes depend on. It
 * also turns a digest into 32 upper-case hex digits. toDigest copies the hash result's 16 bytes
 * into TMD5Digest. PositionKeeper puts a device back at its old position when MD5Stream ends,
 * whether it returns or throws.
 */
#include "core/session/md5.h"

#include "platform/error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

namespace core {

namespace {

TMD5Digest toDigest(const QByteArray &result)
{
    TMD5Digest digest;
    for (int i = 0; i < 16; ++i)
        digest.bytes[size_t(i)] = std::uint8_t(result.at(i));
    return digest;
}

// Puts the device back where it was, also when the digest throws.
class PositionKeeper
{
public:
    explicit PositionKeeper(QIODevice &device)
        : m_device(device)
        , m_pos(device.pos())
    {}
    ~PositionKeeper()
    {
        // A sequential device cannot seek, so its position stays wherever the reading left it.
        if (!m_device.isSequential())
            m_device.seek(m_pos);
    }
    PositionKeeper(const PositionKeeper &) = delete;
    PositionKeeper &operator=(const PositionKeeper &) = delete;

private:
    QIODevice &m_device;
    qint64 m_pos;
};

} // namespace

std::uint32_t TMD5Digest::word(int i) const
{
    const auto at = [this, i](int k) {
        return std::uint32_t(bytes[size_t(4 * i + k)]);
    };
    // Bytes 4i to 4i+3 are read with the first one lowest, so bytes 01 02 03 04 give the word
    // 0x04030201.
    return at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
}

TMD5Digest MD5String(const QString &text)
{
    // Built byte by byte so the result does not depend on the machine's byte order.
    const qsizetype length = text.size();
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        // Character i/2 gives its low byte for an even i and its high byte for an odd i. For
        // "abcd", the four bytes come from "a" and "b" only.
        const char16_t unit = text.at(i / 2).unicode();
        bytes[i] = char(i % 2 == 0 ? unit & 0xFF : unit >> 8);
    }
    return MD5Buffer(bytes.constData(), bytes.size());
}

TMD5Digest MD5Buffer(const void *buffer, qsizetype count)
{
    return toDigest(QCryptographicHash::hash(
            QByteArrayView(static_cast<const char *>(buffer), count), QCryptographicHash::Md5));
}

TMD5Digest MD5Stream(QIODevice &stream)
{
    PositionKeeper keeper(stream);
    if (!stream.isSequential() && !stream.seek(0))
        throw platform::Error(stream.errorString());
    QCryptographicHash hash(QCryptographicHash::Md5);
    // A sequential device has no known size, so it is read until read returns 0. Any other device
    // stops once `size` bytes have been counted.
    const qint64 size = stream.isSequential() ? -1 : stream.size();
    qint64 total = 0;
    char piece[4096];
    while (size < 0 || total < size) {
        const qint64 got = stream.read(piece, sizeof piece);
        if (got < 0)
            throw platform::Error(stream.errorString());
        if (got == 0)
            break;
        hash.addData(QByteArrayView(piece, got));
        total += got;
    }
    return toDigest(hash.result());
}

TMD5Digest MD5File(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(file.errorString());
    return MD5Stream(file);
}

QString MD5DigestToStr(const TMD5Digest &digest)
{
    const QByteArray raw(reinterpret_cast<const char *>(digest.bytes.data()), 16);
    return QString::fromLatin1(raw.toHex()).toUpper();
}

bool MD5DigestCompare(const TMD5Digest &first, const TMD5Digest &second)
{
    return first == second;
}

} // namespace core
