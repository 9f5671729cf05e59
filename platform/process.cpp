#include "platform/process.h"

#include "platform/paths.h"

#include <QProcess>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace platform {

namespace {

// The database's user and password under our names and under the Firebird client's own, which
// reads them from the environment of whatever process it runs in.
const char *const DatabaseSecrets[]
        = {"CORVANTIS_DB_USER", "CORVANTIS_DB_PASSWORD", "ISC_USER", "ISC_PASSWORD"};

} // namespace

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : DatabaseSecrets)
        environment.remove(QString::fromLatin1(name));
    return environment;
}

ProcessResult runProcess(const ProcessRequest &request)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(localPath(request.program));
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(localPath(request.workingDirectory));
    QProcessEnvironment environment = childEnvironment();
    for (auto it = request.environment.cbegin(); it != request.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);

#ifndef Q_OS_WIN
    if (request.privateFiles)
        process.setChildProcessModifier([] { ::umask(077); });
#endif

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    if (!request.input.isEmpty())
        process.write(request.input);
    process.closeWriteChannel();

    if (!process.waitForFinished(request.timeoutMs)) {
        result.timedOut = process.state() != QProcess::NotRunning;
        if (result.timedOut) {
            result.errorText = QStringLiteral("timed out");
            process.kill();
            process.waitForFinished(-1);
        }
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    if (process.exitStatus() == QProcess::CrashExit && !result.timedOut) {
        result.crashed = true;
        result.errorText = process.errorString();
    }
    if (!result.timedOut && !result.crashed)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace platform
