/*
 * Checks the rules for numbers typed into boxes: which texts read as numbers, the bounds of each
 * NumberKind, the Refusal a check returns, and the limits on derived sums and payments.
 * checkTypedNumber and checkTypedAmount turn a typed text into either no refusal or a Refusal that
 * holds the message and the box it concerns. The message names the field and the allowed range.
 * The cases compare whole Refusals, so both the message text and the box count.
 */
#include "core/procs/numberrules.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <limits>

using core::NumberKind;

// Dot or comma may mark the decimals, with an optional sign, blanks around, a missing integer or
// fraction part, and an exponent. Group separators, hex, repeated separators or signs, NaN and
// infinity names, and exponents beyond a double's range are not numbers.
TEST(NumberRules, TypedTextIsANumberOnlyInItsPlainForm)
{
    const std::pair<const char *, double> numbers[] = {
            {"12.50", 12.5},
            {"12,50", 12.5},
            {" -3 ", -3},
            {"+4", 4},
            {".5", 0.5},
            {"5.", 5},
            {"1e3", 1000},
            {"1E-2", 0.01},
            {"0", 0},
    };
    // value_or(-99) keeps a failed read from matching any expected value.
    for (auto [text, value] : numbers)
        EXPECT_DOUBLE_EQ(core::readTypedNumber(QString::fromLatin1(text)).value_or(-99), value)
                << text;
    for (const char *text : {"",
                             " ",
                             "abc",
                             "0x10",
                             "1e400",
                             "-1e400",
                             "nan",
                             "inf",
                             "-inf",
                             "1 000",
                             "1.000,5",
                             "1,2,3",
                             "12.5.1",
                             "1e",
                             "e3",
                             "--1",
                             "12a"})
        EXPECT_FALSE(core::readTypedNumber(QString::fromLatin1(text))) << text;
}

// Bounds are inclusive: VatRate 0 to 100, Discount -100 to 1000, and Quantity at least ±1e6 but
// below 1e13. NaN and infinities fall outside, as does 1e300/60 hours.
TEST(NumberRules, EachKindHasItsBounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        NumberKind kind;
        double value;
        bool within;
    } cases[] = {
            {NumberKind::VatRate, 0, true},       {NumberKind::VatRate, 21, true},
            {NumberKind::VatRate, 100, true},     {NumberKind::VatRate, -0.01, false},
            {NumberKind::VatRate, 100.01, false}, {NumberKind::VatRate, 1e13, false},
            {NumberKind::VatRate, nan, false},    {NumberKind::Discount, -100, true},
            {NumberKind::Discount, 1000, true},   {NumberKind::Discount, -100.01, false},
            {NumberKind::Discount, 1e308, false}, {NumberKind::Discount, -inf, false},
            {NumberKind::Quantity, 1e6, true},    {NumberKind::Quantity, -1e6, true},
            {NumberKind::Quantity, 1e13, false},  {NumberKind::Quantity, 1e30, false},
            {NumberKind::Hours, 9999, true},      {NumberKind::Hours, 1e300 / 60, false},
            {NumberKind::Hours, inf, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::isWithinBounds(c.kind, c.value), c.within) << int(c.kind) << " " << c.value;
}

// Blank text gives no refusal. For a VAT rate every failure gives one message, while the amount
// check tells "no number" apart from "out of range". There, nan and 1e400 count as beyond the
// range, and 9999999999999.99 is the largest amount accepted.
TEST(NumberRules, RefusalsNameTheFieldAndTheirBounds)
{
    const QString vat = QStringLiteral("Nekorekta vērtība laukā \"PVN\": PVN likmei (%) jābūt "
                                       "skaitlim no 0 līdz 100 !!!");
    const QString range = QStringLiteral("Laukā \"Summa\": Nekorekta summa: tai jābūt no "
                                         "-9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!");
    const QString noNumber
            = QStringLiteral("Nekorekta vērtība laukā \"Summa\": jābūt skaitlim !!!");
    // An empty message: the text is taken.
    const struct
    {
        const char *typed;
        QString number; // as a VAT rate in the box NODOKLIS
        QString amount; // as an amount in the box edSumma
    } cases[] = {
            {"21", {}, {}},
            {"", {}, {}},
            {"  ", {}, {}},
            {"-5,5", vat, {}},
            {"101", vat, {}},
            {"nan", vat, range}, // read as a number, beyond the range
            {"0x10", vat, noNumber},
            {"abc", vat, noNumber},
            {"1e400", vat, range},
            {"1e13", vat, range},
            {"9999999999999.99", vat, {}},
    };
    // An empty expected message means no refusal at all.
    auto refusal = [](const QString &message, const char *box) {
        return message.isEmpty() ? std::nullopt
                                 : std::optional(core::Refusal{message, QString::fromLatin1(box)});
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        EXPECT_EQ(core::checkTypedNumber(NumberKind::VatRate, "PVN", typed, "NODOKLIS"),
                  refusal(c.number, "NODOKLIS"))
                << c.typed;
        EXPECT_EQ(core::checkTypedAmount("Summa", typed, "edSumma"), refusal(c.amount, "edSumma"))
                << c.typed;
    }
    EXPECT_EQ(core::checkTypedNumber(NumberKind::Quantity, "Daudzums", "1e13", "edIlgums"),
              core::Refusal(QStringLiteral("Nekorekta vērtība laukā \"Daudzums\": daudzumam jābūt "
                                           "skaitlim no -1 000 000 līdz 1 000 000 !!!"),
                            QStringLiteral("edIlgums")));
    EXPECT_EQ(core::derivedSumMessage("Rēķina kopsumma"),
              QStringLiteral("Rēķina kopsumma nav pieļaujama: tai jābūt no -9 999 999 999 999,99 "
                             "līdz 9 999 999 999 999,99 !!!"));
}

// isDerivedSum accepts values up to 9999999999999.99, so price times quantity can leave the range.
// isPaymentAmount needs at least half a cent in either direction: 0.005 and -0.01 count, while
// -0.004, 0.001 and the smallest double do not, matching rounding to cents.
TEST(NumberRules, DerivedSumsStayAmountsAndLessThanACentIsNoPayment)
{
    // The largest price times the largest quantity leaves the amount range: the sum is checked.
    EXPECT_FALSE(core::isDerivedSum(9999999999999.99 * 9999));
    EXPECT_TRUE(core::isDerivedSum(9999999999999.99));
    EXPECT_FALSE(core::isDerivedSum(1e13));
    const std::pair<double, bool> payments[] = {{0.01, true},
                                                {-0.01, true},
                                                {0.005, true},
                                                {0.001, false},
                                                {0, false},
                                                {4.9e-324, false},
                                                {-0.004, false},
                                                {1e12, true}};
    for (auto [amount, isPayment] : payments)
        EXPECT_EQ(core::isPaymentAmount(amount), isPayment) << amount;
}
