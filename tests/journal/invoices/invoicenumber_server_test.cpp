// An invoice typed by hand on one workstation while the journal's invoicing runs on another,
// both through the Firebird server.
#include "core/procs/settingsstore.h"
#include "journal/invoices/pavoutedit.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/child.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/tempregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::child;

// Desk A's run has taken the counter and is writing invoice RK57, not yet committed, when desk B
// saves an invoice typed by hand with that number: B waits for the counter, then finds RK57 taken
// and says so; the number is saved once.
TEST(InvoiceNumberServer, ANumberAnotherDesksRunIsWritingIsNotSavedTwice)
{
    REQUIRE_SERVER();
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    const QString rights = QStringLiteral("08_TTTT,09_TTTT,10_TTTT,27_TTTT");
    testsupport::ServerWorkstation a(file.path(), QStringLiteral("ANNA"), rights);
    testsupport::ServerWorkstation b(file.path(), QStringLiteral("JURIS"), rights);
    core::MainFormDati = &b.session;
    InvoiceData data{a.session};
    const int client = data.addClient(QStringLiteral("Kopējais"));
    data.addContract(client, "L-1");
    data.addCase(client, "Strīds");
    data.tran().commitRetaining();

    fb::Transaction &run = a.session.CORVANTIS_DB_TRAN;
    run.startIfNeeded();
    core::SettingsStore counter(run);
    ASSERT_EQ(counter.lockInvoiceCounter().next, 57);
    data.exec("INSERT INTO O_PAVOUT_HD (ISKLIENTS, DATUMS, NUMURS, APMAKS_SUM) VALUES (:K, "
              "'2024-05-03', 'RK57', 0)",
              {{"K", client}});
    counter.setInvoiceCounter(58);
    // The run ends a moment later.
    std::jthread ending([&run] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        run.commit();
    });

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    {
        To_pavoutEdit w(b.session, nullptr);
        w.show();
        QTest::mouseClick(child<QToolButton>(w, "btNew"), Qt::LeftButton);
        auto *number = child<QLineEdit>(w, "NUMURS");
        number->clear();
        QTest::keyClicks(number, "RK57");
        child<QLineEdit>(w, "SERIJA")->clear();
        auto *clients = child<QComboBox>(w, "cmbISKLIENTS");
        clients->setCurrentIndex(clients->findData(client));
        Q_EMIT clients->activated(clients->currentIndex());
        w.dateEdit()->setDate(QDate(2024, 5, 6));
        QTest::mouseClick(child<QToolButton>(w, "btSave"), Qt::LeftButton);
        ending.join();
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"Rēķina numurs \"RK57\" jau ir citam rēķinam: 03.05.2024, klients "
                              "\"Kopējais\". Ievadiet citu numuru !!!"});
        EXPECT_TRUE(w.editingHeader());
    }
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM O_PAVOUT_HD WHERE NUMURS='RK57'").toInt(), 1);
    a.session.CORVANTIS_DB_TRAN.commit();
    core::MainFormDati = nullptr;
}
