/*
 * Maps WordprocessingML paragraphs and tables to a flat character string and edits the XML through
 * that string. Walker builds a FlatText with one entry per character in text, search and refs.
 * Each ref points back to a w:t and an offset, to an atom element, or to the paragraph whose mark
 * it is, and search blanks out characters that must not match. replaceAll and setText first
 * flatten an Extent, which is either a container element or a chain of sibling paragraphs from
 * first to last. They then rewrite the DOM and move the Extent's ends when paragraph marks are
 * merged or split. makeCopyUnique and raiseIdFloor work with the Package's id counter so that
 * copied content gets ids the document does not already use.
 */
#include "platform/word/story.h"

#include "platform/word/error.h"
#include "platform/word/package.h"

#include <QDomDocument>

namespace word::detail {

namespace {

// Written into search for each character that must not be matched, such as row ends and a range's
// own last mark, so indexOf cannot match across it unless findText itself holds U+FFFF.
constexpr QChar NoMatch(0xFFFF);
// Stands for a drawing, picture, object or alternate content in the flat text; tokenize turns the
// same character back into an Object token so setText can put the picture back in place.
constexpr QChar ObjectChar(1);
// Appended after a cell's last paragraph mark and after each table row's '\r'.
constexpr QChar CellMark(7);

const QLatin1StringView P("w:p");
const QLatin1StringView R("w:r");
const QLatin1StringView T("w:t");
const QLatin1StringView PPr("w:pPr");
const QLatin1StringView RPr("w:rPr");
const QLatin1StringView SectPr("w:sectPr");
const QLatin1StringView Tbl("w:tbl");
const QLatin1StringView Tr("w:tr");
const QLatin1StringView Tc("w:tc");

// Compares qualified tag names, since parsing keeps prefixes, so an element bound to a different
// prefix does not match.
bool isOneOf(const QDomElement &e, std::initializer_list<const char *> names)
{
    const QString tag = e.tagName();
    for (const char *n : names) {
        if (tag == QLatin1StringView(n))
            return true;
    }
    return false;
}

// Inline wrappers whose content is part of the text.
bool isInlineWrapper(const QDomElement &e)
{
    // w:del and w:moveFrom are not listed, so deleted text never enters the flat text.
    return isOneOf(e,
                   {"w:hyperlink",
                    "w:ins",
                    "w:moveTo",
                    "w:smartTag",
                    "w:customXml",
                    "w:dir",
                    "w:bdo",
                    "w:fldSimple",
                    "w:sdtContent"});
}

bool isObject(const QDomElement &e)
{
    // Each of these counts as one ObjectChar atom, and collectObjects gathers them so setText can
    // keep them.
    return isOneOf(e, {"w:drawing", "w:pict", "w:object", "mc:AlternateContent"});
}

// Markup that may stand between block elements without being content.
bool isRangeMarkup(const QDomElement &e)
{
    // These are the elements nextParagraphSibling steps over and lastDirectParagraph allows after
    // a container's last paragraph.
    return isOneOf(e,
                   {"w:bookmarkStart",
                    "w:bookmarkEnd",
                    "w:commentRangeStart",
                    "w:commentRangeEnd",
                    "w:permStart",
                    "w:permEnd",
                    "w:proofErr",
                    "w:moveFromRangeStart",
                    "w:moveFromRangeEnd",
                    "w:moveToRangeStart",
                    "w:moveToRangeEnd"});
}

// Returns the following w:p when only range markup lies between. A table, w:sectPr or any other
// element gives a null element, so paragraphs on either side of a table are not adjacent. A
// paragraph mark is matchable only when this finds a paragraph, since only then can mergeWithNext
// join the two.
QDomElement nextParagraphSibling(const QDomElement &p)
{
    for (QDomElement e = p.nextSiblingElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == P)
            return e;
        if (!isRangeMarkup(e))
            return QDomElement();
    }
    return QDomElement();
}

// Collects a container's paragraphs and tables in document order, looking through w:sdt (via its
// w:sdtContent) and w:customXml; other children such as w:sectPr or range markup are skipped.
void appendBlocks(const QDomElement &container, QList<QDomElement> &out)
{
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == P || e.tagName() == Tbl)
            out.append(e);
        else if (e.tagName() == QLatin1StringView("w:sdt"))
            appendBlocks(e.firstChildElement(QStringLiteral("w:sdtContent")), out);
        else if (e.tagName() == QLatin1StringView("w:customXml"))
            appendBlocks(e, out);
    }
}

// Same descent through w:sdt and w:customXml, for one element name: the rows of a table or the
// cells of a row.
void appendWrapped(const QDomElement &parent, QLatin1StringView name, QList<QDomElement> &out)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == name)
            out.append(e);
        else if (e.tagName() == QLatin1StringView("w:sdt"))
            appendWrapped(e.firstChildElement(QStringLiteral("w:sdtContent")), name, out);
        else if (e.tagName() == QLatin1StringView("w:customXml"))
            appendWrapped(e, name, out);
    }
}

// A paragraph is its cell's last when nothing follows it up to the enclosing w:tc.
bool isLastInCell(const QDomElement &p)
{
    // Example: a w:p inside w:sdtContent inside w:sdt inside w:tc, followed only by a bookmarkEnd,
    // with only w:sdtEndPr after the w:sdtContent, climbs twice and returns true. Any other
    // wrapper, or no w:tc above, gives false.
    QDomElement node = p;
    while (true) {
        for (QDomElement s = node.nextSiblingElement(); !s.isNull(); s = s.nextSiblingElement()) {
            if (!isRangeMarkup(s) && s.tagName() != QLatin1StringView("w:sdtEndPr"))
                return false;
        }
        QDomElement parent = node.parentNode().toElement();
        if (parent.isNull())
            return false;
        if (parent.tagName() == Tc)
            return true;
        if (!isOneOf(parent, {"w:sdtContent", "w:sdt", "w:customXml"}))
            return false;
        node = parent;
    }
}

QString textOf(const QDomElement &t)
{
    // QDomElement::text joins all descendant text nodes, so a w:t holding several text nodes reads
    // as one string.
    return t.text();
}

void setTextOf(QDomElement t, const QString &text)
{
    // The text node is changed in place where there is one: a filled table makes this call for
    // every value of every row, and new nodes for each would only churn the heap.
    QDomNode only = t.firstChild();
    // Empty text takes the else branch, which leaves the w:t with no children at all.
    if (only.isText() && only.nextSibling().isNull() && !text.isEmpty()) {
        only.toText().setData(text);
    } else {
        while (!t.firstChild().isNull())
            t.removeChild(t.firstChild());
        if (!text.isEmpty())
            t.appendChild(t.ownerDocument().createTextNode(text));
    }
    // Set on every write so leading, trailing or doubled spaces in the new text are kept; left
    // alone when already present.
    if (t.attribute(QStringLiteral("xml:space")) != QLatin1StringView("preserve"))
        t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
}

QDomElement makeElement(QDomDocument doc, QLatin1StringView name)
{
    return doc.createElement(QString(name));
}

QDomElement makeT(QDomDocument doc, const QString &text)
{
    QDomElement t = makeElement(doc, T);
    setTextOf(t, text);
    return t;
}

// Walks paragraphs and tables in document order, adding one entry per visible character to out.
// m_fields carries complex-field state from run to run, so a field that spans runs or paragraphs
// is only tracked while the same Walker walks it.
class Walker
{
public:
    FlatText out;

    // markMatchable decides whether this paragraph's '\r' can be found in search, and that mark's
    // ref points at p itself. cellEnd adds a fixed, unmatchable CellMark after it.
    void paragraph(const QDomElement &p, bool markMatchable, bool cellEnd)
    {
        inlineContent(p);
        add(QLatin1Char('\r'), CharRef::Mark, p, 0, markMatchable);
        if (cellEnd)
            add(CellMark, CharRef::Fixed, QDomElement(), 0, false);
    }

    // cell is true for a w:tc's content, and only its last block, if a paragraph, gets the cell
    // mark. Example: a cell with paragraphs A then B yields A's text, '\r', B's text, '\r',
    // CellMark; A's mark is matchable because B follows it directly.
    void blocks(const QDomElement &container, bool cell)
    {
        const QList<QDomElement> items = blockChildren(container);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QDomElement &e = items.at(i);
            if (e.tagName() == P)
                paragraph(e, !nextParagraphSibling(e).isNull(), cell && i == items.size() - 1);
            else
                table(e);
        }
    }

private:
    QList<bool> m_fields; // per open field: true while in its result

    // Text is hidden while any open field is still in its instructions, so a field nested in
    // another's result hides its own instructions but the outer result shows.
    bool skipping() const { return m_fields.contains(false); }

    // Keeps text, search and refs the same length, so index i in each describes the same
    // character.
    void add(QChar c, CharRef::Kind kind, const QDomElement &node, int offset, bool matchable)
    {
        out.text.append(c);
        out.search.append(matchable ? c : NoMatch);
        out.refs.append({kind, node, offset});
    }

    // Each row ends with a Fixed '\r' and CellMark that never match, so a search cannot run from
    // one row into the next.
    void table(const QDomElement &tbl)
    {
        for (const QDomElement &row : tableRows(tbl)) {
            for (const QDomElement &cell : rowCells(row))
                blocks(cell, true);
            add(QLatin1Char('\r'), CharRef::Fixed, QDomElement(), 0, false);
            add(CellMark, CharRef::Fixed, QDomElement(), 0, false);
        }
    }

    // Only w:r, w:sdt content and the inline wrappers are entered; anything else in the paragraph,
    // w:pPr included, adds no characters.
    void inlineContent(const QDomElement &parent)
    {
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() == R)
                run(e);
            else if (e.tagName() == QLatin1StringView("w:sdt"))
                inlineContent(e.firstChildElement(QStringLiteral("w:sdtContent")));
            else if (isInlineWrapper(e))
                inlineContent(e);
            // w:del, w:moveFrom (deleted text), math and markup are not text
        }
    }

    // Each w:t character becomes a Text entry with its offset in that w:t. Each other recognized
    // element becomes one Atom entry whose node is the element itself, so deleting that character
    // removes the element.
    void run(const QDomElement &r)
    {
        for (QDomElement e = r.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1StringView("w:fldChar")) {
                const QString type = e.attribute(QStringLiteral("w:fldCharType"));
                // begin pushes a field that is in its instructions, separate moves the innermost
                // one to its result, and end pops it. separate or end with no open field is
                // ignored. A field with no end keeps hiding instruction text until the walk ends.
                if (type == QLatin1StringView("begin"))
                    m_fields.append(false);
                else if (type == QLatin1StringView("separate") && !m_fields.isEmpty())
                    m_fields.last() = true;
                else if (type == QLatin1StringView("end") && !m_fields.isEmpty())
                    m_fields.removeLast();
                continue;
            }
            if (skipping())
                continue;
            if (tag == T) {
                const QString s = textOf(e);
                for (int i = 0; i < s.size(); ++i)
                    add(s.at(i), CharRef::Text, e, i, true);
            } else if (tag == QLatin1StringView("w:tab") || tag == QLatin1StringView("w:ptab")) {
                add(QLatin1Char('\t'), CharRef::Atom, e, 0, true);
            } else if (tag == QLatin1StringView("w:br")) {
                const QString type = e.attribute(QStringLiteral("w:type"));
                // A page break gives 12, a column break 14, and any other or no type gives 11.
                // tokenize turns 11 and 12 back into breaks but drops 14.
                const QChar c = type == QLatin1StringView("page")     ? QChar(12)
                                : type == QLatin1StringView("column") ? QChar(14)
                                                                      : QChar(11);
                add(c, CharRef::Atom, e, 0, true);
            } else if (tag == QLatin1StringView("w:cr")) {
                add(QChar(11), CharRef::Atom, e, 0, true);
            } else if (tag == QLatin1StringView("w:noBreakHyphen")) {
                add(QChar(30), CharRef::Atom, e, 0, true);
            } else if (tag == QLatin1StringView("w:softHyphen")) {
                add(QChar(31), CharRef::Atom, e, 0, true);
            } else if (tag == QLatin1StringView("w:sym")) {
                bool ok = false;
                // w:char is read as hexadecimal. A value that does not parse, is zero, or is
                // 0xFFFF or more gives the fixed character 40 instead.
                const uint code = e.attribute(QStringLiteral("w:char")).toUInt(&ok, 16);
                add(ok && code > 0 && code < 0xFFFF ? QChar(char16_t(code)) : QChar(40),
                    CharRef::Atom,
                    e,
                    0,
                    true);
            } else if (tag == QLatin1StringView("w:footnoteReference")
                       || tag == QLatin1StringView("w:endnoteReference")) {
                // Footnote and endnote references each count as character 2.
                add(QChar(2), CharRef::Atom, e, 0, true);
            } else if (isObject(e)) {
                add(ObjectChar, CharRef::Atom, e, 0, true);
            }
        }
    }
};

// Run properties for new text taken from a paragraph mark's properties, without its revision marks.
QDomElement runPropsFromMark(const QDomElement &p)
{
    // Only the first w:pPr and its first w:rPr are read, and they are cloned, so the paragraph
    // itself is not changed.
    QDomElement markProps = p.firstChildElement(PPr).firstChildElement(RPr);
    if (markProps.isNull())
        return QDomElement();
    QDomElement rPr = markProps.cloneNode(true).toElement();
    for (QDomElement e = rPr.firstChildElement(); !e.isNull();) {
        QDomElement next = e.nextSiblingElement();
        // Revision elements record tracked changes to the mark itself; they are removed so new
        // runs do not carry them.
        if (isOneOf(e, {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"}))
            rPr.removeChild(e);
        e = next;
    }
    return rPr;
}

// The properties of the run holding the first character of the paragraph.
QDomElement firstCharRunProps(const QDomElement &p)
{
    // A fresh Walker skips field instructions as the flat text does, so the first visible
    // character decides the formatting. Text and atom nodes sit directly in a w:r, so their
    // parent's w:rPr is that run's. A run without one gives a null element, meaning no formatting.
    // With no visible character, the mark's properties are used.
    Walker w;
    w.paragraph(p, false, false);
    for (const CharRef &ref : w.out.refs) {
        if (ref.kind == CharRef::Text || ref.kind == CharRef::Atom) {
            const QDomElement rPr = ref.node.parentNode().toElement().firstChildElement(RPr);
            return rPr.isNull() ? QDomElement() : rPr.cloneNode(true).toElement();
        }
    }
    return runPropsFromMark(p);
}

QDomElement ensurePPr(QDomElement p)
{
    // A new w:pPr goes first, ahead of any runs.
    QDomElement pPr = p.firstChildElement(PPr);
    if (pPr.isNull()) {
        pPr = makeElement(p.ownerDocument(), PPr);
        p.insertBefore(pPr, p.firstChild());
    }
    return pPr;
}

void setSectPr(QDomElement p, const QDomElement &sectPr)
{
    // A null sectPr only removes the existing break. Otherwise the break goes before w:pPrChange
    // so that element stays last in w:pPr. An empty w:pPr is created even when only removing.
    QDomElement pPr = ensurePPr(p);
    QDomElement old = pPr.firstChildElement(SectPr);
    if (!old.isNull())
        pPr.removeChild(old);
    if (sectPr.isNull())
        return;
    const QDomElement change = pPr.firstChildElement(QStringLiteral("w:pPrChange"));
    if (change.isNull())
        pPr.appendChild(sectPr);
    else
        pPr.insertBefore(sectPr, change);
}

bool isPropertyElement(const QDomElement &e)
{
    // Any tag ending in "Pr" counts, such as w:pPr, w:rPr, w:tcPr, w:sdtPr or the body's w:sectPr.
    return e.tagName().endsWith(QLatin1StringView("Pr"));
}

// Splits every element from node's parent up to its paragraph so that node and everything after
// it in the paragraph move into a new paragraph inserted after it. Returns the new paragraph.
QDomElement splitParagraphBefore(Package &pkg, QDomNode node)
{
    // Example: node is the second w:t of a run inside a w:hyperlink in paragraph P. Pass one
    // clones the run with its w:rPr, moves that w:t and what follows into it, and inserts it after
    // the run. Pass two does the same for the hyperlink, with the new run as the child. Pass three
    // clones P with its w:pPr, moves the new hyperlink and what follows, and returns that
    // paragraph.
    QDomNode child = node;
    QDomElement parent = child.parentNode().toElement();
    while (!parent.isNull()) {
        QDomElement clone = parent.cloneNode(false).toElement();
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e == child || !isPropertyElement(e))
                break;
            clone.appendChild(e.cloneNode(true));
        }
        // The clone holds only its copied property elements here, so only those and the clone get
        // fresh ids and lose w14 ids; the nodes moved in next keep theirs, because they leave the
        // original.
        makeCopyUnique(pkg, clone, false);
        for (QDomNode n = child; !n.isNull();) {
            QDomNode next = n.nextSibling();
            clone.appendChild(n);
            n = next;
        }
        QDomElement grand = parent.parentNode().toElement();
        if (grand.isNull())
            break;
        grand.insertAfter(clone, parent);
        // The paragraph clone copied w:pPr with any w:sectPr, so clearing it from the original
        // leaves the break only on the new paragraph.
        if (parent.tagName() == P) {
            // The section break belongs to the paragraph mark, which is now the new paragraph's.
            setSectPr(parent, QDomElement());
            return clone;
        }
        child = clone;
        parent = grand;
    }
    // Reached when node has no w:p above it, once the walk runs out of parents.
    throw DocumentError(QStringLiteral("Teksts ārpus rindkopas"));
}

// Joins p with the paragraph nextParagraphSibling finds. All of next's children except its w:pPr
// move to the end of p, p keeps its own paragraph properties, and next is removed. p takes next's
// w:sectPr, or loses its own when next had none. Range markup between the two stays where it was.
void mergeWithNext(const QDomElement &p)
{
    QDomElement next = nextParagraphSibling(p);
    if (next.isNull())
        return;
    QDomElement nextSect = next.firstChildElement(PPr).firstChildElement(SectPr);
    for (QDomNode n = next.firstChild(); !n.isNull();) {
        QDomNode following = n.nextSibling();
        if (!(n.isElement() && n.toElement().tagName() == PPr))
            QDomElement(p).appendChild(n);
        n = following;
    }
    // When neither paragraph has a break nothing is touched, so no empty w:pPr is added.
    const bool hadSect = !p.firstChildElement(PPr).firstChildElement(SectPr).isNull();
    if (!nextSect.isNull() || hadSect)
        setSectPr(p, nextSect);
    next.parentNode().removeChild(next);
}

enum class Token { Text, Tab, LineBreak, PageBreak, Paragraph, Object };

struct Piece
{
    Token kind;
    QString text;
};

// Word's control characters in new text; other control characters cannot stand in XML.
QList<Piece> tokenize(const QString &s)
{
    // Example: "a\r\nb\tc" gives Text "a", Paragraph, Text "b", Tab, Text "c". \r\n counts once,
    // and a lone \r or \n each makes a Paragraph. Adjoining plain characters collect into one Text
    // piece, flushed before each control token.
    QList<Piece> out;
    QString text;
    auto flush = [&] {
        if (!text.isEmpty())
            out.append({Token::Text, text});
        text.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        // \t (9), 11, 12 and ObjectChar (1) are all below 0x20 and must be caught before the
        // dropping branch; 7, 14, 30 and 31 from the flat text are dropped.
        const QChar c = s.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
            flush();
            out.append({Token::Paragraph, {}});
        } else if (c == QLatin1Char('\t')) {
            flush();
            out.append({Token::Tab, {}});
        } else if (c == QChar(11)) {
            flush();
            out.append({Token::LineBreak, {}});
        } else if (c == QChar(12)) {
            flush();
            out.append({Token::PageBreak, {}});
        } else if (c == ObjectChar) {
            flush();
            out.append({Token::Object, {}});
        } else if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            // dropped: not representable in the document's XML
        } else {
            text.append(c);
        }
    }
    flush();
    return out;
}

QDomElement makeBreak(QDomDocument doc, bool page)
{
    QDomElement br = makeElement(doc, QLatin1StringView("w:br"));
    if (page)
        br.setAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
    return br;
}

// Inserts text at a position inside a w:t, in that run and so with its formatting.
void insertAt(Package &pkg, Extent &extent, QDomElement t, int offset, const QString &replacement)
{
    // An empty or fully dropped replacement inserts nothing; the caller has already deleted the
    // occurrence.
    const QList<Piece> pieces = tokenize(replacement);
    if (pieces.isEmpty())
        return;
    const QString whole = textOf(t);
    if (pieces.size() == 1 && pieces.first().kind == Token::Text) {
        // Plain text stays in the same w:t.
        setTextOf(t, whole.left(offset) + pieces.first().text + whole.mid(offset));
        return;
    }
    // Otherwise t is cut at offset: t keeps the left part and a new w:t, rest, holds the right.
    // Every piece goes in before rest, so output keeps its order. Example: t "abcd", offset 2,
    // "X\tY" gives t "abX", a w:tab, a new w:t "Y", then rest "cd".
    QDomDocument doc = t.ownerDocument();
    setTextOf(t, whole.left(offset));
    QDomElement rest = makeT(doc, whole.mid(offset));
    t.parentNode().insertAfter(rest, t);
    QDomElement lastText = t;
    for (const Piece &piece : pieces) {
        switch (piece.kind) {
        case Token::Text:
            // lastText is reused only while it still directly precedes rest, so adjoining text
            // pieces share a w:t; continue skips the reset below.
            if (!lastText.isNull() && lastText.nextSibling() == rest) {
                setTextOf(lastText, textOf(lastText) + piece.text);
            } else {
                lastText = makeT(doc, piece.text);
                rest.parentNode().insertBefore(lastText, rest);
            }
            continue;
        case Token::Tab:
            rest.parentNode().insertBefore(makeElement(doc, QLatin1StringView("w:tab")), rest);
            break;
        case Token::LineBreak:
        case Token::PageBreak:
            rest.parentNode().insertBefore(makeBreak(doc, piece.kind == Token::PageBreak), rest);
            break;
        case Token::Paragraph: {
            // split is the paragraph holding rest before the split. Afterwards rest and all later
            // pieces are in the new paragraph, so the range's last paragraph moves there when
            // split was the last.
            QDomElement split = rest.parentNode().toElement();
            while (!split.isNull() && split.tagName() != P)
                split = split.parentNode().toElement();
            const QDomElement added = splitParagraphBefore(pkg, rest);
            if (!extent.isContainer() && split == extent.last)
                extent.last = added;
            break;
        }
        // An ObjectChar in a replacement adds nothing here.
        case Token::Object:
            break;
        }
        lastText = QDomElement();
    }
    // rest is empty when offset was at the end of t, and is then removed.
    if (textOf(rest).isEmpty())
        rest.parentNode().removeChild(rest);
}

void replaceOccurrence(Package &pkg,
                       Extent &extent,
                       const FlatText &flat,
                       qsizetype start,
                       qsizetype length,
                       const QString &replacement)
{
    // The anchor is where the replacement goes. For a Text character it is that w:t at its offset.
    // For an atom it is a new empty w:t placed before it in the same run, since the atom is
    // deleted below. For a mark it is a new run at the paragraph's end, formatted like the mark,
    // which the merge then places before the next paragraph's content.
    const CharRef &first = flat.refs.at(start);
    QDomElement anchor;
    int anchorOffset = 0;
    if (first.kind == CharRef::Text) {
        anchor = first.node;
        anchorOffset = first.offset;
    } else if (first.kind == CharRef::Atom) {
        anchor = makeT(first.node.ownerDocument(), QString());
        first.node.parentNode().insertBefore(anchor, first.node);
    } else {
        QDomDocument doc = first.node.ownerDocument();
        QDomElement r = makeElement(doc, R);
        const QDomElement rPr = runPropsFromMark(first.node);
        if (!rPr.isNull())
            r.appendChild(rPr);
        anchor = makeT(doc, QString());
        r.appendChild(anchor);
        QDomElement(first.node).appendChild(r);
    }

    // Delete the occurrence: text runs first, then pictures and breaks, then paragraph marks.
    QList<QDomElement> marks;
    // Adjoining Text entries of one w:t are cut in a single setTextOf call. The anchor's offset
    // stays valid, because only characters at or after it are removed from its w:t.
    qsizetype i = start;
    const qsizetype end = start + length;
    while (i < end) {
        const CharRef &ref = flat.refs.at(i);
        if (ref.kind == CharRef::Text) {
            qsizetype j = i;
            while (j < end && flat.refs.at(j).kind == CharRef::Text
                   && flat.refs.at(j).node == ref.node)
                ++j;
            QDomElement t = ref.node;
            const QString s = textOf(t);
            setTextOf(t, s.left(ref.offset) + s.mid(ref.offset + int(j - i)));
            i = j;
            continue;
        }
        if (ref.kind == CharRef::Atom)
            ref.node.parentNode().removeChild(ref.node);
        else if (ref.kind == CharRef::Mark)
            marks.append(ref.node);
        ++i;
    }
    // Marks are merged last first so each mark's following paragraph is still the one that came
    // after it. When the absorbed paragraph was the range's last, the range now ends at the
    // paragraph that absorbed it.
    for (qsizetype m = marks.size() - 1; m >= 0; --m) {
        const QDomElement next = nextParagraphSibling(marks.at(m));
        mergeWithNext(marks.at(m));
        if (!extent.isContainer() && next == extent.last)
            extent.last = marks.at(m);
    }
    // Insertion comes last, at the anchor the deletion left in place.
    insertAt(pkg, extent, anchor, anchorOffset, replacement);
}

// The paragraph that holds the cell's (or part's) last paragraph mark, made when missing.
QDomElement lastDirectParagraph(QDomElement container)
{
    // Example: a cell holding w:tcPr, w:p, w:tbl has no final paragraph, because the table follows
    // it, so an empty w:p is appended. w:tcPr, w:p, w:bookmarkEnd yields that w:p.
    QDomElement last;
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == P)
            last = e;
        else if (!isPropertyElement(e) && !isRangeMarkup(e))
            last = QDomElement();
    }
    if (last.isNull()) {
        last = makeElement(container.ownerDocument(), P);
        container.appendChild(last);
    }
    return last;
}

void collectObjects(const QDomElement &root, QList<QDomElement> &out)
{
    // The Walker finds only objects that count as characters, in text order, so those in deleted
    // text or in field instructions are not collected.
    Walker w;
    if (root.tagName() == P)
        w.paragraph(root, false, false);
    else
        w.blocks(root, false);
    for (const CharRef &ref : w.out.refs) {
        if (ref.kind == CharRef::Atom && isObject(ref.node))
            out.append(ref.node);
    }
}

void fillParagraph(QDomElement p,
                   const QString &text,
                   const QDomElement &rPr,
                   QList<QDomElement> &objects)
{
    // All pieces of one line go into a single run, made on first need with a copy of rPr, so an
    // empty line adds no run. objects is consumed from the front, so the n-th ObjectChar across
    // all lines gets the n-th collected object.
    QDomDocument doc = p.ownerDocument();
    QDomElement run;
    QDomElement lastText;
    auto ensureRun = [&] {
        if (!run.isNull())
            return;
        run = makeElement(doc, R);
        if (!rPr.isNull())
            run.appendChild(rPr.cloneNode(true));
        p.appendChild(run);
    };
    for (const Piece &piece : tokenize(text)) {
        ensureRun();
        switch (piece.kind) {
        case Token::Text:
            lastText = makeT(doc, piece.text);
            run.appendChild(lastText);
            continue;
        case Token::Tab:
            run.appendChild(makeElement(doc, QLatin1StringView("w:tab")));
            break;
        case Token::LineBreak:
        case Token::PageBreak:
            run.appendChild(makeBreak(doc, piece.kind == Token::PageBreak));
            break;
        case Token::Object:
            // The range's pictures come back in order where the text keeps their place.
            if (!objects.isEmpty())
                run.appendChild(objects.takeFirst());
            break;
        // setText has already split lines at every \r and \n, so nothing is done here.
        case Token::Paragraph:
            break;
        }
    }
}

} // namespace

bool isElement(const QDomNode &node, QLatin1StringView name)
{
    // name must carry its prefix, as tags keep their qualified names.
    return node.isElement() && node.toElement().tagName() == name;
}

QList<QDomElement> blockChildren(const QDomElement &container)
{
    QList<QDomElement> out;
    appendBlocks(container, out);
    return out;
}

QList<QDomElement> tableRows(const QDomElement &table)
{
    QList<QDomElement> out;
    appendWrapped(table, Tr, out);
    return out;
}

QList<QDomElement> rowCells(const QDomElement &row)
{
    QList<QDomElement> out;
    appendWrapped(row, Tc, out);
    return out;
}

void collectParagraphs(const QDomElement &container, QList<QDomElement> &out)
{
    // Depth first in document order: a table's paragraphs are added cell by cell where the table
    // stands.
    for (const QDomElement &e : blockChildren(container)) {
        if (e.tagName() == P) {
            out.append(e);
        } else {
            for (const QDomElement &row : tableRows(e)) {
                for (const QDomElement &cell : rowCells(row))
                    collectParagraphs(cell, out);
            }
        }
    }
}

FlatText flatten(const Extent &extent)
{
    Walker w;
    // A container is walked whole, with cell marks only when it is a w:tc.
    if (extent.isContainer()) {
        w.blocks(extent.container, extent.container.tagName() == Tc);
        return w.out;
    }
    // For a paragraph range the walk stops at last, or where no adjacent paragraph follows. last's
    // mark is never matchable, so a match stays inside the range, and last gets a cell mark only
    // when it ends its cell.
    for (QDomElement p = extent.first; !p.isNull();) {
        const bool isLast = p == extent.last;
        w.paragraph(p, !isLast && !nextParagraphSibling(p).isNull(), isLast && isLastInCell(p));
        if (isLast)
            break;
        p = nextParagraphSibling(p);
    }
    return w.out;
}

int replaceAll(Package &pkg, Extent &extent, const QString &findText, const QString &replacement)
{
    // An empty search string matches nothing.
    if (findText.isEmpty())
        return 0;
    const FlatText flat = flatten(extent);
    QList<qsizetype> found;
    // Matches do not overlap, because the next search starts after the whole match, so "aa" in
    // "aaa" is found once. Case is ignored, and NoMatch entries break any match that would cross
    // them.
    for (qsizetype from = 0;;) {
        const qsizetype at = flat.search.indexOf(findText, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        found.append(at);
        from = at + findText.size();
    }
    // Last first, so that the positions of the earlier ones stay valid.
    for (qsizetype k = found.size() - 1; k >= 0; --k)
        replaceOccurrence(pkg, extent, flat, found.at(k), findText.size(), replacement);
    return int(found.size());
}

void setText(Package &pkg, Extent &extent, const QString &text)
{
    Q_UNUSED(pkg);
    // A trailing CellMark and then a trailing '\r' are cut, so text read from a range, which ends
    // in '\r' and possibly CellMark, writes back without an extra empty paragraph.
    QString s = text;
    if (s.endsWith(CellMark))
        s.chop(1);
    if (s.endsWith(QLatin1Char('\r')))
        s.chop(1); // the range's own last paragraph mark, which stays
    // Example: "a\r\nb\rc" gives lines a, b, c, and an empty string gives one empty line. Every
    // line but the last becomes a new paragraph; the last fills the paragraph that keeps the
    // range's final mark.
    QStringList lines;
    {
        QString norm = s;
        norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        norm.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        lines = norm.split(QLatin1Char('\n'));
    }

    QDomElement first;
    QDomElement last;
    QList<QDomElement> objects;
    // first is the container's first paragraph in document order, possibly inside a nested table.
    // last is the paragraph lastDirectParagraph finds or makes, and with no paragraphs at all both
    // are that new one.
    if (extent.isContainer()) {
        QList<QDomElement> paras;
        collectParagraphs(extent.container, paras);
        first = paras.isEmpty() ? QDomElement() : paras.first();
        collectObjects(extent.container, objects);
        last = lastDirectParagraph(extent.container);
        if (first.isNull())
            first = last;
    } else {
        first = extent.first;
        last = extent.last;
        for (QDomElement p = first; !p.isNull(); p = nextParagraphSibling(p)) {
            collectObjects(p, objects);
            if (p == last)
                break;
        }
    }
    // Formatting and w:pPr are read from first before anything is removed, and before objects are
    // detached, so the first visible character is unchanged. The copied w:pPr loses its w:sectPr,
    // so new paragraphs carry no section break.
    const QDomElement rPr = firstCharRunProps(first);
    QDomElement pPr = first.firstChildElement(PPr).cloneNode(true).toElement();
    if (!pPr.isNull()) {
        const QDomElement sect = pPr.firstChildElement(SectPr);
        if (!sect.isNull())
            pPr.removeChild(sect);
    }
    for (QDomElement &o : objects)
        o.parentNode().removeChild(o);

    // Everything but the paragraph holding the range's last mark goes.
    if (extent.isContainer()) {
        // Property elements such as w:tcPr or the body's w:sectPr stay; tables, other paragraphs,
        // wrappers and range markup go.
        for (QDomElement e = extent.container.firstChildElement(); !e.isNull();) {
            QDomElement next = e.nextSiblingElement();
            if (e != last && !isPropertyElement(e))
                extent.container.removeChild(e);
            e = next;
        }
    } else {
        // Every sibling element from first up to last is removed, range markup between the
        // paragraphs included.
        for (QDomElement e = first; !e.isNull() && e != last;) {
            QDomElement next = e.nextSiblingElement();
            e.parentNode().removeChild(e);
            e = next;
        }
    }
    // last keeps only its w:pPr, and with it its mark's properties and any section break.
    for (QDomNode n = last.firstChild(); !n.isNull();) {
        QDomNode next = n.nextSibling();
        if (!isElement(n, PPr))
            last.removeChild(n);
        n = next;
    }

    QDomElement newFirst;
    // Each new paragraph goes before last, so lines stay in order.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QDomElement p = makeElement(last.ownerDocument(), P);
        if (!pPr.isNull())
            p.appendChild(pPr.cloneNode(true));
        fillParagraph(p, lines.at(i), rPr, objects);
        last.parentNode().insertBefore(p, last);
        if (newFirst.isNull())
            newFirst = p;
    }
    // Objects not claimed by an ObjectChar stay detached and are no longer in the document.
    fillParagraph(last, lines.last(), rPr, objects);
    // A container range stays the container. A paragraph range now runs from the first new
    // paragraph, or from last alone for single-line text.
    if (!extent.isContainer()) {
        extent.first = newFirst.isNull() ? last : newFirst;
        extent.last = last;
    }
}

// Bookmark, comment-range, comment-reference and permission markers are dropped along with their
// content. w14 paragraph and text ids are removed. Drawing ids, w:id attributes and
// content-control w:id values get fresh numbers from pkg. Note references keep their w:id unless
// dropNoteReferences removes them. Dropped elements are only collected during the walk and are
// removed after it ends.
void makeCopyUnique(Package &pkg, QDomElement root, bool dropNoteReferences)
{
    QList<QDomElement> drop;
    QList<QDomElement> stack{root};
    while (!stack.isEmpty()) {
        QDomElement e = stack.takeLast();
        if (isOneOf(e,
                    {"w:bookmarkStart",
                     "w:bookmarkEnd",
                     "w:commentRangeStart",
                     "w:commentRangeEnd",
                     "w:commentReference",
                     "w:permStart",
                     "w:permEnd"})
            || (dropNoteReferences && isOneOf(e, {"w:footnoteReference", "w:endnoteReference"}))) {
            drop.append(e);
            continue;
        }
        e.removeAttribute(QStringLiteral("w14:paraId"));
        e.removeAttribute(QStringLiteral("w14:textId"));
        if (e.tagName() == QLatin1StringView("wp:docPr"))
            e.setAttribute(QStringLiteral("id"), pkg.freshId());
        else if (e.hasAttribute(QStringLiteral("w:id"))
                 && !isOneOf(e, {"w:footnoteReference", "w:endnoteReference"}))
            e.setAttribute(QStringLiteral("w:id"), pkg.freshId());
        else if (e.tagName() == QLatin1StringView("w:id")
                 && e.parentNode().toElement().tagName() == QLatin1StringView("w:sdtPr"))
            e.setAttribute(QStringLiteral("w:val"), pkg.freshId());
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            stack.append(c);
    }
    for (QDomElement &e : drop)
        e.parentNode().removeChild(e);
}

// Reports each integer id in the tree to the package: w:id attributes, wp:docPr ids and
// content-control w:id values. Later freshId calls then step past them. Example: ids 5 and
// 2147483647 make the next fresh id 6, while 2147483647 is only recorded to be skipped. Values
// that do not parse as int are ignored.
void raiseIdFloor(Package &pkg, const QDomElement &root)
{
    QList<QDomElement> stack{root};
    while (!stack.isEmpty()) {
        const QDomElement e = stack.takeLast();
        bool ok = false;
        int v = e.attribute(QStringLiteral("w:id")).toInt(&ok);
        if (ok)
            pkg.raiseIdFloor(v);
        if (e.tagName() == QLatin1StringView("wp:docPr")) {
            v = e.attribute(QStringLiteral("id")).toInt(&ok);
            if (ok)
                pkg.raiseIdFloor(v);
        }
        if (e.tagName() == QLatin1StringView("w:id")) {
            v = e.attribute(QStringLiteral("w:val")).toInt(&ok);
            if (ok)
                pkg.raiseIdFloor(v);
        }
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            stack.append(c);
    }
}

} // namespace word::detail
