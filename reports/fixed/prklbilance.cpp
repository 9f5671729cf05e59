/*
 * Builds the client balance report: every invoice and payment of the selected clients up to the
 * period's end, grouped by client, with an opening balance, running balance, totals and overdue
 * days. One UNION query lists the row keys with a FLAG for the row's kind. The calc callback then
 * runs per-row queries from a lazily built Queries set to fill the shown fields. The group header
 * computes the client's opening balance, and the client footer and summary add that balance to the
 * summed row balances. The report is a shared instance reached through PrKlBilance, and the
 * per-row queries are dropped when each run ends.
 */
#include "reports/fixed/prklbilance.h"

#include "core/procs/rounding.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"
#include "reports/fixed/reportkinds.h"

#include <QPointer>

#include <cmath>

namespace reports {

using namespace report;

namespace {

// A QPointer becomes null when the report object is deleted, so the next PrKlBilance call builds a
// new one.
QPointer<TPrKlBilance> instance;

// Selects the payment header's whole SUMMA as KOPSUMMA, so add() reads it like the other queries.
const fb::Sql headerSql
        = "SELECT O_APMAKS_HD.SUMMA KOPSUMMA, O_APMAKS_HD.DATUMS, O_APMAKS_HD.ISAPMAKSVEIDS, "
          "O_APMAKS_HD.NUMURS, N_APMVEIDS.TIPS FROM O_APMAKS_HD, N_APMVEIDS WHERE "
          "O_APMAKS_HD.ISAPMAKSVEIDS = N_APMVEIDS.ISN AND O_APMAKS_HD.ISN = :ISN";

QString money(double v)
{
    // Right-aligned to width 10, e.g. 12.5 becomes "     12.50"; readPrintedNumber trims that
    // padding when the total is read back.
    return QString::asprintf("%10.2f", v);
}

// Display mask for the calculated money fields and sum expressions.
const QString money2 = QStringLiteral("#0.00");

// x, width of the columns, in the order of the detail's values. A text column after one
// aligned right keeps a gap, so that the two titles do not read as one line.
const QList<FrameColumn> balanceColumns{
        {QStringLiteral("Rēķina datums"), 0, 18},
        {QStringLiteral("Rēķina numurs"), 19, 20},
        {QStringLiteral("Plānotais apmaks. datums"), 40, 18},
        {QStringLiteral("Rēķina kopējā summa"), 59, 19, Qt::AlignRight},
        {QStringLiteral("Datums"), 80, 18},
        {QStringLiteral("Banka"), 99, 18, Qt::AlignRight},
        {QStringLiteral("Kase"), 118, 18, Qt::AlignRight},
        {QStringLiteral("Cits apmaksas veids"), 137, 18, Qt::AlignRight},
        {QStringLiteral("Rēķina atlikums"), 156, 19, Qt::AlignRight},
        {QStringLiteral("Kopējais atlikums"), 176, 19, Qt::AlignRight},
        {QStringLiteral("Apmaksas dokumenta Nr"), 198, 18},
        {QStringLiteral("Kavētās dienas"), 217, 14, Qt::AlignRight},
        {QStringLiteral("Apmaksas atšifrējums pa maksājumiem"), 234, 43}};

} // namespace

// Only the first call uses its session and owner; later calls return the same object and ignore
// both.
TPrKlBilance &PrKlBilance(core::TMainFormDati &session, QObject *owner)
{
    if (!instance)
        instance = new TPrKlBilance(session, owner);
    return *instance;
}

TPrKlBilance &PrKlBilance(QObject *owner)
{
    // Without an instance it builds one on core::sessionOf()'s session.
    return instance ? *instance : PrKlBilance(core::sessionOf(), owner);
}

// Statements for the calc callback, all on the session transaction. The payment queries alias
// their amount as KOPSUMMA and also return DATUMS, NUMURS and TIPS, so one add() reads them all.
// The balance queries take DATUMS strictly after DATNO and up to DATLIDZ.
struct TPrKlBilance::Queries
{
    explicit Queries(fb::Transaction &t)
        : invoice(t,
                  "SELECT O_PAVOUT_HD.KOPSUMMA, O_PAVOUT_HD.DATUMS, "
                  "O_PAVOUT_HD.NUMURS, O_PAVOUT_HD.APMAKS_LIDZ FROM O_PAVOUT_HD "
                  "WHERE O_PAVOUT_HD.ISN = :ISN")
        , invoicePayments(t,
                          "SELECT O_APMAKS_HD.DATUMS, O_APMAKS_DT.SUMMA KOPSUMMA, "
                          "O_APMAKS_HD.ISAPMAKSVEIDS, O_APMAKS_HD.NUMURS, N_APMVEIDS.TIPS FROM "
                          "O_APMAKS_HD, O_APMAKS_DT, N_APMVEIDS WHERE O_APMAKS_HD.ISN = "
                          "O_APMAKS_DT.ISAPMAKSHD AND O_APMAKS_HD.ISAPMAKSVEIDS = N_APMVEIDS.ISN "
                          "AND O_APMAKS_DT.ISPAVOUTHD = :ISPAVOUTHD AND O_APMAKS_HD.DATUMS "
                          "BETWEEN :DAT_NO AND :DAT_LIDZ ORDER BY O_APMAKS_HD.DATUMS, "
                          "O_APMAKS_HD.ISN")
        , header(t, headerSql)
        , allocation(t,
                     "SELECT O_APMAKS_DT.SUMMA KOPSUMMA, O_APMAKS_HD.DATUMS, "
                     "O_APMAKS_HD.ISAPMAKSVEIDS, O_APMAKS_HD.NUMURS, N_APMVEIDS.TIPS "
                     "FROM O_APMAKS_HD, O_APMAKS_DT, N_APMVEIDS WHERE O_APMAKS_HD.ISN = "
                     "O_APMAKS_DT.ISAPMAKSHD AND O_APMAKS_HD.ISAPMAKSVEIDS = "
                     "N_APMVEIDS.ISN AND O_APMAKS_DT.ISN = :ISN")
        , remainder(t,
                    "SELECT O_APMAKS_HD.PARPALIKUMS KOPSUMMA, O_APMAKS_HD.DATUMS, "
                    "O_APMAKS_HD.ISAPMAKSVEIDS, O_APMAKS_HD.NUMURS, "
                    "N_APMVEIDS.TIPS FROM O_APMAKS_HD, N_APMVEIDS WHERE "
                    "O_APMAKS_HD.ISAPMAKSVEIDS = N_APMVEIDS.ISN AND "
                    "O_APMAKS_HD.ISN = :ISN")
        , balanceInvoices(t,
                          "SELECT ISN, DATUMS, KOPSUMMA FROM O_PAVOUT_HD WHERE "
                          "ISKLIENTS=:ISKLIENTS AND DATUMS>:DATNO AND "
                          "DATUMS<=:DATLIDZ ")
        , balancePayments(t,
                          "SELECT SUMMA+PARPALIKUMS SUMMA FROM O_APMAKS_HD WHERE "
                          "ISKLIENTS=:ISKLIENTS AND DATUMS>:DATNO AND "
                          "DATUMS<=:DATLIDZ ")
    {}
    fb::Query invoice, invoicePayments, header, allocation, remainder;
    fb::Query balanceInvoices, balancePayments;
};

// Order matters: columnHeader() needs buildFrame's band, and buildTotals needs the group and the
// m_runningSum that buildDetail sets.
TPrKlBilance::TPrKlBilance(core::TMainFormDati &session, QObject *owner)
    : FixedReport(session, QPageLayout::Landscape, QStringLiteral("KLIENTU BILANCE"), owner)
{
    defineFields();
    buildColumnHeader();
    Group &g = buildClientHeader();
    buildDetail();
    buildTotals(g);
    // The report prints its frame even when the query returns no rows.
    QuickRep1.printIfEmpty = true;
    QuickRep1.onStart = [this](Report &) {
        QuickRep1BeforePrint();
    };
    // Statements are dropped after every run and rebuilt on first use in the next one.
    QuickRep1.onEnd = [this](Report &) {
        m_q.reset();
    };
}

void TPrKlBilance::defineFields()
{
    // Renamed because the expressions and the group refer to qSaraksts.ISKLIENTS and
    // qSaraksts.PZAtlikums.
    SqlAtsk.setName(QStringLiteral("qSaraksts"));
    // Stored fields, filled by name from the UNION's column aliases.
    SqlAtsk.addField(QStringLiteral("KLIENTS"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("ISN"), FieldType::Integer);
    SqlAtsk.addField(QStringLiteral("FLAG"), FieldType::Integer);
    SqlAtsk.addField(QStringLiteral("ISKLIENTS"), FieldType::Integer);
    SqlAtsk.addField(QStringLiteral("REGNR"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("PVNKODS"), FieldType::Text);
    SqlAtsk.addField(QStringLiteral("DATUMS"), FieldType::Date);
    const QString dmy = QStringLiteral("dd.mm.yyyy");
    // Calculated fields are skipped by fillFromQuery and filled by qSarakstsCalcFields.
    SqlAtsk.addCalculatedField(QStringLiteral("Piezimes"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("ShKlientaRekviziti"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("PZdatums"), FieldType::Date, dmy);
    SqlAtsk.addCalculatedField(QStringLiteral("PZNumurs"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("ApmLidz"), FieldType::Date, dmy);
    for (const char *f : {"PZSumma", "Banka", "Kase", "Cits"})
        SqlAtsk.addCalculatedField(QLatin1String(f), FieldType::Float, money2);
    SqlAtsk.addCalculatedField(QStringLiteral("ApmAtgrNr"), FieldType::Text);
    SqlAtsk.addCalculatedField(QStringLiteral("ApmAtgrdat"), FieldType::Date, dmy);
    SqlAtsk.addCalculatedField(QStringLiteral("PZAtlikums"), FieldType::Float, money2);
    SqlAtsk.addCalculatedField(QStringLiteral("PZSummaPerioda"), FieldType::Float, money2);
    SqlAtsk.addCalculatedField(QStringLiteral("KavetasDienas"), FieldType::Integer);
    SqlAtsk.setCalcFields([this](DataTable &t, int row) { qSarakstsCalcFields(t, row); });
}

void TPrKlBilance::buildColumnHeader()
{
    // Three lines under the "APMAKSĀTS" heading.
    buildFrame({SelectionCaption::Clients}, balanceColumns, 19);
    // chKolonna5 to chKolonna8 are the Datums, Banka, Kase and Cits titles (numbering starts at
    // 1). They are pushed below the boxed heading, which spans x 80 to 155, i.e. from 80 to 137 +
    // 18.
    for (int i = 5; i <= 8; ++i)
        columnHeader().item(QStringLiteral("chKolonna%1").arg(i))->rect.setTop(5.5);
    Item &paid = columnHeader().addLabel(
            QStringLiteral("chApmaksats"), QStringLiteral("APMAKSĀTS"), QRectF(80, 0.5, 75, 4.5));
    paid.font = boldFont();
    paid.alignment = Qt::AlignHCenter;
    paid.frame.top = paid.frame.bottom = paid.frame.left = paid.frame.right = true;
}

// Per client: its details and the opening balance at the day before the period.
Group &TPrKlBilance::buildClientHeader()
{
    // Breaks on the client key. The query's ORDER BY puts each client's rows together (name, then
    // key), so two clients with one name still form two groups.
    Group &g = QuickRep1.addGroup(
            QStringLiteral("QRGroup1"), QStringLiteral("qSaraksts.ISKLIENTS"), 11);
    g.header.addDbText(QStringLiteral("QRDBText3"),
                       QStringLiteral("ShKlientaRekviziti"),
                       QRectF(0, 0.5, 200, 5))
            .font
            = boldFont();
    g.header.addLabel(QStringLiteral("qrSakAtlikumsTeksts"),
                      QStringLiteral("Klienta sākotnējais atlikums :"),
                      QRectF(0, 5.5, 60, 5))
            .font
            = boldFont();
    Item &opening
            = g.header.addLabel(QStringLiteral("QRLabel7"), QString(), QRectF(156, 5.5, 39, 5));
    opening.font = boldFont();
    opening.alignment = Qt::AlignRight;
    // Prints the value the header's beforePrint stored, rounded half away to two places.
    opening.onPrint = [this](Item &, QString &text, const QVariant &) {
        text = money(core::RoundHalfAway(2, ClientOpeningBalance));
    };
    // The opening balance counts to the day before the period. Each client's balance is also added
    // to TotalOpeningBalance, which QuickRep1BeforePrint resets per run.
    g.header.beforePrint = [this](Band &, bool &) {
        ClientOpeningBalance = ClientBalance(
                SqlAtsk.value(QuickRep1.currentRow(), QStringLiteral("ISKLIENTS")).toInt(),
                DateFrom.addDays(-1));
        TotalOpeningBalance += ClientOpeningBalance;
    };

    return g;
}

void TPrKlBilance::buildDetail()
{
    Band &d = QuickRep1.addBand(BandKind::Detail, QStringLiteral("QRPZdati"), 5);
    const QStringList fields{QStringLiteral("PZdatums"),
                             QStringLiteral("PZNumurs"),
                             QStringLiteral("ApmLidz"),
                             QStringLiteral("PZSumma"),
                             QStringLiteral("ApmAtgrdat"),
                             QStringLiteral("Banka"),
                             QStringLiteral("Kase"),
                             QStringLiteral("Cits"),
                             QStringLiteral("PZAtlikums")};
    const QStringList names{QStringLiteral("QRDBText4"),
                            QStringLiteral("QRDBText5"),
                            QStringLiteral("QRDBText6"),
                            QStringLiteral("QRDBText1"),
                            QStringLiteral("QRDBText2"),
                            QStringLiteral("QRDBText7"),
                            QStringLiteral("QRDBText8"),
                            QStringLiteral("QRDBText9"),
                            QStringLiteral("QRDBText10")};
    // The first nine columns pair fields[i], names[i] and balanceColumns[i] by index.
    for (int i = 0; i < fields.size(); ++i)
        d.addDbText(names[i], fields[i], QRectF(balanceColumns[i].x, 0, balanceColumns[i].width, 5))
                .alignment
                = balanceColumns[i].alignment;
    // A running sum of row balances in column 9, reset by the client footer so it restarts with
    // each client; it excludes the opening balance.
    m_runningSum = &d.addExpression(QStringLiteral("QRExprKopAtlikums"),
                                    QStringLiteral("SUM(qSaraksts.PZAtlikums)"),
                                    QRectF(balanceColumns[9].x, 0, balanceColumns[9].width, 5));
    m_runningSum->mask = money2;
    m_runningSum->alignment = Qt::AlignRight;
    d.addDbText(QStringLiteral("QRDBText11"),
                QStringLiteral("ApmAtgrNr"),
                QRectF(balanceColumns[10].x, 0, balanceColumns[10].width, 5));
    d.addDbText(QStringLiteral("QRDBText12"),
                QStringLiteral("KavetasDienas"),
                QRectF(balanceColumns[11].x, 0, balanceColumns[11].width, 5))
            .alignment
            = Qt::AlignRight;
    Item &notes = d.addDbText(QStringLiteral("QRDBText13"),
                              QStringLiteral("Piezimes"),
                              QRectF(balanceColumns[12].x, 0, balanceColumns[12].width, 5));
    notes.font.setPointSizeF(6);
    notes.wordWrap = true;
    // An invoice amount dated outside the period, or on a row without a valid PZdatums, is put in
    // parentheses, e.g. "100.00" becomes "(100.00)".
    d.item(QStringLiteral("QRDBText1"))->onPrint = [this](Item &, QString &text, const QVariant &) {
        const QDate pz = SqlAtsk.value(QuickRep1.currentRow(), QStringLiteral("PZdatums")).toDate();
        if (!pz.isValid() || pz < DateFrom || pz > DateTo)
            text = QLatin1Char('(') + text.trimmed() + QLatin1Char(')');
    };
    // Rows whose invoice date and payment date are both missing or before the period are not
    // printed.
    d.beforePrint = [this](Band &, bool &print) {
        const int row = QuickRep1.currentRow();
        const QDate pz = SqlAtsk.value(row, QStringLiteral("PZdatums")).toDate();
        const QDate paidOn = SqlAtsk.value(row, QStringLiteral("ApmAtgrdat")).toDate();
        auto before = [this](const QDate &d) {
            return !d.isValid() || d < DateFrom;
        };
        if (before(pz) && before(paidOn))
            print = false;
    };
}

// The client's and the report's sums, each with its end balance.
void TPrKlBilance::buildTotals(Group &g)
{
    // Sums go under columns 3, 5, 6 and 7, so the in-period invoice total stands under the invoice
    // amount column.
    auto sums = [&](Band &band, const QString &prefix) {
        const QList<int> at{3, 5, 6, 7};
        const QStringList of{QStringLiteral("PZSummaPerioda"),
                             QStringLiteral("Banka"),
                             QStringLiteral("Kase"),
                             QStringLiteral("Cits")};
        for (int i = 0; i < at.size(); ++i) {
            Item &s = band.addExpression(
                    prefix + of[i],
                    QStringLiteral("SUM(qSaraksts.%1)").arg(of[i]),
                    QRectF(balanceColumns[at[i]].x, 1, balanceColumns[at[i]].width, 5));
            s.mask = money2;
            s.alignment = Qt::AlignRight;
        }
    };
    QFont boldItalic = boldFont();
    boldItalic.setItalic(true);
    // Sums of the printed rows, then the end balance: the SUM of PZAtlikums plus an opening.
    auto totals = [&](Band &band,
                      const QString &prefix,
                      const QString &caption,
                      const QString &endCaption,
                      const QString &endName,
                      const double *opening) {
        band.addShape(prefix + QStringLiteral("Linija"),
                      ShapeKind::HorizontalLine,
                      QRectF(0, 0.5, width(), 0));
        band.addLabel(prefix + QStringLiteral("Kopa"), caption, QRectF(0, 1, 50, 5)).font
                = boldItalic;
        sums(band, prefix);
        band.addLabel(prefix + QStringLiteral("BeiguTeksts"), endCaption, QRectF(80, 7, 75, 5)).font
                = boldFont();
        Item &end = band.addExpression(endName,
                                       QStringLiteral("SUM(qSaraksts.PZAtlikums)"),
                                       QRectF(balanceColumns[9].x, 7, balanceColumns[9].width, 5));
        end.mask = money2;
        end.font = boldFont();
        end.alignment = Qt::AlignRight;
        end.onPrint = [opening](Item &, QString &text, const QVariant &) {
            double v = 0;
            if (readPrintedNumber(text, v))
                text = money(v + *opening);
        };
    };
    // 13 mm holds the line at 0.5, the sums at 1 and the end balance at 7.
    Band &f = g.addFooter(QStringLiteral("QRKlientaBeigas"), 13);
    totals(f,
           QStringLiteral("qrKl"),
           QStringLiteral("Kopā klientam:"),
           QStringLiteral("Klienta beigu atlikums :"),
           QStringLiteral("QRExpr8"),
           &ClientOpeningBalance);
    // After each client's footer the running sum starts again from zero for the next client.
    f.afterPrint = [this](Band &, bool) {
        m_runningSum->reset();
    };
    // The same layout for the whole report, with the accumulated openings of all clients.
    totals(QuickRep1.addBand(BandKind::Summary, QStringLiteral("QRBand4"), 13),
           QStringLiteral("qrAts"),
           QStringLiteral("Kopā atskaitē:"),
           QStringLiteral("Beigu atlikums :"),
           QStringLiteral("QRExpr7"),
           &TotalOpeningBalance);
}

// Built on first use in a run on the session transaction; onEnd resets it.
TPrKlBilance::Queries &TPrKlBilance::queries()
{
    if (!m_q)
        m_q = std::make_unique<Queries>(m_session.CORVANTIS_DB_TRAN);
    return *m_q;
}

// Defined here, where Queries is a complete type, which the unique_ptr's destructor requires.
TPrKlBilance::~TPrKlBilance() = default;

// The client condition f follows each WHERE, five times; only c.values is returned for all of
// them. FLAG 1 rows are invoices, 3 payment allocations whose invoice is outside the listed
// invoices, and 4 payments with a nonzero PARPALIKUMS. Only DAT_LIDZ limits dates, so earlier
// history is included. ORDER BY 1, 4, 7, 3, 2 sorts by client name, client key, date, flag and
// key, so an invoice precedes payments of the same day.
core::BoundSql TPrKlBilance::sql() const
{
    // The caller's selection stays as it was set, so a second run gives the same statement.
    const core::BoundSql c = core::joinConditions({clientCondition(fb::Sql("ISKLIENTS"))});
    const fb::Sql &f = c.sql;
    return {fb::Sql("SELECT N_KLIENTS.GNOS KLIENTS, O_PAVOUT_HD.ISN, 1 FLAG, "
                    "O_PAVOUT_HD.ISKLIENTS, N_KLIENTS.REGNR, N_KLIENTS.PVNKODS, "
                    "O_PAVOUT_HD.DATUMS FROM N_KLIENTS, O_PAVOUT_HD WHERE N_KLIENTS.ISN = "
                    "O_PAVOUT_HD.ISKLIENTS AND O_PAVOUT_HD.DATUMS<=:DAT_LIDZ ")
                    + f
                    + fb::Sql(
                            " UNION SELECT N_KLIENTS.GNOS KLIENTS, O_APMAKS_HD.ISN, 2 FLAG, "
                            "O_APMAKS_HD.ISKLIENTS, N_KLIENTS.REGNR, N_KLIENTS.PVNKODS, "
                            "O_APMAKS_HD.DATUMS FROM O_APMAKS_HD, N_KLIENTS WHERE N_KLIENTS.ISN = "
                            "O_APMAKS_HD.ISKLIENTS AND O_APMAKS_HD.DATUMS<=:DAT_LIDZ AND "
                            "O_APMAKS_HD.SUMMA!=0.00 ")
                    + f
                    + fb::Sql(" AND NOT EXISTS (SELECT O_APMAKS_DT.ISAPMAKSHD FROM O_APMAKS_HD, "
                              "O_APMAKS_DT WHERE O_APMAKS_HD.ISN = O_APMAKS_DT.ISAPMAKSHD ")
                    + f
                    + fb::Sql(
                            ") UNION SELECT N_KLIENTS.GNOS KLIENTS, O_APMAKS_DT.ISN, 3 FLAG, "
                            "O_APMAKS_HD.ISKLIENTS, N_KLIENTS.REGNR, N_KLIENTS.PVNKODS, "
                            "O_APMAKS_HD.DATUMS FROM O_APMAKS_HD, N_KLIENTS, O_APMAKS_DT WHERE "
                            "O_APMAKS_HD.ISN = O_APMAKS_DT.ISAPMAKSHD AND O_APMAKS_HD.ISKLIENTS = "
                            "N_KLIENTS.ISN AND O_APMAKS_HD.DATUMS<=:DAT_LIDZ ")
                    + f
                    + fb::Sql(" AND NOT EXISTS (SELECT O_PAVOUT_HD.ISN FROM O_PAVOUT_HD, "
                              "N_KLIENTS WHERE O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN AND "
                              "O_PAVOUT_HD.DATUMS<=:DAT_LIDZ AND O_APMAKS_DT.ISPAVOUTHD = "
                              "O_PAVOUT_HD.ISN ")
                    + f
                    + fb::Sql(
                            ") UNION SELECT N_KLIENTS.GNOS KLIENTS, O_APMAKS_HD.ISN, 4 FLAG, "
                            "O_APMAKS_HD.ISKLIENTS, N_KLIENTS.REGNR, N_KLIENTS.PVNKODS, "
                            "O_APMAKS_HD.DATUMS FROM O_APMAKS_HD, N_KLIENTS WHERE N_KLIENTS.ISN = "
                            "O_APMAKS_HD.ISKLIENTS AND O_APMAKS_HD.DATUMS<=:DAT_LIDZ AND "
                            "O_APMAKS_HD.PARPALIKUMS!=0.00 ")
                    + f + fb::Sql(" ORDER BY 1, 4, 7, 3, 2"),
            c.values};
}

// Adds invoice totals rounded to cents, subtracts payments including PARPALIKUMS, and rounds the
// result. The early DATNO is an exclusive lower bound, so all earlier history counts. For example,
// invoices of 100.00 and 50.004 minus a 150.00 payment give 0.
double TPrKlBilance::ClientBalance(int client, const QDate &date)
{
    const QVariantMap params{{QStringLiteral("ISKLIENTS"), client},
                             {QStringLiteral("DATNO"), QDate(1900, 1, 1)},
                             {QStringLiteral("DATLIDZ"), date}};
    double balance = 0;
    queries().balanceInvoices.setParams(params);
    for (const fb::Query &r : queries().balanceInvoices.rows())
        balance += core::RoundHalfAway(2, r.field(QStringLiteral("KOPSUMMA")).asDouble());
    queries().balancePayments.setParams(params);
    for (const fb::Query &r : queries().balancePayments.rows())
        balance -= r.field(QStringLiteral("SUMMA")).asDouble();
    balance = core::RoundHalfAway(2, balance);
    // Anything within half a cent of zero becomes exactly 0.0, so it prints as 0.00 rather than
    // -0.00.
    return std::abs(balance) < 0.005 ? 0.0 : balance;
}

void TPrKlBilance::setUp(const ReportRequest &request)
{
    // Only the client list is taken; this report ignores the group and agent selections.
    takeSelection(request, {SelectionCaption::Clients});
    // Writes its own title when it runs; the launcher's balance counts overdue days to today.
    OverdueToToday = 1;
}

void TPrKlBilance::QuickRep1BeforePrint()
{
    // Resets the report-wide opening total so a second run does not add onto the first.
    TotalOpeningBalance = 0;
    // The title comes from the stored period, so it matches the dates this run actually uses.
    QuickRep1.title = QStringLiteral("KLIENTA BILANCE ") + shortDate(DateFrom) + QLatin1Char('-')
                      + shortDate(DateTo);
    // Refilled by hand rather than through runPeriodQuery, because this statement binds DAT_LIDZ
    // and no DATNO.
    SqlAtsk.clearRows();
    const core::BoundSql statement = sql();
    fb::Query q(m_session.CORVANTIS_DB_TRAN, statement.sql);
    q.setParams(statement.values);
    q.setParam(QStringLiteral("DAT_LIDZ"), DateTo);
    fillFromQuery(q);
    // Overdue days count to today() when OverdueToToday is set, otherwise to the period's last
    // day.
    OverdueReferenceDate = OverdueToToday != 0 ? today() : DateTo;
}

// Fills one row's shown fields from its FLAG and ISN using the queries in Queries.
void TPrKlBilance::qSarakstsCalcFields(DataTable &t, int row)
{
    auto set = [&t, row](const char *name, const QVariant &v) {
        t.setValue(row, QLatin1String(name), v);
    };
    set("Piezimes", QString());
    set("ShKlientaRekviziti",
        t.value(row, QStringLiteral("KLIENTS")).toString() + QStringLiteral(" PVN kods :")
                + t.value(row, QStringLiteral("PVNKODS")).toString() + QStringLiteral(" Reģ.Nr :")
                + t.value(row, QStringLiteral("REGNR")).toString());
    const int isn = t.value(row, QStringLiteral("ISN")).toInt();
    const int flag = t.value(row, QStringLiteral("FLAG")).toInt();

    double pzSumma = 0;
    bool paid = false;
    double bank = 0, cash = 0, other = 0;
    QDate pzDate, dueDate, payDate;
    QString payNo, notes;
    // An amount by the payment type's kind: 0 or empty bank, 1 cash, else other.
    auto add = [&](const fb::Query &r, bool note) {
        const double amount = r.field(QStringLiteral("KOPSUMMA")).asDouble();
        const fb::FieldValue tips = r.field(QStringLiteral("TIPS"));
        const int kind = tips.isNull() ? 0 : tips.asInt();
        (kind == 0 ? bank : kind == 1 ? cash : other) += amount;
        paid = true;
        payDate = r.field(QStringLiteral("DATUMS")).asDate();
        payNo = r.field(QStringLiteral("NUMURS")).asString();
        if (note)
            notes += QString::asprintf("%8.2f", amount) + QLatin1Char('-') + shortDate(payDate)
                     + QLatin1Char(' ');
    };
    // Flags 2 to 4 look up a single key by ISN.
    auto each = [&](fb::Query &q, bool note) {
        q.setParam(QStringLiteral("ISN"), isn);
        for (const fb::Query &r : q.rows())
            add(r, note);
    };
    switch (flag) {
    // The invoice row gives date, number, optional due date and amount; when nothing is found
    // these stay unset and the amount stays 0.
    case 1: {
        queries().invoice.setParam(QStringLiteral("ISN"), isn);
        queries().invoice.open();
        if (!queries().invoice.eof()) {
            pzDate = queries().invoice.field(QStringLiteral("DATUMS")).asDate();
            set("PZdatums", pzDate);
            set("PZNumurs", queries().invoice.field(QStringLiteral("NUMURS")).asString());
            const fb::FieldValue due = queries().invoice.field(QStringLiteral("APMAKS_LIDZ"));
            if (!due.isNull()) {
                dueDate = due.asDate();
                set("ApmLidz", dueDate);
            }
            pzSumma = queries().invoice.field(QStringLiteral("KOPSUMMA")).asDouble();
            set("PZSumma", pzSumma);
        }
        // Closed before the payment query runs on the same transaction.
        queries().invoice.close();
        fb::Query &p = queries().invoicePayments;
        // Only payments dated within the period, bounds included, count against the invoice.
        p.setParams({{QStringLiteral("ISPAVOUTHD"), isn},
                     {QStringLiteral("DAT_NO"), DateFrom},
                     {QStringLiteral("DAT_LIDZ"), DateTo}});
        for (const fb::Query &r : p.rows())
            add(r, true);
        break;
    }
    case 2:
        each(queries().header, true);
        break;
    case 3:
        each(queries().allocation, false);
        break;
    case 4:
        each(queries().remainder, false);
        break;
    // An unknown flag leaves all payment and invoice values empty.
    default:
        break;
    }
    // Without a payment, the payment columns stay null and print blank instead of 0.00.
    if (paid) {
        set("Banka", bank);
        set("Kase", cash);
        set("Cits", other);
        set("ApmAtgrdat", payDate);
        set("ApmAtgrNr", payNo);
    }
    set("Piezimes", notes.left(600));

    // For an invoice in the period the balance is the invoice minus its payments, e.g. 100 - 60 =
    // 40. Otherwise only the payments count, e.g. -60, since earlier invoices are already in the
    // opening balance.
    double rest = pzSumma - bank - cash - other;
    if (pzDate.isValid() && pzDate >= DateFrom && pzDate <= DateTo) {
        set("PZSummaPerioda", pzSumma);
    } else {
        set("PZSummaPerioda", 0.0);
        rest = -bank - cash - other;
    }
    set("PZAtlikums", rest);

    // Only rows with a due date get overdue days. An unpaid invoice, or one paid late that still
    // has at least half a cent open, counts from the due date to the reference date. One paid late
    // in full counts to the payment date, e.g. due on the 10th and paid on the 15th gives 5. Paid
    // on time gives nothing, and negative values become 0.
    if (dueDate.isValid()) {
        QVariant days;
        if (!payDate.isValid())
            days = int(dueDate.daysTo(OverdueReferenceDate));
        else if (payDate > dueDate)
            days = int(rest >= 0.005 ? dueDate.daysTo(OverdueReferenceDate)
                                     : dueDate.daysTo(payDate));
        if (days.isValid())
            set("KavetasDienas", std::max(0, days.toInt()));
    }
}

} // namespace reports
