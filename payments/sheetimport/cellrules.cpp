/*
 * Reads worksheet cells into the values the import writes: a name split into first name and
 * surname, a duration as decimal hours, a date chosen by the cell's type, and a number with either
 * decimal point. Every failure is raised as core::ConversionError, through notANumber or
 * contractDate, for the caller to name the cell it came from.
 */
#include "payments/sheetimport/cellrules.h"

#include "core/procs/conversion.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace payments {

namespace {

[[noreturn]] void notANumber(const QString &text)
{
    throw core::ConversionError(QStringLiteral("'%1' nav derīgs skaitlis").arg(text));
}

// A decimal with "." or the Latvian ",".
double decimalValue(const QString &text)
{
    bool ok = false;
    QString plain = text;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = plain.toDouble(&ok);
    // A text that parses to infinity or NaN is refused just like one that does not parse.
    if (!ok || !std::isfinite(value))
        notANumber(text);
    return value;
}

} // namespace

PersonName splitPerson(const QString &cell)
{
    const QString text = cell.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {QString(), text};
    PersonName name{text.left(blank).trimmed(), text.mid(blank + 1).trimmed()};
    // Only the first word of the rest moves: "A B C D" first gives ("A", "B C D"), then "B" joins
    // the first name, leaving ("A B", "C D").
    const qsizetype second = name.surname.indexOf(QLatin1Char(' '));
    if (second >= 0) {
        name.firstName += QLatin1Char(' ') + name.surname.left(second);
        name.surname = name.surname.mid(second + 1).trimmed();
    }
    return name;
}

double parseDurationCell(const QString &cell)
{
    const qsizetype h = cell.indexOf(QLatin1Char('h'));
    QString hoursText = h < 0 ? QString() : cell.left(h).trimmed();
    // The sign is the whole duration's, as the program prints one: "-0h 30 min" is -0,5 h and
    // "-1h 30 min" -1,5 h.
    const bool negative = hoursText.startsWith(QLatin1Char('-'));
    if (negative)
        hoursText.remove(0, 1);
    // A doubled "-" is refused; an empty hours text, as when the cell holds no "h", fails toInt
    // and is refused as well.
    bool ok = !(negative && hoursText.startsWith(QLatin1Char('-')));
    const int hours = ok ? hoursText.toInt(&ok) : 0;
    if (!ok)
        notANumber(hoursText);
    QString minutesText = cell.mid(h + 1).trimmed();
    // The minutes stop at the first blank, so "30 min" reads as 30; "-1h 30 min" traces to hours
    // 1, minutes 30, size 1.5 and a result of -1.5.
    const qsizetype blank = minutesText.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        minutesText.truncate(blank);
    const double minutes = decimalValue(minutesText);
    // A second sign after the whole one's would say nothing clear.
    if (negative && minutes < 0)
        notANumber(minutesText);
    const double size = hours + minutes / 60.0;
    return negative ? -size : size;
}

bool isNo(const QString &cell)
{
    return cell == QStringLiteral("Nē");
}

QString vatPercentText(const QString &cell)
{
    const qsizetype percent = cell.indexOf(QLatin1Char('%'));
    return percent < 0 ? cell : cell.left(percent);
}

QString numberText(const QString &cell)
{
    return cell.trimmed();
}

QVariant cellDate(const sheets::Cell &cell)
{
    if (cell.type == sheets::CellType::Date) {
        // A date cell carries ISO text; one that does not parse falls through to the invalid
        // QVariant.
        const QDate date = QDate::fromString(cell.text, Qt::ISODate);
        if (date.isValid())
            return date;
    } else if (cell.type == sheets::CellType::DateTime) {
        const QDateTime dateTime
                = QDateTime::fromString(cell.text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dateTime.isValid())
            return dateTime;
    } else if (cell.type == sheets::CellType::Text) {
        // The formats are tried in order on the trimmed text, so "05.03.2024" is the 5th of March.
        for (const QString &format : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd")}) {
            const QDate date = QDate::fromString(cell.text.trimmed(), format);
            if (date.isValid())
                return date;
        }
    }
    return QVariant();
}

QVariant contractDate(const sheets::Cell &cell)
{
    const QVariant date = cellDate(cell);
    if (!date.isValid())
        throw core::ConversionError(QStringLiteral("'%1' nav derīgs datums").arg(cell.asText()));
    return date;
}

double cellNumber(const sheets::Cell &cell)
{
    switch (cell.type) {
    case sheets::CellType::Empty:
        return 0;
    case sheets::CellType::Integer:
        return double(cell.integer);
    case sheets::CellType::Double:
        return cell.number;
    case sheets::CellType::Text:
        // A blank text counts as 0 like an empty cell; any other text is left to decimalValue.
        return cell.text.trimmed().isEmpty() ? 0 : decimalValue(cell.text.trimmed());
    // Any other cell type is refused; notANumber never returns, so the switch needs no return
    // after it.
    default:
        notANumber(cell.asText());
    }
}

} // namespace payments
