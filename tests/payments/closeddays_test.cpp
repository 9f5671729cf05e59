/*
 * Runs every write path of the invoice, journal and payment windows, plus the worksheet import,
 * against a day closed in one of two ways. It checks that each path shows only the locked-day
 * refusal and changes nothing. For each pass, ClosedDayFixture seeds one client, three invoices
 * dated on the locked day, one payment, and two journal entries, then commits. state() takes a
 * snapshot summarising those tables. The test then closes the day, either with a row in O_DIENAS
 * or by setting N_ISI.BLOKDIENAS to 10, and commits. It runs the door's work and compares the
 * recorded messages and a fresh snapshot with what it expects.
 */
#include "journal/entries/zurnalsedit.h"
#include "journal/invoices/pavoutdati.h"
#include "journal/invoices/pavoutedit.h"
#include "payments/received/apmaksedit.h"
#include "payments/received/apmaksfiltrs.h"
#include "payments/sheetimport/sheetimport.h"
#include "platform/error.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/builtxls.h"
#include "tests/support/child.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using testsupport::child;
using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

// The day the office closes, in the past of any run: a row of "Periodu bloķēšana" or the last
// 10 days open close it alike.
const QDate lockedDay(2024, 5, 3);

// A journal sheet of one row of work on the locked day, for the fixture's client.
WorkbookSetup lockedDaySheet()
{
    QList<QVariant> title(20, QStringLiteral("Virsraksts"));
    // Cells left unset stay null QVariants; only the indexed columns carry values.
    QList<QVariant> row(20);
    // Column A holds the locked day, so the import's refusal is placed after its row and column A.
    row[0] = lockedDay;
    row[1] = QStringLiteral("Konsultācijas");
    row[2] = QStringLiteral("Konsultācija");
    row[3] = QStringLiteral("Pēteris Ozols");
    row[4] = QStringLiteral("Egle SIA");
    row[5] = QStringLiteral("L-1");
    row[6] = QStringLiteral("Strīds");
    row[8] = QStringLiteral("Tiesas sēde");
    row[9] = QStringLiteral("1h 30 min");
    row[10] = QStringLiteral("1h 30 min");
    row[15] = QStringLiteral("80");
    row[17] = QStringLiteral("21%");
    return {SheetSetup{QStringLiteral("Lapa1"), {title, row}}};
}

// The same locked-day sheet is listed here as a workbook, and the import door builds it again for
// its own file through copyBuiltXls.
const testsupport::ListedWorkbooks workbooks([] { return QList<WorkbookSetup>{lockedDaySheet()}; });

// On the locked day: invoice RK1 of 121,00 (one line), the empty invoice RK2, invoice RK3 paid
// 121,00 by payment M-1, and a journal entry; one entry to invoice of today.
struct ClosedDayFixture : SessionFixture
{
    ClosedDayFixture()
    {
        // The rights are set on the session before any window is built from it, so every window
        // opened by a door sees them.
        session.CurrentUserRights = QStringLiteral("08_TTTT,09_TTTT,10_TTTT,27_TTTT");
        client = data.addClient("Egle SIA", 10);
        contract = data.addContract(client, "L-1");
        caseKey = data.addCase(client, "Strīds");
        // invoice() adds a header dated on the locked day with the given paid amount and no
        // discount. line() adds one line at price 100, quantity 1 and tax 21, which gives the
        // 121,00 total: 100 × 1 × 1.21.
        const auto invoice = [&](const QString &number, double paid) {
            return testsupport::addInvoice(tran(),
                                           {.client = client,
                                            .contract = contract,
                                            .caseKey = caseKey,
                                            .day = lockedDay,
                                            .number = number,
                                            .paid = paid,
                                            .discount = 0});
        };
        const auto line = [&](int invoice) {
            data.exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, "
                      "ATLAIDE) VALUES (:H, :P, 100, 1, 21, 0)",
                      {{"H", invoice}, {"P", data.service}});
        };
        // RK1 and RK3 get one line each and RK2 gets none, so O_PAVOUT_DT holds two rows; the test
        // checks that count after every door.
        rk1 = invoice("RK1", 0);
        line(rk1);
        rk2 = invoice("RK2", 0);
        rk3 = invoice("RK3", 121);
        line(rk3);
        // Payment M-1 of 121 has nothing left over. Its one detail row pays RK3 121, matching the
        // paid amount given to RK3 above.
        payment = data.insert("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, "
                              "SUMMA, PARPALIKUMS) VALUES (:K, 1, :D, 'M-1', 121, 0) RETURNING ISN",
                              {{"K", client}, {"D", lockedDay}});
        data.exec("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA, NUMURS, DATUMS) VALUES "
                  "(:A, :R, 121, 'RK3', :D)",
                  {{"A", payment}, {"R", rk3}, {"D", lockedDay}});
        // Only the first entry's key is kept, for the journal delete door. The second is dated
        // today, for the invoicing door that runs on a locked today.
        entry = data.addEntry(
                {.client = client, .caseKey = caseKey, .contract = contract, .day = lockedDay});
        data.addEntry({.client = client,
                       .caseKey = caseKey,
                       .contract = contract,
                       .day = QDate::currentDate(),
                       .text = "Šodienas darbs"});
        // commitRetaining commits the seeded rows and keeps the same transaction usable for the
        // windows that follow.
        tran().commitRetaining();
    }

    // What the doors must leave as it was.
    QString state()
    {
        // Joins nine figures with '/': invoice header and line counts, the sums of invoice totals
        // and of paid amounts cast to two decimals, payment header and detail counts, journal
        // count, invoiced journal count, and the highest line price. For example, a saved price of
        // 500 would raise MAX(CENA) from 100.
        return scalar("SELECT (SELECT COUNT(*) FROM O_PAVOUT_HD) || '/' || (SELECT COUNT(*) FROM "
                      "O_PAVOUT_DT) || '/' || (SELECT CAST(SUM(KOPSUMMA) AS NUMERIC(18,2)) FROM "
                      "O_PAVOUT_HD) || '/' || (SELECT CAST(SUM(APMAKS_SUM) AS NUMERIC(18,2)) FROM "
                      "O_PAVOUT_HD) || '/' || (SELECT COUNT(*) FROM O_APMAKS_HD) || '/' || "
                      "(SELECT COUNT(*) FROM O_APMAKS_DT) || '/' || (SELECT COUNT(*) FROM "
                      "O_ZURNALS) || '/' || (SELECT COUNT(*) FROM O_ZURNALS WHERE "
                      "REKINS_IZRAKSTITS='T') || '/' || (SELECT MAX(CENA) FROM O_PAVOUT_DT) "
                      "FROM RDB$DATABASE")
                .toString();
    }

    // The invoice window on `invoice`, with its page of lines open when asked.
    std::unique_ptr<To_pavoutEdit> invoiceWindow(int invoice, bool lines)
    {
        auto w = std::make_unique<To_pavoutEdit>(session, nullptr);
        w->show();
        // ASSERT_* works only in functions that return void, so a failed locate is reported and
        // the window is returned as it stands.
        EXPECT_TRUE(w->dati()->O_PAVOUT_HD.locate("ISN", invoice));
        if (lines) {
            // The second page holds the line grid; its first row is selected so the line buttons
            // act on an existing line.
            w->pages()->setCurrentIndex(1);
            w->lineGrid()->selectRow(0);
        }
        return w;
    }
    void press(QWidget &w, const char *button)
    {
        QTest::mouseClick(child<QToolButton>(&w, button), Qt::LeftButton);
    }

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    InvoiceData data{session};
    int client = 0, contract = 0, caseKey = 0;
    int rk1 = 0, rk2 = 0, rk3 = 0, payment = 0, entry = 0;
};

// A day is closed either by a row in O_DIENAS for that day or by a limit on days counted back from
// today.
enum class Lock { DayRow, LastDays };

// One write path under test: the name used in the trace, the steps that drive it, the day its
// refusal must name, whether it also runs under the day limit, and any prefix placed before the
// refusal.
struct Door
{
    const char *name;
    std::function<void(ClosedDayFixture &)> work;
    QDate refused; // the day the refusal names
    // False for a door whose day the limit leaves open, so that door runs only under the day row.
    bool lastDaysToo = true;
    QString place = {}; // what the refusal is put after
};

// Builds the exact refusal for a day, written day.month.year; for the locked day that is
// 03.05.2024.
QString refusalOf(const QDate &day)
{
    return QStringLiteral("Datums %1 ir bloķēts, labošanu izdarīt nedrīkst !!!")
            .arg(day.toString("dd.MM.yyyy"));
}

} // namespace

// Every door that writes rows of the journal, the invoices or the payments meets the one
// refusal of a locked day, and writes nothing: the windows worked as the office works them,
// the worksheet import run on a real workbook.
TEST(ClosedDays, EveryDoorKeepsALockedDay)
{
    const QList<Door> doors = {
            {"invoice line \"Jauns\"",
             [](ClosedDayFixture &f) {
                 auto w = f.invoiceWindow(f.rk1, true);
                 // Starts a new line and picks the fixture's service. activated is emitted by hand
                 // because setCurrentIndex alone never emits it. A duration of 2:00 is typed
                 // before saving.
                 f.press(*w, "btNewPR");
                 auto *service = child<QComboBox>(w.get(), "ISPRECE");
                 service->setCurrentIndex(service->findData(f.data.service));
                 Q_EMIT service->activated(service->currentIndex());
                 w->durationEdit()->clear();
                 QTest::keyClicks(w->durationEdit(), "2:00");
                 f.press(*w, "btSavePR");
             },
             lockedDay},
            {"invoice line \"Labot\"",
             [](ClosedDayFixture &f) {
                 auto w = f.invoiceWindow(f.rk1, true);
                 f.press(*w, "btEditPR");
                 // Replaces the price with 500; if the save went through, MAX(CENA) in state()
                 // would show it.
                 auto *price = child<QLineEdit>(w.get(), "CENA");
                 price->selectAll();
                 QTest::keyClicks(price, "500");
                 f.press(*w, "btSavePR");
             },
             lockedDay},
            {"invoice line \"Dzēst\"",
             [](ClosedDayFixture &f) {
                 auto w = f.invoiceWindow(f.rk1, true);
                 // The yes answer is queued before the click so the delete confirmation is
                 // accepted and only the lock can stop the delete.
                 f.dialogs.answerYes();
                 f.press(*w, "btDeletePR");
             },
             lockedDay},
            {"invoice \"Dzēst\"",
             [](ClosedDayFixture &f) {
                 // RK2 is the invoice without lines, opened on its header page.
                 auto w = f.invoiceWindow(f.rk2, false);
                 f.dialogs.answerYes();
                 f.press(*w, "btDelete");
             },
             lockedDay},
            {"journal entry \"Dzēst\"",
             [](ClosedDayFixture &f) {
                 To_zurnalsEdit w(f.session, nullptr);
                 w.RefreshJournal(f.entry, false);
                 // Stops this door if the journal did not land on the locked entry, since deleting
                 // another row would prove nothing about the lock.
                 ASSERT_EQ(w.currentIsn(), f.entry);
                 f.dialogs.answerYes();
                 w.findChild<QAction *>("actDelete")->trigger();
             },
             lockedDay},
            {"payment \"Dzēst\"",
             [](ClosedDayFixture &f) {
                 To_apmaksEdit w(f.session, nullptr);
                 // All dates are ticked so the list is not narrowed to a period that could leave
                 // out the locked payment.
                 w.filtrs()->findChild<QCheckBox *>("chkVisiDatumi")->setChecked(true);
                 w.RefreshPaymentList(f.payment, false);
                 w.show();
                 child<QTableView>(&w, "grdO_APMAKS_HD")->selectRow(0);
                 f.dialogs.answerYes();
                 f.press(w, "BtDelete");
             },
             lockedDay},
            {"worksheet import",
             [](ClosedDayFixture &f) {
                 QTemporaryDir dir;
                 const QString path = dir.filePath("journal.xls");
                 // copyBuiltXls needs LibreOffice Calc to write the file; without it the door is
                 // skipped, and the check after work() ends the whole test.
                 if (!testsupport::copyBuiltXls(path, lockedDaySheet()))
                     GTEST_SKIP() << "LibreOffice Calc is not installed";
                 try {
                     // An error thrown by the import is shown as a message, so the recorded
                     // dialogs hold the refusal with its row and column prefix.
                     payments::SheetListImport(f.session).run(payments::SheetList::Journal, path);
                 } catch (const std::exception &e) {
                     platform::dialogs().message(platform::errorMessage(e));
                 }
             },
             lockedDay,
             true,
             "Rinda 1, kolonna A: "},
            // The limit keeps today open: only a row locks it.
            {"\"Veidot rēķinu\" on a locked today",
             [](ClosedDayFixture &f) {
                 // After the outer loop's lock is committed, this door adds a row closing today.
                 // Its refusal names today, and lastDaysToo is false.
                 f.data.exec("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :D, 'T')",
                             {{"D", QDate::currentDate()}});
                 f.tran().commitRetaining();
                 To_zurnalsEdit w(f.session, nullptr);
                 // Opens the journal without choosing an entry, then triggers invoicing for one
                 // client.
                 w.RefreshJournal(0, false);
                 w.invoiceOneClientAction()->trigger();
             },
             QDate::currentDate(),
             false},
    };
    // Outer loop over the two lock kinds, inner loop over the doors, so every door meets each lock
    // it is marked for.
    for (const Lock how : {Lock::DayRow, Lock::LastDays}) {
        for (const Door &door : doors) {
            if (how == Lock::LastDays && !door.lastDaysToo)
                continue;
            SCOPED_TRACE(std::string(door.name)
                         + (how == Lock::DayRow ? ", day row" : ", last days"));
            // A new fixture for each pass, so one door's attempt cannot leave rows or messages for
            // the next.
            ClosedDayFixture f;
            // state() reads neither O_DIENAS nor N_ISI, so a snapshot taken before the lock still
            // matches afterwards when nothing else changed.
            const QString before = f.state();
            if (how == Lock::DayRow)
                f.data.exec("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :D, 'T')",
                            {{"D", lockedDay}});
            else
                f.data.exec("UPDATE N_ISI SET BLOKDIENAS = 10");
            f.tran().commitRetaining();
            door.work(f);
            // GTEST_SKIP inside the lambda only leaves the lambda, so the skip flag is checked
            // here to end the whole test.
            if (testing::Test::IsSkipped())
                return;
            const QString refusal = refusalOf(door.refused);
            // Exactly one message is expected: the place prefix, empty for every door except the
            // import, followed by the refusal.
            EXPECT_EQ(f.dialogs.messages(), QStringList{door.place + refusal});
            EXPECT_EQ(f.state(), before);
            // Commits whatever the door left in the transaction, then reads committed data; both
            // seeded lines must still be there.
            f.tran().commitRetaining();
            EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_PAVOUT_DT").toInt(), 2);
        }
    }
}
