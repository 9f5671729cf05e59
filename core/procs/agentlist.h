#pragma once

#include "core/procs/boundsql.h"

#include <QList>
#include <QString>

namespace core {

// A user's VisibleAgentList: the keys of the employees the user may see, separated by commas;
// empty for every employee.
struct VisibleAgents
{
    bool all = true;
    QList<int> keys; // only whole numbers; none of a non-empty list means no employee at all
};

// Split at ",", each part trimmed; parts that are no whole number are dropped.
VisibleAgents parseVisibleAgentList(const QString &list);

// The condition to add to an employee query: empty for all, " AND <column> IN(:REDZAMS1,...) "
// with the keys bound, or a condition no row meets when the list held no key. `column` is the
// caller's constant.
BoundSql visibleAgentsCondition(const VisibleAgents &agents,
                                const fb::Sql &column = "N_AGENTS.ISN");

} // namespace core
