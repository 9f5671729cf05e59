/*
 * Provides the shared machinery of the fixed reports on top of one report::Report and its data
 * table SqlAtsk, which the constructor binds together. A subclass calls buildFrame to lay out the
 * page header, the title band with the selection captions and the column header, then adds its own
 * bands. A run goes through configure, which calls the subclass's setUp, fills the captions and
 * stores the period; then runPeriodQuery or a custom query refills SqlAtsk through fillFromQuery.
 * preview prepares the document under a busy cursor and shows it, or shows a message when nothing
 * was printed.
 */
#include "reports/fixed/fixedreport.h"

#include "core/session/mainformdati.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "platform/report/preview.h"
#include "reports/excelexport.h"
#include "reports/fixed/reportkinds.h"

namespace reports {

namespace {

// Day, month and four-digit year with dots; used by shortDate and through it by both reports.
const QString dateMask = QStringLiteral("dd.MM.yyyy");

} // namespace

QString shortDate(const QDate &date)
{
    // An invalid or null date gives an empty string, so an unset date prints as a blank.
    return date.isValid() ? date.toString(dateMask) : QString();
}

QString printedNumber(double value, int decimals)
{
    // Fixed notation always writes "." whatever the locale, e.g. printedNumber(3.14159) gives
    // "3.14" and printedNumber(2.5, 0) has no decimal point.
    return QString::number(value, 'f', decimals);
}

bool readPrintedNumber(const QString &text, double &value)
{
    bool ok = false;
    // Trimming lets padded text such as the "%10.2f" amounts of the balance report be read back.
    // Empty text fails and leaves value at 0; "   12.50" gives 12.5 and true.
    value = text.trimmed().toDouble(&ok);
    return ok;
}

FixedReport::FixedReport(core::TMainFormDati &session,
                         QPageLayout::Orientation orientation,
                         const QString &formCaption,
                         QObject *owner)
    : QObject(owner)
    , m_session(session)
    , m_formCaption(formCaption)
{
    // Page orientation comes from the subclass, with 10 mm margins on all sides; width() is
    // derived from this page.
    QuickRep1.page.orientation = orientation;
    QuickRep1.page.margins = QMarginsF(10, 10, 10, 10);
    // The page header also prints on page one, so the organisation name and title appear on every
    // page.
    QuickRep1.pageHeaderOnFirstPage = true;
    QuickRep1.font = QFont(QStringLiteral("Arial"), 9);
    // The report walks SqlAtsk for its rows, so every subclass must fill SqlAtsk before printing
    // starts.
    QuickRep1.setData(&SqlAtsk);
}

QDate FixedReport::today() const
{
    // An unset Today is resolved at each call, so a report left open past midnight counts to the
    // new day.
    return Today.isValid() ? Today : QDate::currentDate();
}

QFont FixedReport::boldFont(double size) const
{
    // Starts from the report's base font (Arial 9), so boldFont() is bold 9 pt and boldFont(11) is
    // bold 11 pt.
    QFont f = QuickRep1.font;
    f.setBold(true);
    if (size > 0)
        f.setPointSizeF(size);
    return f;
}

void FixedReport::buildFrame(const QList<SelectionCaption> &captions,
                             const QList<FrameColumn> &columns,
                             double headerHeight)
{
    using namespace report;
    // Printable width in mm after the margins; all x positions below are mm from the left margin.
    const double w = width();
    Band &ph = QuickRep1.addBand(BandKind::PageHeader, QStringLiteral("PageHeader"), 15);
    // Width w - 70 stops the name 5 mm before the right-hand block at w - 65.
    Item &org = ph.addLabel(QStringLiteral("shISIORGNOS"), QString(), QRectF(0, 0, w - 70, 5));
    // Read at print time, so each run shows the session's current organisation name.
    org.onPrint = [this](Item &, QString &text, const QVariant &) {
        text = m_session.OrganisationName;
    };
    // The printing time and page stand at the right margin, whatever the page's width, and
    // leave the title the width up to the page number.
    Item &printed = ph.addSysData(
            QStringLiteral("qrDrukats"), SysDataKind::DateTime, QRectF(w - 65, 0, 65, 5));
    printed.text = QStringLiteral("Drukāts : ");
    printed.alignment = Qt::AlignRight;
    Item &page = ph.addSysData(
            QStringLiteral("qrLappuse"), SysDataKind::PageNumber, QRectF(w - 65, 5, 65, 5));
    page.text = QStringLiteral("Lappuse : ");
    page.alignment = Qt::AlignRight;
    // The title starts at y 6, below the first line, so only its right end meets the page-number
    // line.
    Item &title = ph.addSysData(
            QStringLiteral("qrVirsraksts"), SysDataKind::ReportTitle, QRectF(0, 6, w - 30, 7));
    title.font = boldFont(11);
    title.font.setItalic(true);

    // Five mm per caption plus 2 mm of spacing: two captions give a 12 mm band, none give 2 mm.
    Band &tb = QuickRep1.addBand(
            BandKind::Title, QStringLiteral("TitleBand"), 5.0 * captions.size() + 2);
    double y = 0;
    // Each listed caption gets a bold heading at x 0 and an empty value label at x 46. The value
    // label's address goes into the matching report field for configure to fill. A caption that is
    // not listed leaves its field null.
    for (SelectionCaption c : captions) {
        QString heading;
        Item **label = nullptr;
        QString name;
        switch (c) {
        case SelectionCaption::Clients:
            heading = QStringLiteral("Klients(-i) :");
            label = &KlientuAtlase;
            name = QStringLiteral("KlientuAtlase");
            break;
        case SelectionCaption::Groups:
            heading = QStringLiteral("Klientu grupa(-s) :");
            label = &KlientuGrupuAtlase;
            name = QStringLiteral("KlientuGrupuAtlase");
            break;
        case SelectionCaption::Agents:
            heading = QStringLiteral("Partneris/Darbinieks(-i) :");
            label = &AgentuAtlase;
            name = QStringLiteral("AgentuAtlase");
            break;
        }
        tb.addLabel(name + QStringLiteral("Virsraksts"), heading, QRectF(0, y, 45, 5)).font
                = boldFont();
        *label = &tb.addLabel(name, QString(), QRectF(46, y, w - 46, 5));
        // Rows stack in listed order, one every 5 mm.
        y += 5;
    }

    Band &ch = QuickRep1.addBand(
            BandKind::ColumnHeader, QStringLiteral("ColumnHeader"), headerHeight);
    ch.addShape(QStringLiteral("chAugsa"), ShapeKind::HorizontalLine, QRectF(0, 0, w, 0));
    ch.addShape(
            QStringLiteral("chApaksa"), ShapeKind::HorizontalLine, QRectF(0, headerHeight, w, 0));
    // Numbering starts at 1, so the first column is chKolonna1; subclasses look header labels up
    // by these names.
    int n = 0;
    for (const FrameColumn &c : columns) {
        // Inset 0.5 mm from each line and headerHeight - 1 tall, so wrapped titles stay between
        // the two rules.
        Item &i = ch.addLabel(QStringLiteral("chKolonna%1").arg(++n),
                              c.title,
                              QRectF(c.x, 0.5, c.width, headerHeight - 1));
        i.font = boldFont();
        i.alignment = c.alignment;
        i.wordWrap = true;
    }
}

void FixedReport::configure(const ReportRequest &request)
{
    // setUp runs before DateFrom and DateTo are assigned, so it still sees the previous run's
    // period and must take the period from the request.
    setUp(request);
    const SelectionConditions &s = request.selection;
    // Only captions that buildFrame created have a label; the rest stay null and are skipped.
    if (KlientuAtlase)
        KlientuAtlase->text = s.ClientCaption;
    if (KlientuGrupuAtlase)
        KlientuGrupuAtlase->text = s.GroupCaption;
    if (AgentuAtlase)
        AgentuAtlase->text = s.AgentCaption;
    DateFrom = request.from;
    DateTo = request.to;
}

void FixedReport::takeSelection(const ReportRequest &request, const QList<SelectionCaption> &lists)
{
    const SelectionConditions &s = request.selection;
    // Lists that are not named keep whatever filter they held before, so a report only narrows by
    // its own lists.
    for (SelectionCaption list : lists) {
        switch (list) {
        case SelectionCaption::Clients:
            ClientFilter = s.Clients;
            break;
        case SelectionCaption::Groups:
            GroupFilter = s.Groups;
            break;
        case SelectionCaption::Agents:
            AgentFilter = s.Agents;
            break;
        }
    }
}

report::Document FixedReport::prepare()
{
    // The busy cursor lasts for the whole preparation and is restored when the function returns,
    // including on an exception.
    platform::BusyCursor busy;
    return QuickRep1.prepare();
}

void FixedReport::preview(QWidget *parent)
{
    report::Document doc = prepare();
    // A report that printed nothing has no page to show.
    if (doc.isEmpty()) {
        platform::dialogs().message(QStringLiteral("Atskaitei nav datu"));
        return;
    }
    // The document is moved into the preview, which is modal, so preview returns only after it is
    // closed.
    report::ReportPreview::showModal(std::move(doc), report::ReportPreview::Zoom::FitPage, parent);
}

// Maps table fields to query columns by name once, from the first row. Calculated fields and
// fields the query lacks (index below 0) are left null. A query with no rows appends nothing and
// builds no map.
void FixedReport::fillFromQuery(fb::Query &query)
{
    using report::FieldType;
    struct Column
    {
        int table;
        int query;
        FieldType type;
    };
    QList<Column> columns;
    bool first = true;
    const int count = int(SqlAtsk.fields().size());
    for (const fb::Query &row : query.rows()) {
        if (first) {
            for (int i = 0; i < count; ++i) {
                const report::Field &f = SqlAtsk.field(i);
                if (!f.calculated)
                    columns.append({i, row.fieldIndex(f.name), f.type});
            }
            first = false;
        }
        // Sized to every table field, so calculated fields get null slots for the calc callback to
        // fill.
        QVariantList values(count);
        for (const Column &c : std::as_const(columns)) {
            if (c.query < 0)
                continue;
            const fb::FieldValue v = row.field(c.query);
            // Database nulls stay as null QVariants rather than zero or empty text.
            if (v.isNull())
                continue;
            switch (c.type) {
            case FieldType::Integer:
                values[c.table] = v.asInt();
                break;
            case FieldType::Float:
                values[c.table] = v.asDouble();
                break;
            case FieldType::Date:
                values[c.table] = v.asDate();
                break;
            case FieldType::DateTime:
                values[c.table] = v.asDateTime();
                break;
            // Any other field type, including text, is stored as a string.
            default:
                values[c.table] = v.asString();
            }
        }
        // Appends without clearing; callers that need a fresh table clear it first, as
        // runPeriodQuery does.
        SqlAtsk.appendRow(std::move(values));
    }
}

core::BoundSql FixedReport::clientCondition(const fb::Sql &column) const
{
    // The key condition for the client filter on a column the caller names, because each report's
    // query qualifies the client key differently.
    return core::keyCondition(column, ClientFilter, "ATL_KLIENTS");
}

core::BoundSql FixedReport::groupCondition() const
{
    return core::keyCondition("ISKLGRUPA", GroupFilter, "ATL_GRUPA");
}

core::BoundSql FixedReport::agentCondition() const
{
    // Written against O_ZURNALS, so it fits only a statement that joins that table.
    return core::keyCondition("O_ZURNALS.ISAGENTS", AgentFilter, "ATL_AGENTS");
}

void FixedReport::runPeriodQuery(const core::BoundSql &sql)
{
    // Cleared first, so a second run does not add its rows to the previous ones.
    SqlAtsk.clearRows();
    // Runs on the session's shared transaction.
    fb::Query q(m_session.CORVANTIS_DB_TRAN, sql.sql);
    // The period is bound after the statement's own values, so the condition text must use DATNO
    // and DATLIDZ only for the period.
    q.setParams(sql.values);
    q.setParam(QStringLiteral("DATNO"), DateFrom);
    q.setParam(QStringLiteral("DATLIDZ"), DateTo);
    fillFromQuery(q);
}

std::unique_ptr<TExcelExport> FixedReport::makeWorkbook(const QString &fileName) const
{
    // Writer errors go to the user as a message dialog.
    return std::make_unique<TExcelExport>(fileName,
                                          m_session.ReportOutputFolder,
                                          [](const QString &m) { platform::dialogs().message(m); });
}

} // namespace reports
