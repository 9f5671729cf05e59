// A bank statement of 10,000 entries read and matched over 2,000 clients and 20,000 invoices,
// against one bare pass of a QXmlStreamReader over the same bytes; and 10,000 matched lines
// saved as payments, against the same writes run as plain prepared statements.
#include "bench/benchdb.h"
#include "core/session/mainformdati.h"
#include "payments/statements/lineidentity.h"
#include "payments/statements/statementmatcher.h"
#include "payments/statements/statementreaders.h"
#include "payments/statements/statementwriter.h"
#include "platform/dialogs.h"
#include "tests/support/sqltestdoor.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <future>

using namespace payments::statements;

namespace {

// The data's sizes: 2,000 clients, 20,000 invoices and 10,000 statement entries. statement()
// depends on these sizes to match each entry to exactly one invoice, and fillClientsAndInvoices
// depends on them to build the rows.
constexpr int Clients = 2000;
constexpr int Invoices = 20000;
constexpr int Entries = 10000;

void fillClientsAndInvoices(core::TMainFormDati &s)
{
    bench::writeTotalsDirectly(s.CORVANTIS_DB);
    bench::execBlock(
            s.CORVANTIS_DB,
            fb::SqlTestDoor::of(
                    QStringLiteral(
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                            " INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (1, 'Bērziņš', "
                            "'Jānis');"
                            " INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                            " INSERT INTO N_BANKA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                            " WHILE (I <= %1) DO BEGIN INSERT INTO N_KLIENTS (ISN, GNOS, REGNR,"
                            " BANKAS_KONTS, PAPILDKONTI, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (:I "
                            "+ 1,"
                            " 'Klients ' || :I, '4000' || :I, 'LV00BANK' || LPAD(:I, 13, '0'),"
                            " 'LV99XTRA' || LPAD(:I, 13, '0'), 1, 1, 1); I = I + 1; END"
                            " I = 1; WHILE (I <= %2) DO BEGIN INSERT INTO O_PAVOUT_HD (ISN, "
                            "ISKLIENTS,"
                            " DATUMS, NUMURS, KOPSUMMA, APMAKS_SUM) VALUES (:I, 2 + MOD(:I, %1),"
                            " DATEADD(MOD(:I, 700) DAY TO DATE '2023-01-01'), 'RK' || :I,"
                            " 10 + MOD(:I, 500), 0); I = I + 1; END END")
                            .arg(Clients)
                            .arg(Invoices)));
}

QString statementsDatabase()
{
    // The function-local static builds or finds the database once per process, so every benchmark
    // that calls this shares one path.
    static const QString path = bench::database("statements", 1, fillClientsAndInvoices);
    return path;
}

// Each entry pays one invoice of its client, named in its purpose.
QByteArray statement()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                     "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">\n"
                     "<BkToCstmrStmt><Stmt>\n";
    for (int i = 1; i <= Entries; ++i) {
        // 7 and 20,000 share no factor, so entries 1 to 10,000 each take a different invoice. For
        // example, entry 1 takes invoice 8.
        const int invoice = 1 + (i * 7) % Invoices;
        const int client = 1 + invoice % Clients; // the number in its client's account
        // Each arg() fills the lowest remaining placeholder in order. The amount 10 + invoice mod
        // 500 equals the invoice's total, so each entry pays its invoice in full. The 13-digit
        // zero padding mirrors LPAD in the SQL.
        xml += QStringLiteral("<Ntry>\n <NtryRef>REF%1</NtryRef>\n <Amt Ccy=\"EUR\">%2.00</Amt>\n"
                              " <CdtDbtInd>CRDT</CdtDbtInd>\n <Sts>BOOK</Sts>\n"
                              " <BookgDt><Dt>2024-03-05</Dt></BookgDt>\n"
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
    // The closing tags are appended once, after all entries, to close the document opened above.
    return xml + "</Stmt></BkToCstmrStmt></Document>\n";
}

// The baseline only tokenises the document and does no work per element. atEnd() also turns true
// on a parse error, so a broken document ends the loop early rather than hanging.
void bareXmlPass(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    // Using the count keeps the optimiser from removing the loop.
    benchmark::DoNotOptimize(tokens);
}

void BM_StatementBareXmlPass(benchmark::State &state)
{
    const QByteArray xml = statement();
    bench::meanSeconds(state, [&] { bareXmlPass(xml); });
    // The byte size is reported beside the time so runs on different statement sizes can be
    // compared.
    state.counters["bytes"] = double(xml.size());
}
// The iteration count is fixed, so each benchmark runs a known number of passes and the sums
// divided by iterations() are means.
BENCHMARK(BM_StatementBareXmlPass)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatementReadAndMatch(benchmark::State &state)
{
    const QByteArray xml = statement();
    core::TMainFormDati session;
    // This connects to the shared database built by statementsDatabase(). Nothing here writes to
    // it, so no fresh copy is taken per iteration.
    session.CORVANTIS_DB.setPath(statementsDatabase());
    session.CORVANTIS_DB.connect();
    QElapsedTimer timer;
    // These sums build up over all iterations and are divided by state.iterations() at the report.
    double total = 0, bare = 0;
    int asked = 0, matched = 0;
    for (auto _ : state) {
        // The baseline is timed beside each run, so both see the same state of the machine.
        timer.start();
        bareXmlPass(xml);
        bare += timer.nsecsElapsed() / 1e9;
        // The transaction is started before the loader begins reading and is committed at the end
        // of each iteration, so every pass reads in a transaction of its own.
        session.CORVANTIS_DB_TRAN.startIfNeeded();
        timer.start();
        // As the import does it: the clients and invoices are read while the file is.
        std::future<StatementMatcher> loading = loadStatementMatcher(session);
        std::vector<StatementLine> lines = readCamt(xml, Direction::Incoming, QString());
        // get() blocks until the clients and invoices are loaded. Only then can matching start,
        // after the file has been parsed in parallel with the load.
        const StatementMatcher matcher = loading.get();
        // Every PickRequest is counted and answered with a default PickAnswer, so no line is ever
        // matched by a choice made in the callback.
        matcher.match(lines, false, [&](const PickRequest &) {
            ++asked;
            return PickAnswer();
        });
        // The measured span covers the loading, the reading and the matching. It excludes the bare
        // pass, the counting and the commit.
        total += timer.nsecsElapsed() / 1e9;
        // A line counts as matched when its isRekini is non-empty. The count is recomputed each
        // pass, so the reported value is the last pass's.
        matched = int(std::count_if(lines.begin(), lines.end(), [](const StatementLine &l) {
            return !l.isRekini.isEmpty();
        }));
        session.CORVANTIS_DB_TRAN.commit();
    }
    state.counters["lines_matched"] = matched;
    state.counters["dialogs"] = asked;
    // This reports the mean time of the bare pass against that of reading and matching, with the
    // matched lines and dialogs appended.
    bench::printRatio(state,
                      "time_per_bare_pass",
                      {QStringLiteral("statement of %1 entries").arg(Entries),
                       QStringLiteral("bare XML pass"),
                       bare / double(state.iterations()),
                       QStringLiteral("read and match"),
                       total / double(state.iterations()),
                       1.5,
                       1,
                       QStringLiteral(", %1 lines matched, %2 dialogs").arg(matched).arg(asked)});
}
BENCHMARK(BM_StatementReadAndMatch)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int SavedLines = 10000;

// The clients and invoices, and a payment type.
QString saveDatabase()
{
    // This is a separate database from statementsDatabase(). It holds the same clients and
    // invoices plus payment type 1, the type that savedLines() gives every line.
    static const QString path = bench::database("statementsave", 3, [](core::TMainFormDati &s) {
        fillClientsAndInvoices(s);
        bench::execBlock(s.CORVANTIS_DB,
                         fb::Sql("EXECUTE BLOCK AS BEGIN INSERT INTO N_APMVEIDS (ISN, GNOS, "
                                 "TIPS) VALUES (1, 'Banka', 1); END"));
    });
    return path;
}

// Line i pays invoice i in full from its client's own account, known by its bank reference as a
// reader gives it; none is entered yet.
std::vector<ImportLine> savedLines()
{
    std::vector<ImportLine> lines;
    lines.reserve(SavedLines);
    for (int i = 1; i <= SavedLines; ++i) {
        const int client = 2 + i % Clients;
        ImportLine l;
        l.type = 1;
        l.line.numurs = QStringLiteral("REF%1").arg(i);
        l.line.datums = QDate(2024, 3, 1).addDays(i / Clients);
        // This equals invoice i's total, 10 + i mod 500, so every line pays its invoice in full.
        l.line.summa = 10 + i % 500;
        // The key is written pipe-terminated, and plainWrites takes the part before the first '|'.
        l.line.isRekini = QStringLiteral("%1|").arg(i);
        l.line.isKlientLine = QStringLiteral("%1|").arg(client);
        l.line.konts = QStringLiteral("LV00BANK%1").arg(client - 1, 13, 10, QLatin1Char('0'));
        l.line.entry.read = true;
        l.line.entry.account = QStringLiteral("LV00OWN0000000000001");
        l.line.entry.reference = l.line.numurs;
        l.line.entry.day = l.line.datums;
        lines.push_back(l);
    }
    return lines;
}

// The line's row under its key, the payment header with that key, its audit record, the invoice
// read and paid, the allocation and the header's sums: the writes of a save, prepared once, one
// transaction, one commit.
void plainWrites(core::TMainFormDati &session, const std::vector<ImportLine> &lines)
{
    // All writes run in this one transaction and are committed only once, at the end.
    fb::Transaction &t = session.CORVANTIS_DB_TRAN;
    t.startIfNeeded();
    // Every query is prepared once here and re-bound for each line inside the loop.
    fb::Query client(t, fb::Sql("SELECT ISKLIENTS FROM O_PAVOUT_HD WHERE ISN=:ISN"));
    fb::Query header(t,
                     fb::Sql("INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                             "PARPALIKUMS, ISAPMAKSVEIDS, IZRAKSTA_RINDA, IZRAKSTA_DALAS, "
                             "IZRAKSTA_DALA) VALUES (:K, :S, :N, :D, 0, :T, :R, 1, 1) "
                             "RETURNING ISN"));
    fb::Query row(t,
                  fb::Sql("INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS, VIRZIENS, SUMMA, "
                          "KONTS, PRETKONTS, MAKSATAJS, ATSAUCES, MAKSATAJA_ATSAUCES, ZINOJUMS, "
                          "DALAS) VALUES (:R, :D, 'C', :S, :K, :P, :M, :A, :E, 'I', :DALAS)"));
    fb::Query audit(t,
                    fb::Sql("INSERT INTO O_OPERACIJAS (TAUSTINS, IEVKODS, IEVDAT, IEVLAIKS, "
                            "DATUMS, NUMURS, BAZE, ISN_BAZE, PIEZIMES) VALUES ('J', '', "
                            ":IEVDAT, :IEVLAIKS, :D, :N, 'O_APMAKS', :H, '')"));
    fb::Query invoice(t,
                      fb::Sql("SELECT APMAKS_SUM, DATUMS, NUMURS, KOPSUMMA FROM O_PAVOUT_HD "
                              "WHERE ISN=:ISN WITH LOCK"));
    fb::Query allocation(t,
                         fb::Sql("INSERT INTO O_APMAKS_DT (DATUMS, ISAPMAKSHD, ISPAVOUTHD, "
                                 "NUMURS, SUMMA) VALUES (:D, :H, :I, :N, :S)"));
    fb::Query pay(t,
                  fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_SUM=:P, APMAKS_NR=:N, "
                          "ISAPMAKSVEIDS=:T, APMAKS_DAT=:D WHERE ISN=:ISN"));
    fb::Query sums(t, fb::Sql("UPDATE O_APMAKS_HD SET SUMMA=:S, PARPALIKUMS=:R WHERE ISN=:H"));
    for (const ImportLine &item : lines) {
        const StatementLine &l = item.line;
        // "7|" gives 7. Text that is not a number gives 0.
        const int key = l.isRekini.section(QLatin1Char('|'), 0, 0).toInt();
        const QDateTime day(l.datums, QTime(0, 0));
        const QString lineKey = payments::statements::lineKey(lineIdentity(l), 1);
        client.setParam(QStringLiteral("ISN"), key);
        // The payer is read from the invoice's own row rather than taken from the line's
        // isKlientLine.
        client.open();
        const int payer = client.field(0).asInt();
        client.close();
        header.exec({{QStringLiteral("K"), payer},
                     {QStringLiteral("S"), l.summa},
                     {QStringLiteral("N"), l.numurs},
                     {QStringLiteral("D"), day},
                     {QStringLiteral("T"), item.type},
                     {QStringLiteral("R"), lineKey}});
        // The key returned by the header insert links the audit record, the allocation and the
        // sums update to this header.
        const int h = header.field(0).asInt();
        const QDateTime now = QDateTime::currentDateTime();
        audit.exec({{QStringLiteral("IEVDAT"), now.date()},
                    {QStringLiteral("IEVLAIKS"), now.time().toString(QStringLiteral("HH:mm:ss"))},
                    {QStringLiteral("D"), day},
                    {QStringLiteral("N"), l.numurs},
                    {QStringLiteral("H"), h}});
        // WITH LOCK holds the invoice row until the commit, ahead of the update of its paid sum
        // below.
        invoice.setParam(QStringLiteral("ISN"), key);
        invoice.open();
        const double paid = invoice.field(0).asDouble();
        const QVariant date = invoice.field(1).value();
        const QString number = invoice.field(2).asString();
        // The open amount is the invoice's total less what has already been paid.
        const double open = invoice.field(3).asDouble() - paid;
        invoice.close();
        // The allocation never exceeds what is still open. For invoice 7, a total of 17 with 0
        // paid and a line of 17 gives a part of 17 and a remainder of 0.
        const double part = std::min(l.summa, open);
        allocation.exec({{QStringLiteral("D"), date},
                         {QStringLiteral("H"), h},
                         {QStringLiteral("I"), key},
                         {QStringLiteral("N"), number},
                         {QStringLiteral("S"), part}});
        // The amount already paid grows by the part just allocated.
        pay.exec({{QStringLiteral("P"), paid + part},
                  {QStringLiteral("N"), l.numurs},
                  {QStringLiteral("T"), item.type},
                  {QStringLiteral("D"), day},
                  {QStringLiteral("ISN"), key}});
        // This overwrites the header's inserted SUMMA with the part and sets PARPALIKUMS to
        // whatever the line carried beyond it.
        sums.exec({{QStringLiteral("S"), part},
                   {QStringLiteral("R"), l.summa - part},
                   {QStringLiteral("H"), h}});
        // DALAS records payer and amount with two decimals, for example "3:17.00|".
        row.exec({{QStringLiteral("R"), lineKey},
                  {QStringLiteral("D"), l.datums},
                  {QStringLiteral("S"), l.summa},
                  {QStringLiteral("K"), l.entry.account},
                  {QStringLiteral("P"), l.konts},
                  {QStringLiteral("M"), l.klients},
                  {QStringLiteral("A"), l.entry.reference},
                  {QStringLiteral("E"), l.entry.payer.join(QLatin1Char('\n'))},
                  {QStringLiteral("DALAS"),
                   QStringLiteral("%1:%2|").arg(payer).arg(l.summa, 0, 'f', 2)}});
    }
    t.commit();
}

// Counts what the save would have shown: a bench run has nobody to answer.
class CountingDialogs : public platform::Dialogs
{
public:
    // This counts both the messages and the questions shown.
    int shown = 0;

protected:
    void showMessage(const QString &, const QString &, platform::DialogIcon) override { ++shown; }
    // Every question is answered no.
    bool askQuestion(const QString &, const QString &, platform::DefaultButton) override
    {
        ++shown;
        return false;
    }
    // The file chooser returns an empty path and is not counted.
    QString chooseFile(const platform::FileDialogRequest &, bool) override { return {}; }
};

void BM_StatementSave(benchmark::State &state)
{
    const std::vector<ImportLine> lines = savedLines();
    CountingDialogs dialogs;
    // The previous dialogs are kept so they can be restored after the loop, once every run has
    // finished using the counting ones.
    platform::Dialogs *former = platform::setDialogs(&dialogs);
    QElapsedTimer timer;
    double plain = 0, saved = 0;
    int progressed = 0, payments = 0;
    for (auto _ : state) {
        // Both on a copy of their own, the baseline beside each run.
        state.PauseTiming();
        {
            core::TMainFormDati session;
            session.CORVANTIS_DB.setPath(
                    bench::freshCopy(saveDatabase(), "corvantis-bench-statementsave-plain.fdb"));
            session.CORVANTIS_DB.connect();
            timer.start();
            plainWrites(session, lines);
            plain += timer.nsecsElapsed() / 1e9;
        }
        core::TMainFormDati session;
        session.CORVANTIS_DB.setPath(
                bench::freshCopy(saveDatabase(), "corvantis-bench-statementsave-run.fdb"));
        session.CORVANTIS_DB.connect();
        // Only saveStatementList falls inside benchmark timing. The baseline is measured by the
        // timer alone.
        state.ResumeTiming();
        timer.start();
        // The callback keeps the last step count it was given.
        saveStatementList(session, lines, [&](int done, int) { progressed = done; });
        saved += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        // The allocations are counted with timing paused, so the check adds nothing to the
        // measured save.
        fb::Query count(session.CORVANTIS_DB_TRAN, fb::Sql("SELECT COUNT(*) FROM O_APMAKS_DT"));
        session.CORVANTIS_DB_TRAN.startIfNeeded();
        count.open();
        payments = count.field(0).asInt();
        count.close();
        session.CORVANTIS_DB_TRAN.commit();
        state.ResumeTiming();
    }
    platform::setDialogs(former);
    state.counters["payments"] = payments;
    state.counters["progress_steps"] = progressed;
    // This is the total over all iterations, since the dialogs object lives for the whole
    // benchmark.
    state.counters["messages"] = dialogs.shown;
    bench::printRatio(
            state,
            "time_per_plain",
            {QStringLiteral("statement save of %1 matched lines").arg(SavedLines),
             QStringLiteral("plain writes"),
             plain / double(state.iterations()),
             QStringLiteral("\"Saglabāt apmaksas\""),
             saved / double(state.iterations()),
             1.5,
             1,
             QStringLiteral(", %1 payments, %2 messages").arg(payments).arg(dialogs.shown)});
}
BENCHMARK(BM_StatementSave)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
