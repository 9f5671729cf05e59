// A transaction start and commit, as every save makes them, with the look at the database file at
// each (deleted or replaced, or opened by an engine of another lock folder) against the same start
// and commit through the Firebird API, one after the other on one connection.
#include "bench/benchdb.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"

#include <ibase.h>

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace fb;

namespace {

constexpr int Rounds = 200;

void BM_TransactionStartCommit(benchmark::State &state)
{
    using namespace Firebird;
    static const QString path = bench::database(
            "transactions", 1, [](core::TMainFormDati &) {}, bench::Schema::Empty);
    Database db(ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction looked(db);
    // The shared transaction's parameters, as Transaction::start gives them.
    const unsigned char tpb[] = {isc_tpb_version3,
                                 isc_tpb_write,
                                 isc_tpb_read_committed,
                                 isc_tpb_rec_version,
                                 isc_tpb_nowait};
    QElapsedTimer timer;
    double raw = 0;
    double withLook = 0;
    for (auto _ : state) {
        for (int i = 0; i < Rounds; ++i) {
            timer.start();
            {
                detail::Status st;
                ITransaction *t = db.attachment()->startTransaction(&st, sizeof tpb, tpb);
                t->commit(&st);
            }
            raw += double(timer.nsecsElapsed()) / 1e9;
            timer.start();
            looked.start();
            looked.commit();
            withLook += double(timer.nsecsElapsed()) / 1e9;
        }
    }
    const double runs = double(state.iterations()) * Rounds;
    bench::printRatio(state,
                      "time_per_raw",
                      {QStringLiteral("transaction start + commit"),
                       QStringLiteral("without the look"),
                       raw / runs,
                       QStringLiteral("with it"),
                       withLook / runs,
                       1.05,
                       3});
}
BENCHMARK(BM_TransactionStartCommit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
