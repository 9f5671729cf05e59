// The build's step after the test binaries wrote the workbooks their tests list (<key>.fods in the
// folder, the keys of each binary's in <binary>.list): LibreOffice Calc converts every one not made
// yet into <key>.xls, all in one run, since Calc's start is most of a conversion's time. Without
// Calc it makes none and the tests skip.
#include "platform/process.h"
#include "platform/word/office.h"
#include "tests/support/builtxls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <csignal>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: makeworkbooks FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // What no test binary lists any more goes, so that a test reads here only what it lists.
    QSet<QString> listed;
    for (const QFileInfo &list : folder.entryInfoList({QStringLiteral("*.list")}, QDir::Files)) {
        QFile file(list.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << list.filePath() << '\n';
            return 1;
        }
        for (const QByteArray &key : file.readAll().split('\n'))
            listed.insert(QString::fromLatin1(key));
    }
    for (const QFileInfo &made :
         folder.entryInfoList({QStringLiteral("*.xls"), QStringLiteral("*.fods")}, QDir::Files))
        if (!listed.contains(made.completeBaseName()))
            QFile::remove(made.filePath());
    QStringList pending;
    for (const QFileInfo &fods : folder.entryInfoList({QStringLiteral("*.fods")}, QDir::Files))
        if (!QFile::exists(folder.filePath(fods.completeBaseName() + QStringLiteral(".xls"))))
            pending << fods.fileName();
    QFile mark(folder.filePath(QLatin1String(testsupport::NoCalcMark)));
    if (!testsupport::calcAvailable()) {
        err << "LibreOffice Calc is not installed: the tests that read workbooks will skip\n";
        return mark.open(QIODevice::WriteOnly) ? 0 : 1;
    }
    mark.remove();
    if (pending.isEmpty())
        return 0;

    // A profile of its own, so that an office the user has open is neither used nor disturbed;
    // the results land beside the workbooks and are moved in whole.
    QTemporaryDir profile;
    QTemporaryDir out(folder.filePath(QStringLiteral("converting-XXXXXX")));
    if (!profile.isValid() || !out.isValid()) {
        err << "cannot make a temporary folder\n";
        return 1;
    }
    QProcess office;
    office.setProgram(word::officeProgram());
    // A headless conversion: no window, no earlier session restored.
    office.setArguments(
            QStringList{QStringLiteral("-env:UserInstallation=")
                                + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                        QStringLiteral("--headless"),
                        QStringLiteral("--norestore"),
                        QStringLiteral("--convert-to"),
                        QStringLiteral("xls:MS Excel 97"),
                        QStringLiteral("--outdir"),
                        out.path()}
            + pending);
    office.setWorkingDirectory(folder.path());
    office.setProcessEnvironment(platform::childEnvironment());
    // What LibreOffice says is shown only when a workbook is missing.
    office.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that a run past the limit is ended with all it started.
    office.setChildProcessModifier([] { ::setpgid(0, 0); });
    office.start();
    // Generous: a build beside other builds may start Calc slowly.
    if (!office.waitForStarted(60000) || !office.waitForFinished(30 * 60 * 1000)) {
        if (office.processId() > 0)
            ::kill(-pid_t(office.processId()), SIGKILL);
        office.waitForFinished(5000);
        err << "LibreOffice did not convert the workbooks: " << office.errorString() << '\n'
            << office.readAll();
        return 1;
    }
    const QByteArray said = office.readAll();
    int failed = 0;
    for (const QString &fods : pending) {
        const QString name = QFileInfo(fods).completeBaseName() + QStringLiteral(".xls");
        if (!QFile::rename(QDir(out.path()).filePath(name), folder.filePath(name))) {
            err << "LibreOffice made no " << name << " from " << folder.filePath(fods) << '\n';
            ++failed;
            continue;
        }
        QFile::remove(folder.filePath(fods));
    }
    if (failed == 0)
        return 0;
    err << said;
    return 1;
}
