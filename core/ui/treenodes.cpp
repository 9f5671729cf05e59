/*
 * Keeps a key and a parent flag on each QTreeWidgetItem under two user data roles, and finds items
 * either by their position in the tree's pre-order walk or by that key. setNodeRecord writes the
 * record and nodeRecord reads it back; nodeKeys and NodeIndexByIsn only see items whose record was
 * set this way. addTreeNodes turns a flat list of levelled nodes into nested items and hangs them
 * under the item NodeIndexByIsn and nodeAt locate for the parent key.
 */
#include "core/ui/treenodes.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace core {

namespace {
constexpr int IsnRole = Qt::UserRole;
constexpr int ParentRole = Qt::UserRole + 1;
} // namespace

void setNodeRecord(QTreeWidgetItem *item, const TreeNodeRecord &record)
{
    item->setData(0, IsnRole, record.isn);
    item->setData(0, ParentRole, record.isParent);
}

std::optional<TreeNodeRecord> nodeRecord(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant isn = item->data(0, IsnRole);
    // An item whose key role was never set, such as one made elsewhere, has no record.
    if (!isn.isValid())
        return std::nullopt;
    // A missing parent role reads as 0 through toInt().
    return TreeNodeRecord{isn.toInt(), item->data(0, ParentRole).toInt()};
}

QTreeWidgetItem *nodeAt(const QTreeWidget *tree, int index)
{
    if (!tree || index < 0)
        return nullptr;
    int i = 0;
    // The QTreeWidgetItemIterator constructor takes a non-const tree, hence the cast; the count
    // advances with the iterator, so `i` is the item's pre-order position.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it, ++i) {
        if (i == index)
            return *it;
    }
    return nullptr;
}

QSet<int> nodeKeys(const QTreeWidget *tree)
{
    QSet<int> keys;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        if (const auto record = nodeRecord(*it))
            keys.insert(record->isn);
    }
    return keys;
}

void addTreeNodes(QTreeWidget *tree, int parent, const TreeNodes &nodes)
{
    QTreeWidgetItem *under = parent == 0 ? nullptr : nodeAt(tree, NodeIndexByIsn(tree, parent));
    QList<QTreeWidgetItem *> first;
    std::vector<QTreeWidgetItem *> path; // the last item of each level so far
    for (const TreeNode &node : nodes) {
        auto *item = new QTreeWidgetItem(QStringList{node.text});
        setNodeRecord(item, node.record);
        // Levels 0,1,2,1 give A, then B under A (path [A,B]), then C under B, then D under A once
        // resize(1) cuts the path to [A]. A level deeper than the path is clamped: level 5 right
        // after [A] becomes 1. A negative level counts as 0.
        const size_t level = std::min(size_t(std::max(node.level, 0)), path.size());
        path.resize(level);
        if (level == 0)
            first.append(item);
        else
            path.back()->addChild(item);
        path.push_back(item);
    }
    // The first-level items go to the widget in a single call, already holding their sub-trees.
    if (under)
        under->addChildren(first);
    else
        tree->addTopLevelItems(first);
}

int NodeIndexByIsn(const QTreeWidget *tree, int key)
{
    if (!tree)
        return 0;
    int index = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it, ++index) {
        const auto record = core::nodeRecord(*it);
        if (!record)
            return 0;
        if (record->isn == key)
            return index;
    }
    return 0;
}

} // namespace core
