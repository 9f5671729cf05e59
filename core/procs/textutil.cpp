#include "core/procs/textutil.h"

#include "platform/decimal.h"

#include <QLocale>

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

QString JoinConditions(const QString &c1,
                       const QString &c2,
                       const QString &c3,
                       const QString &c4,
                       const QString &c5,
                       const QString &c6,
                       const QString &c7,
                       const QString &c8,
                       const QString &c9,
                       const QString &c10,
                       const QString &c11)
{
    QString out;
    for (const QString *c : {&c1, &c2, &c3, &c4, &c5, &c6, &c7, &c8, &c9, &c10, &c11}) {
        if (!c->isEmpty())
            out += QStringLiteral(" AND ") + *c;
    }
    return out;
}

QString FunctionErrorText(const QString &functionName, const QString &message)
{
    return QStringLiteral("KĻŪDA FUNKCIJA :") + functionName + QStringLiteral(" PAZIŅOJUMS ")
           + message;
}

void ShowFunctionError(const QString &functionName,
                       const QString &message,
                       const std::function<void(const QString &)> &show)
{
    if (show)
        show(FunctionErrorText(functionName, message));
}

std::optional<double> ReadDecimal(const QString &text)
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

QString FormatDecimal(double value, int decimals)
{
    return platform::screenNumber(QString::number(value, 'f', decimals));
}

} // namespace core
