#pragma once

#include "platform/sheets/sheetreader.h"

#include <QString>
#include <QVariant>

namespace payments {

// A name cell split into the employee's first name and surname: the first word is the first
// name, the rest the surname, and when that rest holds a blank its first word joins the first
// name. "A B" -> ("A", "B"), "A B C" -> ("A B", "C"), "A B C D" -> ("A B", "C D"), "X" -> ("",
// "X").
struct PersonName
{
    QString firstName;
    QString surname;
};
PersonName splitPerson(const QString &cell);

// "1h 30 min" as decimal hours (1.5): whole hours before the "h", then minutes up to the next
// blank; a "-" before the hours is the whole duration's ("-1h 30 min" is -1.5). Throws
// core::ConversionError when either part is no number.
double parseDurationCell(const QString &cell);

// Only "Nē" exactly is no; everything else, the empty cell included, is yes.
bool isNo(const QString &cell);

// The text before the first "%" (the VAT percent of "21%"), or the whole text.
QString vatPercentText(const QString &cell);

// A contract or case number as the lists store it: blanks trimmed (never cut: a number longer than
// its column is refused).
QString numberText(const QString &cell);

// A date or date-time cell as it is (a QDate or a QDateTime), a text cell as the office writes
// dates, "dd.MM.yyyy", or as "yyyy-MM-dd"; an invalid QVariant for anything else, the empty cell
// included, so that no "03/05/2024" is read month first.
QVariant cellDate(const sheets::Cell &cell);

// A contract's date: cellDate(). Throws core::ConversionError when there is none.
QVariant contractDate(const sheets::Cell &cell);

// A number cell's value, a text cell read as a decimal number, 0 for an empty cell. Throws
// core::ConversionError on a text that is no number.
double cellNumber(const sheets::Cell &cell);

} // namespace payments
