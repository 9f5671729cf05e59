// A transaction start and commit, as every save makes them, with the look at the database file at
// each (deleted or replaced, or opened by an engine of another lock folder) against the same start
// and commit through the Firebird API, one after the other on one connection.
#include "bench/benchdb.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"

#include <ibase.h>

#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace fb;

namespace {

constexpr int Rounds = 200;

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_TransactionStartCommit(benchmark::State &state)
{
    using namespace Firebird;
    static const QString path = bench::database(
            "transactions", 1, [](core::TMainFormDati &) {}, bench::Schema::Empty);
    Database db(ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction looked(db);
    // For two seconds after any open of the file (this connection's own too) every look reads the
    // locks in full; what is measured is every start and commit after that.
    looked.start();
    looked.commit();
    QThread::msleep(2500);
    // The shared transaction's parameters, as Transaction::start gives them.
    const unsigned char tpb[] = {isc_tpb_version3,
                                 isc_tpb_write,
                                 isc_tpb_read_committed,
                                 isc_tpb_rec_version,
                                 isc_tpb_nowait};
    QElapsedTimer timer;
    std::vector<double> raw;
    std::vector<double> withLook;
    const auto rawCycle = [&] {
        detail::Status st;
        ITransaction *t = db.attachment()->startTransaction(&st, sizeof tpb, tpb);
        t->commit(&st);
    };
    const auto lookedCycle = [&] {
        looked.start();
        looked.commit();
    };
    const auto timed = [&timer](auto &&cycle) {
        timer.start();
        cycle();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    for (auto _ : state) {
        // Each goes first in every other round: a commit's flush leaves the disk busy for the next.
        for (int i = 0; i < Rounds; ++i) {
            if (i % 2 == 0) {
                raw.push_back(timed(rawCycle));
                withLook.push_back(timed(lookedCycle));
            } else {
                withLook.push_back(timed(lookedCycle));
                raw.push_back(timed(rawCycle));
            }
        }
    }
    // Medians: a flush now and then waits for the other programs' writes to the disk.
    bench::printRatio(state,
                      "time_per_raw",
                      {QStringLiteral("transaction start + commit (median)"),
                       QStringLiteral("without the look"),
                       median(raw),
                       QStringLiteral("with it"),
                       median(withLook),
                       1.05,
                       3});
}
BENCHMARK(BM_TransactionStartCommit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
