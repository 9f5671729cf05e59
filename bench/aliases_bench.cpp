// The alias of a databases.conf line of many macros turned into its file, as before every open:
// the time grows with the line's length, not with its square.
#include "platform/fb/aliases.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_AliasOfManyMacros(benchmark::State &state)
{
    QTemporaryDir dir;
    // Each $(this) a short folder, so that the line stays within a value's bound.
    const QString folder = dir.path();
    QFile conf(folder + QStringLiteral("/databases.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        state.SkipWithError("no databases.conf");
    conf.write("birojs = /" + QByteArray("$(install)").repeated(state.range(0)) + "/a.fdb\n");
    conf.close();
    fb::EngineNaming naming;
    naming.databasesConf = conf.fileName();
    naming.install = QStringLiteral("d");
    for (auto _ : state)
        benchmark::DoNotOptimize(fb::engineFileFor(QStringLiteral("birojs"), naming));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_AliasOfManyMacros)
        ->RangeMultiplier(4)
        ->Range(1024, 16384)
        ->Unit(benchmark::kMillisecond)
        ->Complexity();
