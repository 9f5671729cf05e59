#include "core/ui/numberfield.h"
#include "platform/fb/row.h"
#include "tests/support/defaultlocale.h"

#include <gtest/gtest.h>

TEST(NumberField, KeepsTheStoredValueUntilTheUserTypesAnother)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    struct Case
    {
        QVariant stored;
        const char *text;
        QVariant typed;
        QVariant expected;
    };
    const Case cases[] = {
            {2.675, "2.67", 2.67, 2.675},      // shown with fewer decimals: kept
            {2.675, "2.68", 2.68, 2.68},       // typed over
            {2.675, "2,67", 2.67, 2.67},       // not the text made from it
            {0.0, "", QVariant(), QVariant()}, // cleared
            {QVariant(), "", QVariant(), QVariant()},
            {QVariant(), "0.00", 0.0, 0.0}, // a NULL field keeps nothing
    };
    for (const Case &c : cases) {
        const fb::FieldValue value(nullptr, c.stored);
        const QVariant got
                = core::keptOrTyped(QString::fromLatin1(c.text), value, core::moneyText, c.typed);
        EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.text;
        EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble()) << c.text;
    }
}
