#include "documents/templates/folders.h"

#include "platform/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString privateFolder(const QString &folder, const QString &former)
{
    if (!former.isEmpty() && former != folder && !QFileInfo::exists(folder)
        && QFileInfo(former).isDir() && QDir().mkpath(QFileInfo(folder).absolutePath()))
        QDir().rename(former, folder);
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("Nevar izveidot mapi %1").arg(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace documents
