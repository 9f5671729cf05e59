#pragma once

#include <QDomElement>
#include <QList>
#include <QString>

namespace word::detail {

class Package;

bool isElement(const QDomNode &node, QLatin1StringView name);

// Where one character of Word's text comes from.
struct CharRef
{
    enum Kind : quint8 {
        Text, // a character of a w:t (node, offset)
        Atom, // a run child that stands for one character: tab, break, picture (node)
        Mark, // a paragraph's mark (node is the w:p)
        Fixed // end-of-cell and end-of-row marks: never changed
    };
    Kind kind;
    QDomElement node;
    int offset = 0;
};

// A story's text as Word gives it, with the origin of each character. `search` has the same
// length; characters that find must never match (end-of-cell marks, the range's own last
// paragraph mark) hold U+FFFF there.
struct FlatText
{
    QString text;
    QString search;
    QList<CharRef> refs;
};

// The extent of a range: consecutive sibling paragraphs first..last, or a whole container
// (table cell, header, footer).
struct Extent
{
    QDomElement first;
    QDomElement last;
    QDomElement container;
    bool isContainer() const { return !container.isNull(); }
};

FlatText flatten(const Extent &extent);
int replaceAll(Package &pkg, Extent &extent, const QString &findText, const QString &replacement);
void setText(Package &pkg, Extent &extent, const QString &text);

// Paragraphs of a body or cell in document order, those of nested tables included.
void collectParagraphs(const QDomElement &container, QList<QDomElement> &out);
// Block-level children (w:p, w:tbl) of a container, looking through content controls.
QList<QDomElement> blockChildren(const QDomElement &container);
QList<QDomElement> tableRows(const QDomElement &table);
QList<QDomElement> rowCells(const QDomElement &row);

// Makes a copied subtree unique within its document: fresh ids, no duplicate bookmarks.
void makeCopyUnique(Package &pkg, QDomElement root, bool dropNoteReferences);
void raiseIdFloor(Package &pkg, const QDomElement &root);

} // namespace word::detail
