/*
 * Tests the main window that TCorvantisMain builds against a session fixture, a temporary registry
 * and the global window registry, where tests put fake factories. Each test builds the window
 * through makeMain with a user name and a rights string, then checks startup effects on the
 * database, which menu and tool bar actions the rights enable, their captions and order, and how
 * commands open windows through core::windowRegistry. FakeWindows stands in for a factory and
 * counts the windows it made, so a test can tell a reused window from a new one. The fixture's
 * destructor clears the window registry so entries from one test do not reach the next.
 */
#include "app/corvantismain.h"
#include "app/invoicehooks.h"
#include "core/ui/invoiceformeditor.h"
#include "core/ui/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/report/designer.h"
#include "platform/report/newreportwizard.h"
#include "reports/dizaineris.h"
#include "reports/kovrelmain.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace reports;

namespace {

// Passed to the window's constructor and shown at the end of its caption.
const QString databaseName = QStringLiteral("GALVENĀ DATU BĀZE");

// Every item and button of the menu and tool bar that the rights govern or that stays enabled.
const char *const allCommands[] = {
        "Pakalpojumiunpakalpojumugrupas1",
        "Klienti1",
        "Klientugrupas1",
        "Nodaas1",
        "Personls1",
        "Bankas1",
        "Apmaksuveidi1",
        "Lietotjugrupas1",
        "mnDarbibuZurnals",
        "OpercijuurnlsJaunaisizskats1",
        "Rini1",
        "Apmaksas1",
        "Beigtdarbu1",
        "Atskaitesnodatiem1",
        "urnlaatskaites1",
        "Rinuatskaites1",
        "Apmaksuatskaites1",
        "Lgumuatskaites1",
        "Lietuatskaites1",
        "Sistmasiestdana1",
        "Lietotjutiesbas1",
        "Datuarhvafailaveidoana1",
        "Periodubloana1",
        "Saglabtoaiuplatumudzanalogos1",
        "Preupakalpojumuunklientumaia1",
        "ImportsnoXLS1",
        "Rinuformuredaktors1",
        "Datukopanaarattranu1",
        "spDarbibuZurnals",
        "spRekini",
        "spApmaksas",
        "spMimimizet",
        "spClose",
};

// A window of a later subsystem as the registry makes it; counts how often it was made.
struct FakeWindows
{
    // made counts factory calls; last is a QPointer, so it turns null if the main window deletes
    // the widget.
    int made = 0;
    QPointer<QWidget> last;
    // Each call makes a new top-level widget owned by owner, so it is deleted along with the main
    // window.
    QWidget *operator()(QWidget *owner)
    {
        ++made;
        last = new QWidget(owner, Qt::Window);
        return last;
    }
};

class MainWindowTest : public ::testing::Test
{
protected:
    // The window registry is global; clearing it after each test keeps one test's registrations
    // and windows out of the next.
    ~MainWindowTest() override { core::windowRegistry().clear(); }

    // User and rights go into the session before construction because the tests read the menu and
    // startup effects straight after it, with no later refresh.
    std::unique_ptr<TCorvantisMain> makeMain(const QString &user, const QString &rights)
    {
        f.session.CurrentUserName = user;
        f.session.CurrentUserRights = rights;
        return std::make_unique<TCorvantisMain>(databaseName);
    }
    // The factory captures fake by reference, so fake must live as long as that window name can
    // still be triggered.
    void registerFake(const QString &name, FakeWindows &fake)
    {
        core::registerWindow(name, [&fake](QWidget *owner) { return fake(owner); });
    }
    // EXPECT_NE rather than ASSERT: a missing action is reported and nullptr returned, which
    // enabledCommands skips.
    static QAction *action(TCorvantisMain &w, const char *name)
    {
        QAction *a = w.findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Collects the names from allCommands whose actions are enabled; for example, with no rights
    // it yields only the four that are always on.
    static QSet<QString> enabledCommands(TCorvantisMain &w)
    {
        QSet<QString> enabled;
        for (const char *name : allCommands) {
            QAction *a = action(w, name);
            if (!a)
                continue;
            // A hidden action reads as disabled; its own state shows once it is visible.
            const bool hidden = !a->isVisible();
            // The original visibility is put back afterwards, so the check leaves the window as it
            // found it.
            a->setVisible(true);
            if (a->isEnabled())
                enabled.insert(QString::fromLatin1(name));
            a->setVisible(!hidden);
        }
        return enabled;
    }

    testsupport::TempRegistry registry;
    SessionFixture f;
};

// Builds a set from Latin-1 names so cases can be written as short lists and joined with the
// always-on set.
QSet<QString> names(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *n : list)
        set.insert(QString::fromLatin1(n));
    return set;
}

} // namespace

// Yesterday and today both start unlocked; with no BLOKDIENAS setting, startup must lock neither.
TEST_F(MainWindowTest, StartupSetsCaptionTitleSettingsAndCommitsPlaceholders)
{
    testsupport::RecordingDialogs dialogs;
    f.exec(fb::Sql("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :D, 'F')"),
           {{"D", QDate::currentDate().addDays(-1)}});
    f.exec(fb::Sql("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :D, 'F')"),
           {{"D", QDate::currentDate()}});
    f.tran().commitRetaining();

    // An empty rights string is enough here; this test checks startup effects, not the menus.
    auto w = makeMain(QStringLiteral("ANNA"), QString());
    EXPECT_TRUE(w->StartupComplete);
    EXPECT_EQ(CorvantisMain, w.get());
    const QString caption = QStringLiteral(
            "Corvantis ver 1.00.39.16     Lietotājs : ANNA     Datu bāze: GALVENĀ DATU BĀZE");
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(platform::applicationTitle(), caption);
    // Qt's display name stays as it was: Qt would add it to every other window's title.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), caption);
    EXPECT_EQ(f.session.RequiredFieldColor, QColor(192, 220, 192));

    // A strip across the top of the screen.
    EXPECT_EQ(w->x(), 0);
    EXPECT_EQ(w->y(), 0);
    EXPECT_EQ(w->width(), QGuiApplication::primaryScreen()->geometry().width());

    // The settings row and the placeholder rows exist and survive a full rollback.
    f.tran().rollback();
    f.tran().start();
    EXPECT_EQ(f.count(QStringLiteral("N_ISI")), 1);
    EXPECT_EQ(f.count(QStringLiteral("N_LIETA"), QStringLiteral("ISN = 1")), 1);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN = 1")), 1);
    // BLOKDIENAS is not set: no day is locked.
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS"), QStringLiteral("FLAG = 'T'")), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// With BLOKDIENAS 1 and days two, one and zero back, the two earlier days are locked and only
// today keeps FLAG 'F'.
TEST_F(MainWindowTest, StartupLocksOldDaysAndLeavesExistingPlaceholdersAlone)
{
    testsupport::RecordingDialogs dialogs;
    f.exec(fb::Sql("INSERT INTO N_ISI (ISN, BLOKDIENAS) VALUES (10, 1)"));
    for (int back : {2, 1, 0})
        f.exec(fb::Sql("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :D, 'F')"),
               {{"D", QDate::currentDate().addDays(-back)}});
    f.tran().commitRetaining();

    auto w = makeMain(QStringLiteral("ANNA"), QString());
    ASSERT_TRUE(w->StartupComplete);
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS"), QStringLiteral("FLAG = 'T'")), 2);
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS"),
                      QStringLiteral("FLAG = 'F' AND DATUMS = CURRENT_DATE")),
              1);
}

// With the database disconnected, startup fails: StartupComplete stays false and exactly one error
// dialog is shown.
TEST_F(MainWindowTest, FailedStartupLeavesFlagUnsetAndShowsTheError)
{
    testsupport::RecordingDialogs dialogs;
    f.session.CORVANTIS_DB.disconnect();
    auto w = makeMain(QStringLiteral("ANNA"), QStringLiteral("08_TTTT"));
    EXPECT_FALSE(w->StartupComplete);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).icon, platform::DialogIcon::Error);
}

// Rights are a run of two-digit codes, each followed by an underscore and four T/F flags; the
// cases show that the first flag alone enables an item, so 08_TFFF opens the journal and 08_FTTT
// does not.
TEST_F(MainWindowTest, MenuEnabledByRights)
{
    // Enabled for every user and every rights string, including an empty one.
    const QSet<QString> always
            = names({"Saglabtoaiuplatumudzanalogos1", "Beigtdarbu1", "spMimimizet", "spClose"});
    struct Case
    {
        const char *user;
        const char *rights;
        QSet<QString> extra;
    };
    QSet<QString> everything;
    for (const char *n : allCommands)
        everything.insert(QString::fromLatin1(n));
    const Case cases[] = {
            {"ANNA",
             "08_TFFF13_FTTT",
             names({"mnDarbibuZurnals", "spDarbibuZurnals", "OpercijuurnlsJaunaisizskats1"})},
            {"ANNA", "", {}},
            // Only the journal right's view flag opens the journal; its other flags act inside.
            {"ANNA", "08_FTTT", {}},
            {"KELDU", "", everything},
            // "18" is the user groups' code only; "17" and an unknown code enable nothing.
            {"ANNA", "18_TTTT17_TFFF26_TFFF", names({"Lietotjugrupas1"})},
            {"ANNA", "04_TFFF09_TFFF10_FTTT", names({"Nodaas1", "Rini1", "spRekini"})},
            {"ANNA",
             "19_TFFF20_TFFF21_TFFF22_TFFF23_TFFF",
             names({"urnlaatskaites1",
                    "Rinuatskaites1",
                    "Apmaksuatskaites1",
                    "Lgumuatskaites1",
                    "Lietuatskaites1"})},
            {"keldu", "", {}}, // the built-in name is case-sensitive
    };
    for (const Case &c : cases) {
        auto w = makeMain(QString::fromLatin1(c.user), QString::fromLatin1(c.rights));
        // Each case expects the always-on set plus its own extra items, and nothing else.
        EXPECT_EQ(enabledCommands(*w), always + c.extra) << c.user << " " << c.rights;
    }
    // For the built-in user Nodaas1 is hidden, although enabledCommands counts it as enabled once
    // it is shown.
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    EXPECT_FALSE(action(*w, "Nodaas1")->isVisible());
    EXPECT_TRUE(action(*w, "Rinuformuredaktors1")->isEnabled());
}

// Checks every caption by object name, plus the Ctrl+Q shortcut on the end-work item of the menu.
TEST_F(MainWindowTest, CaptionsAndShortcut)
{
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    const std::pair<const char *, const char *> captions[] = {
            {"Pakalpojumiunpakalpojumugrupas1", "Pakalpojumi"},
            {"Klienti1", "Klienti"},
            {"Klientugrupas1", "Klientu grupas"},
            {"Nodaas1", "Struktūrvienības/Nodaļas"},
            {"Personls1", "Partneri/darbinieki"},
            {"Bankas1", "Bankas"},
            {"Apmaksuveidi1", "Apmaksu veidi"},
            {"Lietotjugrupas1", "Lietotāju grupas"},
            {"mnDarbibuZurnals", "Darbību žurnāls"},
            {"OpercijuurnlsJaunaisizskats1", "Operāciju žurnāls - Jaunais izskats"},
            {"Rini1", "Rēķini"},
            {"Apmaksas1", "Apmaksas"},
            {"Beigtdarbu1", "Beigt darbu"},
            {"Atskaitesnodatiem1", "Atskaites no datiem"},
            {"urnlaatskaites1", "Žurnāla atskaites"},
            {"Rinuatskaites1", "Rēķinu atskaites"},
            {"Apmaksuatskaites1", "Apmaksu atskaites"},
            {"Lgumuatskaites1", "Līgumu atskaites"},
            {"Lietuatskaites1", "Lietu atskaites"},
            {"Sistmasiestdana1", "Sistēmas iestatīšana"},
            {"Lietotjutiesbas1", "Lietotāju tiesības"},
            {"Datuarhvafailaveidoana1", "Datu arhīva faila veidošana"},
            {"Periodubloana1", "Periodu bloķēšana"},
            {"Saglabtoaiuplatumudzanalogos1", "Saglabāto aiļu platumu dzēšana logos"},
            {"Preupakalpojumuunklientumaia1", "Preču/pakalpojumu un klientu maiņa"},
            {"ImportsnoXLS1", "Imports no XLS failiem"},
            {"Rinuformuredaktors1", "Rēķinu formu redaktors"},
            {"Datukopanaarattranu1", "Datu kopēšana ar attīrīšanu"},
            {"spDarbibuZurnals", "Darbību žurnāls"},
            {"spRekini", "Rēķini"},
            {"spApmaksas", "Apmaksas"},
            {"spMimimizet", "Samazināt"},
            {"spClose", "Beigt darbu"},
    };
    for (const auto &[name, caption] : captions)
        EXPECT_EQ(action(*w, name)->text(), QString::fromUtf8(caption)) << name;
    EXPECT_EQ(action(*w, "Beigtdarbu1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST_F(MainWindowTest, MenusAndToolBarInTheirOrder)
{
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    // Each entry as its object name, a sub-menu as "[its title]".
    auto entries = [](const QList<QAction *> &actions) {
        QStringList out;
        for (QAction *a : actions)
            out << (a->menu() ? QLatin1Char('[') + a->text() + QLatin1Char(']') : a->objectName());
        return out;
    };
    const QList<QAction *> bar = w->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    QStringList titles;
    for (QAction *a : bar)
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"Dati", "Atskaites", "Serviss"}));
    EXPECT_EQ(entries(bar[0]->menu()->actions()),
              QStringList({"[Saraksti]",
                           "mnDarbibuZurnals",
                           "OpercijuurnlsJaunaisizskats1",
                           "Rini1",
                           "Apmaksas1",
                           "N1",
                           "Beigtdarbu1"}));
    // The entry named N1 at index 5 is the separator between the data items and the end-work item.
    EXPECT_TRUE(bar[0]->menu()->actions().at(5)->isSeparator());
    EXPECT_EQ(entries(bar[0]->menu()->actions().at(0)->menu()->actions()),
              QStringList({"Pakalpojumiunpakalpojumugrupas1",
                           "Klienti1",
                           "Klientugrupas1",
                           "Nodaas1",
                           "Personls1",
                           "Bankas1",
                           "Apmaksuveidi1",
                           "Lietotjugrupas1"}));
    EXPECT_EQ(entries(bar[1]->menu()->actions()),
              QStringList({"Atskaitesnodatiem1", QString::fromUtf8("[&Brīvās formas atskaites]")}));
    // Only the number of service entries is checked, not their names.
    EXPECT_EQ(entries(bar[2]->menu()->actions()).size(), 9);

    // The tool bar holds seven widgets in order, two of them ToolButton1 and ToolButton2, which
    // allCommands does not list.
    auto *toolBar = w->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolBar, nullptr);
    QStringList buttons;
    for (QAction *a : toolBar->actions())
        buttons << toolBar->widgetForAction(a)->objectName();
    EXPECT_EQ(buttons,
              QStringList({"spDarbibuZurnals",
                           "spRekini",
                           "spApmaksas",
                           "ToolButton2",
                           "ToolButton1",
                           "spMimimizet",
                           "spClose"}));
}

// A command keeps one window per registered name: the second trigger reuses the hidden instance
// and shows it again rather than calling the factory.
TEST_F(MainWindowTest, CommandOpenedTwiceGivesOneWindowInFront)
{
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    FakeWindows clients;
    registerFake(QStringLiteral("n_klientsSaraksts"), clients);
    auto splash = std::make_unique<QWidget>();
    splash->setObjectName(QStringLiteral("StartForm"));
    splash->show();

    action(*w, "Klienti1")->trigger();
    // The splash is found by its object name StartForm and is hidden before the command's own
    // window appears.
    EXPECT_FALSE(splash->isVisible()); // every command closes the splash window first
    ASSERT_EQ(clients.made, 1);
    QWidget *first = clients.last;
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), w.get());
    EXPECT_FALSE(first->isModal());
    first->close(); // closing hides
    action(*w, "Klienti1")->trigger();
    EXPECT_EQ(clients.made, 1);
    EXPECT_EQ(core::windowRegistry().instance(QStringLiteral("n_klientsSaraksts")), first);
    EXPECT_TRUE(first->isVisible());

    // An item whose window is not there yet does nothing.
    action(*w, "Periodubloana1")->trigger();
}

// The five list items share one Klasifikators window; each trigger sets its TableName and resets
// SelectedIsn to 0, which the test proves by setting 7 before every trigger.
TEST_F(MainWindowTest, ListWindowSwitchesTableAndPurgeGetsDatabasePath)
{
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    FakeWindows lists, purge;
    registerFake(QStringLiteral("Klasifikators"), lists);
    registerFake(QStringLiteral("DatuAttirisana"), purge);

    const std::pair<const char *, const char *> items[] = {{"Klientugrupas1", "N_KLGRUPA"},
                                                           {"Personls1", "N_AGENTS"},
                                                           {"Bankas1", "N_BANKA"},
                                                           {"Apmaksuveidi1", "N_APMVEIDS"},
                                                           {"Lietotjugrupas1", "N_USERGROUP"}};
    for (const auto &[item, table] : items) {
        if (lists.last)
            lists.last->setProperty("SelectedIsn", 7); // a picker's choice is reset
        action(*w, item)->trigger();
        EXPECT_EQ(lists.last->property("TableName").toString(), QString::fromLatin1(table));
        EXPECT_EQ(lists.last->property("SelectedIsn").toInt(), 0);
    }
    EXPECT_EQ(lists.made, 1);

    action(*w, "Datukopanaarattranu1")->trigger();
    // The purge window gets the path of the fixture's database file through its DatabasePath
    // property.
    EXPECT_EQ(purge.last->property("DatabasePath").toString(), f.file.path());
}

// When the factory throws, its message is shown and no instance is kept, so the next command for
// the same name (Rini1 shares o_pavoutEdit with spRekini) calls the factory again.
TEST_F(MainWindowTest, FailedCreationIsReportedAndTriedAgain)
{
    testsupport::RecordingDialogs dialogs;
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    int attempts = 0;
    core::registerWindow(QStringLiteral("o_pavoutEdit"), [&attempts](QWidget *owner) -> QWidget * {
        if (++attempts == 1)
            throw std::runtime_error("Nevar atvērt");
        return new QWidget(owner, Qt::Window);
    });
    action(*w, "spRekini")->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Nevar atvērt")});
    EXPECT_EQ(core::windowRegistry().instance(QStringLiteral("o_pavoutEdit")), nullptr);
    action(*w, "Rini1")->trigger();
    EXPECT_EQ(attempts, 2);
    ASSERT_NE(core::windowRegistry().instance(QStringLiteral("o_pavoutEdit")), nullptr);
    EXPECT_TRUE(core::windowRegistry().instance(QStringLiteral("o_pavoutEdit"))->isVisible());
}

TEST_F(MainWindowTest, InvoiceFormEditorOpensTheDesignerOnTheSampleFields)
{
    testsupport::RecordingDialogs dialogs;
    connectDesignerHost();
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    // The wizard comes first (cancelled here), then the designer on an empty report.
    int fields = -1, rows = -1;
    bool wizardShown = false;
    // The trigger blocks inside modal dialogs, so a timer polls the active modal widget every 20
    // ms to read and cancel the wizard, and then the designer.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *wizard = qobject_cast<report::NewReportWizard *>(modal)) {
            wizardShown = true;
            fields = wizard->fieldList()->count();
            wizard->reject();
        } else if (auto *designer = qobject_cast<report::ReportDesigner *>(modal)) {
            rows = designer->data().rowCount();
            designer->reject();
        }
    });
    answer.start(20);
    action(*w, "Rinuformuredaktors1")->trigger();
    // Clears the designer host calls and releases the hosts set up by connectDesignerHost.
    core::setDesignerHostCalls({});
    releaseDesignerHosts();
    EXPECT_TRUE(wizardShown);
    EXPECT_EQ(fields, 30); // the sample fields with the two comma texts of the draft layout
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

// Free-report items never reuse a window: each trigger makes a new TKovrelMain and leaves the
// earlier one open, so five items triggered twice leave ten children.
TEST_F(MainWindowTest, FreeReportItemsMakeANewWindowEachTime)
{
    f.session.FreeReportDbPath = QStringLiteral("/srv/DB_D/TOLMERAFREE.GDB");
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    struct Case
    {
        const char *item;
        const char *table;
        const char *caption;
    };
    const Case cases[] = {
            {"urnlaatskaites1", "D_ZURNALS", "Brīvās formas atskaites - Žurnāla ieraksti"},
            {"Rinuatskaites1", "D_PAVOUT_DT", "Brīvās formas atskaites - Rēķini"},
            {"Apmaksuatskaites1", "D_APMAKS_DT", "Brīvās formas atskaites - Apmaksas"},
            {"Lgumuatskaites1", "D_LIGUMS", "Brīvās formas atskaites - Līgumi"},
            {"Lietuatskaites1", "D_LIETA", "Brīvās formas atskaites - Lietas"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        action(*w, c.item)->trigger();
        // lastFreeReports is indexed in the order of the cases, so index i holds the latest window
        // of item i.
        TKovrelMain *first = w->lastFreeReports[i];
        ASSERT_NE(first, nullptr) << c.item;
        action(*w, c.item)->trigger();
        TKovrelMain *second = w->lastFreeReports[i];
        ASSERT_NE(second, nullptr) << c.item;
        EXPECT_NE(first, second) << c.item;
        for (TKovrelMain *k : {first, second}) {
            EXPECT_EQ(k->windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(k->rootTable(), QString::fromLatin1(c.table));
            EXPECT_EQ(k->mainDbPath(), f.file.path());
            EXPECT_EQ(k->dictionaryDbPath(), QStringLiteral("/srv/DB_D/TOLMERAFREE.GDB"));
            EXPECT_EQ(k->parentWidget(), w.get());
            EXPECT_TRUE(k->isVisible()); // the earlier one stays open on its own
        }
    }
    EXPECT_EQ(w->findChildren<TKovrelMain *>().size(), 10);
}

// The journal opens at startup only when AtvertLogu is 1 and the journal right's first flag is T;
// it then opens maximized and owned by the main window.
TEST_F(MainWindowTest, JournalOpensAtStartWhenAskedAndAllowed)
{
    struct Case
    {
        const char *rights;
        std::optional<int> atvertLogu;
        bool opens;
    };
    const Case cases[] = {
            {"08_TFFF", 1, true},
            {"08_TFFF", 0, false},
            {"08_TFFF", std::nullopt, false},
            {"08_FTTT09_TTTT", 1, false}, // the user may not open the journal
    };
    for (const Case &c : cases) {
        platform::Registry reg;
        // The key is deleted first so a value written for an earlier case does not carry over to
        // this one.
        reg.deleteKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit"));
        if (c.atvertLogu) {
            reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit"), true);
            reg.writeInteger(QStringLiteral("AtvertLogu"), *c.atvertLogu);
            reg.closeKey();
        }
        FakeWindows journal;
        registerFake(QStringLiteral("o_zurnalsEdit"), journal);
        auto w = makeMain(QStringLiteral("ANNA"), QString::fromLatin1(c.rights));
        EXPECT_EQ(journal.made, c.opens ? 1 : 0) << c.rights;
        if (c.opens) {
            EXPECT_TRUE(journal.last->isVisible());
            EXPECT_TRUE(journal.last->windowState() & Qt::WindowMaximized);
            EXPECT_EQ(journal.last->parentWidget(), w.get());
        }
        // The window is destroyed and the registry cleared before the next case registers a new
        // fake.
        w.reset();
        core::windowRegistry().clear();
    }
}

// Both journal commands share one window, and a command opens it without maximizing.
TEST_F(MainWindowTest, JournalCommandOpensItNotMaximized)
{
    auto w = makeMain(QStringLiteral("KELDU"), QString());
    FakeWindows journal;
    registerFake(QStringLiteral("o_zurnalsEdit"), journal);
    action(*w, "spDarbibuZurnals")->trigger();
    action(*w, "mnDarbibuZurnals")->trigger();
    EXPECT_EQ(journal.made, 1);
    EXPECT_FALSE(journal.last->windowState() & Qt::WindowMaximized);
}

// ArhivaLaiks waits for the first showing and then runs once a second for any positive AutoArhivs,
// so 1 and 2 both start it.
TEST_F(MainWindowTest, ArchiveTimerStartsAtFirstShowingWhenSwitchedOn)
{
    struct Case
    {
        std::optional<int> autoArhivs;
        bool active;
    };
    const Case cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {2, true}};
    for (const Case &c : cases) {
        platform::Registry reg;
        reg.deleteKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs"));
        if (c.autoArhivs) {
            reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs"), true);
            reg.writeInteger(QStringLiteral("AutoArhivs"), *c.autoArhivs);
            reg.closeKey();
        }
        auto w = makeMain(QStringLiteral("ANNA"), QString());
        EXPECT_FALSE(w->ArhivaLaiks->isActive());
        w->show();
        EXPECT_TRUE(w->ActivatedOnce);
        EXPECT_EQ(w->ArhivaLaiks->isActive(), c.active);
        EXPECT_EQ(w->ArhivaLaiks->interval(), 1000);
    }
}

// The statistics timer fires every ten minutes, but two timeouts on the same day still leave one
// committed row for today.
TEST_F(MainWindowTest, TheStatisticsTimerRefreshesOnceADay)
{
    auto w = makeMain(QStringLiteral("ANNA"), QString());
    ASSERT_TRUE(w->StartupComplete);
    EXPECT_TRUE(w->statisticsTimer->isActive());
    EXPECT_EQ(w->statisticsTimer->interval(), 10 * 60 * 1000);
    EXPECT_TRUE(f.scalar(fb::Sql("SELECT MAX(DIENA) FROM O_STATISTIKAS_DIENAS")).isNull());
    // Invoking the timeout signal directly runs the handler at once instead of waiting ten
    // minutes.
    QMetaObject::invokeMethod(w->statisticsTimer, "timeout");
    QMetaObject::invokeMethod(w->statisticsTimer, "timeout");
    EXPECT_EQ(f.committed(fb::Sql("SELECT MAX(DIENA) FROM O_STATISTIKAS_DIENAS")).toDate(),
              QDate::currentDate());
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM O_STATISTIKAS_DIENAS")).toInt(), 1);
}

// Both close commands hide the window and show no confirmation.
TEST_F(MainWindowTest, CloseCommandsEndTheMainWindowWithoutQuestion)
{
    testsupport::RecordingDialogs dialogs;
    // The test binary's own application must not end with the window.
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    // The original quit-on-close setting is restored after the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    for (const char *item : {"Beigtdarbu1", "spClose"}) {
        auto w = makeMain(QStringLiteral("ANNA"), QString());
        w->show();
        action(*w, item)->trigger();
        EXPECT_FALSE(w->isVisible()) << item;
    }
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    EXPECT_TRUE(dialogs.texts().isEmpty());
}
