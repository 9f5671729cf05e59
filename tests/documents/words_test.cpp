/*
 * Pins down the exact text that the amount-in-words and date-in-words functions produce for
 * Latvian, English, Russian and Swedish. Each amount test fills a table of amount, currency,
 * minor-unit name and expected text, and hands it to checkAmounts, which calls the function under
 * test once per row. The date tests do the same, with a function pointer in each row. Expected
 * strings are compared whole, so their leading blanks, doubled spaces and "** " prefixes are part
 * of what is checked. Sub-cent, out-of-range and NaN amounts each give one fixed fallback text per
 * language, and a date that cannot be read gives an empty string.
 */
#include "documents/words.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of an amount table. The fields are raw UTF-8 literals that checkAmounts converts before
// the call.
struct AmountCase
{
    double amount;
    const char *currency;
    // Passed as the third argument. The rows show a given name printed for zero amounts but not
    // always for others, so each row's expected text is the only rule it follows.
    const char *minorUnit;
    const char *expected;
};

using AmountFunction = QString (*)(double, const QString &, const QString &);

// Taking the table as a reference to an array lets N be deduced, so the loop covers every row. The
// streamed amount and bracketed currency label a failing row, and the brackets make blanks such as
// those in " eur " visible.
template<size_t N>
void checkAmounts(AmountFunction function, const AmountCase (&cases)[N])
{
    for (const AmountCase &c : cases) {
        // Compared as UTF-8 so that a failure shows the text with its blanks.
        EXPECT_EQ(function(c.amount, QString::fromUtf8(c.currency), QString::fromUtf8(c.minorUnit))
                          .toStdString(),
                  c.expected)
                << c.amount << " [" << c.currency << "]";
    }
}

// Kept as a named constant because NaN cannot be written as a literal in a table row. The tables
// expect it to give the same fallback as an out-of-range amount.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(AmountInWords, Latvian)
{
    // 999999999.99 is the largest row that is spelled out. 1000000000 and -1000000000 both give
    // the fallback, so the bound applies to the magnitude.
    const AmountCase cases[] = {
            {1234.56,
             "EUR",
             "",
             " Viens tūkstotis divi simti trīsdesmit četri EUR piecdesmit  seši  centi"},
            {21.21, "EUR", "", " Divdesmit viens EUR divdesmit  viens  cents"},
            {11.11, "EUR", "", " Vienpadsmit EUR vienpadsmit   centi"},
            {1, "EUR", "", " Viens EUR  00 centi"},
            {10, "EUR", "", " Desmit EUR  00 centi"},
            {0.01, "EUR", "", "** Nulle EUR  viens  cents"},
            {0.56, "EUR", "", "** Nulle EUR piecdesmit  seši  centi"},
            {4000000, "EUR", "", " Četri miljoni EUR  00 centi"},
            {1000001, "EUR", "", " Viens miljons viens EUR  00 centi"},
            {11000, "EUR", "", " Vienpadsmit tūkstoši EUR  00 centi"},
            {121000, "EUR", "", " Viens simts divdesmit viens tūkstotis EUR  00 centi"},
            {111000, "EUR", "", " Viens simts vienpadsmit tūkstoši EUR  00 centi"},
            {21000000, "EUR", "", " Divdesmit viens miljons EUR  00 centi"},
            {999999999.99,
             "EUR",
             "",
             " Deviņi simti deviņdesmit deviņi miljoni deviņi simti deviņdesmit deviņi tūkstoši"
             " deviņi simti deviņdesmit deviņi EUR deviņdesmit  deviņi  centi"},
            {1.999, "EUR", "", " Divi EUR  00 centi"},
            {0.999, "EUR", "", " Viens EUR  00 centi"},
            {-5, "EUR", "", " Pieci EUR  00 centi"},
            {5, "", "", " Pieci EUR  00 centi"},
            {5, " eur ", "", " Pieci EUR  00 centi"},
            {5, " usd ", "", " Pieci  USD   00 centi"},
            {12.5, "USD", "", " Divpadsmit USD piecdesmit   centi"},
            {12.5, "GBP", "pence", " Divpadsmit GBP piecdesmit   "},
            {12.5, "gbp", "", " Divpadsmit GBP piecdesmit   "},
            {1.1, "DEM", "", " Viens DEM desmit   feniņi"},
            {2.02, "LVL", "", " Divi LVL  divi  santīmi"},
            {3, "SEK", "", " Trīs SEK  00 ēras"},
            {0, "EUR", "", " 0 EUR 0 centi"},
            {0, "", "", " 0 EUR 0 centi"},
            {0, "USD", "", " 0 USD 0 centi"},
            {0, "LVL", "", " 0 lati 0 santīmi"},
            {0, "SEK", "", "0 kronas 0 ēras"},
            {0, "GBP", "", "0 GBP 0 "},
            {0, "gbp", "pence", "0 GBP 0 pence"},
            {0.004, "USD", "", " 0 EUR 0 centi"},
            {0.009, "LVL", "", " 0 EUR 0 centi"},
            {1000000000, "GBP", "", " 0 EUR 0 centi"},
            {-1000000000, "EUR", "", " 0 EUR 0 centi"},
            {notANumber, "EUR", "", " 0 EUR 0 centi"},
    };
    checkAmounts(AmountInWordsLatvian, cases);
}

// English plural forms for large counts ("Two millions") and "nil" for a zero whole part after "**
// ". A given minor-unit name such as "öre" or "sant." is printed for zero SEK but not in the
// non-zero SEK and LS rows.
TEST(AmountInWords, English)
{
    const AmountCase cases[] = {
            {1234.56, "EUR", "", " One thousand two hundred thirty four EUR fifty  six  cents"},
            {21.21, "EUR", "", " Twenty one EUR twenty  one  cent"},
            {11.11, "EUR", "", " Eleven EUR eleven   cents"},
            {2000000, "EUR", "", " Two millions EUR  00 cents"},
            {1001001, "EUR", "", " One million one thousand one EUR  00 cents"},
            {0.5, "EUR", "", "** nil EUR fifty   cents"},
            {1.999, "EUR", "", " Two EUR  00 cents"},
            {-17, "", "", " Seventeen EUR  00 cents"},
            {1.01, "USD", "", " One USD  one  cents"},
            {2.5, "DEM", "", " Two DEM fifty   pfennigs"},
            {3.03, "LVL", "", " Three LVL  three  santims"},
            {7.25, "SEK", "öre", " Seven SEK twenty  five  "},
            {7, "SEK", "", " Seven SEK  00 "},
            {3, "LS", "sant.", " Three LS  00 "},
            {0, "EUR", "", "0 EUR 0 cents"},
            {0, "", "", "0 EUR 0 cents"},
            {0, "USD", "", " 0 USD 0 cents"},
            {0, "LVL", "", " 0 lats 0 santims"},
            {0, "SEK", "öre", "0 SEK 0 öre"},
            {0.004, "USD", "", "0 EUR 0 cents"},
            {1000000000, "EUR", "", "0 EUR 0 cents"},
    };
    checkAmounts(AmountInWordsEnglish, cases);
}

// The cent rows 02, 05, 11, 12 and 21 cover the noun endings chosen by the last digits. Below one,
// the text starts with the same "** Nulle" as the Latvian rows.
TEST(AmountInWords, Russian)
{
    const AmountCase cases[] = {
            {21, "EUR", "", " двадцать один EUR  00 центов"},
            {1000, "EUR", "", " один тысяча EUR  00 центов"},
            {5000, "EUR", "", " пять тысяч EUR  00 центов"},
            {1000000, "EUR", "", " один миллион EUR  00 центов"},
            {2000000, "EUR", "", " два миллионов EUR  00 центов"},
            {111, "EUR", "", " одна сотня одиннадцать EUR  00 центов"},
            {0.02, "EUR", "", "** Nulle EUR  два  цента"},
            {0.11, "EUR", "", "** Nulle EUR одиннадцать   цент"},
            {0.12, "EUR", "", "** Nulle EUR двенадцать   цента"},
            {0.05, "EUR", "", "** Nulle EUR  пять  центов"},
            {0.21, "", "", "** Nulle EUR двадцать  один  цент"},
            {1.5, "USD", "", " один USD пятьдесят   цента"},
            {2.5, "DEM", "", " два DEM пятьдесят   пфеннинга"},
            {3, "LVL", "", " три LVL  00 сантимов"},
            {3.5, "SEK", "", " три SEK пятьдесят   "},
            {-4, "EUR", "", " четыре EUR  00 центов"},
            {0, "EUR", "", "0 EUR 0 центов"},
            {0, "USD", "", " 0 USD 0 центов"},
            {0, "LVL", "", " 0 лат 0 сантимов"},
            {0, "SEK", "öre", "0 SEK 0 öre"},
            {0.004, "EUR", "", "0 EUR 0 центов"},
            {1000000000, "USD", "", "0 EUR 0 центов"},
    };
    checkAmounts(AmountInWordsRussian, cases);
}

// Unlike the other three languages, 0.004 and 1000000000 here give "alltför mycket ...". A
// lower-case "sek" and a negative amount read the same as 15 SEK.
TEST(AmountInWords, Swedish)
{
    const AmountCase cases[] = {
            {15, "SEK", "", " Femton SEK  00 ören"},
            {10, "SEK", "", " Tio SEK  00 ören"},
            {8, "EUR", "", " åtta EUR  00 cents"},
            {80, "EUR", "", " åttio EUR  00 cents"},
            {800, "EUR", "", " åtta hundra EUR  00 cents"},
            {1000000, "EUR", "", " Ett miljoner EUR  00 cents"},
            {1001, "EUR", "", " Ett tusen ett EUR  00 cents"},
            {2000, "EUR", "", " Två tusen EUR  00 cents"},
            {0.21, "EUR", "", "** nil EUR tjugo  ett  cent"},
            {1.5, "USD", "", " Ett USD femtio   cents"},
            {2.5, "DEM", "pfennig", " Två DEM femtio   "},
            {3, "LVL", "", " Tre LVL  00 santims"},
            {2.5, "LS", "sant.", " Två LS femtio   sant."},
            {2, "LATS", "sant.", " Två LATS  00 sant."},
            {-15, "sek", "", " Femton SEK  00 ören"},
            {0, "SEK", "", "0 SEK 0 ören"},
            {0, "EUR", "", "0 EUR 0 cents"},
            {0, "USD", "", " 0 USD 0 cents"},
            {0, "LVL", "", " 0 lats 0 santims"},
            {0, "GBP", "pence", "0 GBP 0 pence"},
            {0.004, "SEK", "", "alltför mycket ..."},
            {1000000000, "SEK", "", "alltför mycket ..."},
    };
    checkAmounts(AmountInWordsSwedish, cases);
}

namespace {

using DateFunction = QString (*)(const QString &);

// Each row carries its own function, so one loop covers all four languages.
struct DateCase
{
    DateFunction function;
    const char *date;
    const char *expected;
};

} // namespace

// The rows show that a trailing time of day, with or without seconds, is ignored, and that a leap
// day such as 29.02.2024 is accepted.
TEST(DateInWords, Languages)
{
    const DateCase cases[] = {
            {DateInWordsLatvian, "05.12.2022", "2022. gada 05. decembrī"},
            {DateInWordsEnglish, "05.12.2022", "05 December 2022 year"},
            {DateInWordsRussian, "05.12.2022", "05 Декабря 2022 года"},
            {DateInWordsSwedish, "05.12.2022", "den 05 december 2022"},
            {DateInWordsLatvian, "01.03.2023 14:30:00", "2023. gada 01. martā"},
            {DateInWordsEnglish, "01.03.2023 14:30", "01 March 2023 year"},
            {DateInWordsLatvian, "29.02.2024", "2024. gada 29. februārī"},
            {DateInWordsRussian, "15.05.2021", "15 Мая 2021 года"},
            {DateInWordsSwedish, "31.01.2020", "den 31 januari 2020"},
    };
    for (const DateCase &c : cases)
        EXPECT_EQ(c.function(QString::fromUtf8(c.date)).toStdString(), c.expected) << c.date;
}

// Every function must return an empty string for an empty text, an impossible day or month, an
// hour of 25, a date in another layout, plain letters and the keyword in upper case.
TEST(DateInWords, NoDateGivesEmptyText)
{
    const DateFunction functions[]
            = {DateInWordsLatvian, DateInWordsEnglish, DateInWordsRussian, DateInWordsSwedish};
    const char *const inputs[]
            = {"", "31.02.2022", "TEK_DAT", "2022-12-05", "05.12.2022 25:00", "05.13.2022", "abc"};
    for (DateFunction function : functions) {
        for (const char *input : inputs)
            EXPECT_EQ(function(QString::fromUtf8(input)).toStdString(), "") << input;
    }
}

// The keyword is matched exactly after trimming; the clock may pass midnight between calls.
TEST(DateInWords, TodayKeyword)
{
    // The date is read before and after the calls, and the check accepts either day. The expected
    // text is built with Qt's own formatting, taking the month name from an English QLocale so the
    // system locale cannot change it.
    const QDate before = QDate::currentDate();
    const QString english = DateInWordsEnglish(QStringLiteral("tek_dat"));
    const QString latvian = DateInWordsLatvian(QStringLiteral(" tek_dat "));
    const QDate after = QDate::currentDate();
    const auto englishOf = [](QDate d) {
        return d.toString(u"dd") + u' ' + QLocale(QLocale::English).monthName(d.month()) + u' '
               + d.toString(u"yyyy") + QStringLiteral(" year");
    };
    // Only the year and day part is built, so the Latvian month word is not checked here.
    const auto latvianStartOf = [](QDate d) {
        return d.toString(u"yyyy") + QStringLiteral(". gada ") + d.toString(u"dd") + u'.';
    };
    EXPECT_TRUE(english == englishOf(before) || english == englishOf(after))
            << english.toStdString();
    EXPECT_TRUE(latvian.startsWith(latvianStartOf(before))
                || latvian.startsWith(latvianStartOf(after)))
            << latvian.toStdString();
}
