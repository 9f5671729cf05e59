// The payments window's client box tells namesakes apart as the journal's does, worked as a user
// works it: the name typed, the second namesake chosen, the payment saved on that one.
#include "payments/received/apmaksedit.h"
#include "payments/received/apmaksfiltrs.h"
#include "tests/payments/received/paymentsfixture.h"
#include "tests/support/child.h"
#include "tests/support/namesakebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::child;

TEST(PaymentsWindow, TheClientBoxTellsNamesakesApart)
{
    PaymentsFixture f;
    const QList<int> namesakes = testsupport::addNamesakes(f.tran());
    f.tran().commitRetaining();

    To_apmaksEdit w(f.session, nullptr);
    w.filtrs()->findChild<QCheckBox *>("chkVisiDatumi")->setChecked(true);
    w.show();
    QTest::mouseClick(child<QToolButton>(&w, "BtNew"), Qt::LeftButton);
    child<QDateEdit>(&w, "dtDatums")->setDate(QDate(2024, 4, 10));
    QTest::keyClicks(child<QLineEdit>(&w, "NUMURS"), QStringLiteral("B-1"));
    QTest::keyClicks(child<QLineEdit>(&w, "SUMMA"), QStringLiteral("25"));
    auto *box = child<QComboBox>(&w, "ISKLIENTS");
    EXPECT_EQ(box->itemText(box->findData(f.client)), QStringLiteral("Ozols SIA"));
    testsupport::chooseSecondNamesake(box, namesakes);
    QTest::mouseClick(child<QToolButton>(&w, "BtSave"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages(), QStringList());
    EXPECT_EQ(f.count(QStringLiteral("O_APMAKS_HD"),
                      QStringLiteral("NUMURS='B-1' AND ISKLIENTS=%1").arg(namesakes.at(1))),
              1);
}
