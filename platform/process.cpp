/*
 * Runs child programs directly and reports how they ended. childEnvironment strips the database
 * user and password from the inherited environment. runProcess sets the request's own variables on
 * top of that, starts the child and feeds its input. It then waits under a deadline and an output
 * bound, kills the child when either is passed, and fills a ProcessResult whose flags tell a
 * failed start, a timeout, a crash and excess output apart.
 */
#include "platform/process.h"

#include "platform/endsignals.h"
#include "platform/paths.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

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
    // Through localPath, a program path written with "\\" still runs off Windows.
    process.setProgram(localPath(request.program));
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(localPath(request.workingDirectory));
    // The request's variables are inserted after the removal, so a request naming ISC_PASSWORD
    // hands it to this child alone.
    QProcessEnvironment environment = childEnvironment();
    for (auto it = request.environment.cbegin(); it != request.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);

#ifndef Q_OS_WIN
    if (request.privateFiles) {
        // The modifier runs in the child before the program is executed, so umask 077 applies to
        // every file the program creates.
        process.setChildProcessModifier([] {
            releaseEndSignals();
            ::umask(077);
        });
    } else {
        process.setChildProcessModifier(&releaseEndSignals);
    }
#endif

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    if (!request.input.isEmpty())
        process.write(request.input);
    // The write channel is closed even without input, so a child reading standard input sees its
    // end instead of waiting.
    process.closeWriteChannel();

    int waitMs = request.timeoutMs;
    if (request.maxOutputBytes >= 0) {
        // Read as it comes, so that a child writing without end is stopped at the bound.
        const QDeadlineTimer deadline = request.timeoutMs < 0
                                                ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(qint64(request.timeoutMs));
        // Each wait lasts at most a second, so the deadline is checked again. With a bound of 4096
        // bytes and a child writing 5000, the loop stops and the child is killed.
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()
               && process.bytesAvailable() <= request.maxOutputBytes)
            process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        if (process.bytesAvailable() > request.maxOutputBytes) {
            result.outputTooLarge = true;
            result.errorText = QStringLiteral("output too large");
            process.kill();
            process.waitForFinished(-1);
            return result;
        }
        // Only what the reading loop left of the time is given to the final wait: a 5000 ms
        // timeout after 3000 ms of reading leaves 2000, never a negative value.
        waitMs = deadline.isForever() ? -1 : int(std::max<qint64>(deadline.remainingTime(), 0));
    }
    if (!process.waitForFinished(waitMs)) {
        // waitForFinished also returns false for a child that has already ended, so only one still
        // running counts as timed out.
        result.timedOut = process.state() != QProcess::NotRunning;
        if (result.timedOut) {
            result.errorText = QStringLiteral("timed out");
            process.kill();
            process.waitForFinished(-1);
        }
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    // A child killed after its timeout also ends as a crash; the check keeps timedOut and crashed
    // apart.
    if (process.exitStatus() == QProcess::CrashExit && !result.timedOut) {
        result.crashed = true;
        result.errorText = process.errorString();
    }
    // exitCode stays -1 unless the child ended on its own.
    if (!result.timedOut && !result.crashed)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace platform
