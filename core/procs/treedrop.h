#pragma once

class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace core {

// The node a drop at `pos` (viewport coordinates) lands on: only a point on a node's label, icon
// or indent counts; its expand mark, the space right of the label and below the last node give
// nullptr.
QTreeWidgetItem *dropTargetNode(QTreeWidget *tree, const QPoint &pos);

// Moves a node with its sub-tree to the end of `parent`'s children, or with no parent to the top
// level at `topIndex` (-1: the end). The node stays selected.
void moveNode(QTreeWidget *tree, QTreeWidgetItem *node, QTreeWidgetItem *parent, int topIndex = -1);

} // namespace core
