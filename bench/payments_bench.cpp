// The payments list over 100,000 payments of 2,000 clients: RefreshPaymentList over all dates
// and a title-click sort by "Klients" against the raw fetch of the same select through the
// Firebird API; and the automatic allocation of one payment over 2,000 open invoices.
#include "core/session/mainformdati.h"
#include "database/schema.h"
#include "payments/received/apmaksedit.h"
#include "payments/received/apmaksfiltrs.h"
#include "payments/received/paymentrules.h"
#include "platform/fb/database.h"
#include "platform/registry.h"

#include "bench/rawfetch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace fb;

namespace {

constexpr int Payments = 100000;
constexpr int OpenInvoices = 2000;

QString paymentsDatabase()
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("corvantis-bench-payments-v1.fdb"));
        if (QFile::exists(p))
            return p;
        database::createMainDatabase(p);
        Database db(ConnectionParams::withSettings(p, QStringLiteral("WIN1257_LV")));
        db.connect();
        Transaction t(db);
        Query fill(t,
                   QStringLiteral(
                           "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                           " UPDATE OR INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav');"
                           " UPDATE OR INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav');"
                           " UPDATE OR INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (1, "
                           "'Nav', 'Nav');"
                           " UPDATE OR INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Nav');"
                           " UPDATE OR INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (1, 1, "
                           "'Darbs');"
                           " UPDATE OR INSERT INTO N_APMVEIDS (ISN, GNOS) VALUES (1, 'Banka');"
                           " UPDATE OR INSERT INTO N_APMVEIDS (ISN, GNOS) VALUES (2, 'Kase');"
                           " WHILE (I <= 2000) DO BEGIN UPDATE OR INSERT INTO N_KLIENTS (ISN, "
                           "GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (:I, 'Klients ' "
                           "|| ASCII_CHAR(65 + MOD(:I * 7, 26)) || ' ' || :I || ' SIA', 'LV', 1, "
                           "1, 1); I = I + 1; END"
                           " I = 1; WHILE (I <= %1) DO BEGIN INSERT INTO O_APMAKS_HD (ISN, "
                           "ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, PARPALIKUMS) VALUES "
                           "(:I, 1 + MOD(:I, 2000), 1 + MOD(:I, 2), DATEADD(MOD(:I, 2000) DAY TO "
                           "DATE '2020-01-01'), 'B-' || :I, 100, IIF(MOD(:I, 7) = 0, 10, 0)); "
                           "I = I + 1; END"
                           " I = 1; WHILE (I <= %2) DO BEGIN INSERT INTO O_PAVOUT_HD (ISN, "
                           "ISKLIENTS, DATUMS, NUMURS, APMAKS_SUM) VALUES (:I, 1, DATEADD(:I DAY "
                           "TO DATE '2015-01-01'), 'R-' || :I, 0); INSERT INTO O_PAVOUT_DT (ISN, "
                           "ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS) VALUES (:I, :I, 1, 10, "
                           "1, 0); I = I + 1; END END")
                           .arg(Payments)
                           .arg(OpenInvoices));
        fill.setParamCheck(false);
        fill.setSql(fill.sql());
        fill.exec();
        t.commit();
        db.disconnect();
        return p;
    }();
    return path;
}

QString listSql()
{
    payments::PaymentFilter all;
    all.allDates = true;
    return payments::paymentListQuery(all, QString()).sql;
}

double rawSeconds = 0;

void BM_PaymentsRawFetch(benchmark::State &state)
{
    Database db(ConnectionParams::withSettings(paymentsDatabase(), QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db, TransactionParams::readOnlyCommitted());
    const QByteArray sql = listSql().toUtf8();
    QElapsedTimer timer;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        timer.start();
        rows = bench::rawFetch(db, t, sql.constData(), [](auto &, auto &, auto *) {});
        total += timer.nsecsElapsed() / 1e9;
    }
    rawSeconds = total / double(state.iterations());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PaymentsRawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "corvantis-bench";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

template<typename Step>
void runPayments(benchmark::State &state, const char *what, Step step)
{
    ensureApplication();
    platform::Registry::setTestFile(
            QDir::temp().filePath(QStringLiteral("corvantis-bench-payments-registry.ini")));
    TMainFormDati session;
    session.CORVANTIS_DB.setPath(paymentsDatabase());
    session.CORVANTIS_DB.connect();
    session.CurrentUserRights = QStringLiteral("10_TTTT");
    TMainFormDati *former = MainFormDati;
    MainFormDati = &session;
    {
        To_apmaksEdit window(nullptr, session);
        window.filtrs()->findChild<QCheckBox *>(QStringLiteral("chkVisiDatumi"))->setChecked(true);
        auto *model = window.findChild<QTableView *>(QStringLiteral("grdO_APMAKS_HD"))->model();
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
        const double ratio = rawSeconds > 0 ? seconds / rawSeconds : 0;
        state.counters["rows"] = model->rowCount();
        state.counters["time_per_raw"] = ratio;
        std::printf("payments list of %d, %s: raw fetch %.1f ms, %.1f ms, ratio %.2f "
                    "(limit 1.50)\n",
                    model->rowCount(),
                    what,
                    rawSeconds * 1000,
                    seconds * 1000,
                    ratio);
    }
    MainFormDati = former;
    platform::Registry::setTestFile(QString());
}

void BM_RefreshPaymentList(benchmark::State &state)
{
    runPayments(
            state, "RefreshPaymentList", [](To_apmaksEdit &w) { w.RefreshPaymentList(0, false); });
}
BENCHMARK(BM_RefreshPaymentList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaymentsSortByClient(benchmark::State &state)
{
    runPayments(state, "sort by Klients", [](To_apmaksEdit &w) {
        w.sortBy(QStringLiteral("KLIENTS"));
    });
}
BENCHMARK(BM_PaymentsSortByClient)->Unit(benchmark::kMillisecond)->Iterations(3);

// One payment spread over the 2,000 open invoices of one client, rolled back after each run.
void BM_AllocateOldestFirst(benchmark::State &state)
{
    ensureApplication();
    TMainFormDati session;
    session.CORVANTIS_DB.setPath(paymentsDatabase());
    session.CORVANTIS_DB.connect();
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    payments::PaymentRules rules(session);
    double allocated = 0;
    for (auto _ : state) {
        tran.startIfNeeded();
        allocated = rules.AllocateOldestFirst(
                1, 1, 10.0 * OpenInvoices, {QDate(2024, 1, 1), QStringLiteral("X"), 1});
        state.PauseTiming();
        tran.rollback();
        state.ResumeTiming();
    }
    state.counters["allocated"] = allocated;
    state.counters["invoices"] = OpenInvoices;
}
BENCHMARK(BM_AllocateOldestFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
