#include "platform/word/office.h"

#include "platform/word/error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace word {

namespace {

int g_timeoutMs = 120000;

// A fresh profile that never runs macros (a legacy template may carry them).
const char ProfileSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
</oor:items>
)";

QString tail(const QByteArray &output)
{
    return QString::fromLocal8Bit(output.right(2000)).trimmed();
}

// Runs LibreOffice in its own process group, so that a run past the time limit is ended with
// every process it started.
void runOffice(const QStringList &args, const QString &workDir)
{
    const QString program = officeProgram();
    if (program.isEmpty())
        throw DocumentError(QStringLiteral("LibreOffice (soffice) is not installed"));
    QTemporaryDir profile;
    if (!profile.isValid())
        throw DocumentError(QStringLiteral("Cannot create a temporary folder"));
    QDir().mkpath(profile.filePath(QStringLiteral("user")));
    QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(ProfileSettings) < 0)
        throw DocumentError(QStringLiteral("Cannot prepare the LibreOffice profile"));
    settings.close();

    QStringList full{QStringLiteral("-env:UserInstallation=")
                             + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                     QStringLiteral("--headless"),
                     QStringLiteral("--invisible"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("--nodefault")};
    full += args;

    QProcess process;
    process.setProgram(program);
    process.setArguments(full);
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(30000))
        throw DocumentError(
                QStringLiteral("Cannot start LibreOffice: %1").arg(process.errorString()));
    const qint64 pid = process.processId();
    if (!process.waitForFinished(g_timeoutMs)) {
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        throw DocumentError(
                QStringLiteral("LibreOffice did not finish within %1 s").arg(g_timeoutMs / 1000));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DocumentError(QStringLiteral("LibreOffice failed (exit code %1): %2")
                                    .arg(process.exitCode())
                                    .arg(tail(process.readAll())));
}

// Replaces target by source only once source is complete.
void moveInto(const QString &source, const QString &target)
{
    const QString staging = target + QStringLiteral(".part");
    QFile::remove(staging);
    if (!QFile::copy(source, staging))
        throw DocumentError(QStringLiteral("Cannot write %1").arg(target));
    QFile::remove(target);
    if (!QFile::rename(staging, target)) {
        QFile::remove(staging);
        throw DocumentError(QStringLiteral("Cannot write %1").arg(target));
    }
}

} // namespace

QString officeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool officeAvailable()
{
    return !officeProgram().isEmpty();
}

int officeTimeoutMs()
{
    return g_timeoutMs;
}

void setOfficeTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

void convertWithOffice(const QString &input, const QString &output, const QString &filter)
{
    const QFileInfo in(input);
    if (!in.isFile())
        throw DocumentError(QStringLiteral("File not found: %1").arg(input));
    QTemporaryDir work;
    if (!work.isValid())
        throw DocumentError(QStringLiteral("Cannot create a temporary folder"));
    // A fixed name in a private folder: the user's file name never reaches the command line.
    const QString suffix = in.suffix().toLower();
    const QString copy = work.filePath(QStringLiteral("document.") + suffix);
    if (!QFile::copy(input, copy))
        throw DocumentError(QStringLiteral("Cannot read %1").arg(input));
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    runOffice({QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, copy},
              work.path());
    const QString ext = filter.section(QLatin1Char(':'), 0, 0);
    const QString produced = QDir(outDir).filePath(QStringLiteral("document.") + ext);
    if (!QFileInfo(produced).isFile())
        throw DocumentError(QStringLiteral("LibreOffice could not convert %1").arg(input));
    moveInto(produced, output);
}

QString docxFromDoc(const QString &docPath, const QString &cacheFolder)
{
    const QFileInfo info(docPath);
    if (!info.isFile())
        throw DocumentError(QStringLiteral("File not found: %1").arg(docPath));
    const QString folder = cacheFolder.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                             + QStringLiteral("/converted-templates")
                                   : cacheFolder;
    if (!QDir().mkpath(folder))
        throw DocumentError(QStringLiteral("Cannot create %1").arg(folder));
    const QByteArray key
            = (info.absoluteFilePath() + QLatin1Char('\n') + QString::number(info.size())
               + QLatin1Char('\n') + QString::number(info.lastModified().toMSecsSinceEpoch()))
                      .toUtf8();
    const QString cached = QDir(folder).filePath(
            QString::fromLatin1(
                    QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
            + QStringLiteral(".docx"));
    if (!QFileInfo(cached).isFile())
        convertWithOffice(docPath, cached, QStringLiteral("docx:MS Word 2007 XML"));
    return cached;
}

void convertToPdf(const QString &documentPath, const QString &pdfPath)
{
    convertWithOffice(documentPath, pdfPath, QStringLiteral("pdf:writer_pdf_Export"));
}

void printWithOffice(const QString &documentPath, const QString &printer)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw DocumentError(QStringLiteral("Cannot create a temporary folder"));
    const QString copy = work.filePath(QStringLiteral("document.")
                                       + QFileInfo(documentPath).suffix().toLower());
    if (!QFile::copy(documentPath, copy))
        throw DocumentError(QStringLiteral("Cannot read %1").arg(documentPath));
    if (printer.isEmpty())
        runOffice({QStringLiteral("-p"), copy}, work.path());
    else
        runOffice({QStringLiteral("--pt"), printer, copy}, work.path());
}

} // namespace word
