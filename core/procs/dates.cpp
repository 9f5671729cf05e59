/*
 * Calendar helpers on QDate. Each checks its input through checked, throwing ConversionError for
 * an invalid date or a year outside 1 to 9999. Results built through makeDate are checked the same
 * way. AddMonths counts months from year zero, so the year and month come from one division.
 * IsoTextToDate reads fixed positions digit by digit and never consults a locale.
 */
#include "core/procs/dates.h"

#include "core/procs/conversion.h"

#include <array>

namespace core {

namespace {

// The dd.MM.yyyy text the system cuts by character positions exists only for
// years 1 to 9999; outside them the date cannot be converted.
QDate checked(const QDate &date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw core::ConversionError(QStringLiteral("nederīgs datums"));
    return date;
}

QDate makeDate(int year, int month, int day)
{
    return checked(QDate(year, month, day));
}

int digitsValue(const QString &text, qsizetype from, qsizetype count)
{
    // A text too short, or a non-digit in the range, gives -1, which the date check later refuses.
    if (text.size() < from + count)
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        // Only 0 to 9 pass, so a sign or a space at these positions is refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

QDate FirstOfMonth(const QDate &date)
{
    checked(date);
    return makeDate(date.year(), date.month(), 1);
}

QDate LastOfMonth(const QDate &date)
{
    checked(date);
    return makeDate(date.year(), date.month(), date.daysInMonth());
}

QDate WeekBound(int mode, const QDate &date)
{
    checked(date);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday: a Wednesday (3) moves back 2 days for mode
    // 1, or forward 4 to Sunday.
    if (mode == 1)
        return checked(date.addDays(1 - date.dayOfWeek()));
    // Checked again, because moving within the week can cross out of year 1 or 9999.
    return checked(date.addDays(7 - date.dayOfWeek()));
}

QDateTime WeekBound(int mode, const QDateTime &dateTime)
{
    QDateTime result(dateTime);
    // Only the date is replaced; the time of day and the time zone stay as given.
    result.setDate(WeekBound(mode, dateTime.date()));
    return result;
}

QDate YearBound(int mode, const QDate &date)
{
    checked(date);
    return mode == 1 ? makeDate(date.year(), 1, 1) : makeDate(date.year(), 12, 31);
}

QDate AddMonths(int months, const QDate &date)
{
    checked(date);
    // Whole years first, so a huge count cannot overflow or loop for long.
    const long long total = (long long)date.year() * 12 + (date.month() - 1) + months;
    long long year = total / 12;
    long long month = total % 12;
    // Division truncates toward zero, so a negative total leaves a negative remainder; a year is
    // borrowed: total -1 gives year -1 and month index 11, which the range check then refuses.
    if (month < 0) {
        month += 12;
        --year;
    }
    if (year < 1 || year > 9999)
        throw core::ConversionError(QStringLiteral("nederīgs datums"));
    // Built directly, not through makeDate, so an impossible day falls back to the first of the
    // month instead of throwing.
    const QDate result(int(year), int(month) + 1, date.day());
    if (!result.isValid())
        return makeDate(int(year), int(month) + 1, 1);
    return result;
}

int YearOfDate(const QDate &date)
{
    return checked(date).year();
}

int MonthOfDate(const QDate &date)
{
    return checked(date).month();
}

QString MonthName(int month, bool english)
{
    static const std::array<const char16_t *, 12> latvian = {u"janvāris",
                                                             u"februāris",
                                                             u"marts",
                                                             u"aprīlis",
                                                             u"maijs",
                                                             u"jūnijs",
                                                             u"jūlijs",
                                                             u"augusts",
                                                             u"septembris",
                                                             u"oktobris",
                                                             u"novembris",
                                                             u"decembris"};
    static const std::array<const char16_t *, 12> inEnglish = {u"January",
                                                               u"February",
                                                               u"March",
                                                               u"April",
                                                               u"May",
                                                               u"June",
                                                               u"July",
                                                               u"August",
                                                               u"September",
                                                               u"October",
                                                               u"November",
                                                               u"December"};
    if (month < 1 || month > 12)
        return QString();
    // Index month - 1 lies in 0 to 11 after the range test above.
    return QString::fromUtf16((english ? inEnglish : latvian)[size_t(month - 1)]);
}

QString DateToSlashText(const QDate &date)
{
    checked(date);
    const QLatin1Char zero('0');
    // Padded with zeros to 4, 2 and 2 digits: year 5, month 3, day 9 give 0005/03/09.
    return QStringLiteral("%1/%2/%3")
            .arg(date.year(), 4, 10, zero)
            .arg(date.month(), 2, 10, zero)
            .arg(date.day(), 2, 10, zero);
}

QDate IsoTextToDate(const QString &text)
{
    // The characters at positions 4 and 7 are separators that are not read, so any character there
    // is accepted.
    const int year = digitsValue(text, 0, 4);
    const int month = digitsValue(text, 5, 2);
    const int day = digitsValue(text, 8, 2);
    const QDate date(year, month, day);
    // A -1 year from a bad prefix would still make a valid QDate, so the explicit year < 1 test is
    // what refuses it.
    if (year < 1 || month < 1 || day < 1 || !date.isValid())
        throw core::ConversionError(QStringLiteral("'%1' nav derīgs datums").arg(text.left(10)));
    return date;
}

QDate firstEntryDay()
{
    // A fixed day, not read from the database or from any setting.
    return QDate(2000, 1, 1);
}

} // namespace core
