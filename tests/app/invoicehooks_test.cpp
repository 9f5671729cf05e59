/*
 * Drives the invoice window's client-balance and pay commands through the window registry and
 * checks what reaches the user. The balance command first refuses without an invoice, then, with
 * one client invoice inserted, opens two modal windows that a timer closes, and leaves its
 * settings in the report object returned by PrKlBilance(). The pay command is checked by its
 * recorded message alone.
 */
#include "app/menuwindows.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "journal/invoices/pavoutedit.h"
#include "reports/fixed/prklbilance.h"

#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace reports;

TEST(InvoiceWindowCommands, BalanceAsksThePeriodAndPreviewsAndPayReachesTheDialog)
{
    testsupport::RecordingDialogs dialogs;
    SessionFixture f;
    f.session.CurrentUserName = QStringLiteral("KELDU");
    // Registration has to come before show(), or the registry would not know the o_pavoutEdit id;
    // showing it is what sets the global pointer checked below.
    registerMainMenuWindows();
    core::windowRegistry().show(core::windows::o_pavoutEdit, nullptr);
    ASSERT_NE(o_pavoutEdit, nullptr);
    ASSERT_TRUE(o_pavoutEdit->clientBalance);

    // The invoice list is still empty here, so the command stops at its message before any dialog
    // opens.
    o_pavoutEdit->Klientabilance1Click();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Nav izvēlēts klients, kam veidot bilanci !!!")});

    f.exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS) VALUES (7, 'SIA Ozols')"));
    f.exec(fb::Sql("INSERT INTO O_PAVOUT_HD (ISKLIENTS, DATUMS, NUMURS) VALUES (7, "
                   "'2025-01-10', 'R-1')"));
    // commitRetaining keeps the fixture's transaction open while making the two rows visible to
    // the list refresh.
    f.tran().commitRetaining();
    o_pavoutEdit->RefreshInvoiceList(0, false);
    ASSERT_NE(o_pavoutEdit->currentInvoice(), 0);

    // The period dialog, then the preview: each closed as the user would.
    int closed = 0;
    QTimer closer;
    // The click runs nested modal loops on this thread, and the timer keeps firing inside them;
    // each tick closes whatever modal widget is active, so both windows close and the count
    // reaches 2.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
            ++closed;
        }
    });
    closer.start(100);
    o_pavoutEdit->Klientabilance1Click();
    closer.stop();
    EXPECT_EQ(closed, 2);
    TPrKlBilance &report = PrKlBilance();
    EXPECT_EQ(report.ClientFilter, core::KeyFilter::one(7));
    EXPECT_EQ(report.DateFrom, QDate(2016, 10, 1));
    // The end date follows today's year, so this check does not go stale.
    EXPECT_EQ(report.DateTo, QDate(QDate::currentDate().year(), 12, 31));
    EXPECT_EQ(report.OverdueToToday, 1);
    EXPECT_EQ(report.KlientuAtlase->text, QStringLiteral("SIA Ozols"));

    // "Apmaksāt rēķinu" reaches the pay dialog, which finds nothing open on this invoice.
    dialogs.clear();
    ASSERT_TRUE(o_pavoutEdit->payInvoice);
    o_pavoutEdit->Apmaksatrinu1Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Rēķins jau ir apmaksāts !!!")});
    // The window is deleted before the registry is cleared, so the registry does not keep an entry
    // for it.
    delete o_pavoutEdit;
    core::windowRegistry().clear();
}
