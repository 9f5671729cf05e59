/*
 * Pins down the date helpers: month, week and year bounds, month arithmetic, date parts, month
 * names and ISO text parsing. Each case runs through a helper that builds dates from dd.MM.yyyy
 * text. The last tests show that invalid or out-of-range input raises ConversionError instead of
 * returning an invalid date. The static_assert keeps that error a platform::Error.
 */
#include "core/procs/conversion.h"
#include "core/procs/dates.h"

#include <gtest/gtest.h>

#include <type_traits>

// Shown through the one error box like every other layer's error.
static_assert(std::is_base_of_v<platform::Error, core::ConversionError>);

namespace {

// Text that does not match the pattern yields an invalid QDate, which the helpers under test must
// refuse.
QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

TEST(Dates, MonthBounds)
{
    struct Case
    {
        const char *date, *first, *last;
    };
    // These cases cover both the leap February of 2024 (29 days) and the plain one of 2023 (28
    // days). The last month of year 9999 shows the upper end still works.
    const Case cases[] = {
            {"01.02.2024", "01.02.2024", "29.02.2024"},
            {"29.02.2024", "01.02.2024", "29.02.2024"},
            {"15.02.2023", "01.02.2023", "28.02.2023"},
            {"15.12.2023", "01.12.2023", "31.12.2023"},
            {"30.04.2024", "01.04.2024", "30.04.2024"},
            {"31.12.9999", "01.12.9999", "31.12.9999"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(core::FirstOfMonth(d(c.date)), d(c.first)) << c.date;
        EXPECT_EQ(core::LastOfMonth(d(c.date)), d(c.last)) << c.date;
    }
}

TEST(Dates, WeekAndYearBounds)
{
    struct Case
    {
        int mode;
        const char *date, *expected;
    };
    // Mode 1 gives the Monday on or before the date. Mode 2 gives the Sunday on or after it. Mode
    // 0 on Tuesday 31.12.2024 gives the following Sunday, crossing into 2025.
    const Case weeks[] = {
            {1, "10.03.2024", "04.03.2024"}, // Sunday: the Monday six days before
            {1, "04.03.2024", "04.03.2024"},
            {1, "07.03.2024", "04.03.2024"},
            {2, "04.03.2024", "10.03.2024"}, // Monday: the Sunday six days after
            {2, "10.03.2024", "10.03.2024"},
            {0, "31.12.2024", "05.01.2025"},
    };
    for (const Case &c : weeks)
        EXPECT_EQ(core::WeekBound(c.mode, d(c.date)), d(c.expected)) << c.mode << " " << c.date;

    // The QDateTime form moves only the date and keeps the time of day as it was.
    const QDateTime sunday(d("10.03.2024"), QTime(14, 30, 15));
    EXPECT_EQ(core::WeekBound(1, sunday), QDateTime(d("04.03.2024"), QTime(14, 30, 15)));

    // Mode 1 gives 1 January, and mode 2 gives 31 December. Mode 7 also gives 31 December, even
    // from 1 January.
    EXPECT_EQ(core::YearBound(1, d("15.06.2024")), d("01.01.2024"));
    EXPECT_EQ(core::YearBound(2, d("15.06.2024")), d("31.12.2024"));
    EXPECT_EQ(core::YearBound(7, d("01.01.2024")), d("31.12.2024"));
}

TEST(Dates, AddMonths)
{
    struct Case
    {
        int months;
        const char *date, *expected;
    };
    // When the target month lacks the day, the result is the first of that target month. So 31.01
    // + 1 gives 01.02, and 29.02.2024 + 12 gives 01.02.2025. Year carry works both ways: November
    // + 14 lands in January two years on, and January − 13 lands in the December two years back.
    const Case cases[] = {
            {1, "31.01.2024", "01.02.2024"}, // no 31 February: the first, not the last
            {-1, "31.03.2024", "01.02.2024"},
            {-1, "15.01.2024", "15.12.2023"},
            {14, "15.11.2024", "15.01.2026"},
            {0, "31.01.2024", "31.01.2024"},
            {12, "29.02.2024", "01.02.2025"},
            {-12, "15.01.2024", "15.01.2023"},
            {-13, "15.01.2024", "15.12.2022"},
            {-24, "31.12.2024", "31.12.2022"},
            {1, "30.04.2024", "30.05.2024"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::AddMonths(c.months, d(c.date)), d(c.expected)) << c.months << " " << c.date;
    // December 9999 + 1 would leave year 9999, so it raises. The most negative int raises too.
    EXPECT_THROW(core::AddMonths(1, d("15.12.9999")), core::ConversionError);
    EXPECT_THROW(core::AddMonths(-2147483647 - 1, d("15.12.2024")), core::ConversionError);
}

TEST(Dates, Parts)
{
    EXPECT_EQ(core::YearOfDate(d("05.03.2024")), 2024);
    EXPECT_EQ(core::MonthOfDate(d("05.03.2024")), 3);
    EXPECT_EQ(core::MonthOfDate(d("31.12.0987")), 12);
    // The year is zero-padded to four digits, so 987 becomes "0987".
    EXPECT_EQ(core::DateToSlashText(d("05.03.2024")), QStringLiteral("2024/03/05"));
    EXPECT_EQ(core::DateToSlashText(d("31.12.0987")), QStringLiteral("0987/12/31"));
}

TEST(Dates, MonthNames)
{
    // The Latvian names are lower case, while the English ones are capitalised.
    const char *latvian[] = {"janvāris",
                             "februāris",
                             "marts",
                             "aprīlis",
                             "maijs",
                             "jūnijs",
                             "jūlijs",
                             "augusts",
                             "septembris",
                             "oktobris",
                             "novembris",
                             "decembris"};
    const char *english[] = {"January",
                             "February",
                             "March",
                             "April",
                             "May",
                             "June",
                             "July",
                             "August",
                             "September",
                             "October",
                             "November",
                             "December"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(core::MonthName(m, false), QString::fromUtf8(latvian[m - 1])) << m;
        EXPECT_EQ(core::MonthName(m, true), QString::fromUtf8(english[m - 1])) << m;
    }
    // Numbers outside 1..12 give an empty string in both languages rather than raising.
    for (int m : {0, 13, -1})
        for (bool inEnglish : {false, true})
            EXPECT_TRUE(core::MonthName(m, inEnglish).isEmpty()) << m;
}

TEST(Dates, IsoText)
{
    struct Case
    {
        const char *text, *expected;
    };
    // Anything after a full yyyy-MM-dd date, such as a time or an offset, is ignored. Slashes are
    // accepted in place of dashes.
    const Case cases[] = {
            {"2024-03-05", "05.03.2024"},
            {"2024-03-05T10:00:00", "05.03.2024"},
            {"2024-03-05+02:00", "05.03.2024"},
            {"2024/02/29", "29.02.2024"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::IsoTextToDate(QString::fromLatin1(c.text)), d(c.expected)) << c.text;
    // A missing day, an impossible day or month, year 0, a non-digit and unpadded fields all
    // raise.
    for (const char *bad : {"",
                            "2024-03",
                            "2024-02-30",
                            "2024-13-01",
                            "2024-00-10",
                            "0000-01-01",
                            "20x4-03-05",
                            "2024-3-5"})
        EXPECT_THROW(core::IsoTextToDate(QString::fromLatin1(bad)), core::ConversionError) << bad;
}

TEST(Dates, InvalidDatesRaise)
{
    // A default-constructed QDate is invalid.
    const QDate invalid;
    EXPECT_THROW(core::FirstOfMonth(invalid), core::ConversionError);
    EXPECT_THROW(core::LastOfMonth(invalid), core::ConversionError);
    EXPECT_THROW(core::WeekBound(1, invalid), core::ConversionError);
    EXPECT_THROW(core::YearBound(1, invalid), core::ConversionError);
    EXPECT_THROW(core::YearOfDate(invalid), core::ConversionError);
    // Year 10000 is refused even though QDate can hold it.
    EXPECT_THROW(core::DateToSlashText(QDate(10000, 1, 1)), core::ConversionError);
    // The Sunday after this Friday would fall in year 10000, so mode 2 raises.
    EXPECT_THROW(core::WeekBound(2, QDate(9999, 12, 31)), core::ConversionError); // a Friday
}
