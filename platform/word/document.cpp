/*
 * Holds an Office Open XML document in memory as a shared Package, and hands out Range, Table and
 * Section views that keep the same Package pointer and point straight at its DOM elements, so
 * every edit through them changes the one document. Document::open converts a legacy file first,
 * checks the main part's root, and runs raiseIdFloor over the body, headers and footers before
 * anything is edited. appendDocument imports another package's body, gives its relationship ids
 * new ones in this package through PartCopier, and then copies the styles the imported content
 * names. Saving, printing and PDF export all write through writePackage, and close marks the
 * shared Package closed so that later writes through any leftover range throw.
 */
#include "platform/word/document.h"

#include "platform/dialogs.h"
#include "platform/word/office.h"
#include "platform/word/package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

namespace word {

using detail::Package;

namespace {

// open compares the root's xmlns:w declaration with this exact value, so the main namespace must
// be bound to the prefix w.
const QString MainNs
        = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString RelNs
        = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// writePackage forces this content type onto the main part of every file it writes.
const QString DocumentType = QStringLiteral(
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");

// Word 97-2003 files, and RTF saved under a .doc name, need LibreOffice first.
bool isLegacyDoc(const QString &path)
{
    // Only the first eight bytes are read. A file that cannot be opened throws here instead of
    // being read as a .docx.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DocumentError(QStringLiteral("Nevar atvērt failu %1").arg(path));
    const QByteArray head = f.read(8);
    return head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) || head.startsWith("{\\rtf");
}

// Returns a null element when the main part has no w:body; open rejects such documents, so every
// opened Package has one.
QDomElement body(Package &pkg)
{
    return pkg.xml(pkg.mainPart).documentElement().firstChildElement(QStringLiteral("w:body"));
}

// canonicalFilePath is empty for a file that does not exist yet, as a new output usually is, so
// the cleaned absolute path stands in; an existing file reached through a symlink or "dir/../"
// gets the same key as its target.
QString sameFileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Visits elements depth-first in document order without recursion: children are pushed
// last-to-first, so the first child is popped first. Each element is visited before its children
// are pushed, so children that visit removes are never walked.
void forEachElement(QDomElement root, const std::function<void(QDomElement &)> &visit)
{
    QList<QDomElement> stack{root};
    while (!stack.isEmpty()) {
        QDomElement e = stack.takeLast();
        visit(e);
        for (QDomElement c = e.lastChildElement(); !c.isNull(); c = c.previousSiblingElement())
            stack.append(c);
    }
}

// Copies a part of another package, with the parts it refers to, under new names.
class PartCopier
{
public:
    // One copier serves one appendDocument call, so a part referred to many times is copied once.
    PartCopier(Package &to, Package &from)
        : m_to(to)
        , m_from(from)
    {}

    // Returns the new name of the copied part, or an empty string when the source package has no
    // such part; callers then leave that relationship out.
    QString copy(const QString &fromName)
    {
        if (m_done.contains(fromName))
            return m_done.value(fromName);
        if (!m_from.contains(fromName))
            return QString();
        const QFileInfo info(fromName);
        QString stem = info.completeBaseName();
        // Trailing digits are cut so the copy's name comes from the plain stem:
        // "media/image12.png" gives stem "image", and uniqueName is asked for "image_app" in
        // "media" with suffix "png".
        while (!stem.isEmpty() && stem.back().isDigit())
            stem.chop(1);
        const QString name
                = m_to.uniqueName(info.path(), stem + QStringLiteral("_app"), info.suffix());
        // Recorded before the bytes and relationships are copied, so a relationship chain that
        // leads back to this part ends at the memo instead of recursing forever.
        m_done.insert(fromName, name);
        m_to.setBytes(name, m_from.bytes(fromName));
        m_to.ensureContentType(name, m_from.contentType(fromName));
        const QList<detail::Relationship> rels = m_from.relationships(fromName);
        if (!rels.isEmpty()) {
            // The same ids, so the copied part's content stays valid.
            QDomDocument &relsDoc = m_to.xml(detail::relsPartFor(name));
            QDomElement root = relsDoc.documentElement();
            for (const detail::Relationship &rel : rels) {
                QString target = rel.target;
                if (!rel.external) {
                    // Internal targets are relative to the source part; they are resolved, copied,
                    // and then written relative to the copy's own name, which can differ in folder
                    // and stem.
                    const QString copied = copy(detail::resolveTarget(fromName, rel.target));
                    // A relationship whose target part is absent in the source is left out of the
                    // copy's relationships.
                    if (copied.isEmpty())
                        continue;
                    target = detail::relativeTarget(name, copied);
                }
                QDomElement e = relsDoc.createElement(QStringLiteral("Relationship"));
                e.setAttribute(QStringLiteral("Id"), rel.id);
                e.setAttribute(QStringLiteral("Type"), rel.type);
                e.setAttribute(QStringLiteral("Target"), target);
                // External targets are kept verbatim and keep their TargetMode.
                if (rel.external)
                    e.setAttribute(QStringLiteral("TargetMode"), QStringLiteral("External"));
                root.appendChild(e);
            }
        }
        return name;
    }

private:
    Package &m_to;
    Package &m_from;
    QHash<QString, QString> m_done;
};

// Scans the part's relationships for the id. It returns the absolute part name for an internal
// target, the raw target for an external one, and an empty string when the id is unknown; external
// is filled only when non-null.
QString relTarget(Package &pkg, const QString &sourcePart, const QString &id, bool *external)
{
    for (const detail::Relationship &rel : pkg.relationships(sourcePart)) {
        if (rel.id == id) {
            if (external)
                *external = rel.external;
            return rel.external ? rel.target : detail::resolveTarget(sourcePart, rel.target);
        }
    }
    return QString();
}

// Matches on the end of the type, for example "/styles", and returns the first internal hit, or an
// empty string when none matches.
QString partOfType(Package &pkg, const QString &sourcePart, const QString &typeSuffix)
{
    for (const detail::Relationship &rel : pkg.relationships(sourcePart)) {
        if (!rel.external && rel.type.endsWith(typeSuffix))
            return detail::resolveTarget(sourcePart, rel.target);
    }
    return QString();
}

// Copies only the styles that the appended content names and that this document lacks by
// w:styleId, plus every style those point to through basedOn, next and link. A style id present in
// both documents keeps this document's definition. Example: used holds Heading1, Heading1 is
// basedOn Normal, and this document already has Normal, so only Heading1 is copied.
void copyMissingStyles(Package &to, Package &from, const QSet<QString> &used)
{
    const QString toName = partOfType(to, to.mainPart, QStringLiteral("/styles"));
    const QString fromName = partOfType(from, from.mainPart, QStringLiteral("/styles"));
    // When either document has no styles part, nothing is copied.
    if (toName.isEmpty() || fromName.isEmpty() || !to.contains(toName) || !from.contains(fromName))
        return;
    QDomDocument &toDoc = to.xml(toName);
    QDomElement toRoot = toDoc.documentElement();
    QHash<QString, QDomElement> have;
    QHash<QString, QDomElement> source;
    for (QDomElement s = toRoot.firstChildElement(QStringLiteral("w:style")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("w:style")))
        have.insert(s.attribute(QStringLiteral("w:styleId")), s);
    const QDomElement fromRoot = from.xml(fromName).documentElement();
    for (QDomElement s = fromRoot.firstChildElement(QStringLiteral("w:style")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("w:style")))
        source.insert(s.attribute(QStringLiteral("w:styleId")), s);
    // Work list: the have check below skips ids already present or already copied, which also ends
    // cycles such as a style whose next is itself.
    QStringList pending(used.cbegin(), used.cend());
    while (!pending.isEmpty()) {
        const QString id = pending.takeLast();
        if (have.contains(id) || !source.contains(id))
            continue;
        const QDomElement copy = toDoc.importNode(source.value(id), true).toElement();
        toRoot.appendChild(copy);
        have.insert(id, copy);
        for (const char *link : {"w:basedOn", "w:next", "w:link"}) {
            const QString other = copy.firstChildElement(QString::fromLatin1(link))
                                          .attribute(QStringLiteral("w:val"));
            if (!other.isEmpty())
                pending.append(other);
        }
    }
}

} // namespace

// Shared by every copy of one Document. Ranges and Tables hold only the Package, not this state.
struct Document::State
{
    std::shared_ptr<Package> pkg;
    QString templatePath;
    QString openedPath; // the .docx actually read (a converted copy for a .doc)
    // Empty until save has written a file; show needs it set.
    QString savedPath;
};

// --- Range

QString Range::text() const
{
    // A default-constructed range has no package and reads as empty text.
    if (!m_pkg)
        return QString();
    return detail::flatten(m_extent).text;
}

void Range::setText(const QString &text)
{
    // Writes throw once the shared Package has been closed through any Document copy.
    if (!m_pkg || m_pkg->closed)
        throw DocumentError(QStringLiteral("Dokuments ir aizvērts"));
    detail::setText(*m_pkg, m_extent, text);
}

int Range::replaceAll(const QString &findText, const QString &replacement)
{
    if (!m_pkg || m_pkg->closed)
        throw DocumentError(QStringLiteral("Dokuments ir aizvērts"));
    return detail::replaceAll(*m_pkg, m_extent, findText, replacement);
}

// Both ranges must be paragraph extents, not cell or header containers, of the same package.
// Starting after this range's last paragraph, it walks later siblings until it meets the other
// range's last element, so both must share one parent. Example: body paragraphs 3 and 5 with only
// paragraphs between them give first = p3, last = p5; a table between them, or a last range that
// comes earlier, throws.
Range Range::through(const Range &last) const
{
    const auto refuse = [] {
        return DocumentError(QStringLiteral("Rindkopas neseko viena otrai"));
    };
    if (!m_pkg || m_pkg != last.m_pkg || m_extent.isContainer() || last.m_extent.isContainer())
        throw refuse();
    for (QDomElement e = m_extent.last; !e.isNull(); e = e.nextSiblingElement()) {
        if (e == last.m_extent.last) {
            Range r = *this;
            r.m_extent.last = last.m_extent.last;
            return r;
        }
        // A table or content control between the two ranges ends the search, and the call then
        // throws.
        if (detail::isElement(e, QLatin1StringView("w:tbl"))
            || detail::isElement(e, QLatin1StringView("w:sdt")))
            break;
    }
    throw refuse();
}

// --- Table

QDomElement Table::rowElement(int row) const
{
    // Rows are counted from 1; row 0 or a row past the end throws.
    const QList<QDomElement> rows = detail::tableRows(m_table);
    if (row < 1 || row > rows.size())
        throw DocumentError(QStringLiteral("Tabulā nav %1. rindas").arg(row));
    return rows.at(row - 1);
}

int Table::rowCount() const
{
    // A table whose element has been detached, as deleteRow does after its last row goes, counts 0
    // rows.
    return m_table.parentNode().isNull() ? 0 : int(detail::tableRows(m_table).size());
}

int Table::cellCount(int row) const
{
    return int(detail::rowCells(rowElement(row)).size());
}

Range Table::cell(int row, int column) const
{
    const QList<QDomElement> cells = detail::rowCells(rowElement(row));
    if (column < 1 || column > cells.size())
        throw DocumentError(QStringLiteral("Tabulas %1. rindā nav %2. šūnas").arg(row).arg(column));
    Range r;
    r.m_pkg = m_pkg;
    // A container extent: the range is the whole cell.
    r.m_extent.container = cells.at(column - 1);
    return r;
}

QList<Range> Table::cellRanges(const QDomElement &row) const
{
    QList<Range> out;
    for (const QDomElement &c : detail::rowCells(row)) {
        Range r;
        r.m_pkg = m_pkg;
        r.m_extent.container = c;
        out.append(r);
    }
    return out;
}

QList<Range> Table::cells(int row) const
{
    return cellRanges(rowElement(row));
}

TableRow Table::row(int row) const
{
    TableRow r;
    r.m_row = rowElement(row);
    return r;
}

QList<Range> Table::copyRowAbove(int sourceRow, int targetRow)
{
    // One pass over the rows for both.
    const QList<QDomElement> rows = detail::tableRows(m_table);
    // Both indexes come from one row list taken before the insert shifts them; the error names the
    // larger of the two indexes.
    if (sourceRow < 1 || sourceRow > rows.size() || targetRow < 1 || targetRow > rows.size())
        throw DocumentError(
                QStringLiteral("Tabulā nav %1. rindas").arg(std::max(sourceRow, targetRow)));
    TableRow source;
    source.m_row = rows.at(sourceRow - 1);
    TableRow target;
    target.m_row = rows.at(targetRow - 1);
    return copyRowAbove(source, target);
}

QList<Range> Table::copyRowAbove(const TableRow &source, const TableRow &target)
{
    // The target must still sit in a table; a row removed by deleteRow throws here.
    if (source.isNull() || target.isNull() || target.m_row.parentNode().isNull())
        throw DocumentError(QStringLiteral("Rinda nav tabulā"));
    QDomElement copy = source.m_row.cloneNode(true).toElement();
    detail::makeCopyUnique(*m_pkg, copy, false);
    // Inserted directly above target, so when the source lies below the target, its own index
    // grows by one. The returned cells belong to the new row.
    target.m_row.parentNode().insertBefore(copy, target.m_row);
    return cellRanges(copy);
}

void Table::deleteRow(int row)
{
    TableRow r;
    r.m_row = rowElement(row);
    deleteRow(r);
}

// A row already removed throws. When the last row goes and the table is still attached, the table
// element is removed too.
void Table::deleteRow(const TableRow &row)
{
    QDomElement tr = row.m_row;
    if (tr.parentNode().isNull())
        throw DocumentError(QStringLiteral("Rinda nav tabulā"));
    tr.parentNode().removeChild(tr);
    if (detail::tableRows(m_table).isEmpty() && !m_table.parentNode().isNull())
        m_table.parentNode().removeChild(m_table);
}

// --- Document

void Document::setOpener(DocumentOpener o)
{
    platform::setDocumentOpener(std::move(o));
}

Document Document::open(const QString &templatePath)
{
    if (!QFileInfo(templatePath).isFile())
        throw DocumentError(QStringLiteral("Fails nav atrasts: %1").arg(templatePath));
    QString path = templatePath;
    // A legacy file needs the converter; the converted .docx path becomes openedPath, so save
    // refuses that file as well as the template.
    if (isLegacyDoc(templatePath)) {
        if (!officeAvailable())
            throw DocumentError(QStringLiteral("%1 ir Word 97-2003 dokuments; tā pārveidošanai "
                                               "vajadzīgs LibreOffice")
                                        .arg(templatePath));
        path = docxFromDoc(templatePath);
    }
    auto state = std::make_shared<State>();
    state->pkg = Package::read(path);
    state->templatePath = templatePath;
    state->openedPath = path;
    Package &pkg = *state->pkg;
    const QDomElement root = pkg.xml(pkg.mainPart).documentElement();
    // Only a w:document root with the main namespace bound to the prefix w and a w:body is
    // accepted.
    if (root.tagName() != QLatin1StringView("w:document")
        || root.attribute(QStringLiteral("xmlns:w")) != MainNs
        || root.firstChildElement(QStringLiteral("w:body")).isNull())
        throw DocumentError(QStringLiteral("%1: neatbalstīta dokumenta uzbūve").arg(templatePath));
    detail::raiseIdFloor(pkg, root);
    // Only internal header and footer parts that are actually in the package are scanned, besides
    // the main part.
    for (const detail::Relationship &rel : pkg.relationships(pkg.mainPart)) {
        if (!rel.external
            && (rel.type.endsWith(QStringLiteral("/header"))
                || rel.type.endsWith(QStringLiteral("/footer")))) {
            const QString part = detail::resolveTarget(pkg.mainPart, rel.target);
            if (pkg.contains(part))
                detail::raiseIdFloor(pkg, pkg.xml(part).documentElement());
        }
    }
    Document doc;
    doc.m_state = state;
    return doc;
}

bool Document::isOpen() const
{
    // False for a default-constructed Document, after close on this copy, and after close on any
    // copy sharing the Package.
    return m_state && m_state->pkg && !m_state->pkg->closed;
}

QString Document::templatePath() const
{
    return m_state ? m_state->templatePath : QString();
}

Package &Document::package() const
{
    // Every operation that reads or edits the document goes through this check.
    if (!isOpen())
        throw DocumentError(QStringLiteral("Neviens dokuments nav atvērts"));
    return *m_state->pkg;
}

QList<Range> Document::paragraphs() const
{
    Package &pkg = package();
    QList<QDomElement> paras;
    // Each collected paragraph becomes a one-paragraph range, with first and last on the same
    // element.
    detail::collectParagraphs(body(pkg), paras);
    QList<Range> out;
    out.reserve(paras.size());
    for (const QDomElement &p : paras) {
        Range r;
        r.m_pkg = m_state->pkg;
        r.m_extent.first = p;
        r.m_extent.last = p;
        out.append(r);
    }
    return out;
}

Range Document::addParagraph()
{
    Package &pkg = package();
    QDomElement b = body(pkg);
    QDomElement p = b.ownerDocument().createElement(QStringLiteral("w:p"));
    QDomElement last = b.lastChildElement();
    // The body's closing w:sectPr must stay its last child, so the new paragraph goes in before
    // it.
    if (!last.isNull() && last.tagName() == QLatin1StringView("w:sectPr"))
        b.insertBefore(p, last);
    else
        b.appendChild(p);
    Range r;
    r.m_pkg = m_state->pkg;
    r.m_extent.first = p;
    r.m_extent.last = p;
    return r;
}

QList<Table> Document::tables() const
{
    Package &pkg = package();
    QList<Table> out;
    // Only w:tbl elements among blockChildren of the body are returned.
    for (const QDomElement &e : detail::blockChildren(body(pkg))) {
        if (e.tagName() == QLatin1StringView("w:tbl")) {
            Table t;
            t.m_pkg = m_state->pkg;
            t.m_table = e;
            out.append(t);
        }
    }
    return out;
}

QList<Section> Document::sections() const
{
    Package &pkg = package();
    const QDomElement b = body(pkg);
    QList<QDomElement> sectPrs;
    // A section's properties sit in the w:pPr of its last paragraph, except the final section's,
    // which is the body's last w:sectPr; collecting them in that order gives the sections in
    // document order.
    for (const QDomElement &e : detail::blockChildren(b)) {
        if (e.tagName() == QLatin1StringView("w:p")) {
            const QDomElement s = e.firstChildElement(QStringLiteral("w:pPr"))
                                          .firstChildElement(QStringLiteral("w:sectPr"));
            if (!s.isNull())
                sectPrs.append(s);
        }
    }
    const QDomElement finalSect = b.lastChildElement(QStringLiteral("w:sectPr"));
    if (!finalSect.isNull())
        sectPrs.append(finalSect);

    QSet<QString> seen;
    QList<Section> out;
    for (const QDomElement &sectPr : sectPrs) {
        Section section;
        for (const char *kind : {"header", "footer"}) {
            const QString refName = QStringLiteral("w:%1Reference").arg(QLatin1StringView(kind));
            // Per section, references are taken by kind and then by type (default, first, even),
            // whatever their order in the XML; a reference without w:type counts as default.
            for (const char *type : {"default", "first", "even"}) {
                for (QDomElement ref = sectPr.firstChildElement(refName); !ref.isNull();
                     ref = ref.nextSiblingElement(refName)) {
                    const QString refType
                            = ref.attribute(QStringLiteral("w:type"), QStringLiteral("default"));
                    if (refType != QLatin1StringView(type))
                        continue;
                    bool external = false;
                    const QString part = relTarget(
                            pkg, pkg.mainPart, ref.attribute(QStringLiteral("r:id")), &external);
                    // Unknown ids, external targets, parts absent from the package and parts
                    // already seen are skipped. Example: two sections whose default headers both
                    // point at one part list it only under the first section.
                    if (part.isEmpty() || external || seen.contains(part) || !pkg.contains(part))
                        continue;
                    seen.insert(part);
                    Range r;
                    r.m_pkg = m_state->pkg;
                    // The part's root element is the container, so the whole header or footer is
                    // one range.
                    r.m_extent.container = pkg.xml(part).documentElement();
                    (kind[0] == 'h' ? section.m_headers : section.m_footers).append(r);
                }
            }
        }
        out.append(section);
    }
    return out;
}

void Document::appendDocument(const Document &other)
{
    Package &to = package();
    Package &from = other.package();
    QDomDocument &toDoc = to.xml(to.mainPart);
    QDomElement toRoot = toDoc.documentElement();
    const QDomElement fromRoot = from.xml(from.mainPart).documentElement();

    // Prefixes the appended content uses must be declared here too.
    const QDomNamedNodeMap attrs = fromRoot.attributes();
    // Namespace declarations the other root has and this one lacks are copied over; a prefix
    // declared in both keeps this document's value.
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        if (a.name().startsWith(QStringLiteral("xmlns:")) && !toRoot.hasAttribute(a.name()))
            toRoot.setAttribute(a.name(), a.value());
    }
    const QString ignorable = fromRoot.attribute(QStringLiteral("mc:Ignorable"));
    // Merging only happens when this root declares mc. Prefixes are added only when declared here,
    // the loop above included. Example: "w14" here and "w14 wp14" there, with wp14 now declared,
    // gives "w14 wp14".
    if (!ignorable.isEmpty() && toRoot.hasAttribute(QStringLiteral("xmlns:mc"))) {
        QStringList mine = toRoot.attribute(QStringLiteral("mc:Ignorable"))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &prefix : ignorable.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!mine.contains(prefix) && toRoot.hasAttribute(QStringLiteral("xmlns:") + prefix))
                mine.append(prefix);
        }
        toRoot.setAttribute(QStringLiteral("mc:Ignorable"), mine.join(QLatin1Char(' ')));
    }

    QDomElement toBody = body(to);
    // When the body ends in its w:sectPr, content goes in before it so this document's final
    // section settings still close the body; otherwise it is appended.
    QDomElement anchor = toBody.lastChildElement();
    if (anchor.tagName() != QLatin1StringView("w:sectPr"))
        anchor = QDomElement();
    const QDomElement fromBody = fromRoot.firstChildElement(QStringLiteral("w:body"));

    PartCopier copier(to, from);
    QHash<QString, QString> newIds;
    QSet<QString> styles;
    for (QDomElement e = fromBody.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The other document's final section properties are not carried over.
        if (e.tagName() == QLatin1StringView("w:sectPr"))
            continue;
        QDomElement copy = toDoc.importNode(e, true).toElement();
        detail::makeCopyUnique(to, copy, true);
        // Each imported element is walked once: style ids are gathered, inner section breaks lose
        // their header and footer references, and relationship attributes are remapped.
        forEachElement(copy, [&](QDomElement &el) {
            const QString tag = el.tagName();
            if (tag == QLatin1StringView("w:pStyle") || tag == QLatin1StringView("w:rStyle")
                || tag == QLatin1StringView("w:tblStyle"))
                styles.insert(el.attribute(QStringLiteral("w:val")));
            // The appended body's own section breaks keep their page set-up; headers stay ours.
            if (tag == QLatin1StringView("w:sectPr")) {
                for (QDomElement c = el.firstChildElement(); !c.isNull();) {
                    QDomElement next = c.nextSiblingElement();
                    if (c.tagName() == QLatin1StringView("w:headerReference")
                        || c.tagName() == QLatin1StringView("w:footerReference"))
                        el.removeChild(c);
                    c = next;
                }
            }
            const QDomNamedNodeMap elAttrs = el.attributes();
            for (int i = 0; i < elAttrs.count(); ++i) {
                // Attributes with the r: prefix, and o:relid, hold relationship ids of the other's
                // main part. Each old id is mapped once through newIds, so repeated references
                // share one new relationship.
                QDomAttr a = elAttrs.item(i).toAttr();
                if (!a.name().startsWith(QStringLiteral("r:"))
                    && a.name() != QStringLiteral("o:relid"))
                    continue;
                const QString oldId = a.value();
                if (!newIds.contains(oldId)) {
                    QString newId;
                    for (const detail::Relationship &rel : from.relationships(from.mainPart)) {
                        if (rel.id != oldId)
                            continue;
                        if (rel.external) {
                            // An external target gets a new relationship from this main part with
                            // the same target.
                            newId = to.addRelationship(to.mainPart, rel.type, rel.target, true);
                        } else {
                            // An internal target is copied through the copier, with the parts it
                            // refers to, and then tied to this main part by a new relationship.
                            const QString part
                                    = copier.copy(detail::resolveTarget(from.mainPart, rel.target));
                            if (!part.isEmpty())
                                newId = to.addRelationship(
                                        to.mainPart,
                                        rel.type,
                                        detail::relativeTarget(to.mainPart, part),
                                        false);
                        }
                    }
                    newIds.insert(oldId, newId);
                }
                a.setValue(newIds.value(oldId));
            }
        });
        if (anchor.isNull())
            toBody.appendChild(copy);
        else
            toBody.insertBefore(copy, anchor);
    }
    // Runs once, after all content is in, with every style id the imported content names.
    copyMissingStyles(to, from, styles);
}

namespace {

// Output is always a plain document: a template's or macro document's main part type would make
// Word refuse a .docx, and macros are not carried.
void writePackage(Package &pkg, const QString &path)
{
    const QString type = pkg.contentType(pkg.mainPart);
    // The override is only set when the type differs.
    if (type != DocumentType)
        pkg.setOverride(pkg.mainPart, DocumentType);
    // Relationships of the main part whose type ends in "/vbaProject" are removed before writing.
    pkg.removeRelationshipsOfType(pkg.mainPart, QStringLiteral("/vbaProject"));
    pkg.write(path);
}

} // namespace

void Document::save(const QString &outputPath)
{
    Package &pkg = package();
    const QString key = sameFileKey(outputPath);
    // The output is compared by sameFileKey with both the template and the converted copy, so a
    // relative path or symlink to either is refused.
    if (key == sameFileKey(m_state->templatePath) || key == sameFileKey(m_state->openedPath))
        throw DocumentError(QStringLiteral("Šablonu %1 nepārraksta; dokumentu saglabā citā failā")
                                    .arg(m_state->templatePath));
    writePackage(pkg, outputPath);
    // Recorded only after writePackage has returned.
    m_state->savedPath = outputPath;
}

QString Document::savedPath() const
{
    return m_state ? m_state->savedPath : QString();
}

void Document::show() const
{
    package();
    // show needs a saved file; calling it before save throws.
    if (m_state->savedPath.isEmpty())
        throw DocumentError(QStringLiteral("Dokuments vēl nav saglabāts"));
    // The document is made and saved; a desktop without a handler for it is no failure.
    if (!platform::openDocument(m_state->savedPath))
        platform::dialogs().message(
                QStringLiteral("Dokuments saglabāts failā:\n%1\n\nŠajā datorā .docx failiem "
                               "nav norādīta programma; atveriet to ar teksta redaktoru, kas "
                               "lasa Word dokumentus.")
                        .arg(QDir::toNativeSeparators(m_state->savedPath)));
}

void Document::printOut(const QString &printer) const
{
    Package &pkg = package();
    // The temporary file exists only until this function returns, when QTemporaryDir removes its
    // folder.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw DocumentError(QStringLiteral("Nevar izveidot pagaidu mapi"));
    const QString path = dir.filePath(QStringLiteral("print.docx"));
    writePackage(pkg, path);
    printWithOffice(path, printer);
}

void Document::exportPdf(const QString &pdfPath) const
{
    Package &pkg = package();
    // Same as printing: the temporary .docx is removed when dir goes out of scope after
    // convertToPdf returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw DocumentError(QStringLiteral("Nevar izveidot pagaidu mapi"));
    const QString path = dir.filePath(QStringLiteral("export.docx"));
    writePackage(pkg, path);
    convertToPdf(path, pdfPath);
}

void Document::close()
{
    // Marks the shared Package closed for every Document copy, Range and Table that holds it, then
    // drops this copy's state; on a default Document it does nothing.
    if (m_state && m_state->pkg)
        m_state->pkg->closed = true;
    m_state.reset();
}

} // namespace word
