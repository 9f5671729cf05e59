/*
 * Exercises the report engine through Report::prepare(), which walks the bound DataTable, prints
 * bands into a Document, and lets tests compare each item's texts in print order through
 * itemTexts. The GroupedReport fixture binds a three-field table to a report with two group
 * levels, a detail band and a summary band, and hooks every band's afterPrint to a shared log.
 * Handlers set on a report before prepare() take part in that run. Later tests build their own
 * tables to cover page breaks, empty data, the start handler, expression compile errors and the
 * number and date masks.
 */
#include "platform/report/error.h"
#include "platform/report/format.h"
#include "platform/report/report.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// Gives a rectangle at x on the band's top edge, 4 high, 30 wide by default.
QRectF cell(double x, double w = 30)
{
    return QRectF(x, 0, w, 4);
}

// Rows of client, kind and amount, two group levels (client, kind), sums in both footers,
// a running sum in the detail band and a report sum in the summary. Every band's printing is
// logged as "band@row", with "-" when it was kept from printing.
struct GroupedReport
{
    // The table is named so that expressions can qualify fields as "SqlAtsk.SUMMA", as the outer
    // group key and its footer sum do.
    DataTable data{QStringLiteral("SqlAtsk")};
    Report report;
    QStringList log;

    explicit GroupedReport(const QList<QVariantList> &rows)
    {
        data.addField(QStringLiteral("KLIENTS"), FieldType::Text);
        data.addField(QStringLiteral("VEIDS"), FieldType::Text);
        // No SUMMA item sets a mask, yet dSumma prints "1.00", so this field-level "0.00" decides
        // the detail text.
        data.addField(QStringLiteral("SUMMA"), FieldType::Float, QStringLiteral("0.00"));
        for (const QVariantList &r : rows)
            data.appendRow(r);
        report.setData(&data);

        // The outer group keys on a table-qualified field and the inner one on a bare field, so
        // both name forms must resolve.
        Group &outer = report.addGroup(
                QStringLiteral("grKlients"), QStringLiteral("SqlAtsk.KLIENTS"), 5);
        outer.header.addDbText(QStringLiteral("hKlients"), QStringLiteral("KLIENTS"), cell(0));
        Band &outerFoot = outer.addFooter(QStringLiteral("fKlients"), 5);
        outerFoot.addDbText(QStringLiteral("fKlientsNos"), QStringLiteral("KLIENTS"), cell(0));
        outerFoot
                .addExpression(QStringLiteral("sumKlients"),
                               QStringLiteral("SUM(SqlAtsk.SUMMA)"),
                               cell(40))
                .mask
                = QStringLiteral("#0.00");
        Group &inner = report.addGroup(QStringLiteral("grVeids"), QStringLiteral("VEIDS"), 5);
        inner.header.addDbText(QStringLiteral("hVeids"), QStringLiteral("VEIDS"), cell(0));
        Band &innerFoot = inner.addFooter(QStringLiteral("fVeids"), 5);
        innerFoot.addExpression(QStringLiteral("sumVeids"), QStringLiteral("SUM(SUMMA)"), cell(40))
                .mask
                = QStringLiteral("#0.00");
        Band &detail = report.addBand(BandKind::Detail, QStringLiteral("detail"), 5);
        detail.addDbText(QStringLiteral("dSumma"), QStringLiteral("SUMMA"), cell(40));
        // This SUM is never reset here, so it runs over all rows: 1, 1+2=3, 3+4=7, 7+8=15.
        detail.addExpression(QStringLiteral("running"), QStringLiteral("SUM(SUMMA)"), cell(80)).mask
                = QStringLiteral("#0.00");
        Band &summary = report.addBand(BandKind::Summary, QStringLiteral("summary"), 5);
        summary.addExpression(QStringLiteral("sumAll"), QStringLiteral("SUM(SUMMA)"), cell(40)).mask
                = QStringLiteral("#0.00");
        // allBands also returns each group's header, which logs under the group's own name, as
        // "grKlients@0" shows.
        for (Band *b : report.allBands())
            b->afterPrint = [this](Band &band, bool printed) {
                log.append(QStringLiteral("%1@%2%3")
                                   .arg(band.name)
                                   .arg(report.currentRow())
                                   .arg(printed ? "" : "-"));
            };
    }
};

// Alfa/A holds 1 and 2, Alfa/B holds 4 and Beta/B holds 8, so the kind sums are 3, 4 and 8, the
// client sums 7 and 8, and the total 15.
const QList<QVariantList> fourRows = {
        {"Alfa", "A", 1.0},
        {"Alfa", "A", 2.0},
        {"Alfa", "B", 4.0},
        {"Beta", "B", 8.0},
};

} // namespace

TEST(ReportGroups, BreaksCloseInnerFootersFirstAndOpenOuterHeadersFirst)
{
    GroupedReport g(fourRows);
    const Document doc = g.report.prepare();
    // Row 3 keeps the kind "B" but changes client: the inner group breaks with the outer one.
    EXPECT_EQ(g.log,
              QStringList({"grKlients@0",
                           "grVeids@0",
                           "detail@0",
                           "detail@1",
                           "fVeids@1",
                           "grVeids@2",
                           "detail@2",
                           "fVeids@2",
                           "fKlients@2",
                           "grKlients@3",
                           "grVeids@3",
                           "detail@3",
                           "fVeids@3",
                           "fKlients@3",
                           "summary@3"}));
    // A footer prints with its group's last row current.
    EXPECT_EQ(doc.itemTexts("fKlientsNos"), QStringList({"Alfa", "Beta"}));
    // "B" prints twice because the client break at row 3 also reopens the kind group, even though
    // the kind did not change.
    EXPECT_EQ(doc.itemTexts("hVeids"), QStringList({"A", "B", "B"}));
}

TEST(ReportGroups, RowsAreNeverSortedForGroups)
{
    // Alfa comes back after Beta, and because rows keep their order it opens a third group instead
    // of joining the first.
    GroupedReport g({{"Alfa", "A", 1.0}, {"Beta", "A", 2.0}, {"Alfa", "A", 4.0}});
    const Document doc = g.report.prepare();
    EXPECT_EQ(doc.itemTexts("hKlients"), QStringList({"Alfa", "Beta", "Alfa"}));
    // Each group holds one row, so each client sum equals that row's amount.
    EXPECT_EQ(doc.itemTexts("sumKlients"), QStringList({"1.00", "2.00", "4.00"}));
}

TEST(ReportSums, GroupSumsResetAfterFooterSummaryNeverRunningSumIncludesCurrentRow)
{
    GroupedReport g(fourRows);
    const Document doc = g.report.prepare();
    // Kind sums: Alfa/A gives 1+2=3, Alfa/B gives 4, Beta/B gives 8. Each restarts after its
    // footer.
    EXPECT_EQ(doc.itemTexts("sumVeids"), QStringList({"3.00", "4.00", "8.00"}));
    EXPECT_EQ(doc.itemTexts("sumKlients"), QStringList({"7.00", "8.00"}));
    EXPECT_EQ(doc.itemTexts("running"), QStringList({"1.00", "3.00", "7.00", "15.00"}));
    EXPECT_EQ(doc.itemTexts("sumAll"), QStringList({"15.00"}));
}

TEST(ReportSums, SuppressedDetailAddsNothingAndAfterPrintSaysSo)
{
    GroupedReport g(fourRows);
    Band *detail = g.report.band(BandKind::Detail);
    detail->beforePrint = [&g](Band &, bool &print) {
        // Only row 1, whose amount is 2, is kept from printing, and it adds nothing to any sum.
        print = g.report.fieldValue("SUMMA").toDouble() != 2.0;
    };
    // The detail band's running sum restarts per client, as a handler resets it.
    g.report.group("grKlients")->footer()->afterPrint = [&g](Band &band, bool printed) {
        // Assigning this handler replaces the fixture's logger for that footer, so its log entries
        // carry no "@row" part.
        g.log.append(band.name + (printed ? "" : "-"));
        // Clearing the running sum at each client footer gives 1, 1+4=5, and then 8 alone for
        // Beta.
        g.report.findItem("running")->reset();
    };
    // A footer kept from printing still starts its group's sums again.
    g.report.group("grVeids")->footer()->beforePrint = [&g](Band &, bool &print) {
        // The Alfa/A footer is suppressed, yet the next kind sum is 4, not 1+4, so its sums were
        // still cleared.
        print = g.report.fieldValue("VEIDS").toString() != "A";
    };
    const Document doc = g.report.prepare();
    EXPECT_TRUE(g.log.contains("detail@1-"));
    EXPECT_TRUE(g.log.contains("fVeids@1-"));
    EXPECT_EQ(doc.itemTexts("dSumma"), QStringList({"1.00", "4.00", "8.00"}));
    EXPECT_EQ(doc.itemTexts("sumVeids"), QStringList({"4.00", "8.00"}));
    // Alfa's sum is 1+4=5 because the suppressed row 1 is left out. The total is 1+4+8=13.
    EXPECT_EQ(doc.itemTexts("sumKlients"), QStringList({"5.00", "8.00"}));
    EXPECT_EQ(doc.itemTexts("running"), QStringList({"1.00", "5.00", "8.00"}));
    EXPECT_EQ(doc.itemTexts("sumAll"), QStringList({"13.00"}));
}

TEST(ReportItems, PrintHandlerGetsRawValueAndReplacesText)
{
    GroupedReport g(fourRows);
    QVariantList raw;
    // The handler gets the field's raw value next to the formatted text and may overwrite that
    // text.
    g.report.findItem("dSumma")->onPrint = [&raw](Item &, QString &text, const QVariant &value) {
        raw.append(value);
        text = "(" + text + ")";
    };
    g.report.findItem("sumAll")->onPrint = [](Item &, QString &text, const QVariant &) {
        // The summary's text "15.00" is parsed back and raised by 100, giving "115.00".
        text = QString::number(text.trimmed().toDouble() + 100, 'f', 2);
    };
    const Document doc = g.report.prepare();
    EXPECT_EQ(doc.itemTexts("dSumma"), QStringList({"(1.00)", "(2.00)", "(4.00)", "(8.00)"}));
    ASSERT_EQ(raw.size(), 4);
    // The raw value keeps the field's double type rather than arriving as formatted text.
    EXPECT_EQ(raw[3].typeId(), QMetaType::Double);
    EXPECT_EQ(raw[3].toDouble(), 8.0);
    EXPECT_EQ(doc.itemTexts("sumAll"), QStringList({"115.00"}));
}

TEST(ReportItems, BandHeightAndItemVisibilityChangeWhileRunning)
{
    GroupedReport g(fourRows);
    Band *detail = g.report.band(BandKind::Detail);
    Item &line = detail->addLabel("clientLine", "KLIENTS:", QRectF(0, 0, 30, 4));
    detail->beforePrint = [&](Band &band, bool &) {
        // Both the label's visibility and the band height are set per row, before the band is laid
        // out.
        const bool first = g.report.currentRow() == 0;
        line.enabled = first;
        band.height = first ? 10 : 5;
    };
    const Document doc = g.report.prepare();
    EXPECT_EQ(doc.itemTexts("clientLine"), QStringList({"KLIENTS:"}));
    QList<double> tops;
    for (const TextElement &t : doc.pages[0].texts)
        if (t.item == "dSumma")
            tops.append(t.rect.top());
    ASSERT_EQ(tops.size(), 4);
    // Row 0 was printed with height 10, so the second row starts 10 below the first.
    EXPECT_DOUBLE_EQ(tops[1] - tops[0], 10.0);
}

TEST(ReportPages, BreaksRepeatHeadersAndNumberPages)
{
    DataTable data("T");
    data.addField("NR", FieldType::Integer);
    for (int i = 1; i <= 98; ++i)
        data.appendRow({i});
    Report report;
    report.setData(&data);
    report.title = "SARAKSTS";
    // A fixed print time keeps the DateTime item's text repeatable.
    report.setPrintTime(QDateTime(QDate(2021, 5, 10), QTime(14, 5)));
    Band &header = report.addBand(BandKind::PageHeader, "hdr", 10);
    header.addSysData("title", SysDataKind::ReportTitle, cell(0, 60));
    // On a system-data item, text is a prefix written before the value.
    header.addSysData("printed", SysDataKind::DateTime, cell(100, 60)).text = "Drukāts : ";
    header.addSysData("page", SysDataKind::PageNumber, cell(160)).text = "Lappuse : ";
    report.addBand(BandKind::Title, "ttl", 10).addLabel("ttlText", "Atlase", cell(0));
    report.addBand(BandKind::ColumnHeader, "colhdr", 5).addLabel("colNr", "Nr.", cell(0));
    Band &detail = report.addBand(BandKind::Detail, "detail", 10);
    detail.addSysData("no", SysDataKind::DetailNumber, cell(0));
    detail.addDbText("nr", "T.NR", cell(40));
    report.addBand(BandKind::PageFooter, "ftr", 10).addLabel("ftrText", "beigas", cell(0));
    report.addBand(BandKind::Summary, "sum", 10).addLabel("sumText", "Kopā", cell(0));

    // A4 portrait, 10 mm margins, a 10 mm footer: the body ends 267 mm below the top margin.
    // The first page holds 25 mm of headers and 24 rows, later pages 15 mm and 25 rows; the
    // summary still fits under the last 24 rows.
    const Document doc = report.prepare();
    // Rows per page are 24, 25, 25, and the remaining 24 on page 4: 24+25+25+24=98. Page 4 uses
    // 15+240+10=265 of 267.
    ASSERT_EQ(doc.pageCount(), 4);
    EXPECT_EQ(doc.itemTexts("page"),
              QStringList({"Lappuse : 1", "Lappuse : 2", "Lappuse : 3", "Lappuse : 4"}));
    EXPECT_EQ(doc.itemTexts("printed").first(), "Drukāts : 10.05.2021 14:05");
    EXPECT_EQ(doc.itemTexts("title").first(), "SARAKSTS");
    EXPECT_EQ(doc.itemTexts("ttlText").size(), 1);
    // The column header repeats on every page, while the title band prints only on the first page.
    EXPECT_EQ(doc.itemTexts("colNr").size(), 4);
    EXPECT_EQ(doc.itemTexts("ftrText").size(), 4);
    const QStringList page2 = doc.pages[1].textLines();
    // The first text line on a page starts with the report title, and other header texts can share
    // that line.
    EXPECT_EQ(page2[0].section(' ', 0, 0), "SARAKSTS");
    EXPECT_EQ(page2[1], "Nr.");
    // Page 2 opens with the 25th row, whose detail number and NR value are both 25.
    EXPECT_EQ(page2[2], "25 25");
    EXPECT_EQ(doc.itemTexts("no").last(), "98");
    // The summary is the second-to-last line on the last page, with the page footer below it.
    EXPECT_EQ(doc.pages[3].textLines().at(doc.pages[3].textLines().size() - 2), "Kopā");
    // 297 minus two 10 mm margins and the 10 mm footer is 277, so no text may start lower than
    // that.
    for (const Page &p : doc.pages)
        for (const TextElement &t : p.texts)
            EXPECT_LE(t.rect.top(), 297 - 10 - 10 + 1e-6) << t.item.toStdString();

    report.pageHeaderOnFirstPage = false;
    const Document second = report.prepare();
    // Hiding the header on page 1 does not renumber pages, so the first printed page number is 2.
    EXPECT_EQ(second.itemTexts("page").first(), "Lappuse : 2");
}

TEST(ReportEmpty, PrintIfEmptyDecidesWhetherAnythingPrints)
{
    // An empty row list leaves every group and the detail band with nothing to print.
    GroupedReport g({});
    int starts = 0, ends = 0;
    g.report.onStart = [&starts](Report &) {
        ++starts;
    };
    g.report.onEnd = [&ends](Report &) {
        ++ends;
    };
    g.report.printIfEmpty = false;
    EXPECT_EQ(g.report.prepare().pageCount(), 0);
    // With printIfEmpty off, prepare() returns no pages and prints no band at all.
    EXPECT_TRUE(g.log.isEmpty());

    g.report.printIfEmpty = true;
    const Document doc = g.report.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    // The summary still prints, and a SUM over no rows formats as zero.
    EXPECT_EQ(doc.itemTexts("sumAll"), QStringList({"0.00"}));
    EXPECT_TRUE(doc.itemTexts("hKlients").isEmpty());
    // onStart and onEnd run on both prepare() calls, whether or not anything printed.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 2);
}

TEST(ReportStart, StartHandlerFillsDataBeforeCalculatedFieldsAndLayout)
{
    DataTable data("SQLAtsk");
    data.addField("ILGUMS", FieldType::Float);
    data.addCalculatedField("DUBULTS", FieldType::Float);
    // The calculated field is filled per row from ILGUMS, so 1.25 becomes 2.5.
    data.setCalcFields([](DataTable &t, int row) {
        t.setValue(row, "DUBULTS", t.value(row, "ILGUMS").toDouble() * 2);
    });
    Report report;
    report.setData(&data);
    Band &detail = report.addBand(BandKind::Detail, "detail", 5);
    // The item starts with no field. The start handler binds it and sets its mask.
    Item &item = detail.addDbText("d", "", cell(0));
    report.onStart = [&](Report &) {
        // The rows are cleared before refilling, so a second prepare() still sees one row and
        // prints the same "2.500".
        data.clearRows();
        data.appendRow({1.25});
        item.field = "SQLAtsk.DUBULTS"; // laid out by the start handler, as the free report does
        item.mask = "#0.000";
    };
    EXPECT_EQ(report.prepare().itemTexts("d"), QStringList({"2.500"}));
    EXPECT_EQ(report.prepare().itemTexts("d"), QStringList({"2.500"}));
}

TEST(ReportExpressions, BadTextsAndUnknownNamesAreErrors)
{
    DataTable data("SqlAtsk");
    data.addField("UZVARDS", FieldType::Text);
    data.addField("VARDS", FieldType::Text);
    data.appendRow({"Bērziņš", "Jānis"});
    // Both bare and table-qualified names resolve against the table, and + joins texts.
    EXPECT_EQ(Expression::compile("UZVARDS + ' ' + SqlAtsk.VARDS", &data).evaluate(&data, 0),
              QVariant("Bērziņš Jānis"));
    // Each case is rejected at compile time: an unclosed bracket, an unknown field, a wrong table
    // name, a missing operand and an unclosed quote.
    for (const char *bad : {"SUM(UZVARDS", "NAV", "Cits.VARDS", "VARDS +", "'x"})
        EXPECT_THROW(Expression::compile(bad, &data), Error) << bad;
}

TEST(ReportFormat, MasksUsePointAndDayMonthYear)
{
    struct Case
    {
        double value;
        const char *mask;
        const char *expected;
    };
    // 2.675 rounds up to 2.68 although its double lies just below 2.675. -3.5 rounds away from
    // zero to -4, and -0.004 prints as 0.00 with no sign.
    const Case cases[] = {
            {1234.5, "#0.00", "1234.50"},
            {2.675, "#0.00", "2.68"},
            {-0.004, "#0.00", "0.00"},
            {-3.5, "#0", "-4"},
            {0.1234, "#0.000", "0.123"},
            {0.5, "#.##", ".5"},
            {7, "0.##", "7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.value, c.mask), c.expected) << c.mask << ' ' << c.value;
    EXPECT_EQ(formatValue(QDate(2021, 3, 7), "dd.mm.yyyy"), "07.03.2021");
    // In these masks mm is the month and nn the minutes.
    EXPECT_EQ(formatValue(QDate(2021, 3, 7), "mm.yyyy"), "03.2021");
    EXPECT_EQ(formatValue(QDateTime(QDate(2021, 3, 7), QTime(9, 5)), "dd.mm.yyyy hh:nn"),
              "07.03.2021 09:05");
    // Without a mask a date uses day.month.year, a double prints as plain text, and a null value
    // prints as an empty string.
    EXPECT_EQ(formatValue(QDate(2021, 3, 7)), "07.03.2021");
    EXPECT_EQ(formatValue(12.5), "12.5");
    EXPECT_EQ(formatValue(QVariant()), "");
}
