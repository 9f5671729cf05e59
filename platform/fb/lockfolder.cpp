#include "platform/fb/lockfolder.h"

#include "platform/fb/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fb {

namespace {

// One byte per folder in a 4 GiB range starting at 2^62: no database grows that far.
constexpr qint64 markBase = qint64(1) << 62;
constexpr qint64 markRange = qint64(1) << 32;

qint64 markOffset(const QString &lockFolder)
{
    const QByteArray digest
            = QCryptographicHash::hash(lockFolder.toUtf8(), QCryptographicHash::Sha256);
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(digest.at(i));
    return markBase + value;
}

QString refusal(const QString &databasePath, const QString &lockFolder)
{
    return QStringLiteral("Datu bāze %1 jau ir atvērta programmā, kas lieto citu Firebird "
                          "bloķēšanas mapi (FIREBIRD_LOCK). Ar divām mapēm datu bāze tiktu "
                          "sabojāta, tāpēc tā netiek atvērta. Palaidiet visas programmas ar to "
                          "pašu FIREBIRD_LOCK (šī programma lieto %2) vai vairākiem lietotājiem "
                          "izmantojiet Firebird serveri.")
            .arg(QDir::toNativeSeparators(databasePath), QDir::toNativeSeparators(lockFolder));
}

#ifdef Q_OS_LINUX
// Whether another open file of any process holds a mark in [start, start + length).
bool markedByOthers(int fd, qint64 start, qint64 length)
{
    if (length <= 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = off_t(start);
    probe.l_len = off_t(length);
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}
#endif

} // namespace

QString lockFolderFor(const QString &firebirdLock)
{
    const QString value = firebirdLock.trimmed();
    const QString folder = value.isEmpty() ? QStringLiteral("/tmp/firebird") : value;
    const QFileInfo info(folder);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // Not made yet: the engine makes it at its first lock.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : parent + u'/' + info.fileName();
}

QString engineLockFolder()
{
    static const QString folder = lockFolderFor(qEnvironmentVariable("FIREBIRD_LOCK"));
    return folder;
}

LockFolderClaim::LockFolderClaim(const QString &databasePath, const QString &lockFolder)
{
#ifdef Q_OS_LINUX
    if (!QFileInfo(databasePath).isFile())
        return;
    const int fd = ::open(QFile::encodeName(databasePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // the engine says why it cannot open the file either
    const qint64 own = markOffset(lockFolder);
    struct flock mark = {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = off_t(own);
    mark.l_len = 1;
    // Marks are all shared: nothing ever waits for one.
    const int result = ::fcntl(fd, F_OFD_SETLK, &mark);
    // Marked first, looked second: of two processes starting at once, at least one sees the other.
    if (result != 0 || markedByOthers(fd, markBase, own - markBase)
        || markedByOthers(fd, own + 1, markBase + markRange - own - 1)) {
        ::close(fd);
        if (result != 0)
            return; // a file system without such locks: nothing to compare with
        throw DbError(refusal(databasePath, lockFolder));
    }
    m_fd = fd;
#else
    Q_UNUSED(databasePath);
    Q_UNUSED(lockFolder);
#endif
}

LockFolderClaim::~LockFolderClaim()
{
    release();
}

LockFolderClaim::LockFolderClaim(LockFolderClaim &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{}

LockFolderClaim &LockFolderClaim::operator=(LockFolderClaim &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void LockFolderClaim::release() noexcept
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

} // namespace fb
