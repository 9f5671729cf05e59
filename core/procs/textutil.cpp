/*
 * Small text helpers for the procedures. They translate characters, replace text, find the n-th
 * occurrence, build function error text, read and format decimals, and refuse text the
 * Windows-1257 code page cannot hold. Each function works on its arguments alone and keeps no
 * state; the two refusal functions share one message through codePageRefusalOf.
 */
#include "core/procs/textutil.h"

#include "platform/codec.h"
#include "platform/decimal.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace core {

QString TranslateChars(const QString &text, const QString &from, const QString &to)
{
    // Works on a copy changed in place. Each character is looked up once, and with a character
    // repeated in `from` the first place wins: ("abc", "ab", "b") gives "bbc", since "b" sits at
    // place 1 and `to` has only one character.
    QString out(text);
    for (QChar &c : out) {
        const qsizetype at = from.indexOf(c);
        // A from-alphabet longer than the to-alphabet leaves its extra characters alone.
        if (at >= 0 && at < to.size())
            c = to.at(at);
    }
    return out;
}

QString ReplaceAll(const QString &text, const QString &search, const QString &replacement)
{
    // An empty search text would match between every two characters, so it is left out.
    if (search.isEmpty())
        return text;
    QString out(text);
    return out.replace(search, replacement, Qt::CaseSensitive);
}

int PosNth(const QString &substring, const QString &text, int n)
{
    if (n < 1 || substring.isEmpty())
        return 0;
    // Starting at -1 makes the first search begin at 0. Each later search begins one past the last
    // hit, so overlapping hits count: PosNth("aa", "aaa", 2) is 2.
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(substring, at + 1);
        if (at < 0)
            return 0;
    }
    return int(at + 1);
}

QString functionErrorText(const QString &functionName, const QString &message)
{
    return QStringLiteral("KĻŪDA FUNKCIJA :") + functionName + QStringLiteral(" PAZIŅOJUMS ")
           + message;
}

void ShowFunctionError(const QString &functionName,
                       const QString &message,
                       const std::function<void(const QString &)> &show)
{
    // Without a callback nothing is shown and the text is not built.
    if (show)
        show(functionErrorText(functionName, message));
}

std::optional<double> readDecimal(const QString &text)
{
    QString t = text.trimmed();
    // The locale's separator becomes ".", so with a "," locale "3,5" reads as 3.5, and a typed "."
    // still works.
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        t.replace(point, QStringLiteral("."));
    // toDouble() reads the C form only: no group separators, no second decimal point.
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Infinity and NaN are refused like malformed text.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatDecimal(double value, int decimals)
{
    // QString::number gives the C form first: (2.5, 2) is "2.50" before platform::screenNumber
    // changes it.
    return platform::screenNumber(QString::number(value, 'f', decimals));
}

std::optional<Refusal>
codePageRefusal(const QString &caption, const QString &text, const QString &field)
{
    // Stored composed, so checked so: "a" and a combining macron is the "ā" the code page holds.
    const QString chars = platform::charsNotInWin1257(platform::composed(text));
    // An empty result means every character fits the code page.
    if (chars.isEmpty())
        return std::nullopt;
    return codePageRefusalOf(caption, chars, field);
}

Refusal codePageRefusalOf(const QString &caption, const QString &chars, const QString &field)
{
    return Refusal{QStringLiteral("Laukā \"%1\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
                                  "(Windows-1257): %2 !!!")
                           .arg(caption, platform::shownChars(chars)),
                   field};
}

} // namespace core
