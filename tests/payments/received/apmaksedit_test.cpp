/*
 * Drives the received-payments window and its pay-one-invoice dialog through their controls
 * against a fixture database. Each test checks stored rows, grid text, recorded dialog messages
 * and audit notes. WindowFixture opens the window on all dates, types a new payment into its
 * boxes, reads grid columns, pays in the dialog, and selects rows of the open-invoices grid. Most
 * tests follow the same order: open, type, save through BtSaveClick or a click on BtSave, then
 * compare the messages with what the tables hold. The amount boxes are tested for parsing, range,
 * whole cents and the database code page. Other tests cover stale edits, locked days, filters,
 * sort orders kept in the registry, distribution of the remainder, and deletes.
 */
#include "core/procs/rounding.h"
#include "payments/received/apmaksatrekinu.h"
#include "payments/received/apmaksdati.h"
#include "payments/received/apmaksedit.h"
#include "payments/received/apmaksfiltrs.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"
#include "tests/payments/received/paymentsfixture.h"
#include "tests/support/child.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/lockeddayedits.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/typing.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::child;

namespace {

// Adds window helpers to PaymentsFixture, which supplies the session, the client, the payment
// types, the invoices and the recorded dialogs.
struct WindowFixture : PaymentsFixture
{
    std::unique_ptr<To_apmaksEdit> open()
    {
        auto w = std::make_unique<To_apmaksEdit>(session, nullptr);
        // All dates are ticked before the first listing so payments of any day appear in the grid.
        w->filtrs()->findChild<QCheckBox *>("chkVisiDatumi")->setChecked(true);
        w->RefreshPaymentList(0, false);
        return w;
    }
    // Types a new payment into the window's controls.
    void type(To_apmaksEdit &w, const QString &day, const QString &number, const QString &amount)
    {
        w.BtNewClick();
        child<QDateEdit>(&w, "dtDatums")->setDate(at(day).date());
        child<QLineEdit>(&w, "NUMURS")->setText(number);
        // setText never emits textEdited, so the signal is emitted by hand and the window reacts
        // as if the amount had been typed.
        auto *amountBox = child<QLineEdit>(&w, "SUMMA");
        amountBox->setText(amount);
        Q_EMIT amountBox->textEdited(amount);
        auto *clients = child<QComboBox>(&w, "ISKLIENTS");
        // The client is chosen last, by its data, which is the fixture's client key.
        clients->setCurrentIndex(clients->findData(client));
    }
    // Reads one column of a grid's model as display text, top to bottom, so amounts come back
    // formatted, such as 100.00 under the C locale.
    static QStringList column(To_apmaksEdit &w, const char *gridName, int column)
    {
        auto *m = child<QTableView>(&w, gridName)->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, column)).toString();
        return out;
    }
    // Types `amount` into the pay dialog of invoice `inv` and presses "Apmaksāt".
    static void payInDialog(TApmaksatRekinu &dialog, int inv, const char *amount)
    {
        // Setting the invoice presets the amount box, so the box is cleared before the amount is
        // typed key by key and the pay button is clicked.
        dialog.setInvoice(inv);
        auto *box = child<QLineEdit>(&dialog, "shSumma");
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(amount));
        QTest::mouseClick(child<QPushButton>(&dialog, "btApmaksat"), Qt::LeftButton);
    }
    // Adds each listed row, whole, to the open-invoices selection without clearing rows selected
    // earlier.
    static void selectOpenRows(To_apmaksEdit &w, const QList<int> &rows)
    {
        auto *grid = child<QTableView>(&w, "grdParadi");
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST(PaymentsWindow, TypedPaymentSavedAllocatedEditedDeleted)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    WindowFixture f;
    // An invoice of 70 against a payment of 100: the payment pays it in full and keeps 30 over,
    // which column 4 reads back as 30.00.
    const int inv = f.addInvoice(f.client, "01.02.2024", "R-1", 70);
    auto w = f.open();
    f.type(*w, "10.04.2024", "B-1", "100");
    // A new payment starts on the Banka type without any choice being made.
    EXPECT_EQ(child<QComboBox>(w.get(), "ISAPMAKSVEIDS")->currentText(), "Banka");
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.texts(), QStringList());
    EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::Browse);
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 1), QStringList({"B-1"}));
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 3), QStringList({"100.00"}));
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 4), QStringList({"30.00"}));
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_DT", 1), QStringList({"R-1"}));
    // With no saved order, the list is sorted by ISN, with the surrounding spaces the window
    // builds in.
    EXPECT_EQ(w->paymentsOrder(), " O_APMAKS_HD.ISN ");
    EXPECT_DOUBLE_EQ(f.paid(inv), 70);

    // "Labot" shows the payment's own date: a new number does not move it.
    child<QDateEdit>(w.get(), "dtDatums")->setDate(QDate(2024, 6, 1));
    w->BtEditClick();
    EXPECT_EQ(child<QDateEdit>(w.get(), "dtDatums")->date(), QDate(2024, 4, 10));
    EXPECT_FALSE(child<QLineEdit>(w.get(), "SUMMA")->isEnabled());
    child<QLineEdit>(w.get(), "NUMURS")->setText("B-2");
    w->BtSaveClick();
    // The new number reaches what f.invoice reads for the invoice, while the date stays the
    // payment's own day.
    EXPECT_EQ(f.invoice(inv).number.toString(), "B-2");
    EXPECT_EQ(f.invoice(inv).date.toDateTime().date(), QDate(2024, 4, 10));
    // The last audit line starts with L, the new number and the table name, and names the NUMURS
    // field.
    EXPECT_TRUE(f.audit().last().startsWith("L|B-2|O_APMAKS_HD|"));
    EXPECT_TRUE(f.audit().last().contains("NUMURS"));

    f.dialogs.answerYes();
    w->BtDeleteClick();
    EXPECT_EQ(f.dialogs.questions(), QStringList({"Vai tiešām vēlaties dzēst ierakstu ?"}));
    // The delete removes the header and takes back what it paid, so the invoice goes from 70 paid
    // to 0 and the window's dataset is empty.
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_DOUBLE_EQ(f.paid(inv), 0);
    EXPECT_EQ(w->dati()->O_APMAKS_HD.recordCount(), 0);
}

TEST(PaymentsWindow, StaleEditIsRefusedAndShownAfreshWithTheTypedNumber)
{
    WindowFixture f;
    const int inv = f.addInvoice(f.client, "01.02.2024", "R-1", 70);
    auto w = f.open();
    f.type(*w, "10.04.2024", "P-1", "70");
    w->BtSaveClick();
    ASSERT_EQ(f.dialogs.texts(), QStringList());
    // The saved payment's key, used by the second connection below.
    const int p = w->currentIsn();
    // Another workstation moves the payment to another day while this one lists it.
    core::TMainFormDati other;
    // A second connection to the same database file moves the payment to 12 April while this
    // window still lists it on 10 April.
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();
    payments::PaymentInput moved;
    moved.date = QDate(2024, 4, 12);
    moved.number = "P-1";
    moved.client = f.client;
    moved.type = f.bank;
    payments::PaymentRules(other).saveEditedPayment(p, moved, {QDate(2024, 4, 10), "P-1", f.bank});

    // Editing from the stale copy and saving is refused. The stored row keeps the other
    // connection's number and day.
    w->BtEditClick();
    child<QLineEdit>(w.get(), "NUMURS")->setText("P-3");
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.texts(),
              QStringList{"Šo ierakstu pa to laiku ir mainījusi cita darbstacija, tāpēc izmaiņas "
                          "netika saglabātas. Ieraksts parādīts no jauna; pārbaudiet to un "
                          "saglabājiet vēlreiz."});
    EXPECT_EQ(f.invoice(inv).number.toString(), "P-1");
    EXPECT_EQ(f.invoice(inv).date.toDateTime().date(), QDate(2024, 4, 12));
    // Edited afresh: the other workstation's day, the number typed here.
    EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::Edit);
    EXPECT_EQ(child<QDateEdit>(w.get(), "dtDatums")->date(), QDate(2024, 4, 12));
    EXPECT_EQ(child<QLineEdit>(w.get(), "NUMURS")->text(), "P-3");
    // The second save goes through without a new message, and the row now holds P-3 on 12 April.
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.texts().size(), 1);
    EXPECT_EQ(f.invoice(inv).number.toString(), "P-3");
    EXPECT_EQ(f.invoice(inv).date.toDateTime().date(), QDate(2024, 4, 12));
}

// A payment of a locked day is neither changed nor moved out of it, the date typed as a user
// types it.
TEST(PaymentsWindow, APaymentOfALockedDayIsNeitherChangedNorMoved)
{
    // Each case types a new day as digits, changes the number, or both, after 10 April is locked.
    // Each must end with its one message, the window still in Edit, and the row unchanged as B-1
    // on 10 April.
    for (const auto &c : testsupport::lockedDayEdits({2024, 4, 10}, "12042024")) {
        SCOPED_TRACE(c.what);
        WindowFixture f;
        auto w = f.open();
        f.type(*w, "10.04.2024", "B-1", "100");
        w->BtSaveClick();
        ASSERT_EQ(f.dialogs.texts(), QStringList());
        // The lock is set after the save, so the payment itself could still be created first.
        f.exec("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, '2024-04-10', 'T')");
        f.tran().commitRetaining();
        w->BtEditClick();
        if (!c.newDay.isEmpty())
            testsupport::typeDate(child<QDateEdit>(w.get(), "dtDatums"), c.newDay);
        if (c.otherChange)
            child<QLineEdit>(w.get(), "NUMURS")->setText("B-2");
        w->BtSaveClick();
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.message});
        EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::Edit);
        EXPECT_EQ(f.count("O_APMAKS_HD", "DATUMS='2024-04-10' AND NUMURS='B-1'"), 1);
    }
}

TEST(PaymentsWindow, RefusedSaveKeepsTheEntryAndRemembersTheDate)
{
    WindowFixture f;
    auto w = f.open();
    // A valid date and amount, with an empty number.
    f.type(*w, "10.04.2024", "", "100");
    w->BtSaveClick();
    // The empty-number refusal is the only message; the window stays in New and nothing is stored.
    EXPECT_EQ(f.dialogs.messages(), QStringList({"Nav ievadīts apmaksas dokumenta numurs !!!"}));
    EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::New);
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    // The date passed its checks, so the next new payment starts with it.
    w->cancelEntry();
    w->BtNewClick();
    EXPECT_EQ(child<QDateEdit>(w.get(), "dtDatums")->date(), QDate(2024, 4, 10));
}

TEST(PaymentsWindow, AdvanceAsksNothingAndCancelSavesNothing)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    WindowFixture f;
    // Two open invoices of 10 and 5.5, so selecting both gives 15.50 in the selection label, in
    // the amount box and in the total label.
    f.addInvoice(f.client, "01.02.2024", "R-1", 10);
    f.addInvoice(f.client, "02.02.2024", "R-2", 5.5);
    auto w = f.open();
    f.type(*w, "10.04.2024", "B-1", "1");
    w->showOpenInvoices();
    WindowFixture::selectOpenRows(*w, {0, 1});
    EXPECT_EQ(child<QLabel>(w.get(), "shAtlasSumma")->text().trimmed(), "15.50");
    EXPECT_EQ(child<QLineEdit>(w.get(), "SUMMA")->text(), "15.50");
    EXPECT_EQ(child<QLabel>(w.get(), "PAVADZSUM")->text().trimmed(), "15.50");

    // Cancelling the save's question stops it: nothing is stored and the sort order is untouched.
    f.dialogs.answerCancel();
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.questions(), QStringList({"Vai apmaksāt TIKAI atlasītās pavadzīmes ?"}));
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_EQ(w->paymentsOrder(), " O_APMAKS_HD.ISN ");

    f.dialogs.clear();
    // A second entry of 40 with one invoice selected and the advance box ticked saves without a
    // question, keeping 0 in SUMMA and the whole 40 in PARPALIKUMS.
    f.type(*w, "10.04.2024", "B-2", "40");
    w->showOpenInvoices();
    WindowFixture::selectOpenRows(*w, {0});
    // Selecting row 0, the invoice of 10, puts 10.00 in the box, so 40 is set and textEdited
    // emitted by hand to override it.
    child<QLineEdit>(w.get(), "SUMMA")->setText("40");
    Q_EMIT child<QLineEdit>(w.get(), "SUMMA")->textEdited("40");
    child<QCheckBox>(w.get(), "chkAvanss")->setChecked(true);
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.questions(), QStringList());
    EXPECT_EQ(f.scalar("SELECT SUMMA FROM O_APMAKS_HD").toDouble(), 0);
    EXPECT_EQ(f.scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD").toDouble(), 40);
}

TEST(PaymentsWindow, SelectedInvoicesPaidWhenAsked)
{
    WindowFixture f;
    const int older = f.addInvoice(f.client, "01.02.2024", "R-1", 10);
    const int newer = f.addInvoice(f.client, "02.02.2024", "R-2", 5.5);
    auto w = f.open();
    f.type(*w, "10.04.2024", "B-1", "1");
    w->showOpenInvoices();
    // Only the second row, the newer R-2, is selected; answering yes pays it in full and leaves
    // the older one unpaid.
    WindowFixture::selectOpenRows(*w, {1});
    f.dialogs.answerYes();
    w->BtSaveClick();
    EXPECT_DOUBLE_EQ(f.paid(older), 0);
    EXPECT_DOUBLE_EQ(f.paid(newer), 5.5);
    EXPECT_EQ(f.brokenInvariants(), "");
}

TEST(PaymentsWindow, SelectionFilterAndOrders)
{
    WindowFixture f;
    payments::PaymentRules rules(f.session);
    // Saves payments through the payment rules as advances, bypassing the window: one cent, two
    // cents and half a cent.
    auto add = [&](const char *day, const char *number, double amount) {
        payments::PaymentInput p;
        p.date = PaymentsFixture::at(day).date();
        p.number = number;
        p.client = f.client;
        p.type = f.bank;
        p.amount = amount;
        rules.saveNewPayment(p, payments::PaymentRules::Way::Advance);
    };
    add("01.03.2024", "A'1", 0.01);
    add("02.03.2024", "B", 0.02);
    add("03.03.2024", "C", 0.005);
    auto w = f.open();
    // The three payments are listed in the reverse of the order they were saved.
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 1), QStringList({"C", "B", "A'1"}));

    // The number is a value: a quote finds its own payment and nothing else.
    w->filtrs()->findChild<QLineEdit *>("edNrPavadz")->setText("A'1");
    w->RefreshPaymentList(0, false);
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 1), QStringList({"A'1"}));
    // Quote-and-comment text is matched as a number value, so it finds no payment and raises no
    // message.
    w->filtrs()->findChild<QLineEdit *>("edNrPavadz")->setText("' OR 1=1 --");
    w->RefreshPaymentList(0, false);
    EXPECT_EQ(w->dati()->O_APMAKS_HD.recordCount(), 0);
    EXPECT_EQ(f.dialogs.messages(), QStringList());
    w->filtrs()->findChild<QLineEdit *>("edNrPavadz")->clear();

    // The filter's second radio button drops C, whose remainder is half a cent, and keeps B and
    // A'1. isRedRemainder marks 0.02 but not 0.01.
    w->filtrs()->findChildren<QRadioButton *>().at(1)->setChecked(true);
    w->RefreshPaymentList(0, false);
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 1), QStringList({"B", "A'1"}));
    EXPECT_FALSE(payments::isRedRemainder(0.01));
    EXPECT_TRUE(payments::isRedRemainder(0.02));
    w->filtrs()->findChildren<QRadioButton *>().at(0)->setChecked(true);

    // Each sort must relist all three rows; after the last one, by date, the list reads C, B, A'1
    // again, and a sort by number then orders them alphabetically.
    for (const char *field :
         {"KOPA", "KLIENTS", "NUMURS", "PARPALIKUMS", "SUMMA", "ISN", "DATUMS"}) {
        w->sortBy(field);
        EXPECT_EQ(w->dati()->O_APMAKS_HD.recordCount(), 3) << field;
    }
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 1), QStringList({"C", "B", "A'1"}));
    w->sortBy("NUMURS");
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 1), QStringList({"A'1", "B", "C"}));
    EXPECT_EQ(f.dialogs.messages(), QStringList());
}

TEST(PaymentsWindow, SavedOrdersApplyFromTheSecondListingAndForeignOnesAreIgnored)
{
    WindowFixture f;
    {
        // Writes a payments order and an open-invoices order carrying extra SQL text into the
        // window's registry key before any window is opened.
        platform::Registry reg;
        ASSERT_TRUE(reg.openKey("Software\\OSTRELM\\Corvantis\\o_apmaks", true));
        reg.writeString("Kartiba", "O_APMAKS_HD.NUMURS");
        reg.writeString("KartibaParadi", "NUMURS; DROP TABLE X");
    }
    {
        auto w = f.open();
        // The payments order is taken as written, while the open-invoices one is dropped, leaving
        // that order empty.
        EXPECT_EQ(w->paymentsOrder(), "O_APMAKS_HD.NUMURS");
        EXPECT_EQ(w->openInvoicesOrder(), "");
        // After the window in this block is gone, the registry holds the DATUMS order with the
        // window's spacing.
        w->sortOpenInvoicesBy("DATUMS");
    }
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey("Software\\OSTRELM\\Corvantis\\o_apmaks", false));
    EXPECT_EQ(reg.readString("KartibaParadi").value_or(""), " O_PAVOUT_HD.DATUMS ");
}

TEST(PaymentsWindow, SaveOutsideThePeriodMovesIt)
{
    WindowFixture f;
    auto w = f.open();
    auto *all = w->filtrs()->findChild<QCheckBox *>("chkVisiDatumi");
    all->setChecked(false);
    w->filtrs()->findChild<QDateEdit *>("dtDatumsNo")->setDate(QDate(2024, 1, 1));
    w->filtrs()->findChild<QDateEdit *>("dtDatumsLidz")->setDate(QDate(2024, 1, 31));
    w->RefreshPaymentList(0, false);
    // With the list limited to January, saving a payment dated 10 April moves both ends of the
    // period to that day, with one message, and makes the new payment current.
    f.type(*w, "10.04.2024", "B-1", "5");
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Esošais filtrs tiek pārlikts uz apmaksas datumu !!!"}));
    EXPECT_EQ(w->filtrs()->filter().from, QDate(2024, 4, 10));
    EXPECT_EQ(w->filtrs()->filter().to, QDate(2024, 4, 10));
    EXPECT_EQ(w->currentIsn(), f.scalar("SELECT ISN FROM O_APMAKS_HD").toInt());
}

TEST(PaymentsWindow, DistributionFromTheWindow)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    WindowFixture f;
    auto w = f.open();
    // A payment of 50 saved before any invoice keeps all 50 over; distributing it afterwards pays
    // the new invoice of 20 and leaves 30.00.
    f.type(*w, "10.04.2024", "B-1", "50");
    w->BtSaveClick();
    const int inv = f.addInvoice(f.client, "01.05.2024", "R-1", 20);
    w->RefreshPaymentList(0, false);
    w->BtParpalikumsClick();
    EXPECT_DOUBLE_EQ(f.paid(inv), 20);
    EXPECT_EQ(WindowFixture::column(*w, "grdO_APMAKS_HD", 4), QStringList({"30.00"}));

    // Nothing left: refused.
    f.addInvoice(f.client, "02.05.2024", "R-2", 30);
    w->BtParpalikumsClick();
    f.dialogs.clear();
    w->BtParpalikumsClick();
    EXPECT_EQ(f.dialogs.messages(), QStringList({"Nav ko sadalīt !!!"}));
}

TEST(PaymentsWindow, TwoSelectedPaymentsDeletedWithTwoAuditRecords)
{
    WindowFixture f;
    auto w = f.open();
    for (const char *number : {"B-1", "B-2"}) {
        f.type(*w, "10.04.2024", number, "5");
        w->BtSaveClick();
    }
    auto *grid = child<QTableView>(w.get(), "grdO_APMAKS_HD");
    // Both payments are selected and deleted in one confirmed step, each leaving its own audit
    // line starting with D.
    grid->selectAll();
    f.dialogs.answerYes();
    w->BtDeleteClick();
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_EQ(f.auditNotes().filter(QRegularExpression("^D\\|")).size(), 2);

    // Nothing in the list: nothing to delete.
    f.dialogs.clear();
    // A delete on an empty list is refused with a message and asks nothing.
    w->BtDeleteClick();
    EXPECT_EQ(f.dialogs.messages(), QStringList({"Nav datu, ko dzēst !!!"}));
}

TEST(PayInvoiceDialog, PresetsAndPays)
{
    WindowFixture f;
    // An invoice of 100 already paid 87.5, so the dialog presets 12.5 as the amount and the
    // invoice number as the document.
    const int inv = f.addInvoice(f.client, "01.02.2024", "R-7", 100, 87.5);
    TApmaksatRekinu dialog(f.session);
    dialog.setInvoice(inv);
    EXPECT_EQ(child<QLineEdit>(&dialog, "shSumma")->text(), "12.5");
    EXPECT_EQ(child<QLineEdit>(&dialog, "shApmaksDok")->text(), "R-7");
    EXPECT_EQ(child<QComboBox>(&dialog, "ISAPMAKSVEIDS")->currentText(), "Banka");

    // An amount of 0, then an empty document number, are each refused in turn before anything is
    // written.
    child<QLineEdit>(&dialog, "shSumma")->setText("0");
    dialog.btApmaksatClick();
    EXPECT_EQ(f.dialogs.messages(), QStringList({"Nav ievadīta apmaksas summa !!!"}));
    child<QLineEdit>(&dialog, "shSumma")->setText("20");
    child<QLineEdit>(&dialog, "shApmaksDok")->clear();
    dialog.btApmaksatClick();
    EXPECT_EQ(f.dialogs.messages().last(), "Nav ievadīts apmaksas Nr !!!");
    child<QLineEdit>(&dialog, "shApmaksDok")->setText("KASE-1");
    auto *types = child<QComboBox>(&dialog, "ISAPMAKSVEIDS");
    // Paying 20 in cash against the 12.5 still due pays the invoice up to 100, leaves 7.5 over on
    // the payment, and gives the invoice the cash type.
    types->setCurrentIndex(types->findData(f.cash));
    dialog.btApmaksatClick();
    EXPECT_TRUE(dialog.paid());
    EXPECT_DOUBLE_EQ(f.paid(inv), 100);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD").toDouble(), 7.5);
    EXPECT_EQ(f.invoice(inv).type, f.cash);

    // The invoice's own type is preset next time; a paid invoice is refused at once.
    f.dialogs.clear();
    // payInvoice returns false for the paid invoice, with one message alone.
    EXPECT_FALSE(payInvoice(f.session, inv, nullptr));
    EXPECT_EQ(f.dialogs.messages(), QStringList({"Rēķins jau ir apmaksāts !!!"}));
    const int other = f.addInvoice(f.client, "01.03.2024", "R-8", 100);
    // The next invoice carries cash as its own type, so the dialog preselects it with the full 100
    // as the amount.
    f.exec("UPDATE O_PAVOUT_HD SET ISAPMAKSVEIDS=:T WHERE ISN=:I", {{"T", f.cash}, {"I", other}});
    dialog.setInvoice(other);
    EXPECT_EQ(types->currentText(), "Kase");
    EXPECT_EQ(child<QLineEdit>(&dialog, "shSumma")->text(), "100");
}

TEST(PayInvoiceDialog, FailureRollsBackAndSaysSo)
{
    WindowFixture f;
    // An invoice without a client cannot give its payment one.
    const int inv = f.insert("INSERT INTO O_PAVOUT_HD (DATUMS, NUMURS, APMAKS_SUM) VALUES "
                             "('2024-02-01', 'R-9', 0) RETURNING ISN");
    // One line of 50 with no tax gives the invoice an amount due.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, "
                           "NODOKLIS) VALUES (%1, %2, 50, 1, 0)")
                    .arg(inv)
                    .arg(f.service)));
    f.tran().commitRetaining();
    TApmaksatRekinu dialog(f.session);
    dialog.setInvoice(inv);
    // The failure shows as one message with its prefix, and nothing stays behind: no payment
    // header, nothing paid, no audit note.
    dialog.btApmaksatClick();
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith("Apmaksu izdarīt neizdevās !!! "));
    EXPECT_FALSE(dialog.paid());
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_DOUBLE_EQ(f.paid(inv), 0);
    EXPECT_EQ(f.auditNotes(), QStringList());
}

TEST(PaymentsWindow, FailedSaveRollsBackAndTheWindowGoesOn)
{
    WindowFixture f;
    const int first = f.addInvoice(f.client, "01.02.2024", "R-1", 10);
    const int second = f.addInvoice(f.client, "02.02.2024", "R-2", 10);
    auto w = f.open();
    f.type(*w, "10.04.2024", "B-1", "10");
    w->BtSaveClick();
    // The first payment of 10 pays the older invoice.
    ASSERT_DOUBLE_EQ(f.paid(first), 10);

    // A type removed by someone else meanwhile: the insert fails.
    f.exec("DELETE FROM N_APMVEIDS WHERE ISN=:I", {{"I", f.cash}});
    f.tran().commitRetaining();
    f.type(*w, "10.04.2024", "B-2", "10");
    auto *types = child<QComboBox>(w.get(), "ISAPMAKSVEIDS");
    types->setCurrentIndex(types->findData(f.cash));
    w->show();
    // Clicked through the button rather than BtSaveClick; two messages follow, the save failure
    // first and then one without that prefix.
    QTest::mouseClick(child<QToolButton>(w.get(), "BtSave"), Qt::LeftButton);
    const QStringList messages = f.dialogs.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("Apmaksu saglabāt neizdevās !!! "));
    EXPECT_FALSE(messages[1].startsWith("Apmaksu"));
    // After the failure the window stays in New, the transaction is still active, and only the
    // first payment is stored.
    EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::New);
    EXPECT_TRUE(f.tran().active());
    EXPECT_EQ(f.count("O_APMAKS_HD"), 1);

    // Choosing the bank type again and saving pays the second invoice 10.
    types->setCurrentIndex(types->findData(f.bank));
    w->BtSaveClick();
    EXPECT_DOUBLE_EQ(f.paid(second), 10);
    EXPECT_EQ(f.brokenInvariants(), "");
}

namespace {

// The range refusal used alone by the dialog, and after a box prefix by the window.
const char *const kRangeMessage
        = "Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!";

} // namespace

TEST(PayInvoiceDialog, AmountsThatAreNoAmountsWriteNothing)
{
    WindowFixture f;
    const int inv = f.addInvoice(f.client, "01.02.2024", "R-7", 100);
    TApmaksatRekinu dialog(f.session);
    // Texts of 30 and of 400 nines overflow the range, the second far beyond the largest double.
    const QString thirty(30, QLatin1Char('9'));
    const QString fourHundred(400, QLatin1Char('9'));
    // Each text, including infinities, NaN and 10^13, must bring only the range refusal and pay
    // nothing.
    for (const QString &text : {QStringLiteral("inf"),
                                QStringLiteral("-inf"),
                                QStringLiteral("nan"),
                                QStringLiteral("1e308"),
                                QStringLiteral("1e400"),
                                QStringLiteral("10000000000000"),
                                thirty,
                                fourHundred}) {
        f.dialogs.clear();
        dialog.setInvoice(inv);
        child<QLineEdit>(&dialog, "shSumma")->setText(text);
        dialog.btApmaksatClick();
        EXPECT_EQ(f.dialogs.messages(), QStringList{QString::fromUtf8(kRangeMessage)})
                << text.left(40).toStdString();
        EXPECT_FALSE(dialog.paid());
    }
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_DOUBLE_EQ(f.paid(inv), 0);
    // The largest amount there can be still pays.
    child<QLineEdit>(&dialog, "shSumma")->setText("9999999999999.99");
    dialog.btApmaksatClick();
    EXPECT_TRUE(dialog.paid());
    EXPECT_DOUBLE_EQ(f.paid(inv), 100);
}

// Every key reaches the amount boxes; the whole text is read at the save: the amount typed is
// stored, anything else refused naming its box, with nothing written.
TEST(PaymentsWindow, AmountBoxesKeepEveryKeyAndStoreTheAmountTyped)
{
    WindowFixture f;
    auto w = f.open();
    w->show();
    // noNumber and range build the two refusals a box can give, naming the box's label.
    auto noNumber = [](const char *box) {
        return QStringLiteral("Nekorekta vērtība laukā \"%1\": jābūt skaitlim !!!")
                .arg(QString::fromUtf8(box));
    };
    auto range = [](const char *box) {
        return QStringLiteral("Laukā \"%1\": ").arg(QString::fromUtf8(box))
               + QString::fromUtf8(kRangeMessage);
    };
    // Each case types into one box of an otherwise valid payment of 10. stored is read back as
    // SUMMA plus PARPALIKUMS, since the amount may land in either. For example, ',5' stores 0.5
    // and '1e3' stores 1000, while a space or a dot as a thousands separator is refused.
    const struct
    {
        const char *box;
        QString typed;
        double stored;   // the payment's amount when saved
        QString refusal; // else
    } cases[] = {
            {"SUMMA", "1 234,50", 0, noNumber("Summa")},
            {"SUMMA", "1.234,50", 0, noNumber("Summa")},
            {"SUMMA", "12,5.0", 0, noNumber("Summa")},
            {"SUMMA", "1e3", 1000, {}},
            {"SUMMA", "+5", 5, {}},
            {"SUMMA", ",5", 0.5, {}},
            {"SUMMA", "9999999999999,99", 9999999999999.99, {}},
            {"SUMMA", "10000000000000", 0, range("Summa")},
            {"SUMMA", QString(400, QLatin1Char('9')), 0, range("Summa")},
            {"SUMMA", QString(30, QLatin1Char('1')), 0, range("Summa")},
            {"SUMMA", "inf", 0, range("Summa")},
            {"SUMMA", "1e308", 0, range("Summa")},
            {"PARPALIKUMS", "1.234,50", 0, noNumber("Pārpalikums")},
            {"PARPALIKUMS", "10000000000000", 0, range("Pārpalikums")},
    };
    int saved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.left(40).toStdString());
        f.dialogs.clear();
        // &c - cases is the case's index, so every entry gets its own number, B-0, B-1 and so on,
        // and the stored row is found by it.
        const QString number = QStringLiteral("B-%1").arg(&c - cases);
        f.type(*w, "10.04.2024", number, QStringLiteral("10"));
        auto *box = child<QLineEdit>(w.get(), c.box);
        box->clear();
        QTest::keyClicks(box, c.typed);
        // The box keeps every key typed; nothing is filtered while typing.
        EXPECT_EQ(box->text(), c.typed);
        QTest::mouseClick(child<QToolButton>(w.get(), "BtSave"), Qt::LeftButton);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(f.dialogs.messages(), QStringList{c.refusal});
            EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::New);
            EXPECT_EQ(f.count("O_APMAKS_HD"), saved);
            // A refused entry is cancelled so the next case starts a fresh payment.
            w->cancelEntry();
            continue;
        }
        EXPECT_EQ(f.dialogs.texts(), QStringList());
        // saved counts stored payments; a refusal must leave that count unchanged.
        ASSERT_EQ(f.count("O_APMAKS_HD"), ++saved);
        EXPECT_DOUBLE_EQ(f.scalar("SELECT SUMMA + PARPALIKUMS FROM O_APMAKS_HD WHERE NUMURS=:N",
                                  {{"N", number}})
                                 .toDouble(),
                         c.stored);
    }
}

// Every title of the payments list fits its column, the sorted one's arrow included.
TEST(PaymentsWindow, ListTitlesFitTheirColumns)
{
    WindowFixture f;
    auto w = f.open();
    w->show();
    auto *grid = child<QTableView>(w.get(), "grdO_APMAKS_HD");
    const QHeaderView *header = grid->horizontalHeader();
    // Sorting by each field puts an arrow on that column's title; every section must be at least
    // as wide as its size hint.
    for (const char *field : {"DATUMS", "KOPA", "NUMURS"}) {
        w->sortBy(field);
        for (int i = 0; i < header->count(); ++i)
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
                    << field << " "
                    << grid->model()->headerData(i, Qt::Horizontal).toString().toStdString();
    }
}

// Less than a cent would stay as an advance shown as 0.00; a text that is no number is named.
TEST(PaymentsWindow, LessThanACentIsNoPaymentInTheWindowOrThePayDialog)
{
    WindowFixture f;
    const int inv = f.addInvoice(f.client, "01.02.2024", "R-8", 100);
    auto w = f.open();
    f.type(*w, "10.04.2024", "B-1", QString());
    auto *amountBox = child<QLineEdit>(w.get(), "SUMMA");
    // 0.001, 0,004 and -0.001 are refused as no amount at all rather than with the whole-cents
    // message.
    for (const char *typed : {"0.001", "0,004", "-0.001"}) {
        SCOPED_TRACE(typed);
        f.dialogs.clear();
        amountBox->clear();
        QTest::keyClicks(amountBox, QString::fromLatin1(typed));
        w->BtSaveClick();
        EXPECT_EQ(f.dialogs.messages(), QStringList{"Nav ievadīta apmaksas summa !!!"});
        EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    }

    TApmaksatRekinu dialog(f.session);
    // In the dialog the smallest denormal double also counts as no amount, while hex and a
    // trailing word are refused as not numbers.
    const struct
    {
        const char *typed;
        const char *message;
    } cases[] = {
            {"0,001", "Nav ievadīta apmaksas summa !!!"},
            {"4.9e-324", "Nav ievadīta apmaksas summa !!!"},
            {"0x10", "Nekorekta vērtība laukā \"Summa\": jābūt skaitlim !!!"},
            {"12 eiro", "Nekorekta vērtība laukā \"Summa\": jābūt skaitlim !!!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        f.dialogs.clear();
        WindowFixture::payInDialog(dialog, inv, c.typed);
        EXPECT_EQ(f.dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(dialog.paid());
    }
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_DOUBLE_EQ(f.paid(inv), 0);
}

// A payment is whole cents: a third decimal other than 0 is refused in the payments window's
// "Summa" (an advance too) and in the pay dialog, naming the box; what passes is stored in cents.
TEST(PaymentsWindow, APaymentIsWholeCentsInEveryBox)
{
    const QString cents = QStringLiteral("Nekorekta vērtība laukā \"Summa\": maksājuma summa ir "
                                         "veselos centos, aiz komata ne vairāk kā 2 cipari !!!");
    // stored 0 marks a refusal. A third decimal of 0 passes: 12,340 gives 12.34, 1000e-3 gives 1,
    // and 1,005e1 gives 10.05.
    const struct
    {
        const char *typed;
        double stored; // 0: refused
    } cases[] = {
            {"12,345", 0},
            {"0,005", 0},
            {"-0,015", 0},
            {"99999999999,995", 0},
            {"1.2345e1", 0},
            {"5e-3", 0},
            {"12,340", 12.34},
            {"12.3", 12.3},
            {"1,005e1", 10.05},
            {"1000e-3", 1},
            {"99999999999,99", 99999999999.99},
            {"9999999999999,99", 9999999999999.99},
    };
    WindowFixture f;
    auto w = f.open();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    auto *amountBox = child<QLineEdit>(w.get(), "SUMMA");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        f.dialogs.clear();
        f.type(*w, "10.04.2024", "A-1", QString());
        // The advance box is ticked so the whole amount goes to the remainder and SUMMA stays 0,
        // which the checks below rely on.
        child<QCheckBox>(w.get(), "chkAvanss")->setChecked(true);
        amountBox->setFocus();
        QTest::keyClicks(amountBox, QString::fromLatin1(c.typed));
        QTest::mouseClick(child<QToolButton>(w.get(), "BtSave"), Qt::LeftButton);
        if (c.stored == 0) {
            EXPECT_EQ(f.dialogs.messages(), QStringList{cents});
            // After the refusal, focus is back on the amount box.
            EXPECT_TRUE(amountBox->hasFocus());
            EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::New);
            continue;
        }
        ASSERT_EQ(f.dialogs.texts(), QStringList());
        const auto h = f.header(w->currentIsn());
        EXPECT_EQ(h.summa, 0);
        // The very double of the cents, so that it reads back as typed.
        EXPECT_EQ(h.remainder, c.stored);
    }
    // Six of the cases pass, so six payments are stored.
    EXPECT_EQ(f.count("O_APMAKS_HD"), 6);

    const int inv = f.addInvoice(f.client, "01.02.2024", "R-8", 100);
    TApmaksatRekinu dialog(f.session);
    for (const auto &c : cases) {
        // Cases of 100 or more are left out, since the invoice is only 100.
        if (c.stored >= 100)
            continue;
        SCOPED_TRACE(c.typed);
        f.dialogs.clear();
        const double before = f.paid(inv);
        WindowFixture::payInDialog(dialog, inv, c.typed);
        if (c.stored == 0) {
            EXPECT_EQ(f.dialogs.messages(), QStringList{cents});
            EXPECT_FALSE(dialog.paid());
            EXPECT_EQ(f.paid(inv), before);
        } else {
            ASSERT_EQ(f.dialogs.messages(), QStringList());
            // Each payment adds its amount, rounded half away from zero to cents: 12.34, then
            // 12.3, gives 24.64, then 34.69, then 35.69.
            EXPECT_EQ(f.paid(inv), core::RoundHalfAway(2, before + c.stored));
        }
    }
    EXPECT_EQ(f.brokenInvariants(), "");
}

// A payment's number the database's code page cannot hold is refused naming the box and the
// characters, before the payment's own checks; nothing is saved and the entry stays open.
TEST(PaymentsWindow, TextTheDatabaseCannotHoldIsRefusedNamingTheBox)
{
    WindowFixture f;
    auto w = f.open();
    f.type(*w, "10.04.2024", "", "100");
    // Enters Cyrillic letters, which Windows-1257 lacks; the refusal lists each such character,
    // separated by spaces.
    testsupport::typeText(child<QLineEdit>(w.get(), "NUMURS"), QStringLiteral("Счёт 7"));
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Laukā \"Apmaksas Nr.\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
                           "(Windows-1257): С ч ё т !!!"}));
    // The window stays in New and nothing is stored.
    EXPECT_EQ(w->mode(), To_apmaksEdit::Mode::New);
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
}
