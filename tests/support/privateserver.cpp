/*
 * Starts and stops a Firebird server owned by one test. The constructor builds a root folder in a
 * temporary directory that links the system engine's files, and writes its own configuration with
 * a free loopback port and a fresh security database. It then creates SYSDBA there with isql-fb,
 * launches the server and polls the port. A step that goes wrong leaves a reason in `failure`
 * instead of throwing. params points connections at that port with the generated password, and
 * startServerForDesks hands the same credentials to desk programs through the environment.
 */
#include "tests/support/privateserver.h"

#include "platform/fb/engineroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    return addr;
}

// Binding to port 0 makes the system pick an unused port, which getsockname reads back. The socket
// is then closed so the server can take that port.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

// A successful TCP connect means something listens on the port; the constructor uses this to tell
// when the server is up.
bool answers(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in addr = loopback(port);
    const bool connected
            = ::connect(s, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::close(s);
    return connected;
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

const QString serverProgram = QStringLiteral("/usr/sbin/firebird");

} // namespace

bool PrivateServer::installed()
{
    return QFileInfo::exists(serverProgram);
}

PrivateServer::PrivateServer(Mode mode)
{
    const QString system = fb::systemEngineRoot();
    const QString root = m_dir.filePath(QStringLiteral("root"));
    const QString lockFolder = m_dir.filePath(QStringLiteral("lk"));
    const QString security = m_dir.filePath(QStringLiteral("security.fdb"));
    // root/intl is a real folder because its files are copied below, not linked.
    QDir().mkpath(root + QStringLiteral("/intl"));
    QDir().mkpath(lockFolder);
    const QStringList own{QStringLiteral("firebird.conf"),
                          QStringLiteral("databases.conf"),
                          QStringLiteral("intl")};
    // Links every entry of the system engine's folder into root, except firebird.conf,
    // databases.conf and intl, which this server has its own of.
    for (const QFileInfo &entry :
         QDir(system).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (!own.contains(entry.fileName()))
            QFile::link(entry.absoluteFilePath(), root + u'/' + entry.fileName());
    }
    // The character sets module will not load through a link.
    for (const QFileInfo &entry : QDir(system + QStringLiteral("/intl")).entryInfoList(QDir::Files))
        QFile::copy(entry.absoluteFilePath(), root + QStringLiteral("/intl/") + entry.fileName());
    m_port = freePort();
    writeFile(root + QStringLiteral("/firebird.conf"),
              QStringLiteral("ServerMode = %1\nRemoteServicePort = %2\n"
                             "RemoteBindAddress = 127.0.0.1\nSecurityDatabase = %3\n")
                      .arg(mode == Mode::Super ? QStringLiteral("Super")
                                               : QStringLiteral("SuperClassic"))
                      .arg(m_port)
                      .arg(security));
    // An empty databases.conf, so this server has no aliases.
    writeFile(root + QStringLiteral("/databases.conf"), QString());

    // FIREBIRD points the engine at the private root and FIREBIRD_LOCK at the private lock folder.
    // ISC_USER and ISC_PASSWORD are dropped so the caller's credentials reach neither isql nor the
    // server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    // A 20-character password cut from the 32 hex digits of a fresh UUID.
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
    // The security file existing is the sign that isql succeeded; otherwise isql's merged output
    // becomes the failure.
    if (!QFileInfo::exists(security)) {
        failure = QString::fromLocal8Bit(isql.readAll());
        return;
    }
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(serverProgram, QStringList());
    // Up to 100 rounds: each tries the port, then waits up to 100 ms for the process to end. An
    // exit stops the polling early, so the longest wait is about 10 seconds.
    for (int tries = 0; tries < 100; ++tries) {
        if (answers(m_port))
            return;
        if (m_server.waitForFinished(100))
            break;
    }
    failure = QStringLiteral("the server did not start: ") + m_server.readAll();
}

// Asks the server to end, kills it if it has not exited within 10 s, then waits again for the kill
// to take effect.
PrivateServer::~PrivateServer()
{
    m_server.terminate();
    if (!m_server.waitForFinished(10000))
        m_server.kill();
    m_server.waitForFinished(10000);
}

fb::ConnectionParams PrivateServer::params(const QString &file) const
{
    fb::ConnectionParams p = fb::ConnectionParams::withSettings(
            QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(file), QStringLiteral("WIN1257_LV"));
    p.user = QStringLiteral("SYSDBA");
    p.password = password;
    return p;
}

std::optional<QProcessEnvironment> startServerForDesks(std::optional<PrivateServer> &server,
                                                       QString &failure)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without an installed server the desks get the plain system environment and use the embedded
    // engine; `server` stays empty.
    if (!PrivateServer::installed())
        return env;
    server.emplace();
    if (!server->failure.isEmpty()) {
        failure = server->failure;
        return std::nullopt;
    }
    // Only with a running server are the desks given SYSDBA and the generated password.
    env.insert(QStringLiteral("CORVANTIS_DB_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("CORVANTIS_DB_PASSWORD"), server->password);
    return env;
}

} // namespace testsupport
