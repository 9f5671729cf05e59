// The payments list over 100,000 payments of 2,000 clients: RefreshPaymentList over all dates
// and a title-click sort by "Klients", each against the raw fetch of the same select through the
// Firebird API; and the automatic allocation of one payment over 2,000 open invoices.
#include "bench/benchdb.h"
#include "core/session/mainformdati.h"
#include "payments/received/apmaksedit.h"
#include "payments/received/apmaksfiltrs.h"
#include "payments/received/paymentrules.h"
#include "tests/support/sqltestdoor.h"

#include <QCheckBox>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// Payments fills %1 and OpenInvoices fills %2 of the block below.
constexpr int Payments = 100000;
constexpr int OpenInvoices = 2000;

QString paymentsDatabase()
{
    static const QString path = bench::database("payments", 1, [](core::TMainFormDati &s) {
        bench::execBlock(
                s.CORVANTIS_DB,
                fb::SqlTestDoor::of(
                        QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                                " UPDATE OR INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav');"
                                " UPDATE OR INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav');"
                                " UPDATE OR INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (1, "
                                "'Nav', 'Nav');"
                                " UPDATE OR INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Nav');"
                                " UPDATE OR INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (1, "
                                "1, "
                                "'Darbs');"
                                " UPDATE OR INSERT INTO N_APMVEIDS (ISN, GNOS) VALUES (1, 'Banka');"
                                " UPDATE OR INSERT INTO N_APMVEIDS (ISN, GNOS) VALUES (2, 'Kase');"
                                " WHILE (I <= 2000) DO BEGIN UPDATE OR INSERT INTO N_KLIENTS (ISN, "
                                "GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (:I, 'Klients "
                                "' "
                                "|| ASCII_CHAR(65 + MOD(:I * 7, 26)) || ' ' || :I || ' SIA', 'LV', "
                                "1, "
                                "1, 1); I = I + 1; END"
                                " I = 1; WHILE (I <= %1) DO BEGIN INSERT INTO O_APMAKS_HD (ISN, "
                                "ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, PARPALIKUMS) "
                                "VALUES "
                                "(:I, 1 + MOD(:I, 2000), 1 + MOD(:I, 2), DATEADD(MOD(:I, 2000) DAY "
                                "TO "
                                "DATE '2020-01-01'), 'B-' || :I, 100, IIF(MOD(:I, 7) = 0, 10, 0)); "
                                "I = I + 1; END"
                                " I = 1; WHILE (I <= %2) DO BEGIN INSERT INTO O_PAVOUT_HD (ISN, "
                                "ISKLIENTS, DATUMS, NUMURS, APMAKS_SUM) VALUES (:I, 1, DATEADD(:I "
                                "DAY "
                                "TO DATE '2015-01-01'), 'R-' || :I, 0); INSERT INTO O_PAVOUT_DT "
                                "(ISN, "
                                "ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS) VALUES (:I, :I, 1, "
                                "10, "
                                "1, 0); I = I + 1; END END")
                                .arg(Payments)
                                .arg(OpenInvoices)));
    });
    return path;
}

QString listSql(const QString &order)
{
    payments::PaymentFilter all;
    // allDates matches the window's "all dates" box, which runPayments checks.
    all.allDates = true;
    return payments::paymentListQuery(all, order).sql.text();
}

void rawPayments(benchmark::State &state, const QString &order)
{
    bench::ReadOnly c(paymentsDatabase());
    int rows = 0;
    bench::rawFetchSeconds(state, c, listSql(order).toUtf8(), &rows);
    state.counters["rows"] = rows;
}

void BM_PaymentsRawFetch(benchmark::State &state)
{
    rawPayments(state, QString());
}
BENCHMARK(BM_PaymentsRawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

QString byClient()
{
    return payments::paymentSortOrders().click(QStringLiteral("KLIENTS")).value().order.text();
}

void BM_PaymentsRawFetchByClient(benchmark::State &state)
{
    rawPayments(state, byClient());
}
BENCHMARK(BM_PaymentsRawFetchByClient)->Unit(benchmark::kMillisecond)->Iterations(3);

template<typename Step>
void runPayments(benchmark::State &state, const char *what, const QString &order, Step step)
{
    // A fresh registry: an order saved by an earlier run would sort the plain refresh too.
    bench::WindowSession s(paymentsDatabase(),
                           "corvantis-bench-payments-registry.ini",
                           bench::WindowSession::Registry::Fresh);
    // The rights are set on the session before the window is constructed from it.
    s.session.CurrentUserRights = QStringLiteral("10_TTTT");
    To_apmaksEdit window(s.session, nullptr);
    // Checking this box makes the window list every date, as listSql does with allDates.
    window.filtrs()->findChild<QCheckBox *>(QStringLiteral("chkVisiDatumi"))->setChecked(true);
    bench::RawFetch raw(paymentsDatabase(), listSql(order).toUtf8());
    // The grid is found by its object name; both payment steps pass 1.3 as the limit.
    bench::listAgainstRaw(
            state,
            *window.findChild<QTableView *>(QStringLiteral("grdO_APMAKS_HD"))->model(),
            QStringLiteral("payments list of"),
            QString::fromUtf8(what),
            QString(),
            raw,
            1.3,
            [&] { step(window); });
}

void BM_RefreshPaymentList(benchmark::State &state)
{
    runPayments(state, "RefreshPaymentList", QString(), [](To_apmaksEdit &w) {
        w.RefreshPaymentList(0, false);
    });
}
BENCHMARK(BM_RefreshPaymentList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaymentsSortByClient(benchmark::State &state)
{
    runPayments(state, "sort by Klients", byClient(), [](To_apmaksEdit &w) {
        w.sortBy(QStringLiteral("KLIENTS"));
    });
}
BENCHMARK(BM_PaymentsSortByClient)->Unit(benchmark::kMillisecond)->Iterations(3);

// One payment spread over the 2,000 open invoices of one client, rolled back after each run.
void BM_AllocateOldestFirst(benchmark::State &state)
{
    bench::ensureApplication();
    core::TMainFormDati session;
    // The template database is used directly rather than a copy; the rollback after each run
    // leaves it unchanged for the next iteration and later benchmarks.
    session.CORVANTIS_DB.setPath(paymentsDatabase());
    session.CORVANTIS_DB.connect();
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    payments::PaymentRules rules(session);
    double allocated = 0;
    for (auto _ : state) {
        // The rollback ends the transaction, so each iteration starts a new one here.
        tran.startIfNeeded();
        // 10.0 × 2000 = 20,000 equals the total of the 2,000 open invoices at 10 each, enough to
        // reach every one.
        allocated = rules.AllocateOldestFirst(
                1, 1, 10.0 * OpenInvoices, {QDate(2024, 1, 1), QStringLiteral("X"), 1});
        // Only the allocation is timed; the rollback is not.
        state.PauseTiming();
        tran.rollback();
        state.ResumeTiming();
    }
    // The value kept is from the last iteration, which started from the same data as every other.
    state.counters["allocated"] = allocated;
    state.counters["invoices"] = OpenInvoices;
}
BENCHMARK(BM_AllocateOldestFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
