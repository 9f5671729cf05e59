// The journal list over 100,000 entries (2,000 clients, 3,000 cases, 200 services, 50 employees,
// a tenth invoiced): RefreshJournal over all dates and a title-click sort by "Klients" against
// the raw fetch of the same select through the Firebird API.
#include "bench/benchdb.h"
#include "core/session/mainformdati.h"
#include "journal/entries/journalrules.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsedit.h"
#include "tests/support/sqltestdoor.h"

#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// Fills %1 of the block below.
constexpr int Entries = 100000;

QString journalDatabase()
{
    // Not the name of fb_bench's database, which holds another table.
    static const QString path = bench::database("journal-list", 1, [](core::TMainFormDati &s) {
        bench::execBlock(
                s.CORVANTIS_DB,
                fb::SqlTestDoor::of(
                        QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                                " UPDATE OR INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav "
                                "noteikts');"
                                " UPDATE OR INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav "
                                "noteikts');"
                                " UPDATE OR INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Nav "
                                "noteikts');"
                                " WHILE (I <= 50) DO BEGIN UPDATE OR INSERT INTO N_AGENTS (ISN, "
                                "UZVARDS, "
                                "VARDS)"
                                " VALUES (:I, 'Bērziņš ' || :I, 'Jānis'); I = I + 1; END"
                                " I = 2; WHILE (I <= 10) DO BEGIN INSERT INTO N_PRGRUPA (ISN, "
                                "GNOS) VALUES "
                                "(:I,"
                                " 'Grupa ' || :I); I = I + 1; END"
                                " I = 1; WHILE (I <= 200) DO BEGIN UPDATE OR INSERT INTO N_PRECE "
                                "(ISN, "
                                "ISPRGRUPA,"
                                " GNOS, NODOKLIS, PARDCENA1, DAUDZUMS_GABALI, TIPS) VALUES (:I, 1 "
                                "+ "
                                "MOD(:I, 10),"
                                " 'Pakalpojums ' || :I, 21, 50 + MOD(:I, 30), IIF(MOD(:I, 5) = 0, "
                                "'T', "
                                "'F'),"
                                " MOD(:I, 7) / 6); I = I + 1; END"
                                " I = 1; WHILE (I <= 2000) DO BEGIN UPDATE OR INSERT INTO "
                                "N_KLIENTS (ISN, "
                                "GNOS,"
                                " VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (:I, 'Klients ' || "
                                "ASCII_CHAR(65 +"
                                " MOD(:I * 7, 26)) || ' ' || :I || ' SIA', 'LV', 1 + MOD(:I, 50), "
                                "1, 1);"
                                " UPDATE OR INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, "
                                "NUMURS) "
                                "VALUES (:I,"
                                " :I, '2020-01-01', 'Līgums', 'L-' || :I); I = I + 1; END"
                                " I = 1; WHILE (I <= 3000) DO BEGIN UPDATE OR INSERT INTO N_LIETA "
                                "(ISN, "
                                "ISKLIENTS,"
                                " ISAGENTS, GNOS) VALUES (:I, 1 + MOD(:I, 2000), 1 + MOD(:I, 50), "
                                "'Lieta ' "
                                "|| :I);"
                                " I = I + 1; END"
                                " I = 1; WHILE (I <= 1000) DO BEGIN INSERT INTO O_PAVOUT_HD (ISN, "
                                "ISKLIENTS,"
                                " DATUMS, NUMURS) VALUES (:I, 1 + MOD(:I, 2000), '2024-01-01', "
                                "'R-' || :I);"
                                " I = I + 1; END"
                                " I = 1; WHILE (I <= %1) DO BEGIN"
                                " IF (MOD(:I, 10) = 0) THEN INSERT INTO O_PAVOUT_DT (ISN, "
                                "ISPAVOUTHD, "
                                "ISPRECE)"
                                " VALUES (:I, 1 + MOD(:I, 1000), 1 + MOD(:I, 200));"
                                " INSERT INTO O_ZURNALS (ISN, ISKLIENTS, ISLIETA, ISLIGUMS, "
                                "ISAGENTS, "
                                "ISPRECE,"
                                " ISPAVOUTDT, DATUMS, TXT_REKINA, ILGUMS, ILGUMS_REKINA, CENA, "
                                "NODOKLIS, "
                                "ATLAIDE,"
                                " REKINS_IZRAKSTITS) VALUES (:I, 1 + MOD(1 + MOD(:I, 3000), 2000),"
                                " 1 + MOD(:I, 3000), 1 + MOD(1 + MOD(:I, 3000), 2000), 1 + MOD(:I, "
                                "50),"
                                " 1 + MOD(:I, 200),"
                                " IIF(MOD(:I, 10) = 0, :I, NULL), DATEADD(MOD(:I, 2000) DAY TO "
                                "DATE "
                                "'2020-01-01'),"
                                " 'Konsultācija par līgumu Nr. ' || :I, 1.5, 1.5, 80, 21, 0,"
                                " IIF(MOD(:I, 10) = 0, 'T', 'F')); I = I + 1; END END")
                                .arg(Entries)));
    });
    return path;
}

QString benchSql(const QString &orderText)
{
    journal::JournalFilter all;
    core::BoundSql c = journal::journalConditions(all, {});
    // The raw fetch has no parameters: the same dates as literals.
    c.sql = c.sql.replaced(":DATUMS_NO", "'1900-01-01'").replaced(":DATUMS_LIDZ", "'3000-01-01'");
    // An empty order text gives the plain refresh select; byClient's text gives the sorted one.
    return journal::journalSelectSql(c.sql, orderText).text();
}

void rawJournal(benchmark::State &state, const QString &orderText)
{
    bench::ReadOnly c(journalDatabase());
    int rows = 0;
    // The select is timed over a read-only connection; the fetched row count is reported.
    bench::rawFetchSeconds(state, c, benchSql(orderText).toUtf8(), &rows);
    state.counters["rows"] = rows;
}

void BM_JournalRawFetch(benchmark::State &state)
{
    rawJournal(state, QString());
}
BENCHMARK(BM_JournalRawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

QString byClient()
{
    // This is the order the sort-order table gives for a click on the KLIENTS title, so the raw
    // fetch sorts the same way as BM_JournalSortByClient.
    return journal::journalSortOrders().click(QStringLiteral("KLIENTS")).value().order.text();
}

void BM_JournalRawFetchByClient(benchmark::State &state)
{
    rawJournal(state, byClient());
}
BENCHMARK(BM_JournalRawFetchByClient)->Unit(benchmark::kMillisecond)->Iterations(3);

template<typename Step>
void runJournal(benchmark::State &state,
                const char *what,
                const QString &orderText,
                double limit,
                Step step)
{
    // A fresh registry: no order saved by an earlier run.
    bench::WindowSession s(journalDatabase(),
                           "corvantis-bench-journal-registry.ini",
                           bench::WindowSession::Registry::Fresh);
    // The window is built once, before timing, on the session made above.
    To_zurnalsEdit window(s.session, nullptr);
    // The raw fetch is built from the same select text as the window's list, so both fetch the
    // same rows.
    bench::RawFetch raw(journalDatabase(), benchSql(orderText).toUtf8());
    // The window's grid model is measured against the raw fetch, with limit as the allowed bound,
    // and step is run each time.
    bench::listAgainstRaw(state,
                          *window.grid()->model(),
                          QStringLiteral("journal of"),
                          QString::fromUtf8(what),
                          QString(),
                          raw,
                          limit,
                          [&] { step(window); });
}

void BM_RefreshJournal(benchmark::State &state)
{
    // 1.5 is passed as the limit for the plain refresh; the sort below gets 1.3.
    runJournal(state, "RefreshJournal", QString(), 1.5, [](To_zurnalsEdit &w) {
        w.RefreshJournal(0, false);
    });
}
BENCHMARK(BM_RefreshJournal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JournalSortByClient(benchmark::State &state)
{
    runJournal(state, "sort by Klients", byClient(), 1.3, [](To_zurnalsEdit &w) {
        // The same KLIENTS key that byClient clicks, so the window and the raw fetch use the same
        // order.
        w.sortBy(QStringLiteral("KLIENTS"));
    });
}
BENCHMARK(BM_JournalSortByClient)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
