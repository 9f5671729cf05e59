#include "documents/templates/folders.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace documents {

QString shippedTemplatesFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/corvantis/templates"));
}

QString ownTemplatesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Corvantis/templates");
}

QString proposedTemplate(const QString &fileName)
{
    for (const QString &folder : {ownTemplatesFolder(), shippedTemplatesFolder()}) {
        const QFileInfo file(QDir(folder).filePath(fileName));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

namespace {

// Moves one file into `folder` under its own name, or "name (2)" and on when that is taken,
// never replacing a file: a rename on one file system, across file systems a copy whose
// original goes only once the copy is whole (QFile::rename does that, and undoes a failed one).
bool moveFileInto(const QFileInfo &file, const QDir &folder)
{
    for (int n = 1; n < 1000; ++n) {
        const QString target = folder.filePath(
                platform::numberedFileName(file.completeBaseName(), file.suffix(), n));
        const QFileInfo taken(target);
        if (taken.exists() || taken.isSymLink())
            continue;
        if (QFile::rename(file.filePath(), target))
            return true;
        if (!QFileInfo::exists(target))
            return false;
    }
    return false;
}

// Documents an earlier version kept in `former` move into `folder`, each file on its own; the
// user learns once how many moved and which stayed.
void moveFormerDocuments(const QString &former, const QString &folder)
{
    const QFileInfo from(former);
    if (!from.isDir() || from.canonicalFilePath() == QFileInfo(folder).canonicalFilePath())
        return;
    // Once a run: what could not move is not reported with every document.
    static QSet<QString> tried;
    if (tried.contains(from.canonicalFilePath()))
        return;
    tried.insert(from.canonicalFilePath());

    const QFileInfoList entries = QDir(former).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList left;
    for (const QFileInfo &entry : entries) {
        if ((entry.isDir() && !entry.isSymLink()) || !moveFileInto(entry, QDir(folder)))
            left << entry.fileName();
    }
    if (left.isEmpty())
        QDir().rmdir(former);
    if (entries.isEmpty())
        return;

    QString text = QStringLiteral("Dokumenti no iepriekšējās mapes\n%1\npārvietoti uz mapi\n%2\n"
                                  "Pārvietoti: %3 no %4.")
                           .arg(QDir::toNativeSeparators(former), QDir::toNativeSeparators(folder))
                           .arg(entries.size() - left.size())
                           .arg(entries.size());
    if (!left.isEmpty()) {
        constexpr qsizetype Listed = 20;
        text += QStringLiteral("\n\nNeizdevās pārvietot (palika iepriekšējā mapē):\n")
                + left.mid(0, Listed).join(u'\n');
        if (left.size() > Listed)
            text += QStringLiteral("\n... un vēl %1").arg(left.size() - Listed);
    }
    platform::dialogs().message(text,
                                QString(),
                                left.isEmpty() ? platform::DialogIcon::Information
                                               : platform::DialogIcon::Warning);
}

} // namespace

QString privateFolder(const QString &folder, const QString &former)
{
    const QFileInfo info(folder);
    // Made readable by its user only. A folder that is there already, an office's shared one
    // perhaps, or one reached through a link, keeps the mode it has.
    if (!info.exists() && !info.isSymLink() && QDir().mkpath(info.absolutePath()))
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFileInfo(folder).isDir())
        throw platform::Error(QStringLiteral("Nevar izveidot mapi %1").arg(folder));
    if (!former.isEmpty())
        moveFormerDocuments(former, folder);
    return folder;
}

} // namespace documents
