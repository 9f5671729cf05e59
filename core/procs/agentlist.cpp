/*
 * Turns a user's visible-agent text into a key list, and that list into the condition an employee
 * query appends.
 */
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

BoundSql visibleAgentsCondition(const VisibleAgents &agents, const fb::Sql &column)
{
    if (agents.all)
        return {};
    // A non-empty text with no valid key, such as "a,b", has all false and no keys, so the
    // condition lets no row through.
    if (agents.keys.isEmpty())
        return {" AND 1=0 ", {}};
    BoundSql c = keyListCondition(column, agents.keys, false, "REDZAMS");
    c.sql = " AND" + c.sql;
    return c;
}

} // namespace core
