/*
 * Builds a minimal .docx package in memory and writes it with libzip; helper functions make
 * WordprocessingML fragments and read results back. DocxWriter collects parts under word/, their
 * relationships and their content-type overrides as they are added, numbering relationships from
 * one counter. write then adds document.xml (the body), styles.xml, both relationship files and
 * [Content_Types].xml, and zips every entry. The fragment functions return XML text for the body
 * or for a header or footer, while unzipAll, checkPackage and pdfText open what the code under
 * test produced.
 */
#include "tests/support/docxwriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <zip.h>

#include <vector>

namespace testsupport {

namespace {

// These namespaces are declared on the root of each part that xmlPart makes, so fragments can use
// any of these prefixes without declaring them. w14 is marked ignorable for readers that do not
// know it.
const char Namespaces[]
        = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
          R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
          R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
          R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" )"
          R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" )"
          R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
          R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" mc:Ignorable="w14")";

const char RelBase[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The content goes in as it is, unescaped, so callers pass ready XML, not text.
QByteArray xmlPart(const QString &root, const QString &content)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<")
            + root + QLatin1Char(' ') + QString::fromLatin1(Namespaces) + QLatin1Char('>') + content
            + QStringLiteral("</") + root + QLatin1Char('>'))
            .toUtf8();
}

} // namespace

// The id takes the counter's current value and moves the counter on, so ids are unique within one
// writer. The part is stored under word/, while the relationship's target stays relative to it. An
// empty type adds no Override, which suits parts covered by a Default extension such as png.
QString DocxWriter::addPart(const QString &name,
                            const QString &type,
                            const QString &relType,
                            const QByteArray &data)
{
    const QString id = QStringLiteral("rId%1").arg(m_next++);
    m_parts.insert(QStringLiteral("word/") + name, data);
    if (!type.isEmpty())
        m_overrides.append(QStringLiteral("<Override PartName=\"/word/%1\" ContentType=\"%2\"/>")
                                   .arg(name, type));
    m_rels.append(QStringLiteral("<Relationship Id=\"%1\" Type=\"%2%3\" Target=\"%4\"/>")
                          .arg(id, QString::fromLatin1(RelBase), relType, name));
    return id;
}

QString DocxWriter::addHeader(const QString &xml)
{
    // The name is made before addPart moves the counter, so a header and its id share the number:
    // with the counter at 3, the part is header3.xml with rId3.
    const QString name = QStringLiteral("header%1.xml").arg(m_next);
    return addPart(
            name,
            QStringLiteral(
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"),
            QStringLiteral("header"),
            xmlPart(QStringLiteral("w:hdr"), xml));
}

QString DocxWriter::addFooter(const QString &xml)
{
    // Numbered the same way as in addHeader.
    const QString name = QStringLiteral("footer%1.xml").arg(m_next);
    return addPart(
            name,
            QStringLiteral(
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"),
            QStringLiteral("footer"),
            xmlPart(QStringLiteral("w:ftr"), xml));
}

// No Override is added, because the package's png Default gives images their content type.
QString DocxWriter::addImage(const QByteArray &png)
{
    return addPart(QStringLiteral("media/image%1.png").arg(m_next),
                   QString(),
                   QStringLiteral("image"),
                   png);
}

QString DocxWriter::addHyperlink(const QString &url)
{
    return addExternal(QStringLiteral("hyperlink"), url);
}

// Adds only a relationship, with no part in the package. The target is escaped because it lands in
// an attribute, unlike part names in addPart.
QString DocxWriter::addExternal(const QString &relType, const QString &target, bool externalMode)
{
    const QString id = QStringLiteral("rId%1").arg(m_next++);
    m_rels.append(
            QStringLiteral("<Relationship Id=\"%1\" Type=\"%2%3\" Target=\"%4\"%5/>")
                    .arg(id,
                         QString::fromLatin1(RelBase),
                         relType,
                         escapeXml(target),
                         externalMode ? QStringLiteral(" TargetMode=\"External\"") : QString()));
    return id;
}

void DocxWriter::write(const QString &path) const
{
    // Works on copies, so the writer stays untouched and write can be called again.
    QMap<QString, QByteArray> entries = m_parts;
    QString body = m_body;
    // A body that does not end with a section gets the default one with no header or footer, so
    // the document always has page settings.
    if (!body.trimmed().endsWith(QStringLiteral("</w:sectPr>")))
        body += sectionProperties(QString(), QString());
    entries.insert(QStringLiteral("word/document.xml"),
                   xmlPart(QStringLiteral("w:document"),
                           QStringLiteral("<w:body>") + body + QStringLiteral("</w:body>")));
    entries.insert(
            QStringLiteral("word/styles.xml"),
            xmlPart(QStringLiteral("w:styles"),
                    QStringLiteral(
                            "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                            "<w:name w:val=\"Normal\"/></w:style>")
                            + m_styles));
    QStringList rels = m_rels;
    QString mainType = QStringLiteral(
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    // A macro-enabled template changes the main part's content type and adds a placeholder
    // vbaProject.bin, with its relationship under the fixed id rId2.
    if (m_macroTemplate) {
        mainType = QStringLiteral("application/vnd.ms-word.template.macroEnabledTemplate.main+xml");
        entries.insert(QStringLiteral("word/vbaProject.bin"), QByteArray("macros"));
        rels.append(QStringLiteral(
                "<Relationship Id=\"rId2\" Type=\"http://schemas.microsoft.com/office/2006/"
                "relationships/vbaProject\" Target=\"vbaProject.bin\"/>"));
    }
    // styles.xml always takes rId1, appended after the relationships already added.
    rels.append(
            QStringLiteral("<Relationship Id=\"rId1\" Type=\"%1styles\" Target=\"styles.xml\"/>")
                    .arg(QString::fromLatin1(RelBase)));
    entries.insert(
            QStringLiteral("word/_rels/document.xml.rels"),
            (QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">")
             + rels.join(QString()) + QStringLiteral("</Relationships>"))
                    .toUtf8());
    entries.insert(
            QStringLiteral("_rels/.rels"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"%1officeDocument\" "
                           "Target=\"word/document.xml\"/>"
                           "</Relationships>")
                    .arg(QString::fromLatin1(RelBase))
                    .toUtf8());
    // Defaults cover every .rels, .xml and .png entry. document.xml and styles.xml get their own
    // types, followed by the overrides of parts added with a type.
    entries.insert(
            QStringLiteral("[Content_Types].xml"),
            (QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" "
                     "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                     "<Override PartName=\"/word/document.xml\" ContentType=\"")
             + mainType
             + QStringLiteral("\"/>"
                              "<Override PartName=\"/word/styles.xml\" "
                              "ContentType=\"application/"
                              "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>")
             + m_overrides.join(QString()) + QStringLiteral("</Types>"))
                    .toUtf8());

    int error = 0;
    zip_t *archive
            = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        qFatal("cannot create %s", qPrintable(path));
    // zip_source_buffer with a zero free flag does not copy, and libzip reads the sources only in
    // zip_close, so keep holds every buffer until then.
    std::vector<QByteArray> keep;
    keep.reserve(size_t(entries.size()));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        keep.push_back(it.value());
        zip_source_t *src = zip_source_buffer(
                archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        // Entry names are UTF-8 and flagged as such.
        zip_file_add(archive, it.key().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    }
    // The archive is only written here. Failing to create or write it ends the run through qFatal.
    if (zip_close(archive) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

// Escapes <, >, & and ", so the result fits in element text and in attribute values.
QString escapeXml(const QString &text)
{
    return text.toHtmlEscaped();
}

// xml:space="preserve" keeps leading and trailing spaces in the text. The properties are wrapped
// in w:rPr only when given.
QString run(const QString &text, const QString &rPr)
{
    QString out = QStringLiteral("<w:r>");
    if (!rPr.isEmpty())
        out += QStringLiteral("<w:rPr>") + rPr + QStringLiteral("</w:rPr>");
    return out + QStringLiteral("<w:t xml:space=\"preserve\">") + escapeXml(text)
           + QStringLiteral("</w:t></w:r>");
}

QString para(const QString &content, const QString &pPr)
{
    QString out = QStringLiteral("<w:p>");
    if (!pPr.isEmpty())
        out += QStringLiteral("<w:pPr>") + pPr + QStringLiteral("</w:pPr>");
    return out + content + QStringLiteral("</w:p>");
}

QString textPara(const QString &text)
{
    return para(run(text));
}

// Cell properties go in w:tcPr only when given, and the content is placed as it is given.
QString cell(const QString &content, const QString &tcPr)
{
    QString out = QStringLiteral("<w:tc>");
    if (!tcPr.isEmpty())
        out += QStringLiteral("<w:tcPr>") + tcPr + QStringLiteral("</w:tcPr>");
    return out + content + QStringLiteral("</w:tc>");
}

QString row(const QStringList &cells)
{
    return QStringLiteral("<w:tr>") + cells.join(QString()) + QStringLiteral("</w:tr>");
}

// Every grid column gets the same fixed width, and the table's own width is automatic.
QString table(const QStringList &rows, int gridColumns)
{
    QString grid;
    for (int i = 0; i < gridColumns; ++i)
        grid += QStringLiteral("<w:gridCol w:w=\"2000\"/>");
    return QStringLiteral(
                   "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>")
           + grid + QStringLiteral("</w:tblGrid>") + rows.join(QString())
           + QStringLiteral("</w:tbl>");
}

// Makes a fixed-size inline picture. %1 is the relationship id of an image part from addImage, and
// %2 is the id used for both docPr and cNvPr.
QString inlinePicture(const QString &relId, int id)
{
    return QStringLiteral(
                   "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                   "<wp:extent cx=\"190500\" cy=\"190500\"/><wp:docPr id=\"%2\" name=\"Picture "
                   "%2\"/>"
                   "<a:graphic><a:graphicData "
                   "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                   "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%2\" "
                   "name=\"image.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
                   "<pic:blipFill><a:blip "
                   "r:embed=\"%1\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                   "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"190500\" "
                   "cy=\"190500\"/></a:xfrm>"
                   "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                   "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
            .arg(relId)
            .arg(id);
}

// Header and footer references appear only for non-empty ids, both of the default type. The page
// size and margins are fixed.
QString sectionProperties(const QString &headerRel, const QString &footerRel)
{
    QString out = QStringLiteral("<w:sectPr>");
    if (!headerRel.isEmpty())
        out += QStringLiteral("<w:headerReference w:type=\"default\" r:id=\"%1\"/>").arg(headerRel);
    if (!footerRel.isEmpty())
        out += QStringLiteral("<w:footerReference w:type=\"default\" r:id=\"%1\"/>").arg(footerRel);
    return out
           + QStringLiteral(
                   "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" "
                   "w:bottom=\"1134\" w:left=\"1701\" w:header=\"708\" w:footer=\"708\" "
                   "w:gutter=\"0\"/>"
                   "</w:sectPr>");
}

QByteArray tinyPng()
{
    // A 1x1 red PNG.
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8Dw"
                                  "HwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
}

// Reads every entry whole, sized by its stat. An archive that cannot be opened gives an empty map,
// and zip_discard closes the archive without writing.
QMap<QString, QByteArray> unzipAll(const QString &path)
{
    QMap<QString, QByteArray> out;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return out;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.insert(QString::fromUtf8(st.name), data);
    }
    zip_discard(archive);
    return out;
}

// Only .xml and .rels parts are parsed, and only for well-formedness. The first error comes back
// as "part: message", and an empty string means every such part parsed. An archive with no entries
// also reads as "not a ZIP file".
QString checkPackage(const QString &path)
{
    const QMap<QString, QByteArray> parts = unzipAll(path);
    if (parts.isEmpty())
        return QStringLiteral("not a ZIP file");
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (!it.key().endsWith(QStringLiteral(".xml"))
            && !it.key().endsWith(QStringLiteral(".rels")))
            continue;
        QXmlStreamReader reader(it.value());
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            return it.key() + QStringLiteral(": ") + reader.errorString();
    }
    return QString();
}

bool hasPdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The "-" argument sends the text to standard output. If pdftotext does not finish within a
// minute, the result is an empty string.
QString pdfText(const QString &pdfPath)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport
