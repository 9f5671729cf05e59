// The journal's look-ups on a database grown through the program from an empty one, as the
// program leaves its index statistics, against the same after SET STATISTICS by hand: the
// import's "already there" look-up (a sheet of rows never imported), a 65,535-row sheet against the
// plain statements on fresh statistics, the same sheet again, and the refresh itself on 100,000
// entries. And what an office meets, each against the same plain statements run the same way: the
// 65,535-row sheet into a new database, then a month's sheet of 3,000 new rows onto the journal
// it made. Four workbooks, made by LibreOffice Calc once.
#include "bench/benchdb.h"
#include "bench/benchxls.h"
#include "core/procs/defaultrows.h"
#include "core/procs/indexstatistics.h"
#include "core/session/mainformdati.h"
#include "payments/sheetimport/sheetimport.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "tests/support/sqltestdoor.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <tuple>
#include <utility>

namespace {

constexpr int GrownRows = 34465; // the journal before the measured sheet
constexpr int SheetRows = 65535; // the measured sheet: 100,000 entries after it
constexpr int LookupRows = 1000; // new rows, each looked up among the entries first
constexpr int MonthRows = 3000;  // a month's sheet of new rows onto the measured sheet's journal

QDate rowDate(int i)
{
    return QDate(2020, 1, 1).addDays(i % 1000);
}

// The rows of sheet 'o' are a month's after the other sheets' thousand days.
QDate sheetDate(char sheet, int i)
{
    return sheet == 'o' ? QDate(2022, 10, 1).addDays(i % 30) : rowDate(i);
}

QString rowText(char sheet, int i)
{
    return QStringLiteral("Darbs %1%2").arg(QLatin1Char(sheet)).arg(i);
}

// A journal sheet on the placeholder contract and case, as most of an office's entries are.
QString sheetPath(char sheet, int rows)
{
    const QString p = QDir::temp().filePath(
            QStringLiteral("corvantis-bench-stats-%1%2-v1.xls").arg(QLatin1Char(sheet)).arg(rows));
    if (QFile::exists(p))
        return p;
    testsupport::SheetSetup setup{QStringLiteral("Zurnals"), {QList<QVariant>(20, "T")}};
    for (int i = 1; i <= rows; ++i)
        setup.rows << bench::journalRow(sheetDate(sheet, i), rowText(sheet, i));
    return bench::makeXls(p, {setup}) ? p : QString();
}

void import(core::TMainFormDati &session, const QString &path, int rows)
{
    payments::SheetListImport run(session);
    run.run(payments::SheetList::Journal, path);
    if (run.rowReached() != rows)
        throw platform::Error(QStringLiteral("the import stopped early"));
}

// A new database's rows before its journal: the placeholder rows, the employee and the client.
void firstRows(core::TMainFormDati &session)
{
    fb::Transaction &t = session.CORVANTIS_DB_TRAN;
    t.startIfNeeded();
    core::EnsureDefaultRows(session);
    for (const fb::Sql &sql : std::initializer_list<fb::Sql>{
                 "INSERT INTO N_AGENTS (ISN, VARDS, UZVARDS) VALUES (2, 'Jānis', 'Ozols')",
                 "INSERT INTO N_KLIENTS (ISN, GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (2, "
                 "'Alfa SIA', 2, 1, 1)"})
        fb::Query(t, sql).exec();
    t.commitRetaining();
}

// The journal grown through the program: the grown sheet imported into the empty journal.
QString grownDatabase()
{
    static const QString path = bench::database("statsgrown", 2, [](core::TMainFormDati &session) {
        firstRows(session);
        import(session, sheetPath('g', GrownRows), GrownRows);
    });
    return path;
}

// The journal empty, its statistics those of empty tables.
QString newDatabase()
{
    static const QString path = bench::database("statsnew", 1, firstRows);
    return path;
}

// Every index's statistics computed by hand, as after a restore.
void statisticsByHand(const QString &path)
{
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    fb::Transaction t(db);
    t.start();
    QStringList names;
    fb::Query q(t,
                "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) "
                "= 0");
    for (const fb::Query &row : q.rows())
        names << row.field(0).asString();
    for (const QString &name : std::as_const(names))
        t.executeImmediate(fb::SqlTestDoor::of(QStringLiteral("SET STATISTICS INDEX ") + name));
    t.commit();
}

QString copyAsLeft()
{
    return bench::freshCopy(grownDatabase(), "corvantis-bench-statsgrown-run.fdb");
}

QString copyByHand()
{
    const QString p = copyAsLeft();
    statisticsByHand(p);
    return p;
}

bool sheetsMade(benchmark::State &state)
{
    if (sheetPath('g', GrownRows).isEmpty() || sheetPath('n', LookupRows).isEmpty()
        || sheetPath('m', SheetRows).isEmpty() || sheetPath('o', MonthRows).isEmpty()) {
        state.SkipWithError("LibreOffice Calc is not installed");
        return false;
    }
    return true;
}

double lookupByHandSeconds = 0;

// A sheet of rows never imported: each is looked up among the journal's entries, then added.
void BM_StatsLookupByHand(benchmark::State &state)
{
    if (!sheetsMade(state))
        return;
    lookupByHandSeconds
            = bench::meanSecondsOnCopies(state, copyByHand, [](core::TMainFormDati &session) {
                  import(session, sheetPath('n', LookupRows), LookupRows);
              });
}
BENCHMARK(BM_StatsLookupByHand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatsLookupAsLeft(benchmark::State &state)
{
    if (!sheetsMade(state))
        return;
    const double seconds
            = bench::meanSecondsOnCopies(state, copyAsLeft, [](core::TMainFormDati &session) {
                  import(session, sheetPath('n', LookupRows), LookupRows);
              });
    bench::printRatio(
            state,
            "time_per_by_hand",
            {QStringLiteral("journal look-up on %1 entries, a sheet of %2 new rows")
                     .arg(GrownRows)
                     .arg(LookupRows),
             QStringLiteral("statistics by hand"),
             lookupByHandSeconds,
             QStringLiteral("as the program left them"),
             seconds,
             1.2,
             1,
             QStringLiteral(", %1 ms a row").arg(seconds * 1000 / LookupRows, 0, 'f', 3)});
}
BENCHMARK(BM_StatsLookupAsLeft)->Unit(benchmark::kMillisecond)->Iterations(3);

int key(fb::Query &q, const QVariantMap &params)
{
    q.setParams(params);
    q.open();
    const int found = q.eof() ? 0 : q.field(0).asInt();
    q.close();
    return found;
}

// A sheet's look-ups and inserts run plainly with its values in memory, as the import runs them
// for rows never imported (the entries looked up among their day's); the seconds they took.
double plainStatements(core::TMainFormDati &session, char sheet, int rows)
{
    QStringList dates, texts;
    for (int i = 1; i <= rows; ++i) {
        dates << sheetDate(sheet, i).toString(QStringLiteral("dd.MM.yyyy"));
        texts << rowText(sheet, i);
    }
    QElapsedTimer timer;
    timer.start();
    fb::Transaction &t = session.CORVANTIS_DB_TRAN;
    t.startIfNeeded();
    fb::Query group(t, fb::Sql("SELECT ISN FROM N_PRGRUPA WHERE GNOS=:GNOS"));
    fb::Query addGroup(t, fb::Sql("INSERT INTO N_PRGRUPA (GNOS) VALUES (:GNOS) RETURNING ISN"));
    fb::Query service(t, fb::Sql("SELECT ISN FROM N_PRECE WHERE ISPRGRUPA=:G AND GNOS=:GNOS"));
    fb::Query addService(t,
                         fb::Sql("INSERT INTO N_PRECE (ISPRGRUPA, GNOS, NODOKLIS) VALUES (:G, "
                                 ":GNOS, 21) RETURNING ISN"));
    fb::Query client(t, fb::Sql("SELECT ISN, ISAGENTS FROM N_KLIENTS WHERE GNOS=:GNOS"));
    fb::Query agent(t, fb::Sql("SELECT ISN FROM N_AGENTS WHERE VARDS=:V AND UZVARDS=:U"));
    fb::Query contract(t, fb::Sql("SELECT ISN FROM N_LIGUMS WHERE ISN=1"));
    fb::Query lieta(t, fb::Sql("SELECT ISN FROM N_LIETA WHERE ISN=1"));
    fb::Query entry(t,
                    fb::Sql("SELECT ISN, CASE WHEN ILGUMS=1.5 AND ILGUMS_REKINA=1 AND CENA IS "
                            "NOT DISTINCT FROM 50 AND NODOKLIS IS NOT DISTINCT FROM 21 THEN 1 "
                            "ELSE 0 END FROM O_ZURNALS WHERE DATUMS=:D AND ISPRECE=:P AND "
                            "TXT_REKINA=:T AND ISKLIENTS=:K AND ISAGENTS=:A AND ISLIGUMS=:C AND "
                            "ISLIETA=:L AND NEIEKLAUT_REKINA='F' PLAN (O_ZURNALS INDEX "
                            "(IX_O_ZURNALS_DATUMS))"));
    fb::Query insert(t,
                     fb::Sql("INSERT INTO O_ZURNALS (ATLAIDE, CENA, DATUMS, ILGUMS, "
                             "ILGUMS_REKINA, ISAGENTS, ISKLIENTS, ISLIETA, ISLIGUMS, "
                             "ISPRECE, NEIEKLAUT_REKINA, NODOKLIS, PIEZIMES, "
                             "REKINS_IZRAKSTITS, TXT_REKINA, VALUTA) VALUES (0, 50, :DATUMS, "
                             "1.5, 1, :ISAGENTS, :ISKLIENTS, :ISLIETA, :ISLIGUMS, :ISPRECE, "
                             "'F', 21, NULL, 'T', :TXT_REKINA, NULL) RETURNING ISN"));
    fb::Query keep(t,
                   fb::Sql("INSERT INTO O_IMPORTA_RINDAS (ATSLEGA, DARBA_ATSLEGA, ISZURNALS) "
                           "VALUES (:ATSLEGA, :DARBA_ATSLEGA, :ISZURNALS)"));
    const QString groupName = QStringLiteral("Konsultācijas");
    for (int i = 0; i < rows; ++i) {
        int g = key(group, {{QStringLiteral("GNOS"), groupName}});
        if (g == 0)
            g = key(addGroup, {{QStringLiteral("GNOS"), groupName}});
        const QVariantMap s{{QStringLiteral("G"), g},
                            {QStringLiteral("GNOS"), QStringLiteral("Padoms")}};
        int p = key(service, s);
        if (p == 0)
            p = key(addService, s);
        const int k = key(client, {{QStringLiteral("GNOS"), QStringLiteral("Alfa SIA")}});
        const int a = key(agent,
                          {{QStringLiteral("V"), QStringLiteral("Jānis")},
                           {QStringLiteral("U"), QStringLiteral("Ozols")}});
        const int c = key(contract, {});
        const int l = key(lieta, {});
        const QVariantMap row{{QStringLiteral("D"), dates.at(i)},
                              {QStringLiteral("P"), p},
                              {QStringLiteral("T"), texts.at(i)},
                              {QStringLiteral("K"), k},
                              {QStringLiteral("A"), a},
                              {QStringLiteral("C"), c},
                              {QStringLiteral("L"), l}};
        if (key(entry, row) != 0)
            continue;
        insert.exec({{QStringLiteral("DATUMS"), dates.at(i)},
                     {QStringLiteral("ISAGENTS"), a},
                     {QStringLiteral("ISKLIENTS"), k},
                     {QStringLiteral("ISLIETA"), l},
                     {QStringLiteral("ISLIGUMS"), c},
                     {QStringLiteral("ISPRECE"), p},
                     {QStringLiteral("TXT_REKINA"), texts.at(i)}});
        keep.exec({{QStringLiteral("ATSLEGA"), texts.at(i)},
                   {QStringLiteral("DARBA_ATSLEGA"), texts.at(i)},
                   {QStringLiteral("ISZURNALS"), insert.field(0).asInt()}});
    }
    t.commitRetaining();
    return double(timer.nsecsElapsed()) / 1e9;
}

double plainSeconds = 0;

// The measured sheet's look-ups and inserts with its values in memory, on fresh statistics.
void BM_StatsSheetPlain(benchmark::State &state)
{
    if (!sheetsMade(state))
        return;
    plainSeconds = bench::meanSecondsOnCopies(state, copyByHand, [&](core::TMainFormDati &session) {
        plainStatements(session, 'm', SheetRows);
    });
}
BENCHMARK(BM_StatsSheetPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

QString copyOfNew()
{
    return bench::freshCopy(newDatabase(), "corvantis-bench-statsnew-run.fdb");
}

double plainIntoNewSeconds = 0;
double plainMonthSeconds = 0;

// The mean seconds of `run` (a session, a sheet, its rows) with the measured sheet into a new
// database, and then with a month's sheet of new rows onto the journal it made.
template<typename Run>
std::pair<double, double> intoNewThenMonth(benchmark::State &state, Run &&run)
{
    double first = 0, month = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core::TMainFormDati session;
        session.CORVANTIS_DB.setPath(copyOfNew());
        session.CORVANTIS_DB.connect();
        state.ResumeTiming();
        first += run(session, 'm', SheetRows);
        month += run(session, 'o', MonthRows);
    }
    const double n = double(state.iterations());
    return {first / n, month / n};
}

// What an office meets, run plainly.
void BM_StatsPlainIntoNew(benchmark::State &state)
{
    if (!sheetsMade(state))
        return;
    std::tie(plainIntoNewSeconds, plainMonthSeconds) = intoNewThenMonth(state, plainStatements);
}
BENCHMARK(BM_StatsPlainIntoNew)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same through the import, both in one run: the first import into a new database (its
// look-ups must not stay planned on the empty tables' statistics), and the month's sheet onto its
// journal.
void BM_StatsSheetIntoNew(benchmark::State &state)
{
    if (!sheetsMade(state))
        return;
    const auto [first, month]
            = intoNewThenMonth(state, [](core::TMainFormDati &session, char sheet, int rows) {
                  QElapsedTimer timer;
                  timer.start();
                  import(session, sheetPath(sheet, rows), rows);
                  return double(timer.nsecsElapsed()) / 1e9;
              });
    bench::printRatio(
            state,
            "time_per_plain",
            {QStringLiteral("journal import of %1 rows into a new database").arg(SheetRows),
             QStringLiteral("plain statements into a new database"),
             plainIntoNewSeconds,
             QStringLiteral("import"),
             first,
             2.0});
    bench::printRatio(state,
                      "month_per_plain",
                      {QStringLiteral("a month's sheet of %1 new rows onto %2 entries")
                               .arg(MonthRows)
                               .arg(SheetRows),
                       QStringLiteral("plain statements on the day's index"),
                       plainMonthSeconds,
                       QStringLiteral("import"),
                       month,
                       1.5});
}
BENCHMARK(BM_StatsSheetIntoNew)->Unit(benchmark::kMillisecond)->Iterations(1);

// The measured sheet imported, the same sheet again, then the refreshes on 100,000 entries.
void BM_StatsSheetImport(benchmark::State &state)
{
    if (!sheetsMade(state))
        return;
    QElapsedTimer timer;
    double first = 0, again = 0, tables = 0, daily = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core::TMainFormDati session;
        session.CORVANTIS_DB.setPath(copyAsLeft());
        session.CORVANTIS_DB.connect();
        state.ResumeTiming();
        timer.start();
        import(session, sheetPath('m', SheetRows), SheetRows);
        first += double(timer.nsecsElapsed()) / 1e9;
        timer.start();
        import(session, sheetPath('m', SheetRows), SheetRows);
        again += double(timer.nsecsElapsed()) / 1e9;
        timer.start();
        core::refreshIndexStatistics(session.CORVANTIS_DB, {"O_ZURNALS"});
        tables += double(timer.nsecsElapsed()) / 1e9;
        timer.start();
        core::refreshStatisticsOfTheDay(session, QDate(2100, 1, 1));
        daily += double(timer.nsecsElapsed()) / 1e9;
    }
    const double n = double(state.iterations());
    bench::printRatio(state,
                      "time_per_plain",
                      {QStringLiteral("journal import of %1 rows onto %2 entries")
                               .arg(SheetRows)
                               .arg(GrownRows),
                       QStringLiteral("plain statements on fresh statistics"),
                       plainSeconds,
                       QStringLiteral("import"),
                       first / n,
                       2.0});
    bench::printRatio(state,
                      "again_per_first",
                      {QStringLiteral("the same sheet again"),
                       QStringLiteral("first import"),
                       first / n,
                       QStringLiteral("again"),
                       again / n,
                       1.0});
    bench::printRatio(
            state,
            "refresh_per_import",
            {QStringLiteral("statistics refresh on %1 entries").arg(GrownRows + SheetRows),
             QStringLiteral("import"),
             first / n,
             QStringLiteral("journal's indexes"),
             tables / n,
             0.05,
             1,
             QStringLiteral(", every table's (the daily refresh) %1 ms")
                     .arg(daily / n * 1000, 0, 'f', 1)});
}
BENCHMARK(BM_StatsSheetImport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
