#pragma once

#include <functional>

class QEvent;
class QWidget;
class QObject;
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

// The tree view of a window whose nodes are moved by dragging: no header, drags of its own
// nodes, no editing until the window allows it, a context menu of the window's own, and the
// window's event filter (with filterTreeDrop()) on the tree and its viewport.
QTreeWidget *newDragTree(QWidget *parent, QObject *filter);

// An event filter's part for dragging a tree's own nodes: over its viewport every position is
// accepted while dragging, and a drop, kept from Qt's own move, goes to `dropped` with the node
// it lands on (dropTargetNode(); nullptr beside the nodes). True when `e` was such an event.
bool filterTreeDrop(QTreeWidget *tree,
                    QObject *watched,
                    QEvent *e,
                    const std::function<void(QTreeWidgetItem *target)> &dropped);

} // namespace core
