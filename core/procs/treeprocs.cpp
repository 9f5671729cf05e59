#include "core/procs/treeprocs.h"

#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <vector>

namespace core {

namespace {

struct TreeRow
{
    QString name;
    int isn = 0;
    int isParent = 0;
    bool parentNull = false;
};

// The rows of the table (of the client, when one is given) in ISPARENT, GNOS order, NULL parents
// first: the order the database gives, so names keep the database's collation.
std::vector<TreeRow> readTreeRows(fb::Transaction &tran, const QString &table, int client)
{
    const std::optional<fb::Sql> name = fb::Sql::table(tran, table);
    if (!name)
        throw fb::DbError(QStringLiteral("Unknown table ") + table);
    fb::Sql sql = "SELECT GNOS, ISPARENT, ISN FROM " + *name;
    if (client != 0)
        sql += " WHERE ISKLIENT=:ISKLIENT";
    sql += " ORDER BY ISPARENT, GNOS ASCENDING";
    std::vector<TreeRow> rows;
    fb::Query q(tran, sql);
    if (client != 0)
        q.setParam(QStringLiteral("ISKLIENT"), client);
    for (const fb::Query &row : q.rows()) {
        const fb::FieldValue parent = row.field(QStringLiteral("ISPARENT"));
        rows.push_back({row.field(QStringLiteral("GNOS")).asString(),
                        row.field(QStringLiteral("ISN")).asInt(),
                        parent.asInt(),
                        parent.isNull()});
    }
    return rows;
}

} // namespace

core::TreeNodes FillTreeFromTable(TMainFormDati &session,
                                  const QString &table,
                                  int parent,
                                  int client,
                                  const QSet<int> &present)
{
    const std::vector<TreeRow> rows = readTreeRows(session.CORVANTIS_DB_TRAN, table, client);

    // The first level: under `parent`, or at the top the rows without a parent and those that
    // are their own parent. Below it, each row's children in name order.
    QList<const TreeRow *> firstLevel;
    QHash<int, QList<const TreeRow *>> children;
    children.reserve(qsizetype(rows.size()));
    for (const TreeRow &row : rows) {
        if (!row.parentNull)
            children[row.isParent].append(&row);
        const bool top = row.parentNull || row.isParent == 0 || row.isParent == row.isn;
        if (parent == 0 ? top : (!row.parentNull && row.isParent == parent))
            firstLevel.append(&row);
    }

    // A row already placed is left out, with its sub-tree.
    QSet<int> placed = present;
    core::TreeNodes nodes;
    nodes.reserve(rows.size());
    struct Level
    {
        const QList<const TreeRow *> *rows;
        qsizetype next;
    };
    std::vector<Level> stack{{&firstLevel, 0}};
    const QList<const TreeRow *> none;
    while (!stack.empty()) {
        Level &level = stack.back();
        if (level.next == level.rows->size()) {
            stack.pop_back();
            continue;
        }
        const TreeRow &row = *level.rows->at(level.next++);
        if (placed.contains(row.isn))
            continue;
        placed.insert(row.isn);
        nodes.push_back({row.name, {row.isn, row.isParent}, int(stack.size()) - 1});
        const auto below = children.constFind(row.isn);
        stack.push_back({below == children.constEnd() ? &none : &below.value(), 0});
    }
    return nodes;
}

QString GroupAncestors(TMainFormDati &session, int key)
{
    fb::Query q(session.CORVANTIS_DB_TRAN, "SELECT ISPARENT FROM N_PRGRUPA WHERE ISN=:ISN");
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

} // namespace core
