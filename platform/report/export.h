#pragma once

#include "platform/report/document.h"

#include <QHash>
#include <QString>

namespace report {

enum class ExportFormat { Pdf, Rtf, Xlsx, Text };

struct PdfOptions
{
    // Family to family, applied as the PDF is written ("Arial" -> "Times New Roman").
    QHash<QString, QString> fontSubstitutions;
    int resolution = 600;
};

// "Arial:Times New Roman;Courier:DejaVu Sans Mono" as a substitution table.
QHash<QString, QString> parseFontSubstitutions(const QString &mapping);

// Each writes the whole document and returns false with a reason in error when the file
// cannot be written. PDF embeds the fonts it uses (subsets), so Latvian letters read back.
bool exportPdf(const Document &doc,
               const QString &path,
               const PdfOptions &options = {},
               QString *error = nullptr);
// Text: one line per printed row of texts, columns by position, pages separated by a form
// feed; UTF-8.
QString documentText(const Document &doc);
bool exportText(const Document &doc, const QString &path, QString *error = nullptr);
bool exportRtf(const Document &doc, const QString &path, QString *error = nullptr);
// One sheet; a row per printed line, numbers as numbers. Page headers and footers and
// column headers only from the first page.
bool exportXlsx(const Document &doc, const QString &path, QString *error = nullptr);

bool exportDocument(const Document &doc,
                    ExportFormat format,
                    const QString &path,
                    QString *error = nullptr);
// By the file name's extension; PDF when it has none of ours.
ExportFormat formatForPath(const QString &path);

} // namespace report
