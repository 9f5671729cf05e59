#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <vector>

namespace testsupport {

// Workstations as programs of the tests' own (tests/tools), each saying "ready" once connected
// and then waiting for a line on its input, so that all can be told to go at the same moment.
class WorkerDesks
{
public:
    explicit WorkerDesks(QString program,
                         QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
        : m_program(std::move(program))
        , m_env(std::move(env))
    {}

    // Starts one more; empty when it started, else why not.
    QString start(const QStringList &arguments)
    {
        auto &p = m_desks.emplace_back(std::make_unique<QProcess>());
        p->setProcessEnvironment(m_env);
        p->start(m_program, arguments);
        return p->waitForStarted(10000) ? QString() : p->errorString();
    }

    // Waits for each one's "ready", then tells all to go; empty when all went, else why not.
    QString go()
    {
        for (auto &p : m_desks) {
            while (!p->canReadLine())
                if (!p->waitForReadyRead(30000))
                    return QString::fromLocal8Bit(p->readAllStandardError());
            const QByteArray line = p->readLine().trimmed();
            if (line != "ready")
                return QString::fromLocal8Bit(line + p->readAllStandardError());
        }
        for (auto &p : m_desks)
            p->write("go\n");
        // Written out now: a QProcess sends what it is given only when it is waited on.
        for (auto &p : m_desks)
            if (!p->waitForBytesWritten(10000))
                return p->errorString();
        return QString();
    }

    const std::vector<std::unique_ptr<QProcess>> &processes() const { return m_desks; }

private:
    QString m_program;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_desks;
};

// The next line a desk says, or why there is none.
inline QString nextLine(QProcess &desk)
{
    while (!desk.canReadLine())
        if (!desk.waitForReadyRead(60000))
            return QStringLiteral("(nothing: %1)").arg(desk.readAllStandardError().data());
    return QString::fromUtf8(desk.readLine()).trimmed();
}

// One desk started with `arguments` and killed once it says "holding": empty when it died so,
// else what went wrong.
inline QString killedWhenHolding(WorkerDesks &desks, const QStringList &arguments)
{
    if (const QString failed = desks.start(arguments); !failed.isEmpty())
        return failed;
    if (const QString failed = desks.go(); !failed.isEmpty())
        return failed;
    QProcess &desk = *desks.processes().back();
    if (const QString said = nextLine(desk); said != QStringLiteral("holding"))
        return said;
    desk.kill();
    return desk.waitForFinished(10000) ? QString() : QStringLiteral("the killed desk did not end");
}

// The desk holding what `waiting` waits for is killed: empty when `waiting` then ended well, else
// what went wrong; `msAfterDeath` is the time from the death to that end.
inline QString killHolderOf(QProcess &dying, QProcess &waiting, qint64 &msAfterDeath)
{
    dying.kill();
    if (!dying.waitForFinished(10000))
        return QStringLiteral("the killed desk did not end");
    QElapsedTimer sinceDeath;
    sinceDeath.start();
    if (!waiting.waitForFinished(120000))
        return QStringLiteral("the waiting desk did not end");
    msAfterDeath = sinceDeath.elapsed();
    if (waiting.exitCode() != 0)
        return QString::fromLocal8Bit(waiting.readAllStandardError());
    return QString();
}

} // namespace testsupport
