#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// A second process on a database file (tests/tools/fbworker) with a lock folder of its own:
// it connects, waits for go(), then inserts `rows` rows (ID, WHO) into the table T.
class DatabaseWorker
{
public:
    enum class Mode {
        Batches,    // commits of 50; the first failure ends it
        EachRow,    // a transaction a row; finish() fails when any failed, and says how many
        KnockAgain, // ready at once; after go(), opens the path again and again until it gets
                    // in or finish(), which says how often it was refused
    };

    DatabaseWorker(const QString &path, const QString &lockFolder, int who, int rows);
    // With an environment of its own; started through `launcher` (a program and its arguments,
    // "unshare --pid ...") when one is given.
    DatabaseWorker(const QString &path,
                   const QProcessEnvironment &environment,
                   int who,
                   int rows,
                   const QStringList &launcher = {},
                   Mode mode = Mode::Batches);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // True once it has the database open; false when it ended without.
    bool ready();
    void go();
    // Its exit code once it ended (-1 for a crash), its error output in `errors`.
    int finish(QString *errors = nullptr);

private:
    QProcess m_process;
};

// The environment of this process with FIREBIRD_LOCK set to `folder`.
QProcessEnvironment withLockFolder(const QString &folder);

// Makes the table T the worker fills.
void createWorkerTable(const QString &path);

} // namespace testsupport
