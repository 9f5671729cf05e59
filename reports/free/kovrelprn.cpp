/*
 * Builds a fixed landscape report layout once and, before each printing, binds it to the result of
 * the free report's statement. The constructor creates every band and, for each of the Slots
 * positions, a data field, a column heading, a total and a group total; the slot accessors later
 * find these by name. QuickRep1BeforePrint copies the texts, sets up grouping and loads the rows
 * into SQLAtsk. It then places the used slots side by side and hides the rest. showSumRows must
 * run after that layout, because it decides from the sums' expressions whether the total rows
 * print. prepare runs both and turns the report into a document, showing any error instead of
 * throwing it.
 */
#include "reports/free/kovrelprn.h"

#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"

namespace reports {

using namespace report;

namespace {

QRectF px(double x, double y, double w, double h)
{
    // Layout values below are given in pixels and converted to millimetres here.
    return QRectF(mmFromPixels(x), mmFromPixels(y), mmFromPixels(w), mmFromPixels(h));
}

QString slotName(const char *kind, int slot)
{
    // Slots are counted from 0 but named from 1: slot 0 of QRDBText is QRDBText1.
    return QLatin1String(kind) + QString::number(slot + 1);
}

// The form's own places of the slots, used when a column has no width.
double defaultDataLeft(int i)
{
    static const double first[] = {72, 116, 148, 180, 39};
    // The first five places are listed. Later ones step by 32 from 212, so slot 6 sits at 244.
    return i < 5 ? first[i] : 212 + 32 * (i - 5);
}

QFont font(int points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

FieldType tableType(const fb::Column &c)
{
    if (c.isNumeric())
        return c.scale == 0 && c.type != 480 /*SQL_DOUBLE*/ && c.type != 482 /*SQL_FLOAT*/
                       ? FieldType::Integer
                       : FieldType::Float;
    if (c.type == 570 /*SQL_TYPE_DATE*/)
        return FieldType::Date;
    if (c.type == 510 /*SQL_TIMESTAMP*/)
        return FieldType::DateTime;
    return FieldType::Text;
}

} // namespace

QString selectionCaption(const QString &filterText)
{
    QString text = filterText;
    // Only an exact leading " AND" is removed: " AND X=1" gives "Atlase : " followed by " X=1",
    // keeping its space.
    if (text.left(4) == QLatin1String(" AND"))
        text = text.mid(4);
    // Nothing chosen: no selection line at all.
    if (text.trimmed().isEmpty())
        return QString();
    return QStringLiteral("Atlase : ") + text;
}

QString numberMask(int fieldDec, int decimals)
{
    QString mask = QStringLiteral("#0");
    // The decimals option applies only to fields that have decimals. Field decimals 2 with option
    // 0 gives #0.00, and with option 3 gives #0.000; field decimals 0 stays #0 whatever the
    // option.
    if (fieldDec > 0)
        mask += QLatin1Char('.') + QString(decimals >= 1 ? decimals : fieldDec, QLatin1Char('0'));
    return mask;
}

int printedDecimals(const QString &text)
{
    bool ok = false;
    const int decimals = text.trimmed().toInt(&ok);
    // Text that is not a whole number gives 0, which numberMask treats as no option.
    return ok ? decimals : 0;
}

TKovrelPrn::TKovrelPrn()
{
    Report &r = QuickRep1;
    r.title = QStringLiteral("BRĪVĀ ATSKAITE");
    r.page.orientation = QPageLayout::Landscape;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    r.font = font(8);
    r.printIfEmpty = false;
    r.pageHeaderOnFirstPage = true;
    // The report reads its rows from SQLAtsk, which QuickRep1BeforePrint refills before each
    // printing.
    r.setData(&SQLAtsk);

    Band &head = r.addBand(BandKind::PageHeader, QStringLiteral("QRBand5"), mmFromPixels(138));
    head.addSysData(
                QStringLiteral("Drukats"), SysDataKind::DateTime, px(BandWidth - 300, 0, 300, 17))
            .text
            = QStringLiteral("Drukāts : ");
    head.addSysData(QStringLiteral("Lappuse"),
                    SysDataKind::PageNumber,
                    px(BandWidth - 300, 17, 300, 17))
            .text
            = QStringLiteral("Lappuse : ");
    for (Item *i : {head.item(QStringLiteral("Drukats")), head.item(QStringLiteral("Lappuse"))})
        i->alignment = Qt::AlignRight;
    const char *titles[] = {"Virsraksts1", "Virsraksts2", "Virsraksts3"};
    // Three title lines, 25 pixels high, at 30, 55 and 80, filled from Virsraksts1 to Virsraksts3
    // before printing.
    for (int t = 0; t < 3; ++t) {
        Item &label = head.addLabel(
                QLatin1String(titles[t]), {}, px(40, 30 + 25 * t, BandWidth - 80, 25));
        label.font = font(14, true, true);
        label.alignment = Qt::AlignHCenter;
    }
    head.addLabel(QStringLiteral("Filtrs1"), {}, px(0, 110, BandWidth, 20)).font = font(10);

    r.addBand(BandKind::Title, QStringLiteral("QRBand1"), mmFromPixels(8));

    Band &columns = r.addBand(BandKind::ColumnHeader, QStringLiteral("QRBand3"), mmFromPixels(56));
    Item &nr = columns.addLabel(
            QStringLiteral("NrPK"), QStringLiteral("Nr. P/K."), px(0, 4, 33, 46));
    nr.font = font(8, true);
    nr.wordWrap = true;
    columns.addShape(QStringLiteral("LineTop"), ShapeKind::HorizontalLine, px(0, 0, BandWidth, 1));
    columns.addShape(
            QStringLiteral("LineBottom"), ShapeKind::HorizontalLine, px(0, 54, BandWidth, 1));

    // The group starts with no expression. QuickRep1BeforePrint sets one, and enables the group,
    // only when subtotals are asked for.
    m_group = &r.addGroup(QStringLiteral("QRGroup1"), QString(), mmFromPixels(5));
    Band &footer
            = m_group->addFooter(QStringLiteral("QRBandGrupasBeigas"), mmFromPixels(SummaryHeight));
    footer.addLabel(QStringLiteral("Grupa"), QStringLiteral("Grupā"), px(0, 3, 36, 16)).font
            = font(7, true);
    footer.addShape(QStringLiteral("LineTop"), ShapeKind::HorizontalLine, px(0, 0, BandWidth, 1));
    footer.addShape(
            QStringLiteral("LineBottom"), ShapeKind::HorizontalLine, px(0, 21, BandWidth, 1));

    Band &detail = r.addBand(BandKind::Detail, QStringLiteral("QRBand2"), mmFromPixels(19));
    detail.addSysData(QStringLiteral("NrPK"), SysDataKind::DetailNumber, px(0, 1, 36, 17));

    Band &summary
            = r.addBand(BandKind::Summary, QStringLiteral("QRBand4"), mmFromPixels(SummaryHeight));
    summary.addLabel(QStringLiteral("Kopa"), QStringLiteral("Kopā"), px(0, 3, 36, 16)).font
            = font(10, true, true);
    summary.addShape(QStringLiteral("LineTop"), ShapeKind::HorizontalLine, px(0, 0, BandWidth, 1));
    summary.addShape(
            QStringLiteral("LineBottom"), ShapeKind::HorizontalLine, px(0, 21, BandWidth, 1));
    Band &sign = summary.addChild(QStringLiteral("QRChildBand1"), mmFromPixels(40));
    sign.addShape(QStringLiteral("LineTop"), ShapeKind::HorizontalLine, px(0, 0, BandWidth, 1));
    sign.addLabel(QStringLiteral("Paraksts1"), {}, px(40, 8, BandWidth - 80, 25)).font
            = font(14, true, true);

    // Each slot gets four items at default positions; the layout moves them for every column that
    // has a width.
    for (int i = 0; i < Slots; ++i) {
        Item &data = detail.addDbText(
                slotName("QRDBText", i), {}, px(defaultDataLeft(i), 1, i == 8 ? 29 : 30, 17));
        // An empty date comes back as the day count's zero.
        data.onPrint = [](Item &, QString &text, const QVariant &) {
            if (text == QLatin1String("30.12.1899"))
                text.clear();
        };
        Item &h = columns.addLabel(
                slotName("QRLabel", i), {}, px(i == 0 ? 39 : 87 + 32 * (i - 1), 5, 30, 46));
        h.font = font(8, true);
        h.alignment = Qt::AlignHCenter;
        h.wordWrap = true;
        Item &s = summary.addExpression(slotName("QRExpr", i), {}, px(39 + 32 * i, 3, 30, 17));
        s.alignment = Qt::AlignRight;
        s.mask = QStringLiteral("#0.00");
        Item &g = footer.addExpression(slotName("QRGrupa", i),
                                       {},
                                       px(i <= 18 ? 39 + 32 * i : 999 - 32 * (i - 19), 3, 30, 17));
        g.alignment = Qt::AlignRight;
        g.mask = QStringLiteral("#0.00");
        // resetAfterPrint restarts each group total after its footer prints, so each group shows
        // only its own sum.
        g.resetAfterPrint = true;
    }
}

Item &TKovrelPrn::dataText(int slot)
{
    // findItem is dereferenced directly, so slot must lie in 0..Slots-1, the range the constructor
    // created.
    return *QuickRep1.findItem(slotName("QRDBText", slot));
}
Item &TKovrelPrn::heading(int slot)
{
    return *QuickRep1.findItem(slotName("QRLabel", slot));
}
Item &TKovrelPrn::summary(int slot)
{
    return *QuickRep1.findItem(slotName("QRExpr", slot));
}
Item &TKovrelPrn::groupSum(int slot)
{
    return *QuickRep1.findItem(slotName("QRGrupa", slot));
}

void TKovrelPrn::resetSlots()
{
    for (int i = 0; i < Slots; ++i) {
        dataText(i).field.clear();
        dataText(i).enabled = true;
        heading(i).enabled = true;
        summary(i).enabled = true;
        summary(i).expression.clear();
        // Group totals start disabled and are enabled only for a summed column while subtotals are
        // on.
        groupSum(i).enabled = false;
        groupSum(i).expression.clear();
    }
}

void TKovrelPrn::QuickRep1BeforePrint(fb::Transaction &transaction)
{
    QuickRep1.findItem(QStringLiteral("Virsraksts1"))->text = Virsraksts1;
    QuickRep1.findItem(QStringLiteral("Virsraksts2"))->text = Virsraksts2;
    QuickRep1.findItem(QStringLiteral("Virsraksts3"))->text = Virsraksts3;
    QuickRep1.findItem(QStringLiteral("Paraksts1"))->text = Paraksts1;
    QuickRep1.findItem(QStringLiteral("Filtrs1"))->text = Filtrs1;

    if (Subtotals) {
        QString expr;
        // Checked grouping fields are joined with '+' and lose their table prefix: T.A and T.B
        // give SQLAtsk.A+SQLAtsk.B, while a name without a dot is used whole.
        for (const freereport::ListEntry &e : GroupList) {
            if (!e.checked)
                continue;
            const qsizetype dot = e.field.FIELD_NAME.indexOf(QLatin1Char('.'));
            expr += QStringLiteral("SQLAtsk.") + e.field.FIELD_NAME.mid(dot + 1) + QLatin1Char('+');
        }
        // With nothing checked the expression stays empty; otherwise the trailing '+' is removed.
        if (expr.size() > 1)
            expr.chop(1);
        m_group->expression = expr;
        m_group->enabled = true;
    } else {
        m_group->enabled = false;
    }

    SQLAtsk.clear();
    try {
        const std::unique_ptr<fb::Query> query
                = freereport::prepareStatement(transaction, ReportSql);
        fb::Query &q = *query;
        const QStringList names = freereport::resultNames(q);
        // Fields take the unique result names, so the slots and the sum expressions can refer to
        // them by name.
        for (int i = 0; i < q.fieldCount(); ++i)
            SQLAtsk.addField(names[i], tableType(q.columns()[size_t(i)]));
        for (const fb::Query &r : q.rows()) {
            QVariantList row;
            row.reserve(r.fieldCount());
            for (int i = 0; i < r.fieldCount(); ++i) {
                const QVariant v = r.field(i).value();
                // Byte-array values are stored as the field's text; other values are stored as
                // they come.
                row << (v.typeId() == QMetaType::QByteArray ? QVariant(r.field(i).asString()) : v);
            }
            SQLAtsk.appendRow(std::move(row));
        }

        resetSlots();
        // Only as many slots are used as the result, Slots and the column list all allow.
        // ColumnList entry i describes result column i.
        int n = std::min(SQLAtsk.fields().size(), qsizetype(Slots));
        n = std::min(n, int(ColumnList.size()));
        int x = 39;
        for (int i = 0; i < n; ++i) {
            const freereport::ListEntry &col = ColumnList[size_t(i)];
            const QString name = SQLAtsk.field(i).name;
            Item &data = dataText(i);
            data.field = name;
            heading(i).text = col.text;
            const int width = col.field.PixelWidth;
            // A column with no width keeps its current place and mask, and x does not advance.
            if (width <= 0)
                continue;
            // A column that would cross the band's right edge ends the layout: n becomes its
            // index, and the loop below hides it and every later slot.
            if (x + width > BandWidth) {
                n = i;
                break;
            }
            data.rect = px(x, 1, width, 17);
            data.mask.clear();
            data.alignment = Qt::AlignLeft;
            if (col.field.FIELD_TYPE == QLatin1String("N")) {
                data.alignment = Qt::AlignRight;
                data.mask = numberMask(col.field.FIELD_DEC, Decimals);
                // Each checked sum entry for this field gives the total, and with subtotals also
                // the group total, the data field's place and mask and a SUM over its result
                // column name.
                for (const freereport::ListEntry &s : SumList) {
                    if (!s.checked || s.field.FIELD_NAME != col.field.FIELD_NAME)
                        continue;
                    const QString sum = QStringLiteral("SUM(SQLAtsk.") + name + QLatin1Char(')');
                    for (Item *item : {&summary(i), &groupSum(i)}) {
                        if (item == &groupSum(i) && !Subtotals)
                            continue;
                        item->rect = px(x, 3, width, 17);
                        item->mask = data.mask;
                        item->expression = sum;
                        item->enabled = true;
                    }
                }
            } else if (col.field.FIELD_TYPE == QLatin1String("D")) {
                data.mask = QStringLiteral("dd.mm.yyyy");
            }
            heading(i).rect = px(x, 5, width, 46);
            // Columns are 4 pixels apart, so starting at 39, a 100-pixel column moves x to 143.
            x += width + 4;
        }
        // Slots past the laid-out columns print nothing; their group totals stay disabled from
        // resetSlots.
        for (int i = n; i < Slots; ++i) {
            dataText(i).field.clear();
            dataText(i).enabled = false;
            heading(i).enabled = false;
            summary(i).enabled = false;
        }
    } catch (const platform::Error &e) {
        platform::dialogs().message(
                QStringLiteral("Veidojot atkaiti Jūs esat pielauduši kļūdu !!!\n\n") + e.message());
        // What could not be laid out prints nothing.
        for (int i = 0; i < Slots; ++i)
            if (dataText(i).field.isEmpty() || SQLAtsk.fieldIndex(dataText(i).field) < 0) {
                dataText(i).field.clear();
                dataText(i).enabled = false;
                summary(i).expression.clear();
                groupSum(i).expression.clear();
            }
    }
    // Runs on both paths, so the total rows follow whichever sums survived.
    showSumRows();
}

void TKovrelPrn::showSumRows()
{
    // A row of sums prints only when something is summed in it: no "Kopā" or "Grupā" over
    // nothing. The summary band stays, with no height, for the signature below it.
    const auto showRow = [](Band &band, const QString &caption, auto slot) {
        bool summed = false;
        for (int i = 0; i < Slots; ++i) {
            Item &sum = slot(i);
            // A total stays on only if it was enabled and has an expression; summed records
            // whether any total remains.
            sum.enabled = sum.enabled && !sum.expression.isEmpty();
            summed = summed || sum.enabled;
        }
        for (const QString &name :
             {caption, QStringLiteral("LineTop"), QStringLiteral("LineBottom")})
            band.item(name)->enabled = summed;
        band.height = summed ? mmFromPixels(SummaryHeight) : 0;
    };
    showRow(*QuickRep1.band(BandKind::Summary), QStringLiteral("Kopa"), [this](int i) -> Item & {
        return summary(i);
    });
    showRow(*m_group->footer(), QStringLiteral("Grupa"), [this](int i) -> Item & {
        return groupSum(i);
    });
}

report::Document TKovrelPrn::prepare(fb::Transaction &transaction)
{
    platform::BusyCursor busy;
    // Layout errors are shown inside QuickRep1BeforePrint, so preparation goes ahead with whatever
    // could be laid out.
    QuickRep1BeforePrint(transaction);
    try {
        return QuickRep1.prepare();
    } catch (const platform::Error &e) {
        platform::dialogs().message(
                QStringLiteral("Veidojot atkaiti Jūs esat pielauduši kļūdu !!!\n\n") + e.message());
        // A failed preparation gives an empty document after its message.
        return {};
    }
}

} // namespace reports
