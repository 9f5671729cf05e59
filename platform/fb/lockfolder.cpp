#include "platform/fb/lockfolder.h"

#include "platform/fb/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace fb {

namespace {

// How long after an open of the file is seen every look reads the locks (milliseconds).
constexpr qint64 lookAfterOpen = 2000;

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

// The way through the server, said wherever a direct open is refused for a server's sake.
QString serverAdvice(const QString &databasePath)
{
    return QStringLiteral(
                   "Strādājiet ar to caur serveri: datu bāzes ceļam priekšā norādiet servera "
                   "adresi, piemēram, 127.0.0.1:%1.")
            .arg(QDir::toNativeSeparators(databasePath));
}

// The open refused because the guard cannot see what it checks.
QString unseenRefusal(const QString &databasePath, const QString &why)
{
    return QStringLiteral(
                   "Nevar pārbaudīt, vai datu bāzi %1 nav atvērusi programma vai Firebird "
                   "serveris, kas lieto citu bloķēšanas mapi: %2. Ja šī programma to "
                   "atvērtu tieši, datu bāze varētu tikt sabojāta, tāpēc tā netiek atvērta. ")
                   .arg(QDir::toNativeSeparators(databasePath), why)
           + serverAdvice(databasePath);
}

#ifdef Q_OS_LINUX
struct Holder
{
    qint64 pid = 0;
    QString program;
    bool server = false;
};

Holder holderOf(qint64 pid)
{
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

QString holderRefusal(const QString &databasePath, const QString &lockFolder, const Holder &holder)
{
    if (holder.server)
        return QStringLiteral("Datu bāzi %1 ir atvēris Firebird serveris (process %2), kas lieto "
                              "citu bloķēšanas mapi. Ja šī programma to atvērtu tieši, datu bāze "
                              "tiktu sabojāta, tāpēc tā netiek atvērta. ")
                       .arg(QDir::toNativeSeparators(databasePath))
                       .arg(holder.pid)
               + serverAdvice(databasePath);
    return refusal(databasePath, lockFolder)
           + QStringLiteral(" Datu bāze ir atvērta procesā %1 (%2).")
                     .arg(holder.pid)
                     .arg(holder.program);
}

const QString stoppedWriting = QStringLiteral(
        "Lai datu bāze netiktu sabojāta, programma tajā vairs neraksta: tas, kas vēl nebija "
        "saglabāts (arī šī darbība), nav saglabāts. ");

// An engine of another folder found on the file the program already has open.
QString
laterHolderText(const QString &databasePath, const QString &lockFolder, const Holder &holder)
{
    const QString path = QDir::toNativeSeparators(databasePath);
    if (holder.server)
        return QStringLiteral("Datu bāzi %1 pa to laiku ir atvēris arī Firebird serveris (process "
                              "%2), kas lieto citu bloķēšanas mapi. ")
                       .arg(path)
                       .arg(holder.pid)
               + stoppedWriting + serverAdvice(databasePath);
    return QStringLiteral("Datu bāzi %1 pa to laiku ir atvērusi arī programma %2 (process %3), kas "
                          "lieto citu Firebird bloķēšanas mapi. ")
                   .arg(path, holder.program)
                   .arg(holder.pid)
           + stoppedWriting
           + QStringLiteral("Palaidiet visas programmas ar to pašu FIREBIRD_LOCK (šī programma "
                            "lieto %1) vai vairākiem lietotājiem izmantojiet Firebird serveri.")
                     .arg(QDir::toNativeSeparators(lockFolder));
}

using FileId = std::pair<quint64, quint64>; // device as stat gives it, inode

struct FileLock
{
    qint64 pid = 0; // -1 for a lock of an open file (OFDLCK), which belongs to no process
    FileId file;
    qint64 start = 0;
    bool flock = false;  // a whole-file lock, as Firebird's engines take on a database file
    bool shared = false; // READ; an engine in Super mode keeps the file to itself (WRITE)
    bool ofd = false;
};

FileId idOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// The locks of every process, as /proc/locks lists them
// ("1: FLOCK  ADVISORY  READ 4711 fe:00:1234 0 EOF"; a waiter's line has "->" after the number);
// nothing when it cannot be read. Looked at on every transaction start and commit, so read
// without a copy per line.
std::optional<std::vector<FileLock>> allFileLocks()
{
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    std::vector<FileLock> locks;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        std::string_view fields[7];
        int count = 0;
        while (count < 7) {
            const size_t at = line.find_first_not_of(' ');
            if (at == std::string_view::npos)
                break;
            line.remove_prefix(at);
            const size_t end = line.find(' ');
            fields[count++] = line.substr(0, end);
            line.remove_prefix(end == std::string_view::npos ? line.size() : end);
        }
        if (count < 7 || fields[1] == "->")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        long long pid = 0, start = 0;
        // "fe:00:1234": device numbers in hexadecimal, the inode in decimal.
        const char *id = fields[5].data();
        const char *idEnd = id + fields[5].size();
        const auto majorRead = std::from_chars(id, idEnd, major, 16);
        const auto minorRead = majorRead.ptr < idEnd && *majorRead.ptr == ':'
                                       ? std::from_chars(majorRead.ptr + 1, idEnd, minor, 16)
                                       : std::from_chars_result{idEnd, std::errc::invalid_argument};
        const auto inodeRead
                = minorRead.ec == std::errc() && minorRead.ptr < idEnd && *minorRead.ptr == ':'
                          ? std::from_chars(minorRead.ptr + 1, idEnd, inode)
                          : std::from_chars_result{idEnd, std::errc::invalid_argument};
        if (majorRead.ec != std::errc() || inodeRead.ec != std::errc()
            || std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), pid).ec
                       != std::errc()
            || std::from_chars(fields[6].data(), fields[6].data() + fields[6].size(), start).ec
                       != std::errc())
            continue;
        FileLock lock;
        lock.pid = pid;
        lock.file = {quint64(makedev(major, minor)), quint64(inode)};
        lock.start = start;
        lock.flock = fields[1] == "FLOCK";
        lock.ofd = fields[1] == "OFDLCK";
        lock.shared = fields[3] == "READ";
        locks.push_back(lock);
    }
    return locks;
}

// In a PID namespace of its own a process sees only the locks of the processes in it: the first
// namespace has this fixed number.
bool inFirstPidNamespace()
{
    static const bool first = [] {
        char link[64] = {};
        const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
        return length > 0 && std::string_view(link, size_t(length)) == "pid:[4026531836]";
    }();
    return first;
}

// Why the locks of other processes on the file cannot all be seen, or empty; `locks` is what was
// read while this process held its mark at `mark`.
QString
unseenLocks(const std::optional<std::vector<FileLock>> &locks, const FileId &file, qint64 mark)
{
    if (!locks)
        return QStringLiteral("/proc/locks nav nolasāms");
    if (!inFirstPidNamespace())
        return QStringLiteral("programma darbojas savā procesu nosaukumtelpā (PID namespace), kurā "
                              "citu procesu bloķējumi nav redzami");
    const bool markShown = std::any_of(locks->begin(), locks->end(), [&](const FileLock &lock) {
        return lock.ofd && lock.file == file && lock.start == mark;
    });
    if (!markShown)
        return QStringLiteral("/proc/locks nerāda pat šīs programmas bloķējumu");
    return {};
}

std::vector<FileId> folderFiles(const QString &lockFolder)
{
    std::vector<FileId> files;
    const QFileInfoList entries
            = QDir(lockFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        struct stat st = {};
        if (::stat(QFile::encodeName(entry.filePath()).constData(), &st) == 0)
            files.push_back(idOf(st));
    }
    return files;
}

// A process whose engine holds the file open but works with another lock folder: one that takes
// no mark (a Firebird server in Classic or SuperClassic mode, gbak or isql started by hand). An
// engine holds a lock on the files of its lock folder as long as it has a database open. An
// engine that holds the file for itself alone (Super mode) is left to the engine's own refusal.
// `known` are the folder's files as last listed; they are listed again when they do not account
// for an engine on the file.
std::optional<Holder> holderOfAnotherFolder(const FileId &file,
                                            const std::vector<FileLock> &locks,
                                            const QString &lockFolder,
                                            std::vector<FileId> &known,
                                            qint64 ownPid = 0)
{
    std::set<qint64> holders;
    for (const FileLock &lock : locks)
        if (lock.flock && lock.shared && lock.pid > 0 && lock.pid != ownPid && lock.file == file)
            holders.insert(lock.pid);
    const auto ofThisFolder = [&](qint64 pid) {
        return std::any_of(locks.begin(), locks.end(), [&](const FileLock &l) {
            return l.pid == pid && std::find(known.begin(), known.end(), l.file) != known.end();
        });
    };
    for (bool listed = false;; listed = true) {
        const auto other = std::find_if_not(holders.begin(), holders.end(), ofThisFolder);
        if (other == holders.end())
            return std::nullopt;
        if (listed)
            return holderOf(*other);
        known = folderFiles(lockFolder);
    }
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
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    const FileId file = idOf(st);
    // Every later open of the file, by any process, is told here: the locks are read again only
    // then. Watched before the first look, so nothing opened after it goes unseen.
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify >= 0
        && ::inotify_add_watch(notify, QFile::encodeName(databasePath).constData(), IN_OPEN) < 0) {
        ::close(notify);
        m_notify = -1;
    } else {
        m_notify = notify;
    }
    const qint64 own = markOffset(lockFolder);
    std::vector<FileId> known;
    for (int look = 0;; ++look) {
        // Marks are all shared: nothing ever waits for one.
        if (!setMark(fd, own, F_RDLCK)) {
            ::close(fd);
            release();
            return; // a file system without such locks: nothing to compare with
        }
        // Marked first, looked second: of two processes starting at once, at least one sees the
        // other.
        const bool othersBelow = markedByOthers(fd, markBase, own - markBase);
        const bool marked
                = othersBelow || markedByOthers(fd, own + 1, markBase + markRange - own - 1);
        const std::optional<std::vector<FileLock>> locks = allFileLocks();
        if (const QString unseen = unseenLocks(locks, file, own); !unseen.isEmpty()) {
            ::close(fd);
            release();
            throw DbError(unseenRefusal(databasePath, unseen));
        }
        const std::optional<Holder> holder
                = marked ? std::nullopt : holderOfAnotherFolder(file, *locks, lockFolder, known);
        if (!marked && !holder)
            break;
        if (look > 0) {
            ::close(fd);
            release();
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
    m_lockFolder = lockFolder;
    m_folderFiles = std::move(known);
#else
    Q_UNUSED(databasePath);
    Q_UNUSED(lockFolder);
#endif
}

QString LockFolderClaim::openedByAnotherFolder() const
{
#ifdef Q_OS_LINUX
    if (m_fd < 0)
        return {};
    if (m_notify >= 0) {
        bool opened = false;
        char events[4096];
        while (::read(m_notify, events, sizeof events) > 0)
            opened = true; // an overflow of the queue is an event too
        // An engine locks the file right after it opens it; one that has opened it is looked for
        // until two seconds after the open was seen.
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
        if (opened)
            m_lookUntil = now + lookAfterOpen;
        if (now > m_lookUntil)
            return {};
    }
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0)
        return {};
    // Other processes' marks are not looked at: one starting on another folder holds its mark a
    // moment before it sees this one's and lets go.
    const qint64 ownPid = m_lockFolder == engineLockFolder() ? qint64(::getpid()) : 0;
    for (int look = 0;; ++look) {
        const std::optional<std::vector<FileLock>> locks = allFileLocks();
        if (!locks)
            return QStringLiteral("Vairs nevar pārbaudīt, vai datu bāzi %1 nav atvērusi programma "
                                  "vai Firebird serveris, kas lieto citu bloķēšanas mapi: "
                                  "/proc/locks nav nolasāms. ")
                           .arg(QDir::toNativeSeparators(m_path))
                   + stoppedWriting + serverAdvice(m_path);
        const std::optional<Holder> holder
                = holderOfAnotherFolder(idOf(st), *locks, m_lockFolder, m_folderFiles, ownPid);
        if (!holder)
            return {};
        // An engine of this folder that is opening or closing the file holds it a moment without
        // the folder's files: only one that stays is another folder's.
        if (look == 4)
            return laterHolderText(m_path, m_lockFolder, *holder);
        QThread::msleep(100);
    }
#else
    return {};
#endif
}

QString serverHoldingAlone(const QString &databasePath)
{
#ifdef Q_OS_LINUX
    struct stat st = {};
    if (::stat(QFile::encodeName(databasePath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const std::optional<std::vector<FileLock>> locks = allFileLocks();
    if (!locks)
        return {};
    for (const FileLock &lock : *locks) {
        if (!lock.flock || lock.shared || lock.pid <= 0 || lock.file != idOf(st))
            continue;
        const Holder holder = holderOf(lock.pid);
        if (holder.server)
            return QStringLiteral("Datu bāzi %1 ir atvēris Firebird serveris (process %2). Kamēr "
                                  "tas to lieto, citas programmas to tieši atvērt nevar. ")
                           .arg(QDir::toNativeSeparators(databasePath))
                           .arg(holder.pid)
                   + serverAdvice(databasePath);
    }
    return {};
#else
    Q_UNUSED(databasePath);
    return {};
#endif
}

QString unnamedFileRefusal(const QString &databasePath)
{
    return unseenRefusal(databasePath,
                         QStringLiteral("Firebird nepasaka, kuru failu tas atvēra (piemēram, "
                                        "databases.conf aizstājvārds norāda uz 255 vai vairāk "
                                        "baitu garu ceļu)"));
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
    , m_notify(std::exchange(other.m_notify, -1))
    , m_lookUntil(other.m_lookUntil)
    , m_path(std::move(other.m_path))
    , m_lockFolder(std::move(other.m_lockFolder))
    , m_folderFiles(std::move(other.m_folderFiles))
{}

LockFolderClaim &LockFolderClaim::operator=(LockFolderClaim &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_notify = std::exchange(other.m_notify, -1);
        m_lookUntil = other.m_lookUntil;
        m_path = std::move(other.m_path);
        m_lockFolder = std::move(other.m_lockFolder);
        m_folderFiles = std::move(other.m_folderFiles);
    }
    return *this;
}

void LockFolderClaim::release() noexcept
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_notify >= 0)
        ::close(m_notify);
#endif
    m_fd = -1;
    m_notify = -1;
}

} // namespace fb
