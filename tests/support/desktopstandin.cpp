/*
 * Writes two shell scripts into a temporary folder that goes first on PATH while the object lives,
 * so the program under test runs them instead of the desktop's tools. Each script writes a record
 * ending in an END line; openCall waits for that line, and mimeCall reads whatever is there.
 * SecretsInEnvironment sets database user and password variables in this process. It then checks a
 * child's recorded environment for them.
 */
#include "tests/support/desktopstandin.h"

#include "platform/fb/connectionsettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// ASSERT_TRUE in this void helper returns from the helper only, not from the test.
void writeScript(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text.toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Quotes text for sh by closing the quotes around each single quote, so it's becomes 'it'\''s'.
QString quoted(const QString &text)
{
    QString q = text;
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each record ends with this line once it is whole.
const QString End = QStringLiteral("END\n");

} // namespace

// xdg-open writes its record before it sleeps and creates finished only afterwards. A test can
// therefore see the call while the script still runs, and openFinished stays false until the
// script ends.
DesktopStandIn::DesktopStandIn(const Options &options)
{
    EXPECT_TRUE(m_dir.isValid());
    const QString dir = quoted(m_dir.path());
    writeScript(m_dir.filePath(QStringLiteral("xdg-open")),
                QStringLiteral("#!/bin/sh\n"
                               "{ for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; export -p; "
                               "printf 'END\\n'; } > %1/open.txt\n"
                               "[ %2 -eq 0 ] || sleep %2\n"
                               ": > %1/finished\n"
                               "exit %3\n")
                        .arg(dir)
                        .arg(options.openSeconds)
                        .arg(options.openExit));
    // Only "query default <type>" gets an answer, and the program name is printed quoted for sh.
    // With no program set, every call exits with status 5.
    writeScript(m_dir.filePath(QStringLiteral("xdg-mime")),
                options.defaultProgram
                        ? QStringLiteral("#!/bin/sh\n"
                                         "[ \"$1 $2\" = 'query default' ] || exit 1\n"
                                         "{ printf 'type=%s\\n' \"$3\"; export -p; "
                                         "printf 'END\\n'; } > %1/mime.txt\n"
                                         "printf '%s\\n' %2\n")
                                  .arg(dir, quoted(*options.defaultProgram))
                        : QStringLiteral("#!/bin/sh\nexit 5\n"));
    // PATH is set through ScopedEnvironment, so it is restored when the object goes.
    m_environment.set("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
}

QString DesktopStandIn::openCall(int waitMs) const
{
    const QString path = m_dir.filePath(QStringLiteral("open.txt"));
    const QDeadlineTimer deadline(waitMs);
    QString text = readAll(path);
    // Polls every 20 ms and processes events meanwhile, so the code that launches xdg-open can
    // run. A file without END is still being written.
    while (!text.endsWith(End) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
        text = readAll(path);
    }
    return text.endsWith(End) ? text : QString();
}

bool DesktopStandIn::openFinished() const
{
    return QFile::exists(m_dir.filePath(QStringLiteral("finished")));
}

QString DesktopStandIn::mimeCall() const
{
    return readAll(m_dir.filePath(QStringLiteral("mime.txt")));
}

namespace {

const char *const UserNames[] = {"CORVANTIS_DB_USER", "ISC_USER"};
const char *const PasswordNames[] = {"CORVANTIS_DB_PASSWORD", "ISC_PASSWORD"};

} // namespace

SecretsInEnvironment::SecretsInEnvironment()
    : m_password(QStringLiteral("se cret-%1").arg(QCoreApplication::applicationPid()))
{
    // The user the connections use already, so that the program's own still log on (the
    // embedded engine takes any password).
    const QByteArray user = fb::ConnectionSettings::user().toUtf8();
    for (const char *name : UserNames)
        m_environment.set(name, user);
    for (const char *name : PasswordNames)
        m_environment.set(name, m_password.toUtf8());
}

void SecretsInEnvironment::expectNoneIn(const QString &childEnvironment) const
{
    // An empty environment fails the test, so a child that recorded nothing cannot pass.
    EXPECT_FALSE(childEnvironment.isEmpty());
    // Only the variable names and the password are looked for; the user's value itself is not.
    for (const char *name : {UserNames[0], UserNames[1], PasswordNames[0], PasswordNames[1]})
        EXPECT_FALSE(childEnvironment.contains(QLatin1StringView(name))) << name;
    EXPECT_FALSE(childEnvironment.contains(m_password));
}

} // namespace testsupport
