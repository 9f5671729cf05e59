#include "core/procs/agentlist.h"

#include <QStringList>

namespace core {

VisibleAgents parseVisibleAgentList(const QString &list)
{
    VisibleAgents agents;
    if (list.trimmed().isEmpty())
        return agents;
    agents.all = false;
    for (const QString &part : list.split(QLatin1Char(','))) {
        bool ok = false;
        const int key = part.trimmed().toInt(&ok);
        if (ok)
            agents.keys << key;
    }
    return agents;
}

QString visibleAgentsCondition(const VisibleAgents &agents, const QString &column)
{
    if (agents.all)
        return QString();
    if (agents.keys.isEmpty())
        return QStringLiteral(" AND 1=0 ");
    QStringList keys;
    for (int k : agents.keys)
        keys << QString::number(k);
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN(") + keys.join(QLatin1Char(','))
           + QStringLiteral(") ");
}

} // namespace core
