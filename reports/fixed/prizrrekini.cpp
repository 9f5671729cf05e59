/*
 * Builds the issued-invoices report and writes each printed invoice row into a workbook file as
 * well. The constructor defines the six SqlAtsk fields, the frame, the detail band and a summary
 * with three sums. At the start of a run the query refills SqlAtsk and a fresh workbook writer is
 * opened. Each printed detail row is then written out, and the summary closes the file. The
 * end-of-report handler drops any writer still open, so the order is: start, rows, summary, end.
 */
#include "reports/fixed/prizrrekini.h"

#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "reports/fixed/reportkinds.h"

#include <QDir>
#include <QFile>

namespace reports {

using namespace report;

namespace {

// An Excel 2007 workbook, so named: spreadsheet programs warn of a name that says otherwise.
const QString workbookName = QStringLiteral("IzrRekini.xlsx");
// The name it had before: a file left under it would hold an earlier run's rows.
const QString formerWorkbookName = QStringLiteral("IzrRekini.XLS");

// Amounts into the workbook with their full precision and "." whatever the machine's locale.
QString workbookNumber(const QVariant &v)
{
    // Null amounts become empty cells; 'g' with 15 significant digits keeps full precision with
    // "." as separator, e.g. 1234.5 becomes "1234.5".
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
}

} // namespace

TPrIzrRekini::TPrIzrRekini(core::TMainFormDati &session, QObject *owner)
    : FixedReport(session, QPageLayout::Portrait, QStringLiteral("IZRAKSTĪTIE RĒĶINI"), owner)
{
    // Field order matters: the detail's afterPrint reads columns by index, with 0 client, 1 date,
    // 2 number and 3 to 5 the three amounts. The names must also match the SELECT's columns, since
    // fillFromQuery matches them by name.
    SqlAtsk.addField(QStringLiteral("KLIENTS"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("DATUMS"), FieldType::Date, QStringLiteral("dd.mm.yyyy"));
    SqlAtsk.addField(QStringLiteral("NUMURS"), FieldType::Text);
    for (const char *f : {"KOPSUMMA", "BEZPVNSUMMA", "PVNSUMMA"})
        SqlAtsk.addField(QLatin1String(f), FieldType::Float, QStringLiteral("0.00"));

    // Indexes pair with the fields list below. Each column starts 1 mm after the previous one
    // ends, e.g. 0 + 62 = 62, so the next one starts at 63, and the last ends at 163 + 27 = 190
    // mm.
    const QList<FrameColumn> cols{{QStringLiteral("Klients"), 0, 62},
                                  {QStringLiteral("Rēķina datums"), 63, 22},
                                  {QStringLiteral("Rēķina numurs"), 86, 24},
                                  {QStringLiteral("Kopējā summa"), 111, 25, Qt::AlignRight},
                                  {QStringLiteral("Summa bez PVN"), 137, 25, Qt::AlignRight},
                                  {QStringLiteral("PVN summa"), 163, 27, Qt::AlignRight}};
    // A 10 mm header leaves room for titles that wrap to two lines.
    buildFrame({SelectionCaption::Clients, SelectionCaption::Groups}, cols, 10);

    Band &d = QuickRep1.addBand(BandKind::Detail, QStringLiteral("QRBand6"), 5);
    const QStringList fields{QStringLiteral("KLIENTS"),
                             QStringLiteral("DATUMS"),
                             QStringLiteral("NUMURS"),
                             QStringLiteral("KOPSUMMA"),
                             QStringLiteral("BEZPVNSUMMA"),
                             QStringLiteral("PVNSUMMA")};
    // The detail item i shows fields[i] in cols[i]'s position and alignment.
    for (int i = 0; i < fields.size(); ++i) {
        Item &t = d.addDbText(fields[i], fields[i], QRectF(cols[i].x, 0, cols[i].width, 5));
        t.alignment = cols[i].alignment;
    }
    // Rows that were suppressed, and runs without a writer, add nothing to the workbook, so the
    // file holds exactly the printed rows.
    d.afterPrint = [this](Band &, bool printed) {
        if (!printed || !m_excel)
            return;
        // The row being printed is the one whose values go to the workbook.
        const int row = QuickRep1.currentRow();
        m_excel->SetValue(QStringLiteral("Klienta_nosaukums"), SqlAtsk.value(row, 0).toString());
        // The date is written as dd.MM.yyyy text, matching its string column.
        m_excel->SetValue(QStringLiteral("Pavadzīmes_datums"),
                          shortDate(SqlAtsk.value(row, 1).toDate()));
        m_excel->SetValue(QStringLiteral("Pavadzīmes_numurs"), SqlAtsk.value(row, 2).toString());
        m_excel->SetValue(QStringLiteral("Kopsumma"), workbookNumber(SqlAtsk.value(row, 3)));
        m_excel->SetValue(QStringLiteral("BezPVNSumma"), workbookNumber(SqlAtsk.value(row, 4)));
        m_excel->SetValue(QStringLiteral("PVNSumma"), workbookNumber(SqlAtsk.value(row, 5)));
        m_excel->WriteRow();
    };

    // Sums only the three amount fields (indexes 3 to 5), named qrSumma1 to qrSumma3.
    Band &s = QuickRep1.addBand(BandKind::Summary, QStringLiteral("QRBand4"), 7);
    s.addShape(QStringLiteral("qrLinija"), ShapeKind::HorizontalLine, QRectF(0, 0.5, width(), 0));
    s.addLabel(QStringLiteral("qrKopa"), QStringLiteral("Kopā atskaitē"), QRectF(0, 1.5, 60, 5))
            .font
            = boldFont();
    for (int i = 3; i < 6; ++i) {
        Item &sum = s.addExpression(QStringLiteral("qrSumma%1").arg(i - 2),
                                    QStringLiteral("SUM(SqlAtsk.%1)").arg(fields[i]),
                                    QRectF(cols[i].x, 1.5, cols[i].width, 5));
        sum.mask = QStringLiteral("#0.00");
        sum.alignment = Qt::AlignRight;
    }
    s.afterPrint = [this](Band &, bool) {
        if (m_excel) {
            // Moving the writer out empties m_excel before closing, so the end handler and any
            // later row skip it; the local destroys the writer afterwards.
            std::unique_ptr<TExcelExport> excel = std::move(m_excel);
            excel->CloseWorkbook();
        }
    };

    // Runs before any row prints, so the query and writer are ready for the first detail band.
    QuickRep1.onStart = [this](Report &) {
        QuickRep1BeforePrint();
    };
    // Nothing printed: the writer goes without a file (an earlier one is already gone).
    QuickRep1.onEnd = [this](Report &) {
        m_excel.reset();
    };
}

// The period is bound by runPeriodQuery as DATNO and DATLIDZ, inclusive through BETWEEN. Group and
// client conditions are appended after it and rows come out by date, then number.
core::BoundSql TPrIzrRekini::sql() const
{
    core::BoundSql s;
    s.add("SELECT N_KLIENTS.GNOS KLIENTS, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS, "
          "O_PAVOUT_HD.KOPSUMMA, O_PAVOUT_HD.BEZPVNSUMMA, O_PAVOUT_HD.PVNSUMMA FROM "
          "O_PAVOUT_HD, N_KLIENTS WHERE O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN AND "
          "O_PAVOUT_HD.DATUMS BETWEEN :DATNO AND :DATLIDZ ");
    s.add(core::joinConditions({groupCondition(), clientCondition(fb::Sql("ISKLIENTS"))}));
    s.add(" ORDER BY O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS");
    return s;
}

// The folder and name that makeWorkbook is given for the file.
QString TPrIzrRekini::workbookPath() const
{
    return QDir(m_session.ReportOutputFolder).filePath(workbookName);
}

void TPrIzrRekini::setUp(const ReportRequest &request)
{
    takeSelection(request, {SelectionCaption::Clients, SelectionCaption::Groups});
    // The title is set here rather than at print time, from the request's period text.
    QuickRep1.title = QStringLiteral("IZRAKSTĪTIE RĒĶINI PAR ") + request.period();
}

void TPrIzrRekini::QuickRep1BeforePrint()
{
    // Drops a writer left by a run that never reached the summary, before the query runs.
    m_excel.reset();
    runPeriodQuery(sql());

    // Removes a file under the old name so stale rows from an earlier run cannot be mistaken for
    // this one.
    QFile::remove(QDir(m_session.ReportOutputFolder).filePath(formerWorkbookName));
    m_excel = makeWorkbook(workbookName);
    // These column names must match the SetValue names in the detail's afterPrint; dates go in as
    // text, amounts as floats.
    m_excel->AddColumn(QStringLiteral("Klienta_nosaukums"), ftString);
    m_excel->AddColumn(QStringLiteral("Pavadzīmes_datums"), ftString);
    m_excel->AddColumn(QStringLiteral("Pavadzīmes_numurs"), ftString);
    m_excel->AddColumn(QStringLiteral("Kopsumma"), ftFloat);
    m_excel->AddColumn(QStringLiteral("BezPVNSumma"), ftFloat);
    m_excel->AddColumn(QStringLiteral("PVNSumma"), ftFloat);
}

} // namespace reports
