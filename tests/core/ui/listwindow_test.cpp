/*
 * Exercises core::ListWindow through Groups, a minimal list over N_KLGRUPA with four tool buttons,
 * a quick-search field on GNOS and an optional kept grid layout. ListFixture inserts five groups
 * with ISN 4 to 8 and sets the rights for code 03; the tests expect grid row r to hold ISN r+4.
 * They check that buttons follow the rights at each showing and that the current row survives a
 * re-show. They also check that pickIsn returns the picked row or the preset through the window
 * registry, and that a kept column layout comes back in the next window.
 */
#include "core/session/mainformdati.h"
#include "core/ui/listwindow.h"
#include "core/ui/windowregistry.h"
#include "platform/fb/dataset.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The smallest list: client groups, no editor.
class Groups : public core::ListWindow
{
public:
    // When keepLayout is true, the constructor opens the list and sets the columns once. When it
    // is false, the columns are left to each refreshList call.
    explicit Groups(QWidget *owner = nullptr, bool keepLayout = false)
        : ListWindow(*core::MainFormDati, owner, QStringLiteral("Groups"), QStringLiteral("Grupas"))
        , m_list(core::MainFormDati->CORVANTIS_DB_TRAN)
    {
        // The tests look these buttons up by their first string (New, Edit, Delete, Close) as the
        // object name.
        addToolButton(Role::New, "New", "Jauns", "", QStyle::SP_FileIcon);
        addToolButton(Role::Edit, "Edit", "Labot", "", QStyle::SP_FileDialogDetailedView);
        addToolButton(Role::Delete, "Delete", "Dzēst", "", QStyle::SP_TrashIcon);
        addToolButton(Role::Close, "Close", "Aizvērt", "", QStyle::SP_DialogCloseButton);
        m_list.setSelectSql(fb::Sql("SELECT ISN, GNOS FROM N_KLGRUPA ORDER BY GNOS"));
        setList(&m_list, QStringLiteral("grd"));
        addQuickSearch(
                QStringLiteral("Ātrā meklēšana"), QStringLiteral("sh"), QStringLiteral("GNOS"));
        m_keepLayout = keepLayout;
        if (keepLayout) {
            // A list that keeps its layout sets its columns once.
            m_list.open();
            // Columns ISN and GNOS get widths 50 and 300; the layout test reads column 1 at 300
            // before any width has been stored.
            setColumns({QStringLiteral("ISN"), QStringLiteral("GNOS")}, {}, {50, 300});
            keepGridLayout();
        }
    }
    int refreshes = 0;

protected:
    // The rights code whose letters in CurrentUserRights drive the buttons. With the fixture's
    // 03_TTFT, Edit and Delete are enabled and New is not.
    QString rightCode() const override { return QStringLiteral("03"); }
    // Called on each refresh. Reopening the dataset reloads the rows. Without a kept layout it
    // then resets the grid to a single GNOS column 400 wide, which the layout test reads as column
    // 0 of a plain window.
    void refreshList() override
    {
        ++refreshes;
        m_list.close();
        m_list.open();
        if (!m_keepLayout)
            setColumns({QStringLiteral("GNOS")}, {QStringLiteral("Nosaukums")}, {400});
    }
    bool m_keepLayout = false;

private:
    fb::DataSet m_list;
};

// Set by the registry factory in the picker test, so the queued lambdas can reach the window that
// pickIsn creates.
Groups *GroupsWindow = nullptr;

struct ListFixture : SessionFixture
{
    ListFixture()
    {
        const char *names[] = {"Ābele", "Bite", "Cūka", "Dzenis", "Ezis"};
        for (int i = 0; i < 5; ++i)
            exec(fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (:I, :G)"),
                 {{QStringLiteral("I"), i + 4},
                  {QStringLiteral("G"), QString::fromUtf8(names[i])}});
        // The tests read the letters after 03_ as view, edit, add and delete, in that order.
        session.CurrentUserRights = QStringLiteral("03_TTFT");
    }
};

} // namespace

TEST(ListWindow, ButtonsFollowTheRightsAtEachActivationAndTheListStaysPut)
{
    ListFixture f;
    Groups w;
    // Preset ISN 6 is where the list must stand when shown, which is row 2 under the r+4 mapping.
    w.setSelectedIsn(6);
    w.show();
    auto *newButton = w.findChild<QToolButton *>(QStringLiteral("New"));
    auto *edit = w.findChild<QToolButton *>(QStringLiteral("Edit"));
    auto *del = w.findChild<QToolButton *>(QStringLiteral("Delete"));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(newButton->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_EQ(w.currentIsn(), 6);
    EXPECT_EQ(w.grid()->currentIndex().row(), 2);

    // Another row chosen in the grid; rights changed meanwhile; the next showing follows both.
    w.grid()->setCurrentIndex(w.grid()->model()->index(3, 0));
    EXPECT_EQ(w.currentIsn(), 7);
    f.session.CurrentUserRights = QStringLiteral("03_TFTF");
    // With the preset cleared to 0, the re-show keeps the row chosen in the grid (ISN 7) instead
    // of moving.
    w.setSelectedIsn(0);
    w.hide();
    w.show();
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(newButton->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(w.currentIsn(), 7);

    // Quick search moves the list; Enter in the field marks the row in the grid.
    w.searchField()->setFocus();
    QTest::keyClicks(w.searchField(), QStringLiteral("Bi"));
    // Typing B and then Bi moves to the first GNOS with that prefix, Bite, which is ISN 5.
    EXPECT_EQ(w.currentIsn(), 5);
    QTest::keyClick(w.searchField(), Qt::Key_Return);
    // Enter marks the current row (row 1) in the grid's selection model, not only as the current
    // index.
    EXPECT_EQ(w.grid()->selectionModel()->selectedRows().value(0).row(), 1);
}

TEST(ListWindow, PickerCallReturnsThePickedRowOrThePreset)
{
    ListFixture f;
    core::windowRegistry().registerWindow(QStringLiteral("GroupsWindow"), [](QWidget *owner) {
        GroupsWindow = new Groups(owner);
        return static_cast<QWidget *>(GroupsWindow);
    });
    QWidget caller;
    // Closed at once: the preset comes back, and the list stood on it.
    int shownOn = 0;
    // pickIsn only returns after the picker is done, so the checks and the click are queued to run
    // from inside its wait once the window is up.
    QTimer::singleShot(0, [&] {
        shownOn = GroupsWindow->currentIsn();
        GroupsWindow->findChild<QToolButton *>(QStringLiteral("Close"))->click();
    });
    // Closing without a pick returns the preset 5 unchanged.
    EXPECT_EQ(core::pickIsn(QStringLiteral("GroupsWindow"), &caller, 5), 5);
    EXPECT_EQ(shownOn, 5);

    // Enter on row 8 picks it, also when the list was open on its own before.
    GroupsWindow->show();
    QTimer::singleShot(0, [&] {
        GroupsWindow->locateIsn(8);
        QTest::keyClick(GroupsWindow->grid(), Qt::Key_Return);
    });
    EXPECT_EQ(core::pickIsn(QStringLiteral("GroupsWindow"), &caller, 5), 8);
    // After the pick the window is hidden and left non-modal, as it was before pickIsn made it a
    // picker.
    EXPECT_FALSE(GroupsWindow->isVisible());
    EXPECT_EQ(GroupsWindow->windowModality(), Qt::NonModal);

    QTimer::singleShot(0, [&] {
        GroupsWindow->locateIsn(4);
        // Emitting doubleClicked on the current index picks that row, just as Enter does.
        GroupsWindow->grid()->doubleClicked(GroupsWindow->grid()->currentIndex());
    });
    EXPECT_EQ(core::pickIsn(QStringLiteral("GroupsWindow"), &caller, 5), 4);
    // Unregisters the factory, which writes the file-scope GroupsWindow, before that window is
    // deleted.
    core::windowRegistry().registerWindow(QStringLiteral("GroupsWindow"), {});
    delete GroupsWindow;
}

TEST(ListWindow, APickerThatKeepsItsPresetOnlyStoresAPickWhenOpenOnItsOwn)
{
    ListFixture f;
    struct Keeping : Groups
    {
        Keeping()
        {
            // Together these make the show ignore the preset, and let a pick close the window only
            // when it is modal. Otherwise the pick is stored in selectedIsn and the window stays
            // open.
            setMovesToPreset(false);
            setPickClosesOnlyWhenModal(true);
        }
    } w;
    w.setSelectedIsn(7);
    w.show();
    EXPECT_EQ(w.currentIsn(), 4); // the first row, not the preset
    w.locateIsn(6);
    QTest::keyClick(w.grid(), Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.selectedIsn(), 6);

    w.hide();
    // Made modal by hand to reach the branch where a pick closes the window.
    w.setWindowModality(Qt::ApplicationModal);
    w.show();
    w.locateIsn(5);
    QTest::keyClick(w.grid(), Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.selectedIsn(), 5);
}

TEST(ListWindow, KeptGridLayoutComesBackInTheNextWindow)
{
    testsupport::TempRegistry registry;
    ListFixture f;
    {
        Groups w(nullptr, true);
        w.show();
        EXPECT_EQ(w.grid()->columnWidth(1), 300);
        // By the time w is gone this width has been stored. The next window that keeps its layout
        // reads it back as 222 in place of its own 300.
        w.grid()->setColumnWidth(1, 222);
    }
    Groups again(nullptr, true);
    again.show();
    EXPECT_EQ(again.grid()->columnWidth(1), 222);
    // A window that does not keep its layout ignores the stored widths and takes 400 from
    // refreshList.
    Groups plain;
    plain.show();
    EXPECT_EQ(plain.grid()->columnWidth(0), 400);
}
