// The client list over 50,000 clients with their responsible employees: the window's list build
// (query, dataset and the grid's model, first screen shown) against the raw fetch of the same
// statement through the Firebird API.
#include "core/session/mainformdati.h"
#include "database/schema.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"
#include "reference/clients/clientsearch.h"
#include "reference/clients/klientssaraksts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace fb;

namespace {

constexpr int Clients = 50000;
constexpr int Agents = 300;

QString clientsDatabase()
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("corvantis-bench-clients-v1.fdb"));
        if (QFile::exists(p))
            return p;
        database::createMainDatabase(p);
        Database db(ConnectionParams::withSettings(p, QStringLiteral("WIN1257_LV")));
        db.connect();
        Transaction t(db);
        Query fill(t,
                   QStringLiteral(
                           "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                           " WHILE (I <= %2) DO BEGIN INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS)"
                           " VALUES (:I, 'Bērziņš ' || :I, 'Jānis'); I = I + 1; END"
                           " INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                           " INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                           " I = 1; WHILE (I <= %1) DO BEGIN INSERT INTO N_KLIENTS (ISN, GNOS,"
                           " IDKODS, JURIDADRESE, REGNR, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA,"
                           " IEVDAT_NEW, IEVDAT_EDIT) VALUES (:I, 'Klients ' || ASCII_CHAR(65 +"
                           " MOD(:I * 7, 26)) || ' Ēriks ' || :I || ' SIA', :I, 'Rīga, Brīvības"
                           " iela ' || MOD(:I, 300) || ' - ' || :I, '4000' || :I, 'LV',"
                           " 1 + MOD(:I, %2), 1, 1, DATEADD(MOD(:I, 3000) DAY TO TIMESTAMP"
                           " '2015-01-01'), TIMESTAMP '2026-01-01 10:00:00'); I = I + 1; END END")
                           .arg(Clients)
                           .arg(Agents));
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
    return reference::ClientListSql(QString(), QString());
}

double rawSeconds = 0;

void BM_ClientsRawFetch(benchmark::State &state)
{
    using namespace Firebird;
    Database db(ConnectionParams::withSettings(clientsDatabase(), QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db, TransactionParams::readOnlyCommitted());
    const QByteArray sql = listSql().toUtf8();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        detail::Status st;
        IStatement *stmt = db.attachment()->prepare(&st, t.handle(), 0, sql.constData(), 3, 0);
        IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        std::vector<unsigned char> buffer(meta->getMessageLength(&st));
        IResultSet *rs = stmt->openCursor(&st, t.handle(), nullptr, nullptr, meta, 0);
        int rows = 0;
        while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
            ++rows;
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        benchmark::DoNotOptimize(rows);
        total += timer.nsecsElapsed() / 1e9;
    }
    rawSeconds = total / double(state.iterations());
    state.counters["rows"] = Clients;
}
BENCHMARK(BM_ClientsRawFetch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshClientList(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "corvantis-bench";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    // The list reads its tab and order from the registry: a file of the bench's own.
    platform::Registry::setTestFile(
            QDir::temp().filePath(QStringLiteral("corvantis-bench-registry.ini")));
    TMainFormDati session;
    session.CORVANTIS_DB.setPath(clientsDatabase());
    session.CORVANTIS_DB.connect();
    TMainFormDati *former = MainFormDati;
    MainFormDati = &session;
    {
        Tn_klientsSaraksts list(nullptr);
        fb::DataSetModel *model = list.model();
        QElapsedTimer timer;
        double total = 0;
        for (auto _ : state) {
            timer.start();
            list.RefreshClientList();
            // The grid shows its first screen.
            for (int r = 0; r < 40; ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    benchmark::DoNotOptimize(model->data(model->index(r, c)));
            benchmark::DoNotOptimize(model->rowCount());
            total += timer.nsecsElapsed() / 1e9;
        }
        const double seconds = total / double(state.iterations());
        const double ratio = rawSeconds > 0 ? seconds / rawSeconds : 0;
        state.counters["rows"] = model->rowCount();
        state.counters["time_per_raw"] = ratio;
        std::printf("client list of %d: raw fetch %.1f ms, RefreshClientList %.1f ms, ratio %.2f "
                    "(limit 1.50)\n",
                    model->rowCount(),
                    rawSeconds * 1000,
                    seconds * 1000,
                    ratio);
    }
    MainFormDati = former;
    platform::Registry::setTestFile(QString());
}
BENCHMARK(BM_RefreshClientList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
