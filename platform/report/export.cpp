/*
 * Writes a prepared Document as PDF, plain text, RTF or an xlsx workbook, each writer reading only
 * the document's pages, fonts and layout. PDF redraws every page through Document::renderPage. The
 * text, RTF and workbook writers first regroup each page's texts into rows with rowsOf, then place
 * a row's cells by their left edges. Text and RTF go through writeFile, while the PDF and workbook
 * writers open the path themselves. A failure returns false and, when the caller passed a string,
 * a reason in it.
 */
#include "platform/report/export.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace report {

namespace {

// A null pointer means the caller wants no reason.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The document's texts as rows: texts whose tops lie within half a millimetre form one row.
struct Row
{
    double top;
    QList<const TextElement *> cells; // left to right
};

QList<Row> rowsOf(const Page &page)
{
    QList<const TextElement *> sorted;
    for (const TextElement &t : page.texts)
        sorted.append(&t);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto *a, auto *b) {
        return a->rect.top() < b->rect.top();
    });
    QList<Row> rows;
    for (const TextElement *t : sorted) {
        // A row is keyed on its first text's top: tops 10.0, 10.4 and 10.8 give a row at 10.0
        // holding the first two and a row at 10.8, since 0.8 exceeds the half millimetre.
        if (rows.isEmpty() || t->rect.top() - rows.last().top > 0.5)
            rows.append(Row{t->rect.top(), {}});
        rows.last().cells.append(t);
    }
    // Each row is sorted again because the first sort ordered only by top.
    for (Row &r : rows)
        std::stable_sort(r.cells.begin(), r.cells.end(), [](auto *a, auto *b) {
            return a->rect.left() < b->rect.left();
        });
    return rows;
}

bool isPageBand(BandKind k)
{
    // Texts of these bands repeat on every page, and the workbook writer keeps them only from the
    // first.
    return k == BandKind::PageHeader || k == BandKind::PageFooter || k == BandKind::ColumnHeader;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        setError(error, f.errorString());
        return false;
    }
    return true;
}

// The lookahead demands a digit right away or after the dot, so "-" or "." alone fail; "-12.50"
// matches with "50" in group 2, while "1,234" and "12." do not match and are written as text.
const QRegularExpression &numberPattern()
{
    // "0.50" or ".50" (a mask with no whole digit); the decimals captured.
    static const QRegularExpression re(QStringLiteral("^-?(?=\\.?\\d)\\d*(\\.(\\d+))?$"));
    return re;
}

// The workbook's number format for a date printed by an old-kind mask ("dd.mm.yyyy", "hh:nn"):
// the same letters but "n" for minutes, which a workbook writes "m" after an hour.
QByteArray dateFormat(const TextElement &t)
{
    static const QRegularExpression dateLetters(QStringLiteral("[dmyhns]"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Any mask with a date letter becomes the format, lowercased: "dd.mm.yyyy hh:nn" becomes
    // "dd.mm.yyyy hh:mm".
    if (t.mask.contains(dateLetters))
        return t.mask.toLower().replace(QLatin1Char('n'), QLatin1Char('m')).toUtf8();
    // Without such a mask, a plain date and a date-time at exactly midnight both get the date-only
    // format.
    const bool time = t.value.typeId() == QMetaType::QDateTime
                      && t.value.toDateTime().time() != QTime(0, 0);
    return time ? "dd.mm.yyyy hh:mm:ss" : "dd.mm.yyyy";
}

// A date field's value, when it is one.
std::optional<lxw_datetime> dateValue(const TextElement &t)
{
    QDateTime at;
    // Only QDate and QDateTime values give a date, a plain date as its midnight; other types and
    // years outside 1900 to 9999 give nullopt, and the caller writes the printed text.
    if (t.value.typeId() == QMetaType::QDate)
        at = t.value.toDate().startOfDay();
    else if (t.value.typeId() == QMetaType::QDateTime)
        at = t.value.toDateTime();
    // A workbook counts days from 1900.
    if (!at.isValid() || at.date().year() < 1900 || at.date().year() > 9999)
        return std::nullopt;
    const QTime time = at.time();
    // Milliseconds go into the fractional seconds.
    return lxw_datetime{at.date().year(),
                        at.date().month(),
                        at.date().day(),
                        time.hour(),
                        time.minute(),
                        time.second() + time.msec() / 1000.0};
}

} // namespace

QHash<QString, QString> parseFontSubstitutions(const QString &mapping)
{
    QHash<QString, QString> out;
    for (const QString &pair : mapping.split(';', Qt::SkipEmptyParts)) {
        const qsizetype colon = pair.indexOf(':');
        // A pair with no colon, or nothing before it, is skipped; a later pair for the same family
        // replaces an earlier one.
        if (colon <= 0)
            continue;
        // Keys are lowercased to match renderPage's lookup: " Arial : Liberation Sans " gives
        // "arial" to "Liberation Sans".
        out.insert(pair.left(colon).trimmed().toLower(), pair.mid(colon + 1).trimmed());
    }
    return out;
}

bool exportPdf(const Document &doc, const QString &path, const PdfOptions &options, QString *error)
{
    // Opening the path first reports the file system's reason when it cannot be written, where a
    // failed QPainter::begin leaves only a generic message; the probe also empties an existing
    // file.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        setError(error, probe.errorString());
        return false;
    }
    probe.close();

    QPdfWriter writer(path);
    writer.setResolution(options.resolution);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Corvantis"));
    QPageLayout layout = doc.layout;
    // Without margins the PDF page's origin is the paper's corner, which the document's geometry
    // is measured from.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    writer.setPageLayout(layout);
    QHash<QString, QString> subs;
    // Keys are lowercased again, since renderPage looks families up in lowercase and the options
    // may carry them as written.
    for (auto it = options.fontSubstitutions.begin(); it != options.fontSubstitutions.end(); ++it)
        subs.insert(it.key().toLower(), it.value());

    QPainter painter;
    if (!painter.begin(&writer)) {
        setError(error, QStringLiteral("Nevar rakstīt PDF failu %1").arg(path));
        return false;
    }
    // At the default 600 dpi this is about 23.6 device units to the millimetre.
    const double dotsPerMm = options.resolution / 25.4;
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        doc.renderPage(painter, i, dotsPerMm, {}, subs);
    }
    if (!painter.end()) {
        setError(error, QStringLiteral("Nevar rakstīt PDF failu %1").arg(path));
        return false;
    }
    return true;
}

QString documentText(const Document &doc)
{
    // Each character counts as 2 mm across: a text 30 mm from the paper's edge with a 20 mm left
    // margin starts in column 5.
    constexpr double mmPerChar = 2.0;
    const double left = doc.layout.margins(QPageLayout::Millimeter).left();
    QString out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (p > 0)
            out += '\f';
        for (const Row &row : rowsOf(doc.pages[p])) {
            QString line;
            for (const TextElement *t : row.cells) {
                // Newlines become blanks so each row stays one output line.
                const QString text = QString(t->text).replace('\n', ' ');
                qsizetype col = qsizetype(std::lround((t->rect.left() - left) / mmPerChar));
                // A right-aligned text ends at its box's right edge: an edge at 40 mm over a 20 mm
                // margin ends at column 10, so a 4-character text starts at column 6.
                if (t->alignment & Qt::AlignRight)
                    col = qsizetype(std::lround((t->rect.right() - left) / mmPerChar))
                          - text.size();
                col = std::max<qsizetype>(col, 0);
                // A text that would start inside or directly after the earlier text is moved to
                // one blank past the line's end.
                if (!line.isEmpty())
                    col = std::max(col, line.size() + 1); // never run into the text before
                line += QString(col - line.size(), ' ') + text;
            }
            out += line + '\n';
        }
    }
    return out;
}

bool exportText(const Document &doc, const QString &path, QString *error)
{
    return writeFile(path, documentText(doc).toUtf8(), error);
}

namespace {

QByteArray rtfEscape(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // The three characters RTF uses as syntax get a backslash before them.
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(u);
        } else if (c == '\n') {
            out += "\\line ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

int twips(double mm)
{
    // There are 1440 twips to the inch, so 210 mm is 11906 twips.
    return int(std::lround(mm / 25.4 * 1440));
}

} // namespace

bool exportRtf(const Document &doc, const QString &path, QString *error)
{
    const QRectF paper = doc.layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = doc.layout.margins(QPageLayout::Millimeter);
    // The font table is numbered by the index into doc.fonts, which is what each text's \f refers
    // to.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1257\\deff0{\\fonttbl";
    for (int i = 0; i < doc.fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + rtfEscape(doc.fonts[i].family()) + ";}";
    out += "}\n\\paperw" + QByteArray::number(twips(paper.width())) + "\\paperh"
           + QByteArray::number(twips(paper.height())) + "\\margl"
           + QByteArray::number(twips(m.left())) + "\\margr" + QByteArray::number(twips(m.right()))
           + "\\margt" + QByteArray::number(twips(m.top())) + "\\margb"
           + QByteArray::number(twips(m.bottom()));
    if (doc.layout.orientation() == QPageLayout::Landscape)
        out += "\\landscape";
    out += '\n';
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (p > 0)
            out += "\\page\n";
        for (const Row &row : rowsOf(doc.pages[p])) {
            // A tab stop per text: left, centre or right as the text is aligned.
            out += "\\pard\\plain";
            for (const TextElement *t : row.cells) {
                // Stops are measured from the left margin. A right stop sits at the text's right
                // edge and a centre stop at its middle, so the text ends or centres there; a left
                // stop is at least 1 twip.
                const double x = t->rect.left() - m.left();
                if (t->alignment & Qt::AlignRight)
                    out += "\\tqr\\tx" + QByteArray::number(twips(x + t->rect.width()));
                else if (t->alignment & Qt::AlignHCenter)
                    out += "\\tqc\\tx" + QByteArray::number(twips(x + t->rect.width() / 2));
                else
                    out += "\\tx" + QByteArray::number(std::max(1, twips(x)));
            }
            out += ' ';
            for (const TextElement *t : row.cells) {
                const QFont &f = doc.fonts.value(t->font);
                // Each cell starts with a tab to its own stop, in the order the stops were set.
                // \fs counts half-points: 10 pt gives \fs20, and any size under 1 pt, including
                // the -1 of a font without a point size, gives 2.
                out += "\\tab{\\f" + QByteArray::number(t->font) + "\\fs"
                       + QByteArray::number(std::max(2, int(std::lround(f.pointSizeF() * 2))));
                if (f.bold())
                    out += "\\b";
                if (f.italic())
                    out += "\\i";
                out += ' ' + rtfEscape(t->text) + '}';
            }
            out += "\\par\n";
        }
    }
    out += "}\n";
    return writeFile(path, out, error);
}

bool exportXlsx(const Document &doc, const QString &path, QString *error)
{
    // Columns: every distinct left edge (to the millimetre) of the texts written.
    std::map<long, int> columns;
    // The map keeps edges in ascending order, so the columns run left to right.
    QList<QList<Row>> pages;
    for (int p = 0; p < doc.pageCount(); ++p) {
        QList<Row> rows = rowsOf(doc.pages[p]);
        // From the second page on, texts of page headers, page footers and column headers are
        // dropped, and rows left empty are removed.
        if (p > 0)
            for (Row &r : rows)
                r.cells.removeIf([](const TextElement *t) { return isPageBand(t->bandKind); });
        rows.removeIf([](const Row &r) { return r.cells.isEmpty(); });
        // Edges are rounded to whole millimetres, so texts at 20.3 and 19.8 mm share column 20.
        for (const Row &r : rows)
            for (const TextElement *t : r.cells)
                columns.emplace(std::lround(t->rect.left()), 0);
        pages.append(rows);
    }
    // Columns are numbered in edge order: edges at 20, 35 and 80 mm become columns 0, 1 and 2.
    int n = 0;
    for (auto &c : columns)
        c.second = n++;

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        setError(error, QStringLiteral("Nevar izveidot failu %1").arg(path));
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    std::map<std::pair<QByteArray, bool>, lxw_format *> formats;
    const auto format = [&](const QByteArray &numberFormat, bool bold) {
        // One format exists per number format and boldness; it is created on first use and shared
        // by every cell that needs it.
        lxw_format *&fmt = formats[{numberFormat, bold}];
        if (!fmt) {
            fmt = workbook_add_format(wb);
            if (!numberFormat.isEmpty())
                format_set_num_format(fmt, numberFormat.constData());
            if (bold)
                format_set_bold(fmt);
        }
        return fmt;
    };
    lxw_row_t excelRow = 0;
    for (const QList<Row> &rows : pages) {
        for (const Row &r : rows) {
            int lastCol = -1;
            for (const TextElement *t : r.cells) {
                int col = columns[std::lround(t->rect.left())];
                // A text landing in the same column as an earlier one in its row, or left of it,
                // moves one column right of it.
                if (col <= lastCol)
                    col = lastCol + 1;
                lastCol = col;
                const bool bold = doc.fonts.value(t->font).bold();
                // The field's type decides: a text field that looks like a number ("0042", an
                // account number) stays text. A number field writes the number it printed.
                if (t->type == FieldType::Integer || t->type == FieldType::Float) {
                    const QString text = t->text.trimmed();
                    const auto match = numberPattern().match(text);
                    if (match.hasMatch()) {
                        // The printed decimals set the cell's format: "12.50" gives "0.00", and
                        // "42" gives "0".
                        const int decimals = int(match.capturedLength(2));
                        const QByteArray num
                                = decimals > 0 ? "0." + QByteArray(decimals, '0') : QByteArray("0");
                        worksheet_write_number(
                                ws, excelRow, lxw_col_t(col), text.toDouble(), format(num, bold));
                        // Numbers whose text fails the pattern fall through and are written as
                        // printed text.
                        continue;
                    }
                } else if (t->type == FieldType::Date || t->type == FieldType::DateTime) {
                    if (std::optional<lxw_datetime> at = dateValue(*t)) {
                        worksheet_write_datetime(
                                ws, excelRow, lxw_col_t(col), &*at, format(dateFormat(*t), bold));
                        // Dates outside what dateValue accepts fall through to the text write.
                        continue;
                    }
                }
                // A workbook cell holds at most 32767 characters, so longer text is cut; only bold
                // texts get a format.
                worksheet_write_string(ws,
                                       excelRow,
                                       lxw_col_t(col),
                                       t->text.left(32767).toUtf8().constData(),
                                       bold ? format({}, true) : nullptr);
            }
            ++excelRow;
        }
    }
    // workbook_close writes the file and frees the workbook with its sheet and formats, whether it
    // succeeds or not.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        setError(error, QString::fromUtf8(lxw_strerror(rc)));
        return false;
    }
    return true;
}

bool exportDocument(const Document &doc, ExportFormat format, const QString &path, QString *error)
{
    switch (format) {
    case ExportFormat::Pdf:
        // PDF goes out with the default options: 600 dpi and no substitutions.
        return exportPdf(doc, path, {}, error);
    case ExportFormat::Rtf:
        return exportRtf(doc, path, error);
    case ExportFormat::Xlsx:
        return exportXlsx(doc, path, error);
    case ExportFormat::Text:
        return exportText(doc, path, error);
    }
    return false;
}

ExportFormat formatForPath(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("rtf"))
        return ExportFormat::Rtf;
    // "xls" also gives xlsx; any other extension, or none, gives PDF.
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xls"))
        return ExportFormat::Xlsx;
    if (ext == QLatin1String("txt"))
        return ExportFormat::Text;
    return ExportFormat::Pdf;
}

} // namespace report
