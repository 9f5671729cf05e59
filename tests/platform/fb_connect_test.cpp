// Attaching: a server that never answers, a file another program holds.
#include "platform/fb/database.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fb;
using namespace testsupport;

TEST(FbConnect, AServerThatNeverAnswersTimesOut)
{
    // The kernel accepts connections into the backlog; nobody ever answers them.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);

    // The setting, kept short here, reaches every attach.
    qputenv("CORVANTIS_DB_CONNECT_TIMEOUT", "2");
    Database db(ConnectionParams::withSettings(
            QStringLiteral("127.0.0.1/%1:/nowhere/silent.fdb").arg(ntohs(addr.sin_port)),
            QStringLiteral("WIN1257_LV")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(db.connect(), DbError);
    const qint64 waited = timer.elapsed();
    qunsetenv("CORVANTIS_DB_CONNECT_TIMEOUT");
    ::close(listener);
    EXPECT_LT(waited, 30000); // without a timeout the client waits minutes
    EXPECT_FALSE(db.connected());
}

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
