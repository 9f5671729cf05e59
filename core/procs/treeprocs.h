#pragma once

#include <QSet>
#include <QString>

#include <vector>

namespace core {

class TMainFormDati;

// What a tree node carries besides its text: the row's ISN and ISPARENT.
struct TreeNodeRecord
{
    int isn = 0;
    int isParent = 0;
};

// One node of a tree read from the database, in the tree's flat order (each node followed by its
// sub-tree); level 0 is the first level of what is read.
struct TreeNode
{
    QString text;
    TreeNodeRecord record;
    int level = 0;
};
using TreeNodes = std::vector<TreeNode>;

// Trees of reference tables whose rows point to their parent through ISPARENT (0 or NULL at the
// top). Each node shows the row's GNOS.

// The rows under `parent` (0: the top level) and, after each, its descendants, in name order. A
// row whose key is in `present` (already in the tree) is left out with its sub-tree. A client key
// other than 0 keeps only the rows whose ISKLIENT equals it. Table must be one of the database's;
// database errors reach the caller. The table is read once.
core::TreeNodes FillTreeFromTable(TMainFormDati &session,
                                  const QString &table,
                                  int parent,
                                  int client,
                                  const QSet<int> &present = {});

// The service group's key, then ISPARENT and its own list again, up the chain of N_PRGRUPA:
// 5 under 3 under 1 gives "5,3,3,1,1,0,0". Stops at a group already passed. For an SQL IN list.
QString GroupAncestors(TMainFormDati &session, int key);

} // namespace core
