#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace fb {

// Firebird's embedded engine keeps the locks of a database file in a lock folder (FIREBIRD_LOCK,
// else /tmp/firebird). Two processes that open one file through different folders do not see
// each other's locks and corrupt it. Each process therefore marks the file it opens with its
// folder (a lock on a byte range of the file, far past its end, that Firebird never uses), and a
// process of another folder is refused before it opens the file. An engine that takes no mark (a
// Firebird server in Classic or SuperClassic mode, gbak started by hand) is known by the locks it
// holds: on the file, and on the files of its lock folder. Those are read from /proc/locks; where
// it cannot show every process's locks (unreadable, or the program in a PID namespace of its own)
// nothing is opened directly.

// The folder the engine uses with this value of FIREBIRD_LOCK, as a canonical path.
QString lockFolderFor(const QString &firebirdLock);

// The folder of this process's own engine: FIREBIRD_LOCK as it stood when the engine started.
// The variable is set to that folder, so that the engine and the programs started from here use
// the very folder the checks compare.
QString engineLockFolder();

// The mark of one lock folder on one database file, held while it lives. A path that is no local
// file (a server's database, a file still to be made) is not marked.
class LockFolderClaim
{
public:
    LockFolderClaim() = default;
    // Throws DbError, with what to do, when a process of another folder has the file open, or when
    // the locks of other processes cannot be seen.
    LockFolderClaim(const QString &databasePath, const QString &lockFolder);
    ~LockFolderClaim();
    LockFolderClaim(LockFolderClaim &&other) noexcept;
    LockFolderClaim &operator=(LockFolderClaim &&other) noexcept;
    LockFolderClaim(const LockFolderClaim &) = delete;
    LockFolderClaim &operator=(const LockFolderClaim &) = delete;

    bool held() const { return m_fd >= 0; }
    void release() noexcept;
    // Whether the claim holds the file that `path` names now.
    bool isOf(const QString &path) const;
    // The file was deleted, or another put in its place (a backup restored over it), since the
    // claim was made.
    bool fileReplaced() const;
    // What to say when an engine of another folder has opened the file since the claim was made
    // (a Firebird server started after the program), or its locks can no longer be read; empty
    // while neither.
    QString openedByAnotherFolder() const;

private:
    int m_fd = -1;
    int m_notify = -1; // inotify of the file's opens; without it, every look reads the locks
    mutable qint64 m_lookUntil = 0;
    QString m_path;
    QString m_lockFolder;
    // The files of the lock folder as last listed (device and inode), so a look lists it only
    // when an engine on the file holds none of them.
    mutable std::vector<std::pair<quint64, quint64>> m_folderFiles;
};

// The refusal, with the way through the server, when a Firebird server holds the file for itself
// alone (Super mode, where the engine refuses any other process); empty when no server does.
QString serverHoldingAlone(const QString &databasePath);

// The refusal when the engine opened a file whose name it does not tell (an alias of
// databases.conf to a path of 255 bytes or more): it cannot be checked.
QString unnamedFileRefusal(const QString &databasePath);

} // namespace fb
