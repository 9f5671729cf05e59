/*
 * Drives the report launcher TAtskaites and the selection dialog reached through the global
 * AtlaseAtsk1, on a FixedReportFixture session. ConfigureReport turns a kind number into the
 * configured FixedReport. That report's prepare builds the report::Document the tests read item by
 * item. Marks made in the dialog's lists become the conditions and captions each report receives.
 * Other tests check the PDF export, opening the launcher from the main menu, quick search with
 * reversed marks, and that each kind button builds its own report class.
 */
#include "app/corvantismain.h"
#include "app/menuwindows.h"
#include "core/ui/windowregistry.h"
#include "reports/fixed/atlaseatsk.h"
#include "reports/fixed/atskaites.h"
#include "reports/fixed/prklbilance.h"
#include "reports/fixed/reportkinds.h"
#include "tests/reports/fixed/fixedreportfixture.h"
#include "tests/support/tempregistry.h"

#include "platform/report/export.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace reports;

namespace {

struct LauncherFixture : FixedReportFixture
{
    // The base fixture is constructed first, so its session already exists when the window takes
    // it.
    TAtskaites window{session, nullptr};

    LauncherFixture()
    {
        // These dates give every title below the period 01.05.2024-31.05.2024.
        window.DatumsNo->setDate(QDate(2024, 5, 1));
        window.DatumsLidz->setDate(QDate(2024, 5, 31));
    }
    // The tests dereference AtlaseAtsk1 right after the window is built, and the fixture deletes
    // it here.
    ~LauncherFixture() { delete AtlaseAtsk1; }

    // Selects whole rows by grid index with Select, so marks from earlier calls stay. Marking {0}
    // and then {2} leaves two rows marked.
    void mark(SelectionList *list, const QList<int> &rows)
    {
        for (int row : rows)
            list->grid()->selectionModel()->select(list->grid()->model()->index(row, 0),
                                                   QItemSelectionModel::Select
                                                           | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST(Atskaites, TitlesPagesAndEmptyReports)
{
    LauncherFixture f;
    struct Case
    {
        int kind;
        QString title;
        QPageLayout::Orientation orientation;
        bool printsEmpty;
    };
    // Each case holds a kind number, the expected title, the page orientation, and whether the
    // report prints with no data rows. Kinds 1 and 4 still print the organisation name set by the
    // fixture.
    const QList<Case> cases{
            {0,
             "KLIENTU LAIKI PAR ATBILDĪGAJIEM. Periods 01.05.2024-31.05.2024",
             QPageLayout::Portrait,
             false},
            {1, "KLIENTA BILANCE 01.05.2024-31.05.2024", QPageLayout::Landscape, true},
            {2,
             "PLĀNOJAMĀS APMAKSAS PAR 01.05.2024-31.05.2024 ar kav.dienām >1",
             QPageLayout::Portrait,
             false},
            {3, "IZRAKSTĪTIE RĒĶINI PAR 01.05.2024-31.05.2024", QPageLayout::Portrait, false},
            {4,
             "LAIKA PATĒRIŅŠ PAR KLIENTIEM (MĒNEŠU GRIEZUMĀ) 01.05.2024-31.05.2024",
             QPageLayout::Landscape,
             true},
    };
    for (const Case &c : cases) {
        FixedReport &r = f.window.ConfigureReport(c.kind);
        const report::Document doc = r.prepare();
        EXPECT_EQ(doc.title, c.title) << c.kind;
        EXPECT_EQ(r.QuickRep1.page.orientation, c.orientation) << c.kind;
        // A document is non-empty exactly for the kinds expected to print without data.
        EXPECT_EQ(!doc.isEmpty(), c.printsEmpty) << c.kind;
        if (c.printsEmpty) {
            EXPECT_EQ(doc.itemTexts("shISIORGNOS"), QStringList({"Birojs “Tiesa”"})) << c.kind;
        }
    }
    // An empty report opens no blank preview.
    f.window.ConfigureReport(TAtskaites::IssuedInvoices).preview();
    // The fixture's recorded dialogs hold this message in place of a preview.
    EXPECT_EQ(f.dialogs.messages(), QStringList({"Atskaitei nav datu"}));
    // Kind 1 hands back the shared PrKlBilance() instance, set to count overdue days up to today.
    EXPECT_EQ(&f.window.ConfigureReport(1), &PrKlBilance());
    EXPECT_EQ(PrKlBilance().OverdueToToday, 1);
}

TEST(Atskaites, SelectionReachesTheReportAndItsCaption)
{
    LauncherFixture f;
    f.client(12, "SIA Alfa");
    f.client(40, "SIA Bēta");
    f.client(41, "SIA Cits");
    f.invoice(1, 12, QDate(2024, 5, 3), QVariant(), 10, "1");
    // Only clients 12 and 41 have invoices in the period.
    f.invoice(2, 41, QDate(2024, 5, 4), QVariant(), 20, "2");
    TAtlaseAtsk &dialog = *AtlaseAtsk1;
    // All pages are hidden, then only the client and employee tabs are shown, with the client tab
    // current.
    dialog.HideSelectionPages();
    dialog.showPageTab(dialog.Klienti, true);
    dialog.showPageTab(dialog.tbAgents, true);
    dialog.Lappuses->setCurrentWidget(dialog.Klienti);
    dialog.clients->open(f.session);
    ASSERT_EQ(dialog.clients->grid()->rowCount(), 3);
    // Row 0 alone gives a one-key filter on client 12, so the invoice report lists only that
    // client's invoice.
    f.mark(dialog.clients, {0});
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.conditions.Clients, core::KeyFilter::one(12));
    EXPECT_TRUE(dialog.conditions.AgentCaption.isEmpty()) << "employee page never shown";

    FixedReport &r = f.window.ConfigureReport(TAtskaites::IssuedInvoices);
    const report::Document doc = r.prepare();
    EXPECT_EQ(doc.itemTexts("NUMURS"), QStringList({"1"}));
    EXPECT_EQ(doc.itemTexts("KlientuAtlase"), QStringList({"SIA Alfa"}));

    // Two of three marked: every client but the third, in each report's statement.
    f.invoice(3, 40, QDate(2024, 5, 5), QVariant(), 30, "3");
    // Row 2 joins row 0, so two of three are marked. The filter is stored as the unmarked key 40
    // with the flag set, and invoice 3 of client 40 drops out although it was added later.
    f.mark(dialog.clients, {2});
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.conditions.Clients, core::KeyFilter({{40}, true}));
    EXPECT_EQ(f.window.ConfigureReport(TAtskaites::IssuedInvoices).prepare().itemTexts("NUMURS"),
              QStringList({"1", "2"}));
    const report::Document balance = f.window.ConfigureReport(TAtskaites::ClientBalance).prepare();
    // The balance report takes the same filter and gives period sums of 10 and 20 for clients 12
    // and 41.
    EXPECT_EQ(balance.itemTexts("qrKlPZSummaPerioda"), QStringList({"10.00", "20.00"}));

    // The context search binds its text: an apostrophe is a character like any other.
    dialog.searchContext("o'");
    EXPECT_FALSE(dialog.spTurpinMeklKlienti->isEnabled());
    dialog.searchContext("ta");
    EXPECT_TRUE(dialog.spTurpinMeklKlienti->isEnabled());
    EXPECT_EQ(dialog.clients->grid()->currentRow(), 1);
    dialog.spTurpinMeklKlientiClick();
    EXPECT_FALSE(dialog.spTurpinMeklKlienti->isEnabled());

    // Clearing every selection also clears the employees' marks.
    dialog.agents->open(f.session);
    f.mark(dialog.agents, {0});
    dialog.AtcelVisasAtlasesClick();
    EXPECT_TRUE(dialog.clients->markOrder().isEmpty());
    EXPECT_TRUE(dialog.agents->markOrder().isEmpty());
}

TEST(Atskaites, ReportSavesAsPdfWithLatvianTexts)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    LauncherFixture f;
    f.client(12, "SIA Ābele");
    f.invoice(1, 12, QDate(2024, 5, 3), QVariant(), 121.5, "7");
    const report::Document doc = f.window.ConfigureReport(TAtskaites::IssuedInvoices).prepare();
    const QString path = f.folder.filePath("rekini.pdf");
    QString error;
    ASSERT_TRUE(report::exportPdf(doc, path, {}, &error)) << error.toStdString();
    QProcess p;
    // -layout keeps the page's columns in the text, and "-" sends the text to standard output,
    // which is read after at most 30 seconds.
    p.start("pdftotext", {"-layout", path, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("IZRAKSTĪTIE RĒĶINI PAR 01.05.2024-31.05.2024"))
            << text.toStdString();
    EXPECT_TRUE(text.contains("Birojs “Tiesa”"));
    EXPECT_TRUE(text.contains("SIA Ābele"));
    EXPECT_TRUE(text.contains("121.50"));
    EXPECT_TRUE(text.contains("Kopā atskaitē"));
    EXPECT_TRUE(text.contains("Lappuse : 1"));
}

TEST(Atskaites, MainMenuOpensTheLauncher)
{
    testsupport::TempRegistry registry;
    FixedReportFixture f;
    f.session.CurrentUserName = QStringLiteral("KELDU");
    registerMainMenuWindows();
    {
        TCorvantisMain main(QStringLiteral("GALVENĀ DATU BĀZE"));
        // The action is looked up by object name on the main window.
        QAction *action = main.findChild<QAction *>(QStringLiteral("Atskaitesnodatiem1"));
        ASSERT_NE(action, nullptr);
        // Triggering the action must show the global Atskaites window and create AtlaseAtsk1, with
        // no dialog shown.
        action->trigger();
        ASSERT_NE(Atskaites, nullptr);
        EXPECT_TRUE(Atskaites->isVisible());
        EXPECT_EQ(Atskaites->windowTitle(), "Atskaites");
        EXPECT_NE(AtlaseAtsk1, nullptr);
        EXPECT_TRUE(f.dialogs.shown().isEmpty());
    }
    // Clears the windows registered during this test, after the main window's scope has ended.
    core::windowRegistry().clear();
}

TEST(Atskaites, QuickSearchMarksAndReverse)
{
    LauncherFixture f;
    f.client(1, "SIA Alfa");
    f.client(2, "SIA Bēta");
    f.client(3, "Zeta");
    TAtlaseAtsk &dialog = *AtlaseAtsk1;
    dialog.clients->open(f.session);
    auto *search = dialog.findChild<QLineEdit *>("shKlienti");
    ASSERT_NE(search, nullptr);
    // A plain Z key types a lower-case z, which finds "Zeta" in row 2.
    QTest::keyClick(search, Qt::Key_Z, Qt::NoModifier);
    EXPECT_EQ(dialog.clients->grid()->currentRow(), 2) << "client names match regardless of case";
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(dialog.clients->grid()->currentRow(), 2) << "no name starts with a control character";
    // Return marks the current row.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(dialog.clients->markOrder(), QList<int>({2}));
    // Reversing leaves rows 0 and 1 marked. The caption then names the one unmarked client after
    // "Nav :".
    dialog.clients->reverseMarks();
    EXPECT_EQ(dialog.clients->markOrder(), QList<int>({0, 1}));
    EXPECT_EQ(dialog.clients->selection().caption, "Nav :,Zeta");
}

TEST(Atskaites, EveryCaptionRunsItsOwnReport)
{
    LauncherFixture f;
    // The buttons and the fixedReportKinds table are compared in the same order, one caption each.
    const QList<QAbstractButton *> buttons = f.window.rdAtskVeids->buttons();
    const QList<FixedReportKind> &rows = fixedReportKinds();
    ASSERT_EQ(buttons.size(), rows.size()) << "one button per row of the table";
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(buttons[i]->text(), rows[i].caption);
        EXPECT_TRUE(buttons[i]->isEnabled()) << "the launcher's right covers every report";
    }

    const QList<std::pair<QString, QString>> reports{
            {"Tolmera laiki ar atbildīgajiem", "reports::TPrKlientuLaikiParAtbildigajiem"},
            {"Klientu bilance", "reports::TPrKlBilance"},
            {"Plānojamās apmaksas", "reports::TPrPlanApm"},
            {"Izrakstītie rēķini", "reports::TPrIzrRekini"},
            {"Stundu izlietojums pa mēnešiem", "reports::TPrStundasPaMenesiem"},
    };
    ASSERT_EQ(rows.size(), reports.size());
    for (const auto &[caption, className] : reports) {
        // Buttons are matched by caption text, and the last one with that text is kept.
        QAbstractButton *button = nullptr;
        for (QAbstractButton *b : buttons)
            if (b->text() == caption)
                button = b;
        ASSERT_NE(button, nullptr) << caption.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->isChecked()) << caption.toStdString();
        // The checked button's id is the kind passed to ConfigureReport, and the report's Qt class
        // name shows which class was built.
        const FixedReport &r = f.window.ConfigureReport(f.window.rdAtskVeids->checkedId());
        EXPECT_EQ(QString::fromLatin1(r.metaObject()->className()), className)
                << caption.toStdString();
    }
}
