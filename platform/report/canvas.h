#pragma once

#include "platform/report/report.h"

#include <QList>
#include <QWidget>

#include <vector>

namespace report {

class ReportDesigner;

QString bandCaption(BandKind kind);
// What the field list drags: the field's name.
QString fieldMimeType();

// The designer's drawing surface: the bands one under the other at scale on a 1 mm grid.
// Click selects, Shift+click adds, a drag moves by whole millimetres, the eight handles of the
// last selected item resize it, a band's lower edge sets its height; arrows move 1 mm and
// Shift+arrows resize; Delete removes. Fields dropped from the field list become data texts.
class DesignerCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit DesignerCanvas(ReportDesigner *designer);

    void setZoom(double zoom);
    double pixelsPerMm() const;

    QList<Item *> selection() const { return m_selection; }
    void select(Item *item, bool add);
    void selectBand(Band *band);
    void clearSelection();
    Band *selectedBand() const { return m_band; }
    Band *bandOf(const Item *item) const;

    Item *addItemAt(Band *band, ItemKind kind, const QString &fieldOrText, QPointF mm);
    // A field let go at a widget position: a data text there, or nothing outside the bands.
    Item *dropField(const QString &field, QPointF position);

    // Widget positions (tests drive the mouse through these).
    QRectF bandRect(const Band *band) const;
    QRectF itemRect(const Item *item) const;
    QPointF handlePoint(const Item *item, int handle) const; // 0..7 from top left, clockwise

    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct BandPlace
    {
        Band *band;
        QRectF strip; // caption strip above the band
        QRectF body;
    };
    enum class Drag { None, Move, Resize, BandHeight };

    Band *bandAt(QPointF point) const;
    Item *itemAt(QPointF point) const;
    int handleAt(QPointF point) const;
    void moveSelection(double dx, double dy);
    void moveToBandAt(QPointF at);
    void resizeSelection(double dw, double dh);
    QString itemText(const Item &item) const;

    ReportDesigner *m_designer;
    double m_zoom = 1.0;
    std::vector<BandPlace> m_places;
    QList<Item *> m_selection;
    Band *m_band = nullptr;

    Drag m_drag = Drag::None;
    int m_handle = -1;
    Band *m_dragBand = nullptr;
    QPointF m_pressAt;
    QList<QRectF> m_startRects;
    bool m_dragChanged = false;
};

} // namespace report
