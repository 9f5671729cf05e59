/*
 * GUI tests for the client list window Tn_klientsSaraksts: letter tabs, column widths, the search
 * and its continue, deletion with the audit, the tab and sort order kept in the registry, picking
 * through the window registry, the template command, the new-client editor, and an import that
 * waits for another process. Each test builds a ClientsFixture, adds clients, opens the window and
 * drives it through its buttons, keys or methods. It then checks the window's dataset, the
 * recorded dialogs and table counts. Steps inside a modal loop are queued with
 * QTimer::singleShot(0) so that they run once the loop is running.
 */
#include "core/ui/singleinstance.h"
#include "core/ui/windowregistry.h"
#include "platform/registry.h"
#include "reference/clients/klientedit.h"
#include "reference/clients/klientssaraksts.h"
#include "tests/reference/clients/clientsfixture.h"
#include "tests/support/builtxls.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/workerdesks.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The window reads "Burts" (the tab) and "Kartiba" (the sort order) under this key when it is
// built, and writes them at close.
const QString SettingsKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Klienti");

// The GNOS of every record in the window's dataset, in the order the window shows them.
QStringList names(Tn_klientsSaraksts &w)
{
    QStringList out;
    const fb::DataSet &d = *w.data();
    for (int r = 0; r < d.recordCount(); ++r)
        out << d.text(r, d.fieldIndex(QStringLiteral("GNOS")));
    return out;
}

// The GNOS of the dataset's current record.
QString currentName(Tn_klientsSaraksts &w)
{
    return w.data()->field(QStringLiteral("GNOS")).asString();
}

// Twenty clients by their REGNR.
testsupport::WorkbookSetup twentyClients()
{
    // For example, i = 3 gives REGNR "5000" plus "0000003", which is "50000000003". All twenty
    // numbers are distinct.
    testsupport::SheetSetup sheet{QStringLiteral("Lapa1"),
                                  {{QStringLiteral("REGNR"), QStringLiteral("GNOS")}}};
    for (int i = 1; i <= 20; ++i)
        sheet.rows << QList<QVariant>{QStringLiteral("5000%1").arg(i, 7, 10, QLatin1Char('0')),
                                      QStringLiteral("Importēts %1").arg(i)};
    return {sheet};
}

// Lists the workbook for the build to make.
const testsupport::ListedWorkbooks workbooks([] {
    return QList<testsupport::WorkbookSetup>{twentyClients()};
});

} // namespace

// Tab 1 holds "Alfa" and "Ābele" but not "ālava", so the letters match case. Tab 0 lists all five
// rows, including the placeholder "Nav noteikts" at ISN 1. Edit and delete are refused on that
// row, and the row stays.
TEST(ClientList, LetterTabsAreCaseSensitiveAndThePlaceholderIsListedButRefused)
{
    ClientsFixture f;
    f.addClient(QStringLiteral("Ābele"));
    f.addClient(QStringLiteral("Alfa"));
    f.addClient(QStringLiteral("ālava"));
    f.addClient(QStringLiteral("Bite"));
    Tn_klientsSaraksts w(nullptr);
    w.show();
    w.selectTab(1);
    EXPECT_EQ(names(w), (QStringList{QStringLiteral("Alfa"), QStringLiteral("Ābele")}));
    EXPECT_EQ(w.ClientLetterFilter.letters,
              (QStringList{QStringLiteral("A"), QStringLiteral("Ā")}));
    EXPECT_EQ(reference::clientLetterCondition(w.ClientLetterFilter),
              QStringLiteral("GNOS LIKE 'A%' OR GNOS LIKE 'Ā%'"));

    w.selectTab(0);
    EXPECT_EQ(names(w).size(), 5);
    EXPECT_TRUE(names(w).contains(QStringLiteral("Nav noteikts")));
    EXPECT_TRUE(names(w).contains(QStringLiteral("ālava")));
    ASSERT_TRUE(w.locateIsn(1));
    w.findChild<QToolButton *>(QStringLiteral("EditN_KLIENT"))->click();
    w.findChild<QToolButton *>(QStringLiteral("Dzest"))->click();
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{QStringLiteral("Šis ir sistēmas parametrs, labot nedrīkst !!!"),
                           QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!")}));
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=1")), 1);
}

// Seven columns. Each section must be at least as wide as its size hint, so no title is cut.
TEST(ClientList, EveryColumnTitleFitsItsColumn)
{
    ClientsFixture f;
    Tn_klientsSaraksts w(nullptr);
    w.show();
    const QHeaderView *header = w.grid()->horizontalHeader();
    ASSERT_EQ(header->count(), 7);
    for (int i = 0; i < header->count(); ++i)
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
                << w.grid()->model()->headerData(i, Qt::Horizontal).toString().toStdString();
}

// Each case starts on row 1 with the decoys "Alfa", whose code "ABCDE" is one character short of
// the first six "ABCDEF", and "Beta". Every stage is expected to find its row without a dialog.
TEST(ClientList, SearchLooksAtCodeThenNameStartThenAnyPartOfTheName)
{
    struct Case
    {
        const char *code, *name, *found;
    };
    // Each row: one client that matches "ABCDEFGH" in one way, beside decoys.
    const Case cases[] = {
            {"ABCDEF-9", "Zeta", "Zeta"},             // code begins with the first six characters
            {"", "abcdefgh firma", "abcdefgh firma"}, // name begins with the text, any case
            {"", "Firma AbcdefGH", "Firma AbcdefGH"}, // name contains it
    };
    for (const Case &c : cases) {
        ClientsFixture f;
        f.addClient(QStringLiteral("Alfa"), QStringLiteral("ABCDE"));
        f.addClient(QStringLiteral("Beta"));
        f.addClient(QString::fromUtf8(c.name), QString::fromUtf8(c.code));
        Tn_klientsSaraksts w(nullptr);
        w.show();
        w.selectTab(0);
        w.locateIsn(1);
        w.searchFor(QStringLiteral("ABCDEFGH"));
        EXPECT_EQ(currentName(w), QString::fromUtf8(c.found)) << c.name;
        EXPECT_TRUE(f.dialogs.texts().isEmpty());
    }
}

// c1 is created only so that the search meets a match under another letter. Tab 2 holds "Bērzs un
// Ozols" but not "Cits Ozols".
TEST(ClientList, SearchHitHiddenByTheTabSaysSoAndTheContinueWalksTheMatches)
{
    ClientsFixture f;
    f.addClient(QStringLiteral("Bite"));
    f.addClient(QStringLiteral("Bārda"));
    const int c1 = f.addClient(QStringLiteral("Cits Ozols"));
    const int b1 = f.addClient(QStringLiteral("Bērzs un Ozols"));
    const int b2 = f.addClient(QStringLiteral("Bruņinieks Ozols"));
    Q_UNUSED(c1);
    Tn_klientsSaraksts w(nullptr);
    w.show();
    w.selectTab(2);
    w.locateIsn(b1);
    // Kept so the test can show that a miss in the current tab leaves the position unchanged.
    const int formerRow = w.data()->recNo();

    // "Cits" is under "C": the list goes back where it was.
    w.searchFor(QStringLiteral("Cits"));
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Nav atrasts tekošajā burtā !!!")});
    EXPECT_EQ(w.data()->recNo(), formerRow);
    EXPECT_FALSE(w.canContinue());

    // Matches in the database's order: c1, b1, b2, then b3 added now.
    f.dialogs.clear();
    w.selectTab(0);
    const int b3 = f.addClient(QStringLiteral("Dārza Ozols"));
    // Refreshes the list so it holds b3 before the search.
    w.RefreshClientList();
    w.searchFor(QStringLiteral("ozols"));
    EXPECT_EQ(w.currentIsn(), c1);
    EXPECT_TRUE(w.canContinue());
    QList<int> shown;
    for (int i = 0; i < 5; ++i) {
        w.continueSearch();
        shown << w.currentIsn();
    }
    // Four matches: 2, 3, 4, 4, 2.
    EXPECT_EQ(shown, (QList<int>{b1, b2, b3, b3, b1}));

    // A match the list does not hold under "*" (added after it was built).
    const int late = f.addClient(QStringLiteral("Vēlais Priede"));
    Q_UNUSED(late);
    w.searchFor(QStringLiteral("Priede"));
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Nav atrasts !!!")});
}

// Three matches: the search shows m1, and four continues give m2, m3, m3 again, and then m2.
TEST(ClientList, ContinueShowsTheMatchesOneTwoThreeThreeTwo)
{
    ClientsFixture f;
    const int m1 = f.addClient(QStringLiteral("Alfa Sigma"));
    const int m2 = f.addClient(QStringLiteral("Beta Sigma"));
    const int m3 = f.addClient(QStringLiteral("Gamma Sigma"));
    Tn_klientsSaraksts w(nullptr);
    w.show();
    w.selectTab(0);
    w.searchFor(QStringLiteral("sigma"));
    QList<int> shown{w.currentIsn()};
    for (int i = 0; i < 4; ++i) {
        w.continueSearch();
        shown << w.currentIsn();
    }
    EXPECT_EQ(shown, (QList<int>{m1, m2, m3, m3, m2}));
}

// Tab 4 holds only "Dimanta". Typing "K" into the search field moves to tab 0 and to Kalns. A
// leading apostrophe is matched as a plain character inside "O'Brien".
TEST(ClientList, QuickSearchLeavesAForeignTabAndAQuoteIsJustText)
{
    ClientsFixture f;
    f.addClient(QStringLiteral("Dimanta"));
    const int k = f.addClient(QStringLiteral("Kalns"));
    const int obrien = f.addClient(QStringLiteral("O'Brien"));
    Tn_klientsSaraksts w(nullptr);
    w.show();
    w.selectTab(4);
    EXPECT_EQ(names(w), QStringList{QStringLiteral("Dimanta")});
    w.searchField()->setFocus();
    QTest::keyClicks(w.searchField(), QStringLiteral("K"));
    EXPECT_EQ(w.selectedTab(), 0);
    EXPECT_EQ(w.currentIsn(), k);

    w.searchField()->clear();
    QTest::keyClicks(w.searchField(), QStringLiteral("'Bri"));
    EXPECT_EQ(w.currentIsn(), obrien);

    // The search's third stage binds the text too.
    w.locateIsn(k);
    w.searchFor(QStringLiteral("'bri"));
    EXPECT_EQ(w.currentIsn(), obrien);
    EXPECT_TRUE(f.dialogs.texts().isEmpty());
}

// Answering No keeps the client. Answering Yes deletes it and writes one "D" audit row. A client
// that has an N_LIETA row is refused with one message, and its row stays.
TEST(ClientList, DeleteAsksWritesTheAuditAndARefusalLeavesNothing)
{
    ClientsFixture f;
    const int gone = f.addClient(QStringLiteral("Aiziet"));
    const int kept = f.addClient(QStringLiteral("Ar lietu"));
    f.exec(fb::Sql("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) VALUES (:K, 1, 'L')"),
           {{QStringLiteral("K"), kept}});
    f.tran().commitRetaining();
    Tn_klientsSaraksts w(nullptr);
    w.show();
    w.selectTab(0);
    auto *del = w.findChild<QToolButton *>(QStringLiteral("Dzest"));

    w.locateIsn(gone);
    f.dialogs.answerNo();
    del->click();
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=%1").arg(gone)), 1);
    f.dialogs.answerYes();
    del->click();
    // value(1) is the question of the second click. The first question, answered No, is at index
    // 0.
    EXPECT_EQ(f.dialogs.questions().value(1), QStringLiteral("Vai tiešām vēlaties dzēst Aiziet ?"));
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=%1").arg(gone)), 0);
    EXPECT_EQ(f.audit(QStringLiteral("D"), QStringLiteral("N_KLIENTS")),
              QStringList{QStringLiteral("Aiziet|Aiziet")});
    EXPECT_FALSE(w.locateIsn(gone));

    f.dialogs.clear();
    w.locateIsn(kept);
    f.dialogs.answerYes();
    del->click();
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith(
            QStringLiteral("Dzēšana netiks izdarīta, atrasti dati saistītajās tabulās (datu "
                           "bāzēs) !!!\n\n")));
    EXPECT_GT(f.dialogs.messages()[0].size(), 80);
    // Ends the fixture's transaction before the rows and the audit are counted.
    f.tran().commit();
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=%1").arg(kept)), 1);
    EXPECT_EQ(f.audit(QStringLiteral("D"), QStringLiteral("N_KLIENTS")).size(), 1);
}

// A stored order of " IDKODS " or " GNOS " is used as given. Any other text, or none, falls back
// to " N_KLIENTS.GNOS " with no dialog. After tab 5 and a sort on column 0, closing writes Burts 5
// and Kartiba " GNOS ".
TEST(ClientList, TabAndOrderComeBackFromTheRegistryAndAreWrittenAtClose)
{
    struct Case
    {
        QString stored, used;
    };
    const Case cases[]
            = {{QStringLiteral(" IDKODS "), QStringLiteral(" IDKODS ")},
               {QStringLiteral(" GNOS "), QStringLiteral(" GNOS ")},
               {QStringLiteral("GNOS; DELETE FROM N_KLIENTS"), QStringLiteral(" N_KLIENTS.GNOS ")},
               {QString(), QStringLiteral(" N_KLIENTS.GNOS ")}};
    for (const Case &c : cases) {
        ClientsFixture f;
        f.addClient(QStringLiteral("Bite"), QStringLiteral("2"));
        f.addClient(QStringLiteral("Bārda"), QStringLiteral("1"));
        {
            // The inner scope ends this registry handle before the window reads the key.
            platform::Registry reg;
            reg.openKey(SettingsKey, true);
            reg.writeInteger(QStringLiteral("Burts"), 2);
            if (!c.stored.isEmpty())
                reg.writeString(QStringLiteral("Kartiba"), c.stored);
        }
        Tn_klientsSaraksts w(nullptr);
        w.show();
        EXPECT_EQ(w.selectedTab(), 2);
        EXPECT_EQ(w.ClientSortOrder, c.used) << c.stored.toStdString();
        EXPECT_EQ(names(w).size(), 2);
        EXPECT_TRUE(f.dialogs.texts().isEmpty());

        w.selectTab(5);
        w.sortByColumn(0);
        w.close();
        platform::Registry reg;
        reg.openKey(SettingsKey, false);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Burts")), 5);
        EXPECT_EQ(reg.readString(QStringLiteral("Kartiba")), QStringLiteral(" GNOS "));
    }
    // A tab outside the strip gives "*".
    ClientsFixture f;
    {
        platform::Registry reg;
        reg.openKey(SettingsKey, true);
        reg.writeInteger(QStringLiteral("Burts"), 40);
    }
    Tn_klientsSaraksts w(nullptr);
    // A stored tab of 40 gives tab 0 and an empty letter filter.
    EXPECT_EQ(w.selectedTab(), 0);
    EXPECT_TRUE(w.ClientLetterFilter.isEmpty());
}

// pickIsn returns the preset when the list is closed with its close button, even after the list
// moved to another row. Enter or a double-click returns the current row and hides the list. Opened
// from the menu, a double-click only records selectedIsn and the window stays shown.
TEST(ClientList, PickerReturnsTheChosenRowOrThePresetAndTheMenuListOnlyStoresTheKey)
{
    ClientsFixture f;
    const int a = f.addClient(QStringLiteral("Alfa"));
    const int b = f.addClient(QStringLiteral("Beta"));
    // Registers the factory under the name that ensure, show and pickIsn look up.
    core::registerSingleInstance<Tn_klientsSaraksts>(QStringLiteral("n_klientsSaraksts"),
                                                     n_klientsSaraksts);
    QWidget caller;
    auto *list = static_cast<Tn_klientsSaraksts *>(
            core::windowRegistry().ensure(QStringLiteral("n_klientsSaraksts"), &caller));
    list->selectTab(0);

    // Closed by its close button: the preset; the list did not move to it.
    int shownOn = -1;
    // Runs once pickIsn's modal loop has started, so the moves and the click act on the shown
    // picker.
    QTimer::singleShot(0, [&] {
        list->locateIsn(a);
        shownOn = list->currentIsn();
        list->findChild<QToolButton *>(QStringLiteral("Atlikt"))->click();
    });
    EXPECT_EQ(core::pickIsn(QStringLiteral("n_klientsSaraksts"), &caller, b), b);
    EXPECT_EQ(shownOn, a);

    // Enter in the grid picks the row and closes.
    QTimer::singleShot(0, [&] {
        list->locateIsn(a);
        QTest::keyClick(list->grid(), Qt::Key_Return);
    });
    EXPECT_EQ(core::pickIsn(QStringLiteral("n_klientsSaraksts"), &caller, b), a);
    EXPECT_FALSE(list->isVisible());

    // Open on its own from the menu: a double-click stores the key and the window stays; a
    // picker call then reuses it.
    core::windowRegistry().show(QStringLiteral("n_klientsSaraksts"), &caller);
    list->locateIsn(b);
    Q_EMIT list->grid()->doubleClicked(list->grid()->currentIndex());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->selectedIsn(), b);
    QTimer::singleShot(0, [&] {
        list->locateIsn(a);
        Q_EMIT list->grid()->doubleClicked(list->grid()->currentIndex());
    });
    EXPECT_EQ(core::pickIsn(QStringLiteral("n_klientsSaraksts"), &caller, 0), a);
    EXPECT_FALSE(list->isVisible());
    // Clears the registration before deleting the window the registry handed out.
    core::windowRegistry().registerWindow(QStringLiteral("n_klientsSaraksts"), {});
    delete list;
}

// The first call gets no file back and shows nothing more. The second gets a missing file and
// shows one message. That makes three recorded dialogs in all: two file prompts and the message.
TEST(ClientList, TemplateCommandOnlyChecksItsFile)
{
    ClientsFixture f;
    Tn_klientsSaraksts w(nullptr);
    f.dialogs.answerFile(QString());
    w.templateCommand();
    f.dialogs.answerFile(f.file.folder() + QStringLiteral("/nav.doc"));
    w.templateCommand();
    ASSERT_EQ(f.dialogs.shown().size(), 3);
    EXPECT_EQ(f.dialogs.shown()[0].text, QStringLiteral("Izvēlaties šablonu"));
    EXPECT_EQ(f.dialogs.shown()[0].file.filter, QStringLiteral("Word dokumenti|*.docx;*.doc"));
    EXPECT_TRUE(f.dialogs.shown()[0].file.initialPath.endsWith(QStringLiteral("Ligums.doc")));
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("DOC Fails nav atrodams !!!")});
}

TEST(ClientList, NewClientIsFoundAfterTheSaveAndACancelledOneLeavesTheRow)
{
    ClientsFixture f;
    f.addClient(QStringLiteral("Alfa"));
    const int b = f.addClient(QStringLiteral("Beta"));
    Tn_klientsSaraksts w(nullptr);
    w.show();
    w.selectTab(0);
    w.locateIsn(b);
    auto *newButton = w.findChild<QToolButton *>(QStringLiteral("NewKlients"));

    // Cancelling the editor opened by "NewKlients" leaves the list on Beta.
    QTimer::singleShot(0, [&] {
        w.clientEditor()->findChild<QPushButton *>(QStringLiteral("Atlikt"))->click();
    });
    newButton->click();
    EXPECT_EQ(w.currentIsn(), b);

    // Saving "Gamma" moves the list to the new client. selectedIsn stays 0, because a save does
    // not pick a row.
    QTimer::singleShot(0, [&] {
        w.clientEditor()
                ->findChild<QLineEdit *>(QStringLiteral("GNOS"))
                ->setText(QStringLiteral("Gamma"));
        w.clientEditor()->findChild<QPushButton *>(QStringLiteral("btSave"))->click();
    });
    newButton->click();
    EXPECT_EQ(currentName(w), QStringLiteral("Gamma"));
    EXPECT_EQ(w.selectedIsn(), 0); // a save is no pick

    // The search prompt: Enter in its field runs the search on the text.
    QTimer::singleShot(0, [&] {
        // Enter in shMeklet runs the search on "alf", which lands on "Alfa", and the prompt keeps
        // its text.
        QTest::keyClicks(w.findPrompt()->shMeklet, QStringLiteral("alf"));
        QTest::keyClick(w.findPrompt()->shMeklet, Qt::Key_Return);
    });
    w.findChild<QToolButton *>(QStringLiteral("spMekletKlientu"))->click();
    EXPECT_EQ(currentName(w), QStringLiteral("Alfa"));
    EXPECT_TRUE(w.findPrompt()->shMeklet->text() == QStringLiteral("alf"));
}

// "Klientu imports no XLS faila" while another program's import of clients is under way: the
// window says that it waits and keeps painting; when that program is killed in the middle of its
// import, this one goes on within seconds and adds every client.
TEST(ClientList, AnImportWaitingForAnotherWorkstationSaysSoAndOutlivesItsDeath)
{
    // A worker process runs a clients import of the same sheet on the same database and prints
    // "holding" once it has the claim. The window's own import then waits.
    ClientsFixture f;
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("klienti.xls"));
    if (!testsupport::copyBuiltXls(sheet, twentyClients()))
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    testsupport::WorkerDesks other(QStringLiteral(CORVANTIS_SHEETWORKER));
    ASSERT_EQ(
            other.start({f.file.path(), QStringLiteral("clientlist"), sheet, QStringLiteral("5")}),
            QString());
    ASSERT_EQ(other.go(), QString());
    QProcess &holder = *other.processes().front();
    // Waits up to 60 s per read for the worker's first line.
    while (!holder.canReadLine())
        ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().data();
    ASSERT_EQ(holder.readLine().trimmed(), "holding");

    // Unlike the other tests, builds the window on the fixture's session.
    Tn_klientsSaraksts w(f.session, nullptr);
    w.show();
    f.dialogs.answerFile(sheet);
    QString shown;
    QElapsedTimer sinceDeath;
    QTimer look;
    look.setInterval(20);
    // Every 20 ms the timer looks for a visible "dlgProgress". At the first sight, it keeps the
    // label, kills the worker and starts the clock. This can only happen if the window handles
    // events during the wait.
    QObject::connect(&look, &QTimer::timeout, [&] {
        const auto *progress = w.findChild<QProgressDialog *>(QStringLiteral("dlgProgress"));
        if (!shown.isEmpty() || !progress || !progress->isVisible())
            return;
        shown = progress->labelText();
        holder.kill();
        holder.waitForFinished(10000);
        sinceDeath.start();
    });
    look.start();
    // Returns only when the import has ended, so the checks below see its outcome.
    w.importAction()->trigger();
    look.stop();

    EXPECT_EQ(shown, QStringLiteral("Gaida citas darbstacijas importu..."));
    ASSERT_TRUE(sinceDeath.isValid()) << "the window did not paint while it waited";
    EXPECT_LT(sinceDeath.elapsed(), 10000) << "ms from the death to the end of the import";
    // Any message must start with "Klientus tajā pašā laikā importēja". The test allows none as
    // well.
    for (const QString &message : f.dialogs.messages())
        EXPECT_TRUE(message.startsWith(QStringLiteral("Klientus tajā pašā laikā importēja")))
                << message.toStdString();
    // 20 rows and 20 distinct REGNRs: each client is stored once, whatever the killed worker had
    // committed.
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) || '|' || COUNT(DISTINCT REGNR) FROM "
                                  "N_KLIENTS WHERE GNOS STARTING WITH 'Importēts '"))
                      .toString(),
              QStringLiteral("20|20"));
    EXPECT_TRUE(names(w).contains(QStringLiteral("Importēts 20")));
}
