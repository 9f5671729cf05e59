#pragma once

#include "platform/xmllimits.h"

#include <QByteArray>
#include <QDomDocument>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace word::detail {

// WordprocessingML is read without namespace processing: elements keep their qualified names
// ("w:p") and namespace declarations stay plain attributes, so a part is written back exactly as
// it was read apart from our changes. Documents must bind the usual prefixes (checked on open).
// The guard bounds nesting and, across the parts of one package, the size of the trees.
QDomDocument
parseXml(const QByteArray &bytes, const QString &partName, platform::xml::LimitGuard &limits);
QByteArray serializeXml(const QDomDocument &doc);

// "word/document.xml" -> "word/_rels/document.xml.rels"
QString relsPartFor(const QString &partName);
// A relationship target (relative to the source part's folder, or absolute) as a part name.
QString resolveTarget(const QString &sourcePart, const QString &target);
// A part name as a target relative to the source part's folder.
QString relativeTarget(const QString &sourcePart, const QString &partName);

struct Relationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

// The OPC package held in memory: every entry's bytes, and the XML parts that were parsed (and
// may have changed), which are written back on save.
class Package
{
public:
    static std::shared_ptr<Package> read(const QString &path);
    void write(const QString &path);

    bool contains(const QString &name) const;
    QByteArray bytes(const QString &name) const;
    void setBytes(const QString &name, const QByteArray &data);
    void remove(const QString &name);
    QStringList names() const { return m_order; }

    // The parsed part; parsed on first use and kept for writing back.
    QDomDocument &xml(const QString &name);

    QList<Relationship> relationships(const QString &sourcePart);
    QString addRelationship(const QString &sourcePart,
                            const QString &type,
                            const QString &target,
                            bool external);
    void removeRelationshipsOfType(const QString &sourcePart, const QString &typeSuffix);

    QString contentType(const QString &partName);
    void ensureContentType(const QString &partName, const QString &contentType);
    void setOverride(const QString &partName, const QString &contentType);

    QString uniqueName(const QString &folder, const QString &stem, const QString &suffix) const;
    int freshId()
    {
        while (m_highIds.contains(m_nextId))
            ++m_nextId;
        return m_nextId++;
    }
    // Ids near the top of the range are only stepped around, never counted on from: a
    // document holding 2147483647 must not turn the next id negative.
    void raiseIdFloor(int used)
    {
        if (used >= HighIds)
            m_highIds.insert(used);
        else if (used >= m_nextId)
            m_nextId = used + 1;
    }

    QString mainPart;
    QString sourcePath;
    bool closed = false;

private:
    QStringList m_order;
    QHash<QString, QByteArray> m_entries;
    QHash<QString, QDomDocument> m_xml;
    platform::xml::LimitGuard m_limits;
    static constexpr int HighIds = 1'000'000'000;
    QSet<int> m_highIds;
    int m_nextId = 1;
};

} // namespace word::detail
