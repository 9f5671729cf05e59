#pragma once

#include "core/procs/treeprocs.h"

#include <QSet>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace core {

void setNodeRecord(QTreeWidgetItem *item, const TreeNodeRecord &record);
std::optional<TreeNodeRecord> nodeRecord(const QTreeWidgetItem *item);
// The node at an index of the flat order, or nullptr.
QTreeWidgetItem *nodeAt(const QTreeWidget *tree, int index);
// The keys of the nodes that carry a record.
QSet<int> nodeKeys(const QTreeWidget *tree);

// Puts the nodes into the tree: their first level under the node NodeIndexByIsn() gives for
// `parent` (at the top level for 0 or an empty tree). The items are built off the widget and
// handed to it in one call.
void addTreeNodes(QTreeWidget *tree, int parent, const TreeNodes &nodes);

// The index, in the tree's flat order (each node followed by its sub-tree, 0 for the first), of
// the first node whose record has the key; 0 when none has it or a node without a record comes
// first.
int NodeIndexByIsn(const QTreeWidget *tree, int key);

} // namespace core
