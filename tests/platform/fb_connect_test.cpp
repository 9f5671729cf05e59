// Attaching: a server that never answers, a file another program holds.
#include "platform/fb/database.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fb;
using namespace testsupport;

// A loopback listener that never accepts stands in for a silent server. The client's connect lands
// in the kernel's backlog and gets no reply, so only the connect-timeout setting can end the
// attach.
TEST(FbConnect, AServerThatNeverAnswersTimesOut)
{
    // The kernel accepts connections into the backlog; nobody ever answers them.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Zero-initialising the address leaves the port 0, so bind takes any free port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // Reads back the port the kernel picked, so the connection path can name it.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);

    // The setting, kept short here, reaches every attach.
    qputenv("CORVANTIS_DB_CONNECT_TIMEOUT", "2");
    // The connect-timeout environment variable is set just before this Database is built. The path
    // uses the host/port:file form, aimed at the listener's port.
    Database db(ConnectionParams::withSettings(
            QStringLiteral("127.0.0.1/%1:/nowhere/silent.fdb").arg(ntohs(addr.sin_port)),
            QStringLiteral("WIN1257_LV")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(db.connect(), DbError);
    const qint64 waited = timer.elapsed();
    // Cleared right after the attempt, so later attaches in this process use the normal timeout.
    qunsetenv("CORVANTIS_DB_CONNECT_TIMEOUT");
    ::close(listener);
    // 30000 ms is a wide bound meant to tell a timeout apart from the client's default wait.
    EXPECT_LT(waited, 30000); // without a timeout the client waits minutes
    EXPECT_FALSE(db.connected());
}

// While `other` lives, the file is held outside this process. connect must fail with
// heldByAnotherProgram set. A missing file checks that the flag is not set for any failure.
TEST(FbConnect, AFileAnotherProgramHoldsIsRecognised)
{
    TestDatabaseFile file(QStringLiteral("empty"), createEmptyDatabase);
    const OtherProgramHolding other(file.path());
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    try {
        db.connect();
        FAIL() << "a file held by another program was opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.heldByAnotherProgram()) << e.message().toStdString();
    }
    EXPECT_FALSE(db.connected());

    // Any other failure is not mistaken for it.
    Database missing(ConnectionParams::withSettings(file.folder() + QStringLiteral("/none.fdb"),
                                                    QStringLiteral("WIN1257_LV")));
    try {
        missing.connect();
        FAIL() << "a missing file was opened";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.heldByAnotherProgram()) << e.message().toStdString();
    }
}

// The first entry is an empty prefix, which means a local path through the embedded engine. A
// configured test server adds "server:" as a second entry. The insert is prepared before the cut,
// so the later exec has to prepare it again on the new attachment.
TEST(FbConnect, ALostConnectionIsSaidOnceAndTheNextStatementConnectsAgain)
{
    // The embedded engine (the other attachment in this process), then the server.
    QStringList servers{QString()};
    if (!testServer().isEmpty())
        servers << testServer() + QLatin1Char(':');
    for (const QString &server : servers) {
        TestDatabaseFile file(QStringLiteral("main"), createMainSchemaDatabase);
        const QString path = server + file.path();
        SCOPED_TRACE(path.toStdString());
        const auto params = ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV"));
        Database a(params);
        a.connect();
        Transaction tran(a);
        Query me(tran, fb::Sql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        const qint64 id = me.scalar().toLongLong();
        Query ins(tran, fb::Sql("INSERT INTO N_BANKA (GNOS) VALUES (:GNOS)"));
        ins.prepare();

        {
            // Scoped, so the admin attachment is closed before the save is tried.
            Database admin(params);
            admin.connect();
            Transaction t(admin);
            Query cut(t, fb::Sql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
            cut.exec({{"ID", id}});
            t.commit();
        }

        try {
            ChangeUnit unit(tran);
            ins.exec({{"GNOS", QStringLiteral("Zudusi")}});
            unit.commit();
            FAIL() << "saved on a connection the server ended";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(
                    "Savienojums ar datu bāzi ir zudis. Tas, kas vēl nebija saglabāts")))
                    << e.message().toStdString();
        }
        // The Database keeps the lost state until the next action reattaches.
        EXPECT_TRUE(a.connectionLost());
        EXPECT_FALSE(tran.active());

        // The next action connects again; statements prepared before are made anew.
        ChangeUnit unit(tran);
        // Reattaches and prepares ins anew. commit(false) then leaves the row to tran.commit
        // below.
        ins.exec({{"GNOS", QStringLiteral("Atjaunota")}});
        unit.commit(false);
        tran.commit();
        EXPECT_TRUE(a.connected());
        EXPECT_FALSE(a.connectionLost());
        // A different attachment id shows a new connection was made.
        EXPECT_NE(me.scalar().toLongLong(), id);

        Database other(params);
        other.connect();
        Transaction t(other);
        Query saved(t, fb::Sql("SELECT LIST(GNOS) FROM N_BANKA"));
        // Only the second row is in the table; the insert made on the cut attachment was not
        // saved.
        EXPECT_EQ(saved.scalar().toString(), QStringLiteral("Atjaunota"));
    }
}

// The database file deleted, or a backup restored in its place, while a workstation has it open:
// the next save is refused and said so, instead of going into a file nobody sees any more.
TEST(FbConnect, AFileDeletedOrReplacedUnderTheConnectionIsSaid)
{
    // The file is replaced by a freshly created one through rename, which replaces the target
    // path, or it is deleted. Either way, the next save must fail with connectionLost and a
    // message naming file.path(), and the database must be disconnected.
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "deleted");
        TestDatabaseFile file(QStringLiteral("main"), createMainSchemaDatabase);
        Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
        db.connect();
        Transaction tran(db);
        Query ins(tran, fb::Sql("INSERT INTO N_BANKA (GNOS) VALUES (:GNOS)"));
        ins.exec({{"GNOS", QStringLiteral("Pirms")}});
        // "Pirms" is committed while the transaction stays active, so the attachment is still open
        // when the file is swapped.
        tran.commitRetaining();

        TestDatabaseFile restored(QStringLiteral("main"), createMainSchemaDatabase);
        if (replaced)
            ASSERT_EQ(std::rename(QFile::encodeName(restored.path()).constData(),
                                  QFile::encodeName(file.path()).constData()),
                      0);
        else
            ASSERT_TRUE(QFile::remove(file.path()));

        try {
            ChangeUnit unit(tran);
            ins.exec({{"GNOS", QStringLiteral("Pēc")}});
            unit.commit();
            FAIL() << "saved into a file no longer in place";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Datu bāzes fails ") + file.path()
                                               + QStringLiteral(" ir izdzēsts vai tā vietā "
                                                                "ielikts cits")))
                    << e.message().toStdString();
        }
        EXPECT_FALSE(db.connected());

        if (replaced) {
            // The next action opens the file now in place, which holds neither save.
            Query saved(tran,
                        fb::Sql("SELECT COUNT(*) FROM N_BANKA WHERE GNOS IN "
                                "('Pirms', 'Pēc')"));
            // The replacement is a fresh schema, so it holds neither "Pirms" nor "Pēc"; the count
            // is 0.
            EXPECT_EQ(saved.scalar().toInt(), 0);
            EXPECT_TRUE(db.connected());
        } else {
            // A deleted file leaves nothing to reattach to, so starting the transaction fails.
            EXPECT_THROW(tran.start(), DbError);
        }
    }
}
