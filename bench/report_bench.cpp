// A 20,000-row report with two group levels to PDF, beside the same rows written as plain
// text lines with the same font through QPdfWriter. Goal: the report within twice the lines.
// The issued invoices report in full (query, workbook, preparation, PDF) over 20,000 invoices
// of 500 clients against its query's rows as plain lines: the same goal.
#include "bench/benchdb.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"
#include "platform/report/export.h"
#include "platform/report/report.h"
#include "reports/fixed/prizrrekini.h"
#include "tests/support/sqltestdoor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace reports;

namespace {

// Calls bench::ensureApplication and then reports whether the running instance is a
// QGuiApplication. Every benchmark below checks this first, because fonts and QPdfWriter painting
// need a GUI application; under a plain QCoreApplication the benchmark is skipped with an error
// instead of being run.
bool ensureGuiApp()
{
    bench::ensureApplication();
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// With the i / 100 and i / 20 keys below, this row count gives 200 KLIENTS values of 100 rows each
// and 1,000 LIETA values of 20 rows each. So every client group holds exactly five matter groups.
constexpr int rowCount = 20000;

// A function-local static is built by the lambda on the first call, so every benchmark and
// iteration reads the same rows. Each benchmark calls table() before its timed loop, which keeps
// the build cost out of the timing.
report::DataTable &table()
{
    static report::DataTable t = [] {
        report::DataTable d(QStringLiteral("SqlAtsk"));
        d.addField(QStringLiteral("KLIENTS"), report::FieldType::Text);
        d.addField(QStringLiteral("LIETA"), report::FieldType::Text);
        d.addField(QStringLiteral("DATUMS"), report::FieldType::Date);
        d.addField(QStringLiteral("SUMMA"), report::FieldType::Float);
        // Rows are generated already in group order. DATUMS cycles through 365 days from
        // 2021-01-01, and SUMMA is (i % 997) * 1.25; for example, row 1000 gives 3 * 1.25 = 3.75.
        for (int i = 0; i < rowCount; ++i)
            d.appendRow({QStringLiteral("SIA Klients Nr. %1 Rīgā").arg(i / 100),
                         QStringLiteral("Lieta %1").arg(i / 20),
                         QDate(2021, 1, 1).addDays(i % 365),
                         (i % 997) * 1.25});
        return d;
    }();
    return t;
}

// One static font is shared by the report and the plain-lines writer, so both draw with the same
// face at 9 points.
const QFont &benchFont()
{
    static const QFont f(QStringLiteral("DejaVu Sans"), 9);
    return f;
}

// Builds a fresh Report on each call, bound to the shared table. It has a page header with title
// and page number, an outer group on KLIENTS and an inner group on LIETA (each with a header text
// and a SUM(SUMMA) footer), a detail band, and a summary band holding the grand total.
std::unique_ptr<report::Report> groupedReport()
{
    using namespace report;
    auto r = std::make_unique<Report>();
    r->font = benchFont();
    r->setData(&table());
    r->title = QStringLiteral("IZRAKSTĪTIE RĒĶINI");
    Band &ph = r->addBand(BandKind::PageHeader, QStringLiteral("ph"), 10);
    ph.addSysData(QStringLiteral("title"), SysDataKind::ReportTitle, QRectF(0, 0, 120, 5));
    ph.addSysData(QStringLiteral("page"), SysDataKind::PageNumber, QRectF(150, 0, 40, 5)).text
            = QStringLiteral("Lappuse : ");
    Group &client = r->addGroup(QStringLiteral("g1"), QStringLiteral("SqlAtsk.KLIENTS"), 6);
    client.header.addDbText(QStringLiteral("h1"), QStringLiteral("KLIENTS"), QRectF(0, 0, 120, 5));
    // addFooter returns the footer band and addExpression returns the new item; the reference is
    // kept so its mask and alignment can be set afterwards.
    Item &s1 = client.addFooter(QStringLiteral("f1"), 6)
                       .addExpression(QStringLiteral("s1"),
                                      QStringLiteral("SUM(SUMMA)"),
                                      QRectF(150, 0, 40, 5));
    s1.mask = QStringLiteral("#0.00");
    s1.alignment = Qt::AlignRight;
    Group &matter = r->addGroup(QStringLiteral("g2"), QStringLiteral("LIETA"), 5);
    matter.header.addDbText(QStringLiteral("h2"), QStringLiteral("LIETA"), QRectF(5, 0, 100, 5));
    Item &s2 = matter.addFooter(QStringLiteral("f2"), 5)
                       .addExpression(QStringLiteral("s2"),
                                      QStringLiteral("SUM(SUMMA)"),
                                      QRectF(150, 0, 40, 5));
    s2.mask = QStringLiteral("#0.00");
    s2.alignment = Qt::AlignRight;
    // The detail band prints KLIENTS, DATUMS and SUMMA for each row. LIETA appears only in the
    // inner group header.
    Band &d = r->addBand(BandKind::Detail, QStringLiteral("d"), 5);
    d.addDbText(QStringLiteral("k"), QStringLiteral("KLIENTS"), QRectF(10, 0, 90, 5));
    d.addDbText(QStringLiteral("dt"), QStringLiteral("DATUMS"), QRectF(105, 0, 25, 5)).mask
            = QStringLiteral("dd.mm.yyyy");
    Item &sum = d.addDbText(QStringLiteral("s"), QStringLiteral("SUMMA"), QRectF(150, 0, 40, 5));
    sum.mask = QStringLiteral("#0.00");
    sum.alignment = Qt::AlignRight;
    // The summary expression is built in one chain and only its mask is set; unlike s1, s2 and
    // sum, it keeps the default alignment.
    r->addBand(BandKind::Summary, QStringLiteral("sum"), 6)
            .addExpression(
                    QStringLiteral("st"), QStringLiteral("SUM(SUMMA)"), QRectF(150, 0, 40, 5))
            .mask
            = QStringLiteral("#0.00");
    return r;
}

// Output goes to the system temp directory under a fixed name, so each iteration overwrites the
// previous file rather than adding one.
QString outPath(const char *name)
{
    return QDir::temp().filePath(QString::fromLatin1(name));
}

// This is the report path that gets timed: layout, preparation into a Document, then PDF export. A
// failed export aborts the whole process through qFatal rather than skipping the benchmark.
void writeReport()
{
    auto r = groupedReport();
    const report::Document doc = r->prepare();
    if (!report::exportPdf(doc, outPath("corvantis-bench-report.pdf")))
        qFatal("report PDF not written");
}

// The same rows as one text line each, same font and page, drawn straight with QPainter.
void writePlainLines()
{
    QPdfWriter writer(outPath("corvantis-bench-lines.pdf"));
    // At 600 dpi with zero margins, one millimetre is 600 / 25.4 ≈ 23.62 device dots. Every
    // position below is kept in millimetres and multiplied by that factor.
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    // Building the font against the writer makes its 9-point size resolve at the writer's 600 dpi,
    // not at screen resolution.
    p.setFont(QFont(benchFont(), &writer));
    const double dotsPerMm = 600 / 25.4;
    const report::DataTable &t = table();
    double y = 10;
    for (int i = 0; i < t.rowCount(); ++i) {
        // Each line takes 5 mm starting at 10 mm, and a new page begins once the next line would
        // pass 287 mm. That allows y = 10, 15, … 280, which is 55 lines per page, so 20,000 rows
        // fill 364 pages.
        if (y + 5 > 287) {
            writer.newPage();
            y = 10;
        }
        // Only columns 0, 2 and 3 (KLIENTS, DATUMS, SUMMA) are joined, matching the three fields
        // of the detail band.
        const QString line = t.value(i, 0).toString() + QLatin1String("  ")
                             + t.value(i, 2).toDate().toString(QStringLiteral("dd.MM.yyyy"))
                             + QLatin1String("  ")
                             + QString::number(t.value(i, 3).toDouble(), 'f', 2);
        // The baseline sits 4 mm below the line's top, and x starts at 20 mm.
        p.drawText(QPointF(20 * dotsPerMm, (y + 4) * dotsPerMm), line);
        y += 5;
    }
}

// Times the full report path, from building the layout through to the written PDF.
void BM_ReportGroupedToPdf(benchmark::State &state)
{
    if (!ensureGuiApp()) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    table();
    for (auto _ : state)
        writeReport();
}
BENCHMARK(BM_ReportGroupedToPdf)->Unit(benchmark::kMillisecond);

// Times layout and preparation only, with no export. Passing pageCount through DoNotOptimize keeps
// the prepared document in use, so the call cannot be dropped.
void BM_ReportGroupedPrepareOnly(benchmark::State &state)
{
    if (!ensureGuiApp()) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    table();
    for (auto _ : state) {
        auto r = groupedReport();
        benchmark::DoNotOptimize(r->prepare().pageCount());
    }
}
BENCHMARK(BM_ReportGroupedPrepareOnly)->Unit(benchmark::kMillisecond);

// This is the baseline: the same rows drawn as plain lines.
void BM_PlainLinesToPdf(benchmark::State &state)
{
    if (!ensureGuiApp()) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    table();
    for (auto _ : state)
        writePlainLines();
}
BENCHMARK(BM_PlainLinesToPdf)->Unit(benchmark::kMillisecond);

// Both in each iteration; the counter "ratio" is report time over plain-lines time.
void BM_ReportToPlainRatio(benchmark::State &state)
{
    // Both paths are timed by hand with QElapsedTimer within each of the three fixed iterations.
    // The sums are divided by the iteration count, and the ratio falls back to 0 when no
    // plain-lines time was measured.
    if (!ensureGuiApp()) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    table();
    double reportMs = 0, plainMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        writeReport();
        reportMs += timer.nsecsElapsed() / 1e6;
        timer.restart();
        writePlainLines();
        plainMs += timer.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["report_ms"] = reportMs / n;
    state.counters["lines_ms"] = plainMs / n;
    state.counters["ratio"] = plainMs > 0 ? reportMs / plainMs : 0;
}
BENCHMARK(BM_ReportToPlainRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int InvoiceClients = 500;
constexpr int Invoices = 20000;

// The database is set up once and its path is cached in a static. Invoice dates are 2021-01-01
// plus MOD(I, 365) days, so all of them fall inside 2021. KOPSUMMA equals BEZPVNSUMMA plus
// PVNSUMMA; for I = 1000 that is 3 + 0.63 = 3.63.
QString invoicesDatabase()
{
    static const QString path = bench::database("invoices", 1, [](core::TMainFormDati &s) {
        bench::writeTotalsDirectly(s.CORVANTIS_DB);
        bench::execBlock(
                s.CORVANTIS_DB,
                fb::SqlTestDoor::of(
                        QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                                " WHILE (I <= %1) DO BEGIN INSERT INTO N_KLIENTS (ISN, GNOS)"
                                " VALUES (:I, 'SIA Klients Nr. ' || :I || ' Rīgā'); I = I + 1; END"
                                " I = 1; WHILE (I <= %2) DO BEGIN INSERT INTO O_PAVOUT_HD (ISN,"
                                " ISKLIENTS, DATUMS, NUMURS, KOPSUMMA, BEZPVNSUMMA, PVNSUMMA)"
                                " VALUES (:I, 1 + MOD(:I, %1), DATEADD(MOD(:I, 365) DAY TO"
                                " TIMESTAMP '2021-01-01'), 'R-' || :I, MOD(:I, 997) * 1.21,"
                                " MOD(:I, 997), MOD(:I, 997) * 0.21); I = I + 1; END END")
                                .arg(InvoiceClients)
                                .arg(Invoices)));
    });
    return path;
}

// Connects once per benchmark, outside the timed loop. The report output folder is a
// QTemporaryDir, which is removed when this object is destroyed.
struct InvoiceSession
{
    core::TMainFormDati session;
    QTemporaryDir folder;
    InvoiceSession()
    {
        session.CORVANTIS_DB.setParams(fb::ConnectionParams::withSettings(
                invoicesDatabase(), QStringLiteral("WIN1257_LV")));
        session.CORVANTIS_DB.connect();
        session.ReportOutputFolder = folder.path();
    }
};

void writeInvoicesReport(core::TMainFormDati &session)
{
    // The date range covers all of 2021, which takes in every generated invoice. The title is set
    // on QuickRep1 before prepare so that it appears in the document.
    TPrIzrRekini r(session);
    r.DateFrom = QDate(2021, 1, 1);
    r.DateTo = QDate(2021, 12, 31);
    r.QuickRep1.title = QStringLiteral("IZRAKSTĪTIE RĒĶINI PAR 01.01.2021-31.12.2021");
    const report::Document doc = r.prepare();
    if (!report::exportPdf(doc, outPath("corvantis-bench-invoices.pdf")))
        qFatal("invoices PDF not written");
}

// The same query's rows as one text line each, in the report's font.
void writeInvoiceLines(core::TMainFormDati &session)
{
    // The report's own SQL and bound values are reused, and the date parameters are set after
    // setParams. The query therefore runs inside the timed section, just as it does for the
    // report.
    TPrIzrRekini r(session);
    r.DateFrom = QDate(2021, 1, 1);
    r.DateTo = QDate(2021, 12, 31);
    const core::BoundSql sql = r.sql();
    fb::Query q(session.CORVANTIS_DB_TRAN, sql.sql);
    q.setParams(sql.values);
    q.setParam(QStringLiteral("DATNO"), r.DateFrom);
    q.setParam(QStringLiteral("DATLIDZ"), r.DateTo);
    QPdfWriter writer(outPath("corvantis-bench-invoice-lines.pdf"));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    // Uses the report's QuickRep1 font resolved at the writer's 600 dpi, so both outputs use one
    // font. Pagination is the same as in writePlainLines, at 55 lines per page.
    p.setFont(QFont(r.QuickRep1.font, &writer));
    const double dotsPerMm = 600 / 25.4;
    double y = 10;
    for (const fb::Query &row : q.rows()) {
        if (y + 5 > 287) {
            writer.newPage();
            y = 10;
        }
        // Fields 0 and 2 are written as text, field 1 as a date, and fields 3 to 5 as numbers with
        // two decimals.
        const QString line
                = row.field(0).asString() + QLatin1String("  ")
                  + row.field(1).asDate().toString(QStringLiteral("dd.MM.yyyy"))
                  + QLatin1String("  ") + row.field(2).asString() + QLatin1String("  ")
                  + QString::number(row.field(3).asDouble(), 'f', 2) + QLatin1String("  ")
                  + QString::number(row.field(4).asDouble(), 'f', 2) + QLatin1String("  ")
                  + QString::number(row.field(5).asDouble(), 'f', 2);
        p.drawText(QPointF(10 * dotsPerMm, (y + 4) * dotsPerMm), line);
        y += 5;
    }
}

// Both in each iteration; "ratio" is the report's time over the plain lines' time.
void BM_IssuedInvoicesToPlainRatio(benchmark::State &state)
{
    // The session, and with it the connection, is created once before the loop. The ratio is also
    // printed to stderr, so it shows outside the counter table.
    if (!ensureGuiApp()) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    InvoiceSession s;
    double reportMs = 0, plainMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        writeInvoicesReport(s.session);
        reportMs += timer.nsecsElapsed() / 1e6;
        timer.restart();
        writeInvoiceLines(s.session);
        plainMs += timer.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["report_ms"] = reportMs / n;
    state.counters["lines_ms"] = plainMs / n;
    state.counters["ratio"] = plainMs > 0 ? reportMs / plainMs : 0;
    std::fprintf(stderr,
                 "issued invoices report / plain lines: %.2f\n",
                 plainMs > 0 ? reportMs / plainMs : 0);
}
BENCHMARK(BM_IssuedInvoicesToPlainRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
