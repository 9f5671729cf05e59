// A database name turned into its file as the embedded engine does, before the engine opens it.
#include "platform/fb/aliases.h"
#include "platform/fb/database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace fb;

namespace {

// One row of the table. conf is written as the real databases.conf and name is resolved against
// it; a non-null file is the expected result, otherwise refusal is part of the expected error.
// access and iscPath feed DatabaseAccess and ISC_PATH.
struct Case
{
    const char *what;
    const char *conf; // databases.conf; %1 stands for the test's folder
    const char *name;
    const char *file;    // the file found, or
    const char *refusal; // a part of the refusal
    // The defaults mean full access and no ISC_PATH; only the last three cases set them to test
    // names without a folder.
    const char *access = "Full";
    const char *iscPath = "";
};

// Each as Firebird 3's engine reads it.
const Case cases[] = {
        {"an alias", "birojs = %1/a.fdb\n", "birojs", "%1/a.fdb", nullptr},
        {"an alias in another case is another name",
         "birojs = %1/a.fdb\n",
         "Birojs",
         nullptr,
         "tāda faila nav, un tas nav arī aizstājvārds Firebird failā"},
        {"a quoted path where # is no comment, a comment after it",
         "birojs = \"%1/#a.fdb\"   # the office\n",
         "birojs",
         "%1/#a.fdb",
         nullptr},
        {"after blocks of settings, on the alias's line and on lines of their own",
         "security.db = %1/s.fdb {\n  Pages = 50\n}\n"
         "c = %1/c.fdb\n{\n  X = 1 {\n  }\n  Y = \"}\"\n}\n"
         "birojs = %1/a.fdb\n",
         "birojs",
         "%1/a.fdb",
         nullptr},
        {"the folder of databases.conf, followed through its link",
         "birojs = $(this)/../a.fdb\n",
         "birojs",
         "%1/root/../real/../a.fdb",
         nullptr},
        {"a folder of the engine's, its macro in any case",
         "birojs = $(DIR_SECDB)/a.fdb\n",
         "birojs",
         "%1/a.fdb",
         nullptr},
        {"a brace doubled in the path", "birojs = %1/a{{.fdb\n", "birojs", "%1/a{.fdb", nullptr},
        {"from included files, by wildcards beside the file",
         "include conf.d/*.conf\n",
         "birojs",
         "%1/b.fdb",
         nullptr},
        {"a path listed as an alias", "%1/a.fdb = %1/b.fdb\n", "%1/a.fdb", "%1/b.fdb", nullptr},
        {"a path not listed, even one missing", "", "%1/none.fdb", "%1/none.fdb", nullptr},
        {"a server's database", "", "127.0.0.1:/srv/a.fdb", "", nullptr},
        {"a name not listed", "", "birojs", nullptr, "tas nav arī aizstājvārds"},
        {"a relative path is no alias",
         "birojs = a.fdb\n",
         "birojs",
         nullptr,
         "nav arī aizstājvārds"},
        {"an alias of a server's database",
         "birojs = 127.0.0.1:/srv/a.fdb\n",
         "birojs",
         nullptr,
         "norāda uz servera datu bāzi 127.0.0.1:/srv/a.fdb"},
        {"an alias listed twice",
         "birojs = %1/a.fdb\nbirojs = %1/b.fdb\n",
         "birojs",
         nullptr,
         "aizstājvārds \"birojs\" ierakstīts divreiz"},
        {"one file under two paths",
         "birojs = %1/a.fdb\ncits = %1//a.fdb\n",
         "birojs",
         nullptr,
         "viens fails ierakstīts ar diviem ceļiem"},
        {"a macro the engine does not know",
         "birojs = $(dir_bin)/a.fdb\n",
         "birojs",
         nullptr,
         "nederīga rinda"},
        {"an include not found",
         "include nav.conf\nbirojs = %1/a.fdb\n",
         "birojs",
         nullptr,
         "nav atrasts"},
        {"an include of a device, not a file",
         "include /dev/zero\nbirojs = %1/a.fdb\n",
         "birojs",
         nullptr,
         "/dev/zero nav parasts fails"},
        {"an include of the list itself, by another path",
         "include conf.d/../databases.conf\nbirojs = %1/a.fdb\n",
         "birojs",
         nullptr,
         "iekļaušanas cilpa: fails %1/root/conf.d/../databases.conf (tieši vai caur citiem "
         "failiem)"},
        {"a block never closed", "birojs = %1/a.fdb {\n", "birojs", nullptr, "trūkst \"}\""},
        {"a quote before a setting's =",
         "birojs = %1/a.fdb {\n\"x\" = 1\n}\n",
         "birojs",
         nullptr,
         "nederīga rinda"},
        // The engine refuses any name then: a file's own path is left to it.
        {"a file's path beside an unreadable list",
         "\"c\" = %1/b.fdb\n",
         "%1/a.fdb",
         "%1/a.fdb",
         nullptr},
        {"a name without a folder, in ISC_PATH's", "", "a.fdb", "%1/a.fdb", nullptr, "Full", "%1"},
        {"a name without a folder, in the DatabaseAccess folder that has it",
         "",
         "a.fdb",
         "%1/a.fdb",
         nullptr,
         "Restrict %1/nav; %1"},
        {"a name without a folder in none of them",
         "",
         "z.fdb",
         nullptr,
         "tāda faila nav",
         "Restrict %1/nav; %1"},
};

} // namespace

TEST(FbAliases, ANameStandsForTheFileTheEngineWouldOpen)
{
    QTemporaryDir dir;
    // The canonical form is used so that paths built from %1 in the cases match the resolved paths
    // engineFileFor returns.
    const QString folder = QDir(dir.path()).canonicalPath();
    // Replaces every %1 in a case's text with the test's folder.
    const auto in = [&](const char *text) {
        return QString::fromUtf8(text).replace(QStringLiteral("%1"), folder);
    };
    // The files the cases point at, with # and { in names to test quoting and doubled braces.
    // none.fdb and z.fdb are left absent on purpose.
    for (const char *name : {"a.fdb", "#a.fdb", "a{.fdb", "b.fdb"}) {
        QFile file(folder + u'/' + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The program's root links databases.conf to the system's.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("root/conf.d")));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("real")));
    // root/databases.conf is a relative link to real/databases.conf. $(this) therefore resolves
    // through the link, and the expected "%1/root/../real/../a.fdb" keeps both folder names.
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/databases.conf"),
                            folder + QStringLiteral("/root/databases.conf")));
    // Beside the name the engine reads it by, not beside the link's target.
    QFile included(folder + QStringLiteral("/root/conf.d/o.conf"));
    ASSERT_TRUE(included.open(QIODevice::WriteOnly));
    included.write(in("birojs = %1/b.fdb\n").toUtf8());
    included.close();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile conf(folder + QStringLiteral("/real/databases.conf"));
        // Truncated on each case, so no lines of an earlier case remain in the list.
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(in(c.conf).toUtf8());
        conf.close();
        EngineNaming naming;
        naming.databasesConf = folder + QStringLiteral("/root/databases.conf");
        naming.root = folder + QStringLiteral("/root");
        naming.install = QStringLiteral("/usr/lib/firebird");
        // The key is given in lower case. The $(DIR_SECDB) case expects it to match anyway, while
        // $(dir_bin), absent from dirs, is refused.
        naming.dirs.insert(QStringLiteral("dir_secdb"), folder + u'/');
        naming.databaseAccess = in(c.access);
        naming.iscPath = in(c.iscPath);
        try {
            const QString file = engineFileFor(in(c.name), naming);
            // When c.file is null the expected "(refused)" cannot match, so a case meant to be
            // refused fails if a file is returned.
            EXPECT_EQ(file, c.file ? in(c.file) : QStringLiteral("(refused)"));
        } catch (const DbError &e) {
            // A DbError passes only when the case has a refusal and the message contains it after
            // %1 is replaced.
            EXPECT_TRUE(c.refusal && e.message().contains(in(c.refusal)))
                    << e.message().toStdString();
        }
    }
}

// Read before every open: a hostile list is refused at once and in full, the rest of the desk
// untouched.
TEST(FbAliases, AHostileListIsRefusedWithoutHangingOrExhaustingTheDesk)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/fifo"));
    // Opening a FIFO for reading blocks until a writer opens it, so a reader of this include would
    // hang without the writer below.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // A reader that waits on the FIFO is let go again and again, so that a wait fails the test
    // rather than hanging it.
    std::atomic<bool> done = false;
    // Opens the FIFO for writing without blocking every 20 ms, for up to 200 tries (about 4
    // seconds). Such an open succeeds only while a reader has the FIFO open, and each open and
    // close releases that reader.
    std::thread writer([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const QByteArray alias = QFile::encodeName(QStringLiteral("birojs = %1/a.fdb\n").arg(folder));
    // 1025 lines of 1024 "#" plus a newline give 1025 × 1025 = 1,050,625 bytes, just over 1024 KiB
    // (1,048,576). Every line is a comment, so only the size can cause the refusal.
    const QByteArray comments = QByteArray(1024, '#') + '\n';
    struct Hostile
    {
        const char *what;
        QByteArray conf;
        QString refusal;
    };
    const Hostile cases[] = {
            {"an include of a FIFO",
             "include " + fifo + '\n' + alias,
             QString::fromUtf8(fifo) + QStringLiteral(" nav parasts fails")},
            {"a list larger than any office's",
             comments.repeated(1025) + alias,
             QStringLiteral("ir par lielu (kopā ar iekļautajiem failiem vairāk nekā 1024 KiB)")},
            // Each $(root) the whole root: a path longer than any.
            {"a line of 80,000 macros",
             "birojs = " + QByteArray("$(root)").repeated(80000) + '\n',
             QStringLiteral("nederīga rinda \"birojs = $(root)$(root)")},
    };
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.what);
        QFile conf(folder + QStringLiteral("/databases.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(c.conf);
        conf.close();
        EngineNaming naming;
        naming.databasesConf = conf.fileName();
        naming.root = folder;
        // Any returned file counts as a failure; only a DbError containing the expected refusal
        // passes.
        try {
            engineFileFor(QStringLiteral("birojs"), naming);
            ADD_FAILURE() << "not refused";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.refusal)) << e.message().toStdString();
        }
    }
    // Stops the writer early, then joins it so the thread has ended before the folder and the FIFO
    // are removed.
    done = true;
    writer.join();
}

// The program's own engine root: a name its databases.conf does not list is refused before the
// engine is asked for it.
TEST(FbAliases, ANameTheEngineCannotFindIsRefusedBeforeTheOpen)
{
    // The expected message names databases.conf under the FIREBIRD environment variable's folder,
    // and this alias is not listed there.
    Database db(ConnectionParams::withSettings(QStringLiteral("nav-tada-aizstajvarda"),
                                               QStringLiteral("WIN1257_LV")));
    try {
        db.connect();
        FAIL() << "opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(
                QStringLiteral("Datu bāzi nav-tada-aizstajvarda nevar atvērt: tāda faila nav, un "
                               "tas nav arī aizstājvārds Firebird failā %1.")
                        .arg(QDir(qEnvironmentVariable("FIREBIRD"))
                                     .filePath(QStringLiteral("databases.conf")))))
                << e.message().toStdString();
    }
    // After the refusal the database reports no connection.
    EXPECT_FALSE(db.connected());
}
