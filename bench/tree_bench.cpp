// Filling the services catalogue's group tree (2,000 groups in nine levels) against the raw fetch
// of the same rows through the Firebird API, the floor any client stands on.
#include "bench/benchdb.h"
#include "core/procs/treeprocs.h"
#include "core/session/mainformdati.h"
#include "core/ui/treenodes.h"
#include "reference/services/servicestore.h"
#include "tests/support/sqltestdoor.h"

#include <QElapsedTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int Groups = 2000;
constexpr int Levels = 9;
const char Select[] = "SELECT GNOS, ISPARENT, ISN FROM N_PRGRUPA ORDER BY ISPARENT, GNOS";

void fillGroups(core::TMainFormDati &s)
{
    bench::execBlock(s.CORVANTIS_DB,
                     fb::Sql("CREATE TABLE N_PRGRUPA (ISN INTEGER NOT NULL PRIMARY"
                             " KEY, ISPARENT INTEGER, GNOS VARCHAR(250) NOT NULL)"));
    // Level L holds groups L*per+1 .. (L+1)*per; each group's parent is one of the level
    // above, spread so that every level has many parents.
    const int per = (Groups + Levels - 1) / Levels;
    bench::execBlock(
            s.CORVANTIS_DB,
            fb::SqlTestDoor::of(
                    QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE L INTEGER;"
                                   " BEGIN WHILE (I <= %1) DO BEGIN L = (I - 1) / %2;"
                                   " INSERT INTO N_PRGRUPA VALUES (:I, IIF(:L = 0, 0,"
                                   " (:L - 1) * %2 + 1 + MOD(:I * 7919, %2)),"
                                   " 'Pakalpojumu grupa ' || MOD(:I * 37, 1009) || ' ēšž');"
                                   " I = I + 1; END END")
                            .arg(Groups)
                            .arg(per)));
}

QString databasePath()
{
    static const QString path = bench::database("groups", 1, fillGroups, bench::Schema::Empty);
    return path;
}

double rawSeconds = 0;

void BM_TreeRawFetch(benchmark::State &state)
{
    bench::ReadOnly c(databasePath());
    rawSeconds = bench::rawFetchSeconds(state, c, QByteArray(Select), nullptr);
    state.counters["rows"] = Groups;
}
BENCHMARK(BM_TreeRawFetch)->Unit(benchmark::kMillisecond)->Iterations(20);

// fill into a new tree each run, against the raw fetch: the nodes (and levels) of the last tree.
template<typename Fill>
void fillAgainstRaw(benchmark::State &state, double rawSeconds, bool countLevels, Fill fill)
{
    bench::ensureApplication();
    core::TMainFormDati session;
    session.CORVANTIS_DB.setPath(databasePath());
    session.CORVANTIS_DB.connect();
    QElapsedTimer timer;
    double total = 0;
    int nodes = 0;
    int levels = 0;
    for (auto _ : state) {
        QTreeWidget tree;
        timer.start();
        fill(session, tree);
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
    if (countLevels)
        state.counters["levels"] = levels;
    state.counters["time_per_raw"]
            = rawSeconds > 0 ? total / double(state.iterations()) / rawSeconds : 0;
}

void BM_FillTreeFromTable(benchmark::State &state)
{
    fillAgainstRaw(state, rawSeconds, true, [](core::TMainFormDati &session, QTreeWidget &tree) {
        core::addTreeNodes(
                &tree,
                0,
                core::FillTreeFromTable(
                        session, QStringLiteral("N_PRGRUPA"), 0, 0, core::nodeKeys(&tree)));
    });
}
BENCHMARK(BM_FillTreeFromTable)->Unit(benchmark::kMillisecond)->Iterations(20);

// The services catalogue's own fill: its level-by-level UNION statement, raw and into the tree.
double unionRawSeconds = 0;

void BM_ServiceTreeRawFetch(benchmark::State &state)
{
    bench::ReadOnly c(databasePath());
    unionRawSeconds
            = bench::rawFetchSeconds(state, c, reference::groupTreeSql().text().toUtf8(), nullptr);
}
BENCHMARK(BM_ServiceTreeRawFetch)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor: at most 2.
void BM_FillServiceGroupTree(benchmark::State &state)
{
    fillAgainstRaw(
            state, unionRawSeconds, false, [](core::TMainFormDati &session, QTreeWidget &tree) {
                core::addTreeNodes(&tree, 0, reference::serviceGroupTree(session, {}));
            });
}
BENCHMARK(BM_FillServiceGroupTree)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
