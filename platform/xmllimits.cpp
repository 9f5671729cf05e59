/*
 * Counts the tokens of a stream reader against a node budget and a depth limit, and reports the
 * first refusal as a text. scan runs check over every token of one document after restart, so
 * depth starts at zero for each document while the node budget keeps falling across all documents
 * read by the same guard. checkLimits first refuses by size, then scans with a fresh guard.
 */
#include "platform/xmllimits.h"

#include <QXmlStreamReader>

namespace platform::xml {

std::optional<QString> LimitGuard::check(const QXmlStreamReader &reader)
{
    qint64 nodes = 0;
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        if (++m_depth > m_maxDepth)
            return QStringLiteral("XML elementi ielikti cits citā dziļāk par %1 līmeņiem")
                    .arg(m_maxDepth);
        // An element costs itself plus one node per attribute, so an element with attributes x and
        // y takes 3 from the budget.
        nodes = 1 + reader.attributes().size();
        break;
    case QXmlStreamReader::EndElement:
        --m_depth;
        break;
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
    case QXmlStreamReader::EntityReference:
        nodes = 1;
        break;
    default:
        break;
    }
    // The token that takes the budget below zero is the one refused: with 2 left, an element with
    // two attributes leaves -1 and fails.
    m_nodesLeft -= nodes;
    if (m_nodesLeft < 0)
        return QStringLiteral("XML satur pārāk daudz elementu");
    return std::nullopt;
}

std::optional<QString> LimitGuard::scan(const QByteArray &xml, QString *xmlError)
{
    QXmlStreamReader reader(xml);
    // Only nesting and token counts matter here, so prefixes are not resolved.
    reader.setNamespaceProcessing(false);
    restart();
    while (!reader.atEnd()) {
        reader.readNext();
        if (const auto reason = check(reader))
            return reason;
    }
    // Reading stops at the end or at the first error; a malformed document is not refused here,
    // and its error is only copied out when asked for.
    if (xmlError && reader.hasError())
        *xmlError = reader.errorString();
    return std::nullopt;
}

std::optional<QString>
checkLimits(const QByteArray &xml, qint64 maxBytes, qint64 maxNodes, int maxDepth)
{
    if (xml.size() > maxBytes)
        return tooLargeReason(maxBytes);
    return LimitGuard(maxNodes, maxDepth).scan(xml);
}

QString tooLargeReason(qint64 maxBytes)
{
    // The limit is shown in whole megabytes, rounded down: 32 MiB gives 32, and anything under 1
    // MiB gives 0.
    return QStringLiteral("XML daļa ir lielāka par %1 MB").arg(maxBytes / (1024 * 1024));
}

} // namespace platform::xml
