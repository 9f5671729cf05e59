/*
 * Moves a tree's nodes by dragging them within the same tree. newDragTree() puts the window's
 * filter on the tree and its viewport. filterTreeDrop() takes only drags whose source is this
 * tree, stops Qt's own move at the drop, and passes the node found by dropTargetNode() to the
 * caller. moveNode() relocates a node with its sub-tree and keeps its expanded state.
 */
#include "core/ui/treedrag.h"

#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>

namespace core {

QTreeWidgetItem *dropTargetNode(QTreeWidget *tree, const QPoint &pos)
{
    QTreeWidgetItem *item = tree->itemAt(pos);
    if (!item)
        return nullptr;
    const QRect rect = tree->visualItemRect(item);
    int depth = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++depth;
    // The expand mark stands in the last indent step of a node with children.
    const int indent = tree->indentation();
    // Without root decoration, top-level nodes have no mark column, so the mark moves one step
    // left. With indentation 20 and depth 2, it spans 40 to 60 when decorated and 20 to 40
    // otherwise.
    const int markLeft = (tree->rootIsDecorated() ? depth : depth - 1) * indent;
    // markLeft is measured from the unscrolled left edge, so the header's scroll offset is added
    // to the point.
    const int x = pos.x() + tree->header()->offset();
    if (item->childCount() > 0 && x >= markLeft && x < markLeft + indent)
        return nullptr;
    const int iconWidth = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
    // With rect.left() 60, a 16-wide icon (20 with its gap) and text 50 wide, the label ends at
    // 136; a point at 140 misses.
    const int labelRight
            = rect.left() + iconWidth + tree->fontMetrics().horizontalAdvance(item->text(0)) + 6;
    if (pos.x() > labelRight)
        return nullptr;
    return item;
}

void moveNode(QTreeWidget *tree, QTreeWidgetItem *node, QTreeWidgetItem *parent, int topIndex)
{
    const bool wasExpanded = node->isExpanded();
    // The node is detached first, a top-level one by its index, so it can go back in at its new
    // place.
    if (QTreeWidgetItem *old = node->parent())
        old->removeChild(node);
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    if (parent) {
        parent->addChild(node);
        parent->setExpanded(true);
    } else if (topIndex < 0 || topIndex > tree->topLevelItemCount()) {
        tree->addTopLevelItem(node);
    } else {
        tree->insertTopLevelItem(topIndex, node);
    }
    // The expanded state read before the detach is set back after the re-insert.
    node->setExpanded(wasExpanded);
    tree->setCurrentItem(node);
}

QTreeWidget *newDragTree(QWidget *parent, QObject *filter)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->viewport()->installEventFilter(filter);
    tree->installEventFilter(filter);
    return tree;
}

bool filterTreeDrop(QTreeWidget *tree,
                    QObject *watched,
                    QEvent *e,
                    const std::function<void(QTreeWidgetItem *target)> &dropped)
{
    // Only events on the viewport are handled here; the tree's own events pass on.
    if (!tree || watched != tree->viewport())
        return false;
    const bool over = e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove;
    if (!over && e->type() != QEvent::Drop)
        return false;
    auto *d = static_cast<QDropEvent *>(e);
    // Drags from other sources return false, so they get the default handling.
    if (d->source() != tree)
        return false;
    if (over) {
        // Every position is accepted while dragging; whether the drop lands on a node is decided
        // at the drop.
        d->acceptProposedAction();
        return true;
    }
    QTreeWidgetItem *target = dropTargetNode(tree, d->position().toPoint());
    // Accepting with IgnoreAction consumes the drop without Qt moving any items. The callback
    // decides the move.
    d->setDropAction(Qt::IgnoreAction);
    d->accept();
    dropped(target);
    return true;
}

} // namespace core
