#pragma once

#include "platform/fb/database.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace testsupport {

// A Firebird server of its own on a free port of 127.0.0.1: its own root, security database and
// lock folder; stopped at the end. `failure` says why it did not start.
class PrivateServer
{
public:
    enum class Mode { Super, SuperClassic };
    explicit PrivateServer(Mode mode = Mode::SuperClassic);
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Whether a server can be run here at all (/usr/sbin/firebird).
    static bool installed();
    // A connection to `file` through the server.
    fb::ConnectionParams params(const QString &file) const;
    qint64 pid() const { return m_server.processId(); }

    QString failure;
    QString password;

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
};

// Starts `server` where one can run here; the environment of desk programs that work through it
// (or through the embedded engine where none can), or nothing when it failed to start, with
// `failure` saying why.
std::optional<QProcessEnvironment> startServerForDesks(std::optional<PrivateServer> &server,
                                                       QString &failure);

} // namespace testsupport
