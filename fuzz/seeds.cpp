// Writes the starting corpus of the fuzz targets: ordinary files, and the shapes that once
// crashed or exhausted the readers (deep nesting, parts that inflate).
#include "platform/report/layoutfile.h"
#include "platform/report/report.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <zip.h>

#include <cstdio>

namespace {

// Every document.xml seed is Doc, then body content, then DocEnd. Doc declares the w and r
// prefixes and stops just inside w:body.
const QByteArray Doc = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships\"><w:body>";
// The body always ends with an empty w:sectPr before it closes.
const QByteArray DocEnd = "<w:sectPr/></w:body></w:document>";

// A failed write is only reported on stderr. The remaining seeds are still written and main still
// returns 0.
void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Wraps in with depth copies of open and close: a depth of 2 gives open, open, in, close, close.
QByteArray nested(const QByteArray &open, const QByteArray &close, int depth, const QByteArray &in)
{
    return open.repeated(depth) + in + close.repeated(depth);
}

// A whole .docx (deflated), for the target's raw-file shape.
QByteArray docx(const QByteArray &documentXml, const QString &scratch)
{
    // Only three parts and no document relationships, unlike the package the target builds for its
    // even shape. Entries keep libzip's default compression.
    const QByteArray types
            = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
              "Extension=\"rels\" "
              "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
              "PartName=\"/word/document.xml\" ContentType=\"application/"
              "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray rels
            = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    int error = 0;
    // Each call truncates the same scratch archive and returns its bytes, so seeds do not
    // accumulate in it.
    zip_t *z = zip_open(QFile::encodeName(scratch).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Pointers avoid copying the parts, whose bytes must stay alive until zip_close reads them.
    const std::pair<const char *, const QByteArray *> entries[] = {
            {"[Content_Types].xml", &types},
            {"_rels/.rels", &rels},
            {"word/document.xml", &documentXml},
    };
    for (const auto &[name, data] : entries)
        zip_file_add(
                z, name, zip_source_buffer(z, data->constData(), zip_uint64_t(data->size()), 0), 0);
    zip_close(z);
    QFile f(scratch);
    f.open(QIODevice::ReadOnly);
    // The finished archive, read whole, becomes the seed after its shape byte.
    return f.readAll();
}

// Builds a report through the API: a page header with a label, a detail band with a database text
// and a child band holding an expression, and a group with a footer. The plain layout seed is
// therefore exactly what layoutToXml itself writes.
QByteArray sampleLayout()
{
    report::Report r;
    r.title = QStringLiteral("Bilance");
    report::Band &header = r.addBand(report::BandKind::PageHeader, QStringLiteral("h"), 10);
    header.addLabel(QStringLiteral("l"), QStringLiteral("Klients"), QRectF(0, 0, 50, 5));
    report::Band &detail = r.addBand(report::BandKind::Detail, QStringLiteral("d"), 6);
    detail.addDbText(QStringLiteral("k"), QStringLiteral("KLIENTS"), QRectF(0, 0, 80, 5));
    detail.addChild(QStringLiteral("c"), 4)
            .addExpression(QStringLiteral("s"), QStringLiteral("SUM(SUMMA)"), QRectF(0, 0, 30, 5));
    report::Group &g = r.addGroup(QStringLiteral("g"), QStringLiteral("KLIENTS"), 5);
    g.addFooter(QStringLiteral("f"), 5);
    return report::layoutToXml(r);
}

} // namespace

int main(int argc, char **argv)
{
    // Exits with 2 and usage text unless exactly two folders are given.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-seeds DOCX_FOLDER LAYOUT_FOLDER\n");
        return 2;
    }
    const QString docxDir = QString::fromLocal8Bit(argv[1]);
    const QString layoutDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(docxDir);
    QDir().mkpath(layoutDir);
    const QByteArray para = "<w:p><w:r><w:t xml:space=\"preserve\">Rēķins <A></w:t></w:r></w:p>";
    const QByteArray table
            = "<w:tbl><w:tr><w:tc>" + para + "</w:tc><w:tc>" + para + "</w:tc></w:tr></w:tbl>";
    // Even first byte: the document part itself; odd: a whole file.
    write(docxDir + "/plain", QByteArray(1, '\0') + Doc + para + table + para + DocEnd);
    // 10,000 customXml levels around one paragraph.
    write(docxDir + "/nested-customxml",
          QByteArray(1, '\0') + Doc
                  + nested("<w:customXml w:element=\"x\">", "</w:customXml>", 10000, para)
                  + DocEnd);
    // 300 nested tables, each with one row and one cell around the next.
    write(docxDir + "/nested-tables",
          QByteArray(1, '\0') + Doc
                  + nested("<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>", 300, para) + DocEnd);
    write(docxDir + "/nested-within-bound",
          QByteArray(1, '\0') + Doc
                  + nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 120, para) + DocEnd);
    const QString scratch = docxDir + "/.scratch.zip";
    // "\x01" is odd, so the target writes the rest out unchanged as a whole file.
    write(docxDir + "/file-plain", "\x01" + docx(Doc + para + table + DocEnd, scratch));
    // Each "<w:p/>" is 6 bytes: 3,000,000 of them give 18,000,000 bytes of XML, and 7,000,000 give
    // 42,000,000, both stored deflated.
    write(docxDir + "/file-many-paragraphs",
          "\x01" + docx(Doc + QByteArray("<w:p/>").repeated(3'000'000) + DocEnd, scratch));
    write(docxDir + "/file-large-part",
          "\x01" + docx(Doc + QByteArray("<w:p/>").repeated(7'000'000) + DocEnd, scratch));
    // The scratch archive sits in the corpus folder and is removed so that it is not taken as a
    // seed.
    QFile::remove(scratch);

    const QByteArray layout = sampleLayout();
    write(layoutDir + "/plain", layout);
    // A layout root with one detail band left open. Each seed below closes it.
    const QByteArray band = "<report-layout version=\"1\"><band kind=\"detail\" name=\"d\" "
                            "height=\"5\" enabled=\"1\">";
    // 20,000 nested child elements with an empty innermost one.
    write(layoutDir + "/nested-children",
          band + nested("<child name=\"c\" height=\"1\" enabled=\"1\">", "</child>", 20000, "")
                  + "</band></report-layout>");
    // 8,000 sibling label items in one band.
    write(layoutDir + "/many-items",
          band
                  + QByteArray("<item kind=\"label\" name=\"a\" x=\"0\" y=\"0\" width=\"1\" "
                               "height=\"1\" size=\"8\" align=\"left\" frame-width=\"0\"/>")
                            .repeated(8000)
                  + "</band></report-layout>");
    return 0;
}
