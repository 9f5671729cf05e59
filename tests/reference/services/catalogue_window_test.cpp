/*
 * Exercises the service catalogue window: a group tree beside a service list, plus a data tab for
 * editing one service. The fixture, built on ServicesFixture's helpers for rows, queries and
 * recorded dialogs, registers the window as a single instance under the services right and creates
 * it through the window registry with a local caller widget. TearDown replaces that registration
 * and deletes the window, so each test starts fresh. Tests either drive the window directly or,
 * for the modal picker, arm a zero-delay timer whose lambda acts once the picker's event loop
 * runs. Price tests swap the default locale with DefaultLocale to check both display and parsing.
 */
#include "core/session/rights.h"
#include "core/ui/singleinstance.h"
#include "core/ui/treenodes.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "platform/registry.h"
#include "reference/services/n_prece.h"
#include "tests/reference/services/servicesfixture.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/typing.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Registry key under which the window keeps its sort order ("Kartiba") and width, read back in
// TitlesSortAndSettingsComeBack.
const QString SettingsKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\PrecesKlasif");

// Collects one field's text from every row of the window's data set, in row order, so sorting and
// filtering can be compared as plain lists.
QStringList column(Tn_prece &w, const QString &field)
{
    QStringList out;
    const fb::DataSet &d = *w.data();
    for (int r = 0; r < d.recordCount(); ++r)
        out << d.text(r, d.fieldIndex(field));
    return out;
}

// Recursive exact-text search of the group tree; null when nothing matches.
QTreeWidgetItem *node(Tn_prece &w, const QString &name)
{
    const auto found = w.TreeView1->findItems(name, Qt::MatchRecursive | Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

struct CatalogueWindow : ::testing::Test, ServicesFixture
{
    void TearDown() override
    {
        // Registering {} under the window's id replaces its registration before the instance is
        // deleted.
        core::windowRegistry().registerWindow(core::windows::n_prece, {});
        delete n_prece;
    }
    Tn_prece &open()
    {
        // The id is tied to the global n_prece and the Pakalpojumi right; ensure() then returns
        // the window with caller passed along, and open() leaves it hidden.
        core::registerSingleInstance<Tn_prece>(
                core::windows::n_prece, n_prece, QString::fromLatin1(core::rights::Pakalpojumi));
        auto *w = static_cast<Tn_prece *>(
                core::windowRegistry().ensure(core::windows::n_prece, &caller));
        return *w;
    }
    Tn_prece &openShown()
    {
        Tn_prece &w = open();
        w.show();
        return w;
    }
    // Service "Konsultācija" (code K1) at `price`, alone in group "G".
    int addPricedService(double price)
    {
        return addService(addGroup(QStringLiteral("G")),
                          QStringLiteral("Konsultācija"),
                          QStringLiteral("K1"),
                          price);
    }
    // Reads the stored price as a double; callers compare it with EXPECT_DOUBLE_EQ.
    double storedPrice(int service)
    {
        return scalar(fb::Sql("SELECT PARDCENA1 FROM N_PRECE WHERE ISN=:ISN"),
                      {{QStringLiteral("ISN"), service}})
                .toDouble();
    }
    QWidget caller;
};

} // namespace

TEST_F(CatalogueWindow, PickerReturnsRowOnEnterOrDoubleClickZeroOnCloseButtonAndPresetOnCloseBox)
{
    const int g = addGroup(QStringLiteral("Konsultācijas"));
    const int h = addGroup(QStringLiteral("Tiesvedība"));
    const int a = addService(g, QStringLiteral("Alfa"));
    const int b = addService(h, QStringLiteral("Beta"));
    Tn_prece &w = open();

    // The located service: its group and row; the close box returns it.
    int shownOn = 0;
    // Runs inside pickService once its loop starts: it records the current service and closes
    // through the close box. The picker was asked to locate b, so b is current and returned, and
    // LocateIsn is back to 0 afterwards.
    QTimer::singleShot(0, [&] {
        shownOn = w.currentIsn();
        w.close();
    });
    EXPECT_EQ(pickService(&caller, b), b);
    EXPECT_EQ(shownOn, b);
    EXPECT_EQ(w.LocateIsn, 0);

    QTimer::singleShot(0, [&] {
        // Return on the grid picks the row shown, a, even though b was the preset.
        w.ShowService(a);
        QTest::keyClick(w.grid(), Qt::Key_Return);
    });
    EXPECT_EQ(pickService(&caller, b), a);

    QTimer::singleShot(0, [&] {
        w.ShowService(b);
        // A double-click on the grid's current index also picks its row; the preset is 0 here.
        Q_EMIT w.grid()->doubleClicked(w.grid()->currentIndex());
    });
    EXPECT_EQ(pickService(&caller, 0), b);

    // The "Atlikt" tool button returns 0, not the preset a.
    QTimer::singleShot(0, [&] { w.findChild<QToolButton *>(QStringLiteral("Atlikt"))->click(); });
    EXPECT_EQ(pickService(&caller, a), 0);

    // Open on its own with an unsaved edit: a picker call is refused.
    core::windowRegistry().show(core::windows::n_prece, &caller);
    w.newService();
    EXPECT_EQ(pickService(&caller, a), a);
    EXPECT_EQ(dialogs.messages().last(),
              QStringLiteral("Preču saraksts jau ir atvērts, lūdzu sākumā aizverat to !!!"));
    w.hide();
}

TEST_F(CatalogueWindow, EditorSavesNewServiceIntoTheSelectedGroupAndBackToTheList)
{
    const int g = addGroup(QStringLiteral("Konsultācijas"));
    addGroup(QStringLiteral("Tiesvedība"));
    Tn_prece &w = openShown();
    // The first group of the tree is selected.
    ASSERT_EQ(w.selectedGroup(), g);
    // newService() switches to the data tab.
    w.newService();
    EXPECT_EQ(w.Lappuses->currentWidget(), w.tabDati);
    w.tabDati->findChild<QLineEdit *>(QStringLiteral("GNOS"))
            ->setText(QStringLiteral("Konsultācija"));
    // The code is typed with surrounding spaces and listed as "K1", so the save trims it.
    w.tabDati->findChild<QLineEdit *>(QStringLiteral("KODS"))->setText(QStringLiteral(" K1 "));
    w.tabDati->findChild<QLineEdit *>(QStringLiteral("PARDCENA1"))
            ->setText(QStringLiteral("25.50"));
    // After saving, the list tab comes back with the saved key as the current row.
    ASSERT_TRUE(w.SaveService());
    EXPECT_EQ(w.Lappuses->currentWidget(), w.tabSaraksts);
    EXPECT_EQ(w.currentIsn(), w.SavedServiceIsn);
    EXPECT_EQ(column(w, QStringLiteral("KODS")), QStringList{QStringLiteral("K1")});
    EXPECT_DOUBLE_EQ(
            scalar(fb::SqlTestDoor::of(QStringLiteral("SELECT PARDCENA1 FROM N_PRECE WHERE ISN=%1")
                                               .arg(w.SavedServiceIsn)))
                    .toDouble(),
            25.5);

    // A copy keeps the code, so it is refused until the code changes.
    w.copyService();
    // The copy is refused with the duplicate-code message.
    EXPECT_FALSE(w.SaveService());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Kods nedrīkst atkārtoties !!!"));
    w.hide();
}

TEST_F(CatalogueWindow, NewServiceInAnEmptyCatalogueOpensTheEditorAndAsksForTheGroup)
{
    Tn_prece &w = openShown();
    ASSERT_EQ(w.selectedGroup(), 0);
    // F6's menu item, as the button does.
    const auto actions = w.findChildren<QAction *>();
    // The action is found by its F6 shortcut, not by name, and triggered as the button would.
    const auto f6 = std::find_if(actions.begin(), actions.end(), [](QAction *a) {
        return a->shortcut() == QKeySequence(Qt::Key_F6);
    });
    ASSERT_NE(f6, actions.end());
    (*f6)->trigger();
    ASSERT_EQ(w.Lappuses->currentWidget(), w.tabDati);
    EXPECT_TRUE(w.Lappuses->isTabEnabled(1));
    w.tabDati->findChild<QLineEdit *>(QStringLiteral("GNOS"))->setText(QStringLiteral("Kopija"));
    // With no group in the tree and none chosen, the save is refused and the editor stays open.
    EXPECT_FALSE(w.SaveService());
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Obligāti jāizvēlās preces grupa !!!")});
    EXPECT_EQ(w.Lappuses->currentWidget(), w.tabDati);

    // Chosen in the editor: the placeholder group takes it.
    auto *group = w.tabDati->findChild<QComboBox *>(QStringLiteral("ISPRGRUPA"));
    // Choosing key 1 in the editor's combo stores the row with ISPRGRUPA 1.
    group->setCurrentIndex(group->findData(1));
    ASSERT_TRUE(w.SaveService());
    EXPECT_EQ(scalar(fb::Sql("SELECT ISPRGRUPA FROM N_PRECE WHERE GNOS='Kopija'")).toInt(), 1);
    w.hide();
}

TEST_F(CatalogueWindow, CaptionFollowsTheGroupNamedInItsDialog)
{
    Tn_prece &w = openShown();
    // The lambda names and saves the new group in its dialog; newTopGroup() selects the new node
    // and the caption becomes "Grupa : " plus its name.
    QTimer::singleShot(0, [&] {
        w.groupDialog()->GNOS->setText(QStringLiteral("Konsultācijas"));
        w.groupDialog()->btSaglabat->click();
    });
    w.newTopGroup();
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), QStringLiteral("Konsultācijas"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Grupa : Konsultācijas"));
    w.hide();
}

TEST_F(CatalogueWindow, PriceShowsTwoDecimalsAndTakesTheLocaleSeparator)
{
    const testsupport::DefaultLocale english(QLocale::c());
    const int s = addPricedService(12);
    Tn_prece &w = openShown();
    ASSERT_TRUE(w.locateIsn(s));
    w.Lappuses->setCurrentWidget(w.tabDati);
    auto *price = w.tabDati->findChild<QLineEdit *>(QStringLiteral("PARDCENA1"));
    // Under the C locale the stored 12 shows with two decimals as "12.00".
    EXPECT_EQ(price->text(), QStringLiteral("12.00"));
    // Shown as loaded: the save lists no change of the price.
    ASSERT_TRUE(w.SaveService());
    // Saving the untouched text logs no PARDCENA1 change, so "12.00" reads back as exactly the
    // stored value.
    EXPECT_FALSE(audit().join(QLatin1Char(',')).contains(QStringLiteral("PARDCENA1")));

    bool saved = false;
    {
        // Under Latvian, re-entering the tab redraws the price as "12,00", and the comma input
        // "7,5" saves as 7.5. saved is kept outside the block so the assertion runs after the
        // locale is restored.
        const testsupport::DefaultLocale latvian(QLocale(QLocale::Latvian));
        w.Lappuses->setCurrentWidget(w.tabDati);
        EXPECT_EQ(price->text(), QStringLiteral("12,00"));
        price->setText(QStringLiteral("7,5"));
        saved = w.SaveService();
    }
    ASSERT_TRUE(saved);
    EXPECT_DOUBLE_EQ(storedPrice(s), 7.5);
    w.hide();
}

TEST_F(CatalogueWindow, TypedPriceKeepsItsCentsWithEitherPoint)
{
    const int s = addPricedService(1);
    Tn_prece &w = openShown();
    const struct
    {
        QLocale locale;
        const char *typed;
        double price;
        const char *shown;
    } cases[] = {
            {QLocale::c(), "12.50", 12.5, "12.50"},
            {QLocale::c(), "12,50", 12.5, "12.50"},
            {QLocale::c(), "1000.5", 1000.5, "1000.50"},
            {QLocale(QLocale::Latvian), "12.50", 12.5, "12,50"},
            {QLocale(QLocale::Latvian), "25,00", 25, "25,00"},
    };
    // In these cases either separator is accepted in either locale, and the price is redrawn with
    // the locale's separator, two decimals and no grouping; e.g. "1000.5" is stored as 1000.5 and
    // shown as "1000.50". Each pass clears the box, types, saves, locates the service again and
    // reads the box.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        const testsupport::DefaultLocale locale(c.locale);
        ASSERT_TRUE(w.locateIsn(s));
        w.Lappuses->setCurrentWidget(w.tabDati);
        auto *price = w.tabDati->findChild<QLineEdit *>(QStringLiteral("PARDCENA1"));
        price->clear();
        QTest::keyClicks(price, QString::fromLatin1(c.typed));
        ASSERT_TRUE(w.SaveService()) << dialogs.messages().join('|').toStdString();
        EXPECT_DOUBLE_EQ(storedPrice(s), c.price);
        ASSERT_TRUE(w.locateIsn(s));
        w.Lappuses->setCurrentWidget(w.tabDati);
        EXPECT_EQ(price->text(), QString::fromLatin1(c.shown));
    }
    w.hide();
}

TEST_F(CatalogueWindow, PriceKeepsItsDecimalsUntilTypedAndRefusesWhatIsNoAmount)
{
    const testsupport::DefaultLocale english(QLocale::c());
    const int s = addPricedService(2.675);
    Tn_prece &w = openShown();
    ASSERT_TRUE(w.locateIsn(s));
    w.Lappuses->setCurrentWidget(w.tabDati);
    auto *price = w.tabDati->findChild<QLineEdit *>(QStringLiteral("PARDCENA1"));
    w.tabDati->findChild<QLineEdit *>(QStringLiteral("GNOS"))->setText(QStringLiteral("Padoms"));
    // Saving a change to the name alone keeps 2.675 with its three decimals, so the two-decimal
    // display does not round an untouched price.
    ASSERT_TRUE(w.SaveService());
    EXPECT_DOUBLE_EQ(storedPrice(s), 2.675);

    // Each of these is refused with the same range message, and 2.675 stays stored after every
    // attempt.
    for (const QString &typed : {QStringLiteral("1e308"),
                                 QStringLiteral("inf"),
                                 QString(30, QLatin1Char('9')),
                                 QString(400, QLatin1Char('9'))}) {
        w.Lappuses->setCurrentWidget(w.tabDati);
        dialogs.clear();
        price->setText(typed);
        EXPECT_FALSE(w.SaveService()) << typed.left(40).toStdString();
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("Laukā \"Cena bez PVN\": Nekorekta summa: tai jābūt "
                                             "no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 "
                                             "!!!")});
        EXPECT_DOUBLE_EQ(storedPrice(s), 2.675);
    }
    // A typed 3.125 is stored with its third decimal.
    price->setText(QStringLiteral("3.125"));
    ASSERT_TRUE(w.SaveService());
    EXPECT_DOUBLE_EQ(storedPrice(s), 3.125);
    w.hide();
}

// Every key reaches the price box; the whole text is read at the save, stored as the number typed
// or refused naming the box.
TEST_F(CatalogueWindow, TypedPriceIsStoredAsTypedOrRefusedWhole)
{
    const int s = addPricedService(1);
    Tn_prece &w = openShown();
    const QString noNumber
            = QStringLiteral("Nekorekta vērtība laukā \"Cena bez PVN\": jābūt skaitlim !!!");
    const QString range = QStringLiteral("Laukā \"Cena bez PVN\": Nekorekta summa: tai jābūt no "
                                         "-9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!");
    const struct
    {
        const char *typed;
        double price;    // when saved
        QString refusal; // else
    } cases[] = {
            {"1 234,50", 0, noNumber},
            {"1.234,50", 0, noNumber},
            {"12,5.0", 0, noNumber},
            {"1e3", 1000, {}},
            {"+5", 5, {}},
            {",5", 0.5, {}},
            {"10000000000000", 0, range},
    };
    // last is the price that should be stored. It starts at the fixture's 1 and changes only on a
    // successful save, since refusals leave the row untouched.
    double last = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        // A refused save stays on the service's page.
        if (w.Lappuses->currentWidget() != w.tabDati) {
            ASSERT_TRUE(w.locateIsn(s));
            w.Lappuses->setCurrentWidget(w.tabDati);
        }
        auto *price = w.tabDati->findChild<QLineEdit *>(QStringLiteral("PARDCENA1"));
        price->clear();
        QTest::keyClicks(price, QString::fromLatin1(c.typed));
        // Every key reached the box: its text equals what was typed before the save.
        EXPECT_EQ(price->text(), QString::fromLatin1(c.typed));
        // The save goes through a real mouse click on btSaglabat.
        QTest::mouseClick(w.btSaglabat, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        if (c.refusal.isEmpty())
            last = c.price;
        EXPECT_DOUBLE_EQ(storedPrice(s), last);
    }
    w.hide();
}

TEST_F(CatalogueWindow, TitlesSortAndSettingsComeBack)
{
    const int g = addGroup(QStringLiteral("G"));
    addService(g, QStringLiteral("Bērziņš"), QStringLiteral("A"), 30);
    addService(g, QStringLiteral("Ābols"), QStringLiteral("C"), 10);
    addService(g, QStringLiteral("Cits"), QStringLiteral("B"), 20);
    {
        Tn_prece &w = openShown();
        // Sorting by KODS gives A,B,C; by PARDCENA1 the prices 10, 20 and 30 give C,B,A.
        w.sortByColumn(QStringLiteral("KODS"));
        EXPECT_EQ(column(w, QStringLiteral("KODS")), (QStringList{"A", "B", "C"}));
        w.sortByColumn(QStringLiteral("PARDCENA1"));
        EXPECT_EQ(column(w, QStringLiteral("KODS")), (QStringList{"C", "B", "A"}));
        w.resize(700, 600);
        w.hide();
        // The window is unregistered and deleted inside the block; afterwards the registry holds "
        // PARDCENA1 " with padding spaces and a width of 700.
        core::windowRegistry().registerWindow(core::windows::n_prece, {});
        delete n_prece;
    }
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(SettingsKey, false));
    EXPECT_EQ(reg.readString(QStringLiteral("Kartiba")), QStringLiteral(" PARDCENA1 "));
    EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 700);
    // A sort value with extra SQL after the column name is written back; the reopened window keeps
    // only "GNOS" as its sort order, while the width still comes back.
    reg.writeString(QStringLiteral("Kartiba"), QStringLiteral("GNOS; DELETE FROM N_PRECE"));
    reg.closeKey();
    Tn_prece &w = open();
    EXPECT_EQ(w.ServiceSortOrder, QStringLiteral("GNOS"));
    EXPECT_EQ(w.width(), 700);
}

TEST_F(CatalogueWindow, GroupCommandsRefuseBadMovesAndDeletes)
{
    const int top = addGroup(QStringLiteral("Augša"));
    const int child = addGroup(QStringLiteral("Bērns"), top);
    addGroup(QStringLiteral("Mazbērns"), child);
    Tn_prece &w = openShown();
    w.TreeView1->setCurrentItem(node(w, QStringLiteral("Augša")));
    // Dropping the current group on itself and on its grandchild, then deleting it while it has
    // subgroups, gives three refusals in call order.
    w.dropGroupOn(node(w, QStringLiteral("Augša")));
    w.dropGroupOn(node(w, QStringLiteral("Mazbērns")));
    w.deleteGroup();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Pašu zem sevis pārvietot nedrīkst !!!"),
                           QStringLiteral("Pārvietot zem sava apakšzara nedrīkst !!!"),
                           QStringLiteral("Dzēst nedrīkst, dotajai grupai ir apakšgrupas !!!")}));

    w.TreeView1->setCurrentItem(node(w, QStringLiteral("Mazbērns")));
    dialogs.answerYes();
    // With yes preset, the grandchild moves to the top: it is the first top-level item, the done
    // message shows and its ISPARENT is 0.
    w.moveGroupToTop();
    EXPECT_EQ(w.TreeView1->topLevelItem(0)->text(0), QStringLiteral("Mazbērns"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Pārvietošana notikusi"));
    EXPECT_EQ(scalar(fb::Sql("SELECT ISPARENT FROM N_PRGRUPA WHERE GNOS='Mazbērns'")).toInt(), 0);

    // Without the edit right a rename is refused.
    session.CurrentUserRights = QStringLiteral("00_TFTT");
    // Hiding and showing applies the new rights; here a refused rename also shows a message.
    w.hide();
    w.show();
    EXPECT_FALSE(w.startRename());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Jums grupu labošana nav atļauta !!!"));
    w.hide();
}

TEST_F(CatalogueWindow, SearchStepsThroughHitsAndFilterNarrowsTreeAndList)
{
    const int g = addGroup(QStringLiteral("G"));
    const int h = addGroup(QStringLiteral("H"));
    const int first = addService(g, QStringLiteral("Līgums A"), QStringLiteral("AB1"));
    const int second = addService(h, QStringLiteral("Līgums B"), QStringLiteral("XY2"));
    const int third = addService(g, QStringLiteral("līgums C"), QStringLiteral("AB7"));
    Tn_prece &w = openShown();
    // The search ignores case: "LĪGUMS" also meets "līgums C". continueSearch() steps through the
    // hits in the order they were added, selecting each hit's group (h for second); after the
    // third, no continuation remains.
    w.searchFor(QStringLiteral("LĪGUMS"));
    EXPECT_EQ(w.currentIsn(), first);
    EXPECT_TRUE(w.canContinue());
    w.continueSearch();
    EXPECT_EQ(w.currentIsn(), second);
    EXPECT_EQ(w.selectedGroup(), h);
    w.continueSearch();
    EXPECT_EQ(w.currentIsn(), third);
    EXPECT_FALSE(w.canContinue());
    // A search with no hit shows the not-found message.
    w.searchFor(QStringLiteral("nekā"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav atrasts !!!"));

    w.ShowService(first);
    // Starting from first, "*7" reaches third, the only service with a 7 in its code.
    w.quickSearch(QStringLiteral("*7"));
    EXPECT_EQ(w.currentIsn(), third);

    QTimer::singleShot(0, [&] {
        w.filterDialog()->sh2Artikuls->setText(QStringLiteral("AB"));
        w.filterDialog()->shNosaukums->setText(QStringLiteral("c"));
        // Code "AB" with name "c" leaves only "līgums C", so the name match ignores case, and only
        // its group remains in the tree. The dialog's cancel button then drops the filter and both
        // groups come back.
        w.filterDialog()->accept();
    });
    w.applyFilter();
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(column(w, QStringLiteral("GNOS")), QStringList{QStringLiteral("līgums C")});
    QTimer::singleShot(0, [&] {
        w.filterDialog()->findChild<QPushButton *>(QStringLiteral("btAtcelt"))->click();
    });
    w.applyFilter();
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(column(w, QStringLiteral("GNOS")).size(), 2);
    w.hide();
}

TEST_F(CatalogueWindow, DeletingAServiceAnotherWorkstationChangesSaysWhy)
{
    const int g = addGroup(QStringLiteral("G"));
    const int s = addService(g, QStringLiteral("Alfa"));
    Tn_prece &w = openShown();
    // A second connection updates the row inside an open transaction and holds it while the window
    // tries the delete.
    fb::Database other(session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction holding(other);
    holding.startIfNeeded();
    fb::Query(holding, fb::Sql("UPDATE N_PRECE SET KODS='X' WHERE ISN=:I"))
            .exec({{QStringLiteral("I"), s}});

    dialogs.answerYes();
    w.deleteService();
    // Exactly one message: the related-data line followed by the workstation explanation, which
    // appears only once.
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString shown = dialogs.messages().first();
    EXPECT_TRUE(shown.startsWith(QStringLiteral(
            "Dzšaana netiks izdarīta, atrasti dati saistītajās tabulās (datu bāzēs) !!!\n\n"
            "Šo ierakstu pašlaik maina cita darbstacija. Mēģiniet vēlreiz.\n")))
            << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("cita darbstacija")), 1);
    // Once the other transaction rolls back, the row is still there.
    holding.rollback();
    EXPECT_EQ(count(QStringLiteral("N_PRECE"), QStringLiteral("ISN=%1").arg(s)), 1);
    w.hide();
}

// A service named in letters the database's code page cannot hold is refused naming the box and
// the characters; nothing is saved and the editor keeps what was typed.
TEST_F(CatalogueWindow, TextTheDatabaseCannotHoldIsRefusedNamingTheBox)
{
    addGroup(QStringLiteral("Konsultācijas"));
    Tn_prece &w = openShown();
    const int before = count(QStringLiteral("N_PRECE"));
    w.newService();
    auto *name = w.tabDati->findChild<QLineEdit *>(QStringLiteral("GNOS"));
    // typeText enters the name key by key, as a user would.
    testsupport::typeText(name, QStringLiteral("Юрист ☎"));
    EXPECT_FALSE(w.SaveService());
    // The message names the box and lists each character that cannot be held, separated by spaces;
    // the editor stays on the data tab with its text and no row is added.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Laukā \"Nosaukums\" ir rakstzīmes, kuru nav Baltijas "
                                         "kodu tabulā (Windows-1257): Ю р и с т ☎ !!!")});
    EXPECT_EQ(w.Lappuses->currentWidget(), w.tabDati);
    EXPECT_EQ(name->text(), QStringLiteral("Юрист ☎"));
    EXPECT_EQ(count(QStringLiteral("N_PRECE")), before);
    w.hide();
}
