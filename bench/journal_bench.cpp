// The journal list over 100,000 entries (2,000 clients, 3,000 cases, 200 services, 50 employees,
// a tenth invoiced): RefreshJournal over all dates and a title-click sort by "Klients" against
// the raw fetch of the same select through the Firebird API.
#include "bench/rawfetch.h"
#include "core/session/mainformdati.h"
#include "database/schema.h"
#include "journal/entries/journalrules.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsedit.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace fb;

namespace {

constexpr int Entries = 100000;

QString journalDatabase()
{
    static const QString path = [] {
        const QString p
                = QDir::temp().filePath(QStringLiteral("corvantis-bench-journal-list-v1.fdb"));
        if (QFile::exists(p))
            return p;
        // Not the name of fb_bench's database, which holds another table; filled under a
        // passing name, so a run stopped half-way leaves no database the next run would take.
        const QString part = p + QStringLiteral(".part");
        QFile::remove(part);
        database::createMainDatabase(part);
        Database db(ConnectionParams::withSettings(part, QStringLiteral("WIN1257_LV")));
        db.connect();
        Transaction t(db);
        Query fill(
                t,
                QStringLiteral(
                        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                        " UPDATE OR INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                        " UPDATE OR INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                        " UPDATE OR INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                        " WHILE (I <= 50) DO BEGIN UPDATE OR INSERT INTO N_AGENTS (ISN, UZVARDS, "
                        "VARDS)"
                        " VALUES (:I, 'Bērziņš ' || :I, 'Jānis'); I = I + 1; END"
                        " I = 2; WHILE (I <= 10) DO BEGIN INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES "
                        "(:I,"
                        " 'Grupa ' || :I); I = I + 1; END"
                        " I = 1; WHILE (I <= 200) DO BEGIN UPDATE OR INSERT INTO N_PRECE (ISN, "
                        "ISPRGRUPA,"
                        " GNOS, NODOKLIS, PARDCENA1, DAUDZUMS_GABALI, TIPS) VALUES (:I, 1 + "
                        "MOD(:I, 10),"
                        " 'Pakalpojums ' || :I, 21, 50 + MOD(:I, 30), IIF(MOD(:I, 5) = 0, 'T', "
                        "'F'),"
                        " MOD(:I, 7) / 6); I = I + 1; END"
                        " I = 1; WHILE (I <= 2000) DO BEGIN UPDATE OR INSERT INTO N_KLIENTS (ISN, "
                        "GNOS,"
                        " VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (:I, 'Klients ' || "
                        "ASCII_CHAR(65 +"
                        " MOD(:I * 7, 26)) || ' ' || :I || ' SIA', 'LV', 1 + MOD(:I, 50), 1, 1);"
                        " UPDATE OR INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS) "
                        "VALUES (:I,"
                        " :I, '2020-01-01', 'Līgums', 'L-' || :I); I = I + 1; END"
                        " I = 1; WHILE (I <= 3000) DO BEGIN UPDATE OR INSERT INTO N_LIETA (ISN, "
                        "ISKLIENTS,"
                        " ISAGENTS, GNOS) VALUES (:I, 1 + MOD(:I, 2000), 1 + MOD(:I, 50), 'Lieta ' "
                        "|| :I);"
                        " I = I + 1; END"
                        " I = 1; WHILE (I <= 1000) DO BEGIN INSERT INTO O_PAVOUT_HD (ISN, "
                        "ISKLIENTS,"
                        " DATUMS, NUMURS) VALUES (:I, 1 + MOD(:I, 2000), '2024-01-01', 'R-' || :I);"
                        " I = I + 1; END"
                        " I = 1; WHILE (I <= %1) DO BEGIN"
                        " IF (MOD(:I, 10) = 0) THEN INSERT INTO O_PAVOUT_DT (ISN, ISPAVOUTHD, "
                        "ISPRECE)"
                        " VALUES (:I, 1 + MOD(:I, 1000), 1 + MOD(:I, 200));"
                        " INSERT INTO O_ZURNALS (ISN, ISKLIENTS, ISLIETA, ISLIGUMS, ISAGENTS, "
                        "ISPRECE,"
                        " ISPAVOUTDT, DATUMS, TXT_REKINA, ILGUMS, ILGUMS_REKINA, CENA, NODOKLIS, "
                        "ATLAIDE,"
                        " REKINS_IZRAKSTITS) VALUES (:I, 1 + MOD(1 + MOD(:I, 3000), 2000),"
                        " 1 + MOD(:I, 3000), 1 + MOD(1 + MOD(:I, 3000), 2000), 1 + MOD(:I, 50),"
                        " 1 + MOD(:I, 200),"
                        " IIF(MOD(:I, 10) = 0, :I, NULL), DATEADD(MOD(:I, 2000) DAY TO DATE "
                        "'2020-01-01'),"
                        " 'Konsultācija par līgumu Nr. ' || :I, 1.5, 1.5, 80, 21, 0,"
                        " IIF(MOD(:I, 10) = 0, 'T', 'F')); I = I + 1; END END")
                        .arg(Entries));
        fill.setParamCheck(false);
        fill.setSql(fill.sql());
        fill.exec();
        t.commit();
        db.disconnect();
        if (!QFile::rename(part, p))
            return part;
        return p;
    }();
    return path;
}

QString benchSql(const QString &orderText)
{
    journal::JournalFilter all;
    journal::SelectionConditions c = journal::journalConditions(all, {});
    // The raw fetch has no parameters: the same dates as literals.
    c.sql.replace(QStringLiteral(":DATUMS_NO"), QStringLiteral("'1900-01-01'"));
    c.sql.replace(QStringLiteral(":DATUMS_LIDZ"), QStringLiteral("'3000-01-01'"));
    return journal::journalSelectSql(c.sql, orderText);
}

double rawSeconds = 0;
double rawSortedSeconds = 0;

void rawJournal(benchmark::State &state, const QString &orderText, double &seconds)
{
    Database db(ConnectionParams::withSettings(journalDatabase(), QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db, TransactionParams::readOnlyCommitted());
    const QByteArray sql = benchSql(orderText).toUtf8();
    QElapsedTimer timer;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        timer.start();
        rows = bench::rawFetch(db, t, sql.constData(), [](auto &, auto &, auto *) {});
        total += timer.nsecsElapsed() / 1e9;
    }
    seconds = total / double(state.iterations());
    state.counters["rows"] = rows;
}

void BM_JournalRawFetch(benchmark::State &state)
{
    rawJournal(state, QString(), rawSeconds);
}
BENCHMARK(BM_JournalRawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JournalRawFetchByClient(benchmark::State &state)
{
    rawJournal(
            state, journal::JournalSort::expression(QStringLiteral("KLIENTS")), rawSortedSeconds);
}
BENCHMARK(BM_JournalRawFetchByClient)->Unit(benchmark::kMillisecond)->Iterations(3);

template<typename Step>
void runJournal(benchmark::State &state, const char *what, const double &raw, Step step)
{
    static int argc = 1;
    static char name[] = "corvantis-bench";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    // A fresh registry: no order saved by an earlier run.
    const QString registry
            = QDir::temp().filePath(QStringLiteral("corvantis-bench-journal-registry.ini"));
    QFile::remove(registry);
    platform::Registry::setTestFile(registry);
    TMainFormDati session;
    session.CORVANTIS_DB.setPath(journalDatabase());
    session.CORVANTIS_DB.connect();
    TMainFormDati *former = MainFormDati;
    MainFormDati = &session;
    {
        To_zurnalsEdit window(nullptr, session);
        auto *model = window.grid()->model();
        QElapsedTimer timer;
        double total = 0;
        for (auto _ : state) {
            timer.start();
            step(window);
            for (int r = 0; r < 40; ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    benchmark::DoNotOptimize(model->data(model->index(r, c)));
            total += timer.nsecsElapsed() / 1e9;
        }
        const double seconds = total / double(state.iterations());
        const double ratio = raw > 0 ? seconds / raw : 0;
        state.counters["rows"] = model->rowCount();
        state.counters["time_per_raw"] = ratio;
        std::printf("journal of %d, %s: raw fetch %.1f ms, %.1f ms, ratio %.2f (limit 1.50)\n",
                    model->rowCount(),
                    what,
                    raw * 1000,
                    seconds * 1000,
                    ratio);
    }
    MainFormDati = former;
    platform::Registry::setTestFile(QString());
}

void BM_RefreshJournal(benchmark::State &state)
{
    runJournal(state, "RefreshJournal", rawSeconds, [](To_zurnalsEdit &w) {
        w.RefreshJournal(0, false);
    });
}
BENCHMARK(BM_RefreshJournal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JournalSortByClient(benchmark::State &state)
{
    runJournal(state, "sort by Klients", rawSortedSeconds, [](To_zurnalsEdit &w) {
        w.sortBy(QStringLiteral("KLIENTS"));
    });
}
BENCHMARK(BM_JournalSortByClient)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
