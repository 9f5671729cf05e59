#include "payments/statements/statementamount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace payments::statements;

// The file's text decides, digit by digit: no exponent, no comma, nothing past the cents but
// zeros, nothing below a cent or from 10^13 up.
TEST(StatementAmount, BookedAsTheFileWritesIt)
{
    const struct
    {
        const char *text;
        qint64 cents; // 0: refused
    } cases[] = {
            {"5.00", 500},
            {"5.000", 500},
            {"25.100", 2510},
            {"+5.00", 500},
            {"0.01", 1},
            {".5", 50},
            {"7.", 700},
            {"007", 700},
            {"269448086.10", 26944808610},
            {"134400174.73", 13440017473},
            {"9841079958.71", 984107995871},
            {"9999999999999.99", 999999999999999},
            {"0009999999999999.990", 999999999999999},
            {"10000000000000.00", 0},
            {"123456789012345678901234567890", 0},
            {"0.000000001", 0},
            {"5.000000001", 0},
            {"0.005", 0},
            {"0", 0},
            {"0.00", 0},
            {"-5.00", 0},
            {"1e2", 0},
            {"1.5E2", 0},
            {"0x10", 0},
            {"5,00", 0},
            {"1 000.00", 0},
            {" 5.00", 0},
            {"", 0},
            {".", 0},
            {"+", 0},
            {"1.2.3", 0},
            {"nan", 0},
            {"\xd9\xa5", 0}, // an Arabic-Indic five
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const auto cents = bookableCents(text);
        EXPECT_EQ(cents.value_or(0), c.cents);
        EXPECT_EQ(amountRefusal(text).isEmpty(), c.cents != 0);
    }
    // Refusals name what the file wrote.
    EXPECT_EQ(amountRefusal(u"1e2"), QStringLiteral("summa 1e2 nav pozitīvs vesels centu skaits"));
    EXPECT_EQ(amountRefusal(u"5,00"),
              QStringLiteral("summa 5,00 nav pozitīvs vesels centu skaits"));
    EXPECT_EQ(amountRefusal(u""), QStringLiteral("summa nav norādīta"));
    EXPECT_EQ(amountRefusal(u"10000000000000.00"),
              QStringLiteral("summa 10000000000000.00 pārsniedz 9 999 999 999 999,99"));
}

// An amount held as a number is judged as the decimal it stands for, never with a tolerance: every
// whole number of cents up to the range is one, however large.
TEST(StatementAmount, NumbersAreJudgedAsTheDecimalTheyStandFor)
{
    const struct
    {
        double amount;
        const char *refusal; // empty: booked
    } cases[] = {
            {269448086.10, ""},
            {134400174.73, ""},
            {9841079958.71, ""},
            {9999999999999.99, ""},
            {0.01, ""},
            {5.000000001, "summa 5.000000001 nav pozitīvs vesels centu skaits"},
            {1e-9, "summa 0.000000001 nav pozitīvs vesels centu skaits"},
            {0.005, "summa 0.005 nav pozitīvs vesels centu skaits"},
            {0, "summa 0 nav pozitīvs vesels centu skaits"},
            {-5, "summa -5 nav pozitīvs vesels centu skaits"},
            {1e13, "summa 10000000000000 pārsniedz 9 999 999 999 999,99"},
            {std::numeric_limits<double>::quiet_NaN(),
             "summa nan nav pozitīvs vesels centu skaits"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(amountRefusal(c.amount), QString::fromUtf8(c.refusal));
    }
    std::mt19937_64 random(71);
    std::uniform_int_distribution<qint64> cents(10'000'000'000, 999'999'999'999'999);
    for (int i = 0; i < 100000; ++i) {
        const qint64 c = cents(random);
        ASSERT_EQ(amountRefusal(double(c) / 100), QString()) << c;
    }
}
