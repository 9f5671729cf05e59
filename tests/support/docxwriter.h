#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// Builds small .docx files for tests from WordprocessingML snippets.
class DocxWriter
{
public:
    // The content of w:body; a final w:sectPr is added unless the body ends with one.
    void setBody(const QString &xml) { m_body = xml; }
    // Header or footer parts (content of w:hdr / w:ftr); the result is the relationship id.
    QString addHeader(const QString &xml);
    QString addFooter(const QString &xml);
    QString addImage(const QByteArray &png);
    QString addHyperlink(const QString &url);
    // A relationship of the main part to something outside the package ("image", "hyperlink");
    // without externalMode, one that does not say so.
    QString addExternal(const QString &relType, const QString &target, bool externalMode = true);
    // Extra w:style elements for styles.xml.
    void addStyles(const QString &xml) { m_styles += xml; }
    // A macro-enabled template: its main part type and a macro project part.
    void setMacroTemplate(bool on) { m_macroTemplate = on; }
    void write(const QString &path) const;

private:
    QString addPart(const QString &name,
                    const QString &type,
                    const QString &relType,
                    const QByteArray &data);
    QString m_body;
    QString m_styles;
    QMap<QString, QByteArray> m_parts;
    QStringList m_overrides;
    QStringList m_rels;
    int m_next = 10;
    bool m_macroTemplate = false;
};

// Snippets.
QString escapeXml(const QString &text);
QString run(const QString &text, const QString &rPr = QString());
QString para(const QString &content, const QString &pPr = QString());
QString textPara(const QString &text);
QString cell(const QString &content, const QString &tcPr = QString());
QString row(const QStringList &cells);
QString table(const QStringList &rows, int gridColumns);
QString inlinePicture(const QString &relId, int id);
QString sectionProperties(const QString &headerRel, const QString &footerRel);

QByteArray tinyPng();

// Every part of a saved package: name -> bytes.
QMap<QString, QByteArray> unzipAll(const QString &path);
// Empty when every XML part of the package parses with namespaces (undeclared prefixes fail);
// else the first problem.
QString checkPackage(const QString &path);
// Text of a PDF through pdftotext; empty when it is missing.
QString pdfText(const QString &pdfPath);
bool hasPdfToText();

} // namespace testsupport
