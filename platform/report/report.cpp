/*
 * Holds the report model and the engine that turns it into pages. Bands own their items, groups
 * own a header band and an optional footer, and the report owns its top-level bands and groups;
 * bands and items keep a pointer back to the report for data access. Report::prepare runs an
 * Engine, which compiles field references and expressions against the data table. It then walks
 * the rows, printing group footers and headers when group values change and a detail band for each
 * row, and it breaks the page when a band would cross the area above the page footer. Positions
 * are in millimetres, and the left and top margins are added when bands are placed.
 */
#include "platform/report/report.h"

#include "platform/report/error.h"
#include "platform/report/format.h"

#include <QFontMetricsF>

#include <algorithm>

namespace report {

QSizeF PageSetup::pageSizeMm() const
{
    // Paper size in millimetres, swapped for landscape: A4 portrait at 210×297 becomes 297×210.
    const QSizeF s = QPageSize(size).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

double PageSetup::printableWidthMm() const
{
    // 210 mm paper with 10 mm left and right margins gives 190 mm.
    return pageSizeMm().width() - margins.left() - margins.right();
}

double PageSetup::printableHeightMm() const
{
    return pageSizeMm().height() - margins.top() - margins.bottom();
}

QPageLayout PageSetup::pageLayout() const
{
    return QPageLayout(QPageSize(size), orientation, margins, QPageLayout::Millimeter);
}

QVariant Item::value() const
{
    // Without a report it evaluates with no data and row -1.
    return m_compiled.evaluate(m_report ? m_report->data() : nullptr,
                               m_report ? m_report->currentRow() : -1);
}

Item &Band::addItem(ItemKind kind, const QString &name, const QRectF &rect)
{
    auto item = std::make_unique<Item>(kind, name);
    item->rect = rect;
    // A new item takes the report font when the band is attached to a report; otherwise the item
    // keeps its own default.
    if (m_report)
        item->font = m_report->font;
    // Expressions in a group footer are reset after each print, so their totals start again for
    // each group.
    if (kind == ItemKind::Expression && this->kind == BandKind::GroupFooter)
        item->resetAfterPrint = true;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

bool Band::removeItem(const Item *item)
{
    // Matches by pointer; an item from another band returns false and nothing is deleted.
    const auto at = std::find_if(
            m_items.begin(), m_items.end(), [item](const auto &i) { return i.get() == item; });
    if (at == m_items.end())
        return false;
    m_items.erase(at);
    return true;
}

std::unique_ptr<Item> Band::takeItem(const Item *item)
{
    const auto at = std::find_if(
            m_items.begin(), m_items.end(), [item](const auto &i) { return i.get() == item; });
    if (at == m_items.end())
        return nullptr;
    // Ownership passes to the caller, for example to adoptItem on another band.
    std::unique_ptr<Item> taken = std::move(*at);
    m_items.erase(at);
    return taken;
}

Item &Band::adoptItem(std::unique_ptr<Item> item)
{
    // Unlike addItem, this sets neither the report font nor the group-footer reset flag.
    m_items.push_back(std::move(item));
    return *m_items.back();
}

Item &Band::addLabel(const QString &name, const QString &text, const QRectF &rect)
{
    Item &i = addItem(ItemKind::Label, name, rect);
    i.text = text;
    return i;
}

Item &Band::addDbText(const QString &name, const QString &field, const QRectF &rect)
{
    Item &i = addItem(ItemKind::DbText, name, rect);
    i.field = field;
    return i;
}

Item &Band::addExpression(const QString &name, const QString &expression, const QRectF &rect)
{
    Item &i = addItem(ItemKind::Expression, name, rect);
    i.expression = expression;
    return i;
}

Item &Band::addSysData(const QString &name, SysDataKind kind, const QRectF &rect)
{
    Item &i = addItem(ItemKind::SysData, name, rect);
    i.sysData = kind;
    return i;
}

Item &Band::addShape(const QString &name, ShapeKind shape, const QRectF &rect)
{
    Item &i = addItem(ItemKind::Shape, name, rect);
    i.shape = shape;
    return i;
}

Item *Band::item(const QString &name) const
{
    // Returns the first item whose name matches, ignoring case; later items with the same name
    // cannot be found this way.
    for (const auto &i : m_items)
        if (i->name.compare(name, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

Band &Band::addChild(const QString &name, double height)
{
    // Replaces any existing child, which is destroyed together with its own children.
    m_child = std::make_unique<Band>(BandKind::Child, name, height);
    m_child->m_report = m_report;
    return *m_child;
}

Band &Group::addFooter(const QString &name, double height)
{
    // Replaces any earlier footer. The report pointer comes from the group header, which addGroup
    // sets.
    m_footer = std::make_unique<Band>(BandKind::GroupFooter, name, height);
    m_footer->m_report = header.m_report;
    return *m_footer;
}

Report::Report() = default;
Report::~Report() = default;

Band &Report::addBand(BandKind kind, const QString &name, double height)
{
    // Group and child bands have their own constructors. This accepts only the top-level kinds,
    // each kind at most once.
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter || kind == BandKind::Child)
        throw Error(QStringLiteral("Grupu un pakārtotās joslas veido ar addGroup un addChild"));
    if (band(kind))
        throw Error(QStringLiteral("Josla %1 jau ir").arg(name));
    auto b = std::make_unique<Band>(kind, name, height);
    b->m_report = this;
    m_bands.push_back(std::move(b));
    return *m_bands.back();
}

Band *Report::band(BandKind kind) const
{
    for (const auto &b : m_bands)
        if (b->kind == kind)
            return b.get();
    return nullptr;
}

Group &Report::addGroup(const QString &name, const QString &expression, double headerHeight)
{
    auto g = std::make_unique<Group>(name, expression, headerHeight);
    g->header.m_report = this;
    m_groups.push_back(std::move(g));
    return *m_groups.back();
}

Group *Report::group(const QString &name) const
{
    for (const auto &g : m_groups)
        if (g->name.compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}

std::vector<Band *> Report::allBands() const
{
    // Print order: page header, title, column header, group headers outermost first, detail, group
    // footers innermost first, summary, page footer. Each band is followed by its chain of
    // children; absent bands are skipped by the null test in add.
    std::vector<Band *> out;
    auto add = [&out](Band *b) {
        for (; b; b = b->child())
            out.push_back(b);
    };
    for (BandKind k : {BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader})
        add(band(k));
    for (const auto &g : m_groups)
        add(&g->header);
    add(band(BandKind::Detail));
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        add((*it)->footer());
    add(band(BandKind::Summary));
    add(band(BandKind::PageFooter));
    return out;
}

bool Report::removeBand(const Band *band)
{
    const auto top = std::find_if(
            m_bands.begin(), m_bands.end(), [band](const auto &b) { return b.get() == band; });
    if (top != m_bands.end()) {
        m_bands.erase(top);
        return true;
    }
    for (auto g = m_groups.begin(); g != m_groups.end(); ++g) {
        // Removing a group header removes the whole group, its footer included.
        if (&(*g)->header == band) {
            m_groups.erase(g);
            return true;
        }
        if ((*g)->footer() == band) {
            (*g)->m_footer.reset();
            return true;
        }
    }
    for (Band *b : allBands()) {
        // The child is unlinked and its own child takes its place, so the chain below it survives.
        if (b->child() == band) {
            std::unique_ptr<Band> removed = std::move(b->m_child);
            b->m_child = std::move(removed->m_child);
            return true;
        }
    }
    return false;
}

Band *Report::findBand(const QString &name) const
{
    for (Band *b : allBands())
        if (b->name.compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

Item *Report::findItem(const QString &name) const
{
    for (Band *b : allBands())
        if (Item *i = b->item(name))
            return i;
    return nullptr;
}

QVariant Report::fieldValue(const QString &name) const
{
    // Throws when no data is attached.
    if (!m_data)
        throw Error(QStringLiteral("Atskaitei nav datu"));
    return m_data->value(m_row, name);
}

// One run of a report into a document.
class Engine
{
public:
    Engine(Report &r, Document &doc)
        : r(r)
        , doc(doc)
    {}

    void run();

private:
    void compile();
    void printBand(Band *band);
    void placeBand(Band &band);
    void newPage();
    void finishPage();
    QString itemText(Item &item, QVariant &value);
    double bodyLimit() const;

    Report &r;
    Document &doc;
    const DataTable *data = nullptr;
    // Expression items holding an aggregate; each printed detail row feeds them.
    std::vector<Item *> aggregates;
    // All bands in print order, taken from allBands in compile.
    std::vector<Band *> bands;
    // Vertical position in millimetres from the top of the sheet where the next band starts.
    double y = 0;
    // A page break is taken only when a body band is already on the page, so a band taller than
    // the free space still prints on a fresh page and does not break again and again.
    bool bodyOnPage = false;
    // Set while the page header, title, column header or page footer print, so they never cause a
    // break and never count as body.
    bool inPageBand = false;
    // Counts band placements across the run; each text element is stamped with the value of its
    // placement.
    int bandPrints = 0;
};

void Engine::compile()
{
    // Each run links bands and items to this report again and clears earlier compiled state, so a
    // changed model or data table is picked up.
    bands = r.allBands();
    for (Band *b : bands) {
        b->m_report = &r;
        for (const auto &i : b->items()) {
            i->m_report = &r;
            i->m_field = -1;
            i->m_compiled = Expression();
            if (i->kind == ItemKind::DbText) {
                QString name = i->field;
                // A dotted name is dataset.field. The dataset part must match the table's name,
                // ignoring case, unless the table has no name; "X.Amount" against a table named
                // "x" reads the field "Amount".
                const qsizetype dot = name.indexOf('.');
                if (dot >= 0) {
                    const QString dataset = name.left(dot);
                    name = name.mid(dot + 1);
                    if (data && !data->name().isEmpty()
                        && dataset.compare(data->name(), Qt::CaseInsensitive) != 0)
                        throw Error(QStringLiteral("%1: nav datu kopas %2").arg(i->name, dataset));
                }
                // An empty field name leaves the index at -1 and the item prints nothing. A name
                // not in the table, or no table at all, throws.
                if (!name.isEmpty()) {
                    i->m_field = data ? data->fieldIndex(name) : -1;
                    if (i->m_field < 0)
                        throw Error(QStringLiteral("%1: nav lauka %2").arg(i->name, i->field));
                }
            } else if (i->kind == ItemKind::Expression) {
                i->m_compiled = Expression::compile(i->expression, data);
                if (i->m_compiled.hasAggregate())
                    aggregates.push_back(i.get());
            }
        }
    }
    for (const auto &g : r.m_groups)
        g->m_compiled = Expression::compile(g->expression, data);
}

double Engine::bodyLimit() const
{
    // Bottom of the body area: the full sheet height, less the bottom margin and, when enabled,
    // the page footer's height.
    double limit = doc.layout.fullRect(QPageLayout::Millimeter).height() - r.page.margins.bottom();
    if (Band *f = r.band(BandKind::PageFooter); f && f->enabled)
        limit -= f->height;
    return limit;
}

void Engine::finishPage()
{
    Band *footer = r.band(BandKind::PageFooter);
    // Nothing is done without a page footer or before the first page.
    if (!footer || doc.pages.isEmpty())
        return;
    // The footer is drawn at the body limit and y is restored, so the caller's position is kept.
    const double saved = y;
    y = bodyLimit();
    inPageBand = true;
    printBand(footer);
    inPageBand = false;
    y = saved;
}

void Engine::newPage()
{
    // The previous page gets its footer before the new page starts.
    if (!doc.pages.isEmpty())
        finishPage();
    doc.pages.append(Page());
    r.m_page = int(doc.pages.size());
    y = r.page.margins.top();
    bodyOnPage = false;
    inPageBand = true;
    // The page header is skipped on page 1 unless pageHeaderOnFirstPage is set. The title prints
    // only on page 1, below any header. The column header prints on every page.
    if (r.m_page > 1 || r.pageHeaderOnFirstPage)
        printBand(r.band(BandKind::PageHeader));
    if (r.m_page == 1)
        printBand(r.band(BandKind::Title));
    printBand(r.band(BandKind::ColumnHeader));
    inPageBand = false;
}

QString Engine::itemText(Item &item, QVariant &value)
{
    switch (item.kind) {
    case ItemKind::Label:
        value = item.text;
        return item.text;
    case ItemKind::DbText: {
        // Unresolved fields print empty.
        if (item.m_field < 0)
            return {};
        value = data->value(r.m_row, item.m_field);
        // The item's own mask takes precedence over the field's display format.
        const QString &mask
                = item.mask.isEmpty() ? data->field(item.m_field).displayFormat : item.mask;
        return formatValue(value, mask);
    }
    case ItemKind::Expression:
        value = item.m_compiled.evaluate(data, r.m_row);
        return formatValue(value, item.mask);
    case ItemKind::SysData:
        switch (item.sysData) {
        case SysDataKind::DateTime:
            value = r.m_printedAt;
            // Sys data text is the item's text used as a prefix, followed by the value: "Lappuse :
            // " and page 3 give "Lappuse : 3".
            return item.text + r.m_printedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        case SysDataKind::Date:
            value = r.m_printedAt.date();
            return item.text + r.m_printedAt.toString(QStringLiteral("dd.MM.yyyy"));
        case SysDataKind::Time:
            value = r.m_printedAt.time();
            return item.text + r.m_printedAt.toString(QStringLiteral("HH:mm"));
        case SysDataKind::PageNumber:
            value = r.m_page;
            return item.text + QString::number(r.m_page);
        case SysDataKind::ReportTitle:
            value = r.title;
            return item.text + r.title;
        case SysDataKind::DetailNumber:
            value = r.m_detailNumber;
            return item.text + QString::number(r.m_detailNumber);
        }
        return {};
    case ItemKind::Shape:
        return {};
    }
    return {};
}

void Engine::placeBand(Band &band)
{
    // Items go onto the last page, each at its rectangle shifted by the left margin and the
    // current y.
    Page &page = doc.pages.last();
    const double left = r.page.margins.left();
    ++bandPrints;
    for (const auto &ip : band.items()) {
        Item &item = *ip;
        if (!item.enabled)
            continue;
        const QRectF rect = item.rect.translated(left, y);
        auto line = [&page, &item](QPointF a, QPointF b) {
            page.lines.append(LineElement{QLineF(a, b), item.frame.width});
        };
        // Shapes produce only line elements, four of them for a rectangle, and no text.
        if (item.kind == ItemKind::Shape) {
            switch (item.shape) {
            case ShapeKind::HorizontalLine:
                line({rect.left(), rect.center().y()}, {rect.right(), rect.center().y()});
                break;
            case ShapeKind::VerticalLine:
                line({rect.center().x(), rect.top()}, {rect.center().x(), rect.bottom()});
                break;
            case ShapeKind::Rectangle:
                line(rect.topLeft(), rect.topRight());
                line(rect.topRight(), rect.bottomRight());
                line(rect.bottomRight(), rect.bottomLeft());
                line(rect.bottomLeft(), rect.topLeft());
                break;
            }
            continue;
        }
        QVariant value;
        QString text = itemText(item, value);
        FieldType type = FieldType::Text;
        QString mask = item.mask;
        // The stored type and mask come from the field for db text and from the value for
        // expressions; labels and sys data stay text.
        if (item.kind == ItemKind::DbText && item.m_field >= 0) {
            const Field &field = data->field(item.m_field);
            type = field.type;
            if (mask.isEmpty())
                mask = field.displayFormat;
        } else if (item.kind == ItemKind::Expression) {
            type = valueType(value);
        }
        // onPrint may change the text and value. A date whose text it changed is then stored as
        // text, so the stored type matches what is printed.
        if (item.onPrint) {
            const QString printed = text;
            item.onPrint(item, text, value);
            if ((type == FieldType::Date || type == FieldType::DateTime) && text != printed)
                type = FieldType::Text;
        }
        // Frame lines are added before the empty-text check, so an empty field still draws its
        // borders.
        if (item.frame.top)
            line(rect.topLeft(), rect.topRight());
        if (item.frame.bottom)
            line(rect.bottomLeft(), rect.bottomRight());
        if (item.frame.left)
            line(rect.topLeft(), rect.bottomLeft());
        if (item.frame.right)
            line(rect.topRight(), rect.bottomRight());
        if (text.isEmpty())
            continue;
        // The document font index is cached per item and looked up again only when the item's font
        // has changed.
        if (item.m_fontCache < 0 || !(item.m_fontCached == item.font)) {
            item.m_fontCache = doc.fontIndex(item.font);
            item.m_fontCached = item.font;
        }
        TextElement t;
        t.rect = rect;
        t.text = std::move(text);
        t.font = item.m_fontCache;
        t.alignment = item.alignment;
        t.wordWrap = item.wordWrap;
        t.item = item.name;
        t.band = band.name;
        t.bandKind = band.kind;
        t.bandPrint = bandPrints;
        // Only data-bearing items carry a value, type and mask.
        if (item.kind == ItemKind::DbText || item.kind == ItemKind::Expression) {
            t.value = std::move(value);
            t.type = type;
            t.mask = std::move(mask);
        }
        page.texts.append(std::move(t));
    }
    // y advances by the band's height, not by the extent of its items.
    y += band.height;
}

void Engine::printBand(Band *band)
{
    if (!band || !band->enabled)
        return;
    bool print = true;
    // beforePrint can veto the band by clearing print.
    if (band->beforePrint)
        band->beforePrint(*band, print);
    if (print) {
        // Detail number and aggregates advance only for a detail band that actually prints, so a
        // vetoed row is counted nowhere.
        if (band->kind == BandKind::Detail) {
            ++r.m_detailNumber;
            for (Item *i : aggregates)
                i->m_compiled.accumulate(data, r.m_row);
        }
        if (r.onBandBeforePrint)
            r.onBandBeforePrint(*band);
        // Breaks when a body band would pass the limit; 1e-9 absorbs rounding, so a band ending
        // exactly at the limit still fits.
        if (!inPageBand && bodyOnPage && y + band->height > bodyLimit() + 1e-9)
            newPage();
        placeBand(*band);
        if (!inPageBand)
            bodyOnPage = true;
    }
    if (band->afterPrint)
        band->afterPrint(*band, print);
    for (const auto &i : band->items()) {
        // A footer's sums start again for the next group even when the footer was kept
        // from printing; otherwise they would carry one group's rows into the next.
        if (i->resetAfterPrint && (print || band->kind == BandKind::GroupFooter))
            i->reset();
    }
    // Child bands follow only a printed parent and go through the same checks, page breaks
    // included.
    if (print)
        printBand(band->child());
}

void Engine::run()
{
    // A valid fixed time replaces the clock, so repeated runs give the same output.
    r.m_printedAt = r.m_fixedTime.isValid() ? r.m_fixedTime : QDateTime::currentDateTime();
    r.m_row = -1;
    r.m_page = 0;
    r.m_detailNumber = 0;
    doc.layout = r.page.pageLayout();
    doc.title = r.title;
    if (r.onStart)
        r.onStart(r);
    // Read again because onStart may have changed the title.
    doc.title = r.title;
    data = r.m_data;
    if (r.m_data)
        r.m_data->computeCalculated();
    compile();

    // No data counts as zero rows.
    const int rows = data ? data->rowCount() : 0;
    // Without printIfEmpty, an empty run ends with no pages at all.
    if (rows == 0 && !r.printIfEmpty) {
        if (r.onEnd)
            r.onEnd(r);
        return;
    }
    newPage();

    std::vector<Group *> groups;
    // Only enabled groups take part; level 0 is the outermost.
    for (const auto &g : r.m_groups)
        if (g->enabled)
            groups.push_back(g.get());
    const int levels = int(groups.size());
    std::vector<QVariant> values(levels);

    for (int row = 0; row < rows; ++row) {
        for (int k = 0; k < levels; ++k)
            values[k] = groups[k]->m_compiled.evaluate(data, row);
        int changed = -1;
        if (row == 0) {
            // On the first row every header opens.
            changed = levels > 0 ? 0 : -1;
        } else {
            // Finds the first level whose value differs from its last value; all deeper levels
            // close and reopen with it. With groups by region then city, a new region closes the
            // city footer, then the region footer, and opens the region header, then the city
            // header.
            for (int k = 0; k < levels; ++k)
                if (values[k] != groups[k]->m_last) {
                    changed = k;
                    break;
                }
            if (changed >= 0) {
                r.m_row = row - 1; // a footer closes its group on the group's last row
                for (int k = levels - 1; k >= changed; --k)
                    printBand(groups[k]->footer());
            }
        }
        // Headers and detail see the new row.
        r.m_row = row;
        if (changed >= 0)
            for (int k = changed; k < levels; ++k) {
                groups[k]->m_last = values[k];
                printBand(&groups[k]->header);
            }
        printBand(r.band(BandKind::Detail));
    }
    if (rows > 0) {
        // After the last row, all footers close on that row, innermost first.
        r.m_row = rows - 1;
        for (int k = levels - 1; k >= 0; --k)
            printBand(groups[k]->footer());
    }
    // The summary prints even with zero rows, when printIfEmpty let the run continue.
    printBand(r.band(BandKind::Summary));
    // Gives the final page its footer.
    finishPage();
    if (r.onEnd)
        r.onEnd(r);
}

Document Report::prepare()
{
    // Each call builds a new document; run resets the report's row, page and detail counters.
    Document doc;
    Engine(*this, doc).run();
    return doc;
}

} // namespace report
