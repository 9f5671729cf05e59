#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class QXmlStreamReader;

// Bounds for XML that comes from outside (documents, report layouts, statements, templates).
// Readers that recurse over elements or build a DOM tree check them first: a few hundred levels
// are far beyond any real file, and the node count bounds the memory a tree takes (a DOM node
// costs about 300 bytes, whatever few bytes of text made it).
namespace platform::xml {

constexpr int MaxDepth = 256;
constexpr qint64 MaxPartBytes = 32ll * 1024 * 1024;
constexpr qint64 MaxNodes = 1'500'000;

// Follows a QXmlStreamReader token by token and says why the XML is refused. Elements, their
// attributes, texts, comments and processing instructions each count as a node; one guard can
// span several parts that end up in memory together.
class LimitGuard
{
public:
    explicit LimitGuard(qint64 maxNodes = MaxNodes, int maxDepth = MaxDepth)
        : m_nodesLeft(maxNodes)
        , m_maxDepth(maxDepth)
    {}

    // A new document begins (the depth starts again, the node count goes on).
    void restart() { m_depth = 0; }
    // After each readNext(): the reason to refuse, or nothing.
    std::optional<QString> check(const QXmlStreamReader &reader);
    // One pass over a whole document (restarted) before it reaches a DOM or a recursive
    // reader. Malformed XML is left for that reader to report, or, given xmlError, said there.
    std::optional<QString> scan(const QByteArray &xml, QString *xmlError = nullptr);

private:
    qint64 m_nodesLeft;
    int m_maxDepth;
    int m_depth = 0;
};

// The scan of one document on its own, its size included.
std::optional<QString> checkLimits(const QByteArray &xml,
                                   qint64 maxBytes = MaxPartBytes,
                                   qint64 maxNodes = MaxNodes,
                                   int maxDepth = MaxDepth);

// The refusal of a part over maxBytes, for readers that see the size before the text.
QString tooLargeReason(qint64 maxBytes);

} // namespace platform::xml
