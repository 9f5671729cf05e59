/*
 * Decides whether a drag-move of a tree node is refused. The tree's rows point to their parent
 * through ISN and ISPARENT. checkTreeMove applies the rules in a fixed order and calls back
 * `isUnder` only for the last one. isUnderNode is a database reading for that callback that walks
 * parent links up from the target.
 */
#include "core/procs/treedrop.h"

#include "platform/fb/database.h"
#include "platform/fb/error.h"

#include <QSet>

namespace core {

bool isUnderNode(fb::Transaction &tran, const QString &table, int target, int dragged)
{
    // Only a table that fb::Sql::table resolves goes into the statement text; an unknown name
    // throws before any query.
    const std::optional<fb::Sql> name = fb::Sql::table(tran, table);
    if (!name)
        throw fb::DbError(QStringLiteral("Unknown table ") + table);
    tran.startIfNeeded();
    fb::Query q(tran, "SELECT ISN, ISPARENT FROM " + *name + " WHERE ISN = :Isn");
    // Keys already visited end the walk, so a cycle in ISPARENT cannot loop forever.
    QSet<int> seen;
    int key = target;
    while (!seen.contains(key)) {
        seen.insert(key);
        // One prepared query is reused for each step, closed before it is bound to the next key.
        q.close();
        q.setParam(QStringLiteral("Isn"), key);
        q.open();
        if (q.eof())
            return false;
        const int parent = q.field(1).asInt();
        if (parent == 0)
            return false;
        // Target 7 under 4 under 2, dragged 2: key 7 gives parent 4, key 4 gives parent 2, so the
        // result is true.
        if (parent == dragged)
            return true;
        key = parent;
    }
    return false;
}

std::optional<Refusal> checkTreeMove(const TreeMove &move,
                                     const std::function<bool(int target, int dragged)> &isUnder)
{
    // The right is checked first, so a user without it is refused even for a drop that would do
    // nothing.
    if (!move.mayMove)
        return Refusal{move.noRight, {}};
    if (!move.dragged || !move.target)
        return std::nullopt;
    // Dropping onto itself is caught before `isUnder` reads any rows.
    if (move.target->isn == move.dragged->isn)
        return Refusal{QStringLiteral("Pašu zem sevis pārvietot nedrīkst !!!"), {}};
    if (isUnder(move.target->isn, move.dragged->isn))
        return Refusal{QStringLiteral("Pārvietot zem sava apakšzara nedrīkst !!!"), {}};
    return std::nullopt;
}

} // namespace core
