/*
 * Lists, per client, the invoices of a period that still carry a debt, with what was paid on each
 * up to the period's end, the overdue part and the days past due. A run first finds the clients
 * that have an unpaid invoice overdue by more than MinOverdueDays. It then loads only those
 * clients' invoices, and the calculated fields look up each invoice's payments through one
 * prepared query. While printing, the detail band skips rows without debt and puts the client's
 * line above that client's first printed invoice. The same band adds the printed amounts into the
 * client sums, which the client footer uses to decide whether it prints before zeroing them.
 * ClientLinePending and the four group sums are the state these handlers share.
 */
#include "reports/fixed/prplanapm.h"

#include "core/procs/rounding.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "reports/excelexport.h"
#include "reports/fixed/prklientulaiki.h"
#include "reports/fixed/reportkinds.h"
#include "reports/fixed/selectionconditions.h"

namespace reports {

using namespace report;

namespace {

// Height of one printed line; the detail band is either one or two of these tall.
constexpr double lineHeight = 5;

const QString moneyMask = QStringLiteral("#0.00");

// x, width of the columns, in the order of the detail's values.
const QList<FrameColumn> plannedColumns{
        {QStringLiteral("Rēķina datums"), 0, 18},
        {QStringLiteral("Rēķina sērija, numurs"), 19, 26},
        {QStringLiteral("Rēķina summa"), 46, 20, Qt::AlignRight},
        {QStringLiteral("Apmaksātā summa"), 67, 20, Qt::AlignRight},
        {QStringLiteral("Parāds"), 88, 20, Qt::AlignRight},
        {QStringLiteral("Noilguma parāda summa"), 109, 22, Qt::AlignRight},
        {QStringLiteral("Plānotās apmaksas datums"), 132, 22},
        {QString(), 155, 35, Qt::AlignRight}};

} // namespace

TPrPlanApm::TPrPlanApm(core::TMainFormDati &session, QObject *owner)
    : FixedReport(session, QPageLayout::Portrait, QStringLiteral("PLĀNOJAMĀS APMAKSAS"), owner)
{
    defineFields();
    buildColumnHeader();
    // The group breaks on the client name, but its header has zero height and is turned off. The
    // client's line is printed by the detail band instead.
    Group &g = QuickRep1.addGroup(QStringLiteral("QRGroup1"), QStringLiteral("SqlAtsk.KLIENTS"), 0);
    g.header.enabled = false;

    buildDetail();
    buildTotals(g);
    QuickRep1.onStart = [this](Report &) {
        QuickRep1BeforePrint();
    };
    // m_paid exists only for runs that found clients. Both pointers are dropped when printing
    // ends.
    QuickRep1.onEnd = [this](Report &) {
        m_excel.reset();
        m_paid.reset();
    };
}

void TPrPlanApm::defineFields()
{
    SqlAtsk.addField(QStringLiteral("KLIENTS"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("NUMURS"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("SERIJA"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("DATUMS"), FieldType::Date, QStringLiteral("dd.mm.yyyy"));
    SqlAtsk.addField(QStringLiteral("APMAKS_LIDZ"), FieldType::Date, QStringLiteral("dd.mm.yyyy"));
    SqlAtsk.addField(QStringLiteral("KOPSUMMA"), FieldType::Float, moneyMask);
    for (const char *f : {"TELEFONS", "MOB_TEL"})
        SqlAtsk.addField(QLatin1String(f), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("ISPAVADZ"), FieldType::Integer);
    SqlAtsk.addField(QStringLiteral("ADRESE"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("REGNR"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("KlFullNos"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("ShNrPavadz"), FieldType::Text);
    for (const char *f : {"ApmaksSumma", "Parads", "NoilgParads"})
        SqlAtsk.addCalculatedField(QLatin1String(f), FieldType::Float, moneyMask);
    SqlAtsk.addCalculatedField(
            QStringLiteral("KavetasDienas"), FieldType::Integer, QStringLiteral("#0"));
    // SqlAtskCalcFields fills the calculated fields, which includes querying the payments of each
    // row's invoice.
    SqlAtsk.setCalcFields([this](DataTable &t, int row) { SqlAtskCalcFields(t, row); });
}

// The client's heading over the columns, and the period's line in the title band.
void TPrPlanApm::buildColumnHeader()
{
    buildFrame({SelectionCaption::Clients, SelectionCaption::Groups}, plannedColumns, 15);
    Band &ch = columnHeader();
    ch.addLabel(QStringLiteral("qrKlientsVirsraksts"),
                QStringLiteral("Klients"),
                QRectF(0, 0.5, 60, 4.5))
            .font
            = boldFont();
    // The column headings move down to 5 so that the Klients label above them, from 0.5 to 5, does
    // not overlap them.
    for (const auto &item : ch.items())
        if (item->name.startsWith(QLatin1String("chKolonna")))
            item->rect.setTop(5);
    // The chKolonna8 item becomes the overdue days heading in a smaller, plain font.
    // QuickRep1BeforePrint gives it its dated text.
    m_overdueHeading = ch.item(QStringLiteral("chKolonna8"));
    m_overdueHeading->name = QStringLiteral("HDKavetasDienas");
    m_overdueHeading->font.setBold(false);
    m_overdueHeading->font.setPointSizeF(7);
    Band &tb = *QuickRep1.band(BandKind::Title);
    // The title band grows by 5 to hold the period line at y 10. That line is shown only when
    // ByDueDate is set.
    tb.height += 5;
    m_periodLabel = &tb.addLabel(QStringLiteral("QRLPerids"),
                                 QStringLiteral("Laika perids - plānotās apmaksas datums"),
                                 QRectF(0, 10, 120, 5));
}

// The client's line before its first invoice, then one line per invoice with a debt.
void TPrPlanApm::buildDetail()
{
    Band &d = QuickRep1.addBand(BandKind::Detail, QStringLiteral("QRBand6"), lineHeight);
    m_clientLine = &d.addDbText(QStringLiteral("qrKlFullNos"),
                                QStringLiteral("KlFullNos"),
                                QRectF(0, 0, width(), lineHeight));
    m_clientLine->font = boldFont();
    // fields, names and plannedColumns go by the same index: 2 to 5 are the four amounts and 7 is
    // the overdue days. All three lists, and the handlers below that use these indexes, must stay
    // in step.
    const QStringList fields{QStringLiteral("DATUMS"),
                             QStringLiteral("ShNrPavadz"),
                             QStringLiteral("KOPSUMMA"),
                             QStringLiteral("ApmaksSumma"),
                             QStringLiteral("Parads"),
                             QStringLiteral("NoilgParads"),
                             QStringLiteral("APMAKS_LIDZ"),
                             QStringLiteral("KavetasDienas")};
    const QStringList names{QStringLiteral("QRDBText2"),
                            QStringLiteral("QRDBText5"),
                            QStringLiteral("QRDBText1"),
                            QStringLiteral("QRDBText7"),
                            QStringLiteral("QRDBText9"),
                            QStringLiteral("QRDBText11"),
                            QStringLiteral("QRDBText3"),
                            QStringLiteral("QRDBText4")};
    for (int i = 0; i < fields.size(); ++i) {
        Item &t = d.addDbText(names[i],
                              fields[i],
                              QRectF(plannedColumns[i].x, 0, plannedColumns[i].width, lineHeight));
        t.alignment = plannedColumns[i].alignment;
        m_invoiceLine << &t;
    }
    // The printed amounts make the client's sums, so a row kept from printing adds nothing.
    const QList<double *> groupSums{&GroupSumTotal, &GroupSumPaid, &GroupSumDebt, &GroupSumOverdue};
    for (int i = 0; i < 4; ++i) {
        double *sum = groupSums[i];
        // Each amount's printed text, after the money mask, is read back and added to its group
        // sum. For example, a debt printed as "60.00" adds 60.00 to GroupSumDebt.
        m_invoiceLine[2 + i]->onPrint = [sum](Item &, QString &text, const QVariant &) {
            double v = 0;
            if (readPrintedNumber(text, v))
                *sum += v;
        };
    }
    // Zero overdue days print as an empty cell rather than 0.
    m_invoiceLine[7]->onPrint = [](Item &, QString &text, const QVariant &value) {
        if (value.toInt() == 0)
            text.clear();
    };
    d.beforePrint = [this](Band &band, bool &print) {
        // Rows whose debt is under half a cent are not printed. They add nothing to the group sums
        // and leave ClientLinePending as it was.
        if (SqlAtsk.value(QuickRep1.currentRow(), QStringLiteral("Parads")).toDouble() < 0.005) {
            print = false;
            return;
        }
        // Only a client's first printed row shows the client line. That band is 10 high, with the
        // invoice items moved down to 5. The client's following rows are 5 high, with the items at
        // 0.
        const bool first = ClientLinePending;
        ClientLinePending = false;
        m_clientLine->enabled = first;
        band.height = first ? 2 * lineHeight : lineHeight;
        for (Item *i : std::as_const(m_invoiceLine))
            i->rect.moveTop(first ? lineHeight : 0);
    };
}

// The client's sums (not printed when all are zero) and the report's.
void TPrPlanApm::buildTotals(Group &g)
{
    // sums puts four SUM expressions under amount columns 2 to 5 of plannedColumns, in the same
    // order as the group sums.
    auto sums = [&](Band &band, const QString &prefix, double y) {
        const QStringList of{QStringLiteral("KOPSUMMA"),
                             QStringLiteral("ApmaksSumma"),
                             QStringLiteral("Parads"),
                             QStringLiteral("NoilgParads")};
        for (int i = 0; i < 4; ++i) {
            Item &s = band.addExpression(
                    prefix + of[i],
                    QStringLiteral("SUM(SqlAtsk.%1)").arg(of[i]),
                    QRectF(plannedColumns[2 + i].x, y, plannedColumns[2 + i].width, lineHeight));
            s.mask = moneyMask;
            s.alignment = Qt::AlignRight;
            s.font = boldFont();
        }
    };
    Band &f = g.addFooter(QStringLiteral("QRBand2"), 8);
    f.addLabel(QStringLiteral("qrKopaKlientam"),
               QStringLiteral("Kopā klientam"),
               QRectF(0, 1, 45, lineHeight))
            .font
            = boldFont();
    sums(f, QStringLiteral("qrKl"), 1);
    // If none of a client's invoices printed, all four sums are still zero and the footer is
    // hidden. Any sum below 0.001 counts as zero here.
    f.beforePrint = [this](Band &, bool &print) {
        if (GroupSumTotal < 0.001 && GroupSumPaid < 0.001 && GroupSumDebt < 0.001
            && GroupSumOverdue < 0.001)
            print = false;
    };
    // After the footer, the next client starts over: its line is pending again and the sums are
    // back at zero.
    f.afterPrint = [this](Band &, bool) {
        ClientLinePending = true;
        zeroGroupSums();
    };

    Band &s = QuickRep1.addBand(BandKind::Summary, QStringLiteral("QRBand4"), 8);
    s.addShape(QStringLiteral("qrLinija"), ShapeKind::HorizontalLine, QRectF(0, 0.5, width(), 0));
    sums(s, QStringLiteral("qrAts"), 1.5);
    // The workbook is released once the report's sums have printed; onEnd releases it too.
    s.afterPrint = [this](Band &, bool) {
        m_excel.reset();
    };
}

TPrPlanApm::~TPrPlanApm() = default;

void TPrPlanApm::zeroGroupSums()
{
    GroupSumTotal = GroupSumPaid = GroupSumDebt = GroupSumOverdue = 0;
}

fb::Sql TPrPlanApm::periodCondition() const
{
    // ByDueDate picks whether the period applies to the due date or to the invoice date. setUp
    // sets it to true on every run.
    return ByDueDate ? fb::Sql(" AND O_PAVOUT_HD.APMAKS_LIDZ BETWEEN :DATNO AND :DATLIDZ")
                     : fb::Sql(" AND O_PAVOUT_HD.DATUMS BETWEEN :DATNO AND :DATLIDZ");
}

core::BoundSql TPrPlanApm::clientsSql() const
{
    core::BoundSql s;
    s.add("SELECT O_PAVOUT_HD.ISKLIENTS FROM O_PAVOUT_HD, N_KLIENTS WHERE "
          "O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN "
          + periodCondition());
    // Overdue is measured from midnight today. With MinOverdueDays 1, an invoice due two days ago
    // gives 2 and counts, while one due yesterday gives 1 and does not.
    s.add(" AND CAST(:SODIEN AS TIMESTAMP)-O_PAVOUT_HD.APMAKS_LIDZ>",
          QStringLiteral("SODIEN"),
          QDateTime(today(), QTime(0, 0)));
    s.add(":KAVETAS_DIENAS", QStringLiteral("KAVETAS_DIENAS"), MinOverdueDays);
    // An invoice counts as unpaid when more than half a cent is left on it. It also counts when it
    // has no paid sum at all and is worth more than a cent.
    s.add(" AND (O_PAVOUT_HD.KOPSUMMA-O_PAVOUT_HD.APMAKS_SUM>0.005 OR "
          "(O_PAVOUT_HD.KOPSUMMA>0.01 AND O_PAVOUT_HD.APMAKS_SUM IS NULL)) ");
    s.add(core::joinConditions({groupCondition(), clientCondition(fb::Sql("ISKLIENTS"))}));
    // Grouping by client returns each client once, however many overdue invoices that client has.
    s.add(" GROUP BY O_PAVOUT_HD.ISKLIENTS ");
    return s;
}

core::BoundSql TPrPlanApm::sql(const QList<int> &clients) const
{
    // The found client keys become a condition on N_KLIENTS.ISN, with parameters built from the
    // name KAVETAJS. " AND" is put in front only when that condition yields SQL.
    core::BoundSql list = core::keyListCondition("N_KLIENTS.ISN", clients, false, "KAVETAJS");
    if (!list.sql.isEmpty())
        list.sql = " AND" + list.sql;
    core::BoundSql s;
    // Unlike clientsSql, this query has no overdue days test. It lists every invoice of the period
    // with more than a cent open for the found clients, including invoices not yet past due.
    s.add("SELECT N_KLIENTS.GNOS KLIENTS, O_PAVOUT_HD.NUMURS, O_PAVOUT_HD.SERIJA, "
          "O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.APMAKS_LIDZ, O_PAVOUT_HD.KOPSUMMA, "
          "N_KLIENTS.TELEFONS, N_KLIENTS.ADRESE, N_KLIENTS.MOB_TEL, O_PAVOUT_HD.ISN "
          "ISPAVADZ, N_KLIENTS.REGNR FROM O_PAVOUT_HD, N_KLIENTS WHERE "
          "O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN"
          + periodCondition() + fb::Sql(" AND O_PAVOUT_HD.KOPSUMMA-O_PAVOUT_HD.APMAKS_SUM>0.01 "));
    s.add(list);
    s.add(core::joinConditions({groupCondition(), clientCondition(fb::Sql("ISKLIENTS"))}));
    // Sorting by client name keeps each client's rows together, as the group on KLIENTS needs.
    s.add(" ORDER BY N_KLIENTS.GNOS ");
    return s;
}

void TPrPlanApm::setUp(const ReportRequest &request)
{
    takeSelection(request, {SelectionCaption::Clients, SelectionCaption::Groups});
    // Both settings are fixed here on every run. The period therefore always applies to the due
    // date, and the title always ends with " ar kav.dienām >1".
    ByDueDate = true;
    MinOverdueDays = 1;
    QuickRep1.title = QStringLiteral("PLĀNOJAMĀS APMAKSAS PAR ") + request.period();
    if (MinOverdueDays > 0)
        QuickRep1.title += QStringLiteral(" ar kav.dienām >") + QString::number(MinOverdueDays);
}

void TPrPlanApm::QuickRep1BeforePrint()
{
    m_excel.reset();
    // The period line under the title shows only when the period applies to the due date.
    m_periodLabel->enabled = ByDueDate;
    // Rows are cleared first, so a run that finds no client prints an empty list rather than the
    // previous run's rows.
    SqlAtsk.clearRows();
    const QVariantMap period{{QStringLiteral("DATNO"), DateFrom},
                             {QStringLiteral("DATLIDZ"), DateTo}};
    QList<int> clients;
    {
        const core::BoundSql overdue = clientsSql();
        fb::Query q(m_session.CORVANTIS_DB_TRAN, overdue.sql);
        q.setParams(overdue.values);
        q.setParams(period);
        // Each row's first field is a client key from clientsSql.
        for (const fb::Query &row : q.rows())
            clients << row.field(0).asInt();
    }
    // No client with an overdue invoice: nothing to list.
    if (!clients.isEmpty()) {
        // The payments query is prepared once, before the rows are filled. SqlAtskCalcFields
        // reruns it with new parameters for each invoice, and while it is null every paid sum
        // stays 0.
        m_paid = std::make_unique<fb::Query>(
                m_session.CORVANTIS_DB_TRAN,
                fb::Sql("SELECT SUM(O_APMAKS_DT.SUMMA) SUMMA FROM O_APMAKS_HD, "
                        "O_APMAKS_DT WHERE O_APMAKS_HD.ISN = O_APMAKS_DT.ISAPMAKSHD AND "
                        "O_APMAKS_DT.ISPAVOUTHD = :ISPAVOUTHD AND "
                        "O_APMAKS_HD.DATUMS<=:DAT_LIDZ"));
        const core::BoundSql invoices = sql(clients);
        fb::Query q(m_session.CORVANTIS_DB_TRAN, invoices.sql);
        q.setParams(invoices.values);
        q.setParams(period);
        fillFromQuery(q);
    }
    // The shared print state starts fresh: the first printed invoice shows the client line, and
    // the group sums start at zero.
    ClientLinePending = true;
    zeroGroupSums();
    // Overdue days are counted to today, so the heading carries today's date.
    m_overdueHeading->text = QStringLiteral("Kavētās dienas uz ") + shortDate(today());
    m_excel = makeWorkbook(QStringLiteral("PlanApmaksas.XLS"));
    registerPlannedPaymentColumns(*m_excel);
}

void TPrPlanApm::SqlAtskCalcFields(DataTable &t, int row)
{
    // Values are trimmed, so a field holding only spaces counts as empty.
    auto text = [&t, row](const char *f) {
        return t.value(row, QLatin1String(f)).toString().trimmed();
    };
    QString line = t.value(row, QStringLiteral("KLIENTS")).toString();
    const QList<std::pair<const char *, QString>> parts{{"TELEFONS", QStringLiteral("/")},
                                                        {"REGNR", QStringLiteral("/Reģ.Nr.")},
                                                        {"MOB_TEL", QStringLiteral("/Mob.t.")},
                                                        {"ADRESE", QStringLiteral("/")}};
    // Each non-empty part is added after its separator. For example, client "Alfa", phone "123",
    // mobile "456" and no registration number or address give "Alfa/123/Mob.t.456". The line is
    // then cut to 80 characters.
    for (const auto &[field, separator] : parts)
        if (!text(field).isEmpty())
            line = line.trimmed() + separator + text(field);
    t.setValue(row, QStringLiteral("KlFullNos"), line.left(80));
    // The series and number are joined by a space, e.g. "AB" and "15" give "AB 15". Without a
    // series, only the number is shown.
    QString number = text("SERIJA");
    if (!number.isEmpty())
        number += QLatin1Char(' ');
    t.setValue(row,
               QStringLiteral("ShNrPavadz"),
               number + t.value(row, QStringLiteral("NUMURS")).toString());

    double paid = 0;
    if (m_paid) {
        // Paid is the sum of the invoice's payment lines whose payment is dated up to DateTo.
        // Payments made later still show as debt.
        m_paid->setParams({{QStringLiteral("ISPAVOUTHD"), t.value(row, QStringLiteral("ISPAVADZ"))},
                           {QStringLiteral("DAT_LIDZ"), DateTo}});
        m_paid->open();
        if (!m_paid->eof())
            paid = m_paid->field(0).asDouble();
        m_paid->close();
    }
    t.setValue(row, QStringLiteral("ApmaksSumma"), paid);
    // The debt is the total rounded to cents less the paid sum, never below 0. For example, a
    // total of 100.004 with 40 paid gives 60.00, and an overpaid invoice gives 0.
    const double debt = std::max(
            0.0,
            core::RoundHalfAway(2, t.value(row, QStringLiteral("KOPSUMMA")).toDouble()) - paid);
    t.setValue(row, QStringLiteral("Parads"), debt);
    const QDate due = t.value(row, QStringLiteral("APMAKS_LIDZ")).toDate();
    const QDate now = today();
    // The whole debt counts as overdue unless a valid due date lies after today; an invoice with
    // no due date counts as overdue.
    t.setValue(row, QStringLiteral("NoilgParads"), due.isValid() && due > now ? 0.0 : debt);
    // Overdue days run from the due date to today; e.g. due on the 10th with today the 15th gives
    // 5. A due date that is not yet past, or not set, gives 0.
    t.setValue(row,
               QStringLiteral("KavetasDienas"),
               due.isValid() && now > due ? int(due.daysTo(now)) : 0);
}

} // namespace reports
