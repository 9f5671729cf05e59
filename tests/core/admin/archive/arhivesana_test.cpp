/*
 * Drives the backup window against a temporary registry, recorded dialogs and a session, covering
 * three cases: what it shows on a clean registry, a timer-style archive run through the hidden
 * window, and when it asks where gbak is. Each test builds these fixtures before the window, so
 * the window reads the temporary registry and its message boxes land in the recorder. The expected
 * command /usr/bin/gbak -g -v is the local tool with the backup options.
 */
#include "core/admin/archive/arhivesana.h"
#include "platform/registry.h"
#include "tests/core/admin/archive/backupfixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using testsupport::child;
using testsupport::saveShot;

TEST(ArhivesanaWindow, OpensOnDefaultsAndTheFoundTool)
{
    SessionFixture s;
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    core::TArhivesana window(s.session);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Datu rezerves kopijas veidošana"));
    EXPECT_TRUE(child<QLineEdit>(window, "edKatalogs")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(window, "edFailaVards")->text().isEmpty());
    EXPECT_TRUE(child<QRadioButton>(window, "rbNeveikt")->isChecked());
    EXPECT_EQ(child<QTimeEdit>(window, "edAutoArhLaiks")->time(), QTime(12, 0));
    EXPECT_EQ(child<QLineEdit>(window, "edArhPrepare")->text(),
              QStringLiteral("/usr/bin/gbak -g -v"));
    window.show();
    // Showing the window checks the tool; the command names an existing gbak, so no file question
    // is recorded.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "the tool was found: no question";
    saveShot(window, "arhivesana");
}

TEST(ArhivesanaWindow, TheTimerArchivesThroughTheUnseenWindow)
{
    SessionFixture s;
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir work;
    QDir(work.path()).mkpath("Backup");
    {
        // The registry object is scoped so its writes are finished before the window is built; the
        // checks right after construction show the window has already read them.
        platform::Registry reg;
        reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs"), true);
        reg.writeString(QStringLiteral("Katalogs"), work.filePath("Backup/x.zip"));
        // With VeidotNoDat set, the file name comes from the clock's date as ddMMyyyy, so 5 March
        // 2024 gives 05032024. Only the folder of the stored x.zip path is used.
        reg.writeInteger(QStringLiteral("VeidotNoDat"), 1);
        reg.writeInteger(QStringLiteral("AutoArhivs"), 1);
        reg.writeString(QStringLiteral("AutoArhLaiks"), QStringLiteral("21:15"));
        reg.writeString(
                QStringLiteral("ArhPrepare"),
                QStringLiteral("\"c:\\Program Files\\Firebird\\Firebird_2_5\\bin\\gbak.exe\" "
                               "-g -v -USER SYSDBA -PAS quillbent"));
    }
    core::TArhivesana window(s.session);
    window.maker().setWorkFolder(work.path());
    // 22:00 is past the 21:15 archive time, so the next run falls on the following day, 6 March at
    // 21:15.
    window.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(22, 0)); });
    EXPECT_TRUE(child<QRadioButton>(window, "rbVeikt")->isChecked());
    EXPECT_EQ(child<QTimeEdit>(window, "edAutoArhLaiks")->time(), QTime(21, 15));

    // Called directly by name, as the timer would, without the window ever being shown.
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "btArhivetClick", Qt::DirectConnection));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Arhīva fails veiksmīgi izveidots !!!")});
    EXPECT_TRUE(QFile::exists(work.filePath("Backup/05032024.zip")));
    EXPECT_EQ(child<QLineEdit>(window, "edFailaVards")->text(), QStringLiteral("05032024"));
    platform::Registry reg;
    reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs"), false);
    EXPECT_EQ(reg.readDateTime(QStringLiteral("NextLaiks")),
              QDateTime(QDate(2024, 3, 6), QTime(21, 15)));
    // The stored Windows command with its login is replaced by the local tool and the backup
    // options.
    EXPECT_EQ(reg.readString(QStringLiteral("ArhPrepare")), QStringLiteral("/usr/bin/gbak -g -v"));
}

TEST(ArhivesanaWindow, AsksForTheToolOnlyOnceSeen)
{
    SessionFixture s;
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    core::TArhivesana window(s.session);
    auto *command = child<QLineEdit>(window, "edArhPrepare");
    // Changing the tool before the window is shown asks nothing.
    command->setText(QStringLiteral("/nowhere/gbak -g -v"));
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The answer is queued before show, because showing is when the question comes.
    dialogs.answerFile(QStringLiteral("/usr/bin/gbak"));
    window.show();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Kur atrodas gbak.exe fails ?"));
    EXPECT_EQ(command->text(), QStringLiteral("/usr/bin/gbak -g -v"));
    // A second show does not ask again, so the count stays at one.
    window.hide();
    window.show();
    EXPECT_EQ(dialogs.shown().size(), 1);
}
