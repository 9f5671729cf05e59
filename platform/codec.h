#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace platform {

// The database's and the system's 8-bit text is Windows-1257 (Baltic).
QString fromWin1257(const QByteArray &bytes);
QString fromWin1257(const char *data, qsizetype size);
QByteArray toWin1257(const QString &text);
// The bytes of text when every character has a byte of its own in Windows-1257; nothing else.
std::optional<QByteArray> exactWin1257(QStringView text);
// Whether every character has a byte of its own in Windows-1257 (toWin1257 gives the others
// one substitute byte, so two different texts could come out the same).
bool fitsWin1257(const QString &text);
// The characters of text that Windows-1257 cannot hold, each once, in their first order.
QString charsNotInWin1257(const QString &text);
// Those characters as a user can read them, by blanks: each as it looks, one that shows nothing
// (a blank, a mark) by its code ("U+0304").
QString shownChars(const QString &chars);
// Text in its composed form (NFC): "a" and a combining macron, as a keyboard or a paste may give
// them, become the one letter "ā" the code page holds.
QString composed(const QString &text);
// Text that Windows-1257 can hold and that still reads as the original: Cyrillic letters in
// the Latvian transliteration, accented letters the code page lacks without their accents, any
// other character as "{U+XXXX}", so two different names never come out the same.
QString readableInWin1257(const QString &text);

} // namespace platform
