#include "app/menuwindows.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "payments/received/apmaksdati.h"
#include "payments/received/apmaksedit.h"
#include "payments/statements/importsnobankam.h"
#include "tests/payments/received/paymentsfixture.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ImportWindow, OpenedFromThePaymentsWindowAndSavesItsLines)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    core::windowRegistry().clear();
    RegisterMainMenuWindows();
    To_apmaksEdit payments(nullptr, f.session);
    o_apmaksEdit = &payments;
    QAction *item = payments.findChild<QAction *>("ApmaksuImports");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_NE(ImportsNoBankam, nullptr);
    EXPECT_TRUE(ImportsNoBankam->isVisible());

    auto *types = ImportsNoBankam->findChild<QComboBox *>("cmbApmVeidi");
    types->setCurrentIndex(types->findData(f.bank));
    payments::statements::StatementLine line;
    line.datums = QDate(2024, 4, 10);
    line.numurs = "NTRY-1";
    line.klients = "OZOLS SIA";
    line.summa = 50;
    line.isKlientLine = QString::number(f.client) + "|";
    line.isRekini = QString::number(a) + "|";
    ImportsNoBankam->setLines({line});
    auto *grid = ImportsNoBankam->findChild<QTableView *>("grdApmaksas");
    auto *m = grid->model();
    EXPECT_EQ(m->data(m->index(0, 4)).toString(), "Ozols SIA;");
    EXPECT_EQ(m->data(m->index(0, 9)).toString(), "Banka");
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "50.00");

    ImportsNoBankam->btApmaksatClick();
    EXPECT_FALSE(ImportsNoBankam->isVisible());
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_EQ(f.scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD").toDouble(), 20);
    EXPECT_EQ(payments.dati()->O_APMAKS_HD.recordCount(), 1);
    EXPECT_EQ(ImportsNoBankam->lines().size(), 1u);

    // Without the right to add payments the item stays off.
    f.session.CurrentUserRights = QStringLiteral("10_TTFT");
    To_apmaksEdit reader(nullptr, f.session);
    EXPECT_FALSE(reader.findChild<QAction *>("ApmaksuImports")->isEnabled());
    delete ImportsNoBankam;
    o_apmaksEdit = nullptr;
    core::windowRegistry().clear();
}

TEST(ImportWindow, BothReadersAskForTheStatementFileAlike)
{
    PaymentsFixture f;
    QTemporaryDir dir;
    TImportsNoBankam window(nullptr, f.session);
    for (const char *reader : {"btISO", "btFidaVista"}) {
        f.dialogs.clear();
        // A file that is not there: asked for, then refused.
        f.dialogs.answerFile(dir.filePath(QStringLiteral("nav.xml")));
        window.findChild<QPushButton *>(reader)->click();
        ASSERT_FALSE(f.dialogs.shown().isEmpty()) << reader;
        const platform::FileDialogRequest asked = f.dialogs.shown().first().file;
        EXPECT_EQ(asked.caption, QStringLiteral("Kur atrodas ISO formāta xml fails ?")) << reader;
        EXPECT_EQ(asked.filter, QStringLiteral("XML faili|*.XML")) << reader;
        EXPECT_EQ(asked.defaultExtension, QStringLiteral("XML")) << reader;
    }
}
