// The journal import over a 3,000-row sheet against the same look-ups and inserts (each entry
// with the row it came from) run plainly with the values already in memory: what the sheet, the
// frame and the change unit add. One workbook, made by LibreOffice Calc once.
#include "bench/benchdb.h"
#include "bench/benchxls.h"
#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "payments/sheetimport/sheetimport.h"
#include "platform/fb/database.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// Number of data rows in the sheet, which is also the count the import must reach.
constexpr int Rows = 3000;

// Dates repeat every 1,000 rows, so rows i and i + 1000 share a date. rowText is unique for each
// i, so no two rows are identical entries.
QDate rowDate(int i)
{
    return QDate(2020, 1, 1).addDays(i % 1000);
}

QString rowText(int i)
{
    return QStringLiteral("Darbs %1").arg(i);
}

// Cached in a static, and a workbook left in temp by an earlier run is reused. Otherwise it writes
// a header of 20 "T" cells and then the journal rows. Columns 5 and 6 are set to L-1 and Tiesa,
// the contract number and case inserted by templateDatabase. It returns an empty string when
// makeXls fails, and that empty value stays cached.
QString sheetPath()
{
    static const QString path = [] {
        const QString p
                = QDir::temp().filePath(QStringLiteral("corvantis-bench-xlsjournal-v1.xls"));
        if (QFile::exists(p))
            return p;
        testsupport::SheetSetup sheet{QStringLiteral("Zurnals"), {QList<QVariant>(20, "T")}};
        for (int i = 1; i <= Rows; ++i) {
            QList<QVariant> row = bench::journalRow(rowDate(i), rowText(i));
            row[5] = QStringLiteral("L-1");
            row[6] = QStringLiteral("Tiesa");
            sheet.rows << row;
        }
        if (!bench::makeXls(p, {sheet}))
            return QString();
        return p;
    }();
    return path;
}

// Placeholder rows, the employee, the client with its contract and case.
QString templateDatabase()
{
    static const QString path = bench::database("xlsjournal", 1, [](core::TMainFormDati &session) {
        fb::Transaction &t = session.CORVANTIS_DB_TRAN;
        t.startIfNeeded();
        core::EnsureDefaultRows(session);
        for (const fb::Sql &sql : std::initializer_list<fb::Sql>{
                     "INSERT INTO N_AGENTS (ISN, VARDS, UZVARDS) VALUES (2, 'Jānis', 'Ozols')",
                     "INSERT INTO N_KLIENTS (ISN, GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (2, "
                     "'Alfa "
                     "SIA', 2, 1, 1)",
                     "INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS) VALUES (2, 2, "
                     "'2020-01-01', 'Pamatlīgums', 'L-1')",
                     "INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS) VALUES (2, 2, 2, "
                     "'Tiesa')"}) {
            fb::Query q(t, sql);
            q.exec();
        }
        t.commit();
    });
    return path;
}

// Every run gets its own copy of the template, so entries inserted by one run cannot make the
// entry look-up hit in the next.
QString freshDatabase()
{
    return bench::freshCopy(templateDatabase(), "corvantis-bench-xlsjournal-run.fdb");
}

// Written by BM_JournalStatementsPlain and read by BM_JournalSheetImport for its ratio. The
// import's ratio is only meaningful when the plain benchmark has run first, which registration
// order provides; otherwise the value stays 0.
double plainSeconds = 0;

// Opens the query with the given parameters and returns the first column of the first row, or 0
// when no row comes back. It serves both the SELECT look-ups and the INSERT … RETURNING
// statements, so 0 stands for "not found" and a real key must never be 0.
int key(fb::Query &q, const QVariantMap &params)
{
    q.setParams(params);
    q.open();
    const int found = q.eof() ? 0 : q.field(0).asInt();
    q.close();
    return found;
}

void BM_JournalStatementsPlain(benchmark::State &state)
{
    // Date strings, texts and row keys are all built before timing starts. Each key is the hex
    // SHA-256 of the row's text alone: 64 characters.
    QStringList dates, texts, keys;
    for (int i = 1; i <= Rows; ++i) {
        dates << rowDate(i).toString(QStringLiteral("dd.MM.yyyy"));
        texts << rowText(i);
        keys << QString::fromLatin1(
                QCryptographicHash::hash(texts.last().toUtf8(), QCryptographicHash::Sha256)
                        .toHex());
    }
    plainSeconds = bench::meanSecondsOnCopies(
            state, freshDatabase, [&](core::TMainFormDati &session) {
                fb::Transaction &t = session.CORVANTIS_DB_TRAN;
                t.startIfNeeded();
                // Every statement is prepared once, before the row loop, and each row reuses it
                // with new parameters.
                fb::Query group(t, fb::Sql("SELECT ISN FROM N_PRGRUPA WHERE GNOS=:GNOS"));
                fb::Query addGroup(
                        t, fb::Sql("INSERT INTO N_PRGRUPA (GNOS) VALUES (:GNOS) RETURNING ISN"));
                fb::Query service(
                        t, fb::Sql("SELECT ISN FROM N_PRECE WHERE ISPRGRUPA=:G AND GNOS=:GNOS"));
                fb::Query addService(t,
                                     fb::Sql("INSERT INTO N_PRECE (ISPRGRUPA, GNOS, NODOKLIS) "
                                             "VALUES (:G, :GNOS, 21) RETURNING ISN"));
                fb::Query client(t,
                                 fb::Sql("SELECT ISN, ISAGENTS FROM N_KLIENTS WHERE GNOS=:GNOS"));
                // The look-up compares every column the insert writes, using the same constants,
                // so a row is skipped only when an identical entry exists. CENA and NODOKLIS are
                // compared with IS NOT DISTINCT FROM.
                fb::Query entry(t,
                                fb::Sql("SELECT ISN FROM O_ZURNALS WHERE DATUMS=:D AND ISPRECE=:P "
                                        "AND TXT_REKINA=:T AND ISKLIENTS=:K AND ISAGENTS=:A "
                                        "AND ISLIGUMS=:C AND ISLIETA=:L AND ILGUMS=1.5 AND "
                                        "ILGUMS_REKINA=1 AND CENA IS NOT DISTINCT FROM 50 AND "
                                        "NODOKLIS IS NOT DISTINCT FROM 21 AND "
                                        "NEIEKLAUT_REKINA='F'"));
                fb::Query agent(t,
                                fb::Sql("SELECT ISN FROM N_AGENTS WHERE VARDS=:V AND UZVARDS=:U"));
                fb::Query contract(
                        t, fb::Sql("SELECT ISN FROM N_LIGUMS WHERE ISKLIENTS=:K AND NUMURS=:N"));
                fb::Query lieta(
                        t, fb::Sql("SELECT ISN FROM N_LIETA WHERE ISKLIENTS=:K AND GNOS=:GNOS"));
                fb::Query insert(t,
                                 fb::Sql("INSERT INTO O_ZURNALS (ATLAIDE, CENA, DATUMS, "
                                         "ILGUMS, ILGUMS_REKINA, "
                                         "ISAGENTS, ISKLIENTS, ISLIETA, ISLIGUMS, ISPRECE, "
                                         "NEIEKLAUT_REKINA, "
                                         "NODOKLIS, PIEZIMES, REKINS_IZRAKSTITS, "
                                         "TXT_REKINA, VALUTA) VALUES (0, "
                                         ":CENA, :DATUMS, :ILGUMS, :ILGUMS_REKINA, "
                                         ":ISAGENTS, :ISKLIENTS, :ISLIETA, "
                                         ":ISLIGUMS, :ISPRECE, 'F', :NODOKLIS, NULL, 'T', "
                                         ":TXT_REKINA, NULL) RETURNING ISN"));
                // Each entry keeps the row it came from.
                fb::Query keep(t,
                               fb::Sql("INSERT INTO O_IMPORTA_RINDAS (ATSLEGA, ISZURNALS) "
                                       "VALUES (:ATSLEGA, :ISZURNALS)"));
                const QString groupName = QStringLiteral("Konsultācijas");
                const QString serviceName = QStringLiteral("Padoms");
                // Each row repeats all look-ups, even though their results do not change after the
                // first row. The group and the service are inserted only when their look-up
                // returns 0.
                for (int i = 0; i < Rows; ++i) {
                    int g = key(group, {{QStringLiteral("GNOS"), groupName}});
                    if (g == 0)
                        g = key(addGroup, {{QStringLiteral("GNOS"), groupName}});
                    const QVariantMap s{{QStringLiteral("G"), g},
                                        {QStringLiteral("GNOS"), serviceName}};
                    int p = key(service, s);
                    if (p == 0)
                        p = key(addService, s);
                    const int k
                            = key(client, {{QStringLiteral("GNOS"), QStringLiteral("Alfa SIA")}});
                    const int a = key(agent,
                                      {{QStringLiteral("V"), QStringLiteral("Jānis")},
                                       {QStringLiteral("U"), QStringLiteral("Ozols")}});
                    const int c = key(contract,
                                      {{QStringLiteral("K"), k},
                                       {QStringLiteral("N"), QStringLiteral("L-1")}});
                    const int l = key(lieta,
                                      {{QStringLiteral("K"), k},
                                       {QStringLiteral("GNOS"), QStringLiteral("Tiesa")}});
                    // Texts are unique for each row, so within one run an entry inserted for an
                    // earlier row never matches a later one.
                    if (key(entry,
                            {{QStringLiteral("D"), dates.at(i)},
                             {QStringLiteral("P"), p},
                             {QStringLiteral("T"), texts.at(i)},
                             {QStringLiteral("K"), k},
                             {QStringLiteral("A"), a},
                             {QStringLiteral("C"), c},
                             {QStringLiteral("L"), l}})
                        != 0)
                        continue;
                    // CENA and NODOKLIS are passed as strings and ILGUMS as a double. The ISN
                    // returned by RETURNING becomes the journal key for the link row.
                    const int made = key(insert,
                                         {{QStringLiteral("CENA"), QStringLiteral("50")},
                                          {QStringLiteral("DATUMS"), dates.at(i)},
                                          {QStringLiteral("ILGUMS"), 1.5},
                                          {QStringLiteral("ILGUMS_REKINA"), 1.0},
                                          {QStringLiteral("ISAGENTS"), a},
                                          {QStringLiteral("ISKLIENTS"), k},
                                          {QStringLiteral("ISLIETA"), l},
                                          {QStringLiteral("ISLIGUMS"), c},
                                          {QStringLiteral("ISPRECE"), p},
                                          {QStringLiteral("NODOKLIS"), QStringLiteral("21")},
                                          {QStringLiteral("TXT_REKINA"), texts.at(i)}});
                    // Links the row's hash key to the new journal entry.
                    keep.exec({{QStringLiteral("ATSLEGA"), keys.at(i)},
                               {QStringLiteral("ISZURNALS"), made}});
                }
                // Commits while keeping the transaction context open.
                t.commitRetaining();
            });
}
// One iteration only, because each run needs a fresh database copy and 3,000 rows of statements.
BENCHMARK(BM_JournalStatementsPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JournalSheetImport(benchmark::State &state)
{
    // The empty path left by a failed makeXls stands for missing Calc here.
    if (sheetPath().isEmpty()) {
        state.SkipWithError("LibreOffice Calc is not installed");
        return;
    }
    const double seconds
            = bench::meanSecondsOnCopies(state, freshDatabase, [&](core::TMainFormDati &session) {
                  payments::SheetListImport import(session);
                  import.run(payments::SheetList::Journal, sheetPath());
                  // The timed run counts only when the import reached every row; otherwise the
                  // benchmark is marked as skipped with an error.
                  if (import.rowReached() != Rows)
                      state.SkipWithError("the import stopped early");
              });
    bench::printRatio(state,
                      "time_per_plain",
                      {QStringLiteral("journal import of %1 rows").arg(Rows),
                       QStringLiteral("plain statements"),
                       plainSeconds,
                       QStringLiteral("import"),
                       seconds,
                       2.0});
}
BENCHMARK(BM_JournalSheetImport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
