/*
 * Checks half-away-from-zero rounding to a number of decimal digits, and two ways of showing
 * decimal hours as hours and minutes. In both, minutes are rounded and carried into the hours
 * instead of reaching 60.
 */
#include "core/procs/conversion.h"
#include "core/procs/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

// 2.675, 1.005 and 0.995 sit just below their halves as doubles yet still round up, as does
// 0.12499999995, while 0.124999 rounds down. Large values keep this behaviour, negative digits
// round to tens, INT_MIN digits give 0, and INT_MAX digits leave the value unchanged.
TEST(Rounding, HalfAwayFromZero)
{
    struct Case
    {
        int digits;
        double value, expected;
    };
    const Case cases[] = {
            {2, 2.675, 2.68},
            {2, 0.125, 0.13},
            {2, -0.125, -0.13},
            {2, 1.234, 1.23},
            {2, 0.0049999, 0},
            {2, 1.005, 1.01},
            {2, -1.005, -1.01},
            {0, 2.5, 3},
            {0, -2.5, -3},
            {0, 2.49, 2},
            {2, 0.12499999995, 0.13}, // a hair below a half counts as a half
            {2, 0.124999, 0.12},
            {2, 10.0, 10.0},
            {2, 0.0, 0.0},
            // No 32-bit overflow, and large amounts round their halves like small ones.
            {2, 21474836.475, 21474836.48},
            {2, 123456789.005, 123456789.01},
            {2, 1234567.005, 1234567.01},
            {2, -1234567.005, -1234567.01},
            {2, 99999999999.995, 100000000000.0},
            {0, 1e20, 1e20},
            {2, 0.995, 1.0},
            {1, 0.05, 0.1},
            {-1, 25.0, 30.0},
            {-2147483647 - 1, 5.0, 0.0},
            {2147483647, 0.125, 0.125},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::RoundHalfAway(c.digits, c.value), c.expected) << c.digits << " " << c.value;
}

TEST(Rounding, SmallNegativeGivesPlainZero)
{
    const double r = core::RoundHalfAway(2, -0.001);
    EXPECT_EQ(r, 0.0);
    EXPECT_FALSE(std::signbit(r)); // would print as "-0.00"
}

// 1.1 hours is 66 minutes, shown as 1h 06 min. 1.999 hours is 119.94 minutes, rounded to 2h 00
// min.
TEST(Hours, HoursText)
{
    struct Case
    {
        double hours;
        const char *expected;
    };
    const Case cases[] = {
            {0, "0h 00 min"},
            {2.5, "2h 30 min"},
            {0.25, "0h 15 min"},
            {1.1, "1h 06 min"},
            {12.75, "12h 45 min"},
            {1.999, "2h 00 min"}, // never 60 minutes
            {0.9999, "1h 00 min"},
            {1234.5, "1234h 30 min"},
            {-0.5, "-0h 30 min"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::HoursText(c.hours), QString::fromLatin1(c.expected)) << c.hours;
}

// The fraction is read as hours, so 3.01 is 0.6 minutes, rounded to 03:01. An empty integer part
// shows no hours, and a dangling dot, trailing letters, a sign or a second dot throw
// ConversionError.
TEST(Hours, DecimalHoursToClock)
{
    struct Case
    {
        const char *text, *expected;
    };
    const Case cases[] = {
            {"2.5", "02:30"},
            {"12.25", "12:15"},
            {"7", "07:00"},
            {"100.75", "100:45"},
            {"", ":00"},
            {".5", ":30"},
            {"2.50", "02:30"},
            {"0.1", "00:06"},
            {"3.01", "03:01"},  // 0.6 minutes round up
            {"1.999", "02:00"}, // carried, never 60 minutes
            {"9.9999", "10:00"},
            {".9999", "01:00"},
            {"99.999", "100:00"},
            {"12", "12:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::DecimalHoursToClock(QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.expected))
                << c.text;
    for (const char *bad : {"2.", "2.5x", "2.-5", "1.2.3"})
        EXPECT_THROW(core::DecimalHoursToClock(QString::fromLatin1(bad)), core::ConversionError)
                << bad;
}
