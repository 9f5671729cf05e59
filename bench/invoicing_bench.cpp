// Invoicing from the journal: 10,000 billable entries of 500 clients (1-3 cases each, a fifth of
// the contracts with a fixed fee, every seventh entry an expense), "Veidot rēķinu - visiem
// atlasītajiem" against the same inserts and updates (headers, lines, marks, audit, counter) run
// as one plain SQL script on an identical copy of the database, in the same run. Both commit each
// client's invoices with its counter, as a run must.
#include "bench/benchdb.h"
#include "core/session/mainformdati.h"
#include "journal/entries/journalrules.h"
#include "journal/invoices/invoicing.h"
#include "platform/fb/api.h"
#include "platform/fb/database.h"
#include "tests/support/sqltestdoor.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace fb;

namespace {

constexpr int Clients = 500;
constexpr int Entries = 10000;

QString templateDatabase()
{
    // The template is built once per process. Each iteration of both benchmarks works on a fresh
    // copy of it, so every run starts from the same unbilled entries.
    static const QString path = bench::database("invoicing", 1, [](core::TMainFormDati &s) {
        bench::execBlock(
                s.CORVANTIS_DB,
                fb::SqlTestDoor::of(
                        QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE C INTEGER; BEGIN"
                                " UPDATE OR INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav');"
                                " UPDATE OR INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav');"
                                " UPDATE OR INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Nav');"
                                " UPDATE OR INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (1, "
                                "'Ozols', 'Jānis');"
                                " UPDATE OR INSERT INTO N_ISI (ISN, REKINA_PREFIX, PAVNR_COUNTER) "
                                "VALUES (10, "
                                "'RK', 57);"
                                " UPDATE OR INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, NODOKLIS, "
                                "PARDCENA1, TIPS) VALUES (1, 1, 'Pakalpojums', 21, 80, 0);"
                                " UPDATE OR INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, NODOKLIS, "
                                "PARDCENA1, TIPS) VALUES (2, 1, 'Izdevumi', 21, 15.5, 1);"
                                " WHILE (I <= %1) DO BEGIN"
                                " INSERT INTO N_KLIENTS (ISN, GNOS, VALODA, ISAGENTS, ISBANKA, "
                                "ISKLGRUPA, KONSIGN_DIENAS) VALUES (:I, 'Klients ' || :I, 'LV', 1, "
                                "1, "
                                "1, MOD(:I, 20));"
                                " INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS, "
                                "FIX_SUMMA) VALUES (:I, :I, '2024-01-01', 'L', 'L-' || :I, "
                                "IIF(MOD(:I, "
                                "5) = 0, 1000, NULL));"
                                " C = 0; WHILE (C <= MOD(:I, 3)) DO BEGIN"
                                " INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS) VALUES (:I "
                                "* 3 + "
                                ":C, :I, 1, 'Lieta ' || :C); C = C + 1; END"
                                " I = I + 1; END"
                                " I = 1; WHILE (I <= %2) DO BEGIN"
                                " C = 1 + MOD(:I, %1);"
                                " INSERT INTO O_ZURNALS (ISN, ISKLIENTS, ISLIETA, ISLIGUMS, "
                                "ISAGENTS, "
                                "ISPRECE, DATUMS, TXT_REKINA, ILGUMS, ILGUMS_REKINA, CENA, "
                                "NODOKLIS, "
                                "ATLAIDE, NEIEKLAUT_REKINA, REKINS_IZRAKSTITS) VALUES (:I, :C, :C "
                                "* 3 + "
                                "MOD(:I / %1, MOD(:C, 3) + 1), :C, 1, IIF(MOD(:I, 7) = 0, 2, 1), "
                                "DATEADD(MOD(:I, 100) DAY TO DATE '2024-01-01'), 'Konsultācija ' "
                                "|| :I, "
                                "1.5, 1.5, 80, 21, 0, 'F', 'F');"
                                " I = I + 1; END END")
                                .arg(Clients)
                                .arg(Entries)));
    });
    return path;
}

// A default filter yields the conditions for every entry; the same BoundSql is given to both
// maker.clients and maker.run.
core::BoundSql allEntries()
{
    journal::JournalFilter all;
    return journal::journalConditions(all, {});
}

QString sqlText(const QString &s)
{
    // The text is made an SQL literal by doubling each quote, so O'Brien becomes 'O''Brien'. The
    // copy is needed because replace works in place and s is const.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

// The statements of the whole run as literals, the keys given from the generators' next values.
QStringList plainScript(Transaction &t)
{
    QStringList script;
    // GEN_ID with step 0 reads the current value without advancing it. The script increments
    // before each use, so its keys are the generator's next values. The script's inserts give
    // explicit keys and never move the generator.
    int header = Query(t, fb::Sql("SELECT GEN_ID(O_PAVOUT_HDGEN, 0) FROM RDB$DATABASE"))
                         .scalar()
                         .toInt();
    int line = Query(t, fb::Sql("SELECT GEN_ID(O_PAVOUT_DTGEN, 0) FROM RDB$DATABASE"))
                       .scalar()
                       .toInt();
    // 57 matches PAVNR_COUNTER in the template's N_ISI row, so the first invoice is RK57.
    int counter = 57;
    // Ordering by client, then case, then date and key makes each client's rows, and each case
    // within it, contiguous. A change is then found by comparing with the previous row only. Field
    // indices used below: 0 ISN, 1 client, 2 contract, 3 case, 4 product, 5 CENA, 6 ILGUMS_REKINA,
    // 7 text, 8 date, 9 KONSIGN_DIENAS, 10 FIX_SUMMA, 11 TIPS.
    Query q(t,
            fb::Sql("SELECT Z.ISN, Z.ISKLIENTS, Z.ISLIGUMS, Z.ISLIETA, Z.ISPRECE, Z.CENA, "
                    "Z.ILGUMS_REKINA, Z.TXT_REKINA, Z.DATUMS, K.KONSIGN_DIENAS, "
                    "L.FIX_SUMMA, P.TIPS FROM O_ZURNALS Z JOIN N_KLIENTS K ON K.ISN = "
                    "Z.ISKLIENTS JOIN N_LIGUMS L ON L.ISN = Z.ISLIGUMS JOIN N_PRECE P ON "
                    "P.ISN = Z.ISPRECE ORDER BY Z.ISKLIENTS, Z.ISLIETA, Z.DATUMS, Z.ISN"));
    // The quoted literal goes straight into the SQL. It is the same day the logic benchmark gives
    // maker.setToday.
    const QString day = QStringLiteral("'2024-05-03'");
    // The three-string arg fills %1 to %3 (date, client, table), then the next two arg calls fill
    // %4 with the key and %5 with the note.
    const QString audit = QStringLiteral(
            "INSERT INTO O_OPERACIJAS (TAUSTINS, IEVKODS, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, "
            "ISN_BAZE, PIEZIMES) VALUES ('J', 'BENCH', CURRENT_DATE, '12:00:00', %1, '%2', '%3', "
            "%4, '%5')");
    // The -1 values mean no previous row; client and case keys are all positive, so the first row
    // never matches them.
    int lastCase = -1, lastClient = -1;
    bool feeDue = false;
    // Each client's invoices are committed with its counter, as the program must do.
    auto endClient = [&] {
        // counter++ has already moved past the last number issued, so the stored counter is the
        // next free number.
        script << (QStringLiteral("UPDATE N_ISI SET PAVNR_COUNTER=%1").arg(counter));
        // This marker is not sent as SQL: the runner turns it into commitRetaining.
        script << QStringLiteral("COMMIT");
    };
    for (const Query &r : q.rows()) {
        const int client = r.field(1).asInt();
        const int caseKey = r.field(3).asInt();
        // Nothing is flushed before the very first row.
        if (client != lastClient && lastClient != -1)
            endClient();
        lastClient = client;
        // Each case becomes one invoice. Case keys I * 3 + C with C ≤ 2 never repeat across
        // clients, so a client change always opens a new header too.
        if (caseKey != lastCase) {
            lastCase = caseKey;
            // A fixed fee is charged once per invoice, so the flag is set again at each new
            // header.
            feeDue = true;
            ++header;
            // The due date is the invoice day plus the client's KONSIGN_DIENAS; for client 235
            // that is MOD(235, 20) = 15 days.
            script << (QStringLiteral(
                               "INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, ISLIGUMS, ISLIETA, "
                               "DATUMS, NUMURS, APMAKS_LIDZ, APMAKS_SUM) VALUES (%1, %2, %3, "
                               "%4, %5, 'RK%6', DATEADD(%7 DAY TO DATE %5), 0)")
                               .arg(header)
                               .arg(client)
                               .arg(r.field(2).asInt())
                               .arg(caseKey)
                               .arg(day)
                               .arg(counter++)
                               .arg(r.field(9).asInt()));
            script << audit.arg(day, QString::number(client), QStringLiteral("O_PAVOUT_HD"))
                              .arg(header)
                              .arg(QStringLiteral("Žurnāls->O_PAVOUT_HD"));
        }
        double price = r.field(5).asDouble();
        // On a contract whose FIX_SUMMA reads above zero, non-expense lines (TIPS other than 1)
        // replace CENA. The first such line of the invoice gets FIX_SUMMA divided by its quantity,
        // so the line totals the fee: 1000 / 1.5 × 1.5 = 1000. Later lines get 0. Expense lines
        // keep their CENA.
        if (r.field(10).asDouble() > 0 && r.field(11).asInt() != 1) {
            price = feeDue ? r.field(10).asDouble() / r.field(6).asDouble() : 0;
            feeDue = false;
        }
        ++line;
        // Price and quantity are written with 17 significant digits so the double survives the
        // round trip as text, for example 666.666… for the fee line.
        script << (QStringLiteral("INSERT INTO O_PAVOUT_DT (ISN, ISPAVOUTHD, ISPRECE, PAKALP_DAT, "
                                  "CENA, DAUDZUMS, NODOKLIS, ATLAIDE, KOMENTARS) VALUES (%1, %2, "
                                  "%3, '%4', %5, %6, 21, 0, %7)")
                           .arg(line)
                           .arg(header)
                           .arg(r.field(4).asInt())
                           .arg(r.field(8).asDate().toString(Qt::ISODate))
                           .arg(price, 0, 'g', 17)
                           .arg(r.field(6).asDouble(), 0, 'g', 17)
                           .arg(sqlText(r.field(7).asString())));
        script << audit.arg(day, QString::number(client), QStringLiteral("O_PAVOUT_DT"))
                          .arg(line)
                          .arg(QStringLiteral("Žurnāls->O_PAVOUT_DT"));
        // The entry is marked invoiced and linked to its new line, the same update pair for every
        // row.
        script << (QStringLiteral("UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='T', ISPAVOUTDT=%1 "
                                  "WHERE ISN=%2")
                           .arg(line)
                           .arg(r.field(0).asInt()));
    }
    // This flushes the last client. On an empty select it still writes the counter update and one
    // COMMIT.
    endClient();
    return script;
}

// Filled by BM_InvoicingPlainScript and read as the baseline by BM_InvoicingAllSelected, which is
// registered after it.
double scriptSeconds = 0;

void BM_InvoicingPlainScript(benchmark::State &state)
{
    int statements = 0;
    double total = 0;
    for (auto _ : state) {
        // Copying the database, connecting and building the script (including its select) are all
        // kept out of the timing.
        state.PauseTiming();
        Database db(ConnectionParams::withSettings(
                bench::freshCopy(templateDatabase(), "corvantis-bench-inv-script.fdb"),
                QStringLiteral("WIN1257_LV")));
        db.connect();
        Transaction t(db);
        t.start();
        // The script is built in the same transaction that then runs it.
        const QStringList script = plainScript(t);
        statements = int(script.size());
        state.ResumeTiming();
        // total covers only the statements' execution, apart from the state's own timing.
        QElapsedTimer timer;
        timer.start();
        for (const QString &sql : script) {
            // commitRetaining commits each client while keeping the transaction open for the
            // statements that follow.
            if (sql == QLatin1String("COMMIT"))
                t.commitRetaining();
            else
                t.executeImmediate(fb::SqlTestDoor::of(sql));
        }
        total += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        t.commit();
        db.disconnect();
        state.ResumeTiming();
    }
    scriptSeconds = total / double(state.iterations());
    state.counters["statements"] = statements;
}
// Real time is used because most of the work happens in the server, not in this process's CPU
// time.
BENCHMARK(BM_InvoicingPlainScript)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_InvoicingAllSelected(benchmark::State &state)
{
    int invoices = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new session on a new copy each iteration means the second iteration does not find the
        // entries already marked by the first.
        core::TMainFormDati session;
        session.CORVANTIS_DB.setPath(
                bench::freshCopy(templateDatabase(), "corvantis-bench-inv-logic.fdb"));
        session.CORVANTIS_DB.connect();
        // BENCH matches the IEVKODS the plain script writes into its audit rows.
        session.CurrentUserName = QStringLiteral("BENCH");
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            journal::InvoiceMaker maker(session);
            maker.setToday(QDate(2024, 5, 3));
            const core::BoundSql all = allEntries();
            invoices = 0;
            // invoices is reset above and summed over all clients, so it holds the count of the
            // last iteration.
            for (int client : maker.clients(all))
                invoices += maker.run(client, all);
        }
        total += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        // The final commit and disconnect are untimed, as in the plain script.
        session.CORVANTIS_DB_TRAN.commit();
        session.CORVANTIS_DB.disconnect();
        state.ResumeTiming();
    }
    state.counters["invoices"] = invoices;
    // This run's mean is set against scriptSeconds under the time_per_script counter.
    bench::printRatio(
            state,
            "time_per_script",
            {QStringLiteral("invoicing %1 entries into %2 invoices").arg(Entries).arg(invoices),
             QStringLiteral("plain script"),
             scriptSeconds,
             QStringLiteral("\"visiem atlasītajiem\""),
             total / double(state.iterations()),
             2.0,
             0});
}
BENCHMARK(BM_InvoicingAllSelected)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
