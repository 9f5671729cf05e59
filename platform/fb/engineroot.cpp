#include "platform/fb/engineroot.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

#ifndef Q_OS_WIN
#include <dlfcn.h>
#endif

namespace fb {

namespace {

const QByteArray modeLine = QByteArrayLiteral("ServerMode = SuperClassic");

bool writeConfig(const QString &path, const QByteArray &content)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
           && file.commit();
}

// Links to each entry of `from` in `to` that `to` lacks, but for the names left out.
void linkEntries(const QDir &from, const QString &to, const QStringList &leftOut)
{
    for (const QString &name : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (leftOut.contains(name))
            continue;
        const QString link = to + u'/' + name;
        if (!QFileInfo(link).exists() && !QFileInfo(link).isSymLink())
            QFile::link(from.filePath(name), link);
    }
}

} // namespace

// The installed Firebird's root, found from the client library's own location: Debian keeps it in
// <libdir>/firebird/3.0, Firebird's own packages one level above their lib/.
QString systemEngineRoot()
{
#ifdef Q_OS_WIN
    return {};
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&Firebird::fb_get_master_interface), &info)
        || !info.dli_fname)
        return {};
    const QString libDir = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
    for (const QString &candidate :
         {libDir + QStringLiteral("/firebird/3.0"), QFileInfo(libDir).absolutePath()}) {
        if (QFileInfo::exists(candidate + QStringLiteral("/firebird.conf"))
            && QFileInfo(candidate + QStringLiteral("/plugins")).isDir())
            return candidate;
    }
    return {};
#endif
}

QString ownEngineRootFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Corvantis/firebird");
}

QString prepareEngineRoot()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return qEnvironmentVariable("FIREBIRD");
    const QString system = systemEngineRoot();
    if (system.isEmpty())
        return {};
    const QString own = ownEngineRootFolder();
    if (!QDir().mkpath(own))
        return {};

    QFile systemConf(system + QStringLiteral("/firebird.conf"));
    if (!systemConf.open(QIODevice::ReadOnly))
        return {};
    const QByteArray conf = systemConf.readAll()
                            + "\n# Added by Corvantis: gbak may open a database "
                              "the program holds.\n"
                            + modeLine + '\n';
    if (!writeConfig(own + QStringLiteral("/firebird.conf"), conf))
        return {};

    // Everything else is the system's own; several processes may get here at once.
    linkEntries(QDir(system), own, {QStringLiteral("firebird.conf"), QStringLiteral("intl")});
    // The character sets module must be a file of the root itself: loaded through a link it
    // finds no character set.
    const QString intl = own + QStringLiteral("/intl");
    QDir().mkpath(intl);
    const QDir systemIntl(system + QStringLiteral("/intl"));
    for (const QFileInfo &entry : systemIntl.entryInfoList(QDir::Files)) {
        const QString target = intl + u'/' + entry.fileName();
        if (entry.suffix() != QStringLiteral("so"))
            continue;
        const QFileInfo present(target);
        if (present.exists() && !present.isSymLink() && present.size() == entry.size())
            continue;
        // A name of this process's own: others may be copying at the same time.
        const QString part = target + QStringLiteral(".part")
                             + QString::number(QCoreApplication::applicationPid());
        QFile::remove(part);
        if (QFile::copy(entry.absoluteFilePath(), part))
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData());
    }
    linkEntries(systemIntl, intl, {});
    qputenv("FIREBIRD", QFile::encodeName(own));
    return own;
}

} // namespace fb
