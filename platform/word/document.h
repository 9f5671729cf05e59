#pragma once

#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/word/error.h"
#include "platform/word/story.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace word {

namespace detail {
class Package;
}

// A span of a document's text, as Word's Range: one paragraph (or, after a write, the paragraphs
// that took its place), a table cell, or a header or footer.
//
// Text follows Word's conventions: a paragraph ends with chr(13), a cell's last paragraph with
// chr(13) chr(7); a picture, drawing or embedded object is chr(1), a tab chr(9), a line break
// chr(11), a page break chr(12). Deleted text and field instructions are not part of the text;
// field results are.
class Range
{
public:
    Range() = default;
    bool isNull() const { return !m_pkg; }

    QString text() const;
    // Replaces the range's content. A line feed (or chr(13)) starts a new paragraph with the
    // paragraph and run properties of the range's first paragraph and character; a trailing
    // chr(13) (and chr(7)) stands for the range's own last paragraph mark, which always stays.
    // chr(1) puts back the range's pictures in their order.
    void setText(const QString &text);
    // Replaces every occurrence of findText (literal, case-insensitive; chr(13) finds a paragraph
    // mark that can join the next paragraph). The inserted text takes the formatting of the first
    // replaced character. Returns the number of replacements.
    int replaceAll(const QString &findText, const QString &replacement);
    // The paragraphs from this range's first through the last range's last, when both are
    // paragraphs of one container with no table between them; throws otherwise.
    Range through(const Range &last) const;

private:
    friend class Document;
    friend class Table;
    friend class Section;
    std::shared_ptr<detail::Package> m_pkg;
    detail::Extent m_extent;
};

// A row of a table held as itself: it stays the same row however many rows go in above it, so
// a table that grows row by row is not counted again for each one.
class TableRow
{
public:
    bool isNull() const { return m_row.isNull(); }

private:
    friend class Table;
    QDomElement m_row;
};

// A table; rows and cells are counted from 1 as in Word.
class Table
{
public:
    Table() = default;
    int rowCount() const;
    TableRow row(int row) const;
    // The number of cells in the row (Word's column count of a selected row).
    int cellCount(int row) const;
    // The column-th cell of the row, whatever grid columns the cells span.
    Range cell(int row, int column) const;
    // Every cell of the row, in one pass over the table.
    QList<Range> cells(int row) const;
    // A deep copy of sourceRow, formatting included, inserted above targetRow; returns the
    // copy's cells.
    QList<Range> copyRowAbove(int sourceRow, int targetRow);
    QList<Range> copyRowAbove(const TableRow &source, const TableRow &target);
    // Deleting the last row deletes the table.
    void deleteRow(int row);
    void deleteRow(const TableRow &row);

private:
    friend class Document;
    QDomElement rowElement(int row) const;
    QList<Range> cellRanges(const QDomElement &row) const;
    std::shared_ptr<detail::Package> m_pkg;
    QDomElement m_table;
};

// A section: the header and footer parts it brings (primary, first page, even pages). A part
// that an earlier section already brought is not repeated, so every part appears once.
class Section
{
public:
    QList<Range> headers() const { return m_headers; }
    QList<Range> footers() const { return m_footers; }

private:
    friend class Document;
    QList<Range> m_headers;
    QList<Range> m_footers;
};

// Opens a saved document for the user; the default hands it to the desktop's handler.
using DocumentOpener = platform::DocumentOpener;

// The longest file name a document can be saved under, in bytes: the writer's temporary file
// beside it has 7 more (".XXXXXX") and must fit the file system too.
constexpr qsizetype SavedNameMaxBytes = platform::FileNameMaxBytes - 7;

// An Office Open XML document in memory, opened from a template. Saving always writes a new file;
// the template is never written. Copies of a Document share the same document.
class Document
{
public:
    Document() = default;

    // A .docx (.dotx, .docm) template, or a legacy .doc, converted once with LibreOffice.
    static Document open(const QString &templatePath);
    bool isOpen() const;
    QString templatePath() const;

    // The body's paragraphs in document order, those in table cells included (not text boxes,
    // headers or footers), each as its range.
    QList<Range> paragraphs() const;
    // An empty paragraph at the end of the body (Word's Paragraphs.Add).
    Range addParagraph();
    // The body's top-level tables in document order.
    QList<Table> tables() const;
    QList<Section> sections() const;

    // Appends the other document's body at the end of this one, its pictures, linked parts,
    // hyperlinks and missing styles carried over.
    void appendDocument(const Document &other);

    // Writes the document to a new file; refuses the template's own path.
    void save(const QString &outputPath);
    QString savedPath() const;
    // Opens the last saved file for the user; when the desktop has no handler for it, tells the
    // user where it was saved.
    void show() const;
    // Prints through LibreOffice on the named printer, or the default one when empty.
    void printOut(const QString &printer = QString()) const;
    void exportPdf(const QString &pdfPath) const;
    void close();

    static void setOpener(DocumentOpener opener);

private:
    struct State;
    detail::Package &package() const;
    std::shared_ptr<State> m_state;
};

} // namespace word
