/*
 * Exercises the received-payments filter dialog against a PaymentsFixture session. The test checks
 * the lookup boxes' contents and that a choice survives hiding and showing the same dialog. It
 * then checks which choices a second dialog, built on the same session after the first is
 * destroyed, shows again. Last, it checks how moving to one day reshapes the period.
 */
#include "payments/received/apmaksfiltrs.h"
#include "tests/payments/received/paymentsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The period, number, remainder choice and "Visi datumi" come back in the next dialog; the type
// and client start as none, and each box leads with its empty entry.
TEST(PaymentSelection, KeptChoicesAndLookups)
{
    PaymentsFixture f;
    {
        // The first dialog lives in an inner block, so it is destroyed before the second dialog at
        // the outer level is built; the second sees only what the first left in the session.
        To_apmaksFiltrs d(f.session);
        d.show();
        auto *types = d.findChild<QComboBox *>("cmbN_APMVEIDS");
        auto *clients = d.findChild<QComboBox *>("cmbN_KLIENTS");
        ASSERT_TRUE(types && clients);
        // Four entries: the empty one, then the types; index 1 is the bank type, as the check on
        // filter().type below confirms.
        ASSERT_EQ(types->count(), 4);
        EXPECT_EQ(types->itemText(0), "");
        EXPECT_EQ(types->itemText(1), "Banka");
        ASSERT_EQ(clients->count(), 3); // without the "none" record
        EXPECT_EQ(clients->itemText(0), "");
        EXPECT_EQ(clients->itemText(1), "Bērzs AS");
        types->setCurrentIndex(1);
        clients->setCurrentIndex(clients->findData(f.client));
        // Hiding and showing the same dialog keeps the chosen type and client in filter().
        d.hide();
        d.show();
        EXPECT_EQ(d.filter().type, f.bank);
        EXPECT_EQ(d.filter().client, f.client);
        d.findChild<QToolButton *>("btDelApmVeidi")->click();
        EXPECT_EQ(d.filter().type, 0);
        EXPECT_EQ(types->currentIndex(), 0);

        d.setPeriod({2024, 4, 1}, {2024, 4, 30});
        d.findChild<QLineEdit *>("edNrPavadz")->setText("A-1");
        d.findChild<QCheckBox *>("chkVisiDatumi")->setChecked(true);
        // The second radio button in child order is the one that sets onlyWithRemainder, as the
        // later check shows.
        d.findChildren<QRadioButton *>().at(1)->setChecked(true);
    }
    // A new dialog on the same session restores the period, number, "Visi datumi" and remainder
    // choice, but type and client come back as 0 even though a client was chosen.
    To_apmaksFiltrs d(f.session);
    d.show();
    payments::PaymentFilter kept = d.filter();
    EXPECT_EQ(kept.from, QDate(2024, 4, 1));
    EXPECT_EQ(kept.to, QDate(2024, 4, 30));
    EXPECT_EQ(kept.number, "A-1");
    EXPECT_TRUE(kept.allDates);
    EXPECT_TRUE(kept.onlyWithRemainder);
    EXPECT_EQ(kept.type, 0);
    EXPECT_EQ(kept.client, 0);

    // Moving to a day makes it both ends of the period, clears allDates and empties the number.
    d.moveToDay({2024, 5, 6});
    kept = d.filter();
    EXPECT_EQ(kept.from, QDate(2024, 5, 6));
    EXPECT_EQ(kept.to, QDate(2024, 5, 6));
    EXPECT_FALSE(kept.allDates);
    EXPECT_TRUE(kept.number.isEmpty());
}

} // namespace
