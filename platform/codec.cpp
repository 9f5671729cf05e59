/*
 * Converts between QString and Windows-1257 bytes through two lookup tables built on first use.
 * The 256-entry decode table comes from Qt's codec, and the reverse table is derived from it.
 * exactWin1257 is the one strict encoder: toWin1257, fitsWin1257 and charsNotInWin1257 all rest on
 * it. shownChars and composed prepare text for messages and input. readableInWin1257 turns text
 * the code page cannot hold into text it can: a Cyrillic transliteration first, then the letter
 * without its accents, then an escape.
 */
#include "platform/codec.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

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
            // A byte the codec turns into no character, or into more than one, gets U+FFFD, so
            // every byte decodes to exactly one UTF-16 unit.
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
    // One UTF-16 unit per byte, so the result's length is known up front and every slot below is
    // filled.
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

namespace {

// Each character's byte, from the decoding table, so that only a character that reads back as
// itself has one: -1 for the others.
const std::vector<short> &encodeTable()
{
    static const std::vector<short> table = [] {
        // One entry for every UTF-16 unit. No byte decodes to a surrogate half, so any character
        // outside the BMP stays -1 and is refused.
        std::vector<short> t(0x10000, -1);
        const auto &decode = decodeTable();
        for (int i = 0; i < 256; ++i)
            if (decode[size_t(i)] != u'\uFFFD' && t[decode[size_t(i)]] < 0)
                t[decode[size_t(i)]] = short(i);
        return t;
    }();
    return table;
}

} // namespace

std::optional<QByteArray> exactWin1257(QStringView text)
{
    const auto &table = encodeTable();
    // Sized for one byte per UTF-16 unit, which is the exact length whenever the scan succeeds.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Below 0x80 the byte equals the character, so the table is not consulted.
        const short b = c < 0x80 ? short(c) : table[c];
        if (b < 0)
            return std::nullopt;
        dst[i] = char(b);
    }
    return out;
}

QByteArray toWin1257(const QString &text)
{
    if (auto exact = exactWin1257(text))
        return *std::move(exact);
    // The codec's substitutes for what the code page lacks.
    QStringEncoder encoder("windows-1257", QStringEncoder::Flag::Stateless);
    // Reached only when some character has no byte of its own.
    return encoder.encode(text);
}

bool fitsWin1257(const QString &text)
{
    return exactWin1257(text).has_value();
}

QString charsNotInWin1257(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        // Each character is added only once, in the order first met.
        if (!fitsWin1257(ch) && !out.contains(ch))
            out += ch;
        // Steps over the low surrogate of a pair.
        i += n - 1;
    }
    return out;
}

QString shownChars(const QString &chars)
{
    QStringList shown;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars.at(i).isHighSurrogate() && i + 1 < chars.size()
                                   ? QChar::surrogateToUcs4(chars.at(i), chars.at(i + 1))
                                   : chars.at(i).unicode();
        const qsizetype n = c > 0xFFFF ? 2 : 1;
        // For example, U+0304 (a combining macron) is a mark and U+00A0 is a space, so both come
        // out by their code, as "U+0304" and "U+00A0".
        const bool visible = QChar::isPrint(c) && !QChar::isSpace(c) && !QChar::isMark(c);
        shown << (visible ? chars.mid(i, n)
                          : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
        i += n - 1;
    }
    return shown.join(QLatin1Char(' '));
}

QString composed(const QString &text)
{
    // Below U+0300 every text is composed already: the combining marks begin there.
    for (const QChar c : text)
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    return text;
}

namespace {

// Russian, Ukrainian and Belarusian letters as Latvian writes them.
std::optional<QString> cyrillicLetter(char32_t c)
{
    static const QHash<char32_t, QString> table = [] {
        QHash<char32_t, QString> t;
        const std::pair<char32_t, const char16_t *> lower[] = {
                {U'а', u"a"},  {U'б', u"b"},  {U'в', u"v"},  {U'г', u"g"}, {U'д', u"d"},
                {U'е', u"e"},  {U'ё', u"jo"}, {U'ж', u"ž"},  {U'з', u"z"}, {U'и', u"i"},
                {U'й', u"j"},  {U'к', u"k"},  {U'л', u"l"},  {U'м', u"m"}, {U'н', u"n"},
                {U'о', u"o"},  {U'п', u"p"},  {U'р', u"r"},  {U'с', u"s"}, {U'т', u"t"},
                {U'у', u"u"},  {U'ф', u"f"},  {U'х', u"h"},  {U'ц', u"c"}, {U'ч', u"č"},
                {U'ш', u"š"},  {U'щ', u"šč"}, {U'ъ', u""},   {U'ы', u"y"}, {U'ь', u""},
                {U'э', u"e"},  {U'ю', u"ju"}, {U'я', u"ja"}, {U'і', u"i"}, {U'ї', u"ji"},
                {U'є', u"je"}, {U'ґ', u"g"},  {U'ў', u"u"},
        };
        for (const auto &[letter, latin] : lower) {
            const QString l = QString::fromUtf16(latin);
            t.insert(letter, l);
            const QString upper = QString::fromUcs4(&letter, 1).toUpper();
            // The upper-case key is the letter's first code point. Only the first Latin letter is
            // capitalised, so "Щ" gives "Šč" and "Ю" gives "Ju".
            t.insert(upper.toUcs4().value(0), l.left(1).toUpper() + l.mid(1));
        }
        return t;
    }();
    const auto it = table.constFind(c);
    return it == table.cend() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

QString readableInWin1257(const QString &text)
{
    // Text that fits already comes back unchanged, without the per-character pass.
    if (fitsWin1257(text))
        return text;
    QString out;
    // Works on code points, so a surrogate pair is handled as one character.
    for (const char32_t c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        if (fitsWin1257(ch)) {
            out += ch;
            continue;
        }
        // The listed letters are looked up before accents are stripped.
        if (const auto latin = cyrillicLetter(c)) {
            out += *latin;
            continue;
        }
        QString bare;
        // NFD splits a letter into its base and combining marks; for example, "é" becomes "e" plus
        // U+0301, and dropping non-spacing marks keeps "e".
        for (const QChar d : ch.normalized(QString::NormalizationForm_D))
            if (d.category() != QChar::Mark_NonSpacing)
                bare += d;
        // Rejects a character that has no marks to drop (bare equals ch) and one made only of
        // marks (bare is empty).
        if (!bare.isEmpty() && bare != ch && fitsWin1257(bare)) {
            out += bare;
            continue;
        }
        out += QStringLiteral("{U+%1}").arg(
                QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
    }
    return out;
}

} // namespace platform
