/*
 * Checks the text helpers: translating characters, replacing every occurrence, finding the nth
 * occurrence, and the text of a function error and how it is shown.
 */
#include "core/procs/textutil.h"

#include <QStringList>

#include <gtest/gtest.h>

// Each character of the from-alphabet becomes the one at the same place in the to-alphabet, in a
// single pass. Characters past the end of the to-alphabet stay as they are.
TEST(Text, TranslateChars)
{
    struct Case
    {
        const char *text, *from, *to, *expected;
    };
    const Case cases[] = {
            {"12:30", ":", ".", "12.30"},
            {"12.30", ":", ".", "12.30"},
            {"Klienta 'Vārds' \"SIA\"", "'\"", "  ", "Klienta  Vārds   SIA "},
            {"a b.c%", " .", "__", "a_b_c%"},
            {"abc", "ab", "ba", "bac"}, // a replaced character is not translated again
            {"a:b", ":;", ".", "a.b"},  // shorter to-alphabet: no reading past its end
            {"a;b", ":;", ".", "a;b"},
            {"", ":", ".", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::TranslateChars(QString::fromUtf8(c.text),
                                       QString::fromUtf8(c.from),
                                       QString::fromUtf8(c.to)),
                  QString::fromUtf8(c.expected))
                << c.text;
}

// Occurrences are replaced left to right, without overlap or rescanning, and case matters. An
// empty search string, or one longer than the text, leaves the text as it is.
TEST(Text, ReplaceAll)
{
    struct Case
    {
        const char *text, *search, *replacement, *expected;
    };
    const Case cases[] = {
            {"\"C:\\Rēķini\\\"\"projekts.doc\"", "\"", "", "C:\\Rēķini\\projekts.doc"},
            {"\"\"", "\"", "", ""},
            {"Summa %", "%", "Proc", "Summa Proc"},
            {"aaa", "a", "aa", "aaaaaa"}, // a replacement is not searched again
            {"aaaa", "aa", "b", "bb"},
            {"Aa", "a", "x", "Ax"},  // case matters
            {"abc", "", "x", "abc"}, // empty search: unchanged
            {"abc", "abcd", "x", "abc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::ReplaceAll(QString::fromUtf8(c.text),
                                   QString::fromUtf8(c.search),
                                   QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.expected))
                << c.text;
}

// The answer is the 1-based position of the nth occurrence, counting overlapping ones, so 'aa' in
// 'aaaa' is at 1, 2 and 3. 0 means there are fewer occurrences, n is below 1, or the substring or
// text is empty.
TEST(Text, PosNth)
{
    struct Case
    {
        const char *substring, *text;
        int n, expected;
    };
    const Case cases[] = {
            {",", "1,2,3", 2, 4},
            {",", "1,2,3", 3, 0},
            {",", "1,2,3", 1, 2},
            {"\\", "C:\\Corvantis\\Dati\\baze.fdb", 3, 18},
            {"aa", "aaaa", 2, 2}, // occurrences overlap
            {"aa", "aaaa", 3, 3},
            {"aa", "aaaa", 4, 0},
            {",", "1,2,3", 0, 0},
            {",", "1,2,3", -1, 0},
            {"", "1,2,3", 1, 0},
            {",", "", 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::PosNth(QString::fromLatin1(c.substring), QString::fromLatin1(c.text), c.n),
                  c.expected)
                << c.substring << " " << c.text << " " << c.n;
}

// ShowFunctionError passes exactly the text that functionErrorText builds to the given callback,
// once.
TEST(Text, ShowFunctionError)
{
    const QString expected
            = QStringLiteral("KĻŪDA FUNKCIJA :KlientuSaraksts PAZIŅOJUMS nav savienojuma");
    EXPECT_EQ(core::functionErrorText(QStringLiteral("KlientuSaraksts"),
                                      QStringLiteral("nav savienojuma")),
              expected);
    QStringList shown;
    core::ShowFunctionError(QStringLiteral("KlientuSaraksts"),
                            QStringLiteral("nav savienojuma"),
                            [&shown](const QString &text) { shown << text; });
    EXPECT_EQ(shown, QStringList{expected});
}
