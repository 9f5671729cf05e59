// Filling the services catalogue's group tree (2,000 groups in nine levels) against the raw fetch
// of the same rows through the Firebird API, the floor any client stands on.
#include "bench/rawfetch.h"
#include "core/procs/treeprocs.h"
#include "core/session/mainformdati.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"
#include "reference/services/servicecatalogue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace fb;

namespace {

constexpr int Groups = 2000;
constexpr int Levels = 9;
const char Select[] = "SELECT GNOS, ISPARENT, ISN FROM N_PRGRUPA ORDER BY ISPARENT, GNOS";

QString databasePath()
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("corvantis-bench-groups-v1.fdb"));
        if (QFile::exists(p))
            return p;
        // Made under another name and renamed when full, so a failed run leaves no half file.
        const QString making = p + QStringLiteral(".new");
        QFile::remove(making);
        Database db(ConnectionParams::withSettings(making, QStringLiteral("WIN1257_LV")));
        db.create();
        Transaction t(db);
        t.executeImmediate(QStringLiteral("CREATE TABLE N_PRGRUPA (ISN INTEGER NOT NULL PRIMARY"
                                          " KEY, ISPARENT INTEGER, GNOS VARCHAR(250) NOT NULL)"));
        t.commit();
        // Level L holds groups L*per+1 .. (L+1)*per; each group's parent is one of the level
        // above, spread so that every level has many parents.
        const int per = (Groups + Levels - 1) / Levels;
        Query fill(t,
                   QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE L INTEGER;"
                                  " BEGIN WHILE (I <= %1) DO BEGIN L = (I - 1) / %2;"
                                  " INSERT INTO N_PRGRUPA VALUES (:I, IIF(:L = 0, 0,"
                                  " (:L - 1) * %2 + 1 + MOD(:I * 7919, %2)),"
                                  " 'Pakalpojumu grupa ' || MOD(:I * 37, 1009) || ' ēšž');"
                                  " I = I + 1; END END")
                           .arg(Groups)
                           .arg(per));
        fill.setParamCheck(false);
        fill.setSql(fill.sql());
        fill.exec();
        t.commit();
        db.disconnect();
        QFile::rename(making, p);
        return p;
    }();
    return path;
}

void ensureApplication()
{
    static std::unique_ptr<QApplication> app;
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "corvantis-bench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}

double rawSeconds = 0;

void BM_TreeRawFetch(benchmark::State &state)
{
    Database db(ConnectionParams::withSettings(databasePath(), QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db, TransactionParams::readOnlyCommitted());
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        const int rows = bench::rawFetch(
                db,
                t,
                Select,
                [](Firebird::IMessageMetadata &, detail::Status &, const unsigned char *) {});
        benchmark::DoNotOptimize(rows);
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    rawSeconds = total / double(state.iterations());
    state.counters["rows"] = Groups;
}
BENCHMARK(BM_TreeRawFetch)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FillTreeFromTable(benchmark::State &state)
{
    ensureApplication();
    TMainFormDati session;
    session.CORVANTIS_DB.setPath(databasePath());
    session.CORVANTIS_DB.connect();
    QElapsedTimer timer;
    double total = 0;
    int nodes = 0;
    int levels = 0;
    for (auto _ : state) {
        QTreeWidget tree;
        timer.start();
        FillTreeFromTable(session, QStringLiteral("N_PRGRUPA"), &tree, 0, 0);
        total += double(timer.nsecsElapsed()) / 1e9;
        nodes = 0;
        levels = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            ++nodes;
            int depth = 1;
            for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                ++depth;
            levels = std::max(levels, depth);
        }
    }
    state.counters["nodes"] = nodes;
    state.counters["levels"] = levels;
    state.counters["time_per_raw"]
            = rawSeconds > 0 ? total / double(state.iterations()) / rawSeconds : 0;
}
BENCHMARK(BM_FillTreeFromTable)->Unit(benchmark::kMillisecond)->Iterations(20);

// The services catalogue's own fill: its level-by-level UNION statement, raw and into the tree.
double unionRawSeconds = 0;

void BM_ServiceTreeRawFetch(benchmark::State &state)
{
    Database db(ConnectionParams::withSettings(databasePath(), QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db, TransactionParams::readOnlyCommitted());
    const QByteArray sql = reference::GroupTreeSql().toUtf8();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        const int rows = bench::rawFetch(
                db,
                t,
                sql.constData(),
                [](Firebird::IMessageMetadata &, detail::Status &, const unsigned char *) {});
        benchmark::DoNotOptimize(rows);
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    unionRawSeconds = total / double(state.iterations());
}
BENCHMARK(BM_ServiceTreeRawFetch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FillServiceGroupTree(benchmark::State &state)
{
    ensureApplication();
    TMainFormDati session;
    session.CORVANTIS_DB.setPath(databasePath());
    session.CORVANTIS_DB.connect();
    QElapsedTimer timer;
    double total = 0;
    int nodes = 0;
    for (auto _ : state) {
        QTreeWidget tree;
        timer.start();
        reference::FillServiceGroupTree(session, &tree, {});
        total += double(timer.nsecsElapsed()) / 1e9;
        nodes = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++nodes;
    }
    state.counters["nodes"] = nodes;
    // The floor: at most 2.
    state.counters["time_per_raw"]
            = unionRawSeconds > 0 ? total / double(state.iterations()) / unionRawSeconds : 0;
}
BENCHMARK(BM_FillServiceGroupTree)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
