#include "platform/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace platform {

namespace {

// A table built once through Qt's ICU codec: decoding is then a plain lookup,
// which matters when a list of 100,000 rows is read.
const std::array<char16_t, 256> &decodeTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QStringDecoder decoder("windows-1257", QStringDecoder::Flag::Stateless);
        for (int i = 0; i < 256; ++i) {
            const char c = char(i);
            const QString s = decoder.decode(QByteArrayView(&c, 1));
            t[size_t(i)] = s.size() == 1 ? s.at(0).unicode() : u'\uFFFD';
        }
        return t;
    }();
    return table;
}

} // namespace

QString fromWin1257(const char *data, qsizetype size)
{
    const auto &table = decodeTable();
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(table[uchar(data[i])]);
    return out;
}

QString fromWin1257(const QByteArray &bytes)
{
    return fromWin1257(bytes.constData(), bytes.size());
}

QByteArray toWin1257(const QString &text)
{
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLatin1();
    QStringEncoder encoder("windows-1257", QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

bool fitsWin1257(const QString &text)
{
    return fromWin1257(toWin1257(text)) == text;
}

} // namespace platform
