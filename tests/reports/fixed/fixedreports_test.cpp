/*
 * Tests the five fixed reports. The checks cover the SQL text and bound values each report builds
 * from its filters, the Document its prepare returns, and the workbook some of them write into the
 * session's report folder. Each test seeds rows through FixedReportFixture, sets DateFrom, DateTo
 * and the filters, calls prepare and reads the printed texts by item name with itemTexts. Two
 * layout tests measure text at 600 dots to the inch, to check that column titles fit and stay
 * apart and that the page header meets the right margin.
 */
#include "reports/fixed/prizrrekini.h"
#include "reports/fixed/prklbilance.h"
#include "reports/fixed/prklientulaiki.h"
#include "reports/fixed/prplanapm.h"
#include "reports/fixed/prstundas.h"
#include "reports/fixed/selectionconditions.h"
#include "tests/reports/fixed/fixedreportfixture.h"
#include "tests/support/xlsmaker.h"
#include "tests/support/xlsxread.h"

#include "platform/report/export.h"
#include "tests/support/sqltestdoor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace reports;

using report::Document;

namespace {

// Works on a copy and trims each text, because some amounts are printed padded with spaces.
QStringList trimmed(QStringList texts)
{
    for (QString &t : texts)
        t = t.trimmed();
    return texts;
}

// Plants an old file, so a test can check that preparing a report deletes it.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
}

} // namespace

TEST(FixedReportSql, IssuedInvoicesAppendGroupThenClientCondition)
{
    FixedReportFixture f;
    TPrIzrRekini r(f.session);
    // Two keys give an IN list, with ATL_KLIENTS1 and ATL_KLIENTS2 bound in key order after the
    // date condition.
    r.ClientFilter = {{12, 40}};
    EXPECT_EQ(r.sql().sql,
              "SELECT N_KLIENTS.GNOS KLIENTS, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS, "
              "O_PAVOUT_HD.KOPSUMMA, O_PAVOUT_HD.BEZPVNSUMMA, O_PAVOUT_HD.PVNSUMMA FROM "
              "O_PAVOUT_HD, N_KLIENTS WHERE O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN AND "
              "O_PAVOUT_HD.DATUMS BETWEEN :DATNO AND :DATLIDZ  AND  ISKLIENTS "
              "IN(:ATL_KLIENTS1,:ATL_KLIENTS2)  ORDER "
              "BY O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS");
    // Adding a group filter puts ISKLGRUPA before the client condition, and the value map then
    // holds all three keys.
    r.GroupFilter = core::KeyFilter::one(3);
    const core::BoundSql both = r.sql();
    EXPECT_TRUE(both.sql.text().contains(":DATLIDZ  AND  ISKLGRUPA=:ATL_GRUPA1  AND  ISKLIENTS "
                                         "IN(:ATL_KLIENTS1,:ATL_KLIENTS2)  ORDER"));
    EXPECT_EQ(both.values,
              QVariantMap({{"ATL_GRUPA1", 3}, {"ATL_KLIENTS1", 12}, {"ATL_KLIENTS2", 40}}));
}

TEST(FixedReportSql, BalanceConditionInEveryBranchAndKeptAsSet)
{
    FixedReportFixture f;
    TPrKlBilance r(f.session);
    r.ClientFilter = core::KeyFilter::one(5);
    r.DateFrom = QDate(2024, 1, 1);
    r.DateTo = QDate(2024, 1, 31);
    // A single key becomes an equality rather than an IN list, repeated in each of the statement's
    // six branches.
    const QString first = r.sql().sql.text();
    EXPECT_EQ(first.count(" AND  ISKLIENTS=:ATL_KLIENTS1 "), 6);
    EXPECT_TRUE(first.endsWith(" AND  ISKLIENTS=:ATL_KLIENTS1  ORDER BY 1, 4, 7, 3, 2"));
    EXPECT_EQ(r.sql().values, QVariantMap({{"ATL_KLIENTS1", 5}}));
    // Preparing twice leaves the filter and the statement text as they were.
    r.prepare(); // the database takes the statement
    r.prepare();
    EXPECT_EQ(r.ClientFilter, core::KeyFilter::one(5));
    EXPECT_EQ(r.sql().sql, first);
}

TEST(FixedReportSql, HoursByResponsibleKeepsEqualRowsOfBothSelections)
{
    FixedReportFixture f;
    TPrKlientuLaikiParAtbildigajiem r(f.session);
    r.AgentFilter = core::KeyFilter::one(7);
    const QString sql = r.sql().sql.text();
    // UNION ALL keeps rows that are equal in both selections, where plain UNION would merge them.
    EXPECT_EQ(sql.count(" UNION ALL "), 1);
    EXPECT_EQ(sql.count(":DATLIDZ  AND  O_ZURNALS.ISAGENTS=:ATL_AGENTS1  GROUP BY"), 2);
    EXPECT_TRUE(sql.endsWith("N_KLIENTS.GNOS ORDER BY 1, 2, 3, 4, 5 "));
}

TEST(FixedReportSql, PlannedPaymentsClientsAndList)
{
    FixedReportFixture f;
    TPrPlanApm r(f.session);
    // ByDueDate makes the period apply to APMAKS_LIDZ; when it is false, the period applies to
    // DATUMS, as checked below.
    r.ByDueDate = true;
    r.MinOverdueDays = 1;
    r.Today = QDate(2021, 5, 10);
    r.ClientFilter = core::KeyFilter::one(4);
    // The clients chosen are those with an invoice overdue on SODIEN by more than KAVETAS_DIENAS
    // days that is still open. Open means either more than 0.005 still unpaid, or a total above
    // 0.01 with nothing paid.
    EXPECT_EQ(r.clientsSql().sql,
              "SELECT O_PAVOUT_HD.ISKLIENTS FROM O_PAVOUT_HD, N_KLIENTS WHERE "
              "O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN  AND O_PAVOUT_HD.APMAKS_LIDZ BETWEEN :DATNO "
              "AND :DATLIDZ AND CAST(:SODIEN AS TIMESTAMP)-O_PAVOUT_HD.APMAKS_LIDZ>:KAVETAS_DIENAS "
              "AND "
              "(O_PAVOUT_HD.KOPSUMMA-O_PAVOUT_HD.APMAKS_SUM>0.005 OR (O_PAVOUT_HD.KOPSUMMA>0.01 "
              "AND O_PAVOUT_HD.APMAKS_SUM IS NULL))  AND  ISKLIENTS=:ATL_KLIENTS1  GROUP BY "
              "O_PAVOUT_HD.ISKLIENTS ");
    // Today is bound as a date-time at midnight.
    EXPECT_EQ(r.clientsSql().values,
              QVariantMap({{"SODIEN", QDateTime(QDate(2021, 5, 10), QTime(0, 0))},
                           {"KAVETAS_DIENAS", 1},
                           {"ATL_KLIENTS1", 4}}));
    // The client keys found are bound as KAVETAJS1, KAVETAJS2 and so on, in order, so 9 becomes
    // KAVETAJS2.
    const core::BoundSql list = r.sql({4, 9});
    EXPECT_TRUE(list.sql.text().contains(
            "APMAKS_SUM>0.01  AND N_KLIENTS.ISN IN(:KAVETAJS1,:KAVETAJS2)  "
            "AND  ISKLIENTS=:ATL_KLIENTS1  ORDER BY N_KLIENTS.GNOS "));
    EXPECT_EQ(list.values.value("KAVETAJS2").toInt(), 9);
    // When ByDueDate is false, the invoice date takes the period instead of the due date.
    r.ByDueDate = false;
    EXPECT_TRUE(r.sql({4}).sql.text().contains(
            " AND O_PAVOUT_HD.DATUMS BETWEEN :DATNO AND :DATLIDZ AND "));
}

TEST(FixedReportSql, HoursPerMonthConditionsInOrder)
{
    FixedReportFixture f;
    TPrStundasPaMenesiem r(f.session);
    // The main statement applies the client, group and agent conditions in that order. hoursSql
    // applies only the agent condition.
    r.ClientFilter = core::KeyFilter::one(2);
    r.GroupFilter = core::KeyFilter::one(3);
    r.AgentFilter = core::KeyFilter::one(4);
    EXPECT_TRUE(r.sql().sql.text().contains(
            ":DATLIDZ  AND  N_KLIENTS.ISN=:ATL_KLIENTS1  AND  ISKLGRUPA=:ATL_GRUPA1  AND  "
            "O_ZURNALS.ISAGENTS=:ATL_AGENTS1  GROUP BY"));
    EXPECT_TRUE(
            r.hoursSql().sql.text().endsWith(":DATLIDZ  AND  O_ZURNALS.ISAGENTS=:ATL_AGENTS1 "));
    EXPECT_EQ(r.hoursSql().values, QVariantMap({{"ATL_AGENTS1", 4}}));
}

// Invoice numbers that look like numbers stay text, in the workbook and in the preview's copy;
// LibreOffice reads both back.
TEST(IssuedInvoices, InvoiceNumbersStayTextAndAmountsAreNumbers)
{
    if (!testsupport::calcAvailable())
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    FixedReportFixture f;
    f.client(12, "SIA Alfa");
    // "0042" and a twenty-digit number would lose their leading zero or their precision if stored
    // as numbers.
    f.invoice(1, 12, QDate(2024, 5, 3), QVariant(), 121.5, "0042");
    f.invoice(2, 12, QDate(2024, 5, 4), QVariant(), 50, "20240000000000000001");
    TPrIzrRekini r(f.session);
    r.DateFrom = QDate(2024, 5, 1);
    r.DateTo = QDate(2024, 5, 31);
    const Document doc = r.prepare();

    // readWithCalc marks each cell "s:" for text, "n:" for a number or "d:" for a date. The three
    // rows are the header and the two invoices.
    const QList<QStringList> book = testsupport::readWithCalc(r.workbookPath());
    ASSERT_EQ(book.size(), 3);
    EXPECT_EQ(book[1].mid(0, 4), QStringList({"s:SIA Alfa", "s:03.05.2024", "s:0042", "n:121.5"}))
            << "the date column is a text column of the workbook";
    EXPECT_EQ(book[2].mid(2, 2), QStringList({"s:20240000000000000001", "n:50"}));

    QTemporaryDir dir;
    const QString copy = dir.filePath("izr.xlsx");
    // The preview's own export turns the date into a date cell, while the report's workbook keeps
    // it as text.
    ASSERT_TRUE(report::exportXlsx(doc, copy));
    const QList<QStringList> rows = testsupport::readWithCalc(copy);
    QList<QStringList> details;
    // Only rows whose first cell is the client are kept, which drops the header and any title or
    // total rows.
    for (const QStringList &row : rows)
        if (row.value(0) == "s:SIA Alfa")
            details << row.mid(0, 4);
    EXPECT_EQ(
            details,
            QList<QStringList>({{"s:SIA Alfa", "d:2024-05-03", "s:0042", "n:121.5"},
                                {"s:SIA Alfa", "d:2024-05-04", "s:20240000000000000001", "n:50"}}));
}

TEST(IssuedInvoices, ListsThePeriodAndWritesTheWorkbook)
{
    FixedReportFixture f;
    f.client(12, "SIA Alfa");
    f.client(40, "SIA Bēta");
    f.client(41, "SIA Cits");
    // Four invoices are seeded. Invoice 3 belongs to client 41, outside the filter, and invoice 4
    // falls in June, outside the period.
    f.invoice(1, 12, QDate(2024, 5, 3), QVariant(), 121.005, "2");
    f.invoice(2, 40, QDate(2024, 5, 3), QVariant(), 50, "10");
    f.invoice(3, 41, QDate(2024, 5, 4), QVariant(), 70, "11");
    f.invoice(4, 12, QDate(2024, 6, 1), QVariant(), 80, "12");
    TPrIzrRekini r(f.session);
    r.DateFrom = QDate(2024, 5, 1);
    r.DateTo = QDate(2024, 5, 31);
    r.ClientFilter = {{12, 40}};
    const Document doc = r.prepare();
    EXPECT_EQ(doc.itemTexts("KLIENTS"), QStringList({"SIA Bēta", "SIA Alfa"}))
            << "10 before 2 as text";
    EXPECT_EQ(doc.itemTexts("KOPSUMMA"), QStringList({"50.00", "121.01"}));
    // 50 + 121.005 = 171.005, printed as 171.01.
    EXPECT_EQ(doc.itemTexts("qrSumma1"), QStringList({"171.01"}));

    // The header plus two rows. Bēta's invoice "10" comes first, so Alfa is in row 2, with the
    // date and number as text and the amount rounded to 121.01.
    const QList<QStringList> rows = sheetCells(r.workbookPath(), 1);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].first(), "KLIENTA_NOSAUKUMS");
    EXPECT_EQ(rows[0].size(), 6);
    EXPECT_EQ(rows[2].mid(0, 4), QStringList({"SIA Alfa", "03.05.2024", "2", "n:121.01"}));

    // A period without invoices: nothing printed, the earlier workbook gone and none written.
    touch(r.workbookPath());
    r.DateFrom = r.DateTo = QDate(2023, 1, 1);
    EXPECT_TRUE(r.prepare().isEmpty());
    EXPECT_FALSE(QFile::exists(r.workbookPath()));

    // A selection of thousands of clients stays within the database's limit of an IN list.
    QList<int> many;
    // Keys 1 to 3001 include 12, 40 and 41. All three May invoices return, ordered by date and
    // then number as text: "10" and "2" on 03.05, then "11".
    for (int i = 1; i <= 3001; ++i)
        many << i;
    r.ClientFilter = {many};
    r.DateFrom = QDate(2024, 5, 1);
    r.DateTo = QDate(2024, 5, 31);
    EXPECT_EQ(r.prepare().itemTexts("NUMURS"), QStringList({"10", "2", "11"}));
}

// The workbook is named by what it holds, an Excel 2007 (zip) workbook; one left under the
// earlier name goes, so that no old rows are read from it.
TEST(IssuedInvoices, TheWorkbookIsNamedByWhatItHolds)
{
    FixedReportFixture f;
    f.client(12, "SIA Alfa");
    f.invoice(1, 12, QDate(2024, 5, 3), QVariant(), 121.5, "7");
    // A file under the earlier .XLS name is planted in the report folder.
    const QString former = QDir(f.session.ReportOutputFolder).filePath("IzrRekini.XLS");
    touch(former);
    TPrIzrRekini r(f.session);
    r.DateFrom = QDate(2024, 5, 1);
    r.DateTo = QDate(2024, 5, 31);
    ASSERT_FALSE(r.prepare().isEmpty());
    EXPECT_EQ(QFileInfo(r.workbookPath()).fileName(), "IzrRekini.xlsx");
    QFile book(r.workbookPath());
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // The first four bytes are the zip local-file signature.
    EXPECT_EQ(book.read(4), QByteArray("PK\x03\x04", 4));
    EXPECT_EQ(sheetCells(r.workbookPath(), 1).value(1).value(2), "7");
    EXPECT_FALSE(QFile::exists(former));
}

TEST(ClientBalance, OpeningBalancePaymentsAndOverdueDays)
{
    FixedReportFixture f;
    // The VAT code and registration number appear in the client line that QRDBText3 checks below.
    f.client(5, "SIA Piemērs", {{"PVNKODS", "LV400"}, {"REGNR", "400"}});
    f.invoice(100, 5, QDate(2023, 12, 15), QDate(2023, 12, 25), 100, "A-1");
    f.payment(200, 5, 1, QDate(2024, 1, 10), 60);
    f.allocation(200, 100, 60);
    f.invoice(101, 5, QDate(2024, 1, 20), QVariant(), 50, "A-2");
    // A second client of the same name keeps its own group and opening balance.
    f.client(6, "SIA Piemērs");
    f.invoice(102, 6, QDate(2023, 11, 1), QVariant(), 30, "B-1");
    f.invoice(103, 6, QDate(2024, 1, 5), QVariant(), 10, "B-2");

    TPrKlBilance r(f.session);
    // On 31.12.2023 client 5 owes only A-1, which is 100. By 31.01.2024 it owes 100 - 60 + 50 =
    // 90. Client 6 owes 30 from B-1.
    EXPECT_DOUBLE_EQ(r.ClientBalance(5, QDate(2023, 12, 31)), 100.0);
    EXPECT_DOUBLE_EQ(r.ClientBalance(5, QDate(2024, 1, 31)), 90.0);
    EXPECT_DOUBLE_EQ(r.ClientBalance(6, QDate(2023, 12, 31)), 30.0);

    r.DateFrom = QDate(2024, 1, 1);
    r.DateTo = QDate(2024, 1, 31);
    r.OverdueToToday = 1;
    r.Today = QDate(2024, 2, 15);
    const Document doc = r.prepare();
    EXPECT_EQ(doc.layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(doc.title, "KLIENTA BILANCE 01.01.2024-31.01.2024");
    // Opening balances for each client group, padded: 100 for client 5 and 30 for client 6.
    EXPECT_EQ(doc.itemTexts("QRLabel7"), QStringList({"    100.00", "     30.00"}));
    EXPECT_EQ(doc.itemTexts("QRDBText1"), QStringList({"(100.00)", "50.00", "10.00"}));
    EXPECT_EQ(doc.itemTexts("QRDBText7"), QStringList({"60.00"}));
    EXPECT_EQ(doc.itemTexts("QRDBText10"), QStringList({"-60.00", "50.00", "10.00"}));
    // The running sum of the period's movements restarts for each client: -60, then -60 + 50 =
    // -10, then 10 for client 6.
    EXPECT_EQ(doc.itemTexts("QRExprKopAtlikums"), QStringList({"-60.00", "-10.00", "10.00"}));
    // A-1 was due 25.12.2023 and paid 10.01.2024, which is 16 days late.
    EXPECT_EQ(doc.itemTexts("QRDBText12"), QStringList({"16"}));
    EXPECT_EQ(doc.itemTexts("QRDBText13").value(0), "   60.00-10.01.2024 ");
    // Closing balances: 100 - 60 + 50 = 90 and 30 + 10 = 40. The report total is 130.
    EXPECT_EQ(trimmed(doc.itemTexts("QRExpr8")), QStringList({"90.00", "40.00"}));
    EXPECT_EQ(trimmed(doc.itemTexts("QRExpr7")), QStringList({"130.00"}));
    // Sums of the invoices issued in the period, one per client.
    EXPECT_EQ(doc.itemTexts("qrKlPZSummaPerioda"), QStringList({"50.00", "10.00"}));
    EXPECT_EQ(doc.itemTexts("QRDBText3").value(0), "SIA Piemērs PVN kods :LV400 Reģ.Nr :400");
}

TEST(ClientBalance, ColumnTitlesFitTheirColumnsAndTheHeaderAndStayApart)
{
    FixedReportFixture f;
    TPrKlBilance r(f.session);
    // Only the column header band's labels are measured.
    const report::Band &header = *r.QuickRep1.band(report::BandKind::ColumnHeader);
    // Each printed line of each title, in mm, wrapped as printed at 600 dots to the inch.
    QImage page(1, 1, QImage::Format_RGB32);
    // 600 dots to the inch is about 23.6 dots per mm. Widths go to the layout in dots and come
    // back in mm.
    const double dotsPerMm = 600 / 25.4;
    page.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    page.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    struct Line
    {
        QString title;
        QRectF rect;
    };
    QList<Line> lines;
    for (const auto &item : header.items()) {
        if (item->kind != report::ItemKind::Label)
            continue;
        const std::string title = item->text.toStdString();
        QTextLayout layout(item->text, item->font, &page);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        double y = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(item->rect.width() * dotsPerMm);
            const double width = l.naturalTextWidth() / dotsPerMm;
            EXPECT_LE(width, item->rect.width()) << title;
            // The left edge of the ink follows the label's alignment: right, centred or left.
            const double left = item->alignment & Qt::AlignRight ? item->rect.right() - width
                                : item->alignment & Qt::AlignHCenter
                                        ? item->rect.center().x() - width / 2
                                        : item->rect.left();
            lines.append({item->text,
                          QRectF(left, item->rect.top() + y, width, l.height() / dotsPerMm)});
            y += l.height() / dotsPerMm;
        }
        layout.endLayout();
        // All wrapped lines together must fit the label's height, and the label must end inside
        // the header band.
        EXPECT_LE(y, item->rect.height()) << title;
        EXPECT_LE(item->rect.bottom(), header.height) << title;
    }
    // At least 14 printed lines.
    ASSERT_GE(lines.size(), 14);
    // Lines of two titles side by side keep two millimetres between them, so none reads on
    // into its neighbour.
    for (qsizetype i = 0; i < lines.size(); ++i)
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const QRectF &a = lines[i].rect;
            const QRectF &b = lines[j].rect;
            // Pairs are compared only when they come from different titles and overlap vertically.
            // Such a pair must leave a horizontal gap of at least 2 mm.
            if (lines[i].title == lines[j].title || a.bottom() <= b.top() || b.bottom() <= a.top())
                continue;
            EXPECT_GE(std::max(b.left() - a.right(), a.left() - b.right()), 2.0)
                    << lines[i].title.toStdString() << " / " << lines[j].title.toStdString();
        }
}

TEST(ClientBalance, OpenInvoiceCountsOverdueToTodayOrPeriodEnd)
{
    FixedReportFixture f;
    f.client(5, "SIA Piemērs");
    // A-1 is due 05.01 and was paid on 03.01 with payment type 2, so the paid amount shows in the
    // cash column and there are no overdue days.
    f.invoice(100, 5, QDate(2024, 1, 2), QDate(2024, 1, 5), 100, "A-1");
    f.payment(200, 5, 2, QDate(2024, 1, 3), 40);
    f.allocation(200, 100, 40);
    TPrKlBilance r(f.session);
    r.DateFrom = QDate(2024, 1, 1);
    r.DateTo = QDate(2024, 1, 31);
    r.Today = QDate(2024, 3, 1);
    r.OverdueToToday = 1;
    Document doc = r.prepare();
    EXPECT_EQ(doc.itemTexts("QRDBText8"), QStringList({"40.00"})) << "cash";
    EXPECT_TRUE(doc.itemTexts("QRDBText12").isEmpty()) << "paid before due: no overdue days";

    // A-2 is due 20.02 and still open. Counted to today, 01.03.2024, that is 10 days, since
    // February 2024 has 29 days.
    f.invoice(101, 5, QDate(2024, 1, 10), QDate(2024, 2, 20), 10, "A-2");
    doc = r.prepare();
    EXPECT_EQ(doc.itemTexts("QRDBText12"), QStringList({"10"})) << "to today";
    // Counted to the period's end, 31.01, the invoice is not yet due, so 0.
    r.OverdueToToday = 0;
    doc = r.prepare();
    EXPECT_EQ(doc.itemTexts("QRDBText12"), QStringList({"0"})) << "to the period's end";
}

TEST(HoursByResponsible, CaseAndClientResponsibleWithTotals)
{
    FixedReportFixture f;
    f.agent(2, "Bērziņš", "Jānis");
    f.agent(3, "Ozola", "Anna");
    // The client's responsible is agent 3. Case 30 names agent 2, and case 31 names agent 1, the
    // seeded "Nav noteikts".
    f.client(20, "SIA Klients", {{"ISAGENTS", 3}});
    f.exec("INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS) VALUES (30, 20, 2, 'Lieta')");
    // Case 31's hours appear under the client's agent 3, Ozola Anna, in the texts below.
    f.exec("INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS) VALUES (31, 20, 1, 'Nav')");
    const QDate d(2024, 5, 6);
    f.entry(20, 30, QVariant(), 2, 10, d, 2.5);
    f.entry(20, 31, QVariant(), 2, 10, d, 5.0);
    f.entry(20, 31, QVariant(), 2, 10, d.addDays(1), 0.25);
    f.entry(20, 31, QVariant(), 2, 11, d, 9.0); // an expense counts nowhere
    TPrKlientuLaikiParAtbildigajiem r(f.session);
    r.DateFrom = QDate(2024, 5, 1);
    r.DateTo = QDate(2024, 5, 31);
    // Name of the workbook an earlier run of this report could leave behind.
    const QString workbook = f.folder.filePath("KlientuLaikiParAtbildigajiem.XLS");
    touch(workbook);
    const Document doc = r.prepare();
    EXPECT_FALSE(QFile::exists(workbook)) << "an earlier workbook is deleted, none written";
    EXPECT_EQ(doc.itemTexts("qrTolmeraFIO"), QStringList({"Bērziņš Jānis"}));
    EXPECT_EQ(doc.itemTexts("qrAtbildigaisFIO"), QStringList({"Bērziņš Jānis", "Ozola Anna"}));
    // 2.5 hours prints as "2h 30 min", and 5.0 + 0.25 = 5.25 prints as "5h 15 min". The expense
    // line of item 11 adds nothing.
    EXPECT_EQ(doc.itemTexts("qrIlgums"), QStringList({"2h 30 min", "5h 15 min"}));
    EXPECT_EQ(doc.itemTexts("QRExpr8"), QStringList({"2h 30 min", "5h 15 min"}));
    EXPECT_EQ(doc.itemTexts("QRExpr8Tolmera"), QStringList({"7h 45 min"}));
    EXPECT_EQ(doc.itemTexts("QRExpr4"), QStringList({"7h 45 min"}));
    // The total for the employee is 2.5 + 5.25 = 7.75, printed as 7h 45 min.
    EXPECT_TRUE(doc.plainText().contains("Kopā par atbildīgo : 5h 15 min"));
}

TEST(PlannedPayments, QualifyingClientsOpenInvoicesAndSums)
{
    FixedReportFixture f;
    f.client(1, "SIA Piemērs", {{"TELEFONS", "123"}});
    f.client(2, "SIA Otrs", {{"TELEFONS", "9"}, {"REGNR", "40003"}, {"ADRESE", "Rīga"}});
    f.client(3, "SIA Sadalīts");
    // Client 1 qualifies through an invoice due 08.05 (two days late on 10.05).
    f.invoice(1, 1, QDate(2021, 4, 1), QDate(2021, 5, 8), 100, "18", 0.0, "R");
    f.invoice(2, 1, QDate(2021, 4, 2), QDate(2021, 5, 20), 50, "19", 0.0);
    // Client 2 only through one due 09.05: one day is not more than one.
    f.invoice(3, 2, QDate(2021, 4, 1), QDate(2021, 5, 9), 70, "20", 0.0);
    // Client 3: one payment of 50 split 20 and 30 over two invoices.
    f.invoice(4, 3, QDate(2021, 4, 1), QDate(2021, 5, 2), 40, "21", 0.0);
    f.invoice(5, 3, QDate(2021, 4, 1), QDate(2021, 5, 2), 60, "22", 0.0);
    f.payment(7, 3, 1, QDate(2021, 5, 3), 50);
    f.allocation(7, 4, 20);
    f.allocation(7, 5, 30);
    TPrPlanApm r(f.session);
    r.ByDueDate = true;
    r.MinOverdueDays = 1;
    r.Today = QDate(2021, 5, 10);
    r.DateFrom = QDate(2021, 5, 1);
    r.DateTo = QDate(2021, 5, 31);
    const QString workbook = f.folder.filePath("PlanApmaksas.XLS");
    touch(workbook);
    Document doc = r.prepare();
    EXPECT_FALSE(QFile::exists(workbook)) << "an earlier workbook is deleted, none written";
    // Client 2 does not qualify. A client's line joins the name, phone, registration number and
    // address with "/", skipping the empty parts.
    EXPECT_EQ(doc.itemTexts("qrKlFullNos"), QStringList({"SIA Piemērs/123", "SIA Sadalīts"}));
    // A series is printed before the number, as in "R 18".
    EXPECT_EQ(doc.itemTexts("QRDBText5"), QStringList({"R 18", "19", "21", "22"}));
    EXPECT_EQ(doc.itemTexts("QRDBText7"), QStringList({"0.00", "0.00", "20.00", "30.00"}));
    EXPECT_EQ(doc.itemTexts("QRDBText9"), QStringList({"100.00", "50.00", "20.00", "30.00"}));
    EXPECT_EQ(doc.itemTexts("QRDBText11"), QStringList({"100.00", "0.00", "20.00", "30.00"}));
    // Overdue days on 10.05: 2 for invoice 18, and 8 each for 21 and 22, due 02.05. Invoice 19 is
    // not yet due and prints none.
    EXPECT_EQ(doc.itemTexts("QRDBText4"), QStringList({"2", "8", "8"}));
    EXPECT_EQ(doc.itemTexts("QRDBText3").value(0), "08.05.2021");
    const QStringList firstFooter{doc.itemTexts("qrKlKOPSUMMA").value(0),
                                  doc.itemTexts("qrKlApmaksSumma").value(0),
                                  doc.itemTexts("qrKlParads").value(0),
                                  doc.itemTexts("qrKlNoilgParads").value(0)};
    // Client 1: total 150, nothing paid, debt 150, of which 100 is overdue (invoice 18 only).
    EXPECT_EQ(firstFooter, QStringList({"150.00", "0.00", "150.00", "100.00"}));
    EXPECT_EQ(doc.itemTexts("qrKlApmaksSumma").value(1), "50.00");
    // Total debt: 150 for client 1 plus 100 - 50 for client 3 = 200.
    EXPECT_EQ(doc.itemTexts("qrAtsParads"), QStringList({"200.00"}));
    EXPECT_EQ(doc.itemTexts("HDKavetasDienas"), QStringList({"Kavētās dienas uz 10.05.2021"}));
    EXPECT_EQ(doc.itemTexts("QRLPerids").size(), 1);

    // Invoice 3 is now two days late, so client 2 qualifies and, ordered by name, is listed first.
    f.exec("UPDATE O_PAVOUT_HD SET APMAKS_LIDZ = '2021-05-08' WHERE ISN = 3");
    doc = r.prepare();
    EXPECT_EQ(doc.itemTexts("qrKlFullNos"),
              QStringList({"SIA Otrs/9/Reģ.Nr.40003/Rīga", "SIA Piemērs/123", "SIA Sadalīts"}));

    // Paid in full: the invoice does not print and adds nothing to the sums.
    f.payment(8, 3, 1, QDate(2021, 5, 4), 20);
    f.allocation(8, 4, 20);
    doc = r.prepare();
    // Invoice 21 now has 20 + 20 = 40 paid of 40 and drops out, so client 3's total is 60.
    EXPECT_EQ(doc.itemTexts("QRDBText5"), QStringList({"20", "R 18", "19", "22"}));
    EXPECT_EQ(doc.itemTexts("qrKlKOPSUMMA").value(2), "60.00");

    // No qualifying client: an empty report, not every client's invoices.
    r.Today = QDate(2021, 4, 1);
    EXPECT_TRUE(r.prepare().isEmpty());
}

TEST(HoursPerMonth, MonthColumnsAndClockTexts)
{
    FixedReportFixture f;
    f.agent(2, "Bērziņš", "Jānis");
    f.client(20, "SIA Klients");
    // Contract 40 fixes 10 hours. Contract 41 has no fixed hours.
    f.exec("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS, FIX_STUNDAS) VALUES "
           "(40, 20, '2023-01-01', 'Līgums', 'L1', 10)");
    f.exec("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS) VALUES "
           "(41, 20, '2023-01-01', 'Izdevumi', 'L2')");
    f.exec("INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS) VALUES (30, 20, 2, 'Lieta')");
    f.entry(20, 30, 40, 2, 10, QDate(2023, 11, 15), 2.5);
    f.entry(20, 30, 40, 2, 10, QDate(2024, 2, 10), 1.25);
    f.entry(20, 30, 40, 2, 10, QDate(2024, 2, 11), 7.0); // after the period
    f.entry(20, 30, 41, 2, 11, QDate(2023, 12, 1), 3.0); // expenses only: no row printed
    TPrStundasPaMenesiem r(f.session);
    r.DateFrom = QDate(2023, 11, 15);
    r.DateTo = QDate(2024, 2, 10);
    const Document doc = r.prepare();
    // One caption for each month from DateFrom's month to DateTo's, then "-" for the unused
    // columns.
    EXPECT_EQ(r.monthCaptions().mid(0, 5),
              QStringList({"11.2023", "12.2023", "01.2024", "02.2024", "-"}));
    EXPECT_EQ(doc.itemTexts("MEN_4TXT"), QStringList({"02.2024"}));
    EXPECT_EQ(doc.itemTexts("MEN_5TXT"), QStringList({"-"}));
    // Ten fixed hours print as 10:00.
    EXPECT_EQ(doc.itemTexts("qrFix"), QStringList({"10:00"}));
    // 2.5 hours on 15.11, the first day of the period, prints as 02:30.
    EXPECT_EQ(doc.itemTexts("qrMEN_1"), QStringList({"02:30"}));
    // December has only the expense entry, on contract 41, so contract 40 shows 00:00 and contract
    // 41 prints no row.
    EXPECT_EQ(doc.itemTexts("qrMEN_2"), QStringList({"00:00"}));
    EXPECT_EQ(doc.itemTexts("qrMEN_4"), QStringList({"01:15"}));
    // 2.5 + 1.25 = 3.75, printed as 03:45. The entry of 11.02 falls after DateTo.
    EXPECT_EQ(doc.itemTexts("qrKOPA"), QStringList({"03:45"}));
    EXPECT_EQ(doc.itemTexts("qrSumKOPA"), QStringList({"03:45"}));
    EXPECT_EQ(doc.itemTexts("qrShKlients").size(), 1);
}

// The page header of the portrait reports: the printing time and page end at the right
// margin, and the longest title ends clear of the page number beside it.
TEST(FixedReportHeader, PageBlockAtTheRightMarginAndTheTitleClearOfIt)
{
    FixedReportFixture f;
    f.agent(2, "Bērziņš", "Jānis");
    f.client(20, "SIA Klients", {{"ISAGENTS", 2}});
    f.exec("INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS) VALUES (30, 20, 2, 'Lieta')");
    f.entry(20, 30, QVariant(), 2, 10, QDate(2024, 5, 6), 2.5);
    f.invoice(1, 20, QDate(2024, 5, 3), QVariant(), 100, "1");
    TPrKlientuLaikiParAtbildigajiem hours(f.session);
    // The titles are set directly to the longest ones the launcher produces.
    hours.QuickRep1.title = "KLIENTU LAIKI PAR ATBILDĪGAJIEM. Periods 01.05.2024-31.05.2024";
    TPrIzrRekini invoices(f.session);
    invoices.QuickRep1.title = "IZRAKSTĪTIE RĒĶINI PAR 01.05.2024-31.05.2024";
    QImage device(1, 1, QImage::Format_RGB32);
    const double dotsPerMm = 600 / 25.4;
    device.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    device.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    for (FixedReport *r :
         {static_cast<FixedReport *>(&hours), static_cast<FixedReport *>(&invoices)}) {
        SCOPED_TRACE(r->QuickRep1.title.toStdString());
        r->DateFrom = QDate(2024, 5, 1);
        r->DateTo = QDate(2024, 5, 31);
        const Document doc = r->prepare();
        ASSERT_FALSE(doc.isEmpty());
        // Where each text's ink starts and ends on the page, in mm.
        QMap<QString, std::pair<double, double>> ink;
        for (const report::TextElement &t : doc.pages[0].texts) {
            // Font metrics at 600 dots to the inch, converted to mm. For right-aligned text, the
            // ink starts one width before the rect's right edge.
            const double width = QFontMetricsF(doc.fonts[t.font], &device).horizontalAdvance(t.text)
                                 / dotsPerMm;
            const double left
                    = t.alignment & Qt::AlignRight ? t.rect.right() - width : t.rect.left();
            ink[t.item] = {left, left + width};
        }
        // Page width in points, converted to mm (25.4 / 72), less a 10 mm margin.
        const double rightMargin = doc.layout.fullRectPoints().width() * 25.4 / 72 - 10;
        EXPECT_NEAR(ink["qrDrukats"].second, rightMargin, 0.5);
        EXPECT_NEAR(ink["qrLappuse"].second, rightMargin, 0.5);
        // The title's ink must end at least 2 mm before the page number's ink starts.
        EXPECT_LE(ink["qrVirsraksts"].second + 2, ink["qrLappuse"].first);
    }
}
