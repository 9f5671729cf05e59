#pragma once

#include "core/procs/refusal.h"

#include <QString>

#include <functional>
#include <optional>

namespace core {

// Each character found in `from` is replaced by the character at the same place
// in `to`; a replaced character is not looked at again.
QString TranslateChars(const QString &text, const QString &from, const QString &to);

// Every occurrence of the search text replaced, left to right, without rescanning
// a replacement. An empty search text leaves the text as it is.
QString ReplaceAll(const QString &text, const QString &search, const QString &replacement);

// 1-based position of the n-th occurrence of the substring (occurrences may
// overlap), 0 when there is none, n is below 1 or the substring is empty.
int PosNth(const QString &substring, const QString &text, int n);

// The text of the error box of a function.
QString functionErrorText(const QString &functionName, const QString &message);
// Shows that text through `show` (the program's message box).
void ShowFunctionError(const QString &functionName,
                       const QString &message,
                       const std::function<void(const QString &)> &show);

// A number typed by a user: the locale's decimal separator or ".", no group separators.
// Nothing for an empty or malformed text.
std::optional<double> readDecimal(const QString &text);
// The number with that many decimals and the locale's decimal separator, no group separators.
QString formatDecimal(double value, int decimals);

// Typed text the database's code page (Windows-1257) cannot hold, refused rather than stored
// with its characters substituted: the message names the box by its caption and the characters.
std::optional<Refusal>
codePageRefusal(const QString &caption, const QString &text, const QString &field);
// The same refusal for the characters found (as the database layer's refusal names them).
Refusal codePageRefusalOf(const QString &caption, const QString &chars, const QString &field);

} // namespace core
