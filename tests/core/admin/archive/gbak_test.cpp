/*
 * Checks the gbak command handling: parsing a stored command line into a tool and options, finding
 * the local tool for an old stored command, and saving the settings. It also checks building a run
 * request, what runGbak refuses before starting anything, and the credentials a run receives.
 * Login options found in stored text are dropped on parse. The run request instead takes the user
 * and password from fb::ConnectionSettings and passes them through the environment. A run is
 * refused when the program is not an existing gbak, or when the database is open through another
 * Firebird lock folder.
 */
#include "core/admin/archive/archive.h"
#include "core/admin/archive/gbak.h"
#include "platform/fb/connectionsettings.h"
#include "platform/registry.h"
#include "tests/support/dbworker.h"
#include "tests/support/scopedenvironment.h"
#include "tests/support/tempregistry.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using core::GbakCommand;

TEST(Gbak, StoredCommandsParse)
{
    struct Case
    {
        QString stored;
        QString tool;
        QStringList options;
    };
    // Each case gives the stored text and the tool and options expected from it. Login options are
    // dropped with their values whatever their spelling or case (-USER, -user, -password, -PAS,
    // -Pa), and so is a trailing -USER with no value. A quoted tool keeps its spaces, surrounding
    // blanks are trimmed, and a non-login option with a value, such as -se localhost:service_mgr,
    // stays.
    const Case cases[] = {
            {QStringLiteral("\"c:\\Program Files\\Firebird\\Firebird_2_5\\bin\\gbak.exe\" -g -v "
                            "-USER SYSDBA -PAS quillbent"),
             QStringLiteral("c:\\Program Files\\Firebird\\Firebird_2_5\\bin\\gbak.exe"),
             {"-g", "-v"}},
            {QStringLiteral("c:\\Program Files\\Firebird\\Firebird_2_5\\bin\\gbak.exe -R -v -user "
                            "SYSDBA -password x"),
             QStringLiteral("c:\\Program Files\\Firebird\\Firebird_2_5\\bin\\gbak.exe"),
             {"-R", "-v"}},
            {QStringLiteral("c:\\progra~1\\Borland\\intrba~1\\bin\\GBAK.EXE -g -Pa s -v"),
             QStringLiteral("c:\\progra~1\\Borland\\intrba~1\\bin\\GBAK.EXE"),
             {"-g", "-v"}},
            {QStringLiteral("/usr/bin/gbak -g -v"), QStringLiteral("/usr/bin/gbak"), {"-g", "-v"}},
            {QStringLiteral("  /usr/bin/gbak  "), QStringLiteral("/usr/bin/gbak"), {}},
            {QStringLiteral("/opt/fb/gbak -g -se localhost:service_mgr -USER"),
             QStringLiteral("/opt/fb/gbak"),
             {"-g", "-se", "localhost:service_mgr"}},
            {QString(), QString(), {}},
    };
    for (const Case &c : cases) {
        const GbakCommand command = GbakCommand::parse(c.stored);
        EXPECT_EQ(command.tool, c.tool) << c.stored.toStdString();
        EXPECT_EQ(command.options, c.options) << c.stored.toStdString();
        // text() must read back to the same command, so a tool path with spaces has to come out
        // quoted.
        EXPECT_EQ(GbakCommand::parse(command.text()), command) << c.stored.toStdString();
    }
}

TEST(Gbak, OldWindowsCommandFindsTheToolAndIsSavedWithoutPassword)
{
    testsupport::TempRegistry registry;
    const QString old
            = QStringLiteral("\"c:\\Program Files\\Firebird\\Firebird_2_5\\bin\\gbak.exe\""
                             " -g -v -USER SYSDBA -PAS x");
    // Only the tool is swapped for the local /usr/bin/gbak; the non-login options of the old text
    // are kept.
    const GbakCommand found = core::findGbakTool(old, core::gbakBackupOptions());
    EXPECT_EQ(found.tool, QStringLiteral("/usr/bin/gbak"));
    EXPECT_EQ(found.options, (QStringList{"-g", "-v"}));
    EXPECT_EQ(found.text(), QStringLiteral("/usr/bin/gbak -g -v"));
    // An empty command gets the tool and the default options.
    EXPECT_EQ(core::findGbakTool(QString(), core::gbakRestoreOptions()).text(),
              QStringLiteral("/usr/bin/gbak -R -v"));

    // Saving drops the login options, but, as the last check shows, it keeps the quoted Windows
    // tool as stored.
    core::ArchiveSettings settings;
    settings.command = old;
    core::SaveArchiveSettings(settings);
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs"), false));
    const QString saved = reg.readString(QStringLiteral("ArhPrepare")).value_or(QString());
    EXPECT_FALSE(saved.contains(QStringLiteral("USER"), Qt::CaseInsensitive))
            << saved.toStdString();
    EXPECT_FALSE(saved.contains(QStringLiteral("-PAS"), Qt::CaseInsensitive))
            << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(QStringLiteral("gbak.exe\" -g -v"))) << saved.toStdString();
}

TEST(Gbak, PasswordTravelsInTheEnvironmentOnly)
{
    const GbakCommand command
            = GbakCommand::parse(QStringLiteral("/usr/bin/gbak -g -v -USER SYSDBA -PAS geheim"));
    // Options come first and the two files follow; the -PAS value from the command appears nowhere
    // in the request.
    const auto request = core::gbakRequest(command, {"/data/TOLMERA.GDB", "/tmp/x.CPY"});
    EXPECT_EQ(request.program, QStringLiteral("/usr/bin/gbak"));
    EXPECT_EQ(request.arguments, (QStringList{"-g", "-v", "/data/TOLMERA.GDB", "/tmp/x.CPY"}));
    for (const QString &argument : request.arguments) {
        EXPECT_NE(argument, fb::ConnectionSettings::password());
        EXPECT_NE(argument, QStringLiteral("geheim"));
    }
    // The credentials come from the connection settings, not from the parsed command.
    EXPECT_EQ(request.environment.value("ISC_PASSWORD"), fb::ConnectionSettings::password());
    EXPECT_EQ(request.environment.value("ISC_USER"), fb::ConnectionSettings::user());
    EXPECT_TRUE(request.privateFiles);
}

TEST(Gbak, OnlyAnExistingGbakRuns)
{
    EXPECT_TRUE(core::isGbakTool(QStringLiteral("/usr/bin/gbak")));
    // The refused paths cover an empty path, a missing file, a missing folder, an existing program
    // that is not gbak, and a directory.
    for (const char *path : {"", "/usr/bin/gbak-missing", "/nowhere/gbak", "/bin/sh", "/usr/bin"})
        EXPECT_FALSE(core::isGbakTool(QString::fromLatin1(path))) << path;
    // An existing program that is not gbak is refused before start, so nothing runs and the result
    // reports no success.
    const auto refused = core::runGbak({QStringLiteral("/bin/sh"), {"-c", "true"}}, {});
    EXPECT_FALSE(refused.started);
    EXPECT_FALSE(refused.succeeded());
}

TEST(Gbak, RunGetsTheSettingsLoginAndNoOtherSecret)
{
    // A stand-in gbak that shows what its run was given.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile tool(dir.filePath(QStringLiteral("gbak")));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\nprintf '%s|%s|%s|%s' \"${ISC_USER-unset}\" \"${ISC_PASSWORD-unset}\" "
               "\"${CORVANTIS_DB_USER-unset}\" \"${CORVANTIS_DB_PASSWORD-unset}\"\n");
    tool.close();
    // Owner-only rights with execute; the file is named gbak, and runGbak starts it, unlike
    // /bin/sh.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The scoped environment puts the variables back when the test ends. Both the CORVANTIS_DB_*
    // values and inherited ISC_* values are set, so the output shows which of them reach the tool.
    testsupport::ScopedEnvironment environment;
    environment.set("CORVANTIS_DB_USER", "BIROJS");
    environment.set("CORVANTIS_DB_PASSWORD", "office-secret");
    environment.set("ISC_USER", "INHERITED");
    environment.set("ISC_PASSWORD", "inherited-secret");
    const auto result = core::runGbak({tool.fileName(), core::gbakBackupOptions()},
                                      {QStringLiteral("/data/TOLMERA.GDB")});
    ASSERT_TRUE(result.succeeded()) << result.errorText.toStdString();
    // The child sees the office login as ISC_USER and ISC_PASSWORD, the inherited ISC values are
    // overridden, and no CORVANTIS_DB_* variable reaches it.
    EXPECT_EQ(result.output, QByteArray("BIROJS|office-secret|unset|unset"));
}

TEST(Gbak, LeavesAFileAnotherLockFolderHasOpen)
{
    testsupport::TestDatabaseFile file(QStringLiteral("empty"), testsupport::createEmptyDatabase);
    testsupport::createWorkerTable(file.path());
    QTemporaryDir other;
    const GbakCommand gbak{QStringLiteral("/usr/bin/gbak"), core::gbakBackupOptions()};
    const QString copy = file.folder() + QStringLiteral("/copy.cpy");
    {
        // The worker keeps the database open through a different lock folder until this block
        // ends.
        testsupport::DatabaseWorker worker(file.path(), other.path(), 1, 0);
        ASSERT_TRUE(worker.ready());
        const auto refused = core::runGbak(gbak, {file.path(), copy});
        EXPECT_FALSE(refused.started);
        // The run is refused before start, with the message naming the other lock folder, and no
        // copy file is left behind.
        EXPECT_TRUE(refused.errorText.contains(QStringLiteral("citu Firebird bloķēšanas mapi")))
                << refused.errorText.toStdString();
        EXPECT_FALSE(QFile::exists(copy));
    }
    // Once the other has closed it, the backup runs.
    const auto run = core::runGbak(gbak, {file.path(), copy});
    EXPECT_TRUE(run.succeeded()) << run.errorText.toStdString() << run.errorOutput.toStdString();
    EXPECT_TRUE(QFile::exists(copy));
}
