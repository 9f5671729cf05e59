// One database file, two processes of the embedded engine: they must share one lock folder.
#include "platform/fb/connectionsettings.h"
#include "platform/fb/database.h"
#include "platform/fb/lockfolder.h"
#include "tests/support/dbworker.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fb;
using namespace testsupport;

namespace {

const QString refusedText = QStringLiteral("jau ir atvērta programmā, kas lieto citu Firebird "
                                           "bloķēšanas mapi");

int rowCount(const QString &path)
{
    Database db(ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db);
    Query q(t, QStringLiteral("SELECT COUNT(*) FROM T"));
    return q.scalar().toInt();
}

// gfix -v -full: its exit code and what it said.
int validate(const QString &path, QByteArray *said)
{
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), ConnectionSettings::user());
    env.insert(QStringLiteral("ISC_PASSWORD"), ConnectionSettings::password());
    gfix.setProcessEnvironment(env);
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), path});
    gfix.waitForFinished(120000);
    *said = gfix.readAll();
    return gfix.exitCode();
}

} // namespace

TEST(FbLockFolder, TheSameFolderHoweverItIsWritten)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QFile::link(folder, dir.path() + QStringLiteral("/link")));
    QDir(folder).mkdir(QStringLiteral("sub"));
    for (const QString &written : {folder + u'/',
                                   folder + QStringLiteral("/sub/.."),
                                   dir.path() + QStringLiteral("/link"),
                                   QStringLiteral("  ") + folder + QStringLiteral(" ")})
        EXPECT_EQ(lockFolderFor(written), folder) << written.toStdString();
    // Not made yet: named the way it will be.
    EXPECT_EQ(lockFolderFor(dir.path() + QStringLiteral("/link/new")),
              folder + QStringLiteral("/new"));
    // Unset or blank: Firebird's own folder.
    EXPECT_EQ(lockFolderFor(QString()), lockFolderFor(QStringLiteral("/tmp/firebird")));
    EXPECT_EQ(lockFolderFor(QStringLiteral(" ")), lockFolderFor(QStringLiteral("/tmp/firebird")));
}

TEST(FbLockFolder, ASecondFolderIsRefusedAndTheFileStaysSound)
{
    TestDatabaseFile file(QStringLiteral("empty"), createEmptyDatabase);
    createWorkerTable(file.path());
    QTemporaryDir one;
    QTemporaryDir two;

    DatabaseWorker a(file.path(), one.path(), 1, 1500);
    ASSERT_TRUE(a.ready());

    // Another folder: refused before it opens the file, and told what to do.
    DatabaseWorker b(file.path(), two.path(), 2, 1500);
    EXPECT_FALSE(b.ready());
    QString errors;
    EXPECT_EQ(b.finish(&errors), 1);
    EXPECT_TRUE(errors.contains(refusedText)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QDir(two.path()).canonicalPath())) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Firebird serveri"))) << errors.toStdString();

    // The database tool obeys the same rule.
    QProcess tool;
    tool.setProcessEnvironment(withLockFolder(two.path()));
    tool.start(QStringLiteral(CORVANTIS_DB_TOOL), {QStringLiteral("upgrade"), file.path()});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    const QString toolSaid = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_TRUE(toolSaid.contains(refusedText)) << toolSaid.toStdString();

    // The same folder: both write at once and every row is kept.
    DatabaseWorker c(file.path(), one.path(), 3, 1500);
    ASSERT_TRUE(c.ready());
    a.go();
    c.go();
    EXPECT_EQ(a.finish(&errors), 0) << errors.toStdString();
    EXPECT_EQ(c.finish(&errors), 0) << errors.toStdString();

    // Once nobody has it open, any folder may.
    DatabaseWorker d(file.path(), two.path(), 4, 10);
    ASSERT_TRUE(d.ready());
    d.go();
    EXPECT_EQ(d.finish(&errors), 0) << errors.toStdString();

    EXPECT_EQ(rowCount(file.path()), 3010);
    QByteArray said;
    EXPECT_EQ(validate(file.path(), &said), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("error")) << said.toStdString();
}
