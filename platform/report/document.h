#pragma once

#include "platform/report/datatable.h"

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

class QPainter;
class QPrinter;

namespace report {

enum class BandKind {
    PageHeader,
    Title,
    ColumnHeader,
    Detail,
    GroupHeader,
    GroupFooter,
    Summary,
    Child,
    PageFooter
};

// Geometry of a prepared page is in millimetres from the page's top left corner.
struct TextElement
{
    QRectF rect;
    QString text;
    int font = 0; // index into Document::fonts
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    QString item;
    QString band;
    BandKind bandKind = BandKind::Detail;
    int bandPrint = 0; // which printing of a band this came from, counted over the document
    QVariant value;    // the raw value of a data text or expression
    // The type of the field (or of the expression's value) it printed, and the mask it printed
    // by: a workbook writes number fields as numbers and date fields as dates, texts as text.
    // A date whose text a print handler changed is text.
    FieldType type = FieldType::Text;
    QString mask;
};

struct LineElement
{
    QLineF line;
    double width = 0.26;
};

struct Page
{
    QList<TextElement> texts;
    QList<LineElement> lines;

    // The page's texts as lines: texts of one height joined left to right with a blank.
    QStringList textLines() const;
};

// A prepared report: what prints, page by page. Preview, print and every export read it;
// nothing here runs the report again.
class Document
{
public:
    QPageLayout layout;
    QString title;
    QList<QFont> fonts;
    QList<Page> pages;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }

    // Every text the named item printed, in print order.
    QStringList itemTexts(const QString &item) const;
    QStringList bandTexts(const QString &band) const;
    // All pages' lines, pages separated by a form feed line.
    QString plainText() const;

    // Draws one page with its top left corner at origin (device units, dotsPerMm device
    // units to the millimetre). Family substitutions apply to the fonts as drawn.
    void renderPage(QPainter &painter,
                    int page,
                    double dotsPerMm,
                    QPointF origin = {},
                    const QHash<QString, QString> &fontSubstitutions = {}) const;
    // Prints the pages the printer asks for (all when it sets no range).
    bool print(QPrinter &printer) const;

    int fontIndex(const QFont &font);
};

} // namespace report
