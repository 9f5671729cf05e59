#include "platform/fb/lockfolder.h"

#include "platform/fb/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
struct Holder
{
    qint64 pid = 0;
    QString program;
    bool server = false;
};

QString holderRefusal(const QString &databasePath, const QString &lockFolder, const Holder &holder)
{
    if (holder.server)
        return QStringLiteral("Datu bāzi %1 ir atvēris Firebird serveris (process %2), kas lieto "
                              "citu bloķēšanas mapi. Ja šī programma to atvērtu tieši, datu bāze "
                              "tiktu sabojāta, tāpēc tā netiek atvērta. Strādājiet ar to caur "
                              "serveri: datu bāzes ceļam priekšā norādiet servera adresi, "
                              "piemēram, 127.0.0.1:%1.")
                .arg(QDir::toNativeSeparators(databasePath))
                .arg(holder.pid);
    return refusal(databasePath, lockFolder)
           + QStringLiteral(" Datu bāze ir atvērta procesā %1 (%2).")
                     .arg(holder.pid)
                     .arg(holder.program);
}

struct FileLock
{
    qint64 pid = 0;
    quint64 device = 0; // as stat gives it
    quint64 inode = 0;
    bool engine = false; // a shared whole-file lock of Firebird's embedded engine
};

// The locks of every process, as /proc/locks lists them
// ("1: FLOCK  ADVISORY  READ 4711 fe:00:1234 0 EOF"; a waiter's line has "->" after the number).
std::vector<FileLock> allFileLocks()
{
    std::vector<FileLock> locks;
    QFile file(QStringLiteral("/proc/locks"));
    if (!file.open(QIODevice::ReadOnly))
        return locks;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->")
            continue;
        const QList<QByteArray> id = fields.at(5).split(':');
        if (id.size() != 3)
            continue;
        FileLock lock;
        lock.pid = fields.at(4).toLongLong();
        lock.device = quint64(makedev(id.at(0).toUInt(nullptr, 16), id.at(1).toUInt(nullptr, 16)));
        lock.inode = id.at(2).toULongLong();
        lock.engine = fields.at(1) == "FLOCK" && fields.at(3) == "READ";
        locks.push_back(lock);
    }
    return locks;
}

bool sameFile(const FileLock &lock, const struct stat &file)
{
    return lock.device == quint64(file.st_dev) && lock.inode == quint64(file.st_ino);
}

// A process whose engine holds the file open but works with another lock folder: one that takes
// no mark (a Firebird server in Classic or SuperClassic mode, gbak or isql started by hand). An
// engine holds a lock on the files of its lock folder as long as it has a database open. An
// engine that holds the file for itself alone (Super mode) is left to the engine's own refusal.
std::optional<Holder> holderOfAnotherFolder(int fd, const QString &lockFolder)
{
    struct stat file = {};
    if (::fstat(fd, &file) != 0)
        return std::nullopt;
    const std::vector<FileLock> locks = allFileLocks();
    std::set<qint64> holders;
    for (const FileLock &lock : locks)
        if (lock.engine && lock.pid > 0 && sameFile(lock, file))
            holders.insert(lock.pid);
    if (holders.empty())
        return std::nullopt;
    std::vector<struct stat> folderFiles;
    const QFileInfoList entries
            = QDir(lockFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        struct stat st = {};
        if (::stat(QFile::encodeName(entry.filePath()).constData(), &st) == 0)
            folderFiles.push_back(st);
    }
    for (const qint64 pid : holders) {
        const bool ofThisFolder = std::any_of(locks.begin(), locks.end(), [&](const FileLock &l) {
            return l.pid == pid
                   && std::any_of(folderFiles.begin(),
                                  folderFiles.end(),
                                  [&](const struct stat &st) { return sameFile(l, st); });
        });
        if (ofThisFolder)
            continue;
        Holder holder;
        holder.pid = pid;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly))
            holder.program = QString::fromLocal8Bit(comm.readAll()).trimmed();
        static const QStringList servers = {QStringLiteral("firebird"),
                                            QStringLiteral("fbserver"),
                                            QStringLiteral("fb_smp_server"),
                                            QStringLiteral("fb_inet_server")};
        holder.server = servers.contains(holder.program);
        return holder;
    }
    return std::nullopt;
}

bool setMark(int fd, qint64 offset, short type)
{
    struct flock mark = {};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    mark.l_start = off_t(offset);
    mark.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &mark) == 0;
}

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
    static const QString folder = [] {
        const QString folder = lockFolderFor(qEnvironmentVariable("FIREBIRD_LOCK"));
        // The engine takes the variable as it stands ("lk " is not "lk"): it gets the folder
        // checked here, and so do gbak and the other programs this one starts.
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        return folder;
    }();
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
    for (int look = 0;; ++look) {
        // Marks are all shared: nothing ever waits for one.
        if (!setMark(fd, own, F_RDLCK)) {
            ::close(fd);
            return; // a file system without such locks: nothing to compare with
        }
        // Marked first, looked second: of two processes starting at once, at least one sees the
        // other.
        const bool othersBelow = markedByOthers(fd, markBase, own - markBase);
        const bool marked
                = othersBelow || markedByOthers(fd, own + 1, markBase + markRange - own - 1);
        const std::optional<Holder> holder
                = marked ? std::nullopt : holderOfAnotherFolder(fd, lockFolder);
        if (!marked && !holder)
            break;
        if (look > 0) {
            ::close(fd);
            throw DbError(marked ? refusal(databasePath, lockFolder)
                                 : holderRefusal(databasePath, lockFolder, *holder));
        }
        // Two starting at once see each other, and an engine of this folder holds the file a
        // moment before its lock folder's files: let go and look once more a little later. Of two
        // marks, the lower looks again first, so equal waits never refuse both.
        setMark(fd, own, F_UNLCK);
        QThread::msleep(!marked       ? QRandomGenerator::global()->bounded(50, 250)
                        : othersBelow ? QRandomGenerator::global()->bounded(150, 250)
                                      : QRandomGenerator::global()->bounded(50, 100));
    }
    m_fd = fd;
    m_path = databasePath;
#else
    Q_UNUSED(databasePath);
    Q_UNUSED(lockFolder);
#endif
}

bool LockFolderClaim::isOf(const QString &path) const
{
#ifdef Q_OS_LINUX
    struct stat held = {};
    struct stat named = {};
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0
           && ::stat(QFile::encodeName(path).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
#else
    Q_UNUSED(path);
    return false;
#endif
}

bool LockFolderClaim::fileReplaced() const
{
    return m_fd >= 0 && !isOf(m_path);
}

LockFolderClaim::~LockFolderClaim()
{
    release();
}

LockFolderClaim::LockFolderClaim(LockFolderClaim &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{}

LockFolderClaim &LockFolderClaim::operator=(LockFolderClaim &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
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
