#include "payments/statements/importsnobankam.h"
#include "platform/registry.h"
#include "tests/payments/received/paymentsfixture.h"

#include <QGroupBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString importKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\ImportsNoBankam");

// The captions of a group's radio buttons, the checked one marked with "*".
QStringList radios(const QWidget &window, const char *group)
{
    QStringList out;
    const auto *box = window.findChild<QGroupBox *>(QString::fromLatin1(group));
    EXPECT_NE(box, nullptr) << group;
    if (!box)
        return out;
    for (const QRadioButton *r : box->findChildren<QRadioButton *>())
        out << (r->isChecked() ? QStringLiteral("*") : QString()) + r->text();
    return out;
}

// `captions` with the one at `checked` marked.
QStringList marked(QStringList captions, int checked)
{
    captions[checked].prepend(u'*');
    return captions;
}

} // namespace

// The window offers both ways of recognising a client and all four choices of lines, and opens
// on the ones kept from its last use (the first ones when none are kept).
TEST(ImportWindow, OffersEveryOptionAndOpensOnTheKeptOnes)
{
    PaymentsFixture f;
    const QStringList recognition = {"Konta + Reģistr. nr", "Tikai reģistr. Nr"};
    const QStringList choices = {"Ienākošās",
                                 "Izejošās",
                                 "Ienākošās un izejošās",
                                 "Ienākošās, izejošās un bankas komisijas"};
    const struct
    {
        std::optional<int> recognise, choice; // kept; none: no value kept
        int shownRecognise, shownChoice;
    } cases[] = {
            {std::nullopt, std::nullopt, 0, 0},
            {1, 1, 1, 1},
            {0, 3, 0, 3},
            {1, 2, 1, 2},
            {0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shownRecognise << " " << c.shownChoice);
        platform::Registry reg;
        reg.deleteKey(importKey);
        ASSERT_TRUE(reg.openKey(importKey, true));
        if (c.recognise)
            reg.writeInteger(QStringLiteral("KlientuPazit"), *c.recognise);
        if (c.choice)
            reg.writeInteger(QStringLiteral("ApmaksuAtlase"), *c.choice);
        reg.closeKey();

        TImportsNoBankam window(f.session, nullptr);
        window.show();
        EXPECT_EQ(radios(window, "rdKlientuPazit"), marked(recognition, c.shownRecognise));
        EXPECT_EQ(radios(window, "rdApmAtlase"), marked(choices, c.shownChoice));
    }
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}
