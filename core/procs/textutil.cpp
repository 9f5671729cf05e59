#include "core/procs/textutil.h"

#include "platform/codec.h"
#include "platform/decimal.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace core {

QString TranslateChars(const QString &text, const QString &from, const QString &to)
{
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
    if (search.isEmpty())
        return text;
    QString out(text);
    return out.replace(search, replacement, Qt::CaseSensitive);
}

int PosNth(const QString &substring, const QString &text, int n)
{
    if (n < 1 || substring.isEmpty())
        return 0;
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
    if (show)
        show(functionErrorText(functionName, message));
}

std::optional<double> readDecimal(const QString &text)
{
    QString t = text.trimmed();
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        t.replace(point, QStringLiteral("."));
    // toDouble() reads the C form only: no group separators, no second decimal point.
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatDecimal(double value, int decimals)
{
    return platform::screenNumber(QString::number(value, 'f', decimals));
}

std::optional<Refusal>
codePageRefusal(const QString &caption, const QString &text, const QString &field)
{
    const QString chars = platform::charsNotInWin1257(text);
    if (chars.isEmpty())
        return std::nullopt;
    // Each character as it looks; one that shows nothing (a blank, a mark) by its code.
    QStringList shown;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars.at(i).isHighSurrogate() && i + 1 < chars.size()
                                   ? QChar::surrogateToUcs4(chars.at(i), chars.at(i + 1))
                                   : chars.at(i).unicode();
        const qsizetype n = c > 0xFFFF ? 2 : 1;
        const bool visible = QChar::isPrint(c) && !QChar::isSpace(c) && !QChar::isMark(c);
        shown << (visible ? chars.mid(i, n)
                          : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
        i += n - 1;
    }
    return Refusal{QStringLiteral("Laukā \"%1\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
                                  "(Windows-1257): %2 !!!")
                           .arg(caption, shown.join(QLatin1Char(' '))),
                   field};
}

} // namespace core
