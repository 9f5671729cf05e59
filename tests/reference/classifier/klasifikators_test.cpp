/*
 * Drives the classifier list window for the tables N_KLGRUPA, N_AGENTS, N_BANKA, N_APMVEIDS and
 * N_USERGROUP against a session database, opening it through the window registry or the
 * main-window menu. The fixture seeds the default rows and registers the menu windows. Its helpers
 * open the list by table name, find its tool buttons by object name, read a grid column and insert
 * client groups. When a click starts a modal loop (an editor, or the picker from pickIsn), the
 * test first queues its checks on a zero-delay timer, so they run while that window is up. Each
 * test ends by deleting the window and clearing the registry.
 */
#include "app/corvantismain.h"
#include "app/menuwindows.h"
#include "core/procs/defaultrows.h"
#include "core/ui/listwindow.h"
#include "core/ui/windowregistry.h"
#include "reference/classifier/klasifikators.h"
#include "reference/classifier/n_agentsedit.h"
#include "reference/classifier/n_apmveidsedit.h"
#include "reference/classifier/n_bankaedit.h"
#include "reference/classifier/n_klgrupaedit.h"
#include "reference/classifier/n_usergroupedit.h"
#include "tests/support/child.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using testsupport::child;

namespace {

// Members are built in declaration order before the constructor body runs: the temporary registry
// first, then the session fixture f that the body writes to.
class KlasifikatorsTest : public ::testing::Test
{
protected:
    // Sets the user, lets EnsureDefaultRows add the default rows and commits them with the
    // transaction retained, and only then registers the menu windows.
    KlasifikatorsTest()
    {
        f.session.CurrentUserName = QStringLiteral("KELDU");
        core::EnsureDefaultRows(f.session);
        f.tran().commitRetaining();
        registerMainMenuWindows();
    }
    // Deletes the window the global Klasifikators points at and empties the registry, so no window
    // or registration carries over into the next test.
    ~KlasifikatorsTest() override
    {
        delete Klasifikators;
        core::windowRegistry().clear();
    }

    // Opens the list through the registry under the name "Klasifikators", with TableName and
    // SelectedIsn as parameters; the registry must hand back the same window the global pointer
    // names, which every helper then uses.
    TKlasifikators *open(const QString &table, int selected = 0)
    {
        QWidget *w = core::windowRegistry().show(
                QStringLiteral("Klasifikators"),
                nullptr,
                {{QStringLiteral("TableName"), table}, {QStringLiteral("SelectedIsn"), selected}});
        EXPECT_EQ(w, Klasifikators);
        return Klasifikators;
    }
    // The object name must match exactly, or the result is null.
    QToolButton *button(const char *name)
    {
        return Klasifikators->findChild<QToolButton *>(QString::fromLatin1(name));
    }
    // Runs `inside` once the modal window the click opens is up.
    void clickWithModal(const char *name, std::function<void()> inside)
    {
        // The timer must be queued before the click, because click() does not return until the
        // modal window closes and the timer fires from inside that modal loop. With the list as
        // the timer's context, Qt drops the call if the list is destroyed first.
        QTimer::singleShot(0, Klasifikators, std::move(inside));
        button(name)->click();
    }
    // Reads column c of each row of the grid's model as display text, top to bottom; an empty
    // model gives an empty list.
    QStringList column(int c)
    {
        QStringList out;
        QAbstractItemModel *m = Klasifikators->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString();
        return out;
    }
    // Names are decoded as UTF-8 so letters such as Ā and ū reach the table intact, and one commit
    // after all inserts makes the rows visible to the list's queries.
    void groups(std::initializer_list<std::pair<int, const char *>> rows)
    {
        for (const auto &[isn, name] : rows)
            f.exec(fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (:I, :G)"),
                   {{QStringLiteral("I"), isn}, {QStringLiteral("G"), QString::fromUtf8(name)}});
        f.tran().commitRetaining();
    }

    // Declared before f, so it is built before the session fixture and destroyed after it.
    testsupport::TempRegistry registry;
    SessionFixture f;
};

} // namespace

// Each menu action must show the one list window on another table, with its caption, column count
// and first header title; the last case leaves it on N_USERGROUP, which the later checks rely on.
TEST_F(KlasifikatorsTest, TheMenuItemsOpenTheOneWindowCaptionedPerTable)
{
    f.session.CurrentUserName = QStringLiteral("KELDU");
    TCorvantisMain main(QStringLiteral("DB"));
    const struct
    {
        const char *action;
        const char *caption;
        int columns;
        const char *firstTitle;
    } cases[] = {
            {"Klientugrupas1", "Klientu grupas", 1, "Nosaukums"},
            {"Personls1", "Partneri/darbinieki", 4, "Uzvārds"},
            {"Bankas1", "Banku saraksts", 1, "Nosaukums"},
            {"Apmaksuveidi1", "Apmaksu veidi", 1, "Nosaukums"},
            {"Lietotjugrupas1", "Lietotāju grupas", 1, "Nosaukums"},
    };
    QWidget *first = nullptr;
    for (const auto &c : cases) {
        main.findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
        ASSERT_NE(Klasifikators, nullptr) << c.action;
        // The first window seen is kept, so each later action must show that same object and not a
        // new one.
        if (!first)
            first = Klasifikators;
        EXPECT_EQ(Klasifikators, first);
        EXPECT_TRUE(Klasifikators->isVisible());
        EXPECT_EQ(Klasifikators->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(Klasifikators->grid()->model()->columnCount(), c.columns);
        EXPECT_EQ(Klasifikators->grid()->model()->headerData(0, Qt::Horizontal).toString(),
                  QString::fromUtf8(c.firstTitle));
        // Only placeholders so far, and they are never listed.
        EXPECT_EQ(Klasifikators->grid()->model()->rowCount(), 0);
    }
    // Opened from the menu, the list is a child of the main window, and the placement checks below
    // measure against it.
    EXPECT_EQ(Klasifikators->parentWidget(), &main);
    // Another name is refused; the table stays.
    Klasifikators->setProperty("TableName", QStringLiteral("N_USERS"));
    EXPECT_EQ(Klasifikators->tableName(), QStringLiteral("N_USERGROUP"));
    Klasifikators->hide();

    // Placement: a window at the top of the screen moves below the main strip.
    main.show();
    // The window is moved to y = 0, then shown and resized. The expected frame corner is x = 0 and
    // y equal to the main window's frame height, so the list sits right under the main strip, and
    // its width is capped at the main window's frame width.
    Klasifikators->move(200, 0);
    Klasifikators->show();
    Klasifikators->resize(600, 400);
    EXPECT_EQ(Klasifikators->frameGeometry().topLeft(), QPoint(0, main.frameGeometry().height()));
    EXPECT_EQ(Klasifikators->maximumWidth(), main.frameGeometry().width());
    delete Klasifikators;
}

TEST_F(KlasifikatorsTest, EveryColumnTitleFitsItsColumn)
{
    for (const char *table : {"N_AGENTS", "N_BANKA"}) {
        TKlasifikators *w = open(QString::fromLatin1(table));
        const QHeaderView *header = w->grid()->horizontalHeader();
        // sectionSizeHint is the width the header title needs; each section must be at least that
        // wide, and a failure names the table and the title.
        for (int i = 0; i < header->count(); ++i)
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
                    << table << " "
                    << w->grid()->model()->headerData(i, Qt::Horizontal).toString().toStdString();
        w->hide();
    }
}

TEST_F(KlasifikatorsTest, RightsAtEachActivationQuickSearchAndDeletePositions)
{
    testsupport::RecordingDialogs dialogs;
    f.session.CurrentUserName = QStringLiteral("ANNA");
    // Compare with "05_TFTF" below: the part before the underscore is the right code "05". Between
    // the two strings the second letter changes with the edit button, the third with new, and the
    // fourth with delete.
    f.session.CurrentUserRights = QStringLiteral("05_TTFT");
    // Two surnames differ only in case, 'bergs' (ISN 2) and 'Bergs' (ISN 4), so the quick search
    // can show that it matches case.
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (2, 'bergs', 'a')"));
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (3, 'Avots', 'b')"));
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (4, 'Bergs', 'c')"));
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (5, 'Ziedonis', 'd')"));
    f.tran().commitRetaining();
    TKlasifikators *w = open(QStringLiteral("N_AGENTS"));
    EXPECT_EQ(w->RightCode(), QStringLiteral("05"));
    EXPECT_TRUE(button("EditN_KLIENT")->isEnabled());
    EXPECT_FALSE(button("NewN_KLIENT")->isEnabled());
    EXPECT_FALSE(button("btKope")->isEnabled());
    EXPECT_TRUE(button("Dzest")->isEnabled());
    EXPECT_TRUE(button("Atlikt")->isEnabled());
    // The fourth column is empty on every row; the inserts give it no value.
    EXPECT_EQ(column(3), (QStringList{"", "", "", ""}));

    // Quick search: capital B, e, r finds "Bergs", never "bergs".
    QTest::keyClicks(w->searchField(), QStringLiteral("Ber"));
    // After "Ber" the current row is ISN 4, 'Bergs'; ISN 2, 'bergs', does not match the capital B.
    EXPECT_EQ(w->currentIsn(), 4);
    // Backspace leaves "Be", which still matches 'Bergs', so the current row stays.
    QTest::keyClick(w->searchField(), Qt::Key_Backspace);
    EXPECT_EQ(w->currentIsn(), 4);
    QTest::keyClick(w->searchField(), Qt::Key_Return);
    // Return in the search field leaves grid row 2 selected and the window open. Return in the
    // grid, as in the picker test, chooses a row instead.
    EXPECT_EQ(w->grid()->selectionModel()->selectedRows().value(0).row(), 2);
    EXPECT_TRUE(w->isVisible()) << "Enter in the field picks nothing";

    // The last row deleted: the list goes to its first row.
    w->locateIsn(5);
    // answerYes makes the recorded confirmation answer yes; the question names the surname and
    // first name of the row.
    dialogs.answerYes();
    button("Dzest")->click();
    EXPECT_EQ(dialogs.questions(),
              QStringList{QStringLiteral("Vai tiešām vēlaties dzēst Ziedonis d ?")});
    // Three rows remain, and because the deleted row was the last one the list stands on the first
    // row, Avots with ISN 3. The delete also writes one O_OPERACIJAS row with TAUSTINS 'D' and
    // ISN_BAZE 5.
    EXPECT_EQ(w->grid()->model()->rowCount(), 3);
    EXPECT_EQ(w->currentIsn(), 3);
    EXPECT_EQ(
            f.count(QStringLiteral("O_OPERACIJAS"), QStringLiteral("TAUSTINS='D' AND ISN_BAZE=5")),
            1);

    // Rights changed meanwhile: the next activation shows them.
    f.session.CurrentUserRights = QStringLiteral("05_TFTF");
    w->hide();
    open(QStringLiteral("N_AGENTS"));
    EXPECT_FALSE(button("EditN_KLIENT")->isEnabled());
    EXPECT_TRUE(button("NewN_KLIENT")->isEnabled());
    EXPECT_FALSE(button("Dzest")->isEnabled());

    // An empty list has nothing to delete.
    f.session.CurrentUserRights = QStringLiteral("03_TTTT");
    w->hide();
    // N_KLGRUPA holds only default rows, which the list does not show. Even with "03_TTTT" the
    // delete therefore reports there is nothing to delete instead of asking.
    open(QStringLiteral("N_KLGRUPA"));
    dialogs.clear();
    button("Dzest")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Nav datu, ko dzēst !!!")});
}

// pickIsn opens the list as a picker with preset key 5 and blocks until it returns a key. As the
// checks show, Atlikt with nothing done returns the preset, and Return or a double-click in the
// grid returns the current row. Atlikt after a cancelled new returns 0. After a copy, cancelled or
// not, and after a saved new, it returns that row's key.
TEST_F(KlasifikatorsTest, PickerReturnsTheRowTheSavedKeyOrThePreset)
{
    testsupport::RecordingDialogs dialogs;
    // Five groups with keys 4 to 8, so the preset 5 is 'Bite'.
    groups({{4, "Ābele"}, {5, "Bite"}, {6, "Cūka"}, {7, "Dzenis"}, {8, "Ezis"}});
    QWidget caller;
    const QVariantMap table{{QStringLiteral("TableName"), QStringLiteral("N_KLGRUPA")}};
    // The timer has the caller as context and runs inside the picker's modal loop, since pickIsn
    // does not return until the picker closes.
    auto pick = [&](std::function<void()> inside) {
        QTimer::singleShot(0, &caller, std::move(inside));
        return core::pickIsn(QStringLiteral("Klasifikators"), &caller, 5, table);
    };

    // The picker opens positioned on the preset, so currentIsn reads 5 inside it.
    int shownOn = 0;
    EXPECT_EQ(pick([&] {
                  shownOn = Klasifikators->currentIsn();
                  button("Atlikt")->click();
              }),
              5);
    EXPECT_EQ(shownOn, 5);
    EXPECT_EQ(pick([&] {
                  Klasifikators->locateIsn(8);
                  QTest::keyClick(Klasifikators->grid(), Qt::Key_Return);
              }),
              8);
    // Emitting doubleClicked on the current index directly has the same result as Return in the
    // grid.
    EXPECT_EQ(pick([&] {
                  Klasifikators->locateIsn(8);
                  QTableView *grid = Klasifikators->grid();
                  Q_EMIT grid->doubleClicked(grid->currentIndex());
              }),
              8);

    // A cancelled "Jauns": 0, and the list stays where it was.
    int after = 0;
    // After the cancelled new the list still stands on ISN 6, yet Atlikt then returns 0 and not
    // the preset.
    EXPECT_EQ(pick([&] {
                  Klasifikators->locateIsn(6);
                  clickWithModal("NewN_KLIENT", [] { n_klgrupaEdit->close(); });
                  after = Klasifikators->currentIsn();
                  button("Atlikt")->click();
              }),
              0);
    EXPECT_EQ(after, 6);

    // A cancelled "Kopēt": the copy, which stays, and the list stands on it.
    f.exec(fb::Sql("SET GENERATOR N_KLGRUPAGEN TO 40"));
    f.tran().commitRetaining();
    EXPECT_EQ(pick([&] {
                  Klasifikators->locateIsn(7);
                  clickWithModal("btKope", [] {
                      EXPECT_EQ(n_klgrupaEdit->editIsn(), 41);
                      n_klgrupaEdit->findChild<QPushButton *>(QStringLiteral("Atlikt"))->click();
                  });
                  after = Klasifikators->currentIsn();
                  button("Atlikt")->click();
              }),
              41);
    EXPECT_EQ(after, 41);
    EXPECT_EQ(f.scalar(fb::Sql("SELECT GNOS FROM N_KLGRUPA WHERE ISN=41")).toString(),
              QStringLiteral("Dzenis"));

    // A saved "Jauns" gives its key; an open list is hidden and reused as the picker.
    open(QStringLiteral("N_KLGRUPA"));
    // The list opened just above is reused as the picker, and the check after the pick shows it is
    // non-modal again afterwards.
    EXPECT_EQ(pick([&] {
                  clickWithModal("NewN_KLIENT", [] {
                      n_klgrupaEdit->findChild<QLineEdit *>(QStringLiteral("GNOS"))
                              ->setText(QStringLiteral("Fazāns"));
                      n_klgrupaEdit->saveRecord();
                  });
                  after = Klasifikators->currentIsn();
                  button("Atlikt")->click();
              }),
              42);
    EXPECT_EQ(after, 42);
    EXPECT_EQ(Klasifikators->windowModality(), Qt::NonModal);
    // No message or question was recorded anywhere in this test.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
}

// For each table the editor is opened with the new button, and saves are tried with required
// fields empty. Each refusal adds one message, moves focus to the next empty required field and
// keeps the editor open with what was typed.
TEST_F(KlasifikatorsTest, EditorsRefuseEmptyRequiredFieldsInOrderAndKeepTheInput)
{
    struct Step
    {
        // Null means nothing is typed before that save.
        const char *fill; // typed before the save
        const char *message;
        const char *focus;
    };
    struct Case
    {
        const char *table;
        std::function<QWidget *()> editor;
        const char *caption;
        std::vector<Step> steps;
        const char *kept; // a field whose typed text must stay
    };
    // N_AGENTS needs three saves: typing only TELEFONS leaves the surname missing, then the first
    // name, then AMATS. The other tables refuse a single empty name.
    const std::vector<Case> cases = {
            {"N_AGENTS",
             [] { return static_cast<QWidget *>(n_agentsEdit); },
             "Dati par partneri/darbinieku",
             {{"TELEFONS", "Nav ievadīts partnera/darbinieka uzvārds !!!", "UZVARDS"},
              {"UZVARDS", "Nav ievadīts partnera/darbinieka vārds !!!", "VARDS"},
              {"VARDS", "Nav ievadīts amats !!!", "AMATS"}},
             "UZVARDS"},
            {"N_BANKA",
             [] { return static_cast<QWidget *>(n_bankaEdit); },
             "Dati par banku",
             {{"KODS", "Nav ievadīts bankas nosaukums !!!", "GNOS"}},
             "KODS"},
            {"N_KLGRUPA",
             [] { return static_cast<QWidget *>(n_klgrupaEdit); },
             "Dati par klientu grupu",
             {{nullptr, "Nav ievadīts grupas nosaukums !!!", "GNOS"}},
             nullptr},
            {"N_APMVEIDS",
             [] { return static_cast<QWidget *>(n_apmveidsEdit); },
             "Dati par apmaksas veidu",
             {{nullptr, "Nav ievadīts apmaksas veida nosaukums !!!", "GNOS"}},
             nullptr},
            {"N_USERGROUP",
             [] { return static_cast<QWidget *>(n_usergroupEdit); },
             "Lietotāju grupa",
             {{nullptr, "Nav ievadīts nosaukums !!!", "GNOS"}},
             nullptr},
    };
    // Required fields are painted in this colour; the test compares it with the first required
    // field's palette Base colour.
    f.session.RequiredFieldColor = QColor(255, 255, 200);
    for (const Case &c : cases) {
        // A recorder per table keeps each table's message list separate from the others.
        testsupport::RecordingDialogs dialogs;
        open(QString::fromLatin1(c.table));
        QStringList expected;
        clickWithModal("NewN_KLIENT", [&] {
            auto *e = static_cast<core::EditorWindow *>(c.editor());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.caption));
            // The count taken before the saves must be the same after them: a refused save does
            // not prepare the editor again.
            const int activations = e->activationCount();
            // The first required field is painted, except in the user-group editor.
            QWidget *first = child<QWidget>(e, c.steps.front().focus);
            const bool painted
                    = first->palette().color(QPalette::Base) == f.session.RequiredFieldColor;
            // N_USERGROUP is the one case whose first required field is not painted.
            EXPECT_EQ(painted, QByteArray(c.table) != "N_USERGROUP") << c.table;
            for (const Step &s : c.steps) {
                if (s.fill)
                    child<QLineEdit>(e, s.fill)->setText(QStringLiteral("x"));
                e->saveRecord();
                // Messages accumulate within a table: after the second N_AGENTS save the list
                // holds both the surname and the first-name message.
                expected << QString::fromUtf8(s.message);
                EXPECT_EQ(dialogs.messages(), expected) << c.table;
                EXPECT_EQ(e->focusWidget(), child<QWidget>(e, s.focus)) << c.table << s.focus;
                EXPECT_TRUE(e->isVisible());
            }
            if (c.kept) {
                EXPECT_EQ(child<QLineEdit>(e, c.kept)->text(), QStringLiteral("x")) << c.table;
            }
            EXPECT_EQ(e->activationCount(), activations) << "no new preparation";
            e->close();
        });
        // Nothing was written: apart from the row with ISN 1 the table has no rows.
        EXPECT_EQ(f.count(QString::fromLatin1(c.table), QStringLiteral("ISN<>1")), 0) << c.table;
        Klasifikators->hide();
    }

    // A real message box: the editor keeps what was typed once it closes.
    open(QStringLiteral("N_BANKA"));
    // No recorder is alive here, so the save shows a real QMessageBox. A repeating 20 ms timer
    // accepts whichever message box is the active modal widget and keeps its text, which lets
    // saveRecord return inside the modal callback.
    QTimer closer;
    QString shown;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(20);
    clickWithModal("NewN_KLIENT", [&] {
        child<QLineEdit>(n_bankaEdit, "KODS")->setText(QStringLiteral("HABA"));
        n_bankaEdit->saveRecord();
        EXPECT_EQ(shown, QStringLiteral("Nav ievadīts bankas nosaukums !!!"));
        EXPECT_EQ(child<QLineEdit>(n_bankaEdit, "KODS")->text(), QStringLiteral("HABA"));
        EXPECT_EQ(n_bankaEdit->focusWidget(), child<QWidget>(n_bankaEdit, "GNOS"));
        child<QLineEdit>(n_bankaEdit, "GNOS")->setText(QStringLiteral("Banka"));
        EXPECT_TRUE(n_bankaEdit->saveRecord());
    });
    // Once the name is filled the save succeeds, and the list then stands on the new bank's key.
    EXPECT_EQ(Klasifikators->currentIsn(),
              f.scalar(fb::Sql("SELECT ISN FROM N_BANKA WHERE KODS='HABA'")).toInt());
}

// Checks what the payment-type and user-group editors write: TIPS from the TIPS_n radio buttons,
// NULL when none is checked, and nothing at all for a user group left with btClose.
TEST_F(KlasifikatorsTest, EditorWindowsWriteWhatTheUserChanged)
{
    testsupport::RecordingDialogs dialogs;
    f.session.CurrentUserIsn = 3;
    f.exec(fb::Sql("INSERT INTO N_APMVEIDS (ISN, GNOS, TIPS) VALUES (4, 'Kase', 1)"));
    f.exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (6, 'Juristi')"));
    f.tran().commitRetaining();

    // A new payment type without a kind, then one with "Cits veids".
    open(QStringLiteral("N_APMVEIDS"));
    clickWithModal("NewN_KLIENT", [] {
        child<QLineEdit>(n_apmveidsEdit, "GNOS")->setText(QStringLiteral("Banka"));
        n_apmveidsEdit->saveRecord();
    });
    // With no radio button checked, TIPS stays NULL.
    EXPECT_TRUE(f.scalar(fb::Sql("SELECT TIPS FROM N_APMVEIDS WHERE GNOS='Banka'")).isNull());
    // A second new starts with an empty name, not the one saved before.
    clickWithModal("NewN_KLIENT", [] {
        EXPECT_EQ(child<QLineEdit>(n_apmveidsEdit, "GNOS")->text(), QString());
        child<QLineEdit>(n_apmveidsEdit, "GNOS")->setText(QStringLiteral("Cits"));
        child<QRadioButton>(n_apmveidsEdit, "TIPS_2")->setChecked(true);
        n_apmveidsEdit->saveRecord();
    });
    EXPECT_EQ(f.scalar(fb::Sql("SELECT TIPS FROM N_APMVEIDS WHERE GNOS='Cits'")).toInt(), 2);
    // Editing shows the stored kind.
    Klasifikators->locateIsn(4);
    // ISN 4 was inserted with TIPS 1, so its editor opens with TIPS_1 checked.
    clickWithModal("EditN_KLIENT", [] {
        EXPECT_TRUE(child<QRadioButton>(n_apmveidsEdit, "TIPS_1")->isChecked());
        n_apmveidsEdit->close();
    });
    Klasifikators->hide();

    // A user group opened and left with "&Aizvērt" writes nothing.
    open(QStringLiteral("N_USERGROUP"));
    // Counted before the edit, so that any audit row the edit wrote would show as a difference.
    const int before = f.count(QStringLiteral("O_OPERACIJAS"));
    clickWithModal("EditN_KLIENT", [] {
        child<QLineEdit>(n_usergroupEdit, "GNOS")->setText(QStringLiteral("Cits nosaukums"));
        child<QPushButton>(n_usergroupEdit, "btClose")->click();
    });
    f.tran().commitRetaining();
    // The unchanged O_OPERACIJAS count, the name still 'Juristi' and IEVDAT_EDIT still NULL show
    // that btClose drops the typed name without writing.
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), before);
    EXPECT_EQ(f.scalar(fb::Sql("SELECT GNOS FROM N_USERGROUP WHERE ISN=6")).toString(),
              QStringLiteral("Juristi"));
    EXPECT_TRUE(f.scalar(fb::Sql("SELECT IEVDAT_EDIT FROM N_USERGROUP WHERE ISN=6")).isNull());
    EXPECT_TRUE(dialogs.texts().isEmpty());
}
