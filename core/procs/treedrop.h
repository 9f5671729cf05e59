#pragma once

#include "core/procs/refusal.h"
#include "core/procs/treeprocs.h"

#include <QString>

#include <functional>
#include <optional>

namespace fb {
class Transaction;
} // namespace fb

namespace core {

// Whether `target` lies under `dragged` in the table's rows (ISN, ISPARENT): the walk up from
// `target` reads "SELECT ISN, ISPARENT FROM <table> WHERE ISN = :Isn" until a parent of 0 or
// NULL, a missing row, `dragged`, or a key already passed (a cycle in the data). `table` must
// be one of the database's (fb::DbError otherwise).
bool isUnderNode(fb::Transaction &tran, const QString &table, int target, int dragged);

// A node dragged onto another in a tree of such rows, as its window knows it: whether the user
// may move nodes, the refusal when not (worded for the tree's rows), the dragged and the target
// node's records (none: no such node, as for a drop beside every node).
struct TreeMove
{
    bool mayMove = false;
    QString noRight;
    std::optional<TreeNodeRecord> dragged;
    std::optional<TreeNodeRecord> target;
};

// The one rule of a tree's drag-move, in order: no right to move; no dragged or no target node,
// where the drop does nothing and nothing is refused; onto the dragged node itself; onto a node
// under the dragged one, as `isUnder(target, dragged)` reads the stored rows. None when the move
// may go on (the window asks first).
std::optional<Refusal> checkTreeMove(const TreeMove &move,
                                     const std::function<bool(int target, int dragged)> &isUnder);

} // namespace core
