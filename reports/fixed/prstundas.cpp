/*
 * Builds a landscape report of hours per client and contract, spread over up to twelve month
 * columns of the period. The constructor declares the table's fields, the frame, and the detail
 * and summary bands. When the report starts, QuickRep1BeforePrint writes the month captions, loads
 * one row per client and contract, and prepares the hours query. SqlAtskCalcFields reruns that
 * query for each row to fill the month sums and the total. The hours query is made at the report's
 * start and released at its end.
 */
#include "reports/fixed/prstundas.h"

#include "core/procs/conversion.h"
#include "core/procs/dates.h"
#include "core/procs/rounding.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"
#include "reports/fixed/reportkinds.h"

namespace reports {

using namespace report;

// Puts months on one continuous scale, so the difference of two indexes counts the months between
// them across a year end: December 2023 gives 24288 and January 2024 gives 24289, a difference of
// 1.
int MonthIndex(const QDate &date)
{
    return core::YearOfDate(date) * 12 + core::MonthOfDate(date);
}

namespace {

// Hours as hours:minutes; a text the conversion cannot read prints as it stands.
void asClock(Item &, QString &text, const QVariant &)
{
    // Serves as the onPrint of the fixed hours, every month value, the total and their sums, so
    // all of them print through the same conversion.
    try {
        text = core::DecimalHoursToClock(text);
    } catch (const core::ConversionError &) {
    }
}

} // namespace

TPrStundasPaMenesiem::TPrStundasPaMenesiem(core::TMainFormDati &session, QObject *owner)
    : FixedReport(
            session, QPageLayout::Landscape, QStringLiteral("STUNDU SADALĪJUMS PA MĒNEŠIEM"), owner)
{
    // These six fields match the six columns that sql() selects, in the same order.
    SqlAtsk.addField(QStringLiteral("ISKLIENTS"), FieldType::Integer);
    SqlAtsk.addField(QStringLiteral("KLIENTS"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("TELEFONS"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("ADRESE"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("FIX_STUNDAS"), FieldType::Float);
    SqlAtsk.addField(QStringLiteral("ISLIGUMS"), FieldType::Integer);
    // SqlAtskCalcFields fills these for each row: ShKlients copies KLIENTS, MEN_1 to MEN_12 hold
    // the hours of each month counted from DateFrom's month, and KOPA holds their sum.
    SqlAtsk.addCalculatedField(QStringLiteral("ShKlients"), FieldType::Text);
    for (int m = 1; m <= 12; ++m)
        SqlAtsk.addCalculatedField(
                QStringLiteral("MEN_%1").arg(m), FieldType::Float, QStringLiteral("#0.00"));
    SqlAtsk.addCalculatedField(QStringLiteral("KOPA"), FieldType::Float, QStringLiteral("#0.00"));
    SqlAtsk.setCalcFields([this](DataTable &t, int row) { SqlAtskCalcFields(t, row); });

    // Nr., name, fixed hours, twelve months and the row's total across 277 mm.
    QList<FrameColumn> cols{{QStringLiteral("Nr."), 0, 8, Qt::AlignRight},
                            {QStringLiteral("Klienta nosaukums"), 9, 62},
                            {QStringLiteral("Fix. stund."), 72, 14, Qt::AlignRight}};
    // Month columns start at 87 mm and step 14.5 mm, so the twelfth starts at 87 + 11 * 14.5 =
    // 246.5 and ends at 260.5, before the total at 262.
    for (int m = 0; m < 12; ++m)
        cols.append({QStringLiteral("-"), 87 + m * 14.5, 14, Qt::AlignRight});
    cols.append({QStringLiteral("Kopā klientam"), 262, 15, Qt::AlignRight});
    buildFrame({SelectionCaption::Groups, SelectionCaption::Clients, SelectionCaption::Agents},
               cols,
               10);
    // Renames the header items chKolonna4 to chKolonna15 to MEN_1TXT to MEN_12TXT, the names under
    // which QuickRep1BeforePrint writes the month captions.
    for (int m = 1; m <= 12; ++m)
        columnHeader().item(QStringLiteral("chKolonna%1").arg(m + 3))->name
                = QStringLiteral("MEN_%1TXT").arg(m);

    Band &d = QuickRep1.addBand(BandKind::Detail, QStringLiteral("QRBand2"), 5);
    d.addSysData(QStringLiteral("qrNr"), SysDataKind::DetailNumber, QRectF(0, 0, 8, 5)).alignment
            = Qt::AlignRight;
    d.addDbText(QStringLiteral("qrShKlients"), QStringLiteral("ShKlients"), QRectF(9, 0, 62, 5));
    Item &fix = d.addDbText(
            QStringLiteral("qrFix"), QStringLiteral("FIX_STUNDAS"), QRectF(72, 0, 14, 5));
    fix.alignment = Qt::AlignRight;
    fix.onPrint = asClock;
    Band &s = QuickRep1.addBand(BandKind::Summary, QStringLiteral("QRBand3"), 7);
    s.addShape(QStringLiteral("qrLinija"), ShapeKind::HorizontalLine, QRectF(0, 0.5, width(), 0));
    s.addLabel(QStringLiteral("qrKopaVirsraksts"), QStringLiteral("Kopā :"), QRectF(9, 1.5, 40, 5))
            .font
            = boldFont();
    // c = 1 to 12 are the months and c = 13 is the total. cols[c + 2] skips the Nr., name and
    // fixed-hours columns, so c = 1 takes cols[3] and c = 13 takes cols[15].
    for (int c = 1; c <= 13; ++c) {
        const QString field = c <= 12 ? QStringLiteral("MEN_%1").arg(c) : QStringLiteral("KOPA");
        const FrameColumn &col = cols[c + 2];
        Item &v = d.addDbText(QStringLiteral("qr") + field, field, QRectF(col.x, 0, col.width, 5));
        v.alignment = Qt::AlignRight;
        v.onPrint = asClock;
        Item &sum = s.addExpression(QStringLiteral("qrSum") + field,
                                    QStringLiteral("SUM(SqlAtsk.%1)").arg(field),
                                    QRectF(col.x, 1.5, col.width, 5));
        // The mask gives decimal text, which asClock then turns into hours and minutes.
        sum.mask = QStringLiteral("#0.00");
        sum.alignment = Qt::AlignRight;
        sum.onPrint = asClock;
    }
    // Hides a client and contract whose twelve month sums add up to zero.
    d.beforePrint = [this](Band &, bool &print) {
        if (SqlAtsk.value(QuickRep1.currentRow(), QStringLiteral("KOPA")).toDouble() == 0)
            print = false;
    };

    QuickRep1.printIfEmpty = true;
    QuickRep1.onStart = [this](Report &) {
        QuickRep1BeforePrint();
    };
    QuickRep1.onEnd = [this](Report &) {
        m_hours.reset();
    };
}

TPrStundasPaMenesiem::~TPrStundasPaMenesiem() = default;

QStringList TPrStundasPaMenesiem::monthCaptions() const
{
    QStringList captions(12, QStringLiteral("-"));
    if (!DateFrom.isValid() || !DateTo.isValid())
        return captions;
    QDate d = DateFrom;
    // Runs until DateTo's month or until twelve captions are written: 15.11.2023 to 10.02.2024
    // gives 11.2023, 12.2023, 01.2024 and 02.2024, followed by eight dashes.
    for (int i = 1, j = MonthIndex(DateFrom); MonthIndex(DateTo) >= j && i <= 12; ++i, ++j) {
        captions[i - 1] = d.toString(QStringLiteral("MM.yyyy"));
        d = d.addMonths(1);
    }
    return captions;
}

// One row per client and contract with journal entries in the period, ordered by client name,
// narrowed by the client, group and agent choices. The caller binds DATNO and DATLIDZ.
core::BoundSql TPrStundasPaMenesiem::sql() const
{
    const core::BoundSql c = core::joinConditions(
            {clientCondition(fb::Sql("N_KLIENTS.ISN")), groupCondition(), agentCondition()});
    return {fb::Sql("SELECT O_ZURNALS.ISKLIENTS, N_KLIENTS.GNOS KLIENTS, N_KLIENTS.TELEFONS, "
                    "N_KLIENTS.ADRESE, N_LIGUMS.FIX_STUNDAS, O_ZURNALS.ISLIGUMS FROM O_ZURNALS, "
                    "N_KLIENTS, N_LIGUMS WHERE N_KLIENTS.ISN = O_ZURNALS.ISKLIENTS AND "
                    "O_ZURNALS.ISLIGUMS = N_LIGUMS.ISN AND O_ZURNALS.DATUMS BETWEEN :DATNO AND "
                    ":DATLIDZ ")
                    + c.sql
                    + fb::Sql(" GROUP BY O_ZURNALS.ISKLIENTS, N_KLIENTS.GNOS, "
                              "N_KLIENTS.TELEFONS, N_KLIENTS.ADRESE, N_LIGUMS.FIX_STUNDAS, "
                              "O_ZURNALS.ISLIGUMS ORDER BY N_KLIENTS.GNOS "),
            c.values};
}

// Date and duration of each journal entry of one client and contract in the period whose goods
// record has TIPS 0 or no TIPS, narrowed by the agent choice. SqlAtskCalcFields sets ISKLIENTS and
// ISLIGUMS for each row.
core::BoundSql TPrStundasPaMenesiem::hoursSql() const
{
    core::BoundSql s;
    s.add("SELECT O_ZURNALS.DATUMS, O_ZURNALS.ILGUMS FROM O_ZURNALS, N_PRECE "
          "WHERE O_ZURNALS.ISPRECE = N_PRECE.ISN AND (N_PRECE.TIPS=0 OR "
          "N_PRECE.TIPS IS NULL) AND O_ZURNALS.ISKLIENTS=:ISKLIENTS AND "
          "O_ZURNALS.ISLIGUMS=:ISLIGUMS AND O_ZURNALS.DATUMS BETWEEN :DATNO AND "
          ":DATLIDZ ");
    s.add(core::joinConditions({agentCondition()}));
    return s;
}

void TPrStundasPaMenesiem::setUp(const ReportRequest &request)
{
    takeSelection(request,
                  {SelectionCaption::Clients, SelectionCaption::Groups, SelectionCaption::Agents});
    QuickRep1.title
            = QStringLiteral("LAIKA PATĒRIŅŠ PAR KLIENTIEM (MĒNEŠU GRIEZUMĀ) ") + request.period();
}

// Order: captions first, then the row list bound to the selection's values and the period, then
// the hours query bound to the agent values and the period. Only the client and contract keys are
// left unbound.
void TPrStundasPaMenesiem::QuickRep1BeforePrint()
{
    const QStringList captions = monthCaptions();
    for (int m = 1; m <= 12; ++m)
        columnHeader().item(QStringLiteral("MEN_%1TXT").arg(m))->text = captions[m - 1];
    // Each run starts from an empty table before the query fills it again.
    SqlAtsk.clearRows();
    const QVariantMap period{{QStringLiteral("DATNO"), DateFrom},
                             {QStringLiteral("DATLIDZ"), DateTo}};
    const core::BoundSql list = sql();
    fb::Query q(m_session.CORVANTIS_DB_TRAN, list.sql);
    q.setParams(list.values);
    q.setParams(period);
    fillFromQuery(q);
    const core::BoundSql hours = hoursSql();
    m_hours = std::make_unique<fb::Query>(m_session.CORVANTIS_DB_TRAN, hours.sql);
    m_hours->setParams(hours.values);
    m_hours->setParams(period);
}

// Sets the hours query to this row's client and contract, then adds each entry's duration to its
// month slot counted from DateFrom's month, dropping any entry outside those twelve months.
// Example: DateFrom in November 2023 and 1.5 hours in January 2024 give k = 2, so MEN_3 grows by
// 1.5.
void TPrStundasPaMenesiem::SqlAtskCalcFields(DataTable &t, int row)
{
    t.setValue(row, QStringLiteral("ShKlients"), t.value(row, QStringLiteral("KLIENTS")));
    double months[12] = {};
    m_hours->setParam(QStringLiteral("ISKLIENTS"), t.value(row, QStringLiteral("ISKLIENTS")));
    m_hours->setParam(QStringLiteral("ISLIGUMS"), t.value(row, QStringLiteral("ISLIGUMS")));
    const int first = MonthIndex(DateFrom);
    for (const fb::Query &e : m_hours->rows()) {
        const int k = MonthIndex(e.field(0).asDate()) - first;
        if (k >= 0 && k <= 11)
            months[k] += e.field(1).asDouble();
    }
    double total = 0;
    for (int m = 0; m < 12; ++m) {
        t.setValue(row, QStringLiteral("MEN_%1").arg(m + 1), months[m]);
        total += months[m];
    }
    // The detail band's beforePrint reads this total to decide whether the row prints.
    t.setValue(row, QStringLiteral("KOPA"), total);
}

} // namespace reports
