// A bank statement of 10,000 entries read and matched over 2,000 clients and 20,000 invoices,
// against one bare pass of a QXmlStreamReader over the same bytes.
#include "bench/benchdb.h"
#include "core/session/mainformdati.h"
#include "payments/statements/statementmatcher.h"
#include "payments/statements/statementreaders.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <future>

using namespace payments::statements;

namespace {

constexpr int Clients = 2000;
constexpr int Invoices = 20000;
constexpr int Entries = 10000;

QString statementsDatabase()
{
    static const QString path = bench::database("statements", 1, [](core::TMainFormDati &s) {
        bench::writeTotalsDirectly(s.CORVANTIS_DB);
        bench::execBlock(
                s.CORVANTIS_DB,
                QStringLiteral(
                        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                        " INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (1, 'Bērziņš', "
                        "'Jānis');"
                        " INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                        " INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                        " WHILE (I <= %1) DO BEGIN INSERT INTO N_KLIENTS (ISN, GNOS, REGNR,"
                        " BANKAS_KONTS, PAPILDKONTI, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (:I + 1,"
                        " 'Klients ' || :I, '4000' || :I, 'LV00BANK' || LPAD(:I, 13, '0'),"
                        " 'LV99XTRA' || LPAD(:I, 13, '0'), 1, 1, 1); I = I + 1; END"
                        " I = 1; WHILE (I <= %2) DO BEGIN INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS,"
                        " DATUMS, NUMURS, KOPSUMMA, APMAKS_SUM) VALUES (:I, 2 + MOD(:I, %1),"
                        " DATEADD(MOD(:I, 700) DAY TO DATE '2023-01-01'), 'RK' || :I,"
                        " 10 + MOD(:I, 500), 0); I = I + 1; END END")
                        .arg(Clients)
                        .arg(Invoices));
    });
    return path;
}

// Each entry pays one invoice of its client, named in its purpose.
QByteArray statement()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                     "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">\n"
                     "<BkToCstmrStmt><Stmt>\n";
    for (int i = 1; i <= Entries; ++i) {
        const int invoice = 1 + (i * 7) % Invoices;
        const int client = 1 + invoice % Clients; // the number in its client's account
        xml += QStringLiteral(
                       "<Ntry>\n <NtryRef>REF%1</NtryRef>\n <Amt Ccy=\"EUR\">%2.00</Amt>\n"
                       " <CdtDbtInd>CRDT</CdtDbtInd>\n <BookgDt><Dt>2024-03-05</Dt></BookgDt>\n"
                       " <NtryDtls><TxDtls><RltdPties>\n  <Dbtr><Nm>Klients %3</Nm></Dbtr>\n"
                       "  <DbtrAcct><Id><IBAN>LV00BANK%4</IBAN></Id></DbtrAcct>\n"
                       " </RltdPties><RmtInf><Ustrd>Rēķins RK%5 apmaksa</Ustrd></RmtInf>"
                       "</TxDtls></NtryDtls>\n</Ntry>\n")
                       .arg(i)
                       .arg(10 + invoice % 500)
                       .arg(client)
                       .arg(client, 13, 10, QLatin1Char('0'))
                       .arg(invoice)
                       .toUtf8();
    }
    return xml + "</Stmt></BkToCstmrStmt></Document>\n";
}

void bareXmlPass(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
}

void BM_StatementBareXmlPass(benchmark::State &state)
{
    const QByteArray xml = statement();
    bench::meanSeconds(state, [&] { bareXmlPass(xml); });
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_StatementBareXmlPass)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatementReadAndMatch(benchmark::State &state)
{
    const QByteArray xml = statement();
    core::TMainFormDati session;
    session.CORVANTIS_DB.setPath(statementsDatabase());
    session.CORVANTIS_DB.connect();
    QElapsedTimer timer;
    double total = 0, bare = 0;
    int asked = 0, matched = 0;
    for (auto _ : state) {
        // The baseline is timed beside each run, so both see the same state of the machine.
        timer.start();
        bareXmlPass(xml);
        bare += timer.nsecsElapsed() / 1e9;
        session.CORVANTIS_DB_TRAN.startIfNeeded();
        timer.start();
        // As the import does it: the clients and invoices are read while the file is.
        std::future<StatementMatcher> loading = loadStatementMatcher(session);
        std::vector<StatementLine> lines = readCamt(xml, Direction::Incoming, QString());
        const StatementMatcher matcher = loading.get();
        matcher.match(lines, false, [&](const PickRequest &) {
            ++asked;
            return PickAnswer();
        });
        total += timer.nsecsElapsed() / 1e9;
        matched = int(std::count_if(lines.begin(), lines.end(), [](const StatementLine &l) {
            return !l.isRekini.isEmpty();
        }));
        session.CORVANTIS_DB_TRAN.commit();
    }
    state.counters["lines_matched"] = matched;
    state.counters["dialogs"] = asked;
    bench::printRatio(state,
                      "time_per_bare_pass",
                      {QStringLiteral("statement of %1 entries").arg(Entries),
                       QStringLiteral("bare XML pass"),
                       bare / double(state.iterations()),
                       QStringLiteral("read and match"),
                       total / double(state.iterations()),
                       2.5,
                       1,
                       QStringLiteral(", %1 lines matched, %2 dialogs").arg(matched).arg(asked)});
}
BENCHMARK(BM_StatementReadAndMatch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
