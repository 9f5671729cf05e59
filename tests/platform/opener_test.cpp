/*
 * Tests platform::openDocument against a DesktopStandIn that records the calls made to the
 * desktop's opener and to its file type query. Each test sets up the DesktopStandIn before calling
 * openDocument, and its settings (a default program or none, the opener's exit code, how long the
 * opener runs) decide what openDocument must report. The checks cover the exact argument passed,
 * the environment handed on, the boolean result and that the call does not wait for the opener.
 */
#include "platform/opener.h"
#include "tests/support/desktopstandin.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::DesktopStandIn;

// The type the file type query must be asked about for a .docx file.
const QString DocxType
        = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

// Creates an empty file; the QFile closes it when the function returns.
QString writeDocument(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

// Also run under a virtual X display (QT_QPA_PLATFORM=xcb), where a desktop would open files.
TEST(Opener, TheDesktopsHandlerGetsTheFileButNoDatabaseSecret)
{
    // Only under xcb is the platform name checked, to confirm the test ran on the virtual display.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb")) {
        EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    testsupport::SecretsInEnvironment secrets;
    // A harmless variable that must reach the opener, showing the environment is passed on and not
    // emptied.
    testsupport::ScopedEnvironment kept;
    kept.set("CORVANTIS_OPENER_TEST", "kept");
    DesktopStandIn desktop({.defaultProgram = QStringLiteral("writer.desktop")});
    QTemporaryDir dir;
    // Spaces, non-ASCII letters, '&' and "$(id)" must arrive as one unchanged argument, seen as
    // "arg=" followed by the path and a newline.
    const QString path = writeDocument(dir, QStringLiteral("RK-7 SIA Bērziņš & $(id).docx"));

    EXPECT_TRUE(platform::openDocument(path));
    const QString call = desktop.openCall();
    ASSERT_TRUE(call.startsWith(QStringLiteral("arg=") + path + u'\n')) << call.toStdString();
    EXPECT_TRUE(call.contains(QStringLiteral("CORVANTIS_OPENER_TEST='kept'")));
    // Neither recorded call may contain any of the secrets.
    secrets.expectNoneIn(call);
    ASSERT_TRUE(desktop.mimeCall().startsWith(QStringLiteral("type=") + DocxType + u'\n'))
            << desktop.mimeCall().toStdString();
    secrets.expectNoneIn(desktop.mimeCall());
}

TEST(Opener, SaysWhenNothingOpenedTheFile)
{
    const struct
    {
        const char *name;
        std::optional<QString> defaultProgram;
        // openExit is the opener's exit code; opened is what openDocument must return for it.
        int openExit;
        bool opened;
    } cases[] = {
            {"a program for the type", QStringLiteral("writer.desktop"), 0, true},
            {"none for the type, no method", QStringLiteral(""), 3, false},
            {"none for the type, the handler failed", QStringLiteral(""), 4, false},
            {"none for the type, yet xdg-open found one", QStringLiteral(""), 0, true},
            {"no answer, no method", std::nullopt, 3, false},
            {"no answer, opened", std::nullopt, 0, true},
    };
    QTemporaryDir dir;
    const QString path = writeDocument(dir, QStringLiteral("rekins.docx"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DesktopStandIn desktop({.defaultProgram = c.defaultProgram, .openExit = c.openExit});
        EXPECT_EQ(platform::openDocument(path), c.opened);
        // Every case reaches the opener, even when the type query names no program.
        EXPECT_FALSE(desktop.openCall().isEmpty());
    }

    // A desktop without xdg-open opens nothing.
    QTemporaryDir empty;
    testsupport::ScopedEnvironment nothingOnPath;
    // PATH pointing at an empty folder leaves no xdg-open to run.
    nothingOnPath.set("PATH", QFile::encodeName(empty.path()));
    EXPECT_FALSE(platform::openDocument(path));
}

TEST(Opener, AnXdgOpenThatRunsTheProgramItselfIsNotWaitedFor)
{
    // On a desktop without an opener of its own, xdg-open runs the program and waits for it.
    DesktopStandIn desktop({.defaultProgram = QStringLiteral(""), .openSeconds = 30});
    QTemporaryDir dir;
    EXPECT_TRUE(platform::openDocument(writeDocument(dir, QStringLiteral("rekins.docx"))));
    EXPECT_FALSE(desktop.openCall().isEmpty());
    EXPECT_FALSE(desktop.openFinished());
}

} // namespace
