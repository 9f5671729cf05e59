/*
 * Turns report values into display text. formatValue picks the path by the value's type: dates and
 * date-times go to formatDate when the mask holds a date letter, numbers go to formatNumber when
 * it holds none, and everything else gets a fixed or plain form. isDateMask is the one test that
 * decides which kind a mask is, so a number mask must avoid the letters d, m, y, h, n and s in
 * either case. valueType puts every numeric type under Float.
 */
#include "platform/report/format.h"

#include "platform/decimal.h"

#include <QDateTime>

#include <cmath>

namespace report {

bool isNumber(const QVariant &value)
{
    // Only these built-in numeric types count, so a number held as text, or a bool, is not a
    // number here.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

FieldType valueType(const QVariant &value)
{
    if (isNumber(value))
        return FieldType::Float;
    if (value.typeId() == QMetaType::QDate)
        return FieldType::Date;
    if (value.typeId() == QMetaType::QDateTime)
        return FieldType::DateTime;
    return FieldType::Text;
}

// True as soon as any character is a date or time letter, case ignored: "#0.00" has none, "dd.mm"
// has some.
static bool isDateMask(const QString &mask)
{
    for (const QChar c : mask) {
        const QChar l = c.toLower();
        if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 'n' || l == 's')
            return true;
    }
    return false;
}

QString formatNumber(double value, const QString &mask)
{
    // Infinity and NaN skip the mask and print as QString::number gives them.
    if (!std::isfinite(value))
        return QString::number(value);
    const qsizetype point = mask.indexOf('.');
    int minDecimals = 0;
    int maxDecimals = 0;
    // Decimals are counted from the characters right after the first point. Each '0' is a decimal
    // always shown, each '#' is one shown only when not zero, and the first other character ends
    // the count.
    if (point >= 0) {
        for (qsizetype i = point + 1; i < mask.size(); ++i) {
            if (mask[i] == '0') {
                ++minDecimals;
                ++maxDecimals;
            } else if (mask[i] == '#') {
                ++maxDecimals;
            } else {
                break;
            }
        }
    }
    // Each '0' before the point, or in the whole mask when it has none, is a minimum integer
    // digit; '#' adds none.
    int minIntDigits = 0;
    for (qsizetype i = 0; i < (point >= 0 ? point : mask.size()); ++i)
        if (mask[i] == '0')
            ++minIntDigits;

    const double rounded = platform::roundHalfAway(maxDecimals, value);
    QString text = QString::number(std::fabs(rounded), 'f', maxDecimals);
    // Trailing zeros beyond the minimum are cut, and the point goes too when every decimal was
    // cut. With "0.##", 2.5 prints "2.50", loses one zero and gives "2.5"; 2 prints "2.00", loses
    // both zeros and then the point, giving "2".
    if (maxDecimals > minDecimals) {
        qsizetype end = text.size();
        int dropped = 0;
        while (dropped < maxDecimals - minDecimals && text[end - 1] == '0') {
            --end;
            ++dropped;
        }
        if (dropped == maxDecimals)
            --end; // the point itself
        text.truncate(end);
    }
    qsizetype intDigits = text.indexOf('.');
    if (intDigits < 0)
        intDigits = text.size();
    // With no required integer digit a lone leading zero is dropped, so 0.5 with "#.##" gives
    // ".5". Otherwise the integer part is padded with zeros to the minimum, so 7 with "000" gives
    // "007".
    if (minIntDigits == 0 && text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (intDigits < minIntDigits)
        text.prepend(QString(minIntDigits - intDigits, '0'));
    // Text made only of zeros and the point counts as zero, so a small negative value that rounds
    // to zero prints without a sign.
    const bool zero = text.count('0') + text.count('.') == text.size();
    if (rounded < 0 && !zero) // no "-0.00"
        text.prepend('-');
    return text;
}

QString formatDate(const QDateTime &value, const QString &mask)
{
    QString out;
    out.reserve(mask.size() + 4);
    bool afterHour = false;
    qsizetype i = 0;
    // The mask is read in runs of one repeated letter, case ignored: a run of two or more pads to
    // two digits, and a single letter prints the plain number. Any other run is copied as it
    // stands. In "dd.mm.yyyy hh:mm" the first "mm" is the month, "hh" sets afterHour, the ':'
    // leaves it set, and the second "mm" becomes minutes.
    while (i < mask.size()) {
        const QChar c = mask[i].toLower();
        qsizetype run = 1;
        while (i + run < mask.size() && mask[i + run].toLower() == c)
            ++run;
        const QDate d = value.date();
        const QTime t = value.time();
        auto two = [](int n) {
            return QString::number(n).rightJustified(2, '0');
        };
        if (c == 'd') {
            out += run >= 2 ? two(d.day()) : QString::number(d.day());
        } else if (c == 'm') {
            const int n = afterHour ? t.minute() : d.month();
            out += run >= 2 ? two(n) : QString::number(n);
        } else if (c == 'y') {
            // Three or more y's give the full year padded to four digits; one or two give the year
            // modulo 100 as two digits.
            out += run >= 3 ? QString::number(d.year()).rightJustified(4, '0')
                            : two(d.year() % 100);
        } else if (c == 'h') {
            out += run >= 2 ? two(t.hour()) : QString::number(t.hour());
            afterHour = true;
        } else if (c == 'n') {
            out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (c == 's') {
            out += run >= 2 ? two(t.second()) : QString::number(t.second());
        } else {
            out += mask.mid(i, run);
        }
        if (c == 'd' || c == 'y' || (c == 'm' && afterHour))
            afterHour = false; // "m" right after an hour is minutes
        i += run;
    }
    return out;
}

QString formatValue(const QVariant &value, const QString &mask)
{
    // Null or invalid values print as an empty string, whatever the mask.
    if (value.isNull() || !value.isValid())
        return {};
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
        const QDateTime dt
                = type == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        // A mask without date letters is ignored for dates, and a date-time whose time is exactly
        // midnight prints as a date alone.
        if (!mask.isEmpty() && isDateMask(mask))
            return formatDate(dt, mask);
        if (type == QMetaType::QDate || dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    if (type == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (isNumber(value)) {
        // A mask with date letters is ignored for numbers. Unmasked doubles use at most 15
        // significant digits, so 0.1 + 0.2 prints as "0.3".
        if (!mask.isEmpty() && !isDateMask(mask))
            return formatNumber(value.toDouble(), mask);
        if (type == QMetaType::Double || type == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    }
    return value.toString();
}

} // namespace report
