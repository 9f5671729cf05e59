#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Calendar procedures. Every one throws core::ConversionError for an invalid date
// or one outside years 1 to 9999, and never reads the machine's locale.

namespace core {

QDate FirstOfMonth(const QDate &date);
QDate LastOfMonth(const QDate &date);
// Mode 1: the Monday on or before the date; any other mode: the Sunday on or after it.
QDate WeekBound(int mode, const QDate &date);
QDateTime WeekBound(int mode, const QDateTime &dateTime); // keeps the time of day
// Mode 1: 1 January of the date's year; any other mode: 31 December.
QDate YearBound(int mode, const QDate &date);
// A day missing from the target month (31 April) gives that month's first day.
QDate AddMonths(int months, const QDate &date);
int YearOfDate(const QDate &date);
int MonthOfDate(const QDate &date);
// Latvian names in lower case, or English ones; empty outside 1 to 12.
QString MonthName(int month, bool english);
// yyyy/MM/dd
QString DateToSlashText(const QDate &date);
// Year from characters 1-4, month 6-7, day 9-10; the rest of the text is not read.
QDate IsoTextToDate(const QString &text);

// The first day a journal entry may be dated (in the journal and in its imports): an earlier one
// is refused as no date at all.
QDate firstEntryDay();

} // namespace core
