#pragma once

#include "platform/report/datatable.h"
#include "platform/report/document.h"
#include "platform/report/expression.h"

#include <QDateTime>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace report {

// Report geometry is in millimetres; layouts of the old kind give 96-dpi pixels.
constexpr double mmFromPixels(double px)
{
    return px * 25.4 / 96.0;
}
constexpr double pixelsFromMm(double mm)
{
    return mm * 96.0 / 25.4;
}

struct PageSetup
{
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm

    QSizeF pageSizeMm() const;
    double printableWidthMm() const;
    double printableHeightMm() const;
    QPageLayout pageLayout() const;
};

enum class ItemKind { Label, DbText, Expression, SysData, Shape };
enum class SysDataKind { DateTime, Date, Time, PageNumber, ReportTitle, DetailNumber };
enum class ShapeKind { HorizontalLine, VerticalLine, Rectangle };

struct Frame
{
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    double width = mmFromPixels(1);
    bool any() const { return top || bottom || left || right; }
    bool operator==(const Frame &) const = default;
};

class Band;
class Report;

class Item
{
public:
    Item(ItemKind kind, QString name)
        : kind(kind)
        , name(std::move(name))
    {}

    ItemKind kind;
    QString name;
    QRectF rect; // mm within the band
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    Frame frame;
    bool enabled = true;
    bool wordWrap = false;
    QString text;       // a label's caption; the text before system data
    QString field;      // data text: FIELD or DATASET.FIELD
    QString mask;       // data text, expression: "#0.00", "dd.mm.yyyy"
    QString expression; // expression item
    // Sums of an item in a group footer start again after the footer; elsewhere only when
    // this is set or a handler calls reset().
    bool resetAfterPrint = false;
    SysDataKind sysData = SysDataKind::DateTime;
    ShapeKind shape = ShapeKind::HorizontalLine;

    // Before the item prints: may replace its text. value is the raw value (data texts and
    // expressions; a label's caption).
    std::function<void(Item &item, QString &text, const QVariant &value)> onPrint;

    void reset() { m_compiled.reset(); }
    QVariant value() const; // an expression's current value (its sums so far)

private:
    friend class Report;
    friend class Engine;
    Expression m_compiled;
    int m_field = -1;
    const Report *m_report = nullptr;
    int m_fontCache = -1;
    QFont m_fontCached;
};

class Band
{
public:
    Band(BandKind kind, QString name, double height)
        : kind(kind)
        , name(std::move(name))
        , height(height)
    {}

    BandKind kind;
    QString name;
    double height; // mm
    bool enabled = true;

    // May set print to false; may change the height, items, or the caller's state. At a
    // group header the current row is the group's first row.
    std::function<void(Band &band, bool &print)> beforePrint;
    // Also called for a band its beforePrint kept from printing, with printed false.
    std::function<void(Band &band, bool printed)> afterPrint;

    Item &addItem(ItemKind kind, const QString &name, const QRectF &rect);
    Item &addLabel(const QString &name, const QString &text, const QRectF &rect);
    Item &addDbText(const QString &name, const QString &field, const QRectF &rect);
    Item &addExpression(const QString &name, const QString &expression, const QRectF &rect);
    Item &addSysData(const QString &name, SysDataKind kind, const QRectF &rect);
    Item &addShape(const QString &name, ShapeKind shape, const QRectF &rect);
    Item *item(const QString &name) const;
    bool removeItem(const Item *item); // false when it is not this band's
    // Moving an item from one band to another keeps the item itself (and pointers to it).
    std::unique_ptr<Item> takeItem(const Item *item); // null when it is not this band's
    Item &adoptItem(std::unique_ptr<Item> item);
    const std::vector<std::unique_ptr<Item>> &items() const { return m_items; }

    Band &addChild(const QString &name, double height);
    Band *child() const { return m_child.get(); }

private:
    friend class Report;
    friend class Group;
    friend class Engine;
    std::vector<std::unique_ptr<Item>> m_items;
    std::unique_ptr<Band> m_child;
    const Report *m_report = nullptr;
};

class Group
{
public:
    Group(QString name, QString expression, double headerHeight)
        : name(name)
        , expression(std::move(expression))
        , header(BandKind::GroupHeader, std::move(name), headerHeight)
    {}

    QString name;
    QString expression; // a break whenever its value changes from one row to the next
    bool enabled = true;
    Band header;
    Band &addFooter(const QString &name, double height);
    Band *footer() const { return m_footer.get(); }

private:
    friend class Report;
    friend class Engine;
    std::unique_ptr<Band> m_footer;
    Expression m_compiled;
    QVariant m_last;
};

// A band report over a table of rows. Groups nest in the order they are added (the first is
// outermost); the rows are printed in the order given, never sorted.
class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    PageSetup page;
    QString title;
    bool printIfEmpty = false;
    bool pageHeaderOnFirstPage = true;
    QFont font{QStringLiteral("Arial"), 10};

    void setData(DataTable *table) { m_data = table; }
    DataTable *data() const { return m_data; }

    // The report's start handler composes and opens its data; the end handler runs after
    // the last band.
    std::function<void(Report &report)> onStart;
    std::function<void(Report &report)> onEnd;
    // The host's hook before any band prints.
    std::function<void(Band &band)> onBandBeforePrint;

    Band &addBand(BandKind kind, const QString &name, double height);
    Band *band(BandKind kind) const;
    Group &addGroup(const QString &name, const QString &expression, double headerHeight);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }
    const std::vector<std::unique_ptr<Band>> &bands() const { return m_bands; }
    Group *group(const QString &name) const;
    // Removes a band with its items: a group header takes its group (and footer) along; a
    // child's own children move up to its parent. False when the band is not this report's.
    bool removeBand(const Band *band);
    Band *findBand(const QString &name) const;
    Item *findItem(const QString &name) const;

    // Runs the report: start handler, calculated fields, bands, end handler.
    Document prepare();

    // While the report runs.
    int currentRow() const { return m_row; }
    QVariant fieldValue(const QString &name) const;
    int pageNumber() const { return m_page; }
    int detailNumber() const { return m_detailNumber; }
    QDateTime printedAt() const { return m_printedAt; }
    // A fixed time for "printed at" (tests); otherwise the time prepare() starts.
    void setPrintTime(const QDateTime &at) { m_fixedTime = at; }

    // Every band in print order of kinds, groups' headers and footers included.
    std::vector<Band *> allBands() const;

private:
    friend class Engine;
    DataTable *m_data = nullptr;
    std::vector<std::unique_ptr<Band>> m_bands;
    std::vector<std::unique_ptr<Group>> m_groups;
    int m_row = -1;
    int m_page = 0;
    int m_detailNumber = 0;
    QDateTime m_printedAt;
    QDateTime m_fixedTime;
};

} // namespace report
