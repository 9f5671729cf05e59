// Writes the invoice and invoice draft templates that ship with the program: four invoices and
// four drafts (with or without expenses, with or without a discount or advance line), Latvian,
// A4. Run by the build: corvantis-templates OUTPUT_FOLDER. The files are the same at every run.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <cstdio>
#include <vector>

namespace {

// This is the WordprocessingML namespace, bound to the w: prefix in both document.xml and
// styles.xml.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// This is the prefix for relationship types. The package and document relationships append
// officeDocument and styles to it.
const QString RelBase
        = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// Text width of an A4 page with 2 cm margins, in twentieths of a point.
constexpr int PageWidth = 11906;
// Taking 2 × 1134 off 11906 leaves 9638 of text width. All column widths and the indent below are
// worked out from TextWidth.
constexpr int PageHeight = 16838;
constexpr int Margin = 1134;
constexpr int TextWidth = PageWidth - 2 * Margin;

// toHtmlEscaped turns <, >, & and quotes into entities, so placeholders such as <NUMURS> end up as
// literal text in the document instead of breaking the XML.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Sets the formatting of one paragraph and its single run. With every field left at its default,
// the paragraph is plain, in the document's default style.
struct Style
{
    bool bold = false;
    int halfPoints = 0; // 0: the document's default size
    bool right = false;
    bool grey = false;
    // Sets extra space above the paragraph, in twentieths of a point; 0 adds none.
    int spaceBefore = 0;
};

// Builds one w:p with at most one run. Properties are written only when set, in the order the
// schema lists them: spacing before jc, and b before color before sz.
QString paragraph(const QString &text, const Style &s = {})
{
    QString pPr;
    if (s.spaceBefore)
        pPr += QStringLiteral("<w:spacing w:before=\"%1\"/>").arg(s.spaceBefore);
    if (s.right)
        pPr += QStringLiteral("<w:jc w:val=\"right\"/>");
    QString rPr;
    if (s.bold)
        rPr += QStringLiteral("<w:b/>");
    if (s.grey)
        rPr += QStringLiteral("<w:color w:val=\"808080\"/>");
    // Sizes are in half-points and are set for both normal and complex script, so 32 prints at 16
    // points.
    if (s.halfPoints)
        rPr += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(s.halfPoints);
    QString out = QStringLiteral("<w:p>");
    if (!pPr.isEmpty())
        out += QStringLiteral("<w:pPr>") + pPr + QStringLiteral("</w:pPr>");
    // Empty text gives a paragraph with no run. The body uses this as a blank line, and cellXml
    // uses it as the paragraph every cell needs.
    if (!text.isEmpty()) {
        out += QStringLiteral("<w:r>");
        if (!rPr.isEmpty())
            out += QStringLiteral("<w:rPr>") + rPr + QStringLiteral("</w:rPr>");
        // xml:space="preserve" keeps leading and trailing spaces, such as the one labelled puts
        // after each label.
        out += QStringLiteral("<w:t xml:space=\"preserve\">") + esc(text)
               + QStringLiteral("</w:t></w:r>");
    }
    return out + QStringLiteral("</w:p>");
}

// A label in bold followed by plain text, in one paragraph.
QString labelled(const QString &label, const QString &text)
{
    // Uses two runs so that only the label is bold. The space that separates label from text is
    // the last character of the bold run.
    return QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">")
           + esc(label) + QStringLiteral(" </w:t></w:r><w:r><w:t xml:space=\"preserve\">")
           + esc(text) + QStringLiteral("</w:t></w:r></w:p>");
}

// A column of a list table: its title, width, alignment and the repeat row's text.
struct Column
{
    QString title;
    int width; // 0: what the other columns leave
    bool right;
    // This is the column's text in the repeat row, before listTable adds the brackets.
    QString line;
};

// Describes one table cell. The paragraphs are ready w:p strings, joined as they are; shaded adds
// a fill and topRule adds a rule above the cell.
struct Cell
{
    QStringList paragraphs; // raw w:p elements
    bool shaded = false;
    bool topRule = false;
};

// Cell properties are written in schema order: width, then borders, then shading. A cell with no
// paragraphs still gets an empty one, because a table cell must end with a paragraph.
QString cellXml(const Cell &c, int width)
{
    QString tcPr = QStringLiteral("<w:tcW w:w=\"%1\" w:type=\"dxa\"/>").arg(width);
    if (c.topRule)
        tcPr += QStringLiteral("<w:tcBorders><w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" "
                               "w:color=\"000000\"/></w:tcBorders>");
    if (c.shaded)
        tcPr += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"E7E6E6\"/>");
    QString out = QStringLiteral("<w:tc><w:tcPr>") + tcPr + QStringLiteral("</w:tcPr>");
    out += c.paragraphs.isEmpty() ? paragraph(QString()) : c.paragraphs.join(QString());
    return out + QStringLiteral("</w:tc>");
}

// Each row's cell c takes widths[c] as its width. borders chooses thin lines on all six sides or
// none at all. indent moves the table right from the margin, and headerRow marks the first row to
// repeat at the top of each page.
QString tableXml(const QList<int> &widths,
                 const QList<QList<Cell>> &rows,
                 bool borders,
                 int indent = 0,
                 bool headerRow = false)
{
    // The table's own width is left automatic; with the fixed layout, the grid columns decide it.
    QString tblPr = QStringLiteral("<w:tblW w:w=\"0\" w:type=\"auto\"/>");
    if (indent)
        tblPr += QStringLiteral("<w:tblInd w:w=\"%1\" w:type=\"dxa\"/>").arg(indent);
    const QString line = borders ? QStringLiteral("w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
                                                  "w:color=\"808080\"")
                                 : QStringLiteral("w:val=\"nil\"");
    tblPr += QStringLiteral("<w:tblBorders>");
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        tblPr += QStringLiteral("<w:%1 %2/>").arg(QLatin1String(side), line);
    // Cell margins of 70 replace the 108 set in the default table style, which leaves more of each
    // column for text.
    tblPr += QStringLiteral("</w:tblBorders><w:tblLayout w:type=\"fixed\"/>"
                            "<w:tblCellMar><w:left w:w=\"70\" w:type=\"dxa\"/>"
                            "<w:right w:w=\"70\" w:type=\"dxa\"/></w:tblCellMar>");
    QString out
            = QStringLiteral("<w:tbl><w:tblPr>") + tblPr + QStringLiteral("</w:tblPr><w:tblGrid>");
    for (int w : widths)
        out += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(w);
    out += QStringLiteral("</w:tblGrid>");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        out += QStringLiteral("<w:tr>");
        if (headerRow && r == 0)
            out += QStringLiteral("<w:trPr><w:tblHeader/></w:trPr>");
        for (qsizetype c = 0; c < rows.at(r).size(); ++c)
            out += cellXml(rows.at(r).at(c), widths.at(c));
        out += QStringLiteral("</w:tr>");
    }
    return out + QStringLiteral("</w:tbl>");
}

// A list table: a shaded title row and the repeat row ("[" in its first cell, "]" in its last).
// The title row groups the lines by `group`, one value for all of them, so that it stands above
// the first line only and goes with the repeat row when there is none: a list without lines
// leaves no table. Totals stand in the totals below, which are there either way.
QString listTable(const QString &group, const QList<Column> &columns)
{
    int fixed = 0;
    for (const Column &c : columns)
        fixed += c.width;
    QList<int> widths;
    QList<Cell> title, line;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Column &c = columns.at(i);
        // A width-0 column gets what the fixed columns leave. In the services table 1250 + 1250 +
        // 1450 + 1450 = 5400 is fixed, so Pakalpojumi gets 9638 − 5400 = 4238. In a draft, the
        // 700-wide Darb. column cuts that to 3538.
        widths << (c.width ? c.width : TextWidth - fixed);
        // Only the first heading carries the group marker; for the services table it reads
        // GROUP<PERIODS_VARDI>Datums.
        const QString heading = i == 0 ? QStringLiteral("GROUP<%1>").arg(group) + c.title : c.title;
        // Title cells are bold and shaded and take their column's alignment, so the headings line
        // up with the data below them.
        title << Cell{{paragraph(heading, {.bold = true, .right = c.right})}, true};
        QString text = c.line;
        // The brackets enclose the whole row. With five columns, the first cell reads
        // [<ZURNALS_DATUMS> and the last reads <SUMMA_TXT>]. A one-column table gets both brackets
        // in the same cell.
        if (i == 0)
            text.prepend(QLatin1Char('['));
        if (i + 1 == columns.size())
            text.append(QLatin1Char(']'));
        line << Cell{{paragraph(text, {.right = c.right})}};
    }
    // The table has borders and no indent, and its title row is marked as a header row.
    return tableXml(widths, {title, line}, true, 0, true);
}

// Describes one file to write: its name and three switches. The switches choose the title, the
// Darb. column, the expenses table and the discount total.
struct Variant
{
    QString file;
    bool draft;
    bool expenses;
    bool discount;
};

QString body(const Variant &v)
{
    QString b;
    // The title is 16-point bold, and only the invoice title carries a number.
    b += paragraph(v.draft ? QStringLiteral("RĒĶINA PROJEKTS")
                           : QStringLiteral("RĒĶINS Nr. <NUMURS>"),
                   {.bold = true, .halfPoints = 32});
    // The label comes with the case: none for the placeholder case.
    if (v.draft)
        b += labelled(QStringLiteral("<LIETA_TXT>"), QStringLiteral("<NUMURS>"));
    b += labelled(QStringLiteral("Datums:"), QStringLiteral("<DATUMS>"));
    b += paragraph(QString());

    // Who gives and who pays: the office's details from its settings, the client's.
    const QList<Cell> parties{
            Cell{{paragraph(QStringLiteral("Pakalpojumu sniedzējs:"), {.bold = true}),
                  paragraph(QStringLiteral("<BIROJA_NOSAUKUMS>"), {.bold = true}),
                  labelled(QStringLiteral("Reģ. Nr.:"), QStringLiteral("<BIROJA_REGNR>")),
                  labelled(QStringLiteral("PVN reģ. Nr.:"), QStringLiteral("<BIROJA_PVNKODS>")),
                  labelled(QStringLiteral("Adrese:"), QStringLiteral("<BIROJA_ADRESE>")),
                  labelled(QStringLiteral("Banka:"),
                           QStringLiteral("<BIROJA_BANKA> <BIROJA_BANKAS_KODS>")),
                  labelled(QStringLiteral("Konts:"), QStringLiteral("<BIROJA_KONTS>"))}},
            Cell{{paragraph(QStringLiteral("Maksātājs:"), {.bold = true}),
                  paragraph(QStringLiteral("<KLIENTS>"), {.bold = true}),
                  labelled(QStringLiteral("Reģ. Nr.:"), QStringLiteral("<REGNR>")),
                  labelled(QStringLiteral("PVN reģ. Nr.:"), QStringLiteral("<PVNKODS>")),
                  labelled(QStringLiteral("Juridiskā adrese:"), QStringLiteral("<JURIDADRESE>"))}}};
    // The parties table is two borderless halves of the text width in one row. Taking the second
    // half as TextWidth − TextWidth / 2 makes the two add up to TextWidth even when it is odd.
    b += tableXml({TextWidth / 2, TextWidth - TextWidth / 2}, {parties}, false);
    b += paragraph(QString());

    b += paragraph(QStringLiteral("<LIGUMS_TXT> <LIGUMS_GNOS>"));
    b += labelled(QStringLiteral("<LIETA_TXT>"), QStringLiteral("<LIETA_GNOS>"));
    b += labelled(QStringLiteral("Periods:"), QStringLiteral("<PERIODS> (<PERIODS_VARDI>)"));
    b += paragraph(QString());

    // Amounts come as texts with a decimal comma, whatever the machine's locale.
    const int day = 1250, amount = 1450, duration = 1250;
    QList<Column> services{
            {QStringLiteral("Datums"), day, false, QStringLiteral("<ZURNALS_DATUMS>")},
            {QStringLiteral("Pakalpojumi"), 0, false, QStringLiteral("<TXT_REKINA>")},
            {QStringLiteral("Laiks"), duration, true, QStringLiteral("<IlgumsRekinaH>")},
            {QStringLiteral("Cena, EUR"), amount, true, QStringLiteral("<CENA_TXT>")},
            {QStringLiteral("Summa, EUR"), amount, true, QStringLiteral("<SUMMA_TXT>")}};
    // Drafts insert the Darb. column right after the date; its 700 comes out of the description
    // column's share.
    if (v.draft)
        services.insert(1, {QStringLiteral("Darb."), 700, false, QStringLiteral("<INOS>")});
    // The services table is written in every variant; the expenses table only where v.expenses is
    // set.
    b += listTable(QStringLiteral("PERIODS_VARDI"), services);

    if (v.expenses) {
        // A paragraph apart, so that the two tables never join into one.
        b += paragraph(QString());
        b += listTable(
                QStringLiteral("PERIODS2"),
                {{QStringLiteral("Datums"), day, false, QStringLiteral("<ZURNALS_DATUMS2>")},
                 {QStringLiteral("Izdevumi"), 0, false, QStringLiteral("<TXT_REKINA2>")},
                 {QStringLiteral("Daudz."), duration, true, QStringLiteral("<ILGUMS_REKINA_TXT>")},
                 {QStringLiteral("Cena, EUR"), amount, true, QStringLiteral("<CENA2_TXT>")},
                 {QStringLiteral("Summa, EUR"), amount, true, QStringLiteral("<SUMMA2_TXT>")}});
    }
    b += paragraph(QString());

    // The totals, right-aligned under the lists; the services' line also gives their hours.
    const auto totalRow = [](const QString &label, const QString &value, bool strong = false) {
        return QList<Cell>{
                Cell{{paragraph(label, {.bold = strong, .right = true})}, false, strong},
                Cell{{paragraph(value, {.bold = strong, .right = true})}, false, strong}};
    };
    QList<QList<Cell>> totals{totalRow(QStringLiteral("Pakalpojumi (<KOPA_STUNDAS>):"),
                                       QStringLiteral("<PAKALPOJUMISUMMA>"))};
    // The discount and expenses rows appear only in the variants that have them. The remaining
    // three rows are in every variant, with the amount due last.
    if (v.discount)
        totals << totalRow(QStringLiteral("<ATLAIDE_TXT>:"), QStringLiteral("<ATLAIDESUMMA_TXT>"));
    if (v.expenses)
        totals << totalRow(QStringLiteral("Izdevumi:"), QStringLiteral("<IZDEVUMISUMMA>"));
    totals << totalRow(QStringLiteral("Kopā bez PVN:"), QStringLiteral("<BEZPVNSUMMA>"))
           << totalRow(QStringLiteral("PVN:"), QStringLiteral("<PVNKOPSUMMA>"))
           << totalRow(QStringLiteral("Kopā apmaksai, EUR:"), QStringLiteral("<KOPSUMMA>"), true);
    const int labelWidth = 3400, valueWidth = 1600;
    // An indent of 9638 − 3400 − 1600 = 4638 shifts the 5000-wide totals table so that its right
    // edge meets the right margin.
    b += tableXml({labelWidth, valueWidth}, totals, false, TextWidth - labelWidth - valueWidth);

    b += paragraph(QString());
    b += labelled(QStringLiteral("Summa vārdiem:"), QStringLiteral("SumLat(<KOPSUMMA_NUM>,EUR)"));
    // Drafts and invoices differ only in this closing note. Both versions use the grey style and
    // have 200 of space above them.
    if (v.draft)
        b += paragraph(QStringLiteral("Projekts: rēķins vēl nav izrakstīts."),
                       {.grey = true, .spaceBefore = 200});
    else
        b += paragraph(QStringLiteral("Rēķins sagatavots elektroniski un ir derīgs bez paraksta."),
                       {.grey = true, .spaceBefore = 200});

    // The section properties close the body, as WordprocessingML requires. They give the A4 page
    // size and 1134 on all four margins.
    b += QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/><w:pgMar w:top=\"%3\" "
                        "w:right=\"%3\" w:bottom=\"%3\" w:left=\"%3\" w:header=\"567\" "
                        "w:footer=\"567\" w:gutter=\"0\"/></w:sectPr>")
                 .arg(PageWidth)
                 .arg(PageHeight)
                 .arg(Margin);
    return b;
}

// Prefixes the XML declaration and encodes the text as UTF-8, which is the encoding the
// declaration states.
QByteArray xml(const QString &content)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n")
            + content)
            .toUtf8();
}

// Builds the parts of one package: content types, the root relationship to word/document.xml, that
// part's relationship to styles.xml, the styles and the body. QMap keeps the entries in key order,
// so every run writes them to the archive in the same order.
QMap<QString, QByteArray> parts(const Variant &v)
{
    QMap<QString, QByteArray> p;
    p.insert(
            QStringLiteral("[Content_Types].xml"),
            xml(QStringLiteral(
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
                    "</Types>")));
    p.insert(QStringLiteral("_rels/.rels"),
             xml(QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                                "2006/relationships\"><Relationship Id=\"rId1\" "
                                "Type=\"%1officeDocument\" Target=\"word/document.xml\"/>"
                                "</Relationships>")
                         .arg(RelBase)));
    p.insert(QStringLiteral("word/_rels/document.xml.rels"),
             xml(QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                                "2006/relationships\"><Relationship Id=\"rId1\" "
                                "Type=\"%1styles\" Target=\"styles.xml\"/></Relationships>")
                         .arg(RelBase)));
    // Sets the document defaults: Arial at 20 half-points (10 points), Latvian language, no space
    // after paragraphs and line spacing of 264 in 240ths of a line.
    p.insert(QStringLiteral("word/styles.xml"),
             xml(QStringLiteral(
                         "<w:styles xmlns:w=\"%1\"><w:docDefaults><w:rPrDefault><w:rPr>"
                         "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" "
                         "w:eastAsia=\"Arial\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/>"
                         "<w:lang w:val=\"lv-LV\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
                         "<w:spacing w:after=\"0\" w:line=\"264\" w:lineRule=\"auto\"/></w:pPr>"
                         "</w:pPrDefault></w:docDefaults>"
                         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                         "<w:name w:val=\"Normal\"/></w:style>"
                         "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
                         "<w:name w:val=\"Normal Table\"/><w:tblPr><w:tblCellMar>"
                         "<w:left w:w=\"108\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
                         "</w:tblCellMar></w:tblPr></w:style></w:styles>")
                         .arg(W)));
    p.insert(QStringLiteral("word/document.xml"),
             xml(QStringLiteral("<w:document xmlns:w=\"%1\"><w:body>").arg(W) + body(v)
                 + QStringLiteral("</w:body></w:document>")));
    return p;
}

// Returns false on any failure, in which case no new archive is written.
bool write(const QString &path, const QMap<QString, QByteArray> &entries)
{
    // The old file is removed first because ZIP_EXCL makes zip_open fail when the file already
    // exists.
    QFile::remove(path);
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    // A fixed time, so that every build writes the same bytes.
    const time_t stamp = 1704067200; // 2024-01-01
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // The bytes come straight from the map's arrays. A freep of 0 leaves freeing them to the
        // map, which the caller holds until write returns.
        zip_source_t *src = zip_source_buffer(
                archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        const zip_int64_t index
                = zip_file_add(archive, it.key().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_file_set_mtime(archive, zip_uint64_t(index), stamp, 0) != 0) {
            zip_source_free(src);
            zip_discard(archive);
            return false;
        }
    }
    // The archive is only written out here, so a failing close counts as a failed write.
    return zip_close(archive) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvantis-templates OUTPUT_FOLDER\n");
        return 2;
    }
    // decodeName converts the argument from the file-system encoding.
    const QDir out(QFile::decodeName(argv[1]));
    // mkpath also succeeds for a folder that already exists.
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // These are all eight combinations of the draft, expenses and discount flags, given in that
    // order after the file name.
    const Variant variants[] = {
            {QStringLiteral("CorvantisRekins.docx"), false, true, false},
            {QStringLiteral("CorvantisRekinsArAtlaidi.docx"), false, true, true},
            {QStringLiteral("CorvantisRekinsBezIzdevumiem.docx"), false, false, false},
            {QStringLiteral("CorvantisRekinsBezIzdevumiemArAtlaidi.docx"), false, false, true},
            {QStringLiteral("CorvantisRekinaProjekts.docx"), true, true, false},
            {QStringLiteral("CorvantisRekinaProjektsArAtlaidi.docx"), true, true, true},
            {QStringLiteral("CorvantisRekinaProjektsBezIzdevumiem.docx"), true, false, false},
            {QStringLiteral("CorvantisRekinaProjektsBezIzdevumiemArAtlaidi.docx"),
             true,
             false,
             true},
    };
    // The loop stops at the first file that cannot be written; files written before it stay in the
    // folder.
    for (const Variant &v : variants) {
        if (!write(out.filePath(v.file), parts(v))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(v.file)));
            return 1;
        }
    }
    return 0;
}
