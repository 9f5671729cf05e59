#include "platform/opener.h"

#include "platform/endsignals.h"
#include "platform/process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace platform {

namespace {

DocumentOpener &current()
{
    static DocumentOpener instance;
    return instance;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

// How long xdg-open is given to say that nothing opened the file. On a desktop without an
// opener of its own it runs the program itself and waits for it, so still running means opened.
constexpr int VerdictMs = 3000;

// The program the desktop names for the file's type: empty when it names none, nothing when
// xdg-mime is missing or gives no answer.
std::optional<QString> defaultProgram(const QString &path)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return std::nullopt;
    ProcessRequest request;
    request.program = xdgMime;
    request.arguments = {QStringLiteral("query"),
                         QStringLiteral("default"),
                         QMimeDatabase().mimeTypeForFile(path).name()};
    request.timeoutMs = 5000;
    request.maxOutputBytes = 4096;
    const ProcessResult result = runProcess(request);
    if (!result.succeeded())
        return std::nullopt;
    return QString::fromLocal8Bit(result.output).trimmed();
}

// xdg-open started as every other child is, without the database user and password.
bool openWithXdgOpen(const QString &path)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        return false;
    const std::optional<QString> program = defaultProgram(path);

    auto *process = new QProcess;
    process->setProgram(xdgOpen);
    process->setArguments({path});
    process->setProcessEnvironment(childEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
#ifndef Q_OS_WIN
    process->setChildProcessModifier(&releaseEndSignals);
#endif
    process->start();
    if (!process->waitForStarted(-1)) {
        delete process;
        return false;
    }
    // Where the desktop names a program, xdg-open goes on starting it; otherwise its exit status
    // tells whether anything opened the file (3: no method, 4: the handler failed).
    if ((!program || program->isEmpty()) && process->waitForFinished(VerdictMs)) {
        const bool opened
                = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    // Left to run, never ended from here: the handler it starts may outlive the program.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

#endif

} // namespace

bool openDocument(const QString &path)
{
    if (current())
        return current()(path);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return openWithXdgOpen(QFileInfo(path).absoluteFilePath());
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

void setDocumentOpener(DocumentOpener opener)
{
    current() = std::move(opener);
}

bool isRunnableFile(const QString &path)
{
    const QFileInfo info(path);
    static const QStringList runnable{QStringLiteral("desktop"),
                                      QStringLiteral("sh"),
                                      QStringLiteral("exe"),
                                      QStringLiteral("bat"),
                                      QStringLiteral("cmd"),
                                      QStringLiteral("com"),
                                      QStringLiteral("msi"),
                                      QStringLiteral("lnk"),
                                      QStringLiteral("js"),
                                      QStringLiteral("vbs"),
                                      QStringLiteral("ps1"),
                                      QStringLiteral("jar")};
    return info.isExecutable() || runnable.contains(info.suffix().toLower());
}

} // namespace platform
