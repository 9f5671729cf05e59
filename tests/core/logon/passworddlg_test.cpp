/*
 * Drives the logon dialog core::TPasswordDlg through its widgets against a fixture database: its
 * starting state, each refusal, the BtAtlikt button, a database error after connecting, and the
 * replacement of an old-form stored password. The fixture constructor lists two databases and adds
 * the user BRUNO before every test, and readLastIndex reads back the registry value the dialog
 * leaves behind. Modal follow-up dialogs are answered by NewPasswordUser, a polling timer that
 * must exist before the click that opens the dialog. In the last test each logon attempt builds
 * its own session and dialog, so attempts share nothing but the database.
 */
#include "core/logon/passworddlg.h"
#include "tests/support/sqltestdoor.h"

#include "core/logon/newpassworddlg.h"
#include "core/session/mainformdati.h"
#include "tests/support/logonfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>

class PasswordDialog : public LogonFixture
{
protected:
    // ControlsAndTheirStartingValues expects "Arhīvs" at combo index 0, so throughout the tests
    // index 0 is the database that fails to open and index 1 is the fixture's own file.
    PasswordDialog()
    {
        listDatabase(QStringLiteral("Birojs"), file.path());
        listDatabase(QStringLiteral("Arhīvs"), file.folder() + QStringLiteral("/nav/ARHIVS.GDB"));
        addUserGroup();
        // BRUNO's password goes in through core::storedPassword, so only "slepens" logs him on and
        // no new-password dialog is expected for him.
        addUser(QStringLiteral("BRUNO"), core::storedPassword(QStringLiteral("slepens")));
    }

    // Folds two outcomes into one string, "none" whether the key cannot be opened or LastDBIndex
    // is absent, so each test compares a single value.
    QString readLastIndex()
    {
        platform::Registry r;
        if (!r.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Password"), false))
            return QStringLiteral("none");
        const auto index = r.readInteger(QStringLiteral("LastDBIndex"));
        return index ? QString::number(*index) : QStringLiteral("none");
    }

    // The session handed to every dialog here; tests read its CurrentUserName and CORVANTIS_DB
    // connection after the dialog closes.
    core::TMainFormDati session;
};

TEST_F(PasswordDialog, ControlsAndTheirStartingValues)
{
    core::TPasswordDlg dlg(session, nullptr);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Paroles ievads"));
    EXPECT_EQ(dlg.size(), QSize(332, 161));
    for (const char *name :
         {"cmbDatuBaze", "shLietotajs", "Password", "BtOK", "BtAtlikt", "StatusBar1"})
        EXPECT_NE(dlg.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(dlg.cmbDatuBaze->count(), 2);
    EXPECT_EQ(dlg.cmbDatuBaze->itemText(0), QStringLiteral("Arhīvs"));
    EXPECT_EQ(dlg.cmbDatuBaze->currentText(), QStringLiteral("Arhīvs"));
    EXPECT_EQ(dlg.shLietotajs->text(), QStringLiteral("KELDU"));
    EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.BtOK->isDefault());
    EXPECT_EQ(dlg.BtAtlikt->text(), QStringLiteral("&Atlikt"));

    // Typed letters become capitals.
    dlg.shLietotajs->clear();
    QTest::keyClicks(dlg.shLietotajs, QStringLiteral("bruno "));
    // The Latvian letter is sent as a raw KeyPress with Key_unknown and only event text, so the
    // uppercasing is checked on the text carried by the event; the expected "BRUNO Ģ" also shows
    // the typed space is kept.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ģ"));
    QCoreApplication::sendEvent(dlg.shLietotajs, &press);
    EXPECT_EQ(dlg.shLietotajs->text(), QStringLiteral("BRUNO Ģ"));
}

TEST_F(PasswordDialog, EachRefusalInTheStatusBarThenTheLogOn)
{
    core::TPasswordDlg dlg(session, nullptr);
    dlg.show();
    // Focus checks and mouse clicks need a shown, exposed window; without this wait focusWidget
    // may not report the edits.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const auto press = [&] {
        QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
    };

    dlg.shLietotajs->clear();
    // Index 1 opens, so the first three presses are refused by the user checks and never by the
    // connection.
    dlg.cmbDatuBaze->setCurrentIndex(1);
    press();
    EXPECT_EQ(dlg.StatusBar1->currentMessage(),
              QStringLiteral("Ievadiet korektu lietotāja vārdu !!!"));
    EXPECT_EQ(dlg.focusWidget(), dlg.shLietotajs);

    dlg.shLietotajs->setText(QStringLiteral("ZIGIS"));
    press();
    EXPECT_EQ(dlg.StatusBar1->currentMessage(),
              QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"));
    EXPECT_EQ(dlg.focusWidget(), dlg.shLietotajs);

    dlg.shLietotajs->setText(QStringLiteral("BRUNO"));
    dlg.Password->setText(QStringLiteral("parole"));
    press();
    EXPECT_EQ(dlg.StatusBar1->currentMessage(), QStringLiteral("Nav ievadīta pareiza parole !!!"));
    EXPECT_EQ(dlg.focusWidget(), dlg.Password);
    // All three refusals so far went to the status bar only; no message box was raised.
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // A database that cannot be opened: a message box, the status bar cleared.
    dlg.cmbDatuBaze->setCurrentIndex(0);
    // Right user and password but index 0: the connection fails, giving one message box, a cleared
    // status bar, focus on the combo and no logon row.
    press();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).startsWith(QStringLiteral("Nevaru atvērt datu bāzi !!!")));
    EXPECT_TRUE(dlg.StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(dlg.focusWidget(), dlg.cmbDatuBaze);
    EXPECT_FALSE(dlg.LoggedOn);
    EXPECT_EQ(logonRows(), 0);

    dlg.cmbDatuBaze->setCurrentIndex(1);
    dlg.Password->setText(QStringLiteral("slepens"));
    // The accepting press: the dialog closes as Accepted, the session takes the user name, one
    // logon row is written and LastDBIndex becomes 1, the chosen combo index.
    press();
    EXPECT_TRUE(dlg.LoggedOn);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("BRUNO"));
    EXPECT_EQ(logonRows(), 1);
    EXPECT_EQ(readLastIndex(), QStringLiteral("1"));
}

TEST_F(PasswordDialog, AtliktRemembersThePositionOnly)
{
    core::TPasswordDlg dlg(session, nullptr);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.cmbDatuBaze->setCurrentIndex(1);
    // Cancelling still stores the combo index 1, but no connection is left open and no logon row
    // is written.
    QTest::mouseClick(dlg.BtAtlikt, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.LoggedOn);
    EXPECT_EQ(readLastIndex(), QStringLiteral("1"));
    EXPECT_FALSE(session.CORVANTIS_DB.connected());
    EXPECT_EQ(logonRows(), 0);
}

TEST_F(PasswordDialog, DatabaseErrorAfterConnectingGoesToAnErrorBox)
{
    // With N_USERS gone the user lookup fails after the database has opened; that error is
    // expected in one Error-icon dialog instead of the status bar. BtOK->click() fires the handler
    // without the dialog being shown.
    exec(fb::Sql("DROP TABLE N_USERS"));
    core::TPasswordDlg dlg(session, nullptr);
    dlg.cmbDatuBaze->setCurrentIndex(1);
    dlg.shLietotajs->setText(QStringLiteral("BRUNO"));
    dlg.BtOK->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).icon, platform::DialogIcon::Error);
    EXPECT_FALSE(dlg.LoggedOn);
}

namespace {

// Plays the user in the new-password dialog once it is up (it is modal: the press that opens it
// returns only when it closes). Notes whether it came.
struct NewPasswordUser
{
    // Every 10 ms the timer looks at the active modal widget. The ticks arrive inside the modal
    // loop of the dialog opened by the press, and that press returns only once act has closed the
    // dialog or the rejection below has.
    explicit NewPasswordUser(std::function<void(core::TNewPasswordDlg &)> act)
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this, act] {
            auto *dlg = qobject_cast<core::TNewPasswordDlg *>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            // Stopping before act means each object answers one dialog at most, so shown is 0 or
            // 1.
            poll.stop();
            ++shown;
            act(*dlg);
            // Whatever the act left, the dialog must not block the test.
            if (dlg->isVisible())
                dlg->reject();
        });
        poll.start();
    }
    QTimer poll;
    int shown = 0;
};

void type(QLineEdit *edit, const QString &text)
{
    // Clearing first leaves exactly text in the edit, even when an earlier step of the same dialog
    // typed into it.
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST_F(PasswordDialog, AnOldFormLogOnAsksForANewPasswordTypedTwice)
{
    // ANNA is stored through core::HashPassword rather than storedPassword, the old form the
    // dialog is expected to replace. old keeps that text, to show that postponing leaves it
    // untouched.
    const int anna = addUser(QStringLiteral("ANNA"),
                             core::HashPassword(QStringLiteral("slepens"), QStringLiteral("k7")));
    const QString old
            = scalar(fb::SqlTestDoor::of(
                             QStringLiteral("SELECT PASWORD FROM N_USERS WHERE ISN=%1").arg(anna)))
                      .toString();
    // A fresh TMainFormDati and dialog per attempt keep an earlier logon from carrying over; the
    // result is the dialog's LoggedOn flag.
    const auto logOn = [&](const QString &password) {
        core::TMainFormDati own;
        core::TPasswordDlg dlg(own, nullptr);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.cmbDatuBaze->setCurrentIndex(1);
        type(dlg.shLietotajs, QStringLiteral("ANNA"));
        type(dlg.Password, password);
        QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
        return dlg.LoggedOn;
    };
    const auto stored = [&] {
        return scalar(fb::SqlTestDoor::of(
                              QStringLiteral("SELECT PASWORD FROM N_USERS WHERE ISN=%1").arg(anna)))
                .toString();
    };

    {
        // The second half mistyped: in, asked, and "Atlikt" keeps the stored value.
        NewPasswordUser user([](core::TNewPasswordDlg &dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Jaunas paroles ievads"));
            QTest::mouseClick(dlg.BtAtlikt, Qt::LeftButton);
        });
        // With the old form stored, "slepenz", which differs from "slepens" only in its last
        // letter, still logs on and brings up the new-password dialog exactly once.
        EXPECT_TRUE(logOn(QStringLiteral("slepenz")));
        EXPECT_EQ(user.shown, 1);
        EXPECT_EQ(stored(), old);
    }
    {
        // The right password still works; the new one is refused until typed the same twice.
        QStringList refusals;
        NewPasswordUser user([&](core::TNewPasswordDlg &dlg) {
            // The first OK, with both edits empty, gives the first refusal. Two different entries
            // give the mismatch refusal and put focus on EdParole, and matching entries close the
            // dialog.
            QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
            refusals << dlg.StatusBar1->currentMessage();
            type(dlg.EdParole, QStringLiteral("Jauna-1"));
            type(dlg.EdParoleAptiprin, QStringLiteral("Jauna-2"));
            QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
            refusals << dlg.StatusBar1->currentMessage();
            EXPECT_EQ(dlg.focusWidget(), dlg.EdParole);
            type(dlg.EdParoleAptiprin, QStringLiteral("Jauna-1"));
            QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
            EXPECT_FALSE(dlg.isVisible());
        });
        EXPECT_TRUE(logOn(QStringLiteral("slepens")));
        EXPECT_EQ(user.shown, 1);
        EXPECT_EQ(refusals,
                  (QStringList{QStringLiteral("Ievadiet jauno paroli !!!"),
                               QStringLiteral("Paroles nesakrīt !!!")}));
    }
    const QString replaced = stored();
    // Printed on failure so the stored text can be seen.
    EXPECT_TRUE(replaced.startsWith(QStringLiteral("$argon2id$"))) << replaced.toStdString();
    // Only the new password opens the account now, and nothing more is asked.
    NewPasswordUser none([](core::TNewPasswordDlg &) {});
    EXPECT_FALSE(logOn(QStringLiteral("slepens")));
    EXPECT_FALSE(logOn(QStringLiteral("slepenz")));
    EXPECT_TRUE(logOn(QStringLiteral("Jauna-1")));
    EXPECT_EQ(none.shown, 0);
    // Neither the failed attempts nor the successful one rewrote the stored value, and no message
    // box came from the refusals.
    EXPECT_EQ(stored(), replaced);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}
