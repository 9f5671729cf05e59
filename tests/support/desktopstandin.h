#pragma once

#include "tests/support/scopedenvironment.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace testsupport {

// Stand-ins for the desktop's xdg-open and xdg-mime, first on PATH for one test. xdg-open writes
// its arguments and environment and ends with the given status (after `openSeconds`); xdg-mime
// answers "query default" with the given program, or fails where there is none to give.
class DesktopStandIn
{
public:
    struct Options
    {
        std::optional<QString> defaultProgram; // nothing: xdg-mime gives no answer
        int openExit = 0;
        int openSeconds = 0;
    };
    explicit DesktopStandIn(const Options &options);

    // What xdg-open was called with, "arg=..." lines and then its environment as "export -p"
    // prints it; empty when it was not called within `waitMs`.
    QString openCall(int waitMs = 10000) const;
    // Whether xdg-open has ended.
    bool openFinished() const;
    // The same of xdg-mime: the type asked for, then its environment.
    QString mimeCall() const;
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ScopedEnvironment m_environment;
};

// The database user and password in this process's environment, ours and Firebird's, as a
// workstation has them; any of them, or the password, in what a child saw fails the test.
class SecretsInEnvironment
{
public:
    SecretsInEnvironment();
    void expectNoneIn(const QString &childEnvironment) const;

private:
    QString m_password;
    ScopedEnvironment m_environment;
};

} // namespace testsupport
