/*
 * Runs app::runStartup end to end and plays the user through it. The regional date and time
 * formats are checked first against a temporary registry. The logon dialog is then driven by a
 * polling timer that acts on a list of steps, each waiting for its condition. The tests check the
 * main window's caption, the session globals being created and released, and the O_LOGON row the
 * session opens and closes: after a normal exit, an abandoned logon, a failed main window, an end
 * signal, and a new database with no users. Hooks in app::startupProcedures() stand in for the
 * default-row and day-lock procedures, and each fixture's destructor resets them.
 */
#include "app/startup.h"

#include "app/startform.h"
#include "core/logon/passworddlg.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/endsignals.h"
#include "reports/dizaineris.h"
#include "tests/support/logonfixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <optional>
#include <vector>

#include <pthread.h>

using namespace reports;

namespace {

// Expected as the last recorded message whenever the start-up is abandoned before a session runs.
const QString initFailed = QStringLiteral(
        "Kaut kas nav kārtībā ar inicializācijas procesu, darbs tiek pārtraukts !!!");

// Matched by object name as well as visibility, so a main window that has been created but already
// closed counts as absent.
QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("CorvantisMain") && w->isVisible())
            return w;
    }
    return nullptr;
}

// Runs the start-up and plays the user: each step waits until its condition holds, then acts.
// Anything left hanging after a while is closed so that a fault fails the test instead of
// blocking it.
struct Step
{
    // Polled on every tick until it returns true; act then runs once.
    std::function<bool()> ready;
    std::function<void()> act;
};

// The timer lives on this thread, so it keeps ticking inside the modal loops that app::runStartup
// opens. Each tick either runs one ready step and returns, or counts an idle tick. At 2000 idle
// ticks of 10 ms, about 20 seconds, it records a failure once and rejects the dialog or closes the
// main window, so the start-up returns instead of hanging. Idle ticks also accumulate after the
// last step, so the start-up must end within that time.
void runStartup(std::vector<Step> steps)
{
    std::size_t next = 0;
    int ticks = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Only one step acts per tick, so a step's condition is first checked after the previous
        // step's action has returned.
        if (next < steps.size() && steps[next].ready()) {
            steps[next++].act();
            return;
        }
        if (++ticks == 2000) {
            ADD_FAILURE() << "the start-up waited at step " << next;
            if (core::PasswordDlg && core::PasswordDlg->isVisible())
                core::PasswordDlg->reject();
            if (QWidget *w = mainWindow())
                w->close();
        }
    });
    poll.start();
    // Zero is expected on every path tested here, the abandoned ones included; what differs is the
    // messages and the database rows.
    EXPECT_EQ(app::runStartup(), 0);
    // Checks that every scripted step actually ran, not merely that the start-up ended.
    EXPECT_EQ(next, steps.size());
}

bool dialogUp()
{
    // The pointer is checked first because the dialog may not exist yet, or may already be gone.
    return core::PasswordDlg && core::PasswordDlg->isVisible();
}

} // namespace

TEST(Startup, RegionalFormats)
{
    const QString dateMessage = QStringLiteral("Datumam jābūt formātā dd.MM.yyyy.\nTo iestāda "
                                               "Control panel -> Regional settings -> Date");
    const QString timeMessage = QStringLiteral("Laikam jābūt formātā HH:mm:ss.\nTo iestāda "
                                               "Control panel -> Regional settings -> Time");
    // Only the exact patterns dd.MM.yyyy and HH:mm:ss pass; letter case, separators and digit
    // counts all count. When both are wrong, the date message comes before the time message.
    struct Case
    {
        // An invalid QVariant writes no value at all, which fails both checks; the integer 19 is
        // written as a registry integer, so a value of the wrong type fails too.
        QVariant shortDate; // invalid: no value
        QVariant timeFormat;
        QStringList messages;
    };
    const Case cases[] = {
            {QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss"), {}},
            {QStringLiteral("d.M.yyyy"), QStringLiteral("HH:mm:ss"), {dateMessage}},
            {QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"), {dateMessage}},
            {QStringLiteral("DD.MM.YYYY"), QStringLiteral("HH:mm:ss"), {dateMessage}},
            {QStringLiteral("dd.MM.yyyy"), QStringLiteral("H:mm:ss"), {timeMessage}},
            {QStringLiteral("dd.MM.yy"), QStringLiteral("hh:mm:ss"), {dateMessage, timeMessage}},
            {QVariant(), QVariant(), {dateMessage, timeMessage}},
            {19, QStringLiteral("HH:mm:ss"), {dateMessage}},
    };
    for (const Case &c : cases) {
        // Each case gets its own empty registry and recorder, so no value or message carries over
        // from the case before.
        testsupport::TempRegistry registry;
        testsupport::RecordingDialogs dialogs;
        {
            platform::Registry r;
            ASSERT_TRUE(r.openKey(QStringLiteral("Control Panel\\International"), true));
            if (c.shortDate.typeId() == QMetaType::Int)
                r.writeInteger(QStringLiteral("sShortDate"), c.shortDate.toInt());
            else if (c.shortDate.isValid())
                r.writeString(QStringLiteral("sShortDate"), c.shortDate.toString());
            if (c.timeFormat.isValid())
                r.writeString(QStringLiteral("sTimeFormat"), c.timeFormat.toString());
        }
        // The check returns true exactly when it shows no message.
        EXPECT_EQ(app::checkRegionalFormats(), c.messages.isEmpty())
                << c.shortDate.toString().toStdString();
        EXPECT_EQ(dialogs.messages(), c.messages) << c.shortDate.toString().toStdString();
        // A wrong format ends the program before anything else.
        if (!c.messages.isEmpty()) {
            dialogs.clear();
            // A wrong format stops the program before the splash is created, so StartForm stays
            // null.
            EXPECT_EQ(app::runStartup(), 0);
            EXPECT_EQ(dialogs.messages(), c.messages);
            EXPECT_EQ(StartForm, nullptr);
        }
    }

    // No such key here: nothing is tested and the start-up goes on.
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    EXPECT_TRUE(app::checkRegionalFormats());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

class StartupRun : public LogonFixture
{
protected:
    // ANNA has an empty stored password. BRUNO's is stored through core::storedPassword, so
    // "slepens" is the only accepted entry for him.
    StartupRun()
    {
        listDatabase(QStringLiteral("Birojs"), file.path());
        addUserGroup();
        addUser(QStringLiteral("ANNA"), QString());
        addUser(QStringLiteral("BRUNO"), core::storedPassword(QStringLiteral("slepens")));
    }
    // The title and the procedure hooks are process-wide, so they are reset here; otherwise the
    // next test would start from this one's state.
    ~StartupRun() override
    {
        platform::setApplicationTitle(QString());
        app::startupProcedures() = {};
    }
};

TEST_F(StartupRun, AtliktEndsTheProgramWithoutALogonRecord)
{
    runStartup({{dialogUp, [] {
                     core::PasswordDlg->BtAtlikt->click();
                 }}});
    EXPECT_EQ(dialogs.messages(), QStringList{initFailed});
    // Abandoning at the logon dialog writes no O_LOGON row, and every global the start-up creates
    // is back to null.
    EXPECT_EQ(logonRows(), 0);
    EXPECT_EQ(core::MainFormDati, nullptr);
    EXPECT_EQ(StartForm, nullptr);
    EXPECT_EQ(core::PasswordDlg, nullptr);
}

// With the real message box, as on a screen (also run under a virtual X display): the splash,
// always on top, is down before the box shows, and the program ends once it is answered.
TEST_F(StartupRun, AtliktTakesTheSplashDownBeforeItsMessageAndEnds)
{
    // Swapping the recorder out makes the program show real QMessageBox windows; the returned
    // recorder is put back at the end.
    platform::Dialogs *recording = platform::setDialogs(nullptr);
    QString text;
    bool splashUp = true;
    runStartup({{dialogUp,
                 [] {
                     QTest::mouseClick(core::PasswordDlg->BtAtlikt, Qt::LeftButton);
                 }},
                {[] {
                     auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                     return box && box->isVisible();
                 },
                 [&] {
                     auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                     text = box->text();
                     // Read while the box is still open, which proves the splash was hidden before
                     // the message appeared, not merely destroyed afterwards.
                     splashUp = StartForm && StartForm->isVisible();
                     QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                 }}});
    platform::setDialogs(recording);
    EXPECT_EQ(text, initFailed);
    EXPECT_FALSE(splashUp);
    EXPECT_EQ(StartForm, nullptr);
    // Nothing the start-up created may be left on screen after the answer.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(logonRows(), 0);
}

TEST_F(StartupRun, QtsOwnButtonsAreLatvianWhileTheProgramRuns)
{
    // Builds a fresh box each time and strips the mnemonic ampersands, so the texts compare as
    // plain words.
    const auto yesNo = [] {
        QMessageBox box(
                QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        return QStringList{box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
                           box.button(QMessageBox::No)->text().remove(QLatin1Char('&'))};
    };
    QStringList during;
    runStartup({{dialogUp, [&] {
                     // Read while the logon dialog is up, which is while the program runs.
                     during = yesNo();
                     core::PasswordDlg->BtAtlikt->click();
                 }}});
    EXPECT_EQ(during, (QStringList{QStringLiteral("Jā"), QStringLiteral("Nē")}));
    // Whatever runs in this process afterwards gets Qt's own texts back.
    EXPECT_EQ(yesNo(), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
}

TEST_F(StartupRun, WrongPasswordThenAtlikt)
{
    QString status;
    runStartup({{dialogUp,
                 [] {
                     // A password other than the stored one keeps the dialog open, with the reason
                     // shown in its status bar instead of a message box.
                     core::PasswordDlg->shLietotajs->setText(QStringLiteral("BRUNO"));
                     core::PasswordDlg->Password->setText(QStringLiteral("parole"));
                     core::PasswordDlg->BtOK->click();
                 }},
                {dialogUp, [&] {
                     status = core::PasswordDlg->StatusBar1->currentMessage();
                     core::PasswordDlg->BtAtlikt->click();
                 }}});
    EXPECT_EQ(status, QStringLiteral("Nav ievadīta pareiza parole !!!"));
    EXPECT_EQ(dialogs.messages(), QStringList{initFailed});
    EXPECT_EQ(logonRows(), 0);
}

TEST_F(StartupRun, NormalSessionEndsItsLogonRecord)
{
    QString caption;
    QString title;
    bool designerHidden = false;
    QString organisation;
    runStartup({{dialogUp,
                 [] {
                     core::PasswordDlg->shLietotajs->setText(QStringLiteral("BRUNO"));
                     core::PasswordDlg->Password->setText(QStringLiteral("slepens"));
                     core::PasswordDlg->BtOK->click();
                 }},
                {[] { return mainWindow() != nullptr; },
                 [&] {
                     caption = mainWindow()->windowTitle();
                     title = platform::applicationTitle();
                     // The designer object exists during the session but is not shown.
                     designerHidden = Dizaineris && !Dizaineris->isVisible();
                     organisation = core::MainFormDati->OrganisationName;
                     EXPECT_EQ(core::MainFormDati->RequiredFieldColor, QColor(192, 220, 192));
                     // The splash is still visible once the main window is up.
                     EXPECT_TRUE(StartForm && StartForm->isVisible());
                     // Closing the main window is the user's normal exit; it ends the session and
                     // closes its logon row.
                     mainWindow()->close();
                 }}});
    const QString expected = QStringLiteral("Corvantis ver 1.00.39.16     Lietotājs : BRUNO     "
                                            "Datu bāze: Birojs");
    EXPECT_EQ(caption, expected);
    EXPECT_EQ(title, expected);
    EXPECT_TRUE(designerHidden);
    EXPECT_EQ(organisation, QStringLiteral("OSTRELM"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(logonRows(), 1);
    // A normal exit writes OK to LOGOFF and an end time no earlier than the start time.
    EXPECT_EQ(scalar(fb::Sql("SELECT LOGOFF FROM O_LOGON")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM O_LOGON WHERE END_TIME >= START_TIME")).toInt(),
              1);
    // Both session globals are released once the program has ended.
    EXPECT_EQ(Dizaineris, nullptr);
    EXPECT_EQ(core::MainFormDati, nullptr);
}

// The system asks the program to end while a question is open: the question is answered as by
// Escape, and the session ends as by "Beigt darbu".
TEST_F(StartupRun, AnEndAskedWhileAQuestionIsOpenEndsTheSession)
{
    platform::Dialogs *recording = platform::setDialogs(nullptr);
    sigset_t former;
    // The thread's signal mask is saved before end signals are held and restored at the end, so
    // later tests run with the mask they had before.
    pthread_sigmask(SIG_SETMASK, nullptr, &former);
    platform::holdEndSignals();
    std::optional<bool> answer;
    const auto boxUp = [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box && box->isVisible();
    };
    runStartup({{dialogUp,
                 [] {
                     // ANNA has an empty password, so OK logs her on without typing one.
                     core::PasswordDlg->shLietotajs->setText(QStringLiteral("ANNA"));
                     core::PasswordDlg->BtOK->click();
                 }},
                {[] { return mainWindow() != nullptr; },
                 [&] {
                     // Posted with a zero delay, so the question opens from the main window's
                     // event loop after this step has returned.
                     QTimer::singleShot(0, mainWindow(), [&] {
                         answer = platform::dialogs().question(QStringLiteral("Dzēst?"));
                     });
                 }},
                // To this thread, which takes it: another would die of it in a test.
                {boxUp, [&] {
                     // The signal is sent to this thread only, so it reaches the thread that
                     // handles it.
                     pthread_kill(pthread_self(), SIGTERM);
                     // A box left open fails the test instead of blocking it.
                     QTimer::singleShot(10000, mainWindow(), [&] {
                         if (boxUp())
                             QApplication::activeModalWidget()->close();
                     });
                 }}});
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
    platform::setDialogs(recording);
    // false is the answer Escape gives, not a user's No.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(mainWindow(), nullptr);
    // Exactly one row must be closed with OK, as after a normal exit.
    EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM O_LOGON WHERE LOGOFF = 'OK'"
                             " AND END_TIME >= START_TIME"))
                      .toInt(),
              1);
}

TEST_F(StartupRun, FailedMainWindowStillEndsTheLogonRecord)
{
    // Without the settings table the main window cannot finish its creation.
    // The locked days' check reads the table: emptied first, so that the table can go.
    exec(fb::Sql("CREATE OR ALTER PROCEDURE DIENA_ATVERTA (DATUMS TIMESTAMP) AS BEGIN END"));
    // With N_ISI gone, logon succeeds but the main window fails while being created.
    exec(fb::Sql("DROP TABLE N_ISI"));
    runStartup({{dialogUp, [] {
                     core::PasswordDlg->shLietotajs->setText(QStringLiteral("ANNA"));
                     core::PasswordDlg->BtOK->click();
                 }}});
    // The first message is the error raised while building the main window, the second is the
    // start-up giving up. The logon row opened before the failure is still closed with OK.
    ASSERT_EQ(dialogs.messages().size(), 2)
            << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.messages().at(1), initFailed);
    EXPECT_EQ(dialogs.shown().at(0).icon, platform::DialogIcon::Error);
    EXPECT_EQ(scalar(fb::Sql("SELECT LOGOFF FROM O_LOGON")).toString(), QStringLiteral("OK"));
}

// A new database: no users yet.
class StartupNewDatabase : public LogonFixture
{
protected:
    // Lists a database with no users and no user group rows, unlike StartupRun.
    StartupNewDatabase() { listDatabase(QStringLiteral("Jauna"), file.path()); }
    ~StartupNewDatabase() override
    {
        platform::setApplicationTitle(QString());
        app::startupProcedures() = {};
    }
};

TEST_F(StartupNewDatabase, BuiltInUserGetsThePlaceholderRows)
{
    int placeholderRuns = 0;
    int lockRuns = 0;
    // Checks that the hook receives the live session, and inserts the placeholder user group only
    // on its first run, so the count shows how often the start-up calls it.
    app::startupProcedures().ensureDefaultRows = [&](core::TMainFormDati &session) {
        EXPECT_EQ(&session, core::MainFormDati);
        if (++placeholderRuns == 1) {
            fb::Query q(session.CORVANTIS_DB_TRAN,
                        fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav"
                                " noteikts')"));
            q.exec();
        }
    };
    // Throws every time; the test checks that the start-up absorbs the error, since it shows no
    // dialog and the session still opens.
    app::startupProcedures().lockOldDays = [&](core::TMainFormDati &) {
        ++lockRuns;
        throw fb::DbError(QStringLiteral("lock conflict"));
    };
    // Starts with a non-empty value, so an empty value afterwards proves it was read from the
    // session.
    QString rights = QStringLiteral("unset");
    runStartup({{dialogUp,
                 [] {
                     core::PasswordDlg->shLietotajs->setText(QStringLiteral("KELDU"));
                     // With no users in the database, any password is accepted for this user name.
                     core::PasswordDlg->Password->setText(QStringLiteral("jebkas"));
                     core::PasswordDlg->BtOK->click();
                 }},
                {[] { return mainWindow() != nullptr; },
                 [&] {
                     rights = core::MainFormDati->CurrentUserRights;
                     mainWindow()->close();
                 }}});
    // Once for the new user, once more because the case table still lacks its placeholder row.
    EXPECT_EQ(placeholderRuns, 2);
    EXPECT_EQ(lockRuns, 1);
    EXPECT_TRUE(rights.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Logging on creates the first user row, and the session opens its logon row as usual.
    EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM N_USERS")).toInt(), 1);
    EXPECT_EQ(logonRows(), 1);
}
