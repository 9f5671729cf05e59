/*
 * Lays out the report's bands one under another, each a caption strip above a white body whose
 * height is the band's height in millimetres times pixels per millimetre, and paints their items,
 * the grid and the selection. relayout rebuilds m_places, the strip and body rectangles that every
 * hit test (bandAt, itemAt, handleAt) and every geometry call (bandRect, itemRect, bandOf) reads,
 * so it has to run whenever bands, their heights or the zoom change. A left press picks a drag
 * mode and records the start rectangles, moves apply snapped millimetre offsets from the press
 * point, and the release moves items let go over another band into it and tells the designer of
 * the change. Arrow keys nudge or resize the selection by 1 mm, and a dropped field becomes a data
 * text item.
 */
#include "platform/report/canvas.h"

#include "platform/report/designer.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr double stripHeight = 16; // px, the band's caption above it
constexpr double leftGap = 12;     // px
constexpr double handleSize = 6;   // px
// Smallest width, height and band height in millimetres; resizing and band dragging never go below
// it, and relayout draws a lower band as this high.
constexpr double minSizeMm = 1;

// Rounds to whole millimetres, so positions and drag offsets move in 1 mm steps: 2.6 becomes 3,
// 2.4 becomes 2.
double snap(double mm)
{
    return std::round(mm);
}

} // namespace

DesignerCanvas::DesignerCanvas(ReportDesigner *designer)
    : QWidget(designer)
    , m_designer(designer)
{
    setObjectName(QStringLiteral("Audekls"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Mouse tracking lets mouseMoveEvent run with no button down, which sets the cursor over
    // handles and band edges.
    setMouseTracking(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
}

void DesignerCanvas::setZoom(double zoom)
{
    m_zoom = zoom;
    relayout();
}

double DesignerCanvas::pixelsPerMm() const
{
    return pixelsFromMm(1) * m_zoom;
}

// Bands stack from y = 8 px, each a 16 px strip, then its body, then a 6 px gap; with 4 px per mm
// and a 10 mm band the strip spans 8 to 24, the body 24 to 64, and the next strip starts at 70.
void DesignerCanvas::relayout()
{
    const Report &r = m_designer->report();
    const double ppm = pixelsPerMm();
    const double width = r.page.printableWidthMm() * ppm;
    m_places.clear();
    double y = 8;
    for (Band *b : r.allBands()) {
        BandPlace p{b, QRectF(leftGap, y, width, stripHeight), {}};
        y += stripHeight;
        p.body = QRectF(leftGap, y, width, std::max(minSizeMm, b->height) * ppm);
        y += p.body.height() + 6;
        m_places.push_back(p);
    }
    // Selections of items or bands the report no longer holds are dropped.
    m_selection.erase(std::remove_if(m_selection.begin(),
                                     m_selection.end(),
                                     [this](Item *i) { return !bandOf(i); }),
                      m_selection.end());
    // Both this check and the selection pruning above read the m_places just rebuilt, so they must
    // come after the loop.
    if (m_band && std::none_of(m_places.begin(), m_places.end(), [this](const BandPlace &p) {
            return p.band == m_band;
        }))
        m_band = nullptr;
    // Width plus the left gap on both sides; height is the last y plus a 20 px margin, so an
    // enclosing scroll area sees everything.
    setFixedSize(int(width + 2 * leftGap), int(y + 20));
    update();
}

// An unknown band gives an empty rectangle.
QRectF DesignerCanvas::bandRect(const Band *band) const
{
    for (const BandPlace &p : m_places)
        if (p.band == band)
            return p.body;
    return {};
}

// Searches every item of every laid-out band; null for an item no band holds, which is how
// relayout drops stale selections.
Band *DesignerCanvas::bandOf(const Item *item) const
{
    for (const BandPlace &p : m_places)
        for (const auto &i : p.band->items())
            if (i.get() == item)
                return p.band;
    return nullptr;
}

// Item rectangles are in millimetres from the band body's top left: an item at x = 5 mm in a body
// at left 12 px with 4 px per mm starts at 32 px.
QRectF DesignerCanvas::itemRect(const Item *item) const
{
    const Band *b = bandOf(item);
    if (!b)
        return {};
    const double ppm = pixelsPerMm();
    const QRectF body = bandRect(b);
    return QRectF(body.left() + item->rect.x() * ppm,
                  body.top() + item->rect.y() * ppm,
                  item->rect.width() * ppm,
                  item->rect.height() * ppm);
}

// Handles run clockwise from the top left: 0 top left, 1 top middle, 2 top right, 3 right middle,
// 4 bottom right, 5 bottom middle, 6 bottom left, 7 left middle; the resize code in mouseMoveEvent
// depends on this order, and handle must be 0 to 7.
QPointF DesignerCanvas::handlePoint(const Item *item, int handle) const
{
    const QRectF r = itemRect(item);
    const QPointF points[8] = {r.topLeft(),
                               QPointF(r.center().x(), r.top()),
                               r.topRight(),
                               QPointF(r.right(), r.center().y()),
                               r.bottomRight(),
                               QPointF(r.center().x(), r.bottom()),
                               r.bottomLeft(),
                               QPointF(r.left(), r.center().y())};
    return points[handle];
}

// Selecting an item always drops the band selection, as the two never coexist; with add the item
// is toggled, without it the selection is replaced, and a null item only clears.
void DesignerCanvas::select(Item *item, bool add)
{
    m_band = nullptr;
    if (!add)
        m_selection.clear();
    if (!item) {
        update();
        return;
    }
    if (add && m_selection.contains(item))
        m_selection.removeAll(item);
    else if (!m_selection.contains(item))
        m_selection << item;
    update();
}

void DesignerCanvas::selectBand(Band *band)
{
    m_selection.clear();
    m_band = band;
    update();
}

void DesignerCanvas::clearSelection()
{
    m_selection.clear();
    m_band = nullptr;
    update();
}

// Points in the gaps between bands belong to no band.
Band *DesignerCanvas::bandAt(QPointF point) const
{
    for (const BandPlace &p : m_places)
        if (p.body.contains(point) || p.strip.contains(point))
            return p.band;
    return nullptr;
}

// Bands and their items are searched back to front, and each hit box is grown by 2 px on every
// side so thin lines can be grabbed.
Item *DesignerCanvas::itemAt(QPointF point) const
{
    // The last drawn is on top.
    for (auto p = m_places.rbegin(); p != m_places.rend(); ++p) {
        const auto &items = p->band->items();
        for (auto i = items.rbegin(); i != items.rend(); ++i)
            if (itemRect(i->get()).adjusted(-2, -2, 2, 2).contains(point))
                return i->get();
    }
    return nullptr;
}

// Only the last selected item's handles are drawn and tested; each hit box is the handle square
// plus 1 px around.
int DesignerCanvas::handleAt(QPointF point) const
{
    if (m_selection.isEmpty())
        return -1;
    for (int h = 0; h < 8; ++h) {
        const QPointF c = handlePoint(m_selection.last(), h);
        if (QRectF(c.x() - handleSize / 2, c.y() - handleSize / 2, handleSize, handleSize)
                    .adjusted(-1, -1, 1, 1)
                    .contains(point))
            return h;
    }
    return -1;
}

Item *DesignerCanvas::addItemAt(Band *band, ItemKind kind, const QString &fieldOrText, QPointF mm)
{
    Report &r = m_designer->report();
    // Gives the stem with the lowest number findItem does not find: with stem1 and stem2 taken,
    // stem3.
    const auto name = [&r](const QString &stem) {
        for (int n = 1;; ++n)
            if (!r.findItem(stem + QString::number(n)))
                return stem + QString::number(n);
    };
    // New items are 30 by 5 mm at the snapped point; lines are 50 by 1 mm.
    const QRectF rect(snap(mm.x()), snap(mm.y()), 30, 5);
    Item *item = nullptr;
    switch (kind) {
    case ItemKind::Label:
        item = &band->addLabel(name(QStringLiteral("Uzraksts")),
                               fieldOrText.isEmpty() ? QStringLiteral("Uzraksts") : fieldOrText,
                               rect);
        break;
    case ItemKind::DbText:
        item = &band->addDbText(name(QStringLiteral("DatuTeksts")), fieldOrText, rect);
        break;
    case ItemKind::Expression:
        item = &band->addExpression(name(QStringLiteral("Izteiksme")), fieldOrText, rect);
        break;
    case ItemKind::SysData:
        item = &band->addSysData(name(QStringLiteral("SistemasDati")), SysDataKind::DateTime, rect);
        break;
    case ItemKind::Shape:
        item = &band->addShape(name(QStringLiteral("Linija")),
                               ShapeKind::HorizontalLine,
                               QRectF(rect.x(), rect.y(), 50, 1));
        break;
    }
    relayout();
    select(item, false);
    m_designer->changed();
    return item;
}

QString DesignerCanvas::itemText(const Item &item) const
{
    switch (item.kind) {
    case ItemKind::Label:
        return item.text;
    case ItemKind::DbText:
        return QLatin1Char('[') + item.field + QLatin1Char(']');
    case ItemKind::Expression:
        return QLatin1Char('{') + item.expression + QLatin1Char('}');
    case ItemKind::SysData: {
        // Indexed by the integer value of item.sysData, so this list has to follow that enum's
        // order.
        static const char *names[]
                = {"datums un laiks", "datums", "laiks", "lappuse", "virsraksts", "ieraksta nr."};
        return item.text + QLatin1Char('<') + QString::fromUtf8(names[int(item.sysData)])
               + QLatin1Char('>');
    }
    case ItemKind::Shape:
        return QString();
    }
    return QString();
}

void DesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double ppm = pixelsPerMm();
    for (const BandPlace &place : m_places) {
        // The strip colour shows the band selection; a group header's caption also shows the
        // group's expression.
        const bool selected = place.band == m_band;
        p.fillRect(place.strip, selected ? QColor(180, 200, 240) : QColor(225, 225, 225));
        p.setPen(Qt::black);
        QString caption = bandCaption(place.band->kind) + QStringLiteral(" (") + place.band->name
                          + QLatin1Char(')');
        for (const auto &g : m_designer->report().groups())
            if (&g->header == place.band)
                caption += QStringLiteral(": ") + g->expression;
        p.drawText(place.strip.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
        p.fillRect(place.body, Qt::white);
        // The 1 mm grid: faint dots, a line every 10 mm.
        p.setPen(QColor(235, 235, 245));
        // The lines start at 10 mm, so none is drawn on the body's left edge.
        for (double x = 10; x < place.body.width() / ppm; x += 10)
            p.drawLine(QPointF(place.body.left() + x * ppm, place.body.top()),
                       QPointF(place.body.left() + x * ppm, place.body.bottom()));
        // Dots, 1 mm down and 5 mm across, are drawn only at 3 px per mm or more, where they stay
        // apart.
        if (ppm >= 3) {
            p.setPen(QColor(200, 200, 210));
            for (double y = 0; y < place.body.height() / ppm; y += 1)
                for (double x = 0; x < place.body.width() / ppm; x += 5)
                    p.drawPoint(QPointF(place.body.left() + x * ppm, place.body.top() + y * ppm));
        }
        p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
        p.drawLine(place.body.bottomLeft(), place.body.bottomRight());

        // Clipping to the body keeps items larger than their band from painting over other bands;
        // restore lifts the clip before the selection is drawn.
        p.save();
        p.setClipRect(place.body);
        for (const auto &item : place.band->items()) {
            const QRectF r = itemRect(item.get());
            if (item->kind == ItemKind::Shape) {
                // The frame width is in millimetres, scaled by zoom, and never thinner than 1 px.
                p.setPen(QPen(Qt::black, std::max(1.0, item->frame.width * ppm)));
                switch (item->shape) {
                case ShapeKind::HorizontalLine:
                    p.drawLine(QPointF(r.left(), r.center().y()),
                               QPointF(r.right(), r.center().y()));
                    break;
                case ShapeKind::VerticalLine:
                    p.drawLine(QPointF(r.center().x(), r.top()),
                               QPointF(r.center().x(), r.bottom()));
                    break;
                case ShapeKind::Rectangle:
                    p.drawRect(r);
                    break;
                }
                continue;
            }
            p.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
            p.drawRect(r);
            QFont font = item->font;
            // Only the zoom scales the font, so text keeps its point size relative to the page.
            font.setPointSizeF(std::max(1.0, item->font.pointSizeF() * m_zoom));
            p.setFont(font);
            p.setPen(item->enabled ? Qt::black : Qt::gray);
            p.drawText(r, int(item->alignment | Qt::AlignVCenter), itemText(*item));
            p.setPen(QPen(Qt::black, 1));
            if (item->frame.top)
                p.drawLine(r.topLeft(), r.topRight());
            if (item->frame.bottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
            if (item->frame.left)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (item->frame.right)
                p.drawLine(r.topRight(), r.bottomRight());
        }
        p.restore();
    }
    // Selection outlines and handles are drawn after every band and outside any clip, so they show
    // even where an item leaves its band.
    p.setFont(font());
    for (Item *item : m_selection) {
        p.setPen(QPen(QColor(30, 90, 200), 1));
        p.drawRect(itemRect(item));
    }
    if (!m_selection.isEmpty()) {
        p.setPen(Qt::black);
        for (int h = 0; h < 8; ++h) {
            const QPointF c = handlePoint(m_selection.last(), h);
            p.fillRect(
                    QRectF(c.x() - handleSize / 2, c.y() - handleSize / 2, handleSize, handleSize),
                    QColor(30, 90, 200));
        }
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // Taking focus lets arrow keys and Delete reach keyPressEvent.
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    m_pressAt = at;
    m_dragChanged = false;
    m_drag = Drag::None;
    // The press is tested in order: handle (not with Shift), a band's bottom edge, an item, a
    // band, then empty space.
    if (const int h = handleAt(at); h >= 0 && !(event->modifiers() & Qt::ShiftModifier)) {
        m_drag = Drag::Resize;
        m_handle = h;
        // A resize acts only on the last selected item, so one start rectangle is kept.
        m_startRects = {m_selection.last()->rect};
        return;
    }
    for (const BandPlace &p : m_places) {
        // Within 3 px above or below a body's bottom edge starts a band height drag.
        if (std::abs(at.y() - p.body.bottom()) <= 3 && at.x() >= p.body.left()
            && at.x() <= p.body.right()) {
            m_drag = Drag::BandHeight;
            m_dragBand = p.band;
            selectBand(p.band);
            m_designer->showProperties();
            return;
        }
    }
    if (Item *item = itemAt(at)) {
        // Shift toggles the item and starts no drag.
        if (event->modifiers() & Qt::ShiftModifier) {
            select(item, true);
        } else {
            // Pressing an item already selected keeps the whole selection so all of it moves;
            // m_startRects follows m_selection by index.
            if (!m_selection.contains(item))
                select(item, false);
            m_drag = Drag::Move;
            m_startRects.clear();
            for (Item *i : m_selection)
                m_startRects << i->rect;
        }
        m_designer->showProperties();
        return;
    }
    if (Band *b = bandAt(at))
        selectBand(b);
    else
        clearSelection();
    m_designer->showProperties();
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (m_drag == Drag::None) {
        if (handleAt(at) >= 0)
            setCursor(Qt::SizeAllCursor);
        else if (std::any_of(m_places.begin(), m_places.end(), [at](const BandPlace &p) {
                     return std::abs(at.y() - p.body.bottom()) <= 3;
                 }))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    const double ppm = pixelsPerMm();
    // Offsets are taken from the press point and applied to the start rectangles, so rounding
    // never adds up over moves: 10 px at 4 px per mm is 2.5 mm, rounded to 3.
    const double dx = snap((at.x() - m_pressAt.x()) / ppm);
    const double dy = snap((at.y() - m_pressAt.y()) / ppm);
    if (m_drag == Drag::Move) {
        for (int n = 0; n < m_selection.size() && n < m_startRects.size(); ++n) {
            Item *i = m_selection[n];
            const Band *b = bandOf(i);
            QRectF r = m_startRects[n].translated(dx, dy);
            r.moveLeft(std::max(0.0, r.left()));
            // The outer max keeps the clamp's upper bound at least 0 when an item is taller than
            // its band; a 5 mm item in a 10 mm band may have its top from 0 to 5.
            r.moveTop(std::clamp(r.top(), 0.0, std::max(0.0, b->height - r.height())));
            i->rect = r;
        }
    } else if (m_drag == Drag::Resize) {
        // Each edge stays at least 1 mm from its opposite edge: handle 4 with dy = -10 on a 0, 0,
        // 30, 5 rectangle sets the bottom to 1.
        QRectF r = m_startRects.first();
        const int h = m_handle;
        if (h == 0 || h == 6 || h == 7)
            r.setLeft(std::min(r.left() + dx, r.right() - minSizeMm));
        if (h == 2 || h == 3 || h == 4)
            r.setRight(std::max(r.right() + dx, r.left() + minSizeMm));
        if (h == 0 || h == 1 || h == 2)
            r.setTop(std::min(r.top() + dy, r.bottom() - minSizeMm));
        if (h == 4 || h == 5 || h == 6)
            r.setBottom(std::max(r.bottom() + dy, r.top() + minSizeMm));
        m_selection.last()->rect = r;
    } else if (m_drag == Drag::BandHeight && m_dragBand) {
        // The height is the cursor's distance below the body's top in whole millimetres; relayout
        // moves every band below.
        m_dragBand->height = std::max(minSizeMm, snap((at.y() - bandRect(m_dragBand).top()) / ppm));
        relayout();
    }
    m_dragChanged = true;
    update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // A press with no movement leaves m_dragChanged false, so nothing is reported as changed.
    const bool changed = m_drag != Drag::None && m_dragChanged;
    if (m_drag == Drag::Move && changed)
        moveToBandAt(event->position());
    m_drag = Drag::None;
    m_dragBand = nullptr;
    if (changed)
        m_designer->changed();
}

// Items let go over another band go into it, at the height where they were let go.
void DesignerCanvas::moveToBandAt(QPointF at)
{
    Band *target = bandAt(at);
    if (!target)
        return;
    const double ppm = pixelsPerMm();
    const QRectF body = bandRect(target);
    for (int n = 0; n < m_selection.size() && n < m_startRects.size(); ++n) {
        Item *i = m_selection[n];
        Band *from = bandOf(i);
        if (!from || from == target)
            continue;
        const double top
                = bandRect(from).top() + m_startRects[n].top() * ppm + (at.y() - m_pressAt.y());
        i->rect.moveTop(std::clamp(snap((top - body.top()) / ppm),
                                   0.0,
                                   std::max(0.0, target->height - i->rect.height())));
        target->adoptItem(from->takeItem(i));
    }
}

// Keeps the same left and top limits as a mouse move, against each item's own band.
void DesignerCanvas::moveSelection(double dx, double dy)
{
    for (Item *i : m_selection) {
        const Band *b = bandOf(i);
        i->rect.translate(dx, dy);
        i->rect.moveLeft(std::max(0.0, i->rect.left()));
        i->rect.moveTop(
                std::clamp(i->rect.top(), 0.0, std::max(0.0, b->height - i->rect.height())));
    }
}

// The top left stays fixed; width and height never drop below 1 mm.
void DesignerCanvas::resizeSelection(double dw, double dh)
{
    for (Item *i : m_selection) {
        i->rect.setWidth(std::max(minSizeMm, i->rect.width() + dw));
        i->rect.setHeight(std::max(minSizeMm, i->rect.height() + dh));
    }
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        m_designer->deleteSelection();
        return;
    }
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        // Keys other than arrows and Delete go to QWidget so parent widgets can handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_selection.isEmpty())
        return;
    if (event->modifiers() & Qt::ShiftModifier)
        resizeSelection(dx, dy);
    else
        moveSelection(dx, dy);
    m_designer->changed();
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(fieldMimeType()))
        event->acceptProposedAction();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    // Accepting only over a band makes gaps show that no drop is allowed.
    if (event->mimeData()->hasFormat(fieldMimeType()) && bandAt(event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(fieldMimeType()))
        return;
    if (dropField(QString::fromUtf8(event->mimeData()->data(fieldMimeType())), event->position()))
        event->acceptProposedAction();
}

// The drop point becomes millimetres from the band body's top left, negatives clamped to 0;
// addItemAt snaps it. Null when the point is over no band.
Item *DesignerCanvas::dropField(const QString &field, QPointF position)
{
    Band *band = bandAt(position);
    if (!band)
        return nullptr;
    const QRectF body = bandRect(band);
    const double ppm = pixelsPerMm();
    const QPointF mm(std::max(0.0, (position.x() - body.left()) / ppm),
                     std::max(0.0, (position.y() - body.top()) / ppm));
    return addItemAt(band, ItemKind::DbText, field, mm);
}

} // namespace report
