#include "platform/fb/sql.h"

#include "platform/error.h"

#include <QStringList>

namespace fb {

Sql Sql::name(const QString &identifier)
{
    bool plain = !identifier.isEmpty() && identifier.size() <= 63;
    for (qsizetype i = 0; plain && i < identifier.size(); ++i) {
        const char16_t c = identifier.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        plain = i == 0 ? letter : letter || digit || c == u'_' || c == u'$';
    }
    if (!plain)
        throw platform::Error(QStringLiteral("Nav derīgs SQL nosaukums: ") + identifier);
    return made(identifier);
}

Sql Sql::number(qint64 value)
{
    return made(QString::number(value));
}

Sql Sql::assembled(const QString &statement)
{
    return made(statement);
}

Sql Sql::join(const QList<Sql> &parts, const Sql &separator)
{
    QStringList texts;
    texts.reserve(parts.size());
    for (const Sql &part : parts)
        texts << part.text();
    return made(texts.join(separator.text()));
}

Sql &Sql::operator+=(const Sql &other)
{
    if (!m_made) {
        m_joined = text();
        m_made = true;
    }
    m_joined += other.text();
    return *this;
}

Sql Sql::arg(const Sql &a) const
{
    return made(text().arg(a.text()));
}

Sql Sql::arg(const Sql &a, const Sql &b) const
{
    return made(text().arg(a.text(), b.text()));
}

Sql Sql::arg(const Sql &a, const Sql &b, const Sql &c) const
{
    return made(text().arg(a.text(), b.text(), c.text()));
}

Sql Sql::mid(qsizetype position, qsizetype size) const
{
    return made(text().mid(position, size));
}

Sql Sql::trimmed() const
{
    return made(text().trimmed());
}

Sql Sql::replaced(const Sql &before, const Sql &after) const
{
    return made(text().replace(before.text(), after.text()));
}

qsizetype Sql::indexOf(const Sql &part, qsizetype from) const
{
    return text().indexOf(part.text(), from);
}

} // namespace fb
