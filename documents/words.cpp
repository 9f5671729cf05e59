/*
 * Turns a money amount or a dd.MM.yyyy date into the words of one of four languages, each
 * described by a constant table that one shared routine reads. For amounts, amountInWords rounds
 * the absolute value to two decimals, splits that text into whole part and cents, spells the whole
 * part in three-digit groups (millions, thousands, units) through triadWords and pairWords, and
 * picks the minor-unit word through minorUnitWord. Zero, values outside the range and whole parts
 * that round to 0 take fixed texts from the table. For dates, dateInWords parses the text with
 * parseDate and fills the language's pattern with day, month word and year; the exported functions
 * only choose the table.
 */
#include "documents/words.h"

#include <QDateTime>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Digit '0'..'9' -> word; every word carries its own trailing blank.
using Words = std::array<QStringView, 10>;

// Fixed text for an amount of exactly zero, matched against the trimmed, upper-cased code; a code
// with no entry gets a text built in amountInWords.
struct ZeroText
{
    QStringView code; // "EUR" also serves an empty code
    QStringView text;
};

// Minor-unit word for one currency code other than EUR, found by exact match in minorUnitWord; the
// first entry with the code wins.
struct MinorUnit
{
    QStringView code;
    QStringView word;
    bool callersWord = false; // the caller's own word is used instead
};

// Minor unit of EUR (or no code), chosen by the last cent digit.
struct CentWords
{
    QStringView one;  // last digit 1
    QStringView few;  // last digit 2 to 4
    QStringView many; // any other
    bool elevenIsOne; // whether 11 cents take `one` too
};

// Everything one language needs to write an amount; each Words table is indexed by a digit, index
// 0 giving the text for a zero digit (empty in units, tens and hundreds, the word for ten in
// teens).
struct AmountLanguage
{
    // tens[1] is never read, because pairWords sends a tens digit 1 to teens; a padding blank
    // reads as no word at all.
    Words units, tens, hundreds, teens;
    // The One form follows a group whose units word is units[1]: 21 000 takes it, while 11 000 (a
    // teen) and 2 000 take the Many form.
    QStringView millionOne, millionMany, thousandOne, thousandMany;
    // Written in front of the currency when the rounded whole part is 0, as for 0.50.
    QStringView belowOne;
    // Returned as it is, whatever the currency, for amounts outside 0.01 to 999999999.99, so 0.004
    // gives this text and not a zero text.
    QStringView outOfRange;
    // Searched in order for a zero amount; the first matching code wins.
    std::vector<ZeroText> zeroTexts;
    CentWords euroCents;
    std::vector<MinorUnit> minorUnits; // codes other than EUR; unlisted codes get no word
    bool capitalCaron;                 // "č" is the one first letter outside a..z
};

// Latvian table; its zero texts cover EUR, USD, LVL and SEK, so a code such as DEM gets the built
// "0 DEM 0 " text followed by the caller's word.
const AmountLanguage latvian{
        .units = {u"",
                  u"viens ",
                  u"divi ",
                  u"trīs ",
                  u"četri ",
                  u"pieci ",
                  u"seši ",
                  u"septiņi ",
                  u"astoņi ",
                  u"deviņi "},
        .tens = {u"",
                 u"",
                 u"divdesmit ",
                 u"trīsdesmit ",
                 u"četrdesmit ",
                 u"piecdesmit ",
                 u"sešdesmit ",
                 u"septiņdesmit ",
                 u"astoņdesmit ",
                 u"deviņdesmit "},
        .hundreds = {u"",
                     u"viens simts ",
                     u"divi simti ",
                     u"trīs simti ",
                     u"četri simti ",
                     u"pieci simti ",
                     u"seši simti ",
                     u"septiņi simti ",
                     u"astoņi simti ",
                     u"deviņi simti "},
        .teens = {u"desmit ",
                  u"vienpadsmit ",
                  u"divpadsmit ",
                  u"trīspadsmit ",
                  u"četrpadsmit ",
                  u"piecpadsmit ",
                  u"sešpadsmit ",
                  u"septiņpadsmit ",
                  u"astoņpadsmit ",
                  u"deviņpadsmit "},
        .millionOne = u"miljons ",
        .millionMany = u"miljoni ",
        .thousandOne = u"tūkstotis ",
        .thousandMany = u"tūkstoši ",
        .belowOne = u"** Nulle ",
        .outOfRange = u" 0 EUR 0 centi",
        .zeroTexts = {{u"EUR", u" 0 EUR 0 centi"},
                      {u"USD", u" 0 USD 0 centi"},
                      {u"LVL", u" 0 lati 0 santīmi"},
                      {u"SEK", u"0 kronas 0 ēras"}},
        .euroCents = {u"cents", u"centi", u"centi", false},
        .minorUnits
        = {{u"USD", u"centi"}, {u"DEM", u"feniņi"}, {u"LVL", u"santīmi"}, {u"SEK", u"ēras"}},
        .capitalCaron = true,
};

// English table; thousands and millions take plural forms, so 11 000 is written "eleven
// thousands".
const AmountLanguage english{
        .units = {u"",
                  u"one ",
                  u"two ",
                  u"three ",
                  u"four ",
                  u"five ",
                  u"six ",
                  u"seven ",
                  u"eight ",
                  u"nine "},
        .tens = {u"",
                 u"",
                 u"twenty ",
                 u"thirty ",
                 u"forty ",
                 u"fifty ",
                 u"sixty ",
                 u"seventy ",
                 u"eighty ",
                 u"ninety "},
        .hundreds = {u"",
                     u"one hundred ",
                     u"two hundred ",
                     u"three hundred ",
                     u"four hundred ",
                     u"five hundred ",
                     u"six hundred ",
                     u"seven hundred ",
                     u"eight hundred ",
                     u"nine hundred "},
        .teens = {u"ten ",
                  u"eleven ",
                  u"twelve ",
                  u"thirteen ",
                  u"fourteen ",
                  u"fifteen ",
                  u"sixteen ",
                  u"seventeen ",
                  u"eighteen ",
                  u"nineteen "},
        .millionOne = u"million ",
        .millionMany = u"millions ",
        .thousandOne = u"thousand ",
        .thousandMany = u"thousands ",
        .belowOne = u"** nil ",
        .outOfRange = u"0 EUR 0 cents",
        .zeroTexts
        = {{u"EUR", u"0 EUR 0 cents"}, {u"USD", u" 0 USD 0 cents"}, {u"LVL", u" 0 lats 0 santims"}},
        .euroCents = {u"cent", u"cents", u"cents", false},
        .minorUnits = {{u"USD", u"cents"}, {u"DEM", u"pfennigs"}, {u"LVL", u"santims"}},
        .capitalCaron = true,
};

// Russian table; its first letters are Cyrillic and stay lower case, and elevenIsOne makes 11
// cents take the same word as 1 cent.
const AmountLanguage russian{
        .units = {u"",
                  u"один ",
                  u"два ",
                  u"три ",
                  u"четыре ",
                  u"пять ",
                  u"шесть ",
                  u"семь ",
                  u"восемь ",
                  u"девять "},
        .tens = {u"",
                 u"",
                 u"двадцать ",
                 u"тридцать ",
                 u"сорок ",
                 u"пятьдесят ",
                 u"шестьдесят ",
                 u"семьдесят ",
                 u"восемьдесят ",
                 u"девяносто "},
        .hundreds = {u"",
                     u"одна сотня ",
                     u"две сотни ",
                     u"три сотни ",
                     u"четыре сотни ",
                     u"пять сотен ",
                     u"шесть сотен ",
                     u"семь сотен ",
                     u"восемь сотен ",
                     u"девять сотен "},
        .teens = {u"десять ",
                  u"одиннадцать ",
                  u"двенадцать ",
                  u"тринадцать ",
                  u"четырнадцать ",
                  u"пятнадцать ",
                  u"шестнадцать ",
                  u"семнадцать ",
                  u"восемнадцать ",
                  u"девятнадцать "},
        .millionOne = u"миллион ",
        .millionMany = u"миллионов ",
        .thousandOne = u"тысяча ",
        .thousandMany = u"тысяч ",
        .belowOne = u"** Nulle ",
        .outOfRange = u"0 EUR 0 центов",
        .zeroTexts = {{u"EUR", u"0 EUR 0 центов"},
                      {u"USD", u" 0 USD 0 центов"},
                      {u"LVL", u" 0 лат 0 сантимов"}},
        .euroCents = {u"цент", u"цента", u"центов", true},
        .minorUnits = {{u"USD", u"цента"}, {u"DEM", u"пфеннинга"}, {u"LVL", u"сантимов"}},
        .capitalCaron = false,
};

// Swedish table; its one and many scale words are alike, and the codes LS and LATS take the
// caller's minor-unit word.
const AmountLanguage swedish{
        .units
        = {u"", u"ett ", u"två ", u"tre ", u"fyra ", u"fem ", u"sex ", u"sju ", u"åtta ", u"nio "},
        .tens = {u"",
                 u"",
                 u"tjugo ",
                 u"trettio ",
                 u"fyrtio ",
                 u"femtio ",
                 u"sextio ",
                 u"sjuttio ",
                 u"åttio ",
                 u"nittio "},
        .hundreds = {u"",
                     u"ett hundra ",
                     u"två hundra ",
                     u"tre hundra ",
                     u"fyra hundra ",
                     u"fem hundra ",
                     u"sex hundra ",
                     u"sju hundra ",
                     u"åtta hundra ",
                     u"nio hundra "},
        .teens = {u"tio ",
                  u"elva ",
                  u"tolv ",
                  u"tretton ",
                  u"fjorton ",
                  u"femton ",
                  u"sexton ",
                  u"sjutton ",
                  u"arton ",
                  u"nitton "},
        .millionOne = u"miljoner ",
        .millionMany = u"miljoner ",
        .thousandOne = u"tusen ",
        .thousandMany = u"tusen ",
        .belowOne = u"** nil ",
        .outOfRange = u"alltför mycket ...",
        .zeroTexts = {{u"EUR", u"0 EUR 0 cents"},
                      {u"USD", u" 0 USD 0 cents"},
                      {u"LVL", u" 0 lats 0 santims"},
                      {u"SEK", u"0 SEK 0 ören"}},
        .euroCents = {u"cent", u"cents", u"cents", false},
        .minorUnits = {{u"USD", u"cents"},
                       {u"LVL", u"santims"},
                       {u"SEK", u"ören"},
                       {u"LS", u"", true},
                       {u"LATS", u"", true}},
        .capitalCaron = false,
};

// Only a..z change: codes and first letters are upper-cased the way the printed texts always were.
QString latinUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

// Concatenates the parts with no separator; empty views add nothing, so blanks come only from the
// words themselves and from literal " " parts.
QString join(std::initializer_list<QStringView> parts)
{
    QString result;
    for (QStringView part : parts)
        result += part;
    return result;
}

// The padding blanks added by rightJustified in amountInWords, like any other non-digit, give an
// empty view.
QStringView word(const Words &words, QChar digit)
{
    if (digit < u'0' || digit > u'9')
        return {};
    return words[size_t(digit.unicode() - u'0')];
}

// Words of a two-digit pair; units stays empty after a teen.
struct Pair
{
    QStringView tens;
    QStringView units;
};

// The teens rule: a tens digit 1 gives the teens word and no units word.
Pair pairWords(const AmountLanguage &lang, QChar tens, QChar units)
{
    if (tens == u'1')
        return {word(lang.teens, units), {}};
    return {word(lang.tens, tens), word(lang.units, units)};
}

// Spells a group of exactly three characters (digits or padding blanks) and adds the scale word
// when the group has words and a scale is given. In English "021" with the thousand words gives
// "twenty one thousand ", "011" gives "eleven thousands ", and "000" gives nothing, so 1 000 000
// is "one million " with no thousand.
QString triadWords(const AmountLanguage &lang,
                   QStringView digits,
                   QStringView scaleOne,
                   QStringView scaleMany)
{
    const Pair pair = pairWords(lang, digits[1], digits[2]);
    QString words = join({word(lang.hundreds, digits[0]), pair.tens, pair.units});
    if (!words.isEmpty() && !scaleOne.isEmpty())
        words += pair.units == lang.units[1] ? scaleOne : scaleMany;
    return words;
}

// cents is always two digits here. For EUR the last digit decides: "21" and "01" take one, "11"
// takes many unless elevenIsOne, "03" and "13" take few, "00" and "15" take many. Other codes take
// their table word, or the caller's word when callersWord is set; an unlisted code gives an empty
// word.
QString minorUnitWord(const AmountLanguage &lang,
                      const QString &code,
                      QStringView cents,
                      const QString &callersWord)
{
    if (code == u"EUR") {
        const CentWords &w = lang.euroCents;
        const QChar last = cents[1];
        if (last == u'1')
            return (cents != u"11" || w.elevenIsOne ? w.one : w.many).toString();
        if (last >= u'2' && last <= u'4')
            return w.few.toString();
        return w.many.toString();
    }
    for (const MinorUnit &m : lang.minorUnits) {
        if (m.code == code)
            return m.callersWord ? callersWord : m.word.toString();
    }
    return {};
}

QString amountInWords(const AmountLanguage &lang,
                      double amount,
                      const QString &currency,
                      const QString &minorUnit)
{
    // A negative amount is written like its absolute value; nothing marks the sign.
    const double value = std::abs(amount);
    // upper keeps the caller's blanks and is what a non-EUR code prints; code is trimmed only for
    // matching, with an empty code read as EUR.
    const QString upper = latinUpper(currency);
    QString code = upper.trimmed();
    if (code.isEmpty())
        code = QStringLiteral("EUR");

    // With no zero text for the code, as for SEK in English, the text is built from the untrimmed
    // code and the caller's word: "0 SEK 0 " followed by minorUnit.
    if (value == 0) {
        for (const ZeroText &z : lang.zeroTexts) {
            if (z.code == code)
                return z.text.toString();
        }
        return QStringLiteral("0 ") + upper + QStringLiteral(" 0 ") + minorUnit;
    }
    // Written this way round so that NaN falls outside too.
    if (!(value >= 0.01 && value <= 999999999.99))
        return lang.outOfRange.toString();

    // A code that trims to EUR, including an empty or lower-case one, prints as "EUR"; any other
    // keeps the caller's spacing.
    const QString written = code == u"EUR" ? code : upper;
    // Cents and whole part come from one rounded text, so 1.999 is written as 2.00.
    const QString fixed = QString::number(value, 'f', 2);
    // fixed always has two decimals, so its last two characters are the cents and everything
    // before the point is the whole part: 1234.5 gives "1234.50", cents "50", whole "1234".
    const QStringView cents = QStringView(fixed).right(2);
    const QStringView whole = QStringView(fixed).left(fixed.size() - 3);
    const QString minor = minorUnitWord(lang, code, cents, minorUnit);

    QString centsPart;
    // Non-zero cents are spelled by the pair rules with extra blanks: in English "05" gives " five
    // cents" and "50" gives "fifty   cents"; zero cents are written as digits.
    if (cents != u"00") {
        const Pair pair = pairWords(lang, cents[0], cents[1]);
        centsPart = join({pair.tens, u" ", pair.units, u" ", minor});
    } else {
        centsPart = QStringLiteral(" 00 ") + minor;
    }

    // Decided on the rounded whole part: 0.999 is one unit, not "nil" with 00 cents.
    if (whole == u"0")
        return join({lang.belowOne, written, u" ", centsPart});

    // Within the range checked above the whole part has at most nine digits; padding to nine
    // splits it into millions, thousands and units. 1234 becomes "     1234": "   " gives nothing,
    // "  1" gives "one thousand ", "234" gives "two hundred thirty four ".
    const QString padded = whole.toString().rightJustified(9, u' ');
    const QStringView digits(padded);
    QString words = triadWords(lang, digits.mid(0, 3), lang.millionOne, lang.millionMany)
                    + triadWords(lang, digits.mid(3, 3), lang.thousandOne, lang.thousandMany)
                    + triadWords(lang, digits.mid(6, 3), {}, {});
    // Only the first letter is raised: a..z always, č only where capitalCaron is set, so Cyrillic
    // and å stay as they are. The English result for 1234.50 EUR is " One thousand two hundred
    // thirty four EUR fifty   cents".
    if (!words.isEmpty()) {
        words += written + u' ';
        const QChar first = words.at(0);
        if (first >= u'a' && first <= u'z')
            words[0] = QChar(first.unicode() - (u'a' - u'A'));
        else if (lang.capitalCaron && first == u'č')
            words[0] = u'Č';
    }
    return join({u" ", words, centsPart});
}

// Pattern and month words of one language; months are indexed by month minus 1, and their blanks
// join them to day and year.
struct DateLanguage
{
    QStringView pattern; // %1 day, %2 month text, %3 year
    std::array<QStringView, 12> months;
};

// Gives "2021. gada 05. martā" for 05.03.2021.
const DateLanguage latvianDates{u"%3. gada %1. %2",
                                {u"janvārī",
                                 u"februārī",
                                 u"martā",
                                 u"aprīlī",
                                 u"maijā",
                                 u"jūnijā",
                                 u"jūlijā",
                                 u"augustā",
                                 u"septembrī",
                                 u"oktobrī",
                                 u"novembrī",
                                 u"decembrī"}};

// The pattern puts "year" after the number, and each month word carries the blanks around it.
const DateLanguage englishDates{u"%1%2%3 year",
                                {u" January ",
                                 u" February ",
                                 u" March ",
                                 u" April ",
                                 u" May ",
                                 u" June ",
                                 u" July ",
                                 u" August ",
                                 u" September ",
                                 u" October ",
                                 u" November ",
                                 u" December "}};

const DateLanguage russianDates{u"%1%2%3 года",
                                {u" Января ",
                                 u" Февраля ",
                                 u" Марта ",
                                 u" Апреля ",
                                 u" Мая ",
                                 u" Июня ",
                                 u" Июля ",
                                 u" Августа ",
                                 u" Сентября ",
                                 u" Октября ",
                                 u" Ноября ",
                                 u" Декабря "}};

const DateLanguage swedishDates{u"den %1%2%3",
                                {u" januari ",
                                 u" februari ",
                                 u" mars ",
                                 u" april ",
                                 u" maj ",
                                 u" juni ",
                                 u" juli ",
                                 u" augusti ",
                                 u" september ",
                                 u" oktober ",
                                 u" november ",
                                 u" december "}};

// The short date format dd.MM.yyyy, optionally followed by a time; an invalid date or time
// gives an invalid date.
QDate parseDate(const QString &text)
{
    // Day and month may have one or two digits, the year exactly four; a time hh:mm or hh:mm:ss
    // after blanks is checked and then dropped. The whole text must match, so surrounding blanks
    // fail.
    static const QRegularExpression format(QStringLiteral(
            R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = format.match(text);
    if (!m.hasMatch())
        return {};
    // QDate rejects impossible days, so 31.02.2021 gives an invalid date and thus an empty text.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (m.hasCaptured(4)) {
        const int seconds = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        if (!QTime(m.captured(4).toInt(), m.captured(5).toInt(), seconds).isValid())
            return {};
    }
    return date;
}

QString dateInWords(const DateLanguage &lang, const QString &text)
{
    // Only the "tek_dat" check trims; a date with surrounding blanks gives an empty text.
    const QDate date = text.trimmed() == u"tek_dat" ? QDate::currentDate() : parseDate(text);
    if (!date.isValid())
        return {};
    // The day always has two digits, so 5.3.2021 gives "05 March 2021 year" in English.
    return lang.pattern.toString().arg(date.toString(u"dd"),
                                       lang.months[size_t(date.month() - 1)].toString(),
                                       date.toString(u"yyyy"));
}

} // namespace

// The other three amount functions differ only in the table passed.
QString AmountInWordsLatvian(double amount, const QString &currency, const QString &minorUnit)
{
    return amountInWords(latvian, amount, currency, minorUnit);
}

QString AmountInWordsEnglish(double amount, const QString &currency, const QString &minorUnit)
{
    return amountInWords(english, amount, currency, minorUnit);
}

QString AmountInWordsRussian(double amount, const QString &currency, const QString &minorUnit)
{
    return amountInWords(russian, amount, currency, minorUnit);
}

QString AmountInWordsSwedish(double amount, const QString &currency, const QString &minorUnit)
{
    return amountInWords(swedish, amount, currency, minorUnit);
}

// The other three date functions differ only in the table passed.
QString DateInWordsLatvian(const QString &date)
{
    return dateInWords(latvianDates, date);
}

QString DateInWordsEnglish(const QString &date)
{
    return dateInWords(englishDates, date);
}

QString DateInWordsRussian(const QString &date)
{
    return dateInWords(russianDates, date);
}

QString DateInWordsSwedish(const QString &date)
{
    return dateInWords(swedishDates, date);
}
