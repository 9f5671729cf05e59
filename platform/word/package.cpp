/*
 * Holds a whole OOXML ZIP package in memory: the raw bytes of each part in m_entries, their
 * archive order in m_order, and parsed DOM trees of the parts being edited in m_xml. Package::read
 * loads every entry, refusing oversized or duplicate entries, and finds the main part through the
 * package-level relationships. Callers edit a part through xml(), which parses it once and keeps
 * the tree; bytes() and write() serialize kept trees, so edits win over the raw bytes. The
 * relationship and content-type helpers edit the "_rels" parts and "[Content_Types].xml" through
 * the same trees, and removing relationships also removes the parts they point to. Every parse
 * through xml() shares the one guard m_limits.
 */
#include "platform/word/package.h"

#include "platform/word/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <vector>

namespace word::detail {

namespace {

// Guards against archives that inflate to absurd sizes: the raw entries, and the trees of the
// XML parts (bounded by their guard), keep one document to about 1 GB of memory.
constexpr zip_uint64_t MaxTotalSize = 256ull * 1024 * 1024;

// Decides which entries Package::read holds to MaxPartBytes; other entries, such as images, are
// bounded only by MaxTotalSize.
bool isXmlPart(const QString &name)
{
    return name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)
           || name.endsWith(QStringLiteral(".rels"), Qt::CaseInsensitive);
}

// Namespace of a relationship part, used to build an empty one when a missing "_rels" part is
// first asked for.
const QString RelsNs
        = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString TypesNs
        = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");

// Reads the archive's own error state, so it is only meaningful right after a libzip call on that
// archive failed.
QString zipMessage(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

QDomDocument
parseXml(const QByteArray &bytes, const QString &partName, platform::xml::LimitGuard &limits)
{
    // The byte size is checked first, the cheapest test, before any scan.
    if (bytes.size() > platform::xml::MaxPartBytes)
        throw DocumentError(QStringLiteral("%1: %2").arg(
                partName, platform::xml::tooLargeReason(platform::xml::MaxPartBytes)));
    // A pass before any node is made: nesting beyond the bound would overflow the stack of every
    // recursive walk (Qt's own writer included), and too many nodes the memory.
    QString xmlError;
    // The scan reports limit breaches through its result and malformed XML through xmlError;
    // breaches are reported first.
    if (const auto reason = limits.scan(bytes, &xmlError))
        throw DocumentError(QStringLiteral("%1: %2").arg(partName, *reason));
    // Malformed: said before a tree is built that would be thrown away.
    if (!xmlError.isEmpty())
        throw DocumentError(
                platform::withSystemText(QStringLiteral("%1: XML kļūda").arg(partName), xmlError));
    QDomDocument doc;
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    QDomNode current; // a default QDomDocument gets its data only once a node is made
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument: {
            // The declaration is rebuilt as version 1.0 in UTF-8 whatever the input declared,
            // keeping only standalone="yes".
            QString decl = QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"");
            if (reader.isStandaloneDocument())
                decl += QStringLiteral(" standalone=\"yes\"");
            doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), decl));
            break;
        }
        case QXmlStreamReader::StartElement: {
            // Elements are made by their prefixed qualified name, not through namespace-aware
            // calls, so later lookups must use names as written, such as "Relationship" or "w:t".
            QDomElement e = doc.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : reader.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            // The first element goes directly under the document and becomes its root; every later
            // one goes under the current element.
            current = (current.isNull() ? QDomNode(doc) : current).appendChild(e);
            break;
        }
        case QXmlStreamReader::EndElement:
            // After the root element ends, current becomes the document itself, so the test below
            // drops text that follows the root.
            current = current.parentNode();
            break;
        case QXmlStreamReader::Characters:
            // Kept even when blank: a w:t holding one space is text.
            if (!current.isNull() && !current.isDocument())
                current.appendChild(doc.createTextNode(reader.text().toString()));
            break;
        // A processing instruction before the root attaches to the document, one inside attaches
        // to the current element; comments fall to the default branch and are not kept.
        case QXmlStreamReader::ProcessingInstruction:
            (current.isNull() ? QDomNode(doc) : current)
                    .appendChild(doc.createProcessingInstruction(
                            reader.processingInstructionTarget().toString(),
                            reader.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::DTD:
            // A DTD is refused, so no entity it declares can be expanded.
            throw DocumentError(QStringLiteral("%1: DTD nav atļauts").arg(partName));
        default:
            break;
        }
    }
    if (reader.hasError())
        throw DocumentError(platform::withSystemText(QStringLiteral("%1: XML kļūda").arg(partName),
                                                     reader.errorString()));
    // Input with no element at all, such as a bare declaration, is refused here.
    if (doc.documentElement().isNull())
        throw DocumentError(QStringLiteral("%1: nav saknes elementa").arg(partName));
    return doc;
}

QByteArray serializeXml(const QDomDocument &doc)
{
    // An indent of -1 adds no line breaks or indentation, so the text a part holds, spaces
    // included, is written back as parsed.
    return doc.toByteArray(-1);
}

QString relsPartFor(const QString &partName)
{
    // "word/document.xml" gives "word/_rels/document.xml.rels"; an empty name (the package itself)
    // has no slash and gives "_rels/.rels".
    const int slash = partName.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : partName.left(slash + 1);
    return folder + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

QString resolveTarget(const QString &sourcePart, const QString &target)
{
    QString t = target;
    // A leading slash is relative to the package root: "/word/media/a.png" gives
    // "word/media/a.png".
    if (t.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(t.mid(1));
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    // A relative target is joined to the source part's folder: from "word/document.xml",
    // "media/a.png" gives "word/media/a.png" and "../customXml/item1.xml" gives
    // "customXml/item1.xml".
    QString joined = QDir::cleanPath(folder + t);
    // Leading "../" that cleanPath keeps are stripped, so a result never climbs above the package
    // root: "../x" from a package-level source gives "x".
    while (joined.startsWith(QStringLiteral("../")))
        joined = joined.mid(3);
    return joined;
}

QString relativeTarget(const QString &sourcePart, const QString &partName)
{
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    // A part in or under the source's folder is made relative: "word/media/a.png" from
    // "word/document.xml" gives "media/a.png"; anything else, and anything from a package-level
    // source, gets an absolute "/" path.
    if (!folder.isEmpty() && partName.startsWith(folder))
        return partName.mid(folder.size());
    return QLatin1Char('/') + partName;
}

std::shared_ptr<Package> Package::read(const QString &path)
{
    int error = 0;
    // Opened read-only; on failure the libzip error code is turned into text through a
    // zip_error_t.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString msg = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw DocumentError(
                platform::withSystemText(QStringLiteral("Nevar atvērt %1").arg(path), msg));
    }
    auto pkg = std::make_shared<Package>();
    pkg->sourcePath = path;
    zip_uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    try {
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
                throw DocumentError(platform::withSystemText(
                        QStringLiteral("Nevar nolasīt %1").arg(path), zipMessage(archive)));
            const QString name = QString::fromUtf8(st.name);
            // Directory entries hold no part and are neither stored nor counted toward the total.
            if (name.endsWith(QLatin1Char('/')))
                continue;
            // The total adds the sizes declared in the archive and is checked before each buffer
            // is allocated, so an archive declaring more than MaxTotalSize fails before reading
            // that much.
            total += st.size;
            if (total > MaxTotalSize)
                throw DocumentError(QStringLiteral("%1: dokuments ir pārāk liels").arg(path));
            if (isXmlPart(name) && st.size > zip_uint64_t(platform::xml::MaxPartBytes))
                throw DocumentError(
                        QStringLiteral("%1: %2: %3")
                                .arg(path,
                                     name,
                                     platform::xml::tooLargeReason(platform::xml::MaxPartBytes)));
            // Entry names are compared exactly; a second entry of the same name would leave two
            // parts under one key, so it is refused.
            if (pkg->m_entries.contains(name))
                throw DocumentError(QStringLiteral("%1: daļa %2 atkārtojas").arg(path, name));
            QByteArray data(qsizetype(st.size), Qt::Uninitialized);
            zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            if (!file)
                throw DocumentError(platform::withSystemText(
                        QStringLiteral("Nevar nolasīt %1").arg(path), zipMessage(archive)));
            const zip_int64_t got = zip_fread(file, data.data(), st.size);
            zip_fclose(file);
            // A read that returns fewer bytes than declared is an error, so each stored buffer is
            // exactly the declared size.
            if (got < 0 || zip_uint64_t(got) != st.size)
                throw DocumentError(QStringLiteral("%1: nevar nolasīt %2").arg(path, name));
            // m_order keeps archive order, and write() reuses it.
            pkg->m_order.append(name);
            pkg->m_entries.insert(name, data);
        }
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    zip_discard(archive);

    // The content-types part must exist under exactly this name.
    if (!pkg->contains(QStringLiteral("[Content_Types].xml")))
        throw DocumentError(QStringLiteral("%1 nav Word dokuments").arg(path));
    // Reads "_rels/.rels"; any type ending in "/officeDocument" qualifies, and if several do, the
    // last one wins.
    for (const Relationship &rel : pkg->relationships(QString())) {
        if (!rel.external && rel.type.endsWith(QStringLiteral("/officeDocument")))
            pkg->mainPart = resolveTarget(QString(), rel.target);
    }
    // The main part must resolve to an entry that was actually loaded.
    if (pkg->mainPart.isEmpty() || !pkg->contains(pkg->mainPart))
        throw DocumentError(QStringLiteral("%1 nav Word dokuments").arg(path));
    return pkg;
}

void Package::write(const QString &path)
{
    // Kept trees are serialized into m_entries first, so the written archive holds every edit; the
    // trees stay kept afterwards.
    for (auto it = m_xml.cbegin(); it != m_xml.cend(); ++it)
        m_entries.insert(it.key(), serializeXml(it.value()));

    int error = 0;
    // libzip writes to a temporary file and renames it on close: no half-written output.
    zip_t *archive
            = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw DocumentError(QStringLiteral("Nevar izveidot %1").arg(path));
    // "[Content_Types].xml" is written as the first entry; every other part keeps its m_order
    // position.
    QStringList order = m_order;
    order.removeAll(QStringLiteral("[Content_Types].xml"));
    order.prepend(QStringLiteral("[Content_Types].xml"));
    std::vector<QByteArray> keep; // libzip reads the buffers only on close
    keep.reserve(size_t(order.size()));
    for (const QString &name : order) {
        // setBytes, remove and xml() keep every name in m_order also present in m_entries, so each
        // name written here has bytes.
        keep.push_back(m_entries.value(name));
        const QByteArray &data = keep.back();
        zip_source_t *src
                = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const QByteArray zname = name.toUtf8();
        // Names are stored flagged as UTF-8; libzip owns the source only after a successful add,
        // so it is freed here on failure.
        if (!src || zip_file_add(archive, zname.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            const QString msg = zipMessage(archive);
            zip_discard(archive);
            throw DocumentError(
                    platform::withSystemText(QStringLiteral("Nevar ierakstīt %1").arg(path), msg));
        }
    }
    // Closing writes the archive; on failure the message is read before the archive is discarded.
    if (zip_close(archive) != 0) {
        const QString msg = zipMessage(archive);
        zip_discard(archive);
        throw DocumentError(
                platform::withSystemText(QStringLiteral("Nevar ierakstīt %1").arg(path), msg));
    }
}

bool Package::contains(const QString &name) const
{
    // xml() always adds a part to m_entries before keeping its tree, so this also covers parts
    // that exist only as trees.
    return m_entries.contains(name);
}

QByteArray Package::bytes(const QString &name) const
{
    // A kept tree wins over the raw bytes and is serialized again on each call.
    if (m_xml.contains(name))
        return serializeXml(m_xml.value(name));
    return m_entries.value(name);
}

void Package::setBytes(const QString &name, const QByteArray &data)
{
    // A new name goes to the end of the order; an existing one keeps its position.
    if (!m_entries.contains(name))
        m_order.append(name);
    m_entries.insert(name, data);
    // Dropping the kept tree makes the new bytes win in bytes() and write().
    m_xml.remove(name);
}

void Package::remove(const QString &name)
{
    // A name that is not present is ignored.
    m_order.removeAll(name);
    m_entries.remove(name);
    m_xml.remove(name);
}

QDomDocument &Package::xml(const QString &name)
{
    // A kept tree is returned by reference, so edits through it appear in later bytes() and
    // write() calls.
    auto it = m_xml.find(name);
    if (it != m_xml.end())
        return it.value();
    if (!m_entries.contains(name)) {
        // Relationship parts may be missing; they start empty.
        if (!name.endsWith(QStringLiteral(".rels")))
            throw DocumentError(QStringLiteral("Dokumentā nav daļas %1").arg(name));
        // A missing relationship part is created empty and added to m_order and m_entries with
        // empty bytes, so contains() reports it and write() writes it from the tree.
        QDomDocument doc = parseXml(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                                      "standalone=\"yes\"?><Relationships xmlns=\"")
                                            + RelsNs.toUtf8() + QByteArrayLiteral("\"/>"),
                                    name,
                                    m_limits);
        m_order.append(name);
        m_entries.insert(name, QByteArray());
        return m_xml.insert(name, doc).value();
    }
    // Parsed once; later calls return the kept tree.
    return m_xml.insert(name, parseXml(m_entries.value(name), name, m_limits)).value();
}

QList<Relationship> Package::relationships(const QString &sourcePart)
{
    QList<Relationship> result;
    const QString relsName = relsPartFor(sourcePart);
    // A missing relationship part yields an empty list without being created, since xml() is not
    // reached.
    if (!contains(relsName))
        return result;
    const QDomElement root = xml(relsName).documentElement();
    for (QDomElement e = root.firstChildElement(QStringLiteral("Relationship")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Relationship"))) {
        // Only a TargetMode of exactly "External" marks a relationship as external.
        result.append({e.attribute(QStringLiteral("Id")),
                       e.attribute(QStringLiteral("Type")),
                       e.attribute(QStringLiteral("Target")),
                       e.attribute(QStringLiteral("TargetMode")) == QStringLiteral("External")});
    }
    return result;
}

QString Package::addRelationship(const QString &sourcePart,
                                 const QString &type,
                                 const QString &target,
                                 bool external)
{
    // Goes through xml(), so a missing relationship part is created.
    QDomDocument &rels = xml(relsPartFor(sourcePart));
    QDomElement root = rels.documentElement();
    QSet<QString> ids;
    // Ids are collected from every child element, not just Relationship ones.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ids.insert(e.attribute(QStringLiteral("Id")));
    int n = 1;
    QString id;
    // Tries "rIdCv1", "rIdCv2" and so on until one is free: with "rIdCv1" present the new id is
    // "rIdCv2".
    do {
        id = QStringLiteral("rIdCv%1").arg(n++);
    } while (ids.contains(id));
    QDomElement e = rels.createElement(QStringLiteral("Relationship"));
    e.setAttribute(QStringLiteral("Id"), id);
    e.setAttribute(QStringLiteral("Type"), type);
    e.setAttribute(QStringLiteral("Target"), target);
    if (external)
        e.setAttribute(QStringLiteral("TargetMode"), QStringLiteral("External"));
    root.appendChild(e);
    return id;
}

void Package::removeRelationshipsOfType(const QString &sourcePart, const QString &typeSuffix)
{
    const QString relsName = relsPartFor(sourcePart);
    if (!contains(relsName))
        return;
    QDomElement root = xml(relsName).documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull();) {
        // The next sibling is taken before e may be removed, so the walk continues past it.
        QDomElement next = e.nextSiblingElement();
        if (e.attribute(QStringLiteral("Type")).endsWith(typeSuffix)) {
            // For an internal target, the part, its own relationship part and its content-type
            // override go too; parts that the removed part itself pointed to stay. For an external
            // target, only the element goes.
            if (e.attribute(QStringLiteral("TargetMode")) != QStringLiteral("External")) {
                const QString part
                        = resolveTarget(sourcePart, e.attribute(QStringLiteral("Target")));
                remove(part);
                remove(relsPartFor(part));
                setOverride(part, QString());
            }
            root.removeChild(e);
        }
        e = next;
    }
}

QString Package::contentType(const QString &partName)
{
    // An Override for the exact part, compared case-insensitively, beats a Default for its
    // extension: "word/document.xml" looks for PartName "/word/document.xml", then Extension
    // "xml". Neither gives an empty string.
    const QDomElement root = xml(QStringLiteral("[Content_Types].xml")).documentElement();
    const QString slashName = QLatin1Char('/') + partName;
    for (QDomElement e = root.firstChildElement(QStringLiteral("Override")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Override"))) {
        if (e.attribute(QStringLiteral("PartName")).compare(slashName, Qt::CaseInsensitive) == 0)
            return e.attribute(QStringLiteral("ContentType"));
    }
    const QString ext = QFileInfo(partName).suffix();
    for (QDomElement e = root.firstChildElement(QStringLiteral("Default")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Default"))) {
        if (e.attribute(QStringLiteral("Extension")).compare(ext, Qt::CaseInsensitive) == 0)
            return e.attribute(QStringLiteral("ContentType"));
    }
    return QString();
}

void Package::ensureContentType(const QString &partName, const QString &type)
{
    // Nothing changes when the type is empty or the part already resolves to it.
    if (type.isEmpty() || contentType(partName) == type)
        return;
    QDomDocument &types = xml(QStringLiteral("[Content_Types].xml"));
    QDomElement root = types.documentElement();
    const QString ext = QFileInfo(partName).suffix();
    bool hasDefault = false;
    for (QDomElement e = root.firstChildElement(QStringLiteral("Default")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Default"))) {
        if (e.attribute(QStringLiteral("Extension")).compare(ext, Qt::CaseInsensitive) == 0)
            hasDefault = true;
    }
    // With no Default for the extension, one is added at the front, which also covers later parts
    // of that extension; a part without an extension, or whose extension's Default names another
    // type, gets an Override for itself alone.
    if (!hasDefault && !ext.isEmpty()) {
        QDomElement d = types.createElement(QStringLiteral("Default"));
        d.setAttribute(QStringLiteral("Extension"), ext);
        d.setAttribute(QStringLiteral("ContentType"), type);
        root.insertBefore(d, root.firstChild());
        return;
    }
    setOverride(partName, type);
}

void Package::setOverride(const QString &partName, const QString &type)
{
    QDomDocument &types = xml(QStringLiteral("[Content_Types].xml"));
    QDomElement root = types.documentElement();
    const QString slashName = QLatin1Char('/') + partName;
    for (QDomElement e = root.firstChildElement(QStringLiteral("Override")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Override"))) {
        if (e.attribute(QStringLiteral("PartName")).compare(slashName, Qt::CaseInsensitive) == 0) {
            // An empty type removes the part's Override; a non-empty one replaces its content
            // type.
            if (type.isEmpty())
                root.removeChild(e);
            else
                e.setAttribute(QStringLiteral("ContentType"), type);
            return;
        }
    }
    // An empty type with no Override present leaves the part untouched.
    if (type.isEmpty())
        return;
    QDomElement o = types.createElement(QStringLiteral("Override"));
    o.setAttribute(QStringLiteral("PartName"), slashName);
    o.setAttribute(QStringLiteral("ContentType"), type);
    root.appendChild(o);
}

QString Package::uniqueName(const QString &folder, const QString &stem, const QString &suffix) const
{
    for (int n = 1;; ++n) {
        // The two arg calls fill folder and stem, then the number: folder "word/media", stem
        // "image" and suffix "png" give "word/media/image1.png", then "image2.png".
        QString name = QStringLiteral("%1/%2%3").arg(folder, stem).arg(n);
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        bool taken = false;
        // Names are compared case-insensitively against every part in m_order; the loop ends
        // because m_order is finite.
        for (const QString &existing : m_order) {
            if (existing.compare(name, Qt::CaseInsensitive) == 0)
                taken = true;
        }
        if (!taken)
            return name;
    }
}

} // namespace word::detail
