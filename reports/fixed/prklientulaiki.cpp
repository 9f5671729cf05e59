/*
 * Builds the report of hours booked per client, grouped by interpreter and, under each
 * interpreter, by the responsible person. Each group and the whole report get a sum of those
 * hours. The constructor lays out the query's fields, the group headings, the detail line, the
 * footers and the summary once. setUp takes the selection and the title for a run. At the report's
 * start, the query built by sql() runs and a workbook is opened, which the summary band and the
 * report's end drop again. Each sum is first printed as a plain number and then rewritten by
 * asHours into the text core::HoursText gives.
 */
#include "reports/fixed/prklientulaiki.h"

#include "core/procs/rounding.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "reports/excelexport.h"
#include "reports/fixed/reportkinds.h"

namespace reports {

using namespace report;

// Adds ten columns in a fixed order: client, invoice date and invoice number as text, the four
// amounts as floats, then due date and overdue days as text and MaxParads as a float. Both reports
// call it on the workbook that makeWorkbook has just made.
void registerPlannedPaymentColumns(TExcelExport &excel)
{
    for (const char *c : {"Klienta_nosaukums", "Pavadzīmes_datums", "Pavadzīmes_numurs"})
        excel.AddColumn(QString::fromUtf8(c), ftString);
    for (const char *c : {"Kopsumma", "Apmakātā_summa", "Parāda_summa", "Noilguma_parāda_summa"})
        excel.AddColumn(QString::fromUtf8(c), ftFloat);
    excel.AddColumn(QStringLiteral("Apmaksāt_līdz_datums"), ftString);
    excel.AddColumn(QStringLiteral("Kavētās_dienas"), ftString);
    excel.AddColumn(QStringLiteral("MaxParads"), ftFloat);
}

namespace {

// A printed sum of decimal hours as hours and minutes; other text stays.
void asHours(Item &, QString &text, const QVariant &)
{
    // Only text that readPrintedNumber accepts is replaced. For example, a sum printed as "1.50"
    // under the mask #0.00 is read as 1.5 and handed to core::HoursText, while empty or other text
    // prints unchanged.
    double v = 0;
    if (readPrintedNumber(text, v))
        text = core::HoursText(v);
}

} // namespace

TPrKlientuLaikiParAtbildigajiem::TPrKlientuLaikiParAtbildigajiem(core::TMainFormDati &session,
                                                                 QObject *owner)
    : FixedReport(
            session, QPageLayout::Portrait, QStringLiteral("KLIENTU LAIKI AR ATBILDĪGAJIEM"), owner)
{
    // The fields come first, because the bands added below name them: KLIENTS and ShIlgums in the
    // detail, ILGUMS in every SUM.
    defineFields();
    buildFrame({SelectionCaption::Clients, SelectionCaption::Groups, SelectionCaption::Agents},
               {{QStringLiteral("Klients"), 10, 120},
                {QStringLiteral("Patērētais laiks"), 140, 50, Qt::AlignRight}});

    // outer is the interpreter's group and inner the responsible person's. Their footers are added
    // once the detail band exists.
    auto [outer, inner] = buildGroups();
    Band &d = QuickRep1.addBand(BandKind::Detail, QStringLiteral("QRBand6"), 5);
    d.addDbText(QStringLiteral("qrKlients"), QStringLiteral("KLIENTS"), QRectF(10, 0, 128, 5));
    // The detail shows ShIlgums, the hour text made in the calculated fields, not the raw ILGUMS
    // number.
    d.addDbText(QStringLiteral("qrIlgums"), QStringLiteral("ShIlgums"), QRectF(140, 0, 50, 5))
            .alignment
            = Qt::AlignRight;

    buildGroupFooters(outer, inner);
    buildSummary();
    // Each run rebuilds the query and the workbook at the start. onEnd drops the workbook again,
    // and a reset of an empty pointer does nothing.
    QuickRep1.onStart = [this](Report &) {
        QuickRep1BeforePrint();
    };
    QuickRep1.onEnd = [this](Report &) {
        m_excel.reset();
    };
}

void TPrKlientuLaikiParAtbildigajiem::defineFields()
{
    for (const char *f : {"UZVARDS", "VARDS", "ATBILDIG_UZVARDS", "ATBILDIG_VARDS", "KLIENTS"})
        SqlAtsk.addField(QLatin1String(f), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("ILGUMS"), FieldType::Float);
    SqlAtsk.addCalculatedField(QStringLiteral("TolmeraFIO"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("AtbildigaisFIO"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("ShIlgums"), FieldType::Text);
    // Filled per row: each full name is the surname, one space and the first name, e.g. "X" and
    // "Y" give "X Y". ShIlgums is ILGUMS passed through core::HoursText.
    SqlAtsk.setCalcFields([](DataTable &t, int row) {
        auto text = [&t, row](const char *f) {
            return t.value(row, QLatin1String(f)).toString();
        };
        t.setValue(row,
                   QStringLiteral("TolmeraFIO"),
                   text("UZVARDS") + QLatin1Char(' ') + text("VARDS"));
        t.setValue(row,
                   QStringLiteral("AtbildigaisFIO"),
                   text("ATBILDIG_UZVARDS") + QLatin1Char(' ') + text("ATBILDIG_VARDS"));
        t.setValue(row,
                   QStringLiteral("ShIlgums"),
                   core::HoursText(t.value(row, QStringLiteral("ILGUMS")).toDouble()));
    });
}

// The interpreter's heading, and under it each responsible person's.
std::pair<Group &, Group &> TPrKlientuLaikiParAtbildigajiem::buildGroups()
{
    // The group is keyed on the interpreter's surname followed by first name. The rows therefore
    // have to arrive sorted by these two, which the query's ORDER BY 1, 2 does.
    Group &outer = QuickRep1.addGroup(
            QStringLiteral("QRGroupTolmers"), QStringLiteral("SqlAtsk.UZVARDS + SqlAtsk.VARDS"), 8);
    outer.header
            .addLabel(QStringLiteral("qrTolmera"), QStringLiteral("Tolmera"), QRectF(0, 1, 25, 6))
            .font
            = boldFont(11);
    outer.header
            .addDbText(QStringLiteral("qrTolmeraFIO"),
                       QStringLiteral("TolmeraFIO"),
                       QRectF(26, 1, 150, 6))
            .font
            = boldFont(11);
    // The inner key holds the outer key's fields too. A new interpreter therefore also opens a new
    // responsible-person group, even when the responsible person's name stays the same.
    Group &inner = QuickRep1.addGroup(
            QStringLiteral("QRGroupAtbildigais"),
            QStringLiteral("SqlAtsk.UZVARDS + SqlAtsk.VARDS + SqlAtsk.ATBILDIG_UZVARDS + "
                           "SqlAtsk.ATBILDIG_VARDS"),
            6);
    inner.header
            .addLabel(QStringLiteral("qrAtbildigais"),
                      QStringLiteral("Atbildīgais"),
                      QRectF(5, 0.5, 25, 5))
            .font
            = boldFont();
    inner.header
            .addDbText(QStringLiteral("qrAtbildigaisFIO"),
                       QStringLiteral("AtbildigaisFIO"),
                       QRectF(31, 0.5, 150, 5))
            .font
            = boldFont();

    return {outer, inner};
}

// The hours per responsible person and per interpreter, as hours and minutes.
void TPrKlientuLaikiParAtbildigajiem::buildGroupFooters(Group &outer, Group &inner)
{
    // Each footer sums ILGUMS over its own group. The mask fixes the number's printed form, and
    // asHours then turns that text into hours.
    Band &fa = inner.addFooter(QStringLiteral("bndBeigasAtbildigais"), 7);
    fa.addLabel(QStringLiteral("qrKopaAtbildigais"),
                QStringLiteral("Kopā par atbildīgo :"),
                QRectF(10, 1, 80, 5));
    Item &sa = fa.addExpression(QStringLiteral("QRExpr8"),
                                QStringLiteral("SUM(SqlAtsk.ILGUMS)"),
                                QRectF(140, 1, 50, 5));
    sa.mask = QStringLiteral("#0.00");
    sa.alignment = Qt::AlignRight;
    sa.onPrint = asHours;
    Band &ft = outer.addFooter(QStringLiteral("bndBeigasTolmera"), 9);
    ft.addLabel(QStringLiteral("qrKopaTolmera"),
                QStringLiteral("Kopā tolmera :"),
                QRectF(0, 1, 80, 6))
            .font
            = boldFont(11);
    Item &st = ft.addExpression(QStringLiteral("QRExpr8Tolmera"),
                                QStringLiteral("SUM(SqlAtsk.ILGUMS)"),
                                QRectF(130, 1, 60, 6));
    st.mask = QStringLiteral("#0.00");
    st.alignment = Qt::AlignRight;
    st.font = boldFont(11);
    st.onPrint = asHours;
}

void TPrKlientuLaikiParAtbildigajiem::buildSummary()
{
    Band &s = QuickRep1.addBand(BandKind::Summary, QStringLiteral("QRBand4"), 8);
    // The line spans the full printable width given by width().
    s.addShape(QStringLiteral("qrLinija"), ShapeKind::HorizontalLine, QRectF(0, 0.5, width(), 0));
    s.addLabel(QStringLiteral("qrKopaAtskaite"),
               QStringLiteral("Kopā atskaitē :"),
               QRectF(0, 1.5, 80, 5))
            .font
            = boldFont();
    Item &total = s.addExpression(QStringLiteral("QRExpr4"),
                                  QStringLiteral("SUM(SqlAtsk.ILGUMS)"),
                                  QRectF(130, 1.5, 60, 5));
    total.mask = QStringLiteral("#0.00");
    total.alignment = Qt::AlignRight;
    total.font = boldFont();
    total.onPrint = asHours;
    // The workbook is dropped once the summary has printed, just as onEnd does at the end of the
    // run.
    s.afterPrint = [this](Band &, bool) {
        m_excel.reset();
    };
}

TPrKlientuLaikiParAtbildigajiem::~TPrKlientuLaikiParAtbildigajiem() = default;

core::BoundSql TPrKlientuLaikiParAtbildigajiem::sql() const
{
    // The group, client and agent conditions are joined into one piece of SQL with its values.
    // That same piece goes into both halves of the UNION, so both halves share its parameter names
    // and values.
    const core::BoundSql c = core::joinConditions(
            {groupCondition(), clientCondition(fb::Sql("O_ZURNALS.ISKLIENTS")), agentCondition()});
    // The select ends in "AND " so each half can append its own way of finding the responsible
    // person. The first half uses the case's agent when the case's ISAGENTS is above 1. The second
    // uses the client's agent when the case's ISAGENTS is 1.
    const fb::Sql select = fb::Sql(
            "SELECT N_AGENTS.UZVARDS, N_AGENTS.VARDS, N_ATBILDIGAIS.UZVARDS ATBILDIG_UZVARDS, "
            "N_ATBILDIGAIS.VARDS ATBILDIG_VARDS, N_KLIENTS.GNOS KLIENTS, SUM(O_ZURNALS.ILGUMS) "
            "ILGUMS FROM O_ZURNALS, N_KLIENTS, N_LIETA, N_AGENTS N_ATBILDIGAIS, N_AGENTS, "
            "N_PRECE WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND O_ZURNALS.ISLIETA = "
            "N_LIETA.ISN AND O_ZURNALS.ISAGENTS = N_AGENTS.ISN AND O_ZURNALS.ISPRECE = "
            "N_PRECE.ISN AND ");
    // Only rows whose product TIPS is 0 or NULL count, and only those dated between :DATNO and
    // :DATLIDZ.
    const fb::Sql rest = fb::Sql(
            " AND (N_PRECE.TIPS=0 OR N_PRECE.TIPS IS NULL) AND O_ZURNALS.DATUMS BETWEEN :DATNO "
            "AND :DATLIDZ ");
    // The client key and the case's ISAGENTS are in the grouping although not selected. So one
    // client name can yield several rows, e.g. for two clients sharing the same GNOS.
    const fb::Sql groupBy = fb::Sql(
            " GROUP BY N_AGENTS.UZVARDS, N_AGENTS.VARDS, O_ZURNALS.ISKLIENTS, N_LIETA.ISAGENTS, "
            "N_ATBILDIGAIS.UZVARDS, N_ATBILDIGAIS.VARDS, N_KLIENTS.GNOS");
    // UNION ALL: two equal rows (one per way of finding the responsible person) both count.
    return {select + fb::Sql("N_LIETA.ISAGENTS = N_ATBILDIGAIS.ISN AND N_LIETA.ISAGENTS>1") + rest
                    + c.sql + groupBy + fb::Sql(" UNION ALL ") + select
                    + fb::Sql("N_KLIENTS.ISAGENTS = N_ATBILDIGAIS.ISN AND N_LIETA.ISAGENTS=1")
                    + rest + c.sql + groupBy + fb::Sql(" ORDER BY 1, 2, 3, 4, 5 "),
            c.values};
}

void TPrKlientuLaikiParAtbildigajiem::setUp(const ReportRequest &request)
{
    // Clients, groups and agents are the three selections read from the request, the same ones the
    // frame's captions show.
    takeSelection(request,
                  {SelectionCaption::Clients, SelectionCaption::Groups, SelectionCaption::Agents});
    QuickRep1.title
            = QStringLiteral("KLIENTU LAIKI PAR ATBILDĪGAJIEM. Periods ") + request.period();
}

void TPrKlientuLaikiParAtbildigajiem::QuickRep1BeforePrint()
{
    m_excel.reset();
    // The query runs at the start of each print, with the selection and period from the latest
    // setUp.
    runPeriodQuery(sql());
    // The workbook of this name is cleared and none is written.
    m_excel = makeWorkbook(QStringLiteral("KlientuLaikiParAtbildigajiem.XLS"));
    registerPlannedPaymentColumns(*m_excel);
}

} // namespace reports
