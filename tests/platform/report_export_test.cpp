/*
 * Prepares reports and checks what leaves the engine: PDF read back through external tools, plain
 * text, RTF and xlsx content, xlsx number and cell types, layout files, and the preview window.
 * SampleReport builds a 30-row landscape report with accented texts, dates and right-aligned
 * amounts. Most tests prepare it once and hand the resulting Document to an exporter or to
 * ReportPreview. Tests that rely on an outside program skip when that program is not installed.
 */
#include "platform/report/error.h"
#include "platform/report/export.h"
#include "platform/report/layoutfile.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"

#include "tests/support/printers.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/xlsmaker.h"
#include "tests/support/xlsxread.h"

#include <QAction>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>

using namespace report;

namespace {

// Appended to every client name, so each export must carry accented capitals and small letters
// through unchanged.
const QString latvian = QStringLiteral("ĀČĒĢĪĶĻŅŠŪŽ āčēģīķļņšūž");

// A two-page (19 rows on the first) landscape report of Latvian texts, amounts and dates.
struct SampleReport
{
    DataTable data{QStringLiteral("SqlAtsk")};
    Report report;

    // Dates run on one day per row and amounts start at 1000.5, rising by 1 per row.
    SampleReport()
    {
        data.addField("KLIENTS", FieldType::Text);
        data.addField("DATUMS", FieldType::Date);
        data.addField("SUMMA", FieldType::Float);
        for (int i = 0; i < 30; ++i)
            data.appendRow({QStringLiteral("SIA Piemērs %1 ").arg(i) + latvian,
                            QDate(2021, 5, 1).addDays(i),
                            1000.5 + i});
        report.setData(&data);
        report.title = QStringLiteral("KLIENTA BILANCE");
        report.page.orientation = QPageLayout::Landscape;
        Band &header = report.addBand(BandKind::PageHeader, "hdr", 12);
        header.addLabel("org", QStringLiteral("Birojs “Tiesa”"), QRectF(0, 0, 100, 5));
        // The text set on a page-number item is written before the number.
        header.addSysData("page", SysDataKind::PageNumber, QRectF(200, 0, 60, 5)).text
                = QStringLiteral("Lappuse : ");
        Item &cols
                = report.addBand(BandKind::ColumnHeader, "cols", 6)
                          .addLabel("colKlients", QStringLiteral("Klients"), QRectF(0, 0, 120, 5));
        cols.font.setBold(true);
        cols.frame.top = cols.frame.bottom = true;
        Band &detail = report.addBand(BandKind::Detail, "detail", 9);
        detail.addDbText("klients", "KLIENTS", QRectF(0, 0, 150, 5));
        detail.addDbText("datums", "DATUMS", QRectF(155, 0, 25, 5)).mask = "dd.mm.yyyy";
        Item &sum = detail.addDbText("summa", "SUMMA", QRectF(185, 0, 30, 5));
        sum.mask = "#0.00";
        // Right alignment places the amount's text at its rectangle's right edge, which the text
        // export check depends on.
        sum.alignment = Qt::AlignRight;
        Band &summary = report.addBand(BandKind::Summary, "sum", 8);
        summary.addLabel("kopa", QStringLiteral("Kopā atskaitē"), QRectF(0, 0, 50, 5));
        Item &total = summary.addExpression("total", "SUM(SUMMA)", QRectF(185, 0, 30, 5));
        total.mask = "#0.00";
        total.alignment = Qt::AlignRight;
        // A child band hangs under the summary and holds only a horizontal line.
        summary.addChild("sign", 10)
                .addShape("line", ShapeKind::HorizontalLine, QRectF(0, 0, 80, 2));
    }
};

// Waits up to 30 s and returns whatever the program wrote to standard output, decoded as UTF-8.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so later content checks fail instead of
    // crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ReportPdf, LatvianTextsReadBackWithEmbeddedFonts)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    SampleReport s;
    const Document doc = s.report.prepare();
    ASSERT_EQ(doc.pageCount(), 2);
    QTemporaryDir dir;
    const QString path = dir.filePath("bilance.pdf");
    PdfOptions options;
    // The parsed "from:to" pair swaps Arial for Times New Roman when the PDF is written.
    options.fontSubstitutions = parseFontSubstitutions("Arial:Times New Roman");
    QString error;
    ASSERT_TRUE(exportPdf(doc, path, options, &error)) << error.toStdString();

    // -layout keeps the column positions, and "-" sends the text to standard output.
    const QString text = run("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("SIA Piemērs 0 ") + latvian)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kopā atskaitē")));
    EXPECT_TRUE(text.contains(QStringLiteral("Birojs “Tiesa”")));
    EXPECT_TRUE(text.contains("01.05.2021"));
    EXPECT_TRUE(text.contains("1000.50"));
    EXPECT_TRUE(text.contains("Lappuse : 2"));
    // pdftotext ends every page with a form feed, so two pages give two.
    EXPECT_EQ(text.count('\f'), 2);

    // Every font is embedded, and the substitution put a serif face in Arial's place.
    const QString fonts = run("pdffonts", {path});
    // pdffonts prints two heading lines before one line per font, and mid(2) skips them.
    const QStringList rows = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString &row : rows)
        EXPECT_TRUE(row.contains(" yes ")) << row.toStdString();
    // The substituted face must appear in the font list.
    EXPECT_TRUE(fonts.contains("Serif")) << fonts.toStdString();
}

TEST(ReportPdf, UnwritablePathIsReported)
{
    SampleReport s;
    QString error;
    // The folder does not exist, so the export fails and must fill in the error text.
    EXPECT_FALSE(exportPdf(s.report.prepare(), "/nonexistent-folder/x.pdf", {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportExports, TextRtfAndWorkbookHoldTheRows)
{
    SampleReport s;
    const Document doc = s.report.prepare();
    const QString text = documentText(doc);
    const QStringList lines = text.split('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Klients")));
    // Amount right-aligned at its column's right edge, date at its left edge.
    const QString row0 = lines.at(lines.indexOf(QRegularExpression("^SIA Piemērs 0 .*")));
    // At 2 mm a character, the date starts at column 77 and the amount ends at the right edge of
    // its 185–215 mm box.
    EXPECT_TRUE(row0.contains(QRegularExpression(" {40}01\\.05\\.2021 {10,}1000\\.50$")))
            << row0.toStdString();
    // 215 mm divided by 2 gives 107, plus 1, so each row is 108 characters long.
    EXPECT_EQ(row0.size(), 215 / 2 + 1) << "ends at the amount's right edge, 2 mm a character";
    // Plain text puts one form feed between the two pages, unlike pdftotext, which writes one
    // after each page.
    EXPECT_EQ(text.count('\f'), 1);

    QTemporaryDir dir;
    const QString rtf = dir.filePath("a.rtf");
    ASSERT_TRUE(exportRtf(doc, rtf));
    const QByteArray r = readAll(rtf);
    EXPECT_TRUE(r.startsWith("{\\rtf1"));
    EXPECT_TRUE(r.contains("Kop\\u257?") && r.contains("\\page") && r.contains("\\landscape"));
    // The right-aligned amount is written as a right tab stop.
    EXPECT_TRUE(r.contains("\\tqr\\tx"));

    const QString xlsx = dir.filePath("a.xlsx");
    QString error;
    ASSERT_TRUE(exportXlsx(doc, xlsx, &error)) << error.toStdString();
    const QList<QStringList> rows = sheetCells(xlsx, 1);
    // Headers that repeat on each page are written once, so the sheet holds 33 rows: header,
    // column header, 30 rows and summary.
    ASSERT_EQ(rows.size(), 1 + 1 + 30 + 1) << "page header and column header once";
    EXPECT_EQ(rows[1], QStringList({"Klients"}));
    // The n: prefix marks number cells, so both the date and the amount are stored as numbers
    // rather than text.
    EXPECT_EQ(rows[2].mid(1), QStringList({"n:44317", "n:1000.5"}))
            << "amounts are numbers, dates dates (1 May 2021)";
    EXPECT_EQ(rows[2][0], QStringLiteral("SIA Piemērs 0 ") + latvian);
}

// ctest runs this under LC_ALL=lv_LV.UTF-8 too, whose decimal separator is a comma.
TEST(WorkbookNumbers, WrittenWithAPointUnderAnyLocale)
{
    // The check only runs when the environment asks for the Latvian locale, and it confirms that
    // Qt really uses a comma there.
    if (qEnvironmentVariable("LC_ALL").startsWith(QStringLiteral("lv_LV"))) {
        locale_t lv = newlocale(LC_ALL_MASK, "lv_LV.UTF-8", nullptr);
        // newlocale returns null when the locale is not installed.
        ASSERT_NE(lv, locale_t(nullptr)) << "lv_LV.UTF-8 is not generated: run scripts/setup.sh";
        freelocale(lv);
        EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(",")) << "users still see Latvian";
    }
    SampleReport s;
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("a.xlsx");
    QString error;
    ASSERT_TRUE(exportXlsx(s.report.prepare(), xlsx, &error)) << error.toStdString();
    // The raw sheet XML is read straight from the archive, so the check sees the exact digits
    // written.
    const QByteArray sheet = zipEntry(xlsx, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<v>1000.5</v>")) << sheet.left(2000).toStdString();
    EXPECT_FALSE(sheet.contains("<v>1000,5</v>"));
}

// A workbook cell is what its field is, whatever its text looks like; LibreOffice reads it back.
TEST(WorkbookCells, TheFieldsTypeDecidesWhatACellIs)
{
    // Cells are read back through LibreOffice Calc, so the test needs it installed.
    if (!testsupport::calcAvailable())
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    DataTable data{QStringLiteral("SqlAtsk")};
    data.addField("NUMURS", FieldType::Text);
    data.addField("KONTS", FieldType::Text);
    data.addField("REGNR", FieldType::Text);
    data.addField("SUMMA", FieldType::Float, "0.00");
    data.addField("SKAITS", FieldType::Integer);
    data.addField("DATUMS", FieldType::Date, "dd.mm.yyyy");
    data.addField("LAIKS", FieldType::DateTime, "dd.mm.yyyy hh:nn");
    data.addField("ILGUMS", FieldType::Float);
    data.addField("TUKSS", FieldType::Date);
    // The text fields hold values that look numeric, such as leading zeros, long digit runs, "1e5"
    // and "-0". They must stay text, or their digits would change.
    data.appendRow({"0042",
                    "LV80BANK0000435195001",
                    "00012345678901234567",
                    1000.5,
                    7,
                    QDate(2021, 5, 1),
                    QDateTime(QDate(2021, 5, 1), QTime(13, 45)),
                    1.5,
                    QDate(2021, 1, 1)});
    data.appendRow({"1e5",
                    "12345678901234567890",
                    "-0",
                    -0.25,
                    -3,
                    QDate(1999, 12, 31),
                    QDateTime(QDate(2000, 1, 2), QTime(0, 0)),
                    0.0,
                    QDate(2021, 1, 2)});
    Report report;
    report.setData(&data);
    Band &detail = report.addBand(BandKind::Detail, "detail", 6);
    const QStringList fields{
            "NUMURS", "KONTS", "REGNR", "SUMMA", "SKAITS", "DATUMS", "LAIKS", "ILGUMS", "TUKSS"};
    for (int i = 0; i < fields.size(); ++i)
        detail.addDbText(fields[i].toLower(), fields[i], QRectF(i * 30, 0, 29, 5));
    // A print handler that writes hours as a clock, and one that shows a date as a word.
    report.findItem("ilgums")->onPrint = [](Item &, QString &text, const QVariant &v) {
        // Prints the hours' integer part followed by ":30", so 1.5 gives "1:30".
        text = QStringLiteral("%1:30").arg(int(v.toDouble()));
    };
    // Both items whose handlers rewrite the text come back as s: text cells, although their fields
    // are a float and a date.
    report.findItem("tukss")->onPrint = [](Item &, QString &text, const QVariant &) {
        text = QStringLiteral("nav");
    };
    Band &summary = report.addBand(BandKind::Summary, "sum", 6);
    // A label is text even when it reads like a number.
    summary.addLabel("gads", "2021", QRectF(0, 0, 29, 5));
    summary.addExpression("total", "SUM(SUMMA)", QRectF(90, 0, 29, 5)).mask = "#0.00";
    // Evaluated on the last row, this prints "1e5" and stays text because its field is text.
    summary.addExpression("last", "SqlAtsk.NUMURS", QRectF(120, 0, 29, 5));

    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("a.xlsx");
    // The recorded dialogs answer the file prompt with this path and keep any message boxes, so
    // the save runs with no user.
    dialogs.answerFile(path);
    ReportPreview preview(report.prepare());
    // The preview's save action picks the format from the chosen path and writes the workbook.
    preview.findChild<QAction *>("acSave")->trigger();
    // An empty message list means the save showed no error.
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();

    const QList<QStringList> rows = testsupport::readWithCalc(path);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0],
              QStringList({"s:0042",
                           "s:LV80BANK0000435195001",
                           "s:00012345678901234567",
                           "n:1000.5",
                           "n:7",
                           "d:2021-05-01",
                           "d:2021-05-01T13:45:00",
                           "s:1:30",
                           "s:nav"}));
    // A midnight time reads back as a date with no time part.
    EXPECT_EQ(rows[1],
              QStringList({"s:1e5",
                           "s:12345678901234567890",
                           "s:-0",
                           "n:-0.25",
                           "n:-3",
                           "d:1999-12-31",
                           "d:2000-01-02",
                           "s:0:30",
                           "s:nav"}));
    // The summary fills only the first, fourth and fifth columns. The sum is 1000.5 − 0.25 =
    // 1000.25.
    EXPECT_EQ(rows[2], QStringList({"s:2021", "", "", "n:1000.25", "s:1e5"}))
            << "a label is text; a sum a number; a text expression text";
}

TEST(ReportLayout, SavedAndLoadedUnchanged)
{
    SampleReport s;
    s.report.printIfEmpty = true;
    // The left margin comes from a pixel count, so reloading must give back the same converted
    // value.
    s.report.page.margins = QMarginsF(mmFromPixels(38), 10, 10, 12.5);
    Group &g = s.report.addGroup("grKlients", "SqlAtsk.KLIENTS + SqlAtsk.DATUMS", 5);
    g.header.addSysData("no", SysDataKind::DetailNumber, QRectF(0, 0, 10, 4));
    g.addFooter("grBeigas", 6).addExpression("gSum", "SUM(SqlAtsk.SUMMA)", QRectF(1, 2, 3, 4)).mask
            = "#0.000";
    // The group is disabled, so printing ignores it, yet it must still survive the save.
    g.enabled = false;
    s.report.findItem("klients")->wordWrap = true;
    s.report.findItem("summa")->alignment = Qt::AlignRight | Qt::AlignVCenter;
    s.report.findItem("org")->font = QFont("Times New Roman", 14, QFont::Bold, true);

    QTemporaryDir dir;
    // The file name holds non-ASCII letters to check the path handling.
    const QString path = dir.filePath(QStringLiteral("Rēķins") + layoutExtension);
    saveLayout(s.report, path);
    const QByteArray first = readAll(path);
    std::unique_ptr<Report> loaded = loadLayout(path);
    // Serialising the loaded report must reproduce the saved file byte for byte.
    EXPECT_EQ(layoutToXml(*loaded), first);

    EXPECT_EQ(loaded->title, "KLIENTA BILANCE");
    EXPECT_TRUE(loaded->printIfEmpty);
    EXPECT_EQ(loaded->page.orientation, QPageLayout::Landscape);
    EXPECT_DOUBLE_EQ(loaded->page.margins.left(), mmFromPixels(38));
    ASSERT_EQ(loaded->groups().size(), 1u);
    EXPECT_FALSE(loaded->groups()[0]->enabled);
    EXPECT_EQ(loaded->groups()[0]->expression, "SqlAtsk.KLIENTS + SqlAtsk.DATUMS");
    EXPECT_EQ(loaded->findItem("gSum")->mask, "#0.000");
    // This test never sets resetAfterPrint on the footer sum, yet it comes back set.
    EXPECT_TRUE(loaded->findItem("gSum")->resetAfterPrint);
    EXPECT_EQ(loaded->findItem("org")->font.family(), "Times New Roman");
    EXPECT_TRUE(loaded->findItem("org")->font.italic());
    EXPECT_EQ(loaded->findItem("summa")->alignment, Qt::AlignRight | Qt::AlignVCenter);
    ASSERT_TRUE(loaded->band(BandKind::Summary)->child());
    EXPECT_EQ(loaded->findItem("line")->shape, ShapeKind::HorizontalLine);
    EXPECT_EQ(loaded->findItem("page")->text, "Lappuse : ");

    // The loaded layout prints the same as the original over the same data.
    loaded->setData(&s.data);
    loaded->setPrintTime(QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    s.report.setPrintTime(QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    // Both reports get the same print time, so any date or time items print alike.
    EXPECT_EQ(loaded->prepare().plainText(), s.report.prepare().plainText());
}

TEST(ReportLayout, ForeignNewerOrDamagedFilesAreRefused)
{
    // Each case must be refused: a binary layout, an unknown version, an out-of-range height, an
    // unknown item kind, unclosed elements, and a document type that declares an external entity.
    const QByteArray cases[] = {
            QByteArray("TPF0\x0eTQuickRep\x00\x01", 16), // a binary layout of the old designer
            "<report-layout version=\"2\"/>",
            "<report-layout version=\"1\"><band kind=\"detail\" name=\"d\" height=\"1e308\"/>"
            "</report-layout>",
            "<report-layout version=\"1\"><band kind=\"detail\" name=\"d\" height=\"5\">"
            "<item kind=\"script\"/></band></report-layout>",
            "<report-layout version=\"1\"><band kind=\"detail\" name=\"d\" height=\"5\">",
            "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><report-layout version=\"1\" "
            "title=\"&e;\"/>",
    };
    for (const QByteArray &xml : cases)
        EXPECT_THROW(layoutFromXml(xml), Error) << xml.toStdString();
}

TEST(ReportPreviewWindow, NavigatesAndSavesThePreparedPages)
{
    SampleReport s;
    int starts = 0;
    s.report.onStart = [&starts](Report &) {
        ++starts;
    };
    ReportPreview preview(s.report.prepare());
    EXPECT_EQ(preview.pageCount(), 2);
    // Pages are numbered from 1.
    EXPECT_EQ(preview.currentPage(), 1);
    preview.nextPage();
    EXPECT_EQ(preview.currentPage(), 2);
    // Moving past the last page leaves the preview on page 2.
    preview.nextPage();
    EXPECT_EQ(preview.currentPage(), 2);
    preview.firstPage();
    EXPECT_EQ(preview.currentPage(), 1);
    preview.setZoom(ReportPreview::Zoom::PageWidth);
    EXPECT_EQ(preview.zoom(), ReportPreview::Zoom::PageWidth);

    QTemporaryDir dir;
    for (const char *name : {"a.pdf", "a.rtf", "a.xlsx", "a.txt"}) {
        const QString path = dir.filePath(name);
        // formatForPath picks the exporter from the file extension.
        EXPECT_TRUE(preview.saveTo(path, formatForPath(path)));
        EXPECT_GT(QFile(path).size(), 0) << name;
    }
    // The preview works from the Document it was given, so saving four formats never reruns the
    // report's start handler.
    EXPECT_EQ(starts, 1);
}
