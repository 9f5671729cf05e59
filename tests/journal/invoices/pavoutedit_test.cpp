/*
 * Tests the invoice window and the invoice rules behind it against a test database: numbering from
 * a stored counter, header and line checks that name the box they refuse, amount and percent
 * bounds, locked days, deletes, stale edits made through another connection, filters and sort
 * orders, and invoicing from the journal. Most tests build an InvoiceWindowFixture and add rows
 * through it. They commit those rows with retaining so a window opened afterwards reads them, then
 * drive the window through its click handlers or through simulated typing. Dialogs go to a
 * recorder, so each test compares the recorded texts and then counts or reads rows to show what
 * was or was not written. Several checks are also called directly as journal functions, without a
 * window.
 */
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsedit.h"
#include "journal/invoices/pavoutdati.h"
#include "journal/invoices/pavoutedit.h"
#include "journal/invoices/pavoutfiltrs.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/child.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/lockeddayedits.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/tempregistry.h"
#include "tests/support/typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using testsupport::child;

namespace {

// An invoice window on a client with a contract and a case; invoices added by the tests.
struct InvoiceWindowFixture : SessionFixture
{
    // Each test gets one client with a contract and a case; the client's second argument becomes
    // its payment days, which the typed-invoice test sees as a due date of today plus 10.
    InvoiceWindowFixture()
    {
        session.CurrentUserRights = QStringLiteral("08_TTTT,09_TTTT,10_TTTT,27_TTTT");
        client = data.addClient("Egle SIA", 10);
        contract = data.addContract(client, "L-1");
        caseKey = data.addCase(client, "Strīds");
        // Committed with retaining so a window opened later reads these rows while the fixture's
        // transaction stays usable for more inserts.
        data.tran().commitRetaining();
    }

    // Adds a header of the fixture's client, contract and case, dated 3 May 2024 with no discount,
    // and returns its key; an invalid QVariant for paid leaves the paid amount empty, which the
    // selection test relies on.
    int addInvoice(const QString &number, const QVariant &paid = 0.0)
    {
        const int isn = testsupport::addInvoice(tran(),
                                                {.client = client,
                                                 .contract = contract,
                                                 .caseKey = caseKey,
                                                 .day = {2024, 5, 3},
                                                 .number = number,
                                                 .paid = paid,
                                                 .discount = 0});
        tran().commitRetaining();
        return isn;
    }
    // Adds a line priced 100, quantity 1, VAT 21 and the given discount; when entry holds a
    // journal entry key, that entry is marked invoiced and pointed at the new line's key.
    int addLine(int invoice, int service, double discount, const QVariant &entry = {})
    {
        const int isn = data.insert("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, "
                                    "NODOKLIS, ATLAIDE) VALUES (:H, :P, 100, 1, 21, :A) RETURNING "
                                    "ISN",
                                    {{"H", invoice}, {"P", service}, {"A", discount}});
        // An invalid entry (the default) leaves the journal untouched.
        if (entry.isValid())
            data.exec("UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='T', ISPAVOUTDT=:D WHERE ISN=:I",
                      {{"D", isn}, {"I", entry}});
        tran().commitRetaining();
        return isn;
    }
    // The window is shown so focus events, grabs and simulated typing reach its widgets; the
    // caller owns it through the returned pointer.
    std::unique_ptr<To_pavoutEdit> window()
    {
        auto w = std::make_unique<To_pavoutEdit>(session, nullptr);
        w->show();
        return w;
    }
    // A new invoice in `w` for the fixture's client, chosen in its box.
    void newInvoiceOfClient(To_pavoutEdit &w)
    {
        w.BtNewClick();
        auto *clientBox = child<QComboBox>(w, "cmbISKLIENTS");
        clientBox->setCurrentIndex(clientBox->findData(client));
        // activated is emitted by hand because setCurrentIndex alone raises only
        // currentIndexChanged, and the presets of due date, contract and case checked in the
        // typed-invoice test follow the user's pick.
        Q_EMIT clientBox->activated(clientBox->currentIndex());
    }
    // The service chosen in the line's box, as the user picks it.
    void chooseService(To_pavoutEdit &w)
    {
        auto *service = child<QComboBox>(w, "ISPRECE");
        service->setCurrentIndex(service->findData(data.service));
        // Picking the service the same way fills the line's price, which the typed-invoice test
        // reads back as 80.00.
        Q_EMIT service->activated(service->currentIndex());
    }
    // Reads NUMURS from each header row in the data set's current order, so one call checks both a
    // selection and its sort.
    QStringList numbers(To_pavoutEdit &w)
    {
        QStringList out;
        const fb::DataSet &d = w.dati()->O_PAVOUT_HD;
        for (int r = 0; r < d.recordCount(); ++r)
            out << d.text(r, d.fieldIndex("NUMURS"));
        return out;
    }

    testsupport::TempRegistry registry;
    // The recorder keeps every dialog text; answerYes makes a following question be answered Yes,
    // and clear empties what was kept.
    testsupport::RecordingDialogs dialogs;
    InvoiceData data{session};
    // Keys of the fixture's client, contract and case, set once in the constructor.
    int client = 0, contract = 0, caseKey = 0;
};

TEST(InvoiceNumbering, NewNumbersAndTheCounterAfterTheNumberField)
{
    int next = 7;
    // The counter's value is returned and the counter moves on at once: with a series it is padded
    // to six digits (7 gives 000007), without one it is plain (8 gives 8).
    EXPECT_EQ(journal::newInvoiceNumber(next, "RK"), "000007");
    EXPECT_EQ(next, 8);
    EXPECT_EQ(journal::newInvoiceNumber(next, ""), "8");
    // A value of more than six digits is not cut: 1234567 stays as it is.
    next = 1234567;
    EXPECT_EQ(journal::newInvoiceNumber(next, "RK"), "1234567");

    // The counter after a number is the digits it ends in plus one (000123 gives 124, A-17 gives
    // 18); a number not ending in digits, an empty one, or eleven nines leaves the current
    // counter, here 5.
    const struct
    {
        const char *number;
        int after;
    } cases[] = {{"000123", 124}, {"A-17", 18}, {"12B", 5}, {"", 5}, {"RK", 5}, {"99999999999", 5}};
    for (const auto &c : cases)
        EXPECT_EQ(journal::counterAfterNumber(c.number, 5), c.after) << c.number;
}

TEST(InvoiceWindow, NewInvoiceTakesTheCounterAndACancelKeepsItMoving)
{
    InvoiceWindowFixture f;
    {
        // The registry is scoped so it is closed before the window opens and reads counter 7 and
        // series RK.
        platform::Registry reg;
        reg.openKey("Software\\OSTRELM\\Corvantis\\o_pavout", true);
        reg.writeInteger("TekPZNr", 7);
        reg.writeString("Serija", "RK");
    }
    auto w = f.window();
    // The new invoice takes 000007 and the counter is already 8, before anything is saved.
    w->BtNewClick();
    EXPECT_EQ(child<QLineEdit>(*w, "NUMURS")->text(), "000007");
    EXPECT_EQ(w->nextInvoiceNumber(), 8);
    QFocusEvent enter(QEvent::FocusIn); // entering the grid cancels
    QApplication::sendEvent(w->invoiceGrid(), &enter);
    // No invoice exists, so the edit does nothing and the window is not editing the header.
    w->BtEditClick(); // nothing to edit: the list is empty
    EXPECT_FALSE(w->editingHeader());
    // The cancelled number is not handed back: the next new invoice gets 000008.
    w->BtNewClick();
    EXPECT_EQ(child<QLineEdit>(*w, "NUMURS")->text(), "000008");
    child<QLineEdit>(*w, "NUMURS")->setText("000123");
    // Leaving the number box after typing 000123 moves the counter past it, to 124.
    w->NUMURSExit();
    EXPECT_EQ(w->nextInvoiceNumber(), 124);
}

TEST(InvoiceWindow, HeaderChecksInOrder)
{
    InvoiceWindowFixture f;
    const int otherClient = f.data.addClient("Cits");
    const int otherContract = f.data.addContract(otherClient, "C-1");
    // A row with FLAG 'T' locks 1 February 2024, so only that date meets the locked-day refusal.
    f.data.exec("INSERT INTO O_DIENAS (DATUMS, FLAG) VALUES ('2024-02-01', 'T')");
    f.tran().commitRetaining();
    // ok passes every check; each case changes one field of a copy and expects its refusal's
    // message and box, the box after the @.
    const journal::InvoiceHeaderInput ok{{2024, 5, 3}, "7", f.client, f.contract, f.caseKey};
    auto with = [&](auto change) {
        journal::InvoiceHeaderInput h = ok;
        change(h);
        const auto r = journal::checkInvoiceHeader(f.session, h);
        return r ? r->message + " @" + r->field : QString("ok");
    };
    using H = journal::InvoiceHeaderInput;
    EXPECT_EQ(with([](H &) {}), "ok");
    // 1 January 1900 is the earliest date accepted; 31 December 1899 is refused.
    EXPECT_EQ(with([](H &h) { h.date = QDate(1900, 1, 1); }), "ok");
    EXPECT_EQ(with([](H &h) { h.contract = 1, h.caseKey = 1; }), "ok");
    EXPECT_EQ(with([](H &h) { h.date = QDate(); }), "Nav ievadīts pavadzīmes datums !!! @dtDatums");
    EXPECT_EQ(with([](H &h) { h.date = QDate(1899, 12, 31); }),
              "Datums nevar būt mazāks par 01.01.1900 !!! @dtDatums");
    EXPECT_EQ(with([](H &h) { h.date = QDate(2024, 2, 1); }),
              "Datums ir bloķēts, labošanu izdarīt nedrīkst !!! @dtDatums");
    EXPECT_EQ(with([](H &h) { h.number.clear(); }), "Nav ievadīts rēķina numurs !!! @NUMURS");
    EXPECT_EQ(with([](H &h) { h.client = 0; }), "Nav izvēlēts klients !!! @btKlients");
    EXPECT_EQ(with([](H &h) { h.contract = 0; }), "Nav izvēlēts līgums !!! @ISLIGUMS");
    // A contract of another client is refused with the same message as no contract at all.
    EXPECT_EQ(with([&](H &h) { h.contract = otherContract; }), "Nav izvēlēts līgums !!! @ISLIGUMS");
    EXPECT_EQ(with([](H &h) { h.caseKey = 0; }), "Nav izvēlēta lieta !!! @ISLIETA");
}

// An invoice header of a locked day is neither changed nor moved out of it, the date typed as a
// user types it.
TEST(InvoiceWindow, AHeaderOfALockedDayIsNeitherChangedNorMoved)
{
    // Each case gets a fresh fixture and window, so the stored invoice and the locked day are the
    // same for every case.
    for (const auto &c : testsupport::lockedDayEdits({2024, 5, 3}, "06052024")) {
        SCOPED_TRACE(c.what);
        InvoiceWindowFixture f;
        const int isn = f.addInvoice("RK1");
        // The invoice's own day, 3 May, is locked after the invoice is stored, so any change the
        // case makes, a typed date or another number, must be refused.
        f.data.exec("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, '2024-05-03', 'T')");
        f.tran().commitRetaining();
        auto w = f.window();
        ASSERT_EQ(w->currentInvoice(), isn);
        w->BtEditClick();
        if (!c.newDay.isEmpty())
            testsupport::typeDate(w->dateEdit(), c.newDay);
        if (c.otherChange)
            child<QLineEdit>(*w, "NUMURS")->setText("RK2");
        w->BtSaveClick();
        // One refusal with the case's message, the header still in editing, and the stored row
        // still dated 3 May with number RK1.
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.message});
        EXPECT_TRUE(w->editingHeader());
        EXPECT_EQ(f.count("O_PAVOUT_HD", "DATUMS='2024-05-03' AND NUMURS='RK1'"), 1);
    }
}

TEST(InvoiceWindow, TypedInvoiceGetsItsLinesAndTotals)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    InvoiceWindowFixture f;
    auto w = f.window();
    f.newInvoiceOfClient(*w);
    // The client's payment days, contract and case are preset.
    EXPECT_EQ(w->dueEdit()->date(), QDate::currentDate().addDays(10));
    EXPECT_EQ(child<QComboBox>(*w, "ISLIGUMS")->currentData().toInt(), f.contract);
    EXPECT_EQ(child<QComboBox>(*w, "ISLIETA")->currentData().toInt(), f.caseKey);
    // Without a date of its own the header would not pass the date check.
    w->dateEdit()->setDate(QDate(2024, 5, 3));
    w->BtSaveClick();
    ASSERT_TRUE(f.dialogs.texts().isEmpty()) << f.dialogs.texts().join("\n").toStdString();
    // With an empty temporary registry and no series the counter gives a plain 0, and discount and
    // paid amount start at 0.
    EXPECT_EQ(f.count("O_PAVOUT_HD", "NUMURS='0' AND ATLAIDE=0 AND APMAKS_SUM=0"), 1);
    // The first audit record's first three '|' fields are J, the number 0 and the header table.
    EXPECT_EQ(f.audit().value(0).section('|', 0, 2), "J|0|O_PAVOUT_HD");
    // Dated outside the selection? No: the selection spans everything; the lines page is next.
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    // Saving a new header moves to the lines page and starts a line at once.
    ASSERT_TRUE(w->editingLine());

    f.chooseService(*w);
    // Choosing the service fills its price 80, shown with two decimals in the C locale.
    EXPECT_EQ(child<QLineEdit>(*w, "CENA")->text(), "80.00");
    // A duration of 1:30 is stored as quantity 1.5, as the check on DAUDZUMS below shows.
    w->durationEdit()->setText("1:30");
    w->serviceDateEdit()->setDate(QDate(2024, 5, 2));
    w->BtSavePRClick();
    ASSERT_TRUE(f.dialogs.texts().isEmpty()) << f.dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(f.count("O_PAVOUT_DT",
                      "DAUDZUMS=1.5 AND CENA=80 AND NODOKLIS=21 AND ATLAIDE=0 AND "
                      "KOMENTARS='Konsultācija' AND PAKALP_DAT='2024-05-02'"),
              1);
    // The line's audit record names its invoice's number.
    EXPECT_EQ(f.audit().value(1).section('|', 0, 2), "J|0|O_PAVOUT_DT");
    // 1.5 * 80 = 120, plus 21 % VAT is 145.20, right-aligned to ten characters.
    EXPECT_EQ(child<QLabel>(*w, "shKopa")->text(), "    145.20");
    auto *m = w->lineGrid()->model();
    // The line grid shows the quantity back as a duration and the line's sum with VAT.
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "1:30");
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "145.20");
}

TEST(InvoiceWindow, LinePriceWithMoreDecimalsThanShownIsStoredAsItIs)
{
    InvoiceWindowFixture f;
    // A three-decimal price: stored as shown with two decimals, ten hours would come to 26.70 or
    // 26.80, not 26.75.
    f.data.exec("UPDATE N_PRECE SET PARDCENA1=2.675 WHERE ISN=:S", {{"S", f.data.service}});
    f.tran().commitRetaining();
    auto w = f.window();
    w->BtNewClick();
    auto *clientBox = child<QComboBox>(*w, "cmbISKLIENTS");
    clientBox->setCurrentIndex(clientBox->findData(f.client));
    Q_EMIT clientBox->activated(clientBox->currentIndex());
    w->dateEdit()->setDate(QDate(2024, 5, 3));
    w->BtSaveClick();
    ASSERT_TRUE(w->editingLine());
    auto *service = child<QComboBox>(*w, "ISPRECE");
    service->setCurrentIndex(service->findData(f.data.service));
    Q_EMIT service->activated(service->currentIndex());
    w->durationEdit()->setText("10:00");
    w->serviceDateEdit()->setDate(QDate(2024, 5, 2));
    w->BtSavePRClick();
    ASSERT_TRUE(f.dialogs.texts().isEmpty()) << f.dialogs.texts().join("\n").toStdString();
    // 10:00 means quantity 10, and 10 * 2.675 = 26.75 shows the third decimal kept; the tolerance
    // absorbs floating error.
    EXPECT_EQ(f.count("O_PAVOUT_DT", "DAUDZUMS=10 AND ABS(CENA*DAUDZUMS-26.75)<0.000001"), 1);
}

TEST(InvoiceWindow, LineAndHeaderNumbersAreBoundedAndTheTotalStaysAnAmount)
{
    InvoiceWindowFixture f;
    const int isn = f.addInvoice("RK1");
    // A line of 5 * 10^12 already: a second as large takes the total past the amount range.
    f.data.insert("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, "
                  "ATLAIDE) VALUES (:H, :P, 5000000000000, 1, 0, 0) RETURNING ISN",
                  {{"H", isn}, {"P", f.data.service}});
    f.tran().commitRetaining();
    auto w = f.window();
    ASSERT_EQ(w->currentInvoice(), isn);
    // The lines page is made current before a new line is started on it.
    w->pages()->setCurrentIndex(1);
    w->BtNewPRClick();
    ASSERT_TRUE(w->editingLine());
    auto *service = child<QComboBox>(*w, "ISPRECE");
    service->setCurrentIndex(service->findData(f.data.service));
    Q_EMIT service->activated(service->currentIndex());
    w->durationEdit()->setText("1:00");
    // Both amount refusals end with the same range, plus or minus 9 999 999 999 999,99, written
    // with a comma.
    const QString range = " jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!";
    // Duration is bounded to plus or minus 1 000 000 hours and the percent to -100..1000; text
    // that is not a plain decimal, such as 0x10 or abc, gets the same message as a value past the
    // bound.
    const QString hours = "Nekorekta vērtība laukā \"Ilgums\": ilgumam (stundās) jābūt skaitlim no "
                          "-1 000 000 līdz 1 000 000 !!!";
    const QString discount = "Nekorekta vērtība laukā \"Piec(+)/Atlaide(-)\": procentiem jābūt "
                             "skaitlim no -100 līdz 1000 !!!";
    // Worked: 9 999 999 999 999 * 1.21 is about 12.1 * 10^12, past the line range; 4.5 * 10^12 *
    // 1.21 = 5.445 * 10^12 fits as a line, but beside the stored 5 * 10^12 the invoice reaches
    // 10.445 * 10^12.
    const struct
    {
        const char *box;
        QString typed;
        QString message;
    } lineCases[] = {
            {"edIlgums", "1e13", hours},
            {"edIlgums", QString(30, QLatin1Char('9')), hours},
            {"edIlgums", "abc", hours},
            {"ATLAIDE", "1e13", discount},
            {"ATLAIDE", "1e308", discount},
            {"ATLAIDE", "0x10", discount},
            {"CENA", "abc", "Nekorekta vērtība laukā \"Cena bez PVN\": jābūt skaitlim !!!"},
            // 9 999 999 999 999 with 21 % VAT
            {"CENA", "9999999999999", "Rindas summa nav pieļaujama: tai" + range},
            // 4.5 * 10^12 with VAT beside the line of 5 * 10^12
            {"CENA", "4500000000000", "Rēķina kopsumma nav pieļaujama: tai" + range},
    };
    // Each case puts one wrong value into one box and restores the box after, so every save meets
    // exactly one fault.
    for (const auto &c : lineCases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        auto *box = child<QLineEdit>(*w, c.box);
        const QString before = box->text();
        f.dialogs.clear();
        box->clear();
        // keyClicks types as a user does, so the box's own input handling runs before the save's
        // checks.
        QTest::keyClicks(box, c.typed);
        w->BtSavePRClick();
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.message});
        // The line stays in editing after a refusal, so the typed values are not lost.
        EXPECT_TRUE(w->editingLine());
        box->setText(before);
    }
    // None of the refused saves wrote a line.
    EXPECT_EQ(f.count("O_PAVOUT_DT"), 1);
    f.dialogs.clear();
    // With every box restored, price 80 for 1:00 gives 96.80, which fits beside the large line,
    // and the line is stored.
    w->BtSavePRClick();
    ASSERT_TRUE(f.dialogs.texts().isEmpty()) << f.dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(f.count("O_PAVOUT_DT"), 2);

    // The header's discount reaches every service line, so it may not take the total past it.
    w->pages()->setCurrentIndex(0);
    // Editing the header on page 0: a discount of 999 % would multiply the 5 * 10^12 line by
    // 10.99, about 54.95 * 10^12.
    w->BtEditClick();
    auto *headerDiscount = child<QLineEdit>(*w, "edATLAIDE");
    for (const auto &[typed, message] :
         {std::pair{"1e308",
                    QString("Nekorekta vērtība laukā \"Atlaide\": procentiem jābūt "
                            "skaitlim no -100 līdz 1000 !!!")},
          {"0x10",
           QString("Nekorekta vērtība laukā \"Atlaide\": procentiem jābūt skaitlim no -100 "
                   "līdz 1000 !!!")},
          {"999", "Rēķina kopsumma nav pieļaujama: tai" + range}}) {
        SCOPED_TRACE(typed);
        f.dialogs.clear();
        headerDiscount->clear();
        QTest::keyClicks(headerDiscount, QString::fromLatin1(typed));
        w->BtSaveClick();
        EXPECT_EQ(f.dialogs.messages(), QStringList{message});
    }
    // No refused header save wrote its discount to the header or to any line.
    EXPECT_EQ(f.count("O_PAVOUT_DT", "ATLAIDE<>0"), 0);
    EXPECT_EQ(f.count("O_PAVOUT_HD", "ATLAIDE<>0"), 0);
}

TEST(InvoiceWindow, DiscountChangeReachesServiceLinesAndKeepsALaterPayment)
{
    InvoiceWindowFixture f;
    const int isn = f.addInvoice("RK1");
    // A service line at -5 % and an expense line at 0 %, each priced 100 with quantity 1.
    const int serviceLine = f.addLine(isn, f.data.service, -5);
    const int expenseLine = f.addLine(isn, f.data.expense, 0);
    auto w = f.window();
    ASSERT_EQ(w->currentInvoice(), isn);
    w->BtEditClick();
    // Another workstation takes a payment meanwhile.
    {
        // A second connection commits the payment while the window edits, so the window's loaded
        // row no longer matches the stored one.
        fb::Database other(f.session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction t(other);
        t.start();
        fb::Query(t,
                  fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_SUM=50 WHERE ISN=") + QString::number(isn))
                .exec();
        t.commit();
    }
    // -10 replaces the service line's own -5; the expense line does not follow the header's
    // discount.
    child<QLineEdit>(*w, "edATLAIDE")->setText("-10");
    w->BtSaveClick();
    ASSERT_TRUE(f.dialogs.texts().isEmpty()) << f.dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(f.scalar(fb::Sql("SELECT ATLAIDE FROM O_PAVOUT_DT WHERE ISN=")
                       + QString::number(serviceLine))
                      .toDouble(),
              -10);
    EXPECT_EQ(f.scalar(fb::Sql("SELECT ATLAIDE FROM O_PAVOUT_DT WHERE ISN=")
                       + QString::number(expenseLine))
                      .toDouble(),
              0);
    // The save keeps the 50 it never loaded, and a payment changed elsewhere does not make this
    // edit stale, unlike the number change in the stale-header test.
    EXPECT_EQ(f.scalar(fb::Sql("SELECT APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=")
                       + QString::number(isn))
                      .toDouble(),
              50);
    // The totals follow the lines: 100 * 0.9 + 100, with 21 % VAT.
    EXPECT_EQ(
            f.scalar(fb::Sql("SELECT KOPSUMMA FROM O_PAVOUT_HD WHERE ISN=") + QString::number(isn))
                    .toDouble(),
            229.9);
}

// An invoice with a payment is refused before the question, from the list's row, and again from
// the row as stored, which a payment booked meanwhile elsewhere has changed.
TEST(InvoiceDelete, RefusesNoInvoiceAndAPaidOneFromTheListAndAsStored)
{
    const char *const none = "Nav datu, ko dzēst !!!";
    const char *const paid = "Rēķinu ar apmaksu dzēst nedrīkst !!!";
    // Key 0 means no invoice and is refused whatever the paid value; for a real key any non-zero
    // paid amount, positive or negative, refuses, while empty and 0 pass.
    const struct
    {
        int isn;
        QVariant paid;
        const char *message; // empty: may be deleted
    } cases[] = {
            {0, QVariant(), none},
            {0, 5.0, none},
            {7, QVariant(), ""},
            {7, 0.0, ""},
            {7, 0.01, paid},
            {7, -3.0, paid},
    };
    for (const auto &c : cases) {
        const auto refusal = journal::checkInvoiceDelete(c.isn, c.paid);
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message))
                << c.isn << " " << c.paid.toString().toStdString();
    }

    InvoiceWindowFixture f;
    const int paidLater = f.addInvoice("P-1");
    const int open = f.addInvoice("U-1");
    f.tran().commitRetaining();
    // The payment is committed from another connection, so only a read of the stored row can see
    // it.
    f.commitElsewhere("UPDATE O_PAVOUT_HD SET APMAKS_SUM=10 WHERE ISN=:ISN", {{"ISN", paidLater}});
    const auto message = [&f](int isn) {
        const auto refusal = journal::deleteInvoiceHeader(f.session, isn);
        return refusal ? refusal->message : QString();
    };
    EXPECT_EQ(message(paidLater), QString::fromUtf8(paid));
    // A key that does not exist gets the no-data refusal, not a database error.
    EXPECT_EQ(message(open + 1000), QString::fromUtf8(none));
    EXPECT_EQ(message(open), QString());
    // Only the open invoice goes, leaving one delete record in O_OPERACIJAS.
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 1);
    EXPECT_EQ(f.count("O_OPERACIJAS", "TAUSTINS='D'"), 1);
}

TEST(InvoiceWindow, DeletesRefusePaidAndFilledInvoicesAndLineDeletesReleaseEntries)
{
    InvoiceWindowFixture f;
    const int paid = f.addInvoice("P-1", 10.0);
    const int filled = f.addInvoice("F-1");
    const int entry
            = f.data.addEntry({.client = f.client, .caseKey = f.caseKey, .contract = f.contract});
    const int line = f.addLine(filled, f.data.service, 0, entry);
    auto w = f.window();

    // locate makes the row current, as a click in the list would.
    ASSERT_TRUE(w->dati()->O_PAVOUT_HD.locate("ISN", paid));
    // The paid invoice is refused before any question, so no Yes is set for it.
    w->BtDeleteClick();
    ASSERT_TRUE(w->dati()->O_PAVOUT_HD.locate("ISN", filled));
    f.dialogs.answerYes();
    // The filled invoice passes the question, then its delete fails while it still has a line;
    // that message is the third recorded.
    w->BtDeleteClick();
    EXPECT_EQ(f.dialogs.texts(),
              (QStringList{"Rēķinu ar apmaksu dzēst nedrīkst !!!",
                           "Vai tiešām vēlaties dzēst rēķinu ?",
                           "Dzēst nevar - Iespējams, ka nav izdzēsts rēķina saturs !!!"}));
    // Both headers remain and no delete record is written.
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 2);
    EXPECT_EQ(f.count("O_OPERACIJAS", "TAUSTINS='D'"), 0);

    // The line first: its entry is released, its line key kept.
    ASSERT_TRUE(w->dati()->O_PAVOUT_HD.locate("ISN", filled));
    w->pages()->setCurrentIndex(1);
    ASSERT_EQ(w->dati()->O_PAVOUT_DT.recordCount(), 1);
    f.dialogs.clear();
    f.dialogs.answerYes();
    w->BtDeletePRClick();
    EXPECT_EQ(f.count("O_PAVOUT_DT"), 0);
    // Deleting the line sets the entry's invoiced flag back to F but leaves ISPAVOUTDT holding the
    // deleted line's key.
    EXPECT_EQ(f.count("O_ZURNALS",
                      QStringLiteral("REKINS_IZRAKSTITS='F' AND ISPAVOUTDT=%1").arg(line)),
              1);
    w->pages()->setCurrentIndex(0);
    ASSERT_TRUE(w->dati()->O_PAVOUT_HD.locate("ISN", filled));
    f.dialogs.answerYes();
    // With no lines left the same delete now goes through.
    w->BtDeleteClick();
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 1);
    EXPECT_EQ(f.count("O_OPERACIJAS", "TAUSTINS='D' AND BAZE='O_PAVOUT_HD'"), 1);
    // Read as committed, so the delete does not rest on an open transaction.
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 1);
}

TEST(InvoiceWindow, SelectionByNumberPaymentStateAndClient)
{
    InvoiceWindowFixture f;
    f.addInvoice("000012");
    f.addInvoice("12");
    f.addInvoice("O'1");
    // An invalid QVariant stores no paid amount.
    f.addInvoice("NULL-PAID", QVariant());
    const int other = f.data.addClient("Cits");
    // The plain 12 is moved to another client for the client filter.
    f.data.exec("UPDATE O_PAVOUT_HD SET ISKLIENTS=:K WHERE NUMURS='12'", {{"K", other}});
    f.tran().commitRetaining();
    auto w = f.window();
    // Builds conditions from a filter, reopens the list with them ordered by number, and returns
    // the numbers shown.
    auto numbers = [&](const QString &number, int paid = 0, int client = 0) {
        journal::InvoiceFilter filter;
        filter.number = number;
        filter.paid = paid;
        filter.client = client;
        const auto c = journal::invoiceConditions(filter);
        w->dati()->openInvoices(c.sql, c.values, "O_PAVOUT_HD.NUMURS");
        return f.numbers(*w).join(',');
    };
    // The number is matched whole: 12 does not find 000012.
    EXPECT_EQ(numbers("12"), "12");
    // The number is bound as a value: a quote is matched as text, and text shaped like SQL finds
    // nothing.
    EXPECT_EQ(numbers("O'1"), "O'1");
    EXPECT_EQ(numbers("' OR 1=1 --"), "");
    // Without lines every total is 0: paid, except the one whose paid amount is empty.
    EXPECT_EQ(numbers("", 1), "");
    // Neither payment filter lists the invoice with an empty paid amount; the rest sort as text,
    // so 000012 comes before 12.
    EXPECT_EQ(numbers("", 2), "000012,12,O'1");
    EXPECT_EQ(numbers("", 0, other), "12");
    // A column header click gives that column's order, the date newest first, and text that is no
    // known order is not allowed.
    EXPECT_EQ(journal::invoiceSortOrders().click("KLIENTS")->order, "N_KLIENTS.GNOS");
    EXPECT_EQ(journal::invoiceSortOrders().click("DATUMS")->order, "O_PAVOUT_HD.DATUMS DESCENDING");
    EXPECT_FALSE(journal::invoiceSortOrders().allows("1; DROP TABLE X"));
}

TEST(InvoiceSort, TheSelectsTakeOnlyTheTablesOrders)
{
    const fb::Sql conditions = fb::Sql(" AND O_PAVOUT_HD.NUMURS = :NUMURS ");
    const QString headers = To_pavoutDati::invoiceSelectSql(conditions, QString()).text();
    const QString lines = To_pavoutDati::lineSelectSql(QString()).text();
    // Without an order the header select has no ORDER BY, while lines are still ordered by key.
    EXPECT_FALSE(headers.contains("ORDER BY"));
    EXPECT_TRUE(lines.endsWith(" ORDER BY O_PAVOUT_DT.ISN "));
    // An order is taken only whole: an added statement, a column not among the orders, or a known
    // order in lower case each leave both selects as they were.
    const QString bad[] = {"O_PAVOUT_HD.NUMURS; DELETE FROM O_PAVOUT_HD",
                           "O_PAVOUT_HD.KOMENTARS",
                           "n_klients.gnos"};
    for (const QString &order : bad) {
        EXPECT_EQ(To_pavoutDati::invoiceSelectSql(conditions, order).text(), headers)
                << order.toStdString();
        EXPECT_EQ(To_pavoutDati::lineSelectSql(order).text(), lines) << order.toStdString();
    }
    // A known order is appended after a single space.
    EXPECT_EQ(To_pavoutDati::invoiceSelectSql(conditions, "N_KLIENTS.GNOS").text(),
              headers + " ORDER BY N_KLIENTS.GNOS");
    EXPECT_TRUE(To_pavoutDati::lineSelectSql("CENA").text().endsWith(" ORDER BY CENA"));
}

TEST(InvoiceWindow, ListAndFilterLookAsTheUserSeesThem)
{
    InvoiceWindowFixture f;
    const int isn = f.addInvoice("RK57");
    f.addLine(isn, f.data.service, 0);
    f.data.exec(fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_LIDZ='2024-05-10' WHERE ISN=")
                + QString::number(isn));
    f.addInvoice("RK58", 121.0);
    auto w = f.window();
    w->resize(1000, 600);
    // Screenshots are saved only when the variable names a folder; the checks below run either
    // way.
    const QString dir = qEnvironmentVariable("CORVANTIS_SHOTS");
    if (!dir.isEmpty()) {
        w->grab().save(dir + "/invoices.png");
        w->pages()->setCurrentIndex(1);
        w->grab().save(dir + "/invoice-lines.png");
        w->filtrs()->show();
        w->filtrs()->grab().save(dir + "/invoice-filter.png");
        w->filtrs()->hide();
    }
    auto *m = w->invoiceGrid()->model();
    ASSERT_EQ(m->rowCount(), 2);
    // The third column's caption is read as the header shows it.
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Rēķina Nr.");
    // The first column shows the date day first with dots.
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "03.05.2024");
}

TEST(JournalInvoicing, PopupItemsInvoiceTheChosenEntriesOfTheLastChosenClient)
{
    InvoiceWindowFixture f;
    const int b = f.data.addClient("B klients");
    const int caseB = f.data.addCase(b, "B"), contractB = f.data.addContract(b, "B");
    // Three entries of the fixture's client and one of client B.
    for (int i = 0; i < 3; ++i)
        f.data.addEntry({.client = f.client, .caseKey = f.caseKey, .contract = f.contract});
    const int entryB = f.data.addEntry({.client = b, .caseKey = caseB, .contract = contractB});
    f.tran().commitRetaining();
    To_zurnalsEdit journal(f.session, nullptr);
    // The journal is loaded before its popup is read.
    journal.RefreshJournal(0, false);
    QMenu *popup = journal.popupMenu();
    ASSERT_TRUE(popup);
    // Three items, the second enabled once entries are listed.
    ASSERT_EQ(popup->actions().size(), 3);
    EXPECT_TRUE(popup->actions()[1]->isEnabled());

    // With nothing selected the one-client item only reports that no entries were chosen.
    journal.grid()->clearSelection();
    journal.Veidotrinuvienamklientamarierakstuatlasi1Click();
    EXPECT_EQ(f.dialogs.texts(), QStringList{"Nav izvēlēti ieraksti, ko iekļaut rēķinā !!!"});

    // Rows selected in list order; the B entry is the last chosen.
    const fb::DataSet &d = o_zurnalsDati->O_ZURNALS;
    QItemSelectionModel *sel = journal.grid()->selectionModel();
    int rowB = -1;
    // Every row but B's is selected first, in list order, and B's last, so the last chosen row
    // belongs to B.
    for (int r = 0; r < d.recordCount(); ++r) {
        if (d.value(r, d.fieldIndex("ISN")).toInt() == entryB)
            rowB = r;
        else
            sel->select(journal.grid()->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    sel->select(journal.grid()->model()->index(rowB, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Only B's entry is invoiced: the item takes the client of the last chosen row and that
    // client's chosen entries.
    journal.Veidotrinuvienamklientamarierakstuatlasi1Click();
    EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS='T'"), 1);
    EXPECT_EQ(f.count("O_ZURNALS", QStringLiteral("REKINS_IZRAKSTITS='T' AND ISN=%1").arg(entryB)),
              1);

    // Everyone of the selection, after a Yes.
    f.dialogs.clear();
    f.dialogs.answerYes();
    // One question, then all four chosen entries are invoiced; two headers exist in all, the one
    // made for B above included.
    journal.Veidotrinuvisiematlastajiem1Click();
    EXPECT_EQ(f.dialogs.questions(),
              QStringList{"Vai tiešām vēlaties veidot rēķinus visiem atlasītajiem ?"});
    EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS='T'"), 4);
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 2);
}

} // namespace

TEST(InvoiceWindow, StaleHeaderIsNotSavedOverAnotherWorkstationsChange)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    InvoiceWindowFixture f;
    const int isn = f.addInvoice("RK1");
    auto w = f.window();
    ASSERT_EQ(w->currentInvoice(), isn);
    // Editing starts from the row as loaded; the commit that follows changes its number and
    // comment in the database.
    w->BtEditClick();
    f.commitElsewhere("UPDATE O_PAVOUT_HD SET NUMURS='RK1-B', KOMENTARS='Cits' WHERE ISN=:I",
                      {{"I", isn}});
    child<QLineEdit>(*w, "edATLAIDE")->setText("-10");
    // The save finds the stored row changed, writes nothing and shows the row again.
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{"Šo ierakstu pa to laiku ir mainījusi cita darbstacija, tāpēc izmaiņas "
                          "netika saglabātas. Ieraksts parādīts no jauna; pārbaudiet to un "
                          "saglabājiet vēlreiz."});
    const fb::Sql stored
            = fb::Sql("SELECT NUMURS || '/' || KOMENTARS || '/' || CAST(ATLAIDE AS INTEGER) "
                      "FROM O_PAVOUT_HD WHERE ISN=")
              + QString::number(isn);
    // The stored row keeps the other number and comment, and the discount is still 0.
    EXPECT_EQ(f.committed(stored).toString(), "RK1-B/Cits/0");
    // Edited afresh: the other workstation's number, the discount typed here.
    EXPECT_EQ(child<QLineEdit>(*w, "NUMURS")->text(), "RK1-B");
    EXPECT_EQ(child<QLineEdit>(*w, "edATLAIDE")->text(), "-10.00");
    // The second save compares with the reloaded row, so it goes through without a new message.
    w->BtSaveClick();
    EXPECT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_EQ(f.committed(stored).toString(), "RK1-B/Cits/-10");
}

// A line changed or deleted by another workstation while edited here: nothing is written over,
// nothing audited; a changed line is edited afresh with what was typed here.
TEST(InvoiceWindow, StaleLineIsNotSavedOverAnotherWorkstationsChange)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    const struct
    {
        const char *elsewhere;
        const char *message;
    } cases[] = {
            {"UPDATE O_PAVOUT_DT SET DAUDZUMS=3, KOMENTARS='Cits' WHERE ISN=:I",
             "Šo ierakstu pa to laiku ir mainījusi cita darbstacija, tāpēc izmaiņas netika "
             "saglabātas. Ieraksts parādīts no jauna; pārbaudiet to un saglabājiet vēlreiz."},
            {"DELETE FROM O_PAVOUT_DT WHERE ISN=:I",
             "Šo ierakstu pa to laiku ir izdzēsusi cita darbstacija, tāpēc izmaiņas netika "
             "saglabātas."},
    };
    // Each case builds its own fixture, so the update case and the delete case share no rows.
    for (const auto &c : cases) {
        InvoiceWindowFixture f;
        const int isn = f.addInvoice("RK1");
        const int line = f.addLine(isn, f.data.service, 0);
        auto w = f.window();
        w->pages()->setCurrentIndex(1);
        ASSERT_EQ(w->dati()->O_PAVOUT_DT.recordCount(), 1);
        w->BtEditPRClick();
        ASSERT_TRUE(w->editingLine());
        // The other change is committed after line editing has started and before the save.
        f.commitElsewhere(fb::SqlTestDoor::of(QString::fromUtf8(c.elsewhere)), {{"I", line}});
        auto *price = child<QLineEdit>(*w, "CENA");
        price->selectAll();
        // selectAll and keyClicks replace the price with 120 as typed.
        QTest::keyClicks(price, "120");
        w->BtSavePRClick();
        EXPECT_EQ(f.dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.elsewhere;
        // Neither case writes a line audit record.
        EXPECT_EQ(f.count("O_OPERACIJAS", "BAZE='O_PAVOUT_DT'"), 0) << c.elsewhere;
        const fb::Sql stored
                = fb::Sql("SELECT CAST(DAUDZUMS AS INTEGER) || '/' || KOMENTARS || '/' || "
                          "CAST(CENA AS INTEGER) FROM O_PAVOUT_DT WHERE ISN=")
                  + QString::number(line);
        // A deleted line ends editing and drops out of the window's lines; there is nothing to
        // show again.
        if (QByteArray(c.elsewhere).startsWith("DELETE")) {
            EXPECT_FALSE(w->editingLine());
            EXPECT_EQ(w->dati()->O_PAVOUT_DT.recordCount(), 0);
            continue;
        }
        EXPECT_EQ(f.committed(stored).toString(), "3/Cits/100");
        // Edited afresh: the other workstation's quantity and text, the price typed here.
        ASSERT_TRUE(w->editingLine());
        // Quantity 3 from the other connection shows as the duration 3:00.
        EXPECT_EQ(w->durationEdit()->text(), "3:00");
        EXPECT_EQ(child<QPlainTextEdit>(*w, "KOMENTARS")->toPlainText(), "Cits");
        EXPECT_EQ(price->text(), "120.00");
        w->BtSavePRClick();
        // The second save passes with no new message and stores the typed price 120.
        EXPECT_EQ(f.dialogs.messages().size(), 1);
        EXPECT_EQ(f.committed(stored).toString(), "3/Cits/120");
    }
}

// The line's and the header's checks, without a window: each refusal names the box it is about.
TEST(InvoiceChecks, LineAndHeaderChecksNameTheirBox)
{
    InvoiceWindowFixture f;
    const int invoice = f.addInvoice("RK1");
    // A line of 5 * 10^12 already: the invoice's total is near the amount range.
    const int big = f.data.insert("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, "
                                  "NODOKLIS, ATLAIDE) VALUES (:H, :P, 5000000000000, 1, 0, 0) "
                                  "RETURNING ISN",
                                  {{"H", invoice}, {"P", f.data.service}});
    f.tran().commitRetaining();
    const QString range = " jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!";
    const QString percent = "Nekorekta vērtība laukā \"Piec(+)/Atlaide(-)\": procentiem jābūt "
                            "skaitlim no -100 līdz 1000 !!!";
    using Numbers = journal::InvoiceLineNumbers;
    // Worked: 9 999 999 999 999 at 1.5 hours with VAT is about 18.15 * 10^12 for the line; 4 *
    // 10^12 at 1.5 hours is 7.26 * 10^12, too much beside the 5 * 10^12 line but fine when it
    // replaces that line; an empty duration " : " keeps the quantity and passes.
    const struct
    {
        const char *what;
        std::function<void(Numbers &)> change;
        QString refusal; // "message @field", empty when it passes
    } numberCases[] = {
            {"as typed", [](Numbers &) {}, {}},
            {"an empty duration keeps the quantity", [](Numbers &l) { l.duration = " : "; }, {}},
            {"duration",
             [](Numbers &l) { l.duration = "1e13"; },
             "Nekorekta vērtība laukā \"Ilgums\": ilgumam (stundās) jābūt skaitlim no "
             "-1 000 000 līdz 1 000 000 !!! @edIlgums"},
            {"a counted quantity",
             [](Numbers &l) {
                 // When counted, the box holds a quantity, the message uses its caption, and 2 000
                 // 000 is past the bound of 1 000 000.
                 l.counted = true;
                 l.durationCaption = "Daudzums";
                 l.duration = "2000000";
             },
             "Nekorekta vērtība laukā \"Daudzums\": daudzumam jābūt skaitlim no -1 000 000 līdz "
             "1 000 000 !!! @edIlgums"},
            {"percent", [](Numbers &l) { l.discount.reset(); }, percent + " @ATLAIDE"},
            {"percent out of bounds",
             [](Numbers &l) { l.discount = 1000.01; },
             percent + " @ATLAIDE"},
            {"price",
             [](Numbers &l) { l.price.reset(); },
             "Nekorekta vērtība laukā \"Cena bez PVN\": jābūt skaitlim !!! @CENA"},
            {"price no amount",
             [](Numbers &l) { l.price = 1e13; },
             "Nekorekta summa: tai" + range + " @CENA"},
            {"the line's sum with VAT",
             [](Numbers &l) { l.price = 9999999999999; },
             "Rindas summa nav pieļaujama: tai" + range + " @edIlgums"},
            {"the invoice's total beside the large line",
             [](Numbers &l) { l.price = 4000000000000; },
             "Rēķina kopsumma nav pieļaujama: tai" + range + " @edIlgums"},
            {"the large line itself, edited",
             [&](Numbers &l) {
                 // Editing the large line itself: its old 5 * 10^12 is left out, so 7.26 * 10^12
                 // is the whole total.
                 l.line = big;
                 l.price = 4000000000000;
             },
             {}},
    };
    // A refusal is shown as message @field, a pass as an empty string.
    const auto shown = [](const std::optional<core::Refusal> &r) {
        return r ? r->message + " @" + r->field : QString();
    };
    for (const auto &c : numberCases) {
        SCOPED_TRACE(c.what);
        Numbers l{invoice, 0, false, "Ilgums", "1:30", 1, 21, 0.0, 80.0};
        c.change(l);
        EXPECT_EQ(shown(journal::checkInvoiceLineNumbers(f.session, l)), c.refusal);
    }

    // Then what the line holds, its boxes stored.
    const struct
    {
        journal::InvoiceLineValues line;
        QString refusal;
    } lineCases[] = {
            {{f.data.service, 1.5, 80.0}, {}},
            {{f.data.service, 1.5, std::nullopt}, {}},
            {{0, 0, 1e13}, "Nav izvēlēts pakalpojums !!! @ISPRECE"},
            {{f.data.service, 0, 1e13}, "Nav ievadīts ilgums/daudzums !!! @edIlgums"},
            {{f.data.service, 1, 1e13}, "Nekorekta summa: tai" + range + " @CENA"},
    };
    // Checks run service, then quantity, then price: a missing service is named even with a price
    // of 10^13, and a missing price passes this check.
    for (const auto &c : lineCases)
        EXPECT_EQ(shown(journal::checkInvoiceLine(c.line)), c.refusal) << c.refusal.toStdString();

    // The header's discount reaches every service line of a saved invoice.
    using Header = journal::InvoiceHeaderNumbers;
    const QString headerPercent = "Nekorekta vērtība laukā \"Atlaide\": procentiem jābūt "
                                  "skaitlim no -100 līdz 1000 !!! @edATLAIDE";
    // With the flag true an empty paid amount is refused, with it false it passes; when the second
    // number equals the discount, 999 and 999, nothing is checked against the total.
    const struct
    {
        Header header;
        QString refusal;
    } headerCases[] = {
            {{invoice, 0, 10.0, true, 0.0}, {}},
            {{invoice, 0, std::nullopt, true, 0.0}, headerPercent},
            {{invoice, 0, -100.5, true, 0.0}, headerPercent},
            {{invoice, 0, 0.0, true, std::nullopt},
             "Nekorekta vērtība laukā \"Summa\": jābūt skaitlim !!! @APMAKS_SUM"},
            {{invoice, 0, 0.0, false, std::nullopt}, {}},
            {{invoice, 0, 999.0, false, 0.0},
             "Rēķina kopsumma nav pieļaujama: tai" + range + " @edATLAIDE"},
            // Unchanged, or a new header without lines: no total to keep.
            {{invoice, 999, 999.0, false, 0.0}, {}},
            {{0, 0, 999.0, false, 0.0}, {}},
    };
    // -100.5 is just below the lowest percent; 999 % on the 5 * 10^12 line with 0 % VAT gives
    // about 54.95 * 10^12.
    for (const auto &c : headerCases)
        EXPECT_EQ(shown(journal::checkInvoiceHeaderNumbers(f.session, c.header)), c.refusal)
                << c.refusal.toStdString();
}

// A new line the database refuses is posted again, and once more; the third refusal reaches the
// caller with the line still new and nothing of it written.
TEST(InvoiceLineSave, ANewLineIsTriedThreeTimes)
{
    InvoiceWindowFixture f;
    const int invoice = f.addInvoice("RK1");
    // An exception for the trigger to raise, and a sequence that counts the inserts tried.
    f.data.exec("CREATE EXCEPTION E_NOT_YET 'Not yet'");
    f.data.exec("CREATE SEQUENCE G_TRIES");
    f.tran().commitRetaining();
    // Recreates the trigger so the first tries inserts fail: GEN_ID adds one before the compare,
    // so after RESTART WITH 0 the tries count 1, 2, 3 and with tries 2 the third insert passes.
    const auto refuseFirst = [&](int tries) {
        f.data.exec(fb::SqlTestDoor::of(
                QStringLiteral("CREATE OR ALTER TRIGGER T_NOT_YET FOR O_PAVOUT_DT BEFORE "
                               "INSERT AS BEGIN IF (GEN_ID(G_TRIES, 1) <= %1) THEN "
                               "EXCEPTION E_NOT_YET; END")
                        .arg(tries)));
        f.data.exec("ALTER SEQUENCE G_TRIES RESTART WITH 0");
        f.tran().commitRetaining();
    };
    // A data object without a window: the save is tested on the data set alone.
    To_pavoutDati dati(f.session);
    fb::DataSet &lines = dati.O_PAVOUT_DT;
    dati.openLines(invoice, QString());
    // Appends a line with its invoice, service and quantity 2, left in insert state for the save.
    const auto newLine = [&] {
        lines.append();
        lines.setValue("ISPAVOUTHD", invoice);
        lines.setValue("ISPRECE", f.data.service);
        lines.setValue("DAUDZUMS", 2.0);
    };
    const QDateTime date(QDate(2024, 5, 3), QTime(0, 0));

    refuseFirst(2);
    newLine();
    // Two refusals then a success: the key is returned, the sequence stands at 3, and one line is
    // stored and audited once.
    const int isn = journal::saveNewInvoiceLine(f.session, lines, "RK1", date);
    EXPECT_GT(isn, 0);
    EXPECT_EQ(f.scalar("SELECT GEN_ID(G_TRIES, 0) FROM RDB$DATABASE").toInt(), 3);
    EXPECT_EQ(f.count("O_PAVOUT_DT", "DAUDZUMS=2"), 1);
    ASSERT_EQ(f.audit().size(), 1);
    // Audit fields 0..3 are J, the invoice number given, the table and the new line's key.
    EXPECT_EQ(f.audit().at(0).section('|', 0, 3), "J|RK1|O_PAVOUT_DT|" + QString::number(isn));

    refuseFirst(3);
    newLine();
    // All three tries refused: the last database error reaches the caller, the line is still being
    // inserted, and nothing new is stored or audited.
    try {
        journal::saveNewInvoiceLine(f.session, lines, "RK1", date);
        ADD_FAILURE() << "saved";
    } catch (const platform::Error &e) {
        EXPECT_TRUE(e.message().contains("Not yet")) << e.message().toStdString();
    }
    EXPECT_EQ(f.scalar("SELECT GEN_ID(G_TRIES, 0) FROM RDB$DATABASE").toInt(), 3);
    EXPECT_EQ(lines.state(), fb::DataSet::State::Insert);
    EXPECT_EQ(f.count("O_PAVOUT_DT"), 1);
    EXPECT_EQ(f.audit().size(), 1);
}

// A number another invoice of the same series has is refused, naming that invoice; the header
// stays as typed. No series and an empty one are alike; an old invoice that old data holds under
// a number twice is still saved when its number is left as it is.
TEST(InvoiceWindow, ANumberAnotherInvoiceOfTheSeriesHasIsRefused)
{
    InvoiceWindowFixture f;
    f.addInvoice("41");
    const int inSeries = f.addInvoice("000041");
    f.data.exec("UPDATE O_PAVOUT_HD SET SERIJA='RK' WHERE ISN=:I", {{"I", inSeries}});
    // The number 41 twice without a series, as old data may hold it.
    const int twice = f.addInvoice("41");
    f.addInvoice("A-41");
    const QString taken = QStringLiteral("jau ir citam rēķinam: 03.05.2024, klients \"Egle SIA\". "
                                         "Ievadiet citu numuru !!!");
    // A number is compared within its series, with blanks at the ends dropped and letter case
    // ignored; 41 in series RK and 000041 without a series are free.
    const struct
    {
        const char *series, *number;
        QString refusal;
    } cases[] = {
            {"", "41", "Rēķina numurs \"41\" " + taken},
            {"RK", "000041", "Rēķina numurs \"000041\" sērijā \"RK\" " + taken},
            {"RK", "41", ""},
            {"", "000041", ""},
            // Blanks at the ends are no part of a number, and its letters are one in any case.
            {"", " 41", "Rēķina numurs \"41\" " + taken},
            {"", "a-41", "Rēķina numurs \"a-41\" " + taken},
            {"", "B-41 ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.series) + "/" + c.number);
        f.dialogs.clear();
        const int before = f.count("O_PAVOUT_HD");
        auto w = f.window();
        // New and save are clicked with the mouse, so the checks run as the user's click runs
        // them.
        QTest::mouseClick(child<QToolButton>(*w, "btNew"), Qt::LeftButton);
        auto *number = child<QLineEdit>(*w, "NUMURS");
        number->clear();
        QTest::keyClicks(number, QString::fromUtf8(c.number));
        auto *series = child<QLineEdit>(*w, "SERIJA");
        series->clear(); // the last invoice's series is offered
        QTest::keyClicks(series, QString::fromUtf8(c.series));
        auto *clientBox = child<QComboBox>(*w, "cmbISKLIENTS");
        clientBox->setCurrentIndex(clientBox->findData(f.client));
        Q_EMIT clientBox->activated(clientBox->currentIndex());
        w->dateEdit()->setDate(QDate(2024, 5, 3));
        QTest::mouseClick(child<QToolButton>(*w, "btSave"), Qt::LeftButton);
        // An accepted case adds one header, which later cases meet: 000041 without a series is
        // stored here and blocks an edit below.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(f.dialogs.messages(), QStringList());
            EXPECT_EQ(f.count("O_PAVOUT_HD"), before + 1);
            continue;
        }
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.refusal});
        EXPECT_EQ(f.count("O_PAVOUT_HD"), before);
        EXPECT_TRUE(w->editingHeader());
        EXPECT_EQ(number->text(), QString::fromUtf8(c.number));
        // No transaction unit is left open after the refusal.
        EXPECT_EQ(f.tran().openUnits(), 0);
    }
    // The trailing blank was dropped when B-41 was stored.
    EXPECT_EQ(f.count("O_PAVOUT_HD", "NUMURS='B-41'"), 1);

    // Edits: the old duplicate keeps its number; another invoice cannot take one in use.
    auto w = f.window();
    // Reloads the list on the invoice, edits its number and discount through the buttons, and
    // returns that save's messages.
    const auto edit = [&](int isn, const QString &number) {
        f.dialogs.clear();
        w->RefreshInvoiceList(isn, true);
        QTest::mouseClick(child<QToolButton>(*w, "btEdit"), Qt::LeftButton);
        auto *box = child<QLineEdit>(*w, "NUMURS");
        box->clear();
        QTest::keyClicks(box, number);
        child<QLineEdit>(*w, "edATLAIDE")->setText("-5");
        QTest::mouseClick(child<QToolButton>(*w, "btSave"), Qt::LeftButton);
        return f.dialogs.messages();
    };
    // twice keeps its duplicate 41 because its own number is unchanged, and the -5 reaches the
    // row.
    EXPECT_EQ(edit(twice, "41"), QStringList());
    EXPECT_EQ(f.count("O_PAVOUT_HD", "NUMURS='41' AND ATLAIDE=-5"), 1);
    EXPECT_EQ(edit(inSeries, "000041"), QStringList());
    // Moving twice to 000041 is refused, since the plain 000041 saved in the loop holds it.
    EXPECT_EQ(edit(twice, "000041"), QStringList{"Rēķina numurs \"000041\" " + taken});
    EXPECT_TRUE(w->editingHeader());
    EXPECT_EQ(f.count("O_PAVOUT_HD", "NUMURS='000041'"), 2) << "the one saved above, and RK's";
}

// Text the database's code page cannot hold is refused in the invoice's header and in its lines,
// naming the box and the characters; nothing is saved and the record stays open.
TEST(InvoiceWindow, TextTheDatabaseCannotHoldIsRefusedNamingTheBox)
{
    // Cyrillic letters are outside Windows-1257; the message lists each refused character, with
    // spaces between.
    const struct
    {
        bool line;
        const char *box;
        QString typed;
        QString message;
    } cases[] = {
            {false,
             "NUMURS",
             "RK-Ж1",
             "Laukā \"Rēķina numurs\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
             "(Windows-1257): Ж !!!"},
            {true,
             "KOMENTARS",
             "Пётр",
             "Laukā \"Komentārs\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
             "(Windows-1257): П ё т р !!!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        InvoiceWindowFixture f;
        auto w = f.window();
        f.newInvoiceOfClient(*w);
        w->dateEdit()->setDate(QDate(2024, 5, 3));
        // For the line case the header is saved first so a line can be edited, with a service and
        // a duration, so only the comment is wrong.
        if (c.line) {
            w->BtSaveClick();
            ASSERT_TRUE(w->editingLine());
            f.chooseService(*w);
            w->durationEdit()->setText("1:00");
        }
        ASSERT_TRUE(f.dialogs.texts().isEmpty()) << f.dialogs.texts().join("\n").toStdString();
        const int headers = f.count("O_PAVOUT_HD");
        // Found by object name, as either a line edit or a plain text edit.
        auto *box = w->findChild<QWidget *>(c.box);
        ASSERT_NE(box, nullptr);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
            plain->clear();
        else
            static_cast<QLineEdit *>(box)->clear();
        // Typed through the widget rather than set, so the box holds the text as the user would
        // enter it.
        testsupport::typeText(box, c.typed);
        if (c.line)
            w->BtSavePRClick();
        else
            w->BtSaveClick();
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.message});
        // The header count stays, no line is written, and the record is still being edited.
        EXPECT_EQ(f.count("O_PAVOUT_HD"), headers);
        EXPECT_EQ(f.count("O_PAVOUT_DT"), 0);
        EXPECT_TRUE(c.line ? w->editingLine() : w->editingHeader());
    }
}
