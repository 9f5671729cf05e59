#pragma once

#include <QString>

// Amounts of money and dates in words, as printed on invoices and report labels.
// The spacing of the results (leading blank, double blanks) is part of the printed format.

// amount: only its absolute value is written; currency: a code such as "EUR" (empty means EUR);
// minorUnit: the caller's word for the minor unit, used only where a language has none of its own.
QString AmountInWordsLatvian(double amount, const QString &currency, const QString &minorUnit);
QString AmountInWordsEnglish(double amount, const QString &currency, const QString &minorUnit);
QString AmountInWordsRussian(double amount, const QString &currency, const QString &minorUnit);
QString AmountInWordsSwedish(double amount, const QString &currency, const QString &minorUnit);

// date: "dd.MM.yyyy", optionally followed by a time, or "tek_dat" for now.
// A text that is no date gives an empty text.
QString DateInWordsLatvian(const QString &date);
QString DateInWordsEnglish(const QString &date);
QString DateInWordsRussian(const QString &date);
QString DateInWordsSwedish(const QString &date);
