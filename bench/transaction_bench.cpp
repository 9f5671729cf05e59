// A transaction start and commit with the look at the database file the program makes at each
// (opened by an engine of another lock folder since), against the same start and commit with only
// the check for a replaced file it made before, side by side on one connection. The program's own
// start and commit, whose look is the same, is shown against the bare API beside them.
#include "bench/benchdb.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"
#include "platform/fb/lockfolder.h"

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
    // A claim of its own on the same file: the looks are the very ones each start and commit makes.
    const LockFolderClaim claim(path, engineLockFolder());
    QElapsedTimer timer;
    std::vector<double> withoutLook;
    std::vector<double> withLook;
    std::vector<double> program;
    const auto rawCycle = [&] {
        detail::Status st;
        ITransaction *t = db.attachment()->startTransaction(&st, sizeof tpb, tpb);
        t->commit(&st);
    };
    const auto cycleWithoutLook = [&] {
        benchmark::DoNotOptimize(claim.fileReplaced());
        rawCycle();
        benchmark::DoNotOptimize(claim.fileReplaced());
    };
    const auto cycleWithLook = [&] {
        benchmark::DoNotOptimize(claim.fileReplaced());
        benchmark::DoNotOptimize(claim.openedByAnotherFolder());
        rawCycle();
        benchmark::DoNotOptimize(claim.fileReplaced());
        benchmark::DoNotOptimize(claim.openedByAnotherFolder());
    };
    const auto programCycle = [&] {
        looked.start();
        looked.commit();
    };
    const auto timed = [&timer](auto &&cycle, std::vector<double> &into) {
        timer.start();
        cycle();
        into.push_back(double(timer.nsecsElapsed()) / 1e9);
    };
    for (auto _ : state) {
        // The order turns every round: a commit's flush leaves the disk busy for the next.
        for (int i = 0; i < Rounds; ++i) {
            switch (i % 3) {
            case 0:
                timed(cycleWithoutLook, withoutLook);
                timed(cycleWithLook, withLook);
                timed(programCycle, program);
                break;
            case 1:
                timed(cycleWithLook, withLook);
                timed(programCycle, program);
                timed(cycleWithoutLook, withoutLook);
                break;
            default:
                timed(programCycle, program);
                timed(cycleWithoutLook, withoutLook);
                timed(cycleWithLook, withLook);
                break;
            }
        }
    }
    // Medians: a flush now and then waits for the other programs' writes to the disk.
    bench::printRatio(state,
                      "program_per_bare",
                      {QStringLiteral("the program's transaction start + commit (median)"),
                       QStringLiteral("bare API, the replaced-file check only"),
                       median(withoutLook),
                       QStringLiteral("the program's"),
                       median(program),
                       0,
                       3});
    bench::printRatio(state,
                      "with_look_per_without",
                      {QStringLiteral("transaction start + commit (median)"),
                       QStringLiteral("without the look"),
                       median(withoutLook),
                       QStringLiteral("with it"),
                       median(withLook),
                       1.05,
                       3});
}
BENCHMARK(BM_TransactionStartCommit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
