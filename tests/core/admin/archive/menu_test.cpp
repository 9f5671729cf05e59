// Both backup windows as the main menu and the daily timer reach them.
#include "app/corvantismain.h"
#include "app/menuwindows.h"
#include "core/admin/archive/arhivesana.h"
#include "core/admin/purge/datuattirisana.h"
#include "core/ui/windowregistry.h"
#include "platform/registry.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, registry and dialog recorder before the session, so the
// session and every window use the temporary registry and have their messages recorded.
struct MenuFixture
{
    MenuFixture()
    {
        f.session.CurrentUserName = QStringLiteral("KELDU");
        // Lets the menu actions create their windows by name through the window registry.
        registerMainMenuWindows();
    }
    // Clearing the window registry keeps windows made in one test out of the next.
    ~MenuFixture() { core::windowRegistry().clear(); }

    void trigger(TCorvantisMain &main, const char *name)
    {
        // Actions are found by object name; a missing one fails the test at once.
        QAction *action = main.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    SessionFixture f;
};

} // namespace

TEST(BackupMenu, ServissOpensBothWindowsOnAFreshDatabase)
{
    MenuFixture m;
    TCorvantisMain main(QStringLiteral("GALVENĀ DATU BĀZE"));
    m.trigger(main, "Datuarhvafailaveidoana1");
    ASSERT_NE(core::Arhivesana, nullptr);
    EXPECT_TRUE(core::Arhivesana->isVisible());
    // The menu creates the window with the main window as its parent.
    EXPECT_EQ(core::Arhivesana->parentWidget(), &main);

    m.trigger(main, "Datukopanaarattranu1");
    ASSERT_NE(core::DatuAttirisana, nullptr);
    EXPECT_TRUE(core::DatuAttirisana->isVisible());
    // The purge window is given the path of the session's database file.
    EXPECT_EQ(core::DatuAttirisana->databasePath(), m.f.file.path());
    EXPECT_TRUE(m.dialogs.shown().isEmpty());
}

TEST(BackupMenu, TheDailyTimerMakesTheArchiveAndMovesToTomorrow)
{
    MenuFixture m;
    QTemporaryDir work;
    QDir(work.path()).mkpath(QStringLiteral("Backup"));
    {
        platform::Registry reg;
        reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs"), true);
        // The folder ends with a slash and FailaVards gives the base name, so the archive lands at
        // Backup/dienas.zip.
        reg.writeString(QStringLiteral("Katalogs"), work.filePath(QStringLiteral("Backup/")));
        reg.writeString(QStringLiteral("FailaVards"), QStringLiteral("dienas"));
        reg.writeInteger(QStringLiteral("AutoArhivs"), 1);
        reg.writeString(QStringLiteral("AutoArhLaiks"), QStringLiteral("06:30"));
    }
    TCorvantisMain main(QStringLiteral("GALVENĀ DATU BĀZE"));
    // The window the timer uses, with its copies kept out of the user's own folders.
    QWidget *window = core::windowRegistry().ensure(QStringLiteral("Arhivesana"), &main);
    ASSERT_EQ(window, core::Arhivesana);
    core::Arhivesana->maker().setWorkFolder(work.path());

    main.show();
    // Showing the main window starts the archive timer.
    ASSERT_TRUE(main.ArhivaLaiks->isActive());
    ASSERT_TRUE(QMetaObject::invokeMethod(&main, "ArhivaLaiksTimer", Qt::DirectConnection));
    EXPECT_EQ(m.dialogs.texts(),
              QStringList{QStringLiteral("Arhīva fails veiksmīgi izveidots !!!")});
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("Backup/dienas.zip"))));
    EXPECT_FALSE(core::Arhivesana->isVisible());
    platform::Registry reg;
    reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs"), false);
    // After a run, the next time is tomorrow at the stored 06:30, whatever the current time.
    EXPECT_EQ(reg.readDateTime(QStringLiteral("NextLaiks")),
              QDateTime(QDate::currentDate().addDays(1), QTime(6, 30)));

    // Not again the same day.
    m.dialogs.clear();
    // NextLaiks now lies in the future, so this tick makes no archive and shows nothing.
    QMetaObject::invokeMethod(&main, "ArhivaLaiksTimer", Qt::DirectConnection);
    EXPECT_TRUE(m.dialogs.texts().isEmpty());
}
