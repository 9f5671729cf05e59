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
                               const QStringList &launcher)
{
    m_process.setProcessEnvironment(environment);
    const QStringList command = launcher
                                + QStringList{QStringLiteral(CORVANTIS_FBWORKER),
                                              path,
                                              QString::number(who),
                                              QString::number(rows)};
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
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(30000))
            return false;
    }
    return m_process.readLine().trimmed() == "ready";
}

void DatabaseWorker::go()
{
    m_process.write("go\n");
}

int DatabaseWorker::finish(QString *errors)
{
    m_process.closeWriteChannel();
    m_process.waitForFinished(120000);
    if (errors)
        *errors = QString::fromUtf8(m_process.readAllStandardError());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void createWorkerTable(const QString &path)
{
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    fb::Transaction t(db);
    t.executeImmediate(fb::Sql("CREATE TABLE T (ID INTEGER, WHO INTEGER)"));
    t.commit();
}

} // namespace testsupport
