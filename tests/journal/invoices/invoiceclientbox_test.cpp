// The invoice window's client box tells namesakes apart as the journal's does, worked as a user
// works it: the name typed, the second namesake chosen, the header saved on that one.
#include "journal/invoices/pavoutedit.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/child.h"
#include "tests/support/namesakebox.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::child;

// A user creates invoice 501 and chooses the second of two clients with the same name. The saved
// header must carry that client, and the contract belonging to it.
TEST(InvoiceWindow, TheClientBoxTellsNamesakesApart)
{
    SessionFixture f;
    // Rights 10 and 27 are added to the journal ones so the invoice window allows creating and
    // saving.
    f.session.CurrentUserRights = QStringLiteral("08_TTTT,09_TTTT,10_TTTT,27_TTTT");
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    InvoiceData data{f.session};
    // A client with a distinct name checks that ordinary names appear in the box unchanged.
    const int other = data.addClient(QStringLiteral("Egle SIA"));
    const QList<int> namesakes = testsupport::addNamesakes(f.tran());
    // Each namesake gets its own contract number, so the saved ISLIGUMS shows which namesake's
    // contract was picked.
    data.addContract(namesakes.at(0), QStringLiteral("L-1"));
    data.addContract(namesakes.at(1), QStringLiteral("L-2"));
    for (const int client : namesakes)
        data.addCase(client, QStringLiteral("Lieta"));
    // Committed so the window's queries see the clients, contracts and cases.
    f.tran().commitRetaining();

    To_pavoutEdit w(f.session, nullptr);
    w.show();
    QTest::mouseClick(child<QToolButton>(w, "btNew"), Qt::LeftButton);
    auto *number = child<QLineEdit>(w, "NUMURS");
    // The new header's number field is cleared before typing, so it holds exactly "501".
    number->clear();
    QTest::keyClicks(number, QStringLiteral("501"));
    w.dateEdit()->setDate(QDate(2024, 5, 3));
    auto *box = child<QComboBox>(w, "cmbISKLIENTS");
    EXPECT_EQ(box->itemText(box->findData(other)), QStringLiteral("Egle SIA"));
    testsupport::chooseSecondNamesake(box, namesakes);
    QTest::mouseClick(child<QToolButton>(w, "btSave"), Qt::LeftButton);
    // Saving must record no message.
    EXPECT_EQ(dialogs.messages(), QStringList());
    // Exactly one header must have number 501, the second namesake as client, and the contract
    // numbered L-2.
    EXPECT_EQ(f.count(QStringLiteral("O_PAVOUT_HD"),
                      QStringLiteral("NUMURS='501' AND ISKLIENTS=%1 AND ISLIGUMS=(SELECT ISN FROM "
                                     "N_LIGUMS WHERE NUMURS='L-2')")
                              .arg(namesakes.at(1))),
              1);
}
