// The printed free report's layout from the column list, and the CSV text forms.
#include "tests/reports/free/freereportfixture.h"
#include "tests/support/sqltestdoor.h"

#include "platform/report/export.h"
#include "reports/free/freereportexport.h"
#include "reports/free/kovreldati.h"
#include "reports/free/kovrelprn.h"
#include "reports/free/sqlbrow.h"
#include "tests/support/xlsmaker.h"
#include "tests/support/xlsxread.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

using namespace freereporttest;
using namespace freereport;

namespace {

// Builds one column of the printed list: the caption is copied into FIELD_DESC, the type letter is
// "D", "C" or "N", and dec gives the number's decimals. PixelWidth is the width the printer uses
// to place the column and to decide whether it still fits.
ListEntry column(const char *desc, const char *name, const char *type, int width, int dec = 0)
{
    ListEntry e;
    e.text = QString::fromUtf8(desc);
    e.field.FIELD_DESC = e.text;
    e.field.FIELD_NAME = QLatin1String(name);
    e.field.FIELD_TYPE = QLatin1String(type);
    e.field.FIELD_DEC = dec;
    e.field.PixelWidth = width;
    return e;
}

// Converts the item's left edge from millimetres back into pixels, so the checks below compare in
// the same unit as the column widths.
double left(const report::Item &item)
{
    return report::pixelsFromMm(item.rect.left());
}

} // namespace

TEST(FreeReportPrint, ColumnsPlacedByWidthMasksAndTotals)
{
    FreeReportFixture f;
    f.addJournalRows();
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());

    TKovrelPrn prn;
    prn.ReportSql.sql
            = "SELECT O_ZURNALS.DATUMS, N_KLIENTS.GNOS, O_ZURNALS.CENA, O_ZURNALS.ILGUMS, "
              "O_ZURNALS.ISN "
              "FROM O_ZURNALS, N_KLIENTS WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN ORDER BY 1";
    // The expected left edges show how the columns are laid out: each one starts 4 pixels past the
    // right edge of the one before. 39+100+4=143, 143+200+4=347, and 347+150+4=501 for the fourth
    // column.
    prn.ColumnList = {column("Datums", "O_ZURNALS.DATUMS", "D", 100),
                      column("Klients", "N_KLIENTS.GNOS", "C", 200),
                      column("Cena", "O_ZURNALS.CENA", "N", 150, 2),
                      column("Ilgums", "O_ZURNALS.ILGUMS", "N", 600, 2),
                      column("Nr", "O_ZURNALS.ISN", "N", 50)};
    // Both summed entries are copies of column entries and both are ticked. ILGUMS is then dropped
    // by the width limit, so only CENA's total is expected to remain.
    prn.SumList = {prn.ColumnList[2], prn.ColumnList[3]};
    prn.SumList[0].checked = true;
    prn.SumList[1].checked = true;
    // The filter text arrives with a leading " AND ". The caption keeps the condition after it,
    // behind the "Atlase :" label. Filter text that is empty, only " AND ", or blank gives no
    // caption at all.
    prn.Filtrs1 = selectionCaption(" AND  O_ZURNALS.CENA > 1");
    EXPECT_EQ(prn.Filtrs1, "Atlase :   O_ZURNALS.CENA > 1");
    for (const char *nothing : {"", " AND ", "  "})
        EXPECT_EQ(selectionCaption(QString::fromLatin1(nothing)), QString()) << nothing;

    // An empty message list shows that the statement ran on KovrelTRN without the report's error
    // dialog.
    const report::Document doc = prn.prepare(dati->KovrelTRN);
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join("\n").toStdString();
    EXPECT_NEAR(left(prn.dataText(0)), 39, 0.01);
    EXPECT_NEAR(left(prn.dataText(1)), 143, 0.01);
    EXPECT_NEAR(left(prn.dataText(2)), 347, 0.01);
    EXPECT_NEAR(left(prn.heading(2)), 347, 0.01);
    EXPECT_EQ(prn.heading(1).text, "Klients");
    // 501 + 600 passes 1047: that column and every one after it are left out.
    EXPECT_FALSE(prn.dataText(3).enabled);
    EXPECT_FALSE(prn.dataText(4).enabled);
    // A numeric field with 2 decimals is expected to get the mask "#0.00", and a date field
    // "dd.mm.yyyy".
    EXPECT_EQ(prn.dataText(2).mask, "#0.00");
    EXPECT_EQ(prn.dataText(0).mask, "dd.mm.yyyy");
    // The summary band is indexed by column position. Its expression names the field without its
    // table, on the SQLAtsk data set. The dropped column 3 gets no expression even though its sum
    // was ticked.
    EXPECT_EQ(prn.summary(2).expression, "SUM(SQLAtsk.CENA)");
    EXPECT_TRUE(prn.summary(3).expression.isEmpty());
    // No GroupList was given, so the group band stays off.
    EXPECT_FALSE(prn.group().enabled);

    // All pages are read as text. This checks the row-number heading, a date, a client, a price,
    // the total 110.25, the "Kopā" label and the page number.
    QStringList lines;
    for (int p = 0; p < doc.pageCount(); ++p)
        lines << doc.pages[p].textLines();
    const QString all = lines.join('\n');
    for (const char *expected :
         {"Nr. P/K.", "31.12.2023", "SIA Ozols", "60.25", "110.25", "Kopā", "Lappuse : 1"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                               << all.toStdString();

    // dec is the field's own decimals and decimals is the report-wide setting. When the report
    // setting is 0, the field's 2 decimals give "#0.00". A report setting of 3 on a field with 2
    // decimals gives "#0.000". A field with no decimals stays "#0" whatever the report says.
    const struct
    {
        int dec;
        int decimals;
        const char *mask;
    } masks[] = {{2, 0, "#0.00"}, {2, 3, "#0.000"}, {0, 3, "#0"}};
    for (const auto &m : masks)
        EXPECT_EQ(numberMask(m.dec, m.decimals), m.mask);
}

TEST(FreeReportPrint, EmptyDatesAndSubtotalGroups)
{
    FreeReportFixture f;
    f.addJournalRows();
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    // The old way of keeping an empty date.
    execute(f.main.path(),
            {"INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS, CENA) VALUES (5, 4, '1899-12-30', "
             "1)"});
    // The statement orders by ISN, so the row inserted with ISN 5 comes after the fixture's
    // journal rows.
    TKovrelPrn prn;
    prn.ReportSql.sql
            = "SELECT N_KLIENTS.GNOS, O_ZURNALS.CENA, O_ZURNALS.DATUMS FROM O_ZURNALS, N_KLIENTS "
              "WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN ORDER BY O_ZURNALS.ISN";
    prn.ColumnList = {column("Klients", "N_KLIENTS.GNOS", "C", 200),
                      column("Cena", "O_ZURNALS.CENA", "N", 100, 2),
                      column("Datums", "O_ZURNALS.DATUMS", "D", 90)};
    prn.SumList = {prn.ColumnList[1]};
    prn.SumList[0].checked = true;
    // Grouping by client with Subtotals on makes the group band break on SQLAtsk.GNOS. It also
    // gives the Cena column (index 1) a subtotal expression.
    prn.GroupList = {prn.ColumnList[0]};
    prn.GroupList[0].checked = true;
    prn.Subtotals = true;
    const report::Document doc = prn.prepare(dati->KovrelTRN);
    EXPECT_EQ(prn.group().expression, "SQLAtsk.GNOS");
    EXPECT_EQ(prn.groupSum(1).expression, "SUM(SQLAtsk.CENA)");
    QString text;
    for (int p = 0; p < doc.pageCount(); ++p)
        text += doc.pages[p].textLines().join('\n');
    // This data is expected to produce three subtotal captions.
    EXPECT_EQ(text.count("Grupā"), 3);
    EXPECT_TRUE(text.contains("100.25")) << text.toStdString();
    EXPECT_TRUE(text.contains("31.12.2023"));
    // The 1899-12-30 value of the inserted row prints as an empty date, never as a day.
    EXPECT_FALSE(text.contains("30.12.1899"));

    // A statement that fails: the report's own message.
    TKovrelPrn broken;
    // This table does not exist, so prepare fails. It is the first message the fixture's dialogs
    // have recorded in this test, which is why exactly one is expected.
    broken.ReportSql.sql = "SELECT NAV FROM NEKUR";
    broken.prepare(dati->KovrelTRN);
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith(
            "Veidojot atkaiti Jūs esat pielauduši kļūdu !!!\n\n"));
}

TEST(FreeReportExport, TextFormsAndRepeatedNamesInTheWorkbook)
{
    // A date at midnight prints as the day alone. Any other time adds hh:mm:ss, and a null value
    // prints as nothing.
    EXPECT_EQ(valueText(QDateTime(QDate(2024, 3, 1), QTime(0, 0))), "01.03.2024");
    EXPECT_EQ(valueText(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))), "01.03.2024 09:05:07");
    EXPECT_EQ(valueText(12.5), "12.5");
    EXPECT_EQ(valueText(QVariant()), "");
    // A field is quoted when it holds a semicolon, a quote (which is doubled) or a line break. Any
    // other text passes through unchanged.
    EXPECT_EQ(csvField("a;b"), "\"a;b\"");
    EXPECT_EQ(csvField("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(csvField("a\r\nb"), "\"a\r\nb\"");
    EXPECT_EQ(csvField("plain"), "plain");
    // Repeated names get _2, _3 in the order they occur, while the first occurrence keeps its
    // name.
    EXPECT_EQ(uniqueNames({"GNOS", "CENA", "GNOS", "GNOS"}),
              (QStringList{"GNOS", "CENA", "GNOS_2", "GNOS_3"}));

    FreeReportFixture f;
    f.addJournalRows();
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    // The statement selects two columns both named GNOS and an unnamed SUM, and binds P1 to one
    // client. The header row is therefore expected to read GNOS, GNOS_2, SUM, with one data row.
    // Numeric cells are read back with an "n:" prefix.
    ExportXlsx(dati->KovrelTRN,
               "DIVI.XLSX",
               f.dir.path(),
               {"SELECT N_KLIENTS.GNOS, N_KLGRUPA.GNOS, SUM(O_ZURNALS.CENA) FROM O_ZURNALS, "
                "N_KLIENTS, N_KLGRUPA "
                "WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND N_KLIENTS.ISKLGRUPA = N_KLGRUPA.ISN "
                "AND N_KLIENTS.GNOS = :P1 GROUP BY 1, 2",
                {{"P1", "SIA Ozols"}}});
    const QList<QStringList> cells = sheetCells(f.dir.filePath("DIVI.XLSX"), 1);
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0], (QStringList{"GNOS", "GNOS_2", "SUM"}));
    EXPECT_EQ(cells[1], (QStringList{"SIA Ozols", "Uzņēmumi", "n:100.25"}));
}

// Registration numbers that look like numbers stay text in both workbooks of a free report, its
// export and its printed copy; LibreOffice reads them back.
TEST(FreeReportExport, TextsThatLookLikeNumbersStayText)
{
    // The check needs LibreOffice Calc to read the workbook, so without it the test is skipped
    // rather than failed.
    if (!testsupport::calcAvailable())
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    FreeReportFixture f;
    f.addJournalRows();
    // A number with leading zeros and a digit string too long for an exact double are the values
    // that must not turn into numbers.
    execute(f.main.path(),
            {"UPDATE N_KLIENTS SET REGNR='00042' WHERE ISN=2",
             "UPDATE N_KLIENTS SET REGNR='400031234567890' WHERE ISN=3"});
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    const QString sql = "SELECT N_KLIENTS.REGNR, O_ZURNALS.CENA, O_ZURNALS.DATUMS FROM O_ZURNALS, "
                        "N_KLIENTS WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND O_ZURNALS.ISN "
                        "IN (2, 3) ORDER BY O_ZURNALS.ISN";
    ExportXlsx(dati->KovrelTRN, "TRIS.XLSX", f.dir.path(), {fb::SqlTestDoor::of(sql), {}});
    // In Calc's reading, "s:" marks text and "n:" a number. The export writes its date column as
    // text, with the time only when there is one. A zero price stays the number 0.
    EXPECT_EQ(testsupport::readWithCalc(f.dir.filePath("TRIS.XLSX")),
              QList<QStringList>({{"s:REGNR", "s:CENA", "s:DATUMS"},
                                  {"s:00042", "n:60.25", "s:02.03.2024 14:30:00"},
                                  {"s:400031234567890", "n:0", "s:03.03.2024"}}))
            << "a date column of the export is text";

    TKovrelPrn prn;
    prn.ReportSql.sql = fb::SqlTestDoor::of(sql);
    prn.ColumnList = {column("Reģ. nr.", "N_KLIENTS.REGNR", "C", 200),
                      column("Cena", "O_ZURNALS.CENA", "N", 150, 2),
                      column("Datums", "O_ZURNALS.DATUMS", "D", 100)};
    const report::Document doc = prn.prepare(dati->KovrelTRN);
    QTemporaryDir dir;
    const QString copy = dir.filePath("druka.xlsx");
    // The same rows are printed and the printed document is exported to a second workbook, so both
    // paths are checked with one query.
    ASSERT_TRUE(report::exportXlsx(doc, copy));
    // The detail rows' cells from the registration number on (the row number before it).
    QList<QStringList> details;
    // Empty cells are dropped and each row is cut at its registration-number cell. The row number
    // in front of it and the layout around it are therefore left out of the comparison.
    for (QStringList row : testsupport::readWithCalc(copy)) {
        row.removeAll(QString());
        const auto at = std::find_if(row.begin(), row.end(), [](const QString &c) {
            return c == "s:00042" || c == "s:400031234567890";
        });
        if (at != row.end())
            details << QStringList(at, row.end());
    }
    // In the printed copy, dates are real date cells ("d:") that keep their time. The second row's
    // zero price leaves no non-empty cell, so only the registration number and the date remain.
    EXPECT_EQ(details,
              QList<QStringList>({{"s:00042", "n:60.25", "d:2024-03-02T14:30:00"},
                                  {"s:400031234567890", "d:2024-03-03"}}))
            << "a date keeps its time where the column shows only the day";
}

TEST(FreeReportBrowse, AStatementThatFailsIsShownOnce)
{
    FreeReportFixture f;
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    std::shared_ptr<TSQLBrow> browse = SQLBrow();
    // SQLBrow hands back the same window for as long as a shared pointer to it is held.
    EXPECT_EQ(browse, SQLBrow()) << "one browse window while it is held";
    EXPECT_EQ(browse->windowTitle(), "Atskaites caurskates režīms");
    browse->BrowseTransaction = &dati->KovrelTRN;
    browse->BrowseSql = {"SELECT NAV FROM NEKUR", {}};
    // FormActivate runs BrowseSql on the given transaction. The failure is expected to reach the
    // dialogs exactly once, with the browse window's own text, which differs from the printer's.
    browse->FormActivate();
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(
            f.dialogs.messages()[0].startsWith("Veidojot atkaiti Jūs esat pielaiduši kļūdu !!! "));
    // Closing the window is expected to leave Cancelled set.
    browse->cpCloseClick();
    EXPECT_TRUE(browse->Cancelled);
}
