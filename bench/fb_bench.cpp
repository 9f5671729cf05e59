// Opening a 100,000-row journal-like list: the dataset and its grid model against the raw fetch
// through the Firebird API (nothing decoded: the limit any client can reach) and against isql-fb.
#include "bench/benchdb.h"
#include "bench/rawfetch.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"
#include "platform/fb/datasetmodel.h"
#include "tests/support/sqltestdoor.h"

#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace fb;

namespace {

// Rows is the loop bound of the fill block and is also reported as the rows counter; nothing
// checks it against the number of rows actually fetched.
constexpr int Rows = 100000;
// The ten columns are in table order, so APRAKSTS is column index 9, the one whose length the raw
// fetch reads.
constexpr char Select[] = "SELECT ISN, DATUMS, ISKLIENTS, ISPRECE, DAUDZUMS, CENA, SUMMA, NODOKLIS,"
                          " ATLAIDE, APRAKSTS FROM BJOURNAL";

// The table is filled by one server-side EXECUTE BLOCK, so the 100,000 inserts cost a single
// statement from the client. Values cycle with MOD. APRAKSTS is padded by RPAD to 100 + MOD(I *
// 37, 151) characters, so its length stays within 100..250 and fits VARCHAR(250). For example, I =
// 1 gives 137 and I = 5 gives 100 + MOD(185, 151) = 134.
void fillJournal(core::TMainFormDati &s)
{
    // The table is created by its own call, before the block that inserts into it.
    bench::execBlock(
            s.CORVANTIS_DB,
            fb::Sql("CREATE TABLE BJOURNAL (ISN INTEGER NOT NULL PRIMARY KEY, DATUMS TIMESTAMP,"
                    " ISKLIENTS INTEGER, ISPRECE INTEGER, DAUDZUMS NUMERIC(15,2), CENA"
                    " NUMERIC(15,2), SUMMA NUMERIC(15,2), NODOKLIS DOUBLE PRECISION, ATLAIDE"
                    " DOUBLE PRECISION, APRAKSTS VARCHAR(250))"));
    bench::execBlock(
            s.CORVANTIS_DB,
            fb::SqlTestDoor::of(
                    QStringLiteral(
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN"
                            " INSERT INTO BJOURNAL VALUES (:I, DATEADD(MOD(:I, 3000) DAY TO"
                            " TIMESTAMP '2018-01-01'), MOD(:I, 997), MOD(:I, 211),"
                            " MOD(:I, 17) + 0.25, 45.5 + MOD(:I, 50), (MOD(:I, 17) + 0.25) *"
                            " (45.5 + MOD(:I, 50)), 21, -5, RPAD('Konsultācija lietā Nr. ' || :I"
                            " || ' ar klientu Bērziņš un līgumu ', 100 + MOD(:I * 37, 151),"
                            " ' ēšžčņ')); I = I + 1; END END")
                            .arg(Rows)));
}

// The static local builds the database on the first call only; every later benchmark in the
// process reuses the same path.
QString databasePath()
{
    static const QString path = bench::database("journal", 1, fillJournal, bench::Schema::Empty);
    return path;
}

// ru_maxrss is the peak for the whole process so far (in kilobytes on Linux). It never decreases,
// so a later benchmark also reports peaks reached by earlier ones.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// BM_RawFetch sets these and later benchmarks read them as baselines. If the raw benchmark is
// filtered out they stay 0, and the ratios built on them are reported as 0.
double rawSeconds = 0;
double rawBytes = 0;

void BM_RawFetch(benchmark::State &state)
{
    using namespace Firebird;
    bench::ReadOnly c(databasePath());
    rawSeconds = bench::meanSeconds(state, [&] {
        double bytes = 0;
        // The offset is looked up on the first row only, since every row shares the same metadata.
        // Zero serves as "not yet known", which works because nine columns precede column 9 and
        // its offset is therefore never zero.
        unsigned textOffset = 0;
        const int rows = bench::rawFetch(
                c.db,
                c.t,
                Select,
                [&](IMessageMetadata &meta, detail::Status &st, const unsigned char *row) {
                    if (textOffset == 0)
                        textOffset = meta.getOffset(&st, 9);
                    quint16 len;
                    // A VARCHAR in the message buffer starts with a 2-byte length. memcpy reads it
                    // without assuming alignment.
                    std::memcpy(&len, row + textOffset, 2);
                    // The fixed part adds INTEGER 4, TIMESTAMP 8, two INTEGERs 4 + 4, and five
                    // 8-byte values (three NUMERIC(15,2) and two DOUBLE PRECISION), which is 60
                    // bytes. Then the text's byte length is added; a 137-byte text counts 197.
                    bytes += 4 + 8 + 4 + 4 + 8 * 5 + len; // the values' own sizes
                });
        benchmark::DoNotOptimize(rows);
        // bytes is reset on each iteration, so the value kept from the last one is the same as
        // from any other.
        rawBytes = bytes;
    });
    state.counters["rows"] = Rows;
    state.counters["raw_MB"] = rawBytes / 1e6;
}
BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DataSetAndModel(benchmark::State &state)
{
    bench::ReadOnly c(databasePath());
    // The dataset and model are built once, outside the timed lambda; each iteration only reopens
    // the dataset and reads through the model.
    DataSet ds(c.t);
    ds.setSelectSql(fb::Sql(Select));
    DataSetModel model(&ds);
    qsizetype cached = 0;
    const double seconds = bench::meanSeconds(state, [&] {
        ds.open();
        // A grid shows its first screen of rows.
        bench::readFirstScreen(model);
        benchmark::DoNotOptimize(model.rowCount());
        // cachedBytes is taken after the first screen has been read, so it covers what open plus
        // that screen leaves cached.
        cached = ds.cachedBytes();
    });
    state.counters["time_per_raw"] = rawSeconds > 0 ? seconds / rawSeconds : 0;
    state.counters["cached_MB"] = double(cached) / 1e6;
    state.counters["cached_per_raw"] = rawBytes > 0 ? double(cached) / rawBytes : 0;
    // Kilobytes divided by 1024 gives megabytes for the process-wide peak.
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024;
}
BENCHMARK(BM_DataSetAndModel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DataSetDecodeAll(benchmark::State &state)
{
    bench::ReadOnly c(databasePath());
    DataSet ds(c.t);
    ds.setSelectSql(fb::Sql(Select));
    // Timing here comes from the state loop itself rather than meanSeconds. Every value of every
    // field is decoded, and no ratio counters are set.
    for (auto _ : state) {
        ds.open();
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int c = 0; c < ds.fieldCount(); ++c)
                benchmark::DoNotOptimize(ds.value(r, c));
    }
}
BENCHMARK(BM_DataSetDecodeAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IsqlFb(benchmark::State &state)
{
    const QString isql = QStringLiteral("/usr/bin/isql-fb");
    if (!QFile::exists(isql)) {
        state.SkipWithError("isql-fb is not installed");
        return;
    }
    const QString path = databasePath();
    const double seconds = bench::meanSeconds(state, [&] {
        QProcess p;
        // Output is discarded, so the time covers process start, connect, fetch and isql's own
        // formatting, but not writing to a terminal.
        p.setStandardOutputFile(QProcess::nullDevice());
        // The arguments are quiet mode, connection charset WIN1257, user SYSDBA and the database
        // path; no password is passed.
        p.start(isql,
                {QStringLiteral("-q"),
                 QStringLiteral("-ch"),
                 QStringLiteral("WIN1257"),
                 QStringLiteral("-user"),
                 QStringLiteral("SYSDBA"),
                 path});
        p.waitForStarted();
        // The statement goes in on stdin with its ";" terminator. Closing the write channel gives
        // isql end of input, so it exits after running it.
        p.write(QByteArray(Select) + ";\n");
        p.closeWriteChannel();
        // A timeout of -1 waits without limit.
        p.waitForFinished(-1);
    });
    state.counters["time_per_raw"] = rawSeconds > 0 ? seconds / rawSeconds : 0;
}
// Only one iteration runs, since each one launches a whole process.
BENCHMARK(BM_IsqlFb)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
