// One database file, two processes of the embedded engine: they must share one lock folder.
#include "platform/fb/connectionsettings.h"
#include "platform/fb/database.h"
#include "platform/fb/engineroot.h"
#include "platform/fb/lockfolder.h"
#include "tests/support/dbworker.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    Query q(t, fb::Sql("SELECT COUNT(*) FROM T"));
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

// A Firebird server of its own in SuperClassic mode on a free port of 127.0.0.1: its own root,
// security database and lock folder; stopped at the end.
class PrivateServer
{
public:
    PrivateServer()
    {
        const QString system = systemEngineRoot();
        const QString root = m_dir.filePath(QStringLiteral("root"));
        const QString lockFolder = m_dir.filePath(QStringLiteral("lk"));
        const QString security = m_dir.filePath(QStringLiteral("security.fdb"));
        QDir().mkpath(root + QStringLiteral("/intl"));
        QDir().mkpath(lockFolder);
        const QStringList own{QStringLiteral("firebird.conf"),
                              QStringLiteral("databases.conf"),
                              QStringLiteral("intl")};
        for (const QFileInfo &entry :
             QDir(system).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (!own.contains(entry.fileName()))
                QFile::link(entry.absoluteFilePath(), root + u'/' + entry.fileName());
        }
        // The character sets module will not load through a link.
        for (const QFileInfo &entry :
             QDir(system + QStringLiteral("/intl")).entryInfoList(QDir::Files))
            QFile::copy(entry.absoluteFilePath(),
                        root + QStringLiteral("/intl/") + entry.fileName());
        m_port = freePort();
        writeFile(root + QStringLiteral("/firebird.conf"),
                  QStringLiteral("ServerMode = SuperClassic\nRemoteServicePort = %1\n"
                                 "RemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n")
                          .arg(m_port)
                          .arg(security));
        writeFile(root + QStringLiteral("/databases.conf"), QString());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), root);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        password = QUuid::createUuid().toString(QUuid::Id128).left(20);
        QProcess isql;
        isql.setProcessEnvironment(env);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        isql.write(QStringLiteral("CREATE DATABASE '%1' USER SYSDBA;\n"
                                  "CREATE USER SYSDBA PASSWORD '%2';\nCOMMIT;\n")
                           .arg(security, password)
                           .toUtf8());
        isql.closeWriteChannel();
        isql.waitForFinished(60000);
        if (!QFileInfo::exists(security)) {
            failure = QString::fromLocal8Bit(isql.readAll());
            return;
        }
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("/usr/sbin/firebird"), QStringList());
        for (int tries = 0; tries < 100; ++tries) {
            if (answers(m_port))
                return;
            if (m_server.waitForFinished(100))
                break;
        }
        failure = QStringLiteral("the server did not start: ") + m_server.readAll();
    }
    ~PrivateServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished(10000);
    }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    ConnectionParams params(const QString &file) const
    {
        ConnectionParams p = ConnectionParams::withSettings(
                QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(file),
                QStringLiteral("WIN1257_LV"));
        p.user = QStringLiteral("SYSDBA");
        p.password = password;
        return p;
    }

    QString failure;
    QString password;

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(port));
        return addr;
    }
    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
        ::close(s);
        return ntohs(addr.sin_port);
    }
    static bool answers(int port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in addr = loopback(port);
        const bool connected
                = ::connect(s, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
        ::close(s);
        return connected;
    }
    static void writeFile(const QString &path, const QString &text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
};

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

// Another spelling of the file, or of the folder, is still the same file or folder.
TEST(FbLockFolder, EverySpellingOfTheFileOrTheFolderIsSeen)
{
    QTemporaryDir one;
    QTemporaryDir two;
    QTemporaryDir aliasHome;
    // A root of the program's kind whose databases.conf names the file by an alias.
    const QString aliasRoot = aliasHome.filePath(QStringLiteral("Corvantis/firebird"));
    QDir().mkpath(aliasRoot);
    QProcessEnvironment aliased = withLockFolder(two.path());
    aliased.remove(QStringLiteral("FIREBIRD"));
    aliased.insert(QStringLiteral("XDG_DATA_HOME"), aliasHome.path());

    struct Case
    {
        const char *name;
        QString (*path)(const QString &file);
        QProcessEnvironment env;
        bool refused;
        QString strayFolder; // a folder the engine must not make
    };
    const Case cases[] = {
            {"a blank after the path",
             [](const QString &f) { return f + QStringLiteral(" "); },
             withLockFolder(two.path()),
             true,
             {}},
            {"a blank before the path",
             [](const QString &f) { return QStringLiteral(" ") + f; },
             withLockFolder(two.path()),
             true,
             {}},
            {"an alias",
             [](const QString &) { return QStringLiteral("birojs"); },
             aliased,
             true,
             {}},
            // The same folder, written with a blank: both write, nothing is lost.
            {"a blank after the lock folder",
             [](const QString &f) { return f; },
             withLockFolder(one.path() + QStringLiteral(" ")),
             false,
             one.path() + QStringLiteral(" ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabaseFile file(QStringLiteral("empty"), createEmptyDatabase);
        createWorkerTable(file.path());
        QFile conf(aliasRoot + QStringLiteral("/databases.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("birojs = %1\n").arg(file.path()).toUtf8());
        conf.close();

        DatabaseWorker a(file.path(), one.path(), 1, 3000);
        ASSERT_TRUE(a.ready());
        DatabaseWorker b(c.path(file.path()), c.env, 2, 3000);
        const bool bIn = b.ready();
        EXPECT_EQ(bIn, !c.refused);
        if (!c.strayFolder.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.strayFolder)) << "a second lock folder in use";
        }
        a.go();
        if (bIn)
            b.go();
        QString errors;
        EXPECT_EQ(a.finish(&errors), 0) << errors.toStdString();
        EXPECT_EQ(b.finish(&errors), bIn ? 0 : 1) << errors.toStdString();
        if (!bIn) {
            EXPECT_TRUE(errors.contains(refusedText)) << errors.toStdString();
        }

        EXPECT_EQ(rowCount(file.path()), bIn ? 6000 : 3000);
        QByteArray said;
        EXPECT_EQ(validate(file.path(), &said), 0) << said.toStdString();
        EXPECT_FALSE(said.contains("error")) << said.toStdString();
    }
}

// Two of two folders starting at the same moment: one gets in, the other is refused. Each claim
// is an open file of its own, to the locks as two processes are.
TEST(FbLockFolder, TwoFoldersStartingAtOnceLetOneIn)
{
    TestDatabaseFile file(QStringLiteral("empty"), createEmptyDatabase);
    QTemporaryDir one;
    QTemporaryDir two;
    for (int round = 0; round < 100; ++round) {
        std::optional<LockFolderClaim> claims[2];
        std::barrier start(2);
        const auto claim = [&](int i, const QString &folder) {
            start.arrive_and_wait();
            try {
                claims[i].emplace(file.path(), folder);
            } catch (const DbError &) {
                // refused
            }
        };
        std::thread a(claim, 0, one.path());
        std::thread b(claim, 1, two.path());
        a.join();
        b.join();
        EXPECT_EQ(int(claims[0] && claims[0]->held()) + int(claims[1] && claims[1]->held()), 1)
                << "round " << round;
    }
}

// A Firebird server in SuperClassic mode takes no mark; the file it has open is still refused to a
// direct open of another lock folder, with the way through the server.
TEST(FbLockFolder, AFileAServerHasOpenIsNotOpenedBesideIt)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/firebird")))
        GTEST_SKIP() << "no Firebird server installed (/usr/sbin/firebird)";
    TestDatabaseFile file(QStringLiteral("empty"), createEmptyDatabase);
    createWorkerTable(file.path());
    const PrivateServer server;
    ASSERT_TRUE(server.failure.isEmpty()) << server.failure.toStdString();
    Database remote(server.params(file.path()));
    remote.connect();
    Transaction t(remote);
    Query insert(t, fb::Sql("INSERT INTO T (ID, WHO) VALUES (1, 1)"));
    insert.exec();
    t.commit();

    Database direct(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    try {
        direct.connect();
        FAIL() << "opened beside the server";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("atvēris Firebird serveris")))
                << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:") + file.path()))
                << e.message().toStdString();
    }
    EXPECT_FALSE(direct.connected());
    // So is a program of another folder.
    QTemporaryDir other;
    DatabaseWorker worker(file.path(), other.path(), 2, 10);
    EXPECT_FALSE(worker.ready());
    QString errors;
    EXPECT_EQ(worker.finish(&errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("Firebird serveris"))) << errors.toStdString();
}
