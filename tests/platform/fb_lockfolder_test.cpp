// One database file, two processes of the embedded engine: they must share one lock folder.
#include "platform/fb/connectionsettings.h"
#include "platform/fb/database.h"
#include "platform/fb/lockfolder.h"
#include "tests/support/dbworker.h"
#include "tests/support/privateserver.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <thread>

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

// gfix with these arguments: its exit code and what it said.
int gfix(const QStringList &arguments, QByteArray *said)
{
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), ConnectionSettings::user());
    env.insert(QStringLiteral("ISC_PASSWORD"), ConnectionSettings::password());
    gfix.setProcessEnvironment(env);
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), arguments);
    gfix.waitForFinished(120000);
    *said = gfix.readAll();
    return gfix.exitCode();
}

int validate(const QString &path, QByteArray *said)
{
    return gfix({QStringLiteral("-v"), QStringLiteral("-full"), path}, said);
}

// A root of the program's kind, for a process of another lock folder, whose databases.conf names
// a file by the alias "birojs".
struct AliasedRoot
{
    explicit AliasedRoot(const QString &lockFolder)
        : env(withLockFolder(lockFolder))
    {
        QDir().mkpath(root());
        env.remove(QStringLiteral("FIREBIRD"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    }
    QString root() const { return home.filePath(QStringLiteral("Corvantis/firebird")); }
    bool name(const QString &file) const
    {
        QFile conf(root() + QStringLiteral("/databases.conf"));
        return conf.open(QIODevice::WriteOnly)
               && conf.write(QStringLiteral("birojs = %1\n").arg(file).toUtf8()) > 0;
    }
    QTemporaryDir home;
    QProcessEnvironment env;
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
    const AliasedRoot aliased(two.path());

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
             aliased.env,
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
        ASSERT_TRUE(aliased.name(file.path()));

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

// A workstation of another lock folder that tries an alias of the file again and again, while one
// of the right folder writes a transaction a row: each try is refused before its engine opens the
// file, so the writing one never sees a foreign engine and loses no transaction.
TEST(FbLockFolder, AnAliasTriedAgainAndAgainCostsTheWritingOneNothing)
{
    TestDatabaseFile file(QStringLiteral("empty"), createEmptyDatabase);
    createWorkerTable(file.path());
    QTemporaryDir one;
    QTemporaryDir two;
    const AliasedRoot aliased(two.path());
    ASSERT_TRUE(aliased.name(file.path()));
    // Without a disk write at each commit the transactions come in quick succession.
    QByteArray said;
    ASSERT_EQ(gfix({QStringLiteral("-write"), QStringLiteral("async"), file.path()}, &said), 0)
            << said.toStdString();

    DatabaseWorker writer(
            file.path(), withLockFolder(one.path()), 1, 3000, {}, DatabaseWorker::Mode::EachRow);
    ASSERT_TRUE(writer.ready());
    DatabaseWorker knocking(
            QStringLiteral("birojs"), aliased.env, 2, 10000, {}, DatabaseWorker::Mode::KnockAgain);
    ASSERT_TRUE(knocking.ready());
    knocking.go();
    writer.go();
    QString errors;
    EXPECT_EQ(writer.finish(&errors), 0) << errors.toStdString();
    EXPECT_EQ(knocking.finish(&errors), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(refusedText)) << errors.toStdString();
    static const QRegularExpression tries(QStringLiteral("refused (\\d+)"));
    EXPECT_GE(tries.match(errors).captured(1).toInt(), 10) << errors.toStdString();

    EXPECT_EQ(rowCount(file.path()), 3000);
    EXPECT_EQ(validate(file.path(), &said), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("error")) << said.toStdString();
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

// A file that a Firebird server of its own (SuperClassic, another lock folder) has open.
class FbLockFolderBesideAServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateServer::installed())
            GTEST_SKIP() << "no Firebird server installed (/usr/sbin/firebird)";
        createWorkerTable(file.path());
        server.emplace();
        ASSERT_TRUE(server->failure.isEmpty()) << server->failure.toStdString();
        remote.emplace(server->params(file.path()));
        remote->connect();
    }

    TestDatabaseFile file{QStringLiteral("empty"), createEmptyDatabase};
    std::optional<PrivateServer> server;
    std::optional<Database> remote;
};

// A Firebird server in SuperClassic mode takes no mark; the file it has open is still refused to a
// direct open of another lock folder, with the way through the server.
TEST_F(FbLockFolderBesideAServer, AFileAServerHasOpenIsNotOpenedBesideIt)
{
    Transaction t(*remote);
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

namespace {

// A path of exactly `length` bytes under `dir` for a copy of `file`.
QString copyAtPathOfLength(const QString &file, const QString &dir, int length)
{
    const QString name = QStringLiteral("T.FDB");
    QString path = QDir(dir).canonicalPath();
    int left = length - int(path.size()) - 1 - int(name.size());
    while (left > 0) {
        int part = std::min(200, left - 1);
        if (left - part - 1 == 1)
            --part; // no one-byte rest: a folder needs a name and its slash
        path += u'/' + QString(part, u'd');
        left -= part + 1;
    }
    QDir().mkpath(path);
    path += u'/' + name;
    QFile::copy(file, path);
    return path;
}

// Whether a process may be started in PID and mount namespaces of its own here (as root).
bool namespacesAvailable()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--pid"),
                 QStringLiteral("--fork"),
                 QStringLiteral("--mount-proc"),
                 QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit
           && probe.exitCode() == 0;
}

} // namespace

// An alias of databases.conf whose path is too long for the engine to tell (its name of the opened
// file has a length byte): a file another folder has open is refused before the open, as by any
// alias; one nobody has open cannot be checked once the engine has opened it, so it is let go.
TEST(FbLockFolder, AnAliasToAFileTheEngineDoesNotNameIsRefused)
{
    QTemporaryDir one;
    QTemporaryDir two;
    const AliasedRoot aliased(two.path());

    struct Case
    {
        int length;
        bool named; // whether the engine says which file it opened
    };
    const Case cases[] = {{254, true}, {255, false}, {256, false}, {300, false}};
    TestDatabaseFile made(QStringLiteral("empty"), createEmptyDatabase);
    createWorkerTable(made.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        QTemporaryDir dir;
        const QString path = copyAtPathOfLength(made.path(), dir.path(), c.length);
        ASSERT_EQ(QFile::encodeName(path).size(), c.length);
        ASSERT_TRUE(aliased.name(path));

        QString errors;
        {
            DatabaseWorker a(path, one.path(), 1, 500);
            ASSERT_TRUE(a.ready());
            DatabaseWorker b(QStringLiteral("birojs"), aliased.env, 2, 500);
            EXPECT_FALSE(b.ready());
            a.go();
            EXPECT_EQ(a.finish(&errors), 0) << errors.toStdString();
            EXPECT_EQ(b.finish(&errors), 1);
            EXPECT_TRUE(errors.contains(refusedText)) << errors.toStdString();
        }
        DatabaseWorker alone(QStringLiteral("birojs"), aliased.env, 3, 10);
        EXPECT_EQ(alone.ready(), c.named);
        if (c.named)
            alone.go();
        EXPECT_EQ(alone.finish(&errors), c.named ? 0 : 1) << errors.toStdString();
        if (!c.named) {
            EXPECT_TRUE(errors.contains(QStringLiteral("Firebird nepasaka, kuru failu tas atvēra")))
                    << errors.toStdString();
        }
        EXPECT_EQ(rowCount(path), c.named ? 510 : 500);
    }
}

// Where the locks of other processes do not show, nothing tells that a server of another folder
// has the file: the open is refused, with the way through the server.
TEST_F(FbLockFolderBesideAServer, LocksThatCannotBeSeenRefuseTheOpen)
{
    if (!namespacesAvailable())
        GTEST_SKIP() << "no namespaces of its own for a process here (unshare needs root)";

    struct Case
    {
        const char *name;
        QStringList launcher;
        QString said;
    };
    const Case cases[] = {
            {"in a PID namespace of its own",
             {QStringLiteral("unshare"),
              QStringLiteral("--pid"),
              QStringLiteral("--fork"),
              QStringLiteral("--mount-proc")},
             QStringLiteral("PID namespace")},
            {"/proc/locks empty",
             {QStringLiteral("unshare"),
              QStringLiteral("--mount"),
              QStringLiteral("sh"),
              QStringLiteral("-c"),
              QStringLiteral("mount --bind /dev/null /proc/locks && exec \"$0\" \"$@\"")},
             QStringLiteral("/proc/locks nerāda")},
    };
    QTemporaryDir other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseWorker worker(file.path(), withLockFolder(other.path()), 2, 10, c.launcher);
        EXPECT_FALSE(worker.ready());
        QString errors;
        EXPECT_EQ(worker.finish(&errors), 1);
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("127.0.0.1:") + file.path()))
                << errors.toStdString();
    }
    Transaction t(*remote);
    Query count(t, fb::Sql("SELECT COUNT(*) FROM T"));
    EXPECT_EQ(count.scalar().toInt(), 0);
}

// A server of another folder that opens the file after the program: the program's next commit
// writes nothing, says why, and the file is not opened directly again.
TEST(FbLockFolder, AServerOpeningTheFileLaterStopsTheProgramsWriting)
{
    if (!PrivateServer::installed())
        GTEST_SKIP() << "no Firebird server installed (/usr/sbin/firebird)";
    TestDatabaseFile file(QStringLiteral("empty"), createEmptyDatabase);
    createWorkerTable(file.path());
    Database direct(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    direct.connect();
    Transaction t(direct);
    Query insert(t, fb::Sql("INSERT INTO T (ID, WHO) VALUES (:ID, 1)"));
    insert.exec({{QStringLiteral("ID"), 1}});
    t.commit();

    const PrivateServer server;
    ASSERT_TRUE(server.failure.isEmpty()) << server.failure.toStdString();
    Database remote(server.params(file.path()));
    {
        ChangeUnit unit(t);
        insert.exec({{QStringLiteral("ID"), 2}});
        remote.connect(); // the server opens the file beside the program
        try {
            unit.commit();
            FAIL() << "committed beside a server of another lock folder";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(e.message().contains(QStringLiteral("pa to laiku ir atvēris arī Firebird "
                                                            "serveris (process %1)")
                                                     .arg(server.pid())))
                    << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:") + file.path()))
                    << e.message().toStdString();
        }
    }
    EXPECT_FALSE(direct.connected());
    EXPECT_FALSE(t.active());

    // The next action does not open the file beside the server either.
    try {
        t.start();
        FAIL() << "opened again beside the server";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("atvēris Firebird serveris")))
                << e.message().toStdString();
    }
    Transaction read(remote);
    Query ids(read, fb::Sql("SELECT LIST(ID) FROM T"));
    EXPECT_EQ(ids.scalar().toString(), QStringLiteral("1"));
}
