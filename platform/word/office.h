#pragma once

#include <QString>
#include <QStringList>

namespace word {

// LibreOffice runs only as a child program: an argument list (never a shell), a private profile
// in a private temporary folder with macros disabled, and a time limit.
QString officeProgram(); // empty when LibreOffice is not installed
bool officeAvailable();

int officeTimeoutMs();
void setOfficeTimeoutMs(int ms);

// Converts input to output with a LibreOffice filter ("docx:MS Word 2007 XML", "pdf",
// "doc:MS Word 97"); output is replaced only when the conversion succeeded.
void convertWithOffice(const QString &input, const QString &output, const QString &filter);

// The .docx made from a legacy .doc, converted once: later calls for a file of the same path,
// size and modification time reuse it. cacheFolder empty: the user's cache folder.
QString docxFromDoc(const QString &docPath, const QString &cacheFolder = QString());

void convertToPdf(const QString &documentPath, const QString &pdfPath);
// printer empty: the default printer.
void printWithOffice(const QString &documentPath, const QString &printer = QString());

} // namespace word
