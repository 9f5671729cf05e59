/*
 * Runs external programs through platform::runProcess and checks what reaches the child and what
 * comes back. Each test fills a ProcessRequest (program, arguments, environment, working folder,
 * input, time and output bounds, privateFiles) and reads the ProcessResult fields started,
 * succeeded(), exitCode, output, errorOutput, errorText, timedOut and outputTooLarge. The
 * environment test also covers childEnvironment, and the last test uses holdEndSignals to check
 * the signal mask a child starts with. The tests rely on sh, printf, cat, sleep, grep, yes, head
 * and /proc being present.
 */
#include "platform/endsignals.h"
#include "platform/process.h"
#include "tests/support/scopedenvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>
#include <pthread.h>

using platform::ProcessRequest;
using platform::runProcess;

TEST(Process, ArgumentsReachTheProgramAsTheyStand)
{
    // The arguments hold quotes, shell variables, command substitution, a glob, shell operators,
    // an empty string and a non-ASCII letter. If runProcess passed them through a shell or split
    // them, the printed lines would differ. The empty QString must still arrive as one argument
    // and print as "[]".
    const QStringList arguments = {QStringLiteral("two words"),
                                   QStringLiteral("\"quoted\""),
                                   QStringLiteral("'single'"),
                                   QStringLiteral("$HOME"),
                                   QStringLiteral("`id`"),
                                   QStringLiteral("*"),
                                   QStringLiteral("a;b|c>d"),
                                   QString(),
                                   QStringLiteral("ā")};
    ProcessRequest request;
    request.program = QStringLiteral("printf");
    // printf reuses its format for each extra argument, so every argument gives exactly one
    // "[...]" line in the order given.
    request.arguments = QStringList{QStringLiteral("[%s]\\n")} + arguments;
    const platform::ProcessResult result = runProcess(request);
    ASSERT_TRUE(result.succeeded()) << result.errorText.toStdString();
    QString expected;
    for (const QString &a : arguments)
        expected += u'[' + a + QStringLiteral("]\n");
    EXPECT_EQ(QString::fromUtf8(result.output), expected);
}

TEST(Process, EnvironmentExitCodeAndFolder)
{
    ProcessRequest request;
    request.program = QStringLiteral("sh");
    // The script writes both variables to standard output, writes its folder to standard error and
    // exits with 7. This checks the environment, the working folder, the separate error stream and
    // the exit code in one run.
    request.arguments = {QStringLiteral("-c"),
                         QStringLiteral("printf '%s|%s' \"$ISC_PASSWORD\" \"$PATH_SET\"; "
                                        "pwd >&2; exit 7")};
    request.environment = {{QStringLiteral("ISC_PASSWORD"), QStringLiteral("se cr$et")},
                           {QStringLiteral("PATH_SET"), QStringLiteral("yes")}};
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    request.workingDirectory = folder.path();
    const platform::ProcessResult result = runProcess(request);
    EXPECT_TRUE(result.started);
    // The child started but exited with a nonzero code, so succeeded() is false.
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.output, QByteArray("se cr$et|yes"));
    // Both paths go through canonicalPath, so a temporary folder reached through a symbolic link
    // still compares equal to what pwd prints.
    EXPECT_EQ(QDir(QString::fromLocal8Bit(result.errorOutput.trimmed())).canonicalPath(),
              QDir(folder.path()).canonicalPath());
}

TEST(Process, ChildrenDoNotInheritTheDatabasePassword)
{
    // Ours and the Firebird client's own: a child linking the client would log in with them.
    for (const char *name :
         {"CORVANTIS_DB_PASSWORD", "CORVANTIS_DB_USER", "ISC_PASSWORD", "ISC_USER"}) {
        testsupport::ScopedEnvironment environment;
        environment.set(name, "inherited-secret");
        environment.set("CORVANTIS_PROCESS_TEST", "kept");
        ProcessRequest request;
        request.program = QStringLiteral("sh");
        request.arguments = {QStringLiteral("-c"),
                             QStringLiteral("printf '%s|%s' \"${%1-unset}\" "
                                            "\"$CORVANTIS_PROCESS_TEST\"")
                                     .arg(QLatin1StringView(name))};
        EXPECT_EQ(runProcess(request).output, QByteArray("unset|kept")) << name;
        // The second run gives an explicit environment. The password variable must still be gone,
        // and "kept" must still arrive, so request.environment adds to the inherited variables
        // rather than replacing them.
        request.environment = {{QStringLiteral("PATH_SET"), QStringLiteral("given")}};
        EXPECT_EQ(runProcess(request).output, QByteArray("unset|kept")) << name;
        EXPECT_FALSE(platform::childEnvironment().contains(QLatin1StringView(name))) << name;
    }
}

TEST(Process, InputMissingProgramAndTimeout)
{
    ProcessRequest echo;
    // cat ends only when its input ends. Getting the echo back therefore also requires runProcess
    // to close the child's input after writing it.
    echo.program = QStringLiteral("cat");
    echo.input = QByteArray("line 1\nline 2\n");
    const platform::ProcessResult copied = runProcess(echo);
    EXPECT_TRUE(copied.succeeded());
    EXPECT_EQ(copied.output, echo.input);

    ProcessRequest missing;
    // A program that cannot be found gives started false and a non-empty errorText, not an exit
    // code.
    missing.program = QStringLiteral("/nonexistent/gbak");
    const platform::ProcessResult notRun = runProcess(missing);
    EXPECT_FALSE(notRun.started);
    EXPECT_FALSE(notRun.succeeded());
    EXPECT_FALSE(notRun.errorText.isEmpty());

    ProcessRequest slow;
    slow.program = QStringLiteral("sleep");
    slow.arguments = {QStringLiteral("10")};
    // The 200 ms bound ends a 10 s sleep. The child did start, so timedOut rather than started
    // tells the cases apart.
    slow.timeoutMs = 200;
    const platform::ProcessResult stopped = runProcess(slow);
    EXPECT_TRUE(stopped.started);
    EXPECT_TRUE(stopped.timedOut);
    EXPECT_FALSE(stopped.succeeded());
}

TEST(Process, OutputBeyondItsBoundStopsTheChild)
{
    struct Case
    {
        const char *script;
        bool tooLarge;
    };
    // `yes` writes without end: unbounded, the program would hold all of it.
    const Case cases[] = {{"yes", true}, {"head -c 1000 /dev/zero", false}};
    for (const Case &c : cases) {
        ProcessRequest request;
        request.program = QStringLiteral("sh");
        request.arguments = {QStringLiteral("-c"), QString::fromLatin1(c.script)};
        // The bound is 64 KiB: the `yes` case passes it and the 1000-byte case stays under it. The
        // 60 s timeout is long enough that any stop must come from the output bound, which
        // timedOut false confirms.
        request.maxOutputBytes = 64 * 1024;
        request.timeoutMs = 60'000;
        const platform::ProcessResult result = runProcess(request);
        EXPECT_EQ(result.outputTooLarge, c.tooLarge) << c.script;
        EXPECT_EQ(result.succeeded(), !c.tooLarge) << c.script;
        EXPECT_FALSE(result.timedOut) << c.script;
        // Even in the `yes` case the result holds at most 1000 bytes, so output past the bound is
        // not kept whole.
        EXPECT_LE(result.output.size(), 1000) << c.script;
    }
}

// The program holds back the signals that end it; the programs it starts are ended by them as
// usual.
TEST(Process, ChildrenCanBeEndedByTheSignalsTheProgramHoldsBack)
{
    sigset_t former;
    // The thread's current mask is saved first and restored at the end, so later tests on this
    // thread keep their usual signal handling.
    pthread_sigmask(SIG_SETMASK, nullptr, &former);
    platform::holdEndSignals();
    for (const bool privateFiles : {false, true}) {
        ProcessRequest request;
        request.program = QStringLiteral("grep");
        // grep reads its own /proc/self/status, so the SigBlk line shows the mask the child
        // started with, not this program's.
        request.arguments = {QStringLiteral("SigBlk"), QStringLiteral("/proc/self/status")};
        // The check is made both with and without privateFiles.
        request.privateFiles = privateFiles;
        const QByteArray line = runProcess(request).output.trimmed();
        bool read = false;
        // The SigBlk value after the tab is a hexadecimal mask.
        const qulonglong held = line.mid(line.indexOf('\t') + 1).toULongLong(&read, 16);
        EXPECT_TRUE(read) << line.constData();
        // Signal n is bit n-1 of the mask, so SIGTERM (15) is bit 14, 0x4000. Each of the three
        // must be clear in the child even though this thread holds them.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            EXPECT_EQ(held & (1ull << (signal - 1)), 0u) << privateFiles << ' ' << signal;
    }
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
}
