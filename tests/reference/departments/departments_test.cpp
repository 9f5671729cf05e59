/*
 * Drives the department tree window and its checks against a live test database. The fixture gives
 * the session the rights string "04_TTTT" and user 1, ensures the default rows (the placeholder
 * shown as "Nav noteikts" among them) and commits. Each test adds N_NODALA rows through add(),
 * opens the single global tree window with open() and acts on nodes by their text. Dialogs go to
 * the RecordingDialogs member, so tests read back messages and questions and preset yes or no
 * answers instead of clicking. After each test the window is deleted and its global pointer
 * nulled, so the next test builds it afresh.
 */
#include "app/corvantismain.h"
#include "app/menuwindows.h"
#include "core/procs/defaultrows.h"
#include "core/ui/treenodes.h"
#include "core/ui/windowregistry.h"
#include "reference/departments/departments.h"
#include "reference/departments/n_nodala.h"
#include "reference/departments/n_nodalaedit.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/tempregistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct Departments : ::testing::Test, SessionFixture
{
    Departments()
    {
        session.CurrentUserRights = QStringLiteral("04_TTTT");
        session.CurrentUserIsn = 1;
        // The default rows are committed before any test opens a window, so the placeholder
        // department is always there to be loaded.
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        tran().commitRetaining();
    }
    ~Departments() override
    {
        // Nulling matters because open() only constructs a window when the global is null; a
        // dangling pointer would otherwise be shown again in the next test.
        delete n_nodalaSaraksts;
        n_nodalaSaraksts = nullptr;
    }

    // Inserts one department and returns the key the database assigns through RETURNING; parent 0
    // is top level, as the moved-to-top checks of parentOf() show. The commit comes at once, so a
    // window opened afterwards loads the row.
    int add(const QString &name, const QVariant &parent = 0)
    {
        fb::Query q(tran(),
                    fb::Sql("INSERT INTO N_NODALA (GNOS, ISPARENT) VALUES (:G, :P) "
                            "RETURNING ISN"));
        q.exec({{QStringLiteral("G"), name}, {QStringLiteral("P"), parent}});
        const int isn = q.field(0).asInt();
        tran().commitRetaining();
        return isn;
    }
    int parentOf(int isn)
    {
        return scalar(fb::Sql("SELECT ISPARENT FROM N_NODALA WHERE ISN=:I"),
                      {{QStringLiteral("I"), isn}})
                .toInt();
    }
    // Reuses an existing window, so a test calling it twice keeps the same tree and state; show()
    // runs every time.
    Tn_nodalaSaraksts &open()
    {
        if (!n_nodalaSaraksts)
            n_nodalaSaraksts = new Tn_nodalaSaraksts(nullptr);
        n_nodalaSaraksts->show();
        return *n_nodalaSaraksts;
    }
    // Searches the whole tree, not only the top level, for an exact text match and takes the first
    // hit. Null when absent, which tests use to prove a node is gone or was renamed back.
    QTreeWidgetItem *node(const QString &name)
    {
        const auto found = n_nodalaSaraksts->TreeView1->findItems(
                name, Qt::MatchRecursive | Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // An unknown name clears the current item, since node() then returns null.
    void select(const QString &name) { n_nodalaSaraksts->TreeView1->setCurrentItem(node(name)); }
    // The editor, once it shows: the name typed (unless empty) and saved, or closed.
    void whenEditorShows(const QString &name, QString *shown = nullptr)
    {
        // Arm this before the call that opens the editor: the zero-delay timer fires only once an
        // event loop runs, and the tests rely on that being the editor's, so the lambda finds
        // n_nodalaEdit set. With an empty name it only records the shown text into *shown and
        // cancels.
        QTimer::singleShot(0, [name, shown] {
            Tn_nodalaEdit *e = n_nodalaEdit;
            if (shown)
                *shown = e->GNOS->text();
            if (name.isEmpty()) {
                e->cancelAndClose();
                return;
            }
            e->GNOS->setText(name);
            // Saving through the BtSave button found by object name takes the same path as a
            // user's click, not a direct call.
            e->findChild<QPushButton *>(QStringLiteral("BtSave"))->click();
        });
    }

    testsupport::RecordingDialogs dialogs;
};

} // namespace

TEST_F(Departments, UpwardWalkFindsDescendantsAndEndsOnACycle)
{
    const int a = add(QStringLiteral("A"));
    const int b = add(QStringLiteral("B"), a);
    const int c = add(QStringLiteral("C"), b);
    const int x = add(QStringLiteral("X"));
    const int y = add(QStringLiteral("Y"), x);
    // Closing the loop: X now points at Y while Y points at X, so an upward walk from either never
    // reaches 0.
    exec(fb::Sql("UPDATE N_NODALA SET ISPARENT=:Y WHERE ISN=:X"),
         {{QStringLiteral("Y"), y}, {QStringLiteral("X"), x}});
    struct Case
    {
        int target, dragged;
        bool under;
    };
    // Each case asks whether target lies under dragged by walking up from target. Worked: (c,a)
    // goes c→b→a and meets a; (a,c) starts on a top-level row and stops at 0; (x,a) circles x→y→x
    // and must end false instead of looping; (x,y) meets y at the first step; 999 is never met.
    const Case cases[] = {{c, a, true},
                          {b, a, true},
                          {a, c, false},
                          {c, 999, false},
                          {x, a, false},
                          {x, y, true}};
    for (const Case &k : cases)
        EXPECT_EQ(reference::isUnderDepartment(session, k.target, k.dragged), k.under)
                << k.target << " " << k.dragged;
}

// "Labot" and "Dzēst" refuse in this order; the placeholder row is the system's own.
TEST(DepartmentChecks, EditAndDeleteRefuseNoneThePlaceholderAndSubDepartments)
{
    const char *const system = "Šis ir sistēmas parametrs, dzēst nedrīkst !!!";
    const char *const children = "Dzēst nedrīkst, dotajai nodaļai ir pakārtotās nodaļas !!!";
    // Key 0 is never refused for editing, but its delete gives the no-data message whatever
    // hasChildren says. The placeholder is refused for both, and with children its delete still
    // gives the system message, so the placeholder check comes before the children check. Key 7 is
    // refused only when it has children.
    const struct
    {
        int isn;
        bool hasChildren;
        const char *edit; // empty: allowed
        const char *remove;
    } cases[] = {
            {0, false, "", "Nav datu ko dzēst !!!"},
            {0, true, "", "Nav datu ko dzēst !!!"},
            {reference::PlaceholderDepartment,
             false,
             "Šis ir sistēmas parametrs, labot nedrīkst !!!",
             system},
            {reference::PlaceholderDepartment,
             true,
             "Šis ir sistēmas parametrs, labot nedrīkst !!!",
             system},
            {7, true, "", children},
            {7, false, "", ""},
    };
    for (const auto &c : cases) {
        const auto edit = reference::checkDepartmentEdit(c.isn);
        const auto remove = reference::checkDepartmentDelete(c.isn, c.hasChildren);
        // A null optional means allowed and is compared as an empty string against the table's "".
        EXPECT_EQ(edit ? edit->message : QString(), QString::fromUtf8(c.edit)) << c.isn;
        EXPECT_EQ(remove ? remove->message : QString(), QString::fromUtf8(c.remove))
                << c.isn << " " << c.hasChildren;
    }
}

TEST_F(Departments, SelfParentRowBecomesTopLevelWhenTheWindowIsCreated)
{
    const int own = add(QStringLiteral("Pati sev"));
    exec(fb::Sql("UPDATE N_NODALA SET ISPARENT=ISN WHERE ISN=:I"), {{QStringLiteral("I"), own}});
    tran().commitRetaining();
    // Creating the window reparents the self-parent row to the top level both on screen and in the
    // table, as parentOf() returning 0 shows.
    Tn_nodalaSaraksts &w = open();
    ASSERT_NE(node(QStringLiteral("Pati sev")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Pati sev"))->parent(), nullptr);
    EXPECT_EQ(parentOf(own), 0);
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 2); // with "Nav noteikts"
}

TEST_F(Departments, DragRefusesOwnSubTreeAndMovesWithItsChildren)
{
    const int a = add(QStringLiteral("A"));
    const int b = add(QStringLiteral("B"), a);
    add(QStringLiteral("C"), b);
    const int d = add(QStringLiteral("D"));
    Tn_nodalaSaraksts &w = open();
    select(QStringLiteral("A"));
    // With A current, dropping on its grandchild C and then on A itself are both refused, in that
    // call order, and A's parent stays 0.
    w.dropOn(node(QStringLiteral("C")));
    w.dropOn(node(QStringLiteral("A")));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Pārvietot zem sava apakšzara nedrīkst !!!"),
                           QStringLiteral("Pašu zem sevis pārvietot nedrīkst !!!")}));
    EXPECT_EQ(parentOf(a), 0);

    // The question names the stored name, not the node's text.
    node(QStringLiteral("A"))->setText(0, QStringLiteral("A (ekrānā)"));
    // The stored GNOS is 'A' while the node shows "A (ekrānā)", so the question can only match if
    // it is built from the table.
    exec(fb::Sql("UPDATE N_NODALA SET GNOS='A' WHERE ISN=:I"), {{QStringLiteral("I"), a}});
    dialogs.answerYes();
    // answerYes() presets the reply, so the drop goes through without a click. The whole subtree
    // moves: D gains A, with B and C still below it.
    w.dropOn(node(QStringLiteral("D")));
    EXPECT_EQ(dialogs.questions().last(),
              QStringLiteral("Vai tiešām vēlaties pārvietot A zem D ?"));
    EXPECT_EQ(parentOf(a), d);
    QTreeWidgetItem *moved = node(QStringLiteral("D"))->child(0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(core::nodeRecord(moved)->isn, a);
    EXPECT_EQ(moved->child(0)->text(0), QStringLiteral("B"));
    EXPECT_EQ(moved->child(0)->child(0)->text(0), QStringLiteral("C"));
    // Moves write nothing to the audit log, unlike the new-row case later.
    EXPECT_TRUE(audit().isEmpty());

    select(QStringLiteral("C"));
    dialogs.answerYes();
    // Moving C to the top records a question and then the done message; the second-last shown
    // dialog, before that closing message, carries the move caption.
    w.moveToTop();
    EXPECT_EQ(w.TreeView1->topLevelItem(0)->text(0), QStringLiteral("C"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Pārvietošana notikusi"));
    EXPECT_EQ(dialogs.questions().last(),
              QStringLiteral("Vai tiešām vēlaties pārvietot šo nodaļu uz pirmo līmeni ?"));
    EXPECT_EQ(dialogs.shown().at(dialogs.shown().size() - 2).caption,
              QStringLiteral("Nodaļu pārvietošana"));
    // The table agrees: exactly one C row with parent 0.
    EXPECT_EQ(count(QStringLiteral("N_NODALA"), QStringLiteral("GNOS='C' AND ISPARENT=0")), 1);
}

TEST_F(Departments, DeleteFlagWithoutNewFlagCannotMove)
{
    add(QStringLiteral("A"));
    add(QStringLiteral("D"));
    // The rights are set before open(), so the button states below reflect them.
    session.CurrentUserRights = QStringLiteral("04_TFFT");
    Tn_nodalaSaraksts &w = open();
    EXPECT_TRUE(w.btDzest->isEnabled());
    EXPECT_FALSE(w.btNewN_KLIENT->isEnabled());
    EXPECT_FALSE(w.btJaunsZemTekosa->isEnabled());
    EXPECT_FALSE(w.btEditN_KLIENT->isEnabled());
    select(QStringLiteral("A"));
    // All three move paths (a drop on a node, a drop beside the tree with a null target, and a
    // move to the top) are refused with the same message, one each, and no row gets a parent.
    w.dropOn(node(QStringLiteral("D")));
    w.dropOn(nullptr); // a drop beside the tree asks for the right too
    w.moveToTop();
    EXPECT_EQ(dialogs.messages(),
              QStringList(3, QStringLiteral("Jums nav tiesības pārvietot nodaļas !!!")));
    EXPECT_EQ(count(QStringLiteral("N_NODALA"), QStringLiteral("ISPARENT<>0")), 0);
}

TEST_F(Departments, NewUnderPlaceholderAllowedItsEditAndDeleteRefused)
{
    Tn_nodalaSaraksts &w = open();
    select(QStringLiteral("Nav noteikts"));
    // The placeholder can be neither edited nor deleted; the two refusals come in call order.
    w.editDepartment();
    w.deleteDepartment();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Šis ir sistēmas parametrs, labot nedrīkst !!!"),
                           QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!")}));

    whenEditorShows(QStringLiteral("Grāmatvedība"));
    // A new row under the current node is allowed even when that node is the placeholder. The
    // armed lambda names it and saves, and the tree selects the added item.
    w.newUnderCurrent();
    QTreeWidgetItem *added = w.TreeView1->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(0), QStringLiteral("Grāmatvedība"));
    EXPECT_EQ(added->parent(), node(QStringLiteral("Nav noteikts")));
    const int key = core::nodeRecord(added)->isn;
    EXPECT_EQ(parentOf(key), reference::PlaceholderDepartment);
    // The new row's audit keeps the start of its first name; the editor's save audits the change.
    const QStringList log = audit();
    // Two audit lines: the insert, logged under a prefix of the default name, and the editor's
    // save, logged with the new name and table. Both startsWith checks together mean field 1 is at
    // least "Jauna nodaļa (Z" and a prefix of the full default name.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("J|Jauna nodaļa (Z")));
    EXPECT_TRUE(QStringLiteral("Jauna nodaļa (Zem esošās)")
                        .startsWith(log.at(0).section(QLatin1Char('|'), 1, 1)));
    EXPECT_TRUE(log.at(1).startsWith(QStringLiteral("L|Grāmatvedība|N_NODALA|")));

    // "Jauns" at the top; the editor refuses an empty name.
    QTimer::singleShot(0, [] {
        // Called directly, saveRecord() returns false for an empty GNOS and shows the missing-name
        // message, then succeeds with "Juristi"; newDepartment() adds at the top level, so the
        // item has no parent.
        n_nodalaEdit->GNOS->clear();
        EXPECT_FALSE(n_nodalaEdit->saveRecord());
        n_nodalaEdit->GNOS->setText(QStringLiteral("Juristi"));
        EXPECT_TRUE(n_nodalaEdit->saveRecord());
    });
    w.newDepartment();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav ievadīts nodaļas nosaukums !!!"));
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), QStringLiteral("Juristi"));
    EXPECT_EQ(w.TreeView1->currentItem()->parent(), nullptr);
}

TEST_F(Departments, DeleteRefusesParentsBeforeAskingAndRemovesLeaves)
{
    const int a = add(QStringLiteral("A"));
    add(QStringLiteral("B"), a);
    Tn_nodalaSaraksts &w = open();
    select(QStringLiteral("A"));
    // texts() holds nothing but the refusal, so a department with sub-departments is refused
    // before any delete question is asked.
    w.deleteDepartment();
    EXPECT_EQ(dialogs.texts(),
              QStringList{
                      QStringLiteral("Dzēst nedrīkst, dotajai nodaļai ir pakārtotās nodaļas !!!")});

    select(QStringLiteral("B"));
    dialogs.answerNo();
    // Answering no leaves B in the tree; the question names the row under the delete caption.
    w.deleteDepartment();
    EXPECT_EQ(dialogs.questions().last(), QStringLiteral("Vai tiešām vēlaties dzēst B ?"));
    EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("DZĒŠANAS PAZIŅOJUMS"));
    EXPECT_NE(node(QStringLiteral("B")), nullptr);

    dialogs.answerYes();
    w.deleteDepartment();
    // With yes, the node and the row are both gone, and a delete writes no audit line.
    EXPECT_EQ(node(QStringLiteral("B")), nullptr);
    EXPECT_EQ(count(QStringLiteral("N_NODALA"), QStringLiteral("GNOS='B'")), 0);
    EXPECT_TRUE(audit().isEmpty());

    w.TreeView1->setCurrentItem(nullptr);
    // With nothing current the no-data message appears, the same one the checks give for key 0.
    w.deleteDepartment();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav datu ko dzēst !!!"));
}

TEST_F(Departments, RenameInPlaceStoresAtOnceOnlyWithTheEditFlag)
{
    const int a = add(QStringLiteral("A"));
    Tn_nodalaSaraksts &w = open();
    select(QStringLiteral("A"));
    // startRename() returns true and opens an in-place editor, a QLineEdit inside the viewport.
    EXPECT_TRUE(w.startRename());
    auto *label = w.TreeView1->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("Arhīvs"));
    QTest::keyClick(label, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), QStringLiteral("Arhīvs"));
    // Reading the name back through committed() shows the rename is stored with no separate save
    // step.
    EXPECT_EQ(committed(fb::SqlTestDoor::of(
                                QStringLiteral("SELECT GNOS FROM N_NODALA WHERE ISN=%1").arg(a)))
                      .toString(),
              QStringLiteral("Arhīvs"));
    QString shown;
    // The editor opened afterwards shows the stored new name; the lambda only records it and
    // cancels.
    whenEditorShows(QString(), &shown);
    w.editDepartment();
    EXPECT_EQ(shown, QStringLiteral("Arhīvs"));
    EXPECT_TRUE(audit().isEmpty());

    // Without the edit flag the label does not open, and a changed label is put back.
    session.CurrentUserRights = QStringLiteral("04_TFTT");
    // Hiding and showing makes the window apply the changed rights: edit triggers turn off and
    // startRename() refuses.
    w.hide();
    w.show();
    EXPECT_EQ(w.TreeView1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(w.startRename());
    // Even a programmatic text change is put back: no node reads "Cits", and the table keeps
    // "Arhīvs".
    node(QStringLiteral("Arhīvs"))->setText(0, QStringLiteral("Cits"));
    EXPECT_EQ(node(QStringLiteral("Cits")), nullptr);
    EXPECT_EQ(scalar(fb::SqlTestDoor::of(
                             QStringLiteral("SELECT GNOS FROM N_NODALA WHERE ISN=%1").arg(a)))
                      .toString(),
              QStringLiteral("Arhīvs"));
}

TEST_F(Departments, ChoiceStoresTheKeyClosesAndIsSelectedAgain)
{
    add(QStringLiteral("A"));
    const int b = add(QStringLiteral("B"));
    Tn_nodalaSaraksts &w = open();
    select(QStringLiteral("B"));
    // choose() stores the current key in SelectedIsn and hides the window. On the next show that
    // key is selected again, overriding the current item set while it was hidden.
    w.choose();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.SelectedIsn, b);
    w.TreeView1->setCurrentItem(node(QStringLiteral("A")));
    w.show();
    EXPECT_EQ(core::nodeRecord(w.TreeView1->currentItem())->isn, b);
}

TEST_F(Departments, HiddenMenuItemOpensTheTree)
{
    // TempRegistry gives the test its own settings store, and registering the main menu windows
    // lets the menu item create the tree.
    testsupport::TempRegistry registry;
    registerMainMenuWindows();
    {
        TCorvantisMain main(QStringLiteral("GALVENĀ DATU BĀZE"));
        QAction *item = main.findChild<QAction *>(QStringLiteral("Nodaas1"));
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isVisible());
        // The "Nodaas1" item is hidden, yet triggering it opens the tree as a child of the main
        // window, with the placeholder loaded and no dialog shown.
        item->trigger();
        ASSERT_NE(n_nodalaSaraksts, nullptr);
        EXPECT_TRUE(n_nodalaSaraksts->isVisible());
        EXPECT_EQ(n_nodalaSaraksts->parentWidget(), &main);
        EXPECT_NE(node(QStringLiteral("Nav noteikts")), nullptr);
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
    // Clearing once the main window's scope has ended leaves no registrations behind for later
    // tests.
    core::windowRegistry().clear();
}
