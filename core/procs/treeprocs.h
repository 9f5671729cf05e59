#pragma once

#include <QString>

#include <optional>

class QTreeWidget;
class TMainFormDati;
class QTreeWidgetItem;

// Trees of reference tables whose rows point to their parent through ISPARENT (0 or NULL at the
// top). Each node shows the row's GNOS and carries the row's ISN and ISPARENT (the node record).

struct TreeNodeRecord
{
    int isn = 0;
    int isParent = 0;
};

// Adds the rows under `parent` (0: the top level) and, after each, its descendants, in name
// order. A row already in the tree is skipped. A client key other than 0 keeps only the rows whose
// ISKLIENT equals it. Table must be one of the database's; database errors reach the caller with
// the tree as it was. The table is read once; the tree is built before it reaches the widget.
void FillTreeFromTable(
        TMainFormDati &session, const QString &table, QTreeWidget *tree, int parent, int client);
// The same in the global session.
void FillTreeFromTable(const QString &table, QTreeWidget *tree, int parent, int client);

// The index, in the tree's flat order (each node followed by its sub-tree, 0 for the first), of
// the first node whose record has the key; 0 when none has it or a node without a record comes
// first.
int NodeIndexByIsn(const QTreeWidget *tree, int key);

// The service group's key, then ISPARENT and its own list again, up the chain of N_PRGRUPA:
// 5 under 3 under 1 gives "5,3,3,1,1,0,0". Stops at a group already passed. For an SQL IN list.
QString GroupAncestors(int key);
QString GroupAncestors(TMainFormDati &session, int key);

namespace core {

void setNodeRecord(QTreeWidgetItem *item, const TreeNodeRecord &record);
std::optional<TreeNodeRecord> nodeRecord(const QTreeWidgetItem *item);
// The node at an index of the flat order, or nullptr.
QTreeWidgetItem *nodeAt(const QTreeWidget *tree, int index);

} // namespace core
