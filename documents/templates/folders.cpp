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

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

enum class Move { Done, Taken, Failed };

// A link is made again pointing where it pointed (a relative one from the former folder), so
// that what it names stays where it is, private as it was.
Move moveLink(const QByteArray &from, const QByteArray &to, const QString &formerFolder)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(from.constData(), text.data(), size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return Move::Failed;
    text.truncate(length);
    if (!text.startsWith('/'))
        text = QFile::encodeName(QDir::cleanPath(formerFolder + u'/' + QFile::decodeName(text)));
    if (::symlink(text.constData(), to.constData()) != 0)
        return errno == EEXIST ? Move::Taken : Move::Failed;
    if (::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return Move::Failed;
    }
    return Move::Done;
}

// Across file systems: a copy made by this user alone (never another's file written over), with
// the original's mode and times; the original goes only once the copy is whole.
Move copyAcross(const QByteArray &from, const QByteArray &to, const struct stat &original)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return Move::Failed;
    const int out
            = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error == EEXIST ? Move::Taken : Move::Failed;
    }
    // Never wider than it was: a document readable by its owner only stays so.
    bool whole = ::fchmod(out, original.st_mode & 0777) == 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    while (whole) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        for (ssize_t done = 0; whole && done < got;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            whole = put > 0;
            done += put;
        }
    }
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    whole = whole && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    whole = ::close(out) == 0 && whole;
    ::close(in);
    if (!whole || ::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return Move::Failed;
    }
    return Move::Done;
}

// One entry of the former folder to `to`: a file renamed on one file system, copied across
// two; a link as a link. Anything else (a pipe, a device) stays.
Move moveEntry(const QString &path, const QString &to, const QString &formerFolder)
{
    const QByteArray from = QFile::encodeName(path);
    const QByteArray target = QFile::encodeName(to);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return Move::Failed;
    if (S_ISLNK(st.st_mode))
        return moveLink(from, target, formerFolder);
    if (!S_ISREG(st.st_mode))
        return Move::Failed;
    int moved = ::renameat2(
            AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    // A file system that cannot rename without replacing: a second name, then the first goes.
    if (moved != 0 && errno == EINVAL) {
        moved = ::link(from.constData(), target.constData());
        if (moved == 0 && ::unlink(from.constData()) != 0) {
            ::unlink(target.constData());
            return Move::Failed;
        }
    }
    if (moved == 0)
        return Move::Done;
    if (errno == EEXIST)
        return Move::Taken;
    if (errno != EXDEV)
        return Move::Failed;
    return copyAcross(from, target, st);
}

// Moves one entry into `folder` under its own name, or "name (2)" and on when that is taken,
// never replacing a file.
bool moveFileInto(const QFileInfo &file, const QDir &folder, const QString &formerFolder)
{
    for (int n = 1; n < 1000; ++n) {
        const QString target = folder.filePath(
                platform::numberedFileName(file.completeBaseName(), file.suffix(), n));
        switch (moveEntry(file.filePath(), target, formerFolder)) {
        case Move::Done:
            return true;
        case Move::Failed:
            return false;
        case Move::Taken:
            break;
        }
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
        if ((entry.isDir() && !entry.isSymLink())
            || !moveFileInto(entry, QDir(folder), from.canonicalFilePath()))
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
