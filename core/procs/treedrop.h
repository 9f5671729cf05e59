#pragma once

#include <QString>

#include <functional>

class QEvent;
class QWidget;
class QObject;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace fb {
class Transaction;
} // namespace fb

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

// Whether `target` lies under `dragged` in the table's rows (ISN, ISPARENT): the walk up from
// `target` reads "SELECT ISN, ISPARENT FROM <table> WHERE ISN = :Isn" until a parent of 0 or
// NULL, a missing row, `dragged`, or a key already passed (a cycle in the data). `table` must
// be one of the database's (fb::DbError otherwise).
bool IsUnderNode(fb::Transaction &tran, const QString &table, int target, int dragged);

} // namespace core
