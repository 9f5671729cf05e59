// A template with a 1,000-row grouped repeat table (###, FFL(, SUM<, five cells) filled from
// fetched rows and saved, beside a plain open and save of the filled result. Goal: within 3x.
// And a plain repeat table of short rows filled at 1,000 and at 16,000 rows: the time per row
// must not grow with the table (per_row_16k_over_1k at most 1.5).
#include "documents/templates/wordtemplates.h"
#include "tests/support/docxwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace testsupport;

// With the client changing every 50 rows in rows(), 1,000 rows form 20 groups of the GROUP row.
constexpr int rowCount = 1000;

QString cellOf(const QString &text)
{
    return cell(textPara(text));
}

// The repeated row is the one that opens with "[###" in its first cell and closes with "]" in its
// last. It lies between a GROUP row keyed on KLIENTS and a closing row with SUM<CENA>. The
// function returns the path so the caller can use it inline.
QString writeTemplate(const QString &path)
{
    DocxWriter w;
    w.setBody(textPara(QStringLiteral("Rēķins <KLIENTS>, DatLat(<DATUMS>)"))
              + table({row({cellOf("Nr"),
                            cellOf("Datums"),
                            cellOf("Pakalpojums"),
                            cellOf("Cena"),
                            cellOf("Summa")}),
                       row({cellOf("GROUP<KLIENTS>Klients <KLIENTS>"),
                            cellOf(""),
                            cellOf(""),
                            cellOf(""),
                            cellOf("")}),
                       row({cellOf("[###"),
                            cellOf("<DATUMS>"),
                            cellOf("<NOSAUKUMS>"),
                            cellOf("FFL(<CENA>,2)"),
                            cellOf("FFL(FLM(<CENA>,<DAUDZUMS>),2)]")}),
                       row({cellOf("Kopā"),
                            cellOf(""),
                            cellOf(""),
                            cellOf(""),
                            cellOf("SUM<CENA>")})},
                      5));
    w.write(path);
    return path;
}

// Values follow the order of the five field names. For i = 123 the client is "Nr. 2" (123/50), the
// day offset is 123 % 365 = 123, the price is (123 % 97) * 1.25 = 26 * 1.25 = "32.5", and the
// quantity is 1 + 123 % 3 = 1.
documents::FetchedRows rows()
{
    QList<QStringList> data;
    for (int i = 0; i < rowCount; ++i)
        data.append({QStringLiteral("SIA Klients Nr. %1").arg(i / 50),
                     QDate(2022, 1, 1).addDays(i % 365).toString(QStringLiteral("dd.MM.yyyy")),
                     QStringLiteral("Juridiskā konsultācija Nr. %1").arg(i),
                     QString::number((i % 97) * 1.25),
                     QString::number(1 + i % 3)});
    return documents::FetchedRows({QStringLiteral("KLIENTS"),
                                   QStringLiteral("DATUMS"),
                                   QStringLiteral("NOSAUKUMS"),
                                   QStringLiteral("CENA"),
                                   QStringLiteral("DAUDZUMS")},
                                  data);
}

// Both phases are timed in each iteration on the same data: the fill (open, fill, save) and then a
// plain open and save of its output. The counters are per-iteration means, and "ratio" is fill
// time over plain time.
void BM_TemplateFill(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir.filePath(QStringLiteral("tpl.docx")));
    const QString filled = dir.filePath(QStringLiteral("filled.docx"));
    const QString copy = dir.filePath(QStringLiteral("copy.docx"));
    const documents::FetchedRows data = rows();
    qint64 fillNs = 0;
    qint64 plainNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A fresh copy in each iteration, because setQueries takes a non-const pointer; this keeps
        // every iteration on the same input.
        documents::FetchedRows main = data;
        documents::TemplateEngine engine;
        engine.OpenWordDocument(tpl);
        engine.setQueries(&main, nullptr);
        engine.ProcessWordDocument(engine.document());
        engine.document().save(filled);
        fillNs += t.nsecsElapsed();

        t.restart();
        word::Document plain = word::Document::open(filled);
        plain.save(copy);
        plainNs += t.nsecsElapsed();
    }
    state.counters["fill_ms"] = double(fillNs) / 1e6 / double(state.iterations());
    state.counters["open_save_ms"] = double(plainNs) / 1e6 / double(state.iterations());
    // A zero plain time would divide by zero, so it yields 0 instead of a ratio.
    state.counters["ratio"] = plainNs > 0 ? double(fillNs) / double(plainNs) : 0;
}

// A single field per repeated row keeps the work per row small, so any cost that grows with the
// table size stands out.
QString writeShortRowTemplate(const QString &path)
{
    DocxWriter w;
    w.setBody(table({row({cellOf("Nr"), cellOf("Pakalpojums")}),
                     row({cellOf("[###"), cellOf("<NOSAUKUMS>]")}),
                     row({cellOf("Kopā"), cellOf("")})},
                    2));
    w.write(path);
    return path;
}

// Nanoseconds per row of filling and saving the short-row template, the best of `runs`: the first
// run of a size also pays for the memory it takes from the system the first time.
double fillNsPerRow(const QString &tpl, const QString &filled, int rows, int runs)
{
    // The rows are built before any timing, so their construction is not counted.
    QList<QStringList> data;
    for (int i = 0; i < rows; ++i)
        data.append({QStringLiteral("Konsultācija %1").arg(i)});
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        documents::FetchedRows main({QStringLiteral("NOSAUKUMS")}, data);
        documents::TemplateEngine engine;
        engine.OpenWordDocument(tpl);
        // The timer starts after the template is opened, so only filling and saving count per row.
        QElapsedTimer t;
        t.start();
        engine.setQueries(&main, nullptr);
        engine.ProcessWordDocument(engine.document());
        engine.document().save(filled);
        // For example, 40 ms for 1,000 rows gives 40,000 ns per row.
        const double perRow = double(t.nsecsElapsed()) / rows;
        // The first run seeds `best`; later runs replace it only when lower.
        if (run == 0 || perRow < best)
            best = perRow;
    }
    return best;
}

// Both sums are divided by the same iteration count, so the ratio of the sums equals the ratio of
// the mean per-row times.
void BM_TemplateFillScaling(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString tpl = writeShortRowTemplate(dir.filePath(QStringLiteral("rows.docx")));
    const QString filled = dir.filePath(QStringLiteral("filled.docx"));
    double small = 0;
    double large = 0;
    for (auto _ : state) {
        // Five runs at 1,000 rows but only two at 16,000, which keeps the larger size's total time
        // bounded.
        small += fillNsPerRow(tpl, filled, 1000, 5);
        large += fillNsPerRow(tpl, filled, 16000, 2);
    }
    const double n = double(state.iterations());
    state.counters["per_row_1k_us"] = small / n / 1e3;
    state.counters["per_row_16k_us"] = large / n / 1e3;
    state.counters["per_row_16k_over_1k"] = small > 0 ? large / small : 0;
}

} // namespace

// A fixed iteration count keeps the run time predictable for a benchmark that writes files on each
// iteration.
BENCHMARK(BM_TemplateFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TemplateFillScaling)->Unit(benchmark::kMillisecond)->Iterations(2);
