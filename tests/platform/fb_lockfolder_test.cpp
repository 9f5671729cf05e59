// One database file, two processes of the embedded engine: they must share one lock folder.
#include "platform/fb/connectionsettings.h"
#include "platform/fb/database.h"
#include "platform/fb/lockfolder.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace fb;
using namespace testsupport;

namespace {

const QString refusedText = QStringLiteral("jau ir atvērta programmā, kas lieto citu Firebird "
                                           "bloķēšanas mapi");

QProcessEnvironment withLockFolder(const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), folder);
    return env;
}

// tests/tools/fbworker on the file with its own lock folder.
class Worker
{
public:
    Worker(const QString &path, const QString &lockFolder, int who, int rows)
    {
        m_process.setProcessEnvironment(withLockFolder(lockFolder));
        m_process.start(QStringLiteral(CORVANTIS_FBWORKER),
                        {path, QString::number(who), QString::number(rows)});
        m_process.waitForStarted(10000);
    }
    ~Worker()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    // True once it has the database open; false when it ended without.
    bool ready()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        return m_process.readLine().trimmed() == "ready";
    }
    void go() { m_process.write("go\n"); }
    // Its exit code once it ended, its error output in `errors`.
    int finish(QString *errors = nullptr)
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(120000);
        if (errors)
            *errors = QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
};

void createTable(const QString &path)
{
    Database db(ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db);
    t.executeImmediate(QStringLiteral("CREATE TABLE T (ID INTEGER, WHO INTEGER)"));
    t.commit();
}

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
    createTable(file.path());
    QTemporaryDir one;
    QTemporaryDir two;

    Worker a(file.path(), one.path(), 1, 1500);
    ASSERT_TRUE(a.ready());

    // Another folder: refused before it opens the file, and told what to do.
    Worker b(file.path(), two.path(), 2, 1500);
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
    Worker c(file.path(), one.path(), 3, 1500);
    ASSERT_TRUE(c.ready());
    a.go();
    c.go();
    EXPECT_EQ(a.finish(&errors), 0) << errors.toStdString();
    EXPECT_EQ(c.finish(&errors), 0) << errors.toStdString();

    // Once nobody has it open, any folder may.
    Worker d(file.path(), two.path(), 4, 10);
    ASSERT_TRUE(d.ready());
    d.go();
    EXPECT_EQ(d.finish(&errors), 0) << errors.toStdString();

    EXPECT_EQ(rowCount(file.path()), 3010);
    QByteArray said;
    EXPECT_EQ(validate(file.path(), &said), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("error")) << said.toStdString();
}
