/*
 * Saves a report layout as XML and reads it back. layoutToXml writes a root element with version,
 * title and flags, then one page element, then each report band with its items and any chain of
 * child bands, then each group with a header band and an optional footer band. The Reader class
 * walks the same structure with one QXmlStreamReader, one method per element kind, and throws
 * report::Error with the current line number on anything unknown, missing or out of range. The
 * Name tables map enum values to attribute words in both directions, so writer and reader share
 * one spelling. loadLayout and layoutFromXml check the size and nesting before any parsing starts.
 */
#include "platform/report/layoutfile.h"

#include "platform/report/error.h"
#include "platform/xmllimits.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace report {

namespace {

// The same cap bounds the file size in loadLayout and the text handed to checkLimits in
// layoutFromXml.
constexpr qint64 maxLayoutBytes = 16 * 1024 * 1024; // a layout is small; refuse anything huge

// Pairs an enum value, cast to int, with the word that stands for it in the XML; each table below
// is searched linearly in both directions.
struct Name
{
    int value;
    const char *text;
};

const Name bandKinds[] = {
        {int(BandKind::PageHeader), "page-header"},
        {int(BandKind::Title), "title"},
        {int(BandKind::ColumnHeader), "column-header"},
        {int(BandKind::Detail), "detail"},
        {int(BandKind::GroupHeader), "group-header"},
        {int(BandKind::GroupFooter), "group-footer"},
        {int(BandKind::Summary), "summary"},
        {int(BandKind::Child), "child"},
        {int(BandKind::PageFooter), "page-footer"},
};
const Name itemKinds[] = {
        {int(ItemKind::Label), "label"},
        {int(ItemKind::DbText), "data-text"},
        {int(ItemKind::Expression), "expression"},
        {int(ItemKind::SysData), "system-data"},
        {int(ItemKind::Shape), "shape"},
};
const Name sysKinds[] = {
        {int(SysDataKind::DateTime), "date-time"},
        {int(SysDataKind::Date), "date"},
        {int(SysDataKind::Time), "time"},
        {int(SysDataKind::PageNumber), "page-number"},
        {int(SysDataKind::ReportTitle), "report-title"},
        {int(SysDataKind::DetailNumber), "detail-number"},
};
const Name shapeKinds[] = {
        {int(ShapeKind::HorizontalLine), "horizontal-line"},
        {int(ShapeKind::VerticalLine), "vertical-line"},
        {int(ShapeKind::Rectangle), "rectangle"},
};

// Returns an empty string when no entry has the value.
template<size_t N>
QString nameOf(const Name (&names)[N], int value)
{
    for (const Name &n : names)
        if (n.value == value)
            return QLatin1String(n.text);
    return {};
}

// Matching is exact and case-sensitive. No match throws an Error naming what was looked for and
// the text found, so one unknown kind stops the whole load.
template<size_t N>
int valueOf(const Name (&names)[N], QStringView text, const char *what)
{
    for (const Name &n : names)
        if (text == QLatin1String(n.text))
            return n.value;
    throw Error(QStringLiteral("Izkārtojumā nezināms %1 \"%2\"")
                        .arg(QLatin1String(what), text.toString()));
}

// Gives the shortest text that reads back as the same double, so sizes survive a save and load
// unchanged.
QString num(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The horizontal word is always written, with right taking precedence over center and anything
// else written as left. A vertical word is added only for vcenter or bottom, so top is the absence
// of one: AlignRight | AlignVCenter gives "right vcenter".
QString alignmentText(Qt::Alignment a)
{
    QString h = a & Qt::AlignRight     ? QStringLiteral("right")
                : a & Qt::AlignHCenter ? QStringLiteral("center")
                                       : QStringLiteral("left");
    if (a & Qt::AlignVCenter)
        h += QLatin1String(" vcenter");
    else if (a & Qt::AlignBottom)
        h += QLatin1String(" bottom");
    return h;
}

// Space-separated words are ORed together and any unknown word throws. "center bottom" gives
// AlignHCenter | AlignBottom, and an empty or missing attribute gives AlignLeft.
Qt::Alignment alignmentFrom(QStringView text)
{
    Qt::Alignment a;
    for (QStringView part : text.split(' ', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("left"))
            a |= Qt::AlignLeft;
        else if (part == QLatin1String("right"))
            a |= Qt::AlignRight;
        else if (part == QLatin1String("center"))
            a |= Qt::AlignHCenter;
        else if (part == QLatin1String("vcenter"))
            a |= Qt::AlignVCenter;
        else if (part == QLatin1String("bottom"))
            a |= Qt::AlignBottom;
        else
            throw Error(QStringLiteral("Izkārtojumā nezināms līdzinājums \"%1\"").arg(part));
    }
    return a ? a : Qt::AlignLeft;
}

// Common attributes are written for every kind, then kind-specific ones in the switch. readItem
// reads the same names, so a new item field has to be added in both places.
void writeItem(QXmlStreamWriter &w, const Item &i)
{
    w.writeStartElement(QStringLiteral("item"));
    w.writeAttribute(QStringLiteral("kind"), nameOf(itemKinds, int(i.kind)));
    w.writeAttribute(QStringLiteral("name"), i.name);
    w.writeAttribute(QStringLiteral("x"), num(i.rect.x()));
    w.writeAttribute(QStringLiteral("y"), num(i.rect.y()));
    w.writeAttribute(QStringLiteral("width"), num(i.rect.width()));
    w.writeAttribute(QStringLiteral("height"), num(i.rect.height()));
    w.writeAttribute(QStringLiteral("font"), i.font.family());
    w.writeAttribute(QStringLiteral("size"), num(i.font.pointSizeF()));
    w.writeAttribute(QStringLiteral("bold"), i.font.bold() ? "1" : "0");
    w.writeAttribute(QStringLiteral("italic"), i.font.italic() ? "1" : "0");
    w.writeAttribute(QStringLiteral("underline"), i.font.underline() ? "1" : "0");
    w.writeAttribute(QStringLiteral("align"), alignmentText(i.alignment));
    // The frame is stored as letters, one per drawn side: top and left give "tl".
    QString frame;
    if (i.frame.top)
        frame += 't';
    if (i.frame.bottom)
        frame += 'b';
    if (i.frame.left)
        frame += 'l';
    if (i.frame.right)
        frame += 'r';
    w.writeAttribute(QStringLiteral("frame"), frame);
    w.writeAttribute(QStringLiteral("frame-width"), num(i.frame.width));
    w.writeAttribute(QStringLiteral("enabled"), i.enabled ? "1" : "0");
    w.writeAttribute(QStringLiteral("word-wrap"), i.wordWrap ? "1" : "0");
    w.writeAttribute(QStringLiteral("reset-after-print"), i.resetAfterPrint ? "1" : "0");
    switch (i.kind) {
    case ItemKind::Label:
        w.writeAttribute(QStringLiteral("text"), i.text);
        break;
    case ItemKind::DbText:
        w.writeAttribute(QStringLiteral("field"), i.field);
        w.writeAttribute(QStringLiteral("mask"), i.mask);
        break;
    case ItemKind::Expression:
        w.writeAttribute(QStringLiteral("expression"), i.expression);
        w.writeAttribute(QStringLiteral("mask"), i.mask);
        break;
    case ItemKind::SysData:
        w.writeAttribute(QStringLiteral("data"), nameOf(sysKinds, int(i.sysData)));
        w.writeAttribute(QStringLiteral("text"), i.text);
        break;
    case ItemKind::Shape:
        w.writeAttribute(QStringLiteral("shape"), nameOf(shapeKinds, int(i.shape)));
        break;
    }
    w.writeEndElement();
}

// The element name depends on where the band sits: "band" at report level, "child" for a band's
// child, "header" and "footer" inside a group. The recursion writes a whole chain of child bands,
// one nested in the next.
void writeBand(QXmlStreamWriter &w, const Band &b, const char *element = "band")
{
    w.writeStartElement(QLatin1String(element));
    w.writeAttribute(QStringLiteral("kind"), nameOf(bandKinds, int(b.kind)));
    w.writeAttribute(QStringLiteral("name"), b.name);
    w.writeAttribute(QStringLiteral("height"), num(b.height));
    w.writeAttribute(QStringLiteral("enabled"), b.enabled ? "1" : "0");
    for (const auto &i : b.items())
        writeItem(w, *i);
    if (b.child())
        writeBand(w, *b.child(), "child");
    w.writeEndElement();
}

// Each read method is entered with the reader on its start element and returns once that element's
// end has been consumed. It gets there either by looping readNextStartElement, which returns false
// at the parent's end tag, or by skipCurrentElement when the element's content is not read.
class Reader
{
public:
    explicit Reader(const QByteArray &xml)
        : r(xml)
    {}

    std::unique_ptr<Report> read()
    {
        // The first start element must be the layout root, whatever else the XML holds.
        if (!r.readNextStartElement() || r.name() != QLatin1String("report-layout"))
            fail(QStringLiteral("tas nav šīs programmas atskaites izkārtojums (vecā dizainera "
                                "izkārtojumus nolasīt nevar)"));
        // Only versions from 1 up to layoutVersion are read; a file from a newer version is
        // refused rather than partly read.
        const int version = intAttr(QStringLiteral("version"));
        if (version < 1 || version > layoutVersion)
            fail(QStringLiteral("izkārtojuma versija %1 nav zināma").arg(version));
        auto report = std::make_unique<Report>();
        report->title = str(QStringLiteral("title"));
        report->printIfEmpty = flag(QStringLiteral("print-if-empty"));
        report->pageHeaderOnFirstPage = flag(QStringLiteral("page-header-on-first-page"));
        // Page, band and group elements may come in any order. A missing page leaves the report's
        // default page setup, and a second page element overwrites the first.
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("page"))
                readPage(*report);
            else if (r.name() == QLatin1String("band"))
                readReportBand(*report);
            else if (r.name() == QLatin1String("group"))
                readGroup(*report);
            else
                fail(QStringLiteral("nezināms elements %1").arg(r.name()));
        }
        // readNextStartElement also returns false on a parse error, so the error is checked here
        // to tell a broken file from a finished one.
        if (r.hasError())
            fail(r.errorString());
        return report;
    }

private:
    // Carries the reader's current line number into the message; being noreturn lets callers go on
    // without an else.
    [[noreturn]] void fail(const QString &what) const
    {
        throw Error(QStringLiteral("Atskaites izkārtojumu nevar nolasīt (%1. rinda): %2")
                            .arg(r.lineNumber())
                            .arg(what));
    }
    // A missing attribute reads as an empty string.
    QString str(const QString &name) const { return r.attributes().value(name).toString(); }
    // Only the exact text "1" is true; a missing attribute or any other value is false.
    bool flag(const QString &name) const
    {
        return r.attributes().value(name) == QLatin1String("1");
    }
    // A missing or non-integer value throws instead of becoming zero.
    int intAttr(const QString &name) const
    {
        bool ok = false;
        const int v = r.attributes().value(name).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("trūkst vai nepareizs %1").arg(name));
        return v;
    }
    // Sizes in millimetres, within what a page can hold.
    double mm(const QString &name, double low = -1000, double high = 1000) const
    {
        bool ok = false;
        const double v = r.attributes().value(name).toDouble(&ok);
        // Non-finite values are refused along with out-of-range ones; the default bounds of -1000
        // to 1000 are the ones item positions use.
        if (!ok || !std::isfinite(v) || v < low || v > high)
            fail(QStringLiteral("trūkst vai nepareizs %1").arg(name));
        return v;
    }
    // Only four page sizes are known. LastPageSize marks "none of them" and makes the load fail.
    // Margins must lie between 0 and 200, and any content inside the page element is skipped.
    void readPage(Report &report)
    {
        const QString size = str(QStringLiteral("size"));
        const QPageSize::PageSizeId id = size == QLatin1String("A4")   ? QPageSize::A4
                                         : size == QLatin1String("A3") ? QPageSize::A3
                                         : size == QLatin1String("A5") ? QPageSize::A5
                                         : size == QLatin1String("Letter")
                                                 ? QPageSize::Letter
                                                 : QPageSize::LastPageSize;
        if (id == QPageSize::LastPageSize)
            fail(QStringLiteral("nezināms lapas izmērs %1").arg(size));
        report.page.size = id;
        const QString o = str(QStringLiteral("orientation"));
        if (o != QLatin1String("portrait") && o != QLatin1String("landscape"))
            fail(QStringLiteral("nezināma lapas orientācija %1").arg(o));
        report.page.orientation
                = o == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
        report.page.margins = QMarginsF(mm(QStringLiteral("left"), 0, 200),
                                        mm(QStringLiteral("top"), 0, 200),
                                        mm(QStringLiteral("right"), 0, 200),
                                        mm(QStringLiteral("bottom"), 0, 200));
        r.skipCurrentElement();
    }
    // Used for report bands, group bands and child bands alike. A band may hold at most one child
    // element, which is read by recursing into its own content, so the depth is bounded only by
    // the nesting check done before parsing.
    void readBandContent(Band &band)
    {
        band.enabled = flag(QStringLiteral("enabled"));
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("item")) {
                readItem(band);
            } else if (r.name() == QLatin1String("child")) {
                if (band.child())
                    fail(QStringLiteral("joslai var būt tikai viena pakārtotā josla"));
                Band &child = band.addChild(str(QStringLiteral("name")),
                                            mm(QStringLiteral("height"), 0, 1000));
                readBandContent(child);
            } else {
                fail(QStringLiteral("nezināms elements %1").arg(r.name()));
            }
        }
    }
    // Group header, group footer and child kinds are refused at report level, since they only make
    // sense inside a group or another band. A kind the report already has is refused, so each
    // top-level kind appears at most once.
    void readReportBand(Report &report)
    {
        const auto kind
                = BandKind(valueOf(bandKinds, r.attributes().value("kind"), "joslas veids"));
        if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter
            || kind == BandKind::Child)
            fail(QStringLiteral("grupas josla ārpus grupas"));
        if (report.band(kind))
            fail(QStringLiteral("josla %1 atkārtojas").arg(str(QStringLiteral("kind"))));
        Band &band = report.addBand(
                kind, str(QStringLiteral("name")), mm(QStringLiteral("height"), 0, 1000));
        readBandContent(band);
    }
    // The group's name, expression and enabled flag are taken from the group element before its
    // children are read. A header has to come first, and exactly once; a footer is allowed only
    // after it, and once; any other order or element fails. The height and band names are read
    // from the header or footer element itself.
    void readGroup(Report &report)
    {
        Group *group = nullptr;
        const QString name = str(QStringLiteral("name"));
        const QString expression = str(QStringLiteral("expression"));
        const bool enabled = flag(QStringLiteral("enabled"));
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("header") && !group) {
                group = &report.addGroup(name, expression, mm(QStringLiteral("height"), 0, 1000));
                group->enabled = enabled;
                group->header.name = str(QStringLiteral("name"));
                readBandContent(group->header);
            } else if (r.name() == QLatin1String("footer") && group && !group->footer()) {
                Band &footer = group->addFooter(str(QStringLiteral("name")),
                                                mm(QStringLiteral("height"), 0, 1000));
                readBandContent(footer);
            } else {
                fail(QStringLiteral("nepareiza grupa %1").arg(name));
            }
        }
        if (!group)
            fail(QStringLiteral("grupai %1 nav galvas joslas").arg(name));
    }
    // x and y accept -1000 to 1000, width and height 0 to 2000, font size 1 to 500 and frame width
    // 0 to 20. The kind-specific attributes mirror the switch in writeItem, and the item element
    // is then skipped to its end.
    void readItem(Band &band)
    {
        const auto kind
                = ItemKind(valueOf(itemKinds, r.attributes().value("kind"), "elementa veids"));
        const QRectF rect(mm(QStringLiteral("x")),
                          mm(QStringLiteral("y")),
                          mm(QStringLiteral("width"), 0, 2000),
                          mm(QStringLiteral("height"), 0, 2000));
        Item &i = band.addItem(kind, str(QStringLiteral("name")), rect);
        i.font = QFont(str(QStringLiteral("font")));
        i.font.setPointSizeF(mm(QStringLiteral("size"), 1, 500));
        i.font.setBold(flag(QStringLiteral("bold")));
        i.font.setItalic(flag(QStringLiteral("italic")));
        i.font.setUnderline(flag(QStringLiteral("underline")));
        i.alignment = alignmentFrom(r.attributes().value("align"));
        const QString frame = str(QStringLiteral("frame"));
        // Each side is drawn when its letter appears anywhere in the attribute; other letters are
        // ignored.
        i.frame.top = frame.contains('t');
        i.frame.bottom = frame.contains('b');
        i.frame.left = frame.contains('l');
        i.frame.right = frame.contains('r');
        i.frame.width = mm(QStringLiteral("frame-width"), 0, 20);
        i.enabled = flag(QStringLiteral("enabled"));
        i.wordWrap = flag(QStringLiteral("word-wrap"));
        i.resetAfterPrint = flag(QStringLiteral("reset-after-print"));
        switch (kind) {
        case ItemKind::Label:
            i.text = str(QStringLiteral("text"));
            break;
        case ItemKind::DbText:
            i.field = str(QStringLiteral("field"));
            i.mask = str(QStringLiteral("mask"));
            break;
        case ItemKind::Expression:
            i.expression = str(QStringLiteral("expression"));
            i.mask = str(QStringLiteral("mask"));
            break;
        case ItemKind::SysData:
            i.sysData
                    = SysDataKind(valueOf(sysKinds, r.attributes().value("data"), "sistēmas dati"));
            i.text = str(QStringLiteral("text"));
            break;
        case ItemKind::Shape:
            i.shape = ShapeKind(
                    valueOf(shapeKinds, r.attributes().value("shape"), "līnijas veids"));
            break;
        }
        r.skipCurrentElement();
    }

    QXmlStreamReader r;
};

} // namespace

// Page sizes other than A3, A5 and Letter are written as A4, so any other size comes back as A4
// when the layout is loaded. Report bands are written before groups, though the reader accepts any
// order.
QByteArray layoutToXml(const Report &report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report-layout"));
    w.writeAttribute(QStringLiteral("version"), QString::number(layoutVersion));
    w.writeAttribute(QStringLiteral("title"), report.title);
    w.writeAttribute(QStringLiteral("print-if-empty"), report.printIfEmpty ? "1" : "0");
    w.writeAttribute(QStringLiteral("page-header-on-first-page"),
                     report.pageHeaderOnFirstPage ? "1" : "0");
    w.writeStartElement(QStringLiteral("page"));
    const PageSetup &p = report.page;
    w.writeAttribute(QStringLiteral("size"),
                     p.size == QPageSize::A3       ? QStringLiteral("A3")
                     : p.size == QPageSize::A5     ? QStringLiteral("A5")
                     : p.size == QPageSize::Letter ? QStringLiteral("Letter")
                                                   : QStringLiteral("A4"));
    w.writeAttribute(QStringLiteral("orientation"),
                     p.orientation == QPageLayout::Landscape ? "landscape" : "portrait");
    w.writeAttribute(QStringLiteral("left"), num(p.margins.left()));
    w.writeAttribute(QStringLiteral("top"), num(p.margins.top()));
    w.writeAttribute(QStringLiteral("right"), num(p.margins.right()));
    w.writeAttribute(QStringLiteral("bottom"), num(p.margins.bottom()));
    w.writeEndElement();
    for (const auto &b : report.bands())
        writeBand(w, *b);
    for (const auto &g : report.groups()) {
        w.writeStartElement(QStringLiteral("group"));
        w.writeAttribute(QStringLiteral("name"), g->name);
        w.writeAttribute(QStringLiteral("expression"), g->expression);
        w.writeAttribute(QStringLiteral("enabled"), g->enabled ? "1" : "0");
        writeBand(w, g->header, "header");
        if (g->footer())
            writeBand(w, *g->footer(), "footer");
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

std::unique_ptr<Report> layoutFromXml(const QByteArray &xml)
{
    // The reader recurses into child bands: nesting is bounded before it starts.
    if (const auto reason = platform::xml::checkLimits(xml, maxLayoutBytes))
        throw Error(QStringLiteral("Atskaites izkārtojumu nevar nolasīt: %1").arg(*reason));
    // The size and nesting have passed by now, so Reader can recurse freely.
    return Reader(xml).read();
}

// QSaveFile writes to a temporary file and replaces the target only on commit. An open failure, a
// short write or a failed commit throws and leaves the existing file as it was.
void saveLayout(const Report &report, const QString &path)
{
    QSaveFile f(path);
    const QByteArray xml = layoutToXml(report);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit())
        throw Error(QStringLiteral("Nevar saglabāt %1: %2").arg(path, f.errorString()));
}

std::unique_ptr<Report> loadLayout(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Nevar atvērt %1: %2").arg(path, f.errorString()));
    // The size is checked before readAll so an oversized file is never loaded into memory; it is
    // reported as not being a layout.
    if (f.size() > maxLayoutBytes)
        throw Error(QStringLiteral("Fails %1 nav atskaites izkārtojums").arg(path));
    return layoutFromXml(f.readAll());
}

} // namespace report
