/*
 * Checks filling a QTreeWidget from a keyed table with ISN, ISPARENT and GNOS columns, finding a
 * node's flat index by key, and GroupAncestors. fill follows the windows: FillTreeFromTable reads
 * the rows below a parent, skipping keys that nodeKeys reports as already in the tree.
 * addTreeNodes then hangs those rows under the node holding that parent key. Each item carries a
 * record of its key and stored parent, which dump prints indented so whole trees compare at once.
 */
#include "core/procs/treeprocs.h"
#include "core/ui/treenodes.h"
#include "tests/support/sessionfixture.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// Each node as "  name:isn/isparent", two blanks per level, in the tree's flat order.
QStringList dump(const QTreeWidget &tree)
{
    // Depth is the count of ancestors; an item without a record prints '-'.
    QStringList out;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        const auto record = core::nodeRecord(*it);
        out << QString(2 * depth, QLatin1Char(' ')) + (*it)->text(0) + QLatin1Char(':')
                        + (record ? QStringLiteral("%1/%2").arg(record->isn).arg(record->isParent)
                                  : QStringLiteral("-"));
    }
    return out;
}

void addDepartment(SessionFixture &f, int isn, const QVariant &parent, const QString &name)
{
    f.exec(fb::Sql("INSERT INTO N_NODALA (ISN, ISPARENT, GNOS) VALUES (:ISN, :P, :GNOS)"),
           {{"ISN", isn}, {"P", parent}, {"GNOS", name}});
}

void addGroup(SessionFixture &f, int isn, const QVariant &parent)
{
    f.exec(fb::Sql("INSERT INTO N_PRGRUPA (ISN, ISPARENT, GNOS) VALUES (:ISN, :P, 'G')"),
           {{"ISN", isn}, {"P", parent}});
}

// What the windows do: the nodes not yet in the tree, put under `parent`.
void fill(SessionFixture &f, QTreeWidget &tree, const QString &table, int parent, int client)
{
    // nodeKeys is read before the new nodes are added, so a second fill of the same rows adds
    // nothing.
    core::addTreeNodes(
            &tree,
            parent,
            core::FillTreeFromTable(f.session, table, parent, client, core::nodeKeys(&tree)));
}

} // namespace

TEST(TreeProcedures, FillTreeFromTable)
{
    SessionFixture f;
    QTreeWidget tree;
    fill(f, tree, QStringLiteral("N_NODALA"), 0, 0);
    EXPECT_EQ(tree.topLevelItemCount(), 0);

    addDepartment(f, 10, 0, QStringLiteral("Birojs"));
    addDepartment(f, 11, 10, QStringLiteral("Juristi"));
    addDepartment(f, 12, QVariant(), QStringLiteral("Arhīvs"));
    addDepartment(f, 13, 13, QStringLiteral("Administrācija")); // its own parent
    addDepartment(f, 14, 10, QStringLiteral("Grāmatvedība"));
    addDepartment(f, 15, 11, QStringLiteral("Tiesvedība"));
    addDepartment(f, 16, 13, QStringLiteral("Kanceleja"));
    // Rows with a NULL or 0 parent, and the row that is its own parent, become top-level nodes,
    // with NULL recorded as 0. Deeper rows nest under their parents, and the lowercase table name
    // works.
    fill(f, tree, QStringLiteral("n_nodala"), 0, 0);
    EXPECT_EQ(dump(tree),
              QStringList({QStringLiteral("Arhīvs:12/0"),
                           QStringLiteral("Birojs:10/0"),
                           QStringLiteral("  Grāmatvedība:14/10"),
                           QStringLiteral("  Juristi:11/10"),
                           QStringLiteral("    Tiesvedība:15/11"),
                           QStringLiteral("Administrācija:13/13"),
                           QStringLiteral("  Kanceleja:16/13")}));

    // Filling again adds nothing: every row is already there.
    fill(f, tree, QStringLiteral("N_NODALA"), 0, 0);
    EXPECT_EQ(dump(tree).size(), 7);
}

TEST(TreeProcedures, SubTreeGoesUnderItsNode)
{
    SessionFixture f;
    addDepartment(f, 10, 0, QStringLiteral("Birojs"));
    addDepartment(f, 11, 10, QStringLiteral("Juristi"));
    addDepartment(f, 14, 10, QStringLiteral("Grāmatvedība"));
    addDepartment(f, 15, 11, QStringLiteral("Tiesvedība"));
    addDepartment(f, 16, 0, QStringLiteral("Arhīvs"));
    QTreeWidget tree;
    auto *other = new QTreeWidgetItem(&tree, {QStringLiteral("Cits")});
    core::setNodeRecord(other, {3, 0});
    auto *office = new QTreeWidgetItem(&tree, {QStringLiteral("Birojs")});
    core::setNodeRecord(office, {10, 0});
    // Filling from parent 10 puts only the rows below 10 under the existing item with key 10. The
    // root Arhīvs is not added, and the other item is left untouched.
    fill(f, tree, QStringLiteral("N_NODALA"), 10, 0);
    EXPECT_EQ(dump(tree),
              QStringList({QStringLiteral("Cits:3/0"),
                           QStringLiteral("Birojs:10/0"),
                           QStringLiteral("  Grāmatvedība:14/10"),
                           QStringLiteral("  Juristi:11/10"),
                           QStringLiteral("    Tiesvedība:15/11")}));
}

// A self-parented row at the start of the fill appears once, as a root, with its descendants below
// it.
TEST(TreeProcedures, OwnParentAsFirstNodeIsShownOnce)
{
    SessionFixture f;
    addDepartment(f, 20, 20, QStringLiteral("A"));
    addDepartment(f, 21, 20, QStringLiteral("B"));
    addDepartment(f, 22, 21, QStringLiteral("C"));
    QTreeWidget tree;
    fill(f, tree, QStringLiteral("N_NODALA"), 0, 0);
    EXPECT_EQ(dump(tree),
              QStringList({QStringLiteral("A:20/20"),
                           QStringLiteral("  B:21/20"),
                           QStringLiteral("    C:22/21")}));
}

// The client key filters every level. A2 under A belongs to client 8, and B1 belongs to client 7
// but its parent B does not, so neither is shown.
TEST(TreeProcedures, ClientKeyRestrictsEveryLevel)
{
    SessionFixture f;
    f.tran().executeImmediate(fb::Sql("CREATE TABLE T_KOKS (ISN INTEGER, ISPARENT INTEGER, "
                                      "GNOS VARCHAR(20), ISKLIENT INTEGER)"));
    // Committed so the inserts that follow can use the new table.
    f.tran().commitRetaining();
    const struct
    {
        int isn, parent, client;
        const char *name;
    } rows[] = {{1, 0, 7, "A"}, {2, 1, 7, "A1"}, {3, 1, 8, "A2"}, {4, 0, 8, "B"}, {5, 4, 7, "B1"}};
    for (const auto &r : rows)
        f.exec(fb::Sql("INSERT INTO T_KOKS VALUES (:ISN, :P, :GNOS, :K)"),
               {{"ISN", r.isn},
                {"P", r.parent},
                {"GNOS", QString::fromLatin1(r.name)},
                {"K", r.client}});
    QTreeWidget tree;
    fill(f, tree, QStringLiteral("T_KOKS"), 0, 7);
    EXPECT_EQ(dump(tree), QStringList({QStringLiteral("A:1/0"), QStringLiteral("  A1:2/1")}));
}

// Database errors are not caught. A client key on a table without ISKLIENT, an unknown table, a
// table name carrying more SQL, or an empty name all throw fb::DbError, and nothing is added.
TEST(TreeProcedures, FillTreeFromTableErrorsReachTheCaller)
{
    SessionFixture f;
    addDepartment(f, 10, 0, QStringLiteral("Birojs"));
    QTreeWidget tree;
    // N_NODALA has no ISKLIENT column.
    EXPECT_THROW(fill(f, tree, QStringLiteral("N_NODALA"), 0, 5), fb::DbError);
    for (const char *table : {"N_NODALAS", "N_NODALA WHERE 1=1 --", ""})
        EXPECT_THROW(fill(f, tree, QString::fromLatin1(table), 0, 0), fb::DbError) << table;
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// The index counts items in flat order, and the first match wins when a key repeats. An empty tree
// or an unknown key gives 0, the same as the first item.
TEST(TreeProcedures, NodeIndexByIsn)
{
    QTreeWidget tree;
    EXPECT_EQ(core::NodeIndexByIsn(&tree, 5), 0);
    auto *a = new QTreeWidgetItem(&tree, {QStringLiteral("a")});
    core::setNodeRecord(a, {5, 0});
    auto *b = new QTreeWidgetItem(a, {QStringLiteral("b")});
    core::setNodeRecord(b, {6, 5});
    auto *c = new QTreeWidgetItem(&tree, {QStringLiteral("c")});
    core::setNodeRecord(c, {7, 0});
    auto *d = new QTreeWidgetItem(b, {QStringLiteral("d")});
    core::setNodeRecord(d, {7, 6}); // key 7 twice: d comes first in flat order
    struct Case
    {
        int key, expected;
    };
    // flat order: a(5), b(6), d(7), c(7)
    for (const Case &k : {Case{5, 0}, Case{6, 1}, Case{7, 2}, Case{99, 0}})
        EXPECT_EQ(core::NodeIndexByIsn(&tree, k.key), k.expected) << k.key;
    // A node without a record ends the walk.
    new QTreeWidgetItem(b, {QStringLiteral("bez ieraksta")});
    auto *e = new QTreeWidgetItem(&tree, {QStringLiteral("e")});
    core::setNodeRecord(e, {8, 0});
    // e comes after the item without a record, so key 8 gives 0 as if it were missing, while d,
    // before it, still gives 2.
    EXPECT_EQ(core::NodeIndexByIsn(&tree, 8), 0);
    EXPECT_EQ(core::NodeIndexByIsn(&tree, 7), 2);
}

TEST(TreeProcedures, GroupAncestors)
{
    SessionFixture f;
    addGroup(f, 1, 0);
    addGroup(f, 3, 1);
    addGroup(f, 5, 3);
    addGroup(f, 7, 0);
    addGroup(f, 8, QVariant());
    addGroup(f, 2, 0);
    addGroup(f, 12, 2);
    addGroup(f, 30, 31); // a cycle of two
    addGroup(f, 31, 30);
    addGroup(f, 40, 40);
    addGroup(f, 50, 51); // a parent without a row
    struct Case
    {
        int key;
        const char *expected;
    };
    // The string starts with the key and then lists each parent key twice down to 0, with a NULL
    // parent counting as 0. A missing row gives just the key, and a self-parented row adds
    // nothing. A parent without a row ends the chain, and the cycle stops once it reaches 30
    // again.
    const Case cases[] = {
            {5, "5,3,3,1,1,0,0"},
            {7, "7,0,0"},
            {8, "8,0,0"},
            {99, "99"},
            {12, "12,2,2,0,0"},
            {40, "40"},
            {50, "50,51,51"},
            {30, "30,31,31,30,30"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::GroupAncestors(f.session, c.key), QString::fromLatin1(c.expected)) << c.key;
}
