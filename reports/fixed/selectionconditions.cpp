/*
 * Turns the marks of one selection list into keys and a caption, and stores such choices as key
 * filters with captions for the reports.
 */
#include "reports/fixed/selectionconditions.h"

namespace reports {

// Example: with five rows and rows 4, 1 and 3 marked, s = 3 > 5 / 2, so the unmarked rows 0 and 2
// become excluded keys captioned "Nav :,name0,name2". With only rows 4 and 1 marked, the keys are
// row 4's and then row 1's.
KeySelection BuildListCondition(bool opened,
                                const QList<int> &keys,
                                const QStringList &names,
                                const QList<int> &markOrder)
{
    KeySelection out;
    out.opened = opened;
    if (!opened)
        return out;
    const int n = int(keys.size());
    QList<bool> marked(n, false);
    int s = 0;
    // A duplicate index counts once and an out-of-range index not at all, so s never exceeds n.
    for (int row : markOrder)
        if (row >= 0 && row < n && !marked[row]) {
            marked[row] = true;
            ++s;
        }
    if (s == n) {
        out.caption = QStringLiteral("Atlasīti visi");
        return out;
    }
    if (s > n / 2 && s > 1) {
        out.exclude = true;
        out.caption = QStringLiteral("Nav :");
        for (int row = 0; row < n; ++row)
            if (!marked[row]) {
                out.keys << keys[row];
                out.caption += QLatin1Char(',') + names.value(row).trimmed();
            }
    } else {
        QList<bool> seen(n, false);
        for (int row : markOrder) {
            if (row < 0 || row >= n || seen[row])
                continue;
            seen[row] = true;
            if (!out.keys.isEmpty())
                out.caption += QLatin1Char(',');
            out.keys << keys[row];
            out.caption += names.value(row).trimmed();
        }
    }
    if (out.caption.size() > 250)
        out.caption.truncate(250);
    return out;
}

// Each setter keeps a caption and its filter together. An unopened or fully marked list gives
// empty keys with exclude false.
void SelectionConditions::setClients(const KeySelection &s)
{
    ClientCaption = s.caption;
    Clients = s.filter();
}

void SelectionConditions::setGroups(const KeySelection &s)
{
    GroupCaption = s.caption;
    Groups = s.filter();
}

void SelectionConditions::setAgents(const KeySelection &s)
{
    AgentCaption = s.caption;
    Agents = s.filter();
}

} // namespace reports
