#pragma once

#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <utility>

namespace bench {

enum class Schema { Main, Empty };

// The database corvantis-bench-<name>-v<version>.fdb in the temp folder, made once: created (with
// the program's tables, or empty), filled by fill through the session's connection under a
// passing name and renamed when full, so a run stopped half-way leaves nothing the next run would
// take. A new fill wants a new version.
QString database(const char *name,
                 int version,
                 const std::function<void(core::TMainFormDati &)> &fill,
                 Schema schema = Schema::Main);

// Runs one statement (an EXECUTE BLOCK, its local variables not taken for parameters) and commits.
void execBlock(fb::Database &db, const fb::Sql &sql);

// A writable copy of a made database under the temp folder's name, for a run that changes it.
QString freshCopy(const QString &made, const char *name);

// The QApplication the windows need, offscreen.
void ensureApplication();

// A session on the database at path, the program's global one while it lives, with the
// registry in a file of the bench's own (removed first where the bench wants no saved state).
class WindowSession
{
public:
    enum class Registry { Keep, Fresh };
    WindowSession(const QString &path, const char *registryName, Registry registry);
    ~WindowSession();
    WindowSession(const WindowSession &) = delete;
    WindowSession &operator=(const WindowSession &) = delete;

    core::TMainFormDati session;

private:
    core::TMainFormDati *m_former = nullptr;
};

// A read-only connection for the raw baselines.
struct ReadOnly
{
    explicit ReadOnly(const QString &path);
    fb::Database db;
    fb::Transaction t;
};

// The rows of sql fetched raw through the Firebird API each run; the mean seconds of a run.
double rawFetchSeconds(benchmark::State &state, ReadOnly &c, const QByteArray &sql, int *rows);

// What a grid reads to show its first screen of rows.
void readFirstScreen(const QAbstractItemModel &model);

// The mean seconds of step over the state's runs.
template<typename Step>
double meanSeconds(benchmark::State &state, Step &&step)
{
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        step();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    return total / double(state.iterations());
}

// The mean seconds of step(session) over the state's runs, each on a session on a new copy that
// copy() makes; the copying and connecting are not timed.
template<typename Copy, typename Step>
double meanSecondsOnCopies(benchmark::State &state, Copy &&copy, Step &&step)
{
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core::TMainFormDati session;
        session.CORVANTIS_DB.setPath(copy());
        session.CORVANTIS_DB.connect();
        state.ResumeTiming();
        timer.start();
        step(session);
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    return total / double(state.iterations());
}

// One line of a measurement against its baseline, as each bench prints it:
// "<subject>: <baseline> B ms, <measured> M ms, ratio R (limit L)<tail>".
struct Ratio
{
    Ratio(QString subject,
          QString baseline,
          double baselineSeconds,
          QString measured, // may be empty
          double seconds,
          double limit,
          int decimals = 1,
          QString tail = QString())
        : subject(std::move(subject))
        , baseline(std::move(baseline))
        , baselineSeconds(baselineSeconds)
        , measured(std::move(measured))
        , seconds(seconds)
        , limit(limit)
        , decimals(decimals)
        , tail(std::move(tail))
    {}
    QString subject;
    QString baseline;
    double baselineSeconds;
    QString measured;
    double seconds;
    double limit;
    int decimals;
    QString tail;
};

// The invoices' totals come from their lines; a fill that writes the totals directly turns the
// trigger off first.
void writeTotalsDirectly(fb::Database &db);

// Sets state's counter to seconds over the baseline's (0 without a baseline), prints the line on
// standard error (standard output is the benchmark's own, JSON with --benchmark_format=json)
// and returns the ratio.
double printRatio(benchmark::State &state, const char *counter, const Ratio &r);

// The raw fetch of a list's select through the Firebird API on a read-only connection, the
// baseline a list window is timed against.
class RawFetch
{
public:
    RawFetch(const QString &path, QByteArray sql);
    // One fetch of every row; its seconds.
    double operator()();

private:
    ReadOnly m_connection;
    QByteArray m_sql;
};

// A list window's step, its grid's first screen read, timed against the raw fetch of the same
// rows run beside each step (so both see the same state of the machine); prints
// "<list> <rows>[, <what>]: raw fetch B ms, [<measured> ]M ms, ratio R (limit L)".
template<typename Step>
void listAgainstRaw(benchmark::State &state,
                    const QAbstractItemModel &model,
                    const QString &list,
                    const QString &what,
                    const QString &measured,
                    RawFetch &raw,
                    double limit,
                    Step &&step)
{
    QElapsedTimer timer;
    double rawSeconds = 0, seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rawSeconds += raw();
        state.ResumeTiming();
        timer.start();
        step();
        readFirstScreen(model);
        benchmark::DoNotOptimize(model.rowCount());
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["rows"] = model.rowCount();
    QString subject = list + QLatin1Char(' ') + QString::number(model.rowCount());
    if (!what.isEmpty())
        subject += QStringLiteral(", ") + what;
    printRatio(state,
               "time_per_raw",
               {subject,
                QStringLiteral("raw fetch"),
                rawSeconds / double(state.iterations()),
                measured,
                seconds / double(state.iterations()),
                limit});
}

} // namespace bench
