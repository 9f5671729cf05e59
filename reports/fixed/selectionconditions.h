#pragma once

#include "core/procs/boundsql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

// The choice of one marked list as keys and a caption. `exclude` means every row but `keys`.
struct KeySelection
{
    bool opened = false; // the list was shown at least once (else: no condition, no caption)
    bool exclude = false;
    QList<int> keys;
    QString caption;

    bool isEmpty() const { return keys.isEmpty(); }
    core::KeyFilter filter() const { return {keys, exclude}; }
};

// The marks of one list as keys and caption: all rows marked (or none there) gives "Atlasīti
// visi" and no keys; more than half (and more than one) marked gives the unmarked rows as an
// exclusion; otherwise the marked rows in the order they were marked. `markOrder` holds row
// indexes. A caption is cut at 250 characters; the keys are all kept.
KeySelection BuildListCondition(bool opened,
                                const QList<int> &keys,
                                const QStringList &names,
                                const QList<int> &markOrder);

// What the dialog chose for the fixed reports: a key choice and a caption per list, each
// empty when there is none. Each report puts a choice on its own column.
struct SelectionConditions
{
    core::KeyFilter Clients;
    QString ClientCaption;
    core::KeyFilter Groups;
    QString GroupCaption;
    core::KeyFilter Agents;
    QString AgentCaption;

    void setClients(const KeySelection &s);
    void setGroups(const KeySelection &s);
    void setAgents(const KeySelection &s);
};

} // namespace reports
