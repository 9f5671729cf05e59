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
        // The day is marked and committed at once, before the work: the row is the office's
        // settings row, which invoicing holds while it numbers.
        fb::Transaction t(session.CORVANTIS_DB);
        t.start();
        fb::Query mark(t,
                       "UPDATE N_ISI SET STATISTIKA_DIENA=:DIENA WHERE STATISTIKA_DIENA IS NULL"
                       " OR STATISTIKA_DIENA<:DIENA");
        mark.exec({{QStringLiteral("DIENA"), today}});
        if (mark.rowsAffected() == 0) {
            t.rollback();
            return false;
        }
        tables = ownTables(t);
        t.commit();
    } catch (const std::exception &e) {
        // Another workstation marking the day, or the settings row held by invoicing: asked
        // again later.
        qCWarning(lcStatistics) << "day of the statistics not marked:" << e.what();
        return false;
    }
    return refreshIndexStatistics(session.CORVANTIS_DB, tables);
}

} // namespace core
