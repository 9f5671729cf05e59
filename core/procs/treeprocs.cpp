#include "core/procs/treeprocs.h"

#include "core/procs/sqlnames.h"
#include "platform/fb/database.h"

#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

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
    if (!isn.isValid())
        return std::nullopt;
    return TreeNodeRecord{isn.toInt(), item->data(0, ParentRole).toInt()};
}

QTreeWidgetItem *nodeAt(const QTreeWidget *tree, int index)
{
    if (!tree || index < 0)
        return nullptr;
    int i = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it, ++i) {
        if (i == index)
            return *it;
    }
    return nullptr;
}

} // namespace core

namespace {

bool treeHasIsn(const QTreeWidget *tree, int key)
{
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        const auto record = core::nodeRecord(*it);
        if (record && record->isn == key)
            return true;
    }
    return false;
}

struct TreeRow
{
    QString name;
    int isn = 0;
    int isParent = 0;
};

} // namespace

void FillTreeFromTable(const QString &table, QTreeWidget *tree, int parent, int client)
{
    fb::Transaction &tran = core::sessionTransaction();
    const QString name = core::schemaTable(tran, table);
    if (name.isEmpty())
        throw fb::DbError(QStringLiteral("Unknown table ") + table);
    QString sql = QStringLiteral("SELECT GNOS, ISPARENT, ISN FROM ") + name;
    if (parent == 0)
        sql += QStringLiteral(" WHERE (ISPARENT=:ISPARENT or ISN=ISPARENT OR ISPARENT IS NULL)");
    else
        sql += QStringLiteral(" WHERE ISPARENT=:ISPARENT ");
    if (client != 0)
        sql += QStringLiteral(" AND ISKLIENT=:ISKLIENT");
    sql += QStringLiteral(" ORDER BY ISPARENT, GNOS ASCENDING");

    std::vector<TreeRow> rows;
    {
        fb::Query q(tran, sql);
        q.setParam(QStringLiteral("ISPARENT"), parent);
        if (client != 0)
            q.setParam(QStringLiteral("ISKLIENT"), client);
        for (const fb::Query &row : q.rows())
            rows.push_back({row.field(QStringLiteral("GNOS")).asString(),
                            row.field(QStringLiteral("ISN")).asInt(),
                            row.field(QStringLiteral("ISPARENT")).asInt()});
    }

    for (const TreeRow &row : rows) {
        if (treeHasIsn(tree, row.isn))
            continue;
        QTreeWidgetItem *item = nullptr;
        QTreeWidgetItem *parentNode
                = row.isParent == 0 || row.isParent == row.isn
                          ? nullptr
                          : core::nodeAt(tree, NodeIndexByIsn(tree, row.isParent));
        if (parentNode)
            item = new QTreeWidgetItem(parentNode);
        else
            item = new QTreeWidgetItem(tree);
        item->setText(0, row.name);
        core::setNodeRecord(item, {row.isn, row.isParent});
        FillTreeFromTable(name, tree, row.isn, client);
    }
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

QString GroupAncestors(int key)
{
    fb::Query q(core::sessionTransaction(),
                QStringLiteral("SELECT ISPARENT FROM N_PRGRUPA WHERE ISN=:ISN"));
    QString out = QString::number(key);
    QSet<int> passed;
    // Each step appends ",parent" and then the parent's own list, which starts with the parent.
    for (int current = key; !passed.contains(current);) {
        passed.insert(current);
        q.setParam(QStringLiteral("ISN"), current);
        q.open();
        if (q.eof())
            break;
        const int isParent = q.field(QStringLiteral("ISPARENT")).asInt();
        q.close();
        if (isParent == current)
            break;
        out += QLatin1Char(',') + QString::number(isParent) + QLatin1Char(',')
               + QString::number(isParent);
        current = isParent;
    }
    return out;
}
