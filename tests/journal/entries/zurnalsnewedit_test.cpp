/*
 * Tests the new-look journal window To_zurnalsNewEdit against a JournalFixture session. The tests
 * cover its frame and collapsible side menu, and actions enabled by user rights and by the
 * controller's edit state. They check that a save keeps the entry's DOC_LINKI, and that the window
 * shares its data and filter dialog with the classic To_zurnalsEdit window. They also check that
 * the open-at-start flag and the sort order go under the classic window's registry key. A disabled
 * test saves screenshots of both windows.
 */
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsfiltrs.h"
#include "journal/entries/zurnalsnewedit.h"
#include "platform/registry.h"
#include "tests/journal/entries/journalfixture.h"
#include "tests/support/sqltestdoor.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Sends a left-button press and then a release at (5,5) synchronously, so a widget that reacts to
// mouse events, such as the menu image label, sees one whole click.
void click(QWidget *w)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &e);
    }
}

// Captions of the side menu's tool buttons in findChildren order.
QStringList sideCaptions(To_zurnalsNewEdit &w)
{
    QStringList out;
    for (QToolButton *b : w.sideMenu()->findChildren<QToolButton *>())
        out << b->text();
    return out;
}

TEST(NewLookJournal, FrameSideMenuAndActions)
{
    JournalFixture f;
    f.session.CurrentUserRights = QStringLiteral("08_TTTT"); // no invoicing right
    f.addEntry("01.02.2024", "a");
    To_zurnalsNewEdit w(f.session, nullptr);
    EXPECT_EQ(w.windowTitle(), "Darbību žurnāls");
    EXPECT_EQ(w.findChild<QLabel *>("lblTitle")->text(), "Darbību žurnāls");
    // The toolbar panel has a fixed height of 37.
    EXPECT_EQ(w.findChild<QWidget *>("pnlToolbar")->height(), 37);
    EXPECT_EQ(sideCaptions(w),
              QStringList({"Jauns",
                           "Labot",
                           "Dzēst",
                           "Saglabāt",
                           "Altasīt/Perids",
                           "Rēķina projekts",
                           "Aizvērt"}));
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);
    EXPECT_EQ(w.sideMenu()->maximumWidth(), 120);
    QLabel *image = w.findChild<QLabel *>("imgMenu");
    // Each click on the image toggles the side menu's maximum width between 120 (open) and 25
    // (closed).
    click(image);
    EXPECT_EQ(w.sideMenu()->maximumWidth(), 25);
    click(image);
    EXPECT_EQ(w.sideMenu()->maximumWidth(), 120);
    // Drafts for a user whose prices are shown; no invoicing without its right.
    EXPECT_TRUE(w.actRekinaProjekts->isEnabled());
    EXPECT_FALSE(w.invoiceOneClientAction->isEnabled());
    EXPECT_FALSE(w.invoiceAllSelectedAction->isEnabled());
    EXPECT_EQ(w.popupMenu()->actions().size(), 2);
    // The quick-period menu has the same 11 entries as the selection dialog's own menu.
    EXPECT_EQ(w.quickPeriodsMenu()->actions().size(), 11);
    // "Jauns" closes the side menu first; the actions follow the state.
    JournalController *c = w.controller();
    // Before editing starts, Save is disabled; "Jauns" swaps it with New.
    EXPECT_FALSE(c->actSave->isEnabled());
    c->actNew->trigger();
    EXPECT_FALSE(w.sideMenuOpen());
    EXPECT_TRUE(c->editing());
    EXPECT_TRUE(c->actSave->isEnabled());
    EXPECT_FALSE(c->actNew->isEnabled());
}

TEST(NewLookJournal, SaveKeepsLinksAndSharesTheNewestPeriod)
{
    JournalFixture f;
    f.session.CurrentAgentIsn = f.agent;
    const int isn = f.addEntry("05.05.2024", "a");
    // The link is written straight into the table and committed with commitRetaining, so the
    // windows read it as stored data.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE O_ZURNALS SET DOC_LINKI='/x/ligums.pdf|' WHERE ISN=%1")
                    .arg(isn)));
    f.tran().commitRetaining();
    To_zurnalsEdit classic(f.session, nullptr);
    classic.filtrs()->setPeriod({2024, 1, 1}, {2024, 12, 31});
    classic.RefreshJournal(0, false);
    {
        // The registry object lives only in this block; the May period must be stored before the
        // new window builds its filter dialog.
        platform::Registry reg;
        ASSERT_TRUE(reg.openKey("Software\\OSTRELM\\Corvantis\\o_zurnalsFiltrs", true));
        reg.writeDateTime("DatumsNo", QDate(2024, 5, 1).startOfDay());
        reg.writeDateTime("DatumsLidz", QDate(2024, 5, 31).startOfDay());
    }
    To_zurnalsNewEdit w(f.session, nullptr);
    // Both windows now list by the newest dialog, which holds the saved period.
    EXPECT_EQ(o_zurnalsDati, w.controller()->dati());
    EXPECT_EQ(classic.filtrs(), w.controller()->filtrs());
    classic.RefreshJournal(0, false);
    EXPECT_EQ(classic.selectionConditions().values.value("DATUMS_NO").toDate(), QDate(2024, 5, 1));

    JournalController *c = w.controller();
    c->RefreshJournal(isn, false);
    c->editEntry();
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Labots jaunajā logā");
    ASSERT_TRUE(c->saveEntry());
    // Editing the text leaves the stored link string as it was.
    EXPECT_EQ(f.committed(fb::SqlTestDoor::of(
                                  QStringLiteral("SELECT DOC_LINKI FROM O_ZURNALS WHERE ISN=%1")
                                          .arg(isn)))
                      .toString(),
              "/x/ligums.pdf|");
    EXPECT_TRUE(f.audit().last().startsWith("L|O'BRIEN SIA|O_ZURNALS"));

    // A new entry saved here has no links.
    c->newEntry();
    f.chooseClientAndService(w);
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Jauns");
    ASSERT_TRUE(c->saveEntry());
    // A null column also passes here, since a null value's toString is empty.
    EXPECT_TRUE(f.committed(fb::SqlTestDoor::of(
                                    QStringLiteral("SELECT DOC_LINKI FROM O_ZURNALS WHERE ISN=%1")
                                            .arg(c->currentIsn())))
                        .toString()
                        .isEmpty());
}

TEST(NewLookJournal, OpenAtStartIsTheClassicWindowsSetting)
{
    JournalFixture f;
    {
        To_zurnalsNewEdit w(f.session, nullptr);
        w.controller()->actOpenAtStart->setChecked(true);
        w.controller()->sortBy("PRECE");
    }
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit", false));
    EXPECT_EQ(reg.readBool("AtvertLogu"), true);
    reg.closeKey();
    To_zurnalsEdit classic(f.session, nullptr);
    // Sorting by "PRECE" in the new window comes back in the classic window as the order
    // "N_PRECE.GNOS".
    EXPECT_EQ(classic.orderText(), "N_PRECE.GNOS");
}

// Not a check: saves both journal windows on a few entries for a look
// (--gtest_also_run_disabled_tests; CORVANTIS_SHOT_DIR, else the temporary folder).
TEST(JournalShots, DISABLED_BothWindows)
{
    JournalFixture f;
    f.session.CurrentAgentIsn = f.agent;
    f.addEntry("14.03.2024", "Konsultācija par līgumu");
    f.addEntry("15.03.2024", "Sarakste ar O'BRIEN", "T");
    f.addEntry("18.03.2024", "Tiesas sēde");
    // Output goes to CORVANTIS_SHOT_DIR if it is set, otherwise to the temporary folder.
    const QString dir = qEnvironmentVariable("CORVANTIS_SHOT_DIR", QDir::tempPath());
    To_zurnalsEdit classic(f.session, nullptr);
    classic.filtrs()->setPeriod({2024, 1, 1}, {2024, 12, 31});
    classic.show();
    classic.RefreshJournal(0, false);
    // The classic window is put into edit mode before its grab.
    classic.editEntry();
    classic.grab().save(QDir(dir).filePath("journal-classic.png"));
    To_zurnalsNewEdit w(f.session, nullptr);
    w.show();
    w.controller()->RefreshJournal(0, false);
    w.grab().save(QDir(dir).filePath("journal-newlook.png"));
    w.setSideMenuOpen(false);
    // Activating the layout applies the narrower menu before the window is grabbed again.
    w.layout()->activate();
    w.grab().save(QDir(dir).filePath("journal-newlook-closed.png"));
}

} // namespace
