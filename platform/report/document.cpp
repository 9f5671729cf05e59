/*
 * Queries, draws and prints a prepared Document whose geometry is in millimetres. The text queries
 * walk each page's TextElements in stored order, and textLines and plainText regroup them into
 * reading lines by their top edge. renderPage converts millimetres to device units through
 * dotsPerMm and an origin. It resolves each entry of Document::fonts for the device once per call.
 * print feeds renderPage one printer page at a time, and fontIndex is how texts come to share
 * those font entries.
 */
#include "platform/report/document.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace report {

QStringList Page::textLines() const
{
    // Pointers are sorted instead of copies, and the stable sort leaves texts of equal top and
    // left in their stored order.
    QList<const TextElement *> sorted;
    sorted.reserve(texts.size());
    for (const TextElement &t : texts)
        sorted.append(&t);
    std::stable_sort(sorted.begin(), sorted.end(), [](const TextElement *a, const TextElement *b) {
        // Tops are compared to a tenth of a millimetre: 12.34 and 12.31 both round to 123 and
        // share a line, while 12.36 rounds to 124 and starts the next.
        const double ya = std::round(a->rect.top() * 10);
        const double yb = std::round(b->rect.top() * 10);
        return ya != yb ? ya < yb : a->rect.left() < b->rect.left();
    });
    QStringList lines;
    double lastY = -1;
    for (const TextElement *t : sorted) {
        const double ty = std::round(t->rect.top() * 10);
        // A new line starts whenever the rounded top changes; the texts of one line are already
        // left to right from the sort.
        if (lines.isEmpty() || ty != lastY)
            lines.append(t->text);
        else
            lines.last() += ' ' + t->text;
        lastY = ty;
    }
    return lines;
}

// Names match case-insensitively, so "total" also finds texts of an item named "TOTAL"; an unknown
// name gives an empty list.
QStringList Document::itemTexts(const QString &item) const
{
    QStringList out;
    for (const Page &p : pages)
        for (const TextElement &t : p.texts)
            if (t.item.compare(item, Qt::CaseInsensitive) == 0)
                out.append(t.text);
    return out;
}

QStringList Document::bandTexts(const QString &band) const
{
    QStringList out;
    for (const Page &p : pages)
        for (const TextElement &t : p.texts)
            if (t.band.compare(band, Qt::CaseInsensitive) == 0)
                out.append(t.text);
    return out;
}

QString Document::plainText() const
{
    QStringList out;
    for (int i = 0; i < pages.size(); ++i) {
        // The form feed is its own list entry, so after joining it stands alone on a line between
        // two pages' lines.
        if (i > 0)
            out.append(QStringLiteral("\f"));
        out += pages[i].textLines();
    }
    return out.join('\n');
}

int Document::fontIndex(const QFont &font)
{
    // Fonts match by QFont equality, so texts in one font share an entry and a single device
    // resolution in renderPage.
    const qsizetype i = fonts.indexOf(font);
    if (i >= 0)
        return int(i);
    fonts.append(font);
    return int(fonts.size()) - 1;
}

void Document::renderPage(QPainter &painter,
                          int page,
                          double dotsPerMm,
                          QPointF origin,
                          const QHash<QString, QString> &fontSubstitutions) const
{
    // A page number outside the document draws nothing.
    if (page < 0 || page >= pages.size())
        return;
    const Page &p = pages[page];
    auto map = [&](QPointF pt) {
        return origin + pt * dotsPerMm;
    };

    // Fonts resolved for this device once, with their metrics, rather than per text.
    QList<QFont> deviceFonts;
    QList<QFontMetricsF> metrics;
    deviceFonts.reserve(fonts.size());
    for (QFont f : fonts) {
        // The table is looked up by the lowercased family, so its keys must be lowercase; an
        // unlisted family keeps its own.
        const QString family = fontSubstitutions.value(f.family().toLower());
        if (!family.isEmpty())
            f.setFamily(family);
        f = QFont(f, painter.device());
        deviceFonts.append(f);
        metrics.append(QFontMetricsF(f, painter.device()));
    }

    QPen pen(Qt::black);
    for (const LineElement &l : p.lines) {
        // A line is never thinner than one device unit; the default 0.26 mm at 600 dpi (about 23.6
        // units to the millimetre) comes out about 6.1 units wide.
        pen.setWidthF(std::max(1.0, l.width * dotsPerMm));
        painter.setPen(pen);
        painter.drawLine(QLineF(map(l.line.p1()), map(l.line.p2())));
    }
    painter.setPen(Qt::black);
    int current = -1;
    for (const TextElement &t : p.texts) {
        // setFont runs only when the index changes, so a run of texts in one font sets it once.
        if (t.font != current) {
            current = t.font;
            painter.setFont(deviceFonts.value(current));
        }
        const QRectF r(map(t.rect.topLeft()), t.rect.size() * dotsPerMm);
        if (t.wordWrap) {
            painter.drawText(r, int(t.alignment) | Qt::TextWordWrap, t.text);
            continue;
        }
        // Placing the text ourselves is much faster than laying it out in a rectangle.
        const QFontMetricsF &fm = metrics[current];
        double x = r.left();
        // With both horizontal flags set, right wins. A 40-unit text in a 100-unit box starting at
        // 0 goes to 60 when right-aligned and to 30 when centred.
        if (t.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double w = fm.horizontalAdvance(t.text);
            x = t.alignment & Qt::AlignRight ? r.right() - w : r.left() + (r.width() - w) / 2;
        }
        // Top alignment is the default: the baseline sits one ascent below the box's top, and
        // vertical centring puts the font's full height in the box's middle.
        double baseline = r.top() + fm.ascent();
        if (t.alignment & Qt::AlignVCenter)
            baseline = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
        else if (t.alignment & Qt::AlignBottom)
            baseline = r.bottom() - fm.descent();
        painter.drawText(QPointF(x, baseline), t.text);
    }
}

bool Document::print(QPrinter &printer) const
{
    printer.setPageLayout(layout);
    // Full-page mode puts the painter's origin at the paper's corner, where the document's
    // millimetres are measured from.
    printer.setFullPage(true);
    printer.setDocName(title);
    // Printer pages count from 1, and a 0 means no range was chosen, so every page prints;
    // renderPage counts from 0, hence i - 1.
    int from = printer.fromPage();
    int to = printer.toPage();
    if (from <= 0 || to <= 0) {
        from = 1;
        to = pageCount();
    }
    // A range past the end is cut to the last page; an empty document, or a range starting after
    // the end, prints nothing and returns false.
    to = std::min(to, pageCount());
    if (from > to)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        renderPage(painter, i - 1, dotsPerMm);
    }
    return painter.end();
}

} // namespace report
