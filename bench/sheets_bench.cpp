// The worksheet layer and the client import over a 10,000-row sheet (half of its REGNR known):
// every cell read as text against a plain FreeXL cell loop, and the import against the same
// INSERT/UPDATE statements (each client added keeping its row till the run ends) run plainly with
// the same values. One workbook, made by LibreOffice
// Calc once.
#include "bench/benchdb.h"
#include "bench/benchxls.h"
#include "core/session/mainformdati.h"
#include "platform/sheets/sheetreader.h"
#include "reference/clients/import/clientimport.h"
#include "tests/support/sqltestdoor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>
#include <freexl.h>

#include <cstdint>

namespace {

// Half of these rows, 5,000, already exist in the template, so the import updates the first half
// and inserts the second.
constexpr int Rows = 10000;

// Yields K1 to K10000, the same form as the template's 'K' || I, so K1 to K5000 match existing
// clients.
QString rowRegNr(int i)
{
    return QStringLiteral("K%1").arg(i);
}

// Cached and reused from temp in the same way as in the journal benchmark. With the header row
// REGNR, GNOS, VALODA, the sheet holds 10,001 rows.
QString sheetPath()
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("corvantis-bench-clients-v1.xls"));
        if (QFile::exists(p))
            return p;
        testsupport::SheetSetup sheet{
                QStringLiteral("Klienti"),
                {{QStringLiteral("REGNR"), QStringLiteral("GNOS"), QStringLiteral("VALODA")}}};
        for (int i = 1; i <= Rows; ++i)
            sheet.rows << QList<QVariant>{
                    rowRegNr(i), QStringLiteral("Klients %1 SIA").arg(i), QStringLiteral("LV")};
        if (!bench::makeXls(p, {sheet}))
            return QString();
        return p;
    }();
    return path;
}

// A database with the placeholder rows and the first half of the sheet's clients.
QString templateDatabase()
{
    static const QString path = bench::database("import", 1, [](core::TMainFormDati &s) {
        bench::execBlock(
                s.CORVANTIS_DB,
                fb::SqlTestDoor::of(
                        QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                                " INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts');"
                                " WHILE (I <= %1) DO BEGIN INSERT INTO N_KLIENTS (GNOS, REGNR,"
                                " ISKLGRUPA) VALUES ('Vecs ' || :I, 'K' || :I, 1); I = I + 1;"
                                " END END")
                                .arg(Rows / 2)));
    });
    return path;
}

QString freshDatabase()
{
    return bench::freshCopy(templateDatabase(), "corvantis-bench-import-run.fdb");
}

// Baselines set by the earlier benchmarks and read by the later ratio benchmarks, which relies on
// registration order; unset, they stay 0.
double rawCellSeconds = 0;
double plainImportSeconds = 0;

void BM_SheetCellsRaw(benchmark::State &state)
{
    if (sheetPath().isEmpty()) {
        state.SkipWithError("LibreOffice Calc is not installed");
        return;
    }
    // The file is opened and sized outside the timed lambda. Only the cell-value loop is measured,
    // reading every cell without any text conversion.
    const void *h = nullptr;
    freexl_open(QFile::encodeName(sheetPath()).constData(), &h);
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(h, &rows, &columns);
    rawCellSeconds = bench::meanSeconds(state, [&] {
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
                benchmark::DoNotOptimize(v);
            }
    });
    freexl_close(h);
}
BENCHMARK(BM_SheetCellsRaw)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SheetCellsAsText(benchmark::State &state)
{
    if (sheetPath().isEmpty()) {
        state.SkipWithError("LibreOffice Calc is not installed");
        return;
    }
    sheets::Workbook book(sheetPath());
    book.selectSheet(0);
    // Times the same full cell walk through Workbook::cellText, so the difference from
    // rawCellSeconds is the cost of the text layer.
    const double seconds = bench::meanSeconds(state, [&] {
        for (std::uint32_t r = 0; r < book.rows(); ++r)
            for (std::uint32_t c = 0; c < book.columns(); ++c)
                benchmark::DoNotOptimize(book.cellText(r, c));
    });
    bench::printRatio(state,
                      "time_per_raw",
                      {QStringLiteral("sheet of %1 rows").arg(book.rows()),
                       QStringLiteral("FreeXL cell loop"),
                       rawCellSeconds,
                       QStringLiteral("cells as text"),
                       seconds,
                       1.5,
                       2});
}
BENCHMARK(BM_SheetCellsAsText)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ImportStatementsPlain(benchmark::State &state)
{
    QStringList names, regNrs;
    for (int i = 1; i <= Rows; ++i) {
        regNrs << rowRegNr(i);
        names << QStringLiteral("Klients %1 SIA").arg(i);
    }
    plainImportSeconds
            = bench::meanSecondsOnCopies(state, freshDatabase, [&](core::TMainFormDati &session) {
                  fb::Transaction &t = session.CORVANTIS_DB_TRAN;
                  t.startIfNeeded();
                  // For the first 5,000 rows, the update sets REGNR to the value it is matched on.
                  // The rest go through the insert with ISKLGRUPA 1. For example, i = 4999 updates
                  // K5000 and i = 5000 inserts K5001.
                  fb::Query update(t,
                                   fb::Sql("UPDATE N_KLIENTS SET REGNR=:P0,GNOS=:P1,VALODA=:P2 "
                                           "WHERE REGNR=:RegNr"));
                  fb::Query insert(t,
                                   fb::Sql("INSERT INTO N_KLIENTS (REGNR,GNOS,VALODA,ISKLGRUPA) "
                                           "values (:P0,:P1,:P2,:P3) RETURNING ISN"));
                  // Each client added keeps its row until the run has ended.
                  fb::Query keep(t,
                                 fb::Sql("INSERT INTO O_IMPORTA_KLIENTI (ATSLEGA, ISKLIENTS) "
                                         "VALUES (:ATSLEGA, :ISKLIENTS)"));
                  for (int i = 0; i < Rows; ++i) {
                      fb::Query &q = i < Rows / 2 ? update : insert;
                      q.setParam(QStringLiteral("P0"), regNrs.at(i));
                      q.setParam(QStringLiteral("P1"), names.at(i));
                      q.setParam(QStringLiteral("P2"), QStringLiteral("LV"));
                      if (i < Rows / 2)
                          q.setParam(QStringLiteral("RegNr"), regNrs.at(i));
                      else
                          q.setParam(QStringLiteral("P3"), QStringLiteral("1"));
                      q.exec();
                      // Reads the ISN returned by the insert just executed and stores it with the
                      // REGNR as key.
                      if (i >= Rows / 2)
                          keep.exec({{QStringLiteral("ATSLEGA"), regNrs.at(i)},
                                     {QStringLiteral("ISKLIENTS"), insert.field(0).asInt()}});
                  }
                  // The link rows are deleted before the commit, so they exist only for the
                  // duration of the run.
                  fb::Query(t, fb::Sql("DELETE FROM O_IMPORTA_KLIENTI")).exec();
                  t.commitRetaining();
              });
}
BENCHMARK(BM_ImportStatementsPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClientSheetImport(benchmark::State &state)
{
    if (sheetPath().isEmpty()) {
        state.SkipWithError("LibreOffice Calc is not installed");
        return;
    }
    const double seconds
            = bench::meanSecondsOnCopies(state, freshDatabase, [](core::TMainFormDati &session) {
                  // Unlike the journal import, no row count is checked here, so the timing stands
                  // whatever the import reached.
                  reference::ClientSheetImport import(session);
                  import.run(sheetPath());
              });
    bench::printRatio(state,
                      "time_per_plain",
                      {QStringLiteral("import of %1 rows").arg(Rows),
                       QStringLiteral("plain statements"),
                       plainImportSeconds,
                       QStringLiteral("import"),
                       seconds,
                       2.0});
}
BENCHMARK(BM_ClientSheetImport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
