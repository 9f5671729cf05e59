#pragma once

#include "core/procs/boundsql.h"
#include "documents/templates/markers.h"
#include "platform/word/document.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace fb {
class Query;
}

namespace documents {

// Fills Word templates from query results and shows the result, saved as a new .docx. The
// templates themselves are never written. Each returns the saved file's path, or an empty text
// after a reported failure (a query that cannot run, LibreOffice missing for a .doc). Failures
// to open or fill a document reach the caller as platform::Error.
//
// A template's query is its SQL text with the values of its ":NAME" parameters, always bound.
// Template i is filled from queries[i] as its main query and queries[i + 1], when there is one,
// as its second query. outputPath empty: a new file in a private per-user folder, named
// documentName (made fit for a file name) or, without one, after the first template.
QString MakeDOC_List(const QStringList &templates,
                     const QList<core::BoundSql> &queries,
                     const QString &databasePath,
                     const QString &outputPath = QString(),
                     const QString &documentName = QString());
QString MakeDOC(const QString &templatePath,
                const QString &spare,
                const core::BoundSql &query,
                const QString &databasePath,
                const QString &outputPath = QString());
// Fills the template from the caller's query (its transaction and parameters set), which is
// opened here and closed at the end.
QString IBMakeDOC(const QString &templatePath,
                  const QString &spare,
                  fb::Query &query,
                  const QString &outputPath = QString());
// Prints the document on the default printer through LibreOffice; nothing is shown.
void PrintDOC(const QString &documentPath);

// The text of a fetched value: whole numbers plainly, others in general format with ".",
// dates dd.MM.yyyy (a timestamp's time only when not midnight), NULL empty, blanks trimmed.
QString templateValueText(const QVariant &value);

// Runs the select and reads every row into memory.
FetchedRows fetchAll(fb::Query &query);

// The folder that keeps the filled documents of this user (see privateFolder).
QString filledDocumentsFolder();
// A new, empty file in it: "name.docx", or "name (2).docx" and on when that is taken, the name
// made fit for a file name and cut so that the document can be saved under it.
QString newFilledDocumentPath(const QString &name);

// The expansion of one call: the document, its queries and the state the walk keeps.
class TemplateEngine
{
public:
    TemplateEngine();

    // False after "Can't create Microsoft Word object!" was shown (a .doc without
    // LibreOffice); other failures throw.
    bool OpenWordDocument(const QString &path);
    bool OpenSecondWordDocument(const QString &path);
    void AppendSecondDocument();

    void setQueries(FetchedRows *main, FetchedRows *second);
    // Paragraphs, then tables, then headers and footers of the document.
    void ProcessWordDocument(word::Document &document);
    void ExpandTemplateTables(word::Document &document);
    void ProcessHeadersFooters(word::Document &document);

    word::Document &document() { return m_document; }
    word::Document &secondDocument() { return m_second; }

private:
    void walkParagraphs(word::Document &document);
    int expandRepeatRow(word::Table &table, int row);
    void fillCell(word::Range cell);

    word::Document m_document;
    word::Document m_second;
    CallMessages m_messages;
    MarkerContext m_context;
    QString m_lastGroupValue;
};

} // namespace documents
