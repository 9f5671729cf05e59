#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class QIODevice;

namespace core {

// The 16 bytes of an MD5 digest in RFC 1321's output order; word(i) reads them as
// the four little-endian 32-bit words of the same digest.
struct TMD5Digest
{
    std::array<std::uint8_t, 16> bytes{};

    std::uint32_t word(int i) const;
    bool operator==(const TMD5Digest &) const = default;
};

// Digest of the first L bytes of the text's UTF-16 little-endian form, L being the
// text's length in code units. Stored password hashes rest on this rule.
TMD5Digest MD5String(const QString &text);
TMD5Digest MD5Buffer(const void *buffer, qsizetype count);
// Digest of the whole device from its start; its position is restored afterwards.
// Throws platform::Error when a read fails.
TMD5Digest MD5Stream(QIODevice &stream);
// Throws platform::Error when the file cannot be opened or read.
TMD5Digest MD5File(const QString &fileName);
// 32 upper-case hexadecimal digits.
QString MD5DigestToStr(const TMD5Digest &digest);
bool MD5DigestCompare(const TMD5Digest &first, const TMD5Digest &second);

} // namespace core
