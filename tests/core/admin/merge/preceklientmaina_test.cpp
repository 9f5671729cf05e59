// The merge window as its user drives it: the menu, the pickers, the checks and the messages.
#include "app/corvantismain.h"
#include "app/menuwindows.h"
#include "core/admin/merge/preceklientmaina.h"
#include "core/ui/singleinstance.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "reference/classifier/klasifikators.h"
#include "reference/clients/klientssaraksts.h"
#include "reference/services/n_prece.h"
#include "tests/core/admin/merge/mergefixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/tempregistry.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture for every test here: MergeFixture supplies the session, the record keys and the
// reference counts, and the members below record message boxes instead of showing them. The
// destructor undoes the constructor's registration and deletes whatever window the four globals
// point to, so no window or picker from one test meets the next.
struct MergeWindow : ::testing::Test, MergeFixture
{
    MergeWindow()
    {
        session.CurrentUserName = QStringLiteral("KELDU");
        registerMainMenuWindows();
    }
    ~MergeWindow() override
    {
        core::windowRegistry().clear();
        delete core::PreceKlientMaina;
        delete n_prece;
        delete n_klientsSaraksts;
        delete Klasifikators;
    }
    // Opens the window through core::ensureInstance with the fixture's session and the caller
    // widget, and shows it so that clicks and focus act as they do for a user.
    core::TPreceKlientMaina &open()
    {
        auto *w = core::ensureInstance(core::PreceKlientMaina, session, &caller);
        w->show();
        return *w;
    }
    // Clicks `button`, and once the picker stands open runs `inPicker` on it.
    template<typename Picker>
    void
    pickWith(QPushButton *button, Picker *&picker, const std::function<void(Picker &)> &inPicker)
    {
        // The timer is armed before the click because it can fire only from an event loop that
        // runs while the click is still being handled, that is, while the picker is open. The
        // lambda captures the picker pointer by reference, so it reads the global as the click has
        // set it. A failing ASSERT inside the lambda leaves only the lambda.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(picker, nullptr);
            EXPECT_TRUE(picker->isVisible());
            inPicker(*picker);
        });
        button->click();
    }

    testsupport::TempRegistry registry;
    // Records each message box with its text and icon, and answers questions as set by answerYes
    // or answerNo. Entries pile up until clear(), so a click that asks and then reports leaves two
    // texts.
    testsupport::RecordingDialogs dialogs;
    QWidget caller;
};

// Presses a list window's close button, found by its object name. What this leaves in the merge
// window differs by picker, as the pickers test shows.
void clickClose(core::ListWindow &list)
{
    list.findChild<QToolButton *>(QStringLiteral("Atlikt"))->click();
}

} // namespace

TEST_F(MergeWindow, ServissMenuOpensItOnItsFirstTabWithNothingChosen)
{
    TCorvantisMain main(QStringLiteral("GALVENĀ DATU BĀZE"));
    QAction *action = main.findChild<QAction *>(QStringLiteral("Preupakalpojumuunklientumaia1"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_NE(core::PreceKlientMaina, nullptr);
    core::TPreceKlientMaina &w = *core::PreceKlientMaina;
    EXPECT_TRUE(w.isVisible());
    // When opened from the menu, the window sits under the main window, not under the fixture's
    // caller widget.
    EXPECT_EQ(w.parentWidget(), &main);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Preču /pakalpojumu  / Klientu / Banku maiņa"));
    ASSERT_EQ(w.PageControl1->count(), 3);
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(w.PageControl1->tabText(1), QStringLiteral("Klientu nomaiņa"));
    EXPECT_EQ(w.btBankaUz->text(), QStringLiteral("Banka, uz kuru mainīt"));
    // Checks every line edit on all three tabs, not only the visible one. They are read-only, so a
    // user cannot type into them, and they start empty.
    for (QLineEdit *box : w.findChildren<QLineEdit *>()) {
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_TRUE(box->isReadOnly());
    }
    // Closing only hides it; the one instance comes back.
    w.shClose->click();
    EXPECT_FALSE(w.isVisible());
    action->trigger();
    // The menu hands back the same hidden object rather than building a second window.
    EXPECT_EQ(core::PreceKlientMaina, &w);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(MergeWindow, EachRefusalShowsItsMessageAndFocusesItsControl)
{
    core::TPreceKlientMaina &w = open();
    // Makes service 21 the one N_ISI names under ISATLAIDE, which the cases treat as a system row
    // like key 1. It is committed before any click.
    exec(fb::Sql("UPDATE N_ISI SET ISATLAIDE=21"));
    tran().commitRetaining();
    const QString systemRow = QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!");
    // One refusal: the tab, the two keys written straight into the window's fields, the delete
    // box, the single expected message and the object name that must hold focus afterwards.
    struct Case
    {
        int tab;
        int source, target;
        bool deleteSource;
        QString message;
        const char *focus;
    };
    // Within a tab the cases run: no source, no target, equal keys, system row. Each case breaks
    // one rule; for example, 25 to 25 without the box still gets the equal-keys message with focus
    // on the source button.
    const QList<Case> cases = {
            {0, 0, 25, false, "Nav izvēlēta prece no kuras mainīt !!!", "btPreceNo"},
            {0, 21, 0, false, "Nav izvēlēta prece uz kuru mainīt !!!", "btPreceUz"},
            {0, 25, 25, false, "Absas preces nedrīkst būt vienādas !!!", "btPreceNo"},
            {0, 1, 25, true, systemRow, "cbDzestPreci"},
            {0, 21, 25, true, systemRow, "cbDzestPreci"},
            {1, 0, 15, false, "Nav izvēlēts klients no kura mainīt !!!", "btKlientsNo"},
            {1, 12, 0, false, "Nav izvēlēts klients uz kuru mainīt !!!", "btKlientsUz"},
            {1, 15, 15, false, "Abi klienti nedrīkst būt vienādi !!!", "btKlientsNo"},
            {1, 1, 15, true, systemRow, "cbDzestKlientu"},
            {2, 0, 35, false, "Nav izvēlēta banka no kuras mainīt !!!", "btBankaNo"},
            {2, 31, 0, false, "Nav izvēlēta banka uz kuru mainīt !!!", "btBankaUz"},
            {2, 35, 35, false, "Abas bankas nedrīkst būt vienādas !!!", "btBankaNo"},
            {2, 1, 35, true, systemRow, "cbDzestBanku"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.focus);
        dialogs.clear();
        w.PageControl1->setCurrentIndex(c.tab);
        // Focus goes to the close button first, so the focus checked below proves that the refusal
        // moved it.
        w.shClose->setFocus();
        // These are the fields behind the three tabs, indexed by tab. Setting them directly skips
        // the pickers, so the boxes stay empty while the check still sees a choice.
        int *keys[3][2] = {
                {&w.PreceNo, &w.PreceUz}, {&w.KlientsNo, &w.KlientsUz}, {&w.BankaNo, &w.BankaUz}};
        *keys[c.tab][0] = c.source;
        *keys[c.tab][1] = c.target;
        QCheckBox *boxes[3] = {w.cbDzestPreci, w.cbDzestKlientu, w.cbDzestBanku};
        QPushButton *merge[3] = {w.btMainitPreces, w.btMainitKlientus, w.btBankaMaina};
        // Set in every case, false included, because the window lives through the whole loop and
        // the box would otherwise keep the previous case's state.
        boxes[c.tab]->setChecked(c.deleteSource);
        merge[c.tab]->click();
        // Exactly one text: a refusal comes before any yes/no question and leaves no result
        // message.
        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        ASSERT_NE(w.focusWidget(), nullptr);
        EXPECT_EQ(w.focusWidget()->objectName(), QString::fromLatin1(c.focus));
    }
    // Nothing was written across all cases: there is no audit record, and services 1 and 21 both
    // still exist.
    EXPECT_TRUE(mergeAudit().isEmpty());
    EXPECT_EQ(count(QStringLiteral("N_PRECE"), QStringLiteral("ISN IN (1, 21)")), 2);
}

TEST_F(MergeWindow, ServicesMergeAsksFirstAndNoWritesNothing)
{
    core::TPreceKlientMaina &w = open();
    w.PreceNo = ServiceFrom;
    w.PreceUz = ServiceTo;
    const QStringList before = serviceRefs(ServiceFrom);
    const QString question = QStringLiteral(
            "Vai tiešām vēlaties veikt preču/pakalpojumu maiņu ?\nMaiņa skars arī bloķēto dienu "
            "ierakstus.");

    // The answer is set before the click, because the question is raised while the click is
    // handled.
    dialogs.answerNo();
    w.btMainitPreces->click();
    // After No, only the question appears, and the source's references stay as they were.
    EXPECT_EQ(dialogs.texts(), QStringList{question});
    EXPECT_EQ(serviceRefs(ServiceFrom), before);
    EXPECT_TRUE(mergeAudit().isEmpty());

    dialogs.clear();
    dialogs.answerYes();
    w.btMainitPreces->click();
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(dialogs.texts()[0], question);
    EXPECT_TRUE(dialogs.texts()[1].startsWith(QStringLiteral("Process beidzies !!!\nPārnests:\n")))
            << dialogs.texts()[1].toStdString();
    // Every reference listed before is still listed, now with a count of 0.
    EXPECT_EQ(serviceRefs(ServiceFrom), MergeFixture::withCount(before, 0));
    EXPECT_EQ(mergeAudit().size(), 1);
    // The keys and names stay.
    EXPECT_EQ(w.PreceNo, ServiceFrom);
}

TEST_F(MergeWindow, ClientMergeEndsWithItsMessageAndAFailureWithTheErrorBoxOnly)
{
    core::TPreceKlientMaina &w = open();
    w.PageControl1->setCurrentIndex(1);
    w.KlientsNo = ClientFrom;
    w.KlientsUz = ClientTo;
    w.cbDzestKlientu->setChecked(true);

    // Another workstation holds one of the client's journal entries.
    fb::Database other(session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction otherTran(other);
    otherTran.start();
    {
        fb::Query change(otherTran, fb::Sql("UPDATE O_ZURNALS SET ILGUMS=7 WHERE ISKLIENTS=12"));
        change.exec();
    }
    const QStringList before = clientRefs(ClientFrom);
    w.btMainitKlientus->click();
    // Only one box, the error: the client merge asks nothing first and reports no result after
    // failing.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, platform::DialogIcon::Error);
    EXPECT_TRUE(isLockConflict(dialogs.shown()[0].text)) << dialogs.shown()[0].text.toStdString();
    // The failure leaves the source's references as they were and writes no audit record, so no
    // partial move remains.
    EXPECT_EQ(clientRefs(ClientFrom), before);
    EXPECT_TRUE(mergeAudit().isEmpty());

    // Once the other has committed the same click goes through, without a question.
    otherTran.commit();
    dialogs.clear();
    w.btMainitKlientus->click();
    // What it carried is said; both had a price of each service, the target's own stay.
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Process beidzies !!!\nPārnests:\napmaksas: 1\nrēķini: "
                                         "1\nžurnāla ieraksti: 4\nlietas: 1\nlīgumi: 1\nBankas "
                                         "konti: LV00TEST12\nNepārnestas speciālās cenas: 2 "
                                         "(paliek tās, kas jau bija ierakstam, uz kuru mainīts)")});
    EXPECT_EQ(clientRefs(ClientFrom), MergeFixture::withCount(before, 0));
    // The delete box was checked, so client 12 is gone once its references have moved.
    EXPECT_EQ(count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=12")), 0);
    EXPECT_EQ(mergeAudit().size(), 1);
}

TEST_F(MergeWindow, PickersFillTheBoxesAndOnlyTheServicesCloseButtonClearsTheChoice)
{
    core::TPreceKlientMaina &w = open();

    pickWith<Tn_prece>(w.btPreceNo, n_prece, [](Tn_prece &p) {
        p.ShowService(21);
        QTest::keyClick(p.grid(), Qt::Key_Return);
    });
    EXPECT_EQ(w.PreceNo, 21);
    EXPECT_EQ(w.edPreceNo->text(), QStringLiteral("Konsultācija 21"));
    // The picker opens on the chosen service; its close button leaves nothing chosen.
    pickWith<Tn_prece>(w.btPreceNo, n_prece, [](Tn_prece &p) {
        // Reopened, the picker starts on the service already chosen.
        EXPECT_EQ(p.currentIsn(), 21);
        clickClose(p);
    });
    EXPECT_EQ(w.PreceNo, 0);
    EXPECT_TRUE(w.edPreceNo->text().isEmpty());

    pickWith<Tn_klientsSaraksts>(w.btKlientsUz, n_klientsSaraksts, [](Tn_klientsSaraksts &p) {
        ASSERT_TRUE(p.locateIsn(15));
        p.pickCurrent();
    });
    EXPECT_EQ(w.KlientsUz, 15);
    EXPECT_EQ(w.edKlientsUz->text(), QStringLiteral("SIA Ozols 15"));
    pickWith<Tn_klientsSaraksts>(
            w.btKlientsUz, n_klientsSaraksts, [](Tn_klientsSaraksts &p) { clickClose(p); });
    // Unlike the services picker, the client picker's close button keeps the earlier choice in
    // both the field and the box.
    EXPECT_EQ(w.KlientsUz, 15);
    EXPECT_EQ(w.edKlientsUz->text(), QStringLiteral("SIA Ozols 15"));

    pickWith<TKlasifikators>(w.btBankaNo, Klasifikators, [](TKlasifikators &p) {
        // Banks are picked through the classifier window opened on N_BANKA.
        EXPECT_EQ(p.tableName(), QStringLiteral("N_BANKA"));
        ASSERT_TRUE(p.locateIsn(31));
        p.pickCurrent();
    });
    EXPECT_EQ(w.BankaNo, 31);
    EXPECT_EQ(w.edBankaNo->text(), QStringLiteral("Banka 31"));
    pickWith<TKlasifikators>(w.btBankaNo, Klasifikators, [](TKlasifikators &p) { clickClose(p); });
    EXPECT_EQ(w.BankaNo, 31);
    EXPECT_EQ(w.edBankaNo->text(), QStringLiteral("Banka 31"));
    // One instance of each picker all along.
    EXPECT_EQ(w.findChildren<Tn_prece *>().size(), 1);
    EXPECT_EQ(w.findChildren<Tn_klientsSaraksts *>().size(), 1);
    EXPECT_EQ(w.findChildren<TKlasifikators *>().size(), 1);
}

TEST_F(MergeWindow, AServicesPickerClosedByItsCloseBoxAnswersItsLastPick)
{
    core::TPreceKlientMaina &w = open();
    // This pick uses a double-click, the grid's other way to take a row besides Return.
    pickWith<Tn_prece>(w.btPreceNo, n_prece, [](Tn_prece &p) {
        p.ShowService(21);
        Q_EMIT p.grid()->doubleClicked(p.grid()->currentIndex());
    });
    EXPECT_EQ(w.PreceNo, 21);
    // No service chosen in the second box: the picker stays on its last pick, and the close box
    // leaves that pick, where the caller's 0 would have been an overwritten choice.
    pickWith<Tn_prece>(w.btPreceUz, n_prece, [](Tn_prece &p) {
        EXPECT_EQ(p.currentIsn(), 21);
        p.close();
    });
    EXPECT_EQ(w.PreceUz, 21);
    EXPECT_EQ(w.edPreceUz->text(), QStringLiteral("Konsultācija 21"));
}

TEST_F(MergeWindow, WorksOnTheSessionItIsGivenNotTheProgramsOwn)
{
    {
        SessionFixture elsewhere; // another database, now the program's own session
        // Without this, the test could pass while the window used the global session.
        ASSERT_NE(core::MainFormDati, &session);
        core::TPreceKlientMaina &w = open();
        w.PageControl1->setCurrentIndex(2);
        w.BankaNo = BankFrom;
        w.BankaUz = BankTo;
        w.cbDzestBanku->setChecked(true);
        // The counts below read the fixture's session, so they show the merge wrote there.
        w.btBankaMaina->click();
        EXPECT_EQ(dialogs.texts(),
                  QStringList{QStringLiteral("Process beidzies !!!\nPārnests:\nklienti: 1")});
        EXPECT_EQ(count(QStringLiteral("N_BANKA"), QStringLiteral("ISN=31")), 0);
        EXPECT_EQ(count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISBANKA=31")), 0);
    }
    // elsewhere has gone with its scope, so the global is pointed back at this fixture's session.
    core::MainFormDati = &session;
}
