/*
 * Tests the TImportsNoXLS window, which imports XLS files: its title, its buttons and their
 * captions, and the file request each button makes. It also checks the window's status text after
 * a successful import and after a failed one. Other tests open the window from the main window's
 * service menu, check that its buttons are disabled and the busy cursor is shown while an import's
 * message waits, and check that the window reports waiting while another workstation holds an
 * import claim on the same list. Workbooks are built with copyBuiltXls, and each test is skipped
 * when LibreOffice Calc is missing.
 */
#include "payments/sheetimport/importsnoxls.h"

#include "app/corvantismain.h"
#include "app/menuwindows.h"
#include "core/procs/defaultrows.h"
#include "core/procs/importclaim.h"
#include "core/ui/windowregistry.h"
#include "tests/support/builtxls.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Looks up a button by object name. A missing button is recorded as a non-fatal failure and null
// is returned, so callers that dereference the result first check all names with ASSERT_TRUE.
QPushButton *button(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// Notes, at each message, whether the window's buttons could start another import and whether
// the busy cursor is up.
class StateAtMessage : public testsupport::RecordingDialogs
{
public:
    // m_window is not owned and must outlive the dialogs object, because every message reads its
    // buttons.
    explicit StateAtMessage(QWidget *window)
        : m_window(window)
    {}
    QStringList states;

protected:
    // Before recording the message, counts the window's enabled push buttons, including Close. It
    // reads "busy" only when the application override cursor is Qt::WaitCursor, so "0 enabled,
    // busy" means nothing could be clicked while the message was up.
    void
    showMessage(const QString &text, const QString &caption, platform::DialogIcon icon) override
    {
        int enabled = 0;
        for (QPushButton *b : m_window->findChildren<QPushButton *>())
            enabled += b->isEnabled() ? 1 : 0;
        const QCursor *cursor = QApplication::overrideCursor();
        states << QStringLiteral("%1 enabled, %2")
                          .arg(enabled)
                          .arg(cursor && cursor->shape() == Qt::WaitCursor ? "busy" : "normal");
        RecordingDialogs::showMessage(text, caption, icon);
    }

private:
    QWidget *m_window;
};

// A header row and two people, so a successful import raises the N_AGENTS count by exactly 2.
testsupport::WorkbookSetup twoAgents()
{
    return {{QStringLiteral("Lapa"),
             {{"Vārds", "Uzvārds"}, {"Ilze", "Kalna"}, {"Ivars", "Lejas"}}}};
}

// The first two contracts are valid and the third has no date. The import fails on the third and
// keeps neither of the first two.
testsupport::WorkbookSetup contractsTheThirdUndated()
{
    return {{QStringLiteral("Lapa"),
             {{"Datums", "Nr", "Klients", "Nosaukums"},
              {QDate(2024, 1, 5), "A-1", "Alfa SIA", "Pirmais"},
              {QDate(2024, 1, 6), "A-2", "Alfa SIA", "Otrais"},
              {QVariant(), "A-3", "Alfa SIA", "Bez datuma"}}}};
}

// A client whose responsible agent is not in the database: the import asks about it.
testsupport::WorkbookSetup clientOfAnUnknownAgent()
{
    // Fourteen cells: the name goes in column 3 and an employee that is not in the database goes
    // in column 14. The header row has 14 "T" cells.
    QList<QVariant> row(14);
    row[2] = QStringLiteral("Delta");
    row[13] = QStringLiteral("Nav Tāda");
    return {{QStringLiteral("Lapa"), {QList<QVariant>(14, "T"), row}}};
}

// The workbooks above, for the build to make.
const testsupport::ListedWorkbooks workbooks([] {
    return QList<testsupport::WorkbookSetup>{
            twoAgents(), contractsTheThirdUndated(), clientOfAnUnknownAgent()};
});

// A database with the placeholder rows, dialogs of the test's own and the sheet of two employees.
struct AgentsFixture : SessionFixture
{
    // Fields are built in declaration order, so dir exists before path is taken from it, and both
    // exist before this body builds the sheet.
    AgentsFixture()
    {
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        sheetMade = testsupport::copyBuiltXls(path, twoAgents());
    }

    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("darbinieki.xls"));
    // Stays false when the workbook could not be built; tests check it and skip.
    bool sheetMade = false;
};

} // namespace

TEST(ImportsNoXLSWindow, ButtonsAskForTheirFileAndImport)
{
    AgentsFixture f;
    if (!f.sheetMade)
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    testsupport::RecordingDialogs &dialogs = f.dialogs;
    const QString &path = f.path;

    TImportsNoXLS w(f.session, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Datu imports no XLS failiem"));
    EXPECT_NE(w.findChild<QStatusBar *>(QStringLiteral("StatusBar1")), nullptr);
    const QStringList captions = {QStringLiteral("Darbinieku saraksta imports"),
                                  QStringLiteral("Klientu saraksta imports"),
                                  QStringLiteral("Lietu saraksta imports"),
                                  QStringLiteral("Līgumu saraksta imports"),
                                  QStringLiteral("Darbību žurnāla imports"),
                                  QStringLiteral("Aizvērt")};
    const char *names[]
            = {"btN_AGENTS", "btN_KLIENTS", "btN_LIETA", "btN_LIGUMS", "btO_ZURNALS", "btClose"};
    // All six buttons must exist before the next loop dereferences them.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(button(&w, names[i])) << names[i];
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(button(&w, names[i])->text(), captions.at(i));
    // Shown so that simulated clicks reach the buttons.
    w.show();

    // Cancelled: nothing happens.
    const QStringList questions = {QStringLiteral("Kur atrodas darbinieku saraksta EXCEL fails ?"),
                                   QStringLiteral("Kur atrodas klientu saraksta EXCEL fails ?"),
                                   QStringLiteral("Kur atrodas lietu saraksta EXCEL fails ?"),
                                   QStringLiteral("Kur atrodas līgumu saraksta EXCEL fails ?"),
                                   QStringLiteral("Kur atrodas operāciju žurnāla EXCEL fails ?")};
    // The five import buttons, each answered with an empty file name, which cancels. The last
    // recorded request must carry that button's question, the XLS filter and the default
    // extension, and the status text must stay empty afterwards.
    for (int i = 0; i < 5; ++i) {
        dialogs.answerFile(QString());
        QTest::mouseClick(button(&w, names[i]), Qt::LeftButton);
        const platform::FileDialogRequest &asked = dialogs.shown().last().file;
        EXPECT_EQ(asked.caption, questions.at(i));
        EXPECT_EQ(asked.filter, QStringLiteral("XLS faili|*.XLS"));
        EXPECT_EQ(asked.defaultExtension, QStringLiteral("XLS"));
    }
    EXPECT_EQ(w.statusText(), QString());

    // Counted before the import; afterwards the fixture's committed() must see 2 more rows, and
    // the button must be enabled again.
    const int before = f.count(QStringLiteral("N_AGENTS"));
    dialogs.answerFile(path);
    QTest::mouseClick(button(&w, "btN_AGENTS"), Qt::LeftButton);
    EXPECT_EQ(w.statusText(), QStringLiteral("Darbinieki noimportēti"));
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_AGENTS")).toInt(), before + 2);
    EXPECT_TRUE(button(&w, "btN_AGENTS")->isEnabled());

    QTest::mouseClick(button(&w, "btClose"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST(ImportsNoXLSWindow, AFailedImportShowsTheErrorAndKeepsTheRowReached)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    core::EnsureDefaultRows(f.session);
    // Adds client 'Alfa SIA', which every contract names, so that the only failure left is the
    // missing date.
    f.exec(fb::Sql("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES "
                   "('Alfa SIA', 1, 1, 1)"));
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ligumi.xls"));
    if (!testsupport::copyBuiltXls(path, contractsTheThirdUndated()))
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    const int before = f.count(QStringLiteral("N_LIGUMS"));

    TImportsNoXLS w(f.session, nullptr);
    w.show();
    dialogs.answerFile(path);
    QTest::mouseClick(button(&w, "btN_LIGUMS"), Qt::LeftButton);
    // Exactly one message, shown with the Error icon. The status keeps "Līgums : 3", the row where
    // the import stopped, and the N_LIGUMS count is unchanged.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("nav derīgs datums")))
            << dialogs.messages().first().toStdString();
    EXPECT_EQ(dialogs.shown().last().icon, platform::DialogIcon::Error);
    EXPECT_EQ(w.statusText(), QStringLiteral("Līgums : 3"));
    EXPECT_EQ(f.count(QStringLiteral("N_LIGUMS")), before);
    EXPECT_TRUE(button(&w, "btN_LIGUMS")->isEnabled());
}

TEST(ImportsNoXLSWindow, TheServiceMenuOpensIt)
{
    testsupport::RecordingDialogs dialogs;
    SessionFixture f;
    // The menu windows are registered before the main window is created.
    f.session.CurrentUserName = QStringLiteral("KELDU");
    registerMainMenuWindows();
    {
        TCorvantisMain main(QStringLiteral("GALVENĀ DATU BĀZE"));
        // Triggering the action sets the global ImportsNoXLS to a visible window parented to the
        // main window. Triggering it again after hide() reuses the same instance, and no dialog is
        // shown.
        QAction *item = main.findChild<QAction *>(QStringLiteral("ImportsnoXLS1"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_NE(ImportsNoXLS, nullptr);
        EXPECT_TRUE(ImportsNoXLS->isVisible());
        EXPECT_EQ(ImportsNoXLS->parentWidget(), &main);
        TImportsNoXLS *first = ImportsNoXLS;
        ImportsNoXLS->hide();
        item->trigger();
        EXPECT_EQ(ImportsNoXLS, first);
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
    // Runs after the inner scope has destroyed the main window.
    core::windowRegistry().clear();
}

TEST(ImportsNoXLSWindow, NoSecondImportStartsWhileAMessageWaits)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    core::EnsureDefaultRows(f.session);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("klienti.xls"));
    if (!testsupport::copyBuiltXls(path, clientOfAnUnknownAgent()))
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    TImportsNoXLS w(f.session, nullptr);
    // The unknown employee raises one message during the client import. At that moment all buttons
    // are disabled and the cursor is busy. Afterwards the import still finishes, the override
    // cursor is gone and the button is enabled again.
    StateAtMessage dialogs(&w);
    w.show();
    dialogs.answerFile(path);
    QTest::mouseClick(button(&w, "btN_KLIENTS"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Nav atrasts atbildīgais Nav Tāda")});
    EXPECT_EQ(dialogs.states, QStringList{QStringLiteral("0 enabled, busy")});
    EXPECT_EQ(w.statusText(), QStringLiteral("Klienti noimportēti"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(button(&w, "btN_KLIENTS")->isEnabled());
}

// Another workstation's import of employees under way: the window says that it waits, in its
// status and over the window, and keeps painting until that one ends.
TEST(ImportsNoXLSWindow, AnImportWaitingForAnotherWorkstationSaysSoAndPaints)
{
    AgentsFixture f;
    if (!f.sheetMade)
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    // A second session on the same database file plays the other workstation and holds the
    // employees' import claim. The claim is kept in an optional so that the timer can release it.
    core::TMainFormDati other;
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();
    std::optional<core::ImportClaim> claim(std::in_place, other, core::ImportedList::Agents);

    TImportsNoXLS w(f.session, nullptr);
    w.show();
    f.dialogs.answerFile(f.path);
    QStringList seen;
    // The click blocks until the import ends, so this timer only fires if the window processes
    // events while it waits. Once the progress dialog is visible, the timer records the dialog
    // label and the status text, then releases the claim; without that release the wait would not
    // end.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const auto *progress = w.findChild<QProgressDialog *>(QStringLiteral("dlgProgress"));
        if (!claim || !progress || !progress->isVisible())
            return;
        seen = QStringList{progress->labelText(), w.statusText()};
        claim.reset();
    });
    look.start();
    QTest::mouseClick(button(&w, "btN_AGENTS"), Qt::LeftButton);
    look.stop();
    const QString waiting = QStringLiteral("Gaida citas darbstacijas importu...");
    // Both the dialog label and the status text showed the waiting text.
    EXPECT_EQ(seen, (QStringList{waiting, waiting}));
    EXPECT_EQ(w.statusText(), QStringLiteral("Darbinieki noimportēti"));
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_AGENTS WHERE UZVARDS IN ('Kalna', "
                                  "'Lejas')"))
                      .toInt(),
              2);
}
