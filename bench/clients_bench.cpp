// The client list over 50,000 clients with their responsible employees: the window's list build
// (query, dataset and the grid's model, first screen shown) against the raw fetch of the same
// statement through the Firebird API.
#include "bench/benchdb.h"
#include "core/session/mainformdati.h"
#include "platform/fb/datasetmodel.h"
#include "reference/clients/clientsearch.h"
#include "reference/clients/klientssaraksts.h"
#include "tests/support/sqltestdoor.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Clients = 50000;
// Client `I` gets agent `1 + MOD(I, 300)`, so each of the 300 agents has 166 or 167 of the 50,000
// clients.
constexpr int Agents = 300;

QString clientsDatabase()
{
    // The static makes the database once per process, and the file name makes it once per machine.
    // A different fill needs the version raised.
    static const QString path = bench::database("clients", 1, [](core::TMainFormDati &s) {
        // Example for `I = 8`: `MOD(56, 26)` is 4, `ASCII_CHAR(69)` is 'E', giving "Klients E
        // Ēriks 8 SIA". Names therefore do not sort in ISN order, and entry dates spread over 3000
        // days from 2015-01-01.
        bench::execBlock(
                s.CORVANTIS_DB,
                fb::SqlTestDoor::of(
                        QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                                " WHILE (I <= %2) DO BEGIN INSERT INTO N_AGENTS (ISN, UZVARDS, "
                                "VARDS)"
                                " VALUES (:I, 'Bērziņš ' || :I, 'Jānis'); I = I + 1; END"
                                " INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                                " INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                                " I = 1; WHILE (I <= %1) DO BEGIN INSERT INTO N_KLIENTS (ISN, GNOS,"
                                " IDKODS, JURIDADRESE, REGNR, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA,"
                                " IEVDAT_NEW, IEVDAT_EDIT) VALUES (:I, 'Klients ' || ASCII_CHAR(65 "
                                "+"
                                " MOD(:I * 7, 26)) || ' Ēriks ' || :I || ' SIA', :I, 'Rīga, "
                                "Brīvības"
                                " iela ' || MOD(:I, 300) || ' - ' || :I, '4000' || :I, 'LV',"
                                " 1 + MOD(:I, %2), 1, 1, DATEADD(MOD(:I, 3000) DAY TO TIMESTAMP"
                                " '2015-01-01'), TIMESTAMP '2026-01-01 10:00:00'); I = I + 1; END "
                                "END")
                                .arg(Clients)
                                .arg(Agents)));
    });
    return path;
}

QByteArray listSql()
{
    // Built by the list's own SQL builder with empty arguments, so the baseline fetches the
    // statement the window runs.
    return reference::clientListSql({}, QString()).text().toUtf8();
}

void BM_ClientsRawFetch(benchmark::State &state)
{
    bench::ReadOnly c(clientsDatabase());
    bench::rawFetchSeconds(state, c, listSql(), nullptr);
    // The rows counter comes from the constant; `nullptr` is passed, so the fetched count is not
    // taken back.
    state.counters["rows"] = Clients;
}
// Each of the five iterations fetches all 50,000 rows.
BENCHMARK(BM_ClientsRawFetch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshClientList(benchmark::State &state)
{
    // The list reads its tab and order from the registry: a file of the bench's own.
    bench::WindowSession s(clientsDatabase(),
                           "corvantis-bench-registry.ini",
                           bench::WindowSession::Registry::Keep);
    // Made after the `WindowSession`, so the global session and the bench's registry file are
    // already in place.
    Tn_klientsSaraksts list(nullptr);
    // `RawFetch` opens its own read-only connection, apart from the window's session.
    bench::RawFetch raw(clientsDatabase(), listSql());
    // The grid shows its first screen.
    bench::listAgainstRaw(state,
                          *list.model(),
                          QStringLiteral("client list of"),
                          QString(),
                          QStringLiteral("RefreshClientList"),
                          raw,
                          1.5,
                          [&] { list.RefreshClientList(); });
}
// Five iterations, each rebuilding the whole list and reading its first screen.
BENCHMARK(BM_RefreshClientList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
