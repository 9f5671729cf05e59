/*
 * Runs the fbworker helper as a child process and talks to it over its standard streams. The
 * worker's first output line should be "ready"; a "go" line on its input starts its inserts;
 * closing its input lets it end. The calls go in the order ready(), go(), finish(). The destructor
 * also closes the input, and it kills a worker that is still running after a minute.
 */
#include "tests/support/dbworker.h"

#include "platform/fb/database.h"

namespace testsupport {

QProcessEnvironment withLockFolder(const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), folder);
    return env;
}

DatabaseWorker::DatabaseWorker(const QString &path, const QString &lockFolder, int who, int rows)
    : DatabaseWorker(path, withLockFolder(lockFolder), who, rows)
{}

DatabaseWorker::DatabaseWorker(const QString &path,
                               const QProcessEnvironment &environment,
                               int who,
                               int rows,
                               const QStringList &launcher,
                               Mode mode)
{
    m_process.setProcessEnvironment(environment);
    const QString modeName = mode == Mode::EachRow      ? QStringLiteral("each")
                             : mode == Mode::KnockAgain ? QStringLiteral("knock")
                                                        : QStringLiteral("batches");
    // When a launcher is given, its program comes first; otherwise command.first() is the worker
    // itself.
    const QStringList command = launcher
                                + QStringList{QStringLiteral(CORVANTIS_FBWORKER),
                                              path,
                                              QString::number(who),
                                              QString::number(rows),
                                              modeName};
    m_process.start(command.first(), command.mid(1));
    m_process.waitForStarted(10000);
}

DatabaseWorker::~DatabaseWorker()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000))
        m_process.kill();
    m_process.waitForFinished(10000);
}

bool DatabaseWorker::ready()
{
    // A line may arrive in pieces, so this waits until a whole line is there. Thirty seconds with
    // nothing new, or the worker ending, gives false.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(30000))
            return false;
    }
    // Any first line other than "ready" also gives false.
    return m_process.readLine().trimmed() == "ready";
}

void DatabaseWorker::go()
{
    // Written now, not when this process next waits for the worker.
    m_process.write("go\n");
    m_process.waitForBytesWritten(10000);
}

int DatabaseWorker::finish(QString *errors)
{
    m_process.closeWriteChannel();
    m_process.waitForFinished(120000);
    if (errors)
        *errors = QString::fromUtf8(m_process.readAllStandardError());
    // A crash gives -1 instead of an exit code that means nothing.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void createWorkerTable(const QString &path)
{
    // Creates T over a connection with WIN1257_LV settings and commits it, so that a worker's own
    // connection can see the table.
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    fb::Transaction t(db);
    t.executeImmediate(fb::Sql("CREATE TABLE T (ID INTEGER, WHO INTEGER)"));
    t.commit();
}

} // namespace testsupport
