#include "core/procs/indexstatistics.h"

#include "core/procs/logging.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

#include <QElapsedTimer>
#include <QStringList>

namespace core {

namespace {

// The database's own tables, views left out.
QList<fb::Sql> ownTables(fb::Transaction &t)
{
    QStringList names;
    fb::Query q(t,
                "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
    for (const fb::Query &row : q.rows())
        names << row.field(0).asString();
    QList<fb::Sql> tables;
    for (const QString &name : std::as_const(names))
        if (const std::optional<fb::Sql> table = fb::Sql::table(t, name))
            tables << *table;
    return tables;
}

} // namespace

bool refreshIndexStatistics(fb::Database &db,
                            const QList<fb::Sql> &tables,
                            const std::function<void()> &beforeCommit)
{
    QElapsedTimer timer;
    timer.start();
    int indexes = 0;
    try {
        fb::Transaction t(db);
        t.start();
        for (const fb::Sql &name : tables) {
            const std::optional<fb::Sql> table = fb::Sql::table(t, name.text());
            if (!table)
                continue;
            for (const fb::Sql &index : fb::Sql::indexes(t, *table)) {
                t.executeImmediate("SET STATISTICS INDEX " + index);
                ++indexes;
            }
        }
        if (beforeCommit)
            beforeCommit();
        t.commit();
    } catch (const std::exception &e) {
        // The plans keep the statistics they had until the next refresh.
        qCWarning(lcStatistics) << "index statistics not refreshed:" << e.what();
        return false;
    }
    qCDebug(lcStatistics) << "statistics of" << indexes << "indexes refreshed in" << timer.elapsed()
                          << "ms";
    return true;
}

bool refreshAfterWrite(TMainFormDati &session, int rowsWritten, const QList<fb::Sql> &tables)
{
    if (rowsWritten < ManyWrittenRows)
        return false;
    return refreshIndexStatistics(session.CORVANTIS_DB, tables);
}

bool refreshStatisticsOfTheDay(TMainFormDati &session, const QDate &today)
{
    QList<fb::Sql> tables;
    try {
        // The day's row is inserted and committed at once, before the work, in a table of its own
        // that holds no other work up; without waiting, so another workstation's row of the same
        // day, committed or not, fails the insert at once.
        fb::Transaction t(session.CORVANTIS_DB, fb::TransactionParams::shared());
        t.start();
        fb::Query done(t, "SELECT COUNT(*) FROM O_STATISTIKAS_DIENAS WHERE DIENA>=:DIENA");
        done.setParam(QStringLiteral("DIENA"), today);
        if (done.scalar().toInt() > 0) {
            t.rollback();
            return false;
        }
        fb::Query(t, "INSERT INTO O_STATISTIKAS_DIENAS (DIENA) VALUES (:DIENA)")
                .exec({{QStringLiteral("DIENA"), today}});
        tables = ownTables(t);
        t.commit();
    } catch (const std::exception &e) {
        // Another workstation marking the same day at once (that one refreshes), or a lost
        // connection: asked again later.
        qCWarning(lcStatistics) << "day of the statistics not marked:" << e.what();
        return false;
    }
    return refreshIndexStatistics(session.CORVANTIS_DB, tables);
}

} // namespace core
