/*
 * Holds the database side of the services catalogue: filter SQL, the group tree, a group's service
 * list, searches, checking, saving and deleting services, and creating, renaming, moving and
 * deleting N_PRGRUPA groups. Most functions run on the session's CORVANTIS_DB_TRAN, many through
 * tranOf, which starts it when needed. Each change runs in a ChangeUnit, and commit is its last
 * step, after any audit entry. A ServiceFilter built here feeds two readers. serviceGroupTree
 * shows only the groups that hold matching services, plus their ancestors. openServiceList lists
 * the matching services of one group.
 */
#include "reference/services/servicestore.h"

#include "core/procs/audit.h"
#include "core/procs/money.h"
#include "core/procs/treedrop.h"
#include "core/session/mainformdati.h"
#include "core/ui/recordeditor.h"
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <vector>

namespace reference {

namespace {

QDateTime today()
{
    // Audit entries get this midnight-of-today date, while the record stamps use the full current
    // time.
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

fb::Transaction &tranOf(core::TMainFormDati &session)
{
    // Starting on demand lets every caller use the transaction without knowing whether it is
    // already open.
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    return session.CORVANTIS_DB_TRAN;
}

int newGroup(core::TMainFormDati &session,
             const fb::Sql &sql,
             const QVariantMap &values,
             const QString &name)
{
    fb::Transaction &tran = tranOf(session);
    fb::ChangeUnit unit(tran);
    // RETURNING ISN makes the insert give back the generated key, which scalar() then reads.
    fb::Query q(tran, sql + " RETURNING ISN");
    q.setParams(values);
    const int key = q.scalar().toInt();
    // The audit entry is written inside the same unit, so it is committed together with the
    // insert.
    core::LogOperation(session,
                       QStringLiteral("J"),
                       name,
                       QStringLiteral("N_PRGRUPA"),
                       nullptr,
                       name,
                       key,
                       today());
    unit.commit();
    return key;
}

} // namespace

ServiceFilter BuildServiceFilter(const ServiceFilterFields &fields)
{
    ServiceFilter f;
    const auto add = [&f](const QString &text,
                          const fb::Sql &condition,
                          const QString &param,
                          const QString &value) {
        // An empty field adds neither a condition nor a parameter, so an all-empty form yields a
        // filter with no conditions and no params.
        if (text.isEmpty())
            return;
        f.conditions << condition;
        f.params.insert(param, value);
    };
    add(fields.codeStarts, "KODS STARTING WITH :F1", QStringLiteral("F1"), fields.codeStarts);
    // Ends-with is a LIKE with a leading '%': "12" becomes "%12", which matches any code ending in
    // 12; a '%' or '_' the user types also acts as a wildcard.
    add(fields.codeEnds, "KODS LIKE :F2", QStringLiteral("F2"), QLatin1Char('%') + fields.codeEnds);
    add(fields.codeContains, "KODS CONTAINING :F3", QStringLiteral("F3"), fields.codeContains);
    add(fields.nameContains, "GNOS CONTAINING :F4", QStringLiteral("F4"), fields.nameContains);
    return f;
}

const core::SortOrders &serviceSortOrders()
{
    // Sorting is offered on name, code and PARDCENA1, with GNOS as the fallback key.
    static const core::SortOrders orders{
            .rows = {{"GNOS", " GNOS "}, {"KODS", " KODS "}, {"PARDCENA1", " PARDCENA1 "}},
            .fallback = "GNOS",
            .otherFields = " GNOS "};
    return orders;
}

fb::Sql groupTreeSql()
{
    // Top groups have ISPARENT 0 or null; ISN 1 is left out of every level.
    const fb::Sql top = "(ISPARENT=0 OR ISPARENT IS NULL)";
    QList<fb::Sql> levels;
    levels << "SELECT GNOS, ISPARENT, ISN, 1 FLAG FROM N_PRGRUPA WHERE ISN!=1 AND " + top;
    // One SELECT is built per depth from 2 to 9, with FLAG holding the depth. Each level wraps the
    // top-group subquery once more. Level 3, for example, reads "ISPARENT IN (SELECT ISN ... WHERE
    // ISPARENT IN (SELECT ISN ... WHERE top))". Groups deeper than nine levels are not read.
    for (int level = 2; level <= 9; ++level) {
        fb::Sql inner = "(SELECT ISN FROM N_PRGRUPA WHERE " + top + ")";
        for (int i = 2; i < level; ++i)
            inner = "(SELECT ISN FROM N_PRGRUPA WHERE ISPARENT IN" + inner + ")";
        levels << fb::Sql("SELECT GNOS, ISPARENT, ISN, %1 FLAG FROM N_PRGRUPA WHERE ISN!=1 "
                          "AND ISPARENT IN ")
                                  .arg(fb::Sql::number(level))
                          + inner;
    }
    // Ordering by FLAG (column 4), then ISPARENT, then GNOS lists each depth whole before the
    // next, so parents come before their children.
    return fb::Sql::join(levels, " UNION ") + " ORDER BY 4, 2, 1 ASCENDING";
}

core::TreeNodes serviceGroupTree(core::TMainFormDati &session, const ServiceFilter &filter)
{
    fb::Transaction &tran = tranOf(session);
    struct Row
    {
        QString name;
        int isn;
        int parent;
    };
    std::vector<Row> rows;
    // Without a filter the depth query is used. With one, every group is read and only those
    // holding matching services, plus their ancestors, are kept, to any depth.
    if (filter.isEmpty()) {
        fb::Query q(tran, groupTreeSql());
        for (const fb::Query &r : q.rows())
            rows.push_back({r.field(0).asString(), r.field(2).asInt(), r.field(1).asInt()});
    } else {
        fb::Query groups(tran,
                         "SELECT N_PRECE.ISPRGRUPA FROM N_PRECE WHERE " + filter.sql()
                                 + " GROUP BY N_PRECE.ISPRGRUPA");
        groups.setParams(filter.params);
        QSet<int> used;
        for (const fb::Query &r : groups.rows())
            used.insert(r.field(0).asInt());
        // When no service matches, rows stay empty and the tree comes back with no nodes.
        if (!used.isEmpty()) {
            // All groups in one read; the ancestors are walked here, not a statement per level.
            fb::Query all(tran,
                          "SELECT N_PRGRUPA.GNOS, N_PRGRUPA.ISPARENT, N_PRGRUPA.ISN "
                          "FROM N_PRGRUPA WHERE N_PRGRUPA.ISN!=1 ORDER BY 2,1 "
                          "ASCENDING");
            std::vector<Row> everyGroup;
            QHash<int, int> parentOf;
            for (const fb::Query &r : all.rows()) {
                everyGroup.push_back(
                        {r.field(0).asString(), r.field(2).asInt(), r.field(1).asInt()});
                parentOf.insert(everyGroup.back().isn, everyGroup.back().parent);
            }
            QSet<int> keys;
            // Example: a match in group 7, whose parent 3 has parent 0, adds 7, 3 and 0 to keys; 0
            // has no entry in parentOf, so the walk stops, and no row has key 0.
            for (int group : std::as_const(used)) {
                // Stops on a key seen before, so a cycle in the data ends the walk.
                for (int k = group; !keys.contains(k);) {
                    keys.insert(k);
                    const auto parent = parentOf.constFind(k);
                    // A parent with no row, such as 0 for a top group, or a group that is its own
                    // parent, ends the walk.
                    if (parent == parentOf.cend() || *parent == k)
                        break;
                    k = *parent;
                }
            }
            // everyGroup is in ISPARENT-then-name order, and that order carries over into rows.
            for (Row &row : everyGroup)
                if (keys.contains(row.isn))
                    rows.push_back(std::move(row));
        }
    }

    // A child read before its parent waits until the parent is placed; a row whose parent is
    // never placed is left out.
    QHash<int, size_t> placed;         // key -> row
    QHash<int, QList<size_t>> waiting; // parent key -> rows
    QHash<size_t, QList<size_t>> childrenOf;
    QList<size_t> top;
    const auto isTop = [](const Row &row) {
        // A row counts as top when its parent is 0 or itself.
        return row.parent == 0 || row.parent == row.isn;
    };
    // The recursive lambda receives itself as self. Placing a row puts it under its parent's row
    // index, then places every row that was waiting on its key, depth first. A key that is already
    // placed is skipped, so a duplicate key appears once.
    const auto place = [&](size_t index, auto &&self) -> void {
        const Row &row = rows[index];
        if (placed.contains(row.isn))
            return;
        if (isTop(row))
            top << index;
        else
            childrenOf[placed.value(row.parent)] << index;
        placed.insert(row.isn, index);
        const QList<size_t> children = waiting.take(row.isn);
        for (size_t child : children)
            self(child, self);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // Example: child 5 (parent 4) read before top group 4 waits under key 4, and placing 4
        // then places 5. A row whose parent never gets placed, including rows that form a cycle,
        // stays in waiting and is left out.
        if (isTop(row) || placed.contains(row.parent))
            place(i, place);
        else
            waiting[row.parent] << i;
    }

    // The placed rows in the tree's flat order.
    core::TreeNodes nodes;
    nodes.reserve(size_t(placed.size()));
    struct Level
    {
        const QList<size_t> *rows;
        qsizetype next;
    };
    // The walk is iterative and depth first. Each stack entry is a list of siblings and the next
    // position in it, and a node's depth is the stack size minus one, so top groups get 0. Every
    // node pushes its own children list, or the empty `none`, which is popped on the next pass.
    // childrenOf is not changed during the walk, so the pointers into it stay valid.
    std::vector<Level> stack{{&top, 0}};
    const QList<size_t> none;
    while (!stack.empty()) {
        Level &level = stack.back();
        if (level.next == level.rows->size()) {
            stack.pop_back();
            continue;
        }
        const size_t index = level.rows->at(level.next++);
        const Row &row = rows[index];
        nodes.push_back({row.name, {row.isn, row.parent}, int(stack.size()) - 1});
        const auto below = childrenOf.constFind(index);
        stack.push_back({below == childrenOf.constEnd() ? &none : &below.value(), 0});
    }
    return nodes;
}

fb::Sql serviceListSql(const ServiceFilter &filter, const QString &order)
{
    // The group is always a condition. The filter is ANDed on, and the stored order is turned into
    // ORDER BY text by fromStored.
    fb::Sql sql = "SELECT * FROM N_PRECE WHERE N_PRECE.ISPRGRUPA=:ISPRGRUPA ";
    if (!filter.isEmpty())
        sql += " AND " + filter.sql();
    return sql + " ORDER BY " + serviceSortOrders().fromStored(order);
}

void openServiceList(fb::DataSet &list,
                     int group,
                     const ServiceFilter &filter,
                     const QString &order)
{
    // Closing first lets the select text and parameters be replaced. The filter's F1–F4 values are
    // bound by the names its conditions use.
    list.close();
    list.transaction().startIfNeeded();
    list.setSelectSql(serviceListSql(filter, order));
    list.setParam(QStringLiteral("ISPRGRUPA"), group);
    for (auto p = filter.params.cbegin(); p != filter.params.cend(); ++p)
        list.setParam(p.key(), p.value());
    list.open();
}

std::optional<int> serviceGroupOf(core::TMainFormDati &session, int service)
{
    fb::Query q(session.CORVANTIS_DB_TRAN, "SELECT ISN, ISPRGRUPA FROM N_PRECE WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), service);
    q.open();
    // An unknown service gives nullopt, which differs from an existing service whose ISPRGRUPA
    // reads 0.
    if (q.eof())
        return std::nullopt;
    return q.field(1).asInt();
}

core::LookupItems serviceGroupItems(core::TMainFormDati &session)
{
    return core::loadLookupItems(session.CORVANTIS_DB_TRAN,
                                 "SELECT ISN, GNOS FROM N_PRGRUPA ORDER BY GNOS");
}

QList<int> FindService(core::TMainFormDati &session, const QString &text)
{
    fb::Query q(tranOf(session),
                "SELECT ISN FROM N_PRECE WHERE UPPER(KODS)=:F1 OR GNOS=:F2 OR "
                "UPPER(GNOS) STARTING WITH :F3 OR UPPER(GNOS) CONTAINING :F3 "
                "ORDER BY ISN");
    // The code is compared upper-cased and cut to 16 characters, and the name either exactly as
    // typed or upper-cased as a prefix or part. For "ab", F1 and F3 are "AB" and F2 is "ab". Keys
    // come back in ascending order.
    q.setParam(QStringLiteral("F1"), text.left(16).toUpper());
    q.setParam(QStringLiteral("F2"), text);
    q.setParam(QStringLiteral("F3"), text.toUpper());
    QList<int> keys;
    for (const fb::Query &r : q.rows())
        keys << r.field(0).asInt();
    return keys;
}

int quickSearchCode(core::TMainFormDati &session,
                    int group,
                    const QString &previous,
                    const QString &text)
{
    fb::Query q(tranOf(session));
    // When the previous text starts with '*' and the new text is longer than one character, its
    // first character is dropped and the rest is matched at the end of the code: previous "*1",
    // text "*12" gives "%12". Otherwise the text is matched upper-cased as a prefix of the code,
    // within the given group only.
    if (previous.startsWith(QLatin1Char('*')) && text.size() > 1) {
        q.setSql("SELECT FIRST 1 ISN FROM N_PRECE WHERE ISPRGRUPA=:ISPRGRUPA AND "
                 "KODS LIKE :KODS");
        q.setParam(QStringLiteral("KODS"), QLatin1Char('%') + text.mid(1));
    } else {
        q.setSql("SELECT FIRST 1 ISN FROM N_PRECE WHERE ISPRGRUPA=:ISPRGRUPA AND "
                 "UPPER(KODS) STARTING WITH :KODS");
        q.setParam(QStringLiteral("KODS"), text.toUpper());
    }
    q.setParam(QStringLiteral("ISPRGRUPA"), group);
    return q.scalar().toInt();
}

core::RecordEditorSetup serviceEditorSetup()
{
    // No required-field messages are listed here, because checkService does those checks itself.
    return {"N_PRECE",
            {"ISN",
             "ISPRGRUPA",
             "KODS",
             "GNOS",
             "NODOKLIS",
             "PARDCENA1",
             "DAUDZUMS_GABALI",
             "COLOR",
             "MERVIENIBA",
             "TIPS",
             "ISUSER_NEW",
             "ISUSER_EDIT",
             "IEVDAT_NEW",
             "IEVDAT_EDIT",
             "DEF_PRECE"},
            {},
            [](const fb::DataSet &d) { return d.field(QStringLiteral("GNOS")).asString(); },
            core::RecordEditorSetup::Copy::Prefill,
            {},
            {}};
}

std::optional<core::Refusal> checkService(core::TMainFormDati &session, core::RecordEditor &editor)
{
    fb::DataSet &d = editor.data();
    // The code is trimmed and written back, and an all-blank code is stored as null, so the
    // uniqueness query below is skipped for it.
    const QString code = d.field(QStringLiteral("KODS")).asString().trimmed();
    if (code != d.field(QStringLiteral("KODS")).asString())
        d.setValue(QStringLiteral("KODS"), code.isEmpty() ? QVariant() : QVariant(code));
    if (d.field(QStringLiteral("GNOS")).asString().isEmpty())
        return core::Refusal{QStringLiteral("Obligāti jāievada preces nosaukums !!!"),
                             QStringLiteral("GNOS")};
    if (d.field(QStringLiteral("ISPRGRUPA")).asInt() == 0)
        return core::Refusal{QStringLiteral("Obligāti jāizvēlās preces grupa !!!"),
                             QStringLiteral("ISPRGRUPA")};
    // A new row compares against key 0, so no existing row is excluded from the duplicate checks.
    const int isn
            = d.state() == fb::DataSet::State::Insert ? 0 : d.field(QStringLiteral("ISN")).asInt();
    fb::Transaction &tran = tranOf(session);
    if (!code.isEmpty()) {
        fb::Query q(tran,
                    "SELECT FIRST 1 ISN FROM N_PRECE WHERE N_PRECE.KODS =:KODS AND "
                    "N_PRECE.ISN != :ISN");
        q.setParam(QStringLiteral("KODS"), code);
        q.setParam(QStringLiteral("ISN"), isn);
        if (q.scalar().toInt() > 0)
            return core::Refusal{QStringLiteral("Kods nedrīkst atkārtoties !!!"),
                                 QStringLiteral("KODS")};
    }
    // DEF_PRECE 'T' may be set on one service only, and the refusal names the service that already
    // has it.
    if (d.field(QStringLiteral("DEF_PRECE")).asString() == QLatin1String("T")) {
        fb::Query q(tran,
                    "SELECT FIRST 1 ISN, GNOS FROM N_PRECE WHERE DEF_PRECE='T' AND "
                    "ISN<>:ISN");
        q.setParam(QStringLiteral("ISN"), isn);
        q.open();
        if (!q.eof() && q.field(0).asInt() > 0)
            return core::Refusal{
                    QStringLiteral("Pazīmi 'Pakalpojums pēc noklusēšanas' nedrīkst likt vairākām "
                                   "precēm !!!\nAtkārtojas pie :'")
                            + q.field(1).asString() + QLatin1Char('\''),
                    QStringLiteral("DEF_PRECE")};
    }
    // A price the binder could not read reaches here as its text, which the database would
    // still take as a number.
    const QVariant price = d.field(QStringLiteral("PARDCENA1")).value();
    // A price left as text is checked by isOutOfRangeNumber, and a numeric price by isMoneyAmount.
    // A null price passes.
    if (!price.isNull()
        && (price.typeId() == QMetaType::QString ? core::isOutOfRangeNumber(price.toString())
                                                 : !core::isMoneyAmount(price.toDouble())))
        return core::Refusal{core::moneyRangeMessage(), QStringLiteral("PARDCENA1")};
    return std::nullopt;
}

int saveServiceRecord(core::TMainFormDati &session,
                      core::RecordEditor &editor,
                      std::optional<core::Refusal> *refusal)
{
    // The refusal is handed back through the optional pointer, which may be null, and 0 means
    // nothing was saved.
    if (auto r = checkService(session, editor)) {
        if (refusal)
            *refusal = r;
        return 0;
    }
    fb::DataSet &d = editor.data();
    const QDateTime now = QDateTime::currentDateTime();
    if (d.state() == fb::DataSet::State::Insert) {
        d.setValue(QStringLiteral("ISUSER_NEW"), session.CurrentUserIsn);
        d.setValue(QStringLiteral("IEVDAT_NEW"), now);
    }
    d.setValue(QStringLiteral("ISUSER_EDIT"), session.CurrentUserIsn);
    d.setValue(QStringLiteral("IEVDAT_EDIT"), now);
    return editor.save();
}

QList<int> deleteServices(core::TMainFormDati &session,
                          const QList<int> &keys,
                          std::optional<core::Refusal> *refusal)
{
    fb::Transaction &tran = tranOf(session);
    QList<int> done;
    // Duplicate keys are skipped. Each delete runs in its own unit, with its audit entry committed
    // only with it. The first DbError stops the loop, but earlier deletions stay committed.
    // Example: keys [4, 4, 9] where 9 is referenced elsewhere return [4] and set the refusal.
    for (int key : keys) {
        if (done.contains(key))
            continue;
        try {
            fb::ChangeUnit unit(tran);
            fb::Query name(tran, "SELECT GNOS FROM N_PRECE WHERE ISN=:ISN");
            name.setParam(QStringLiteral("ISN"), key);
            const QString gnos = name.scalar().toString();
            core::LogOperation(session,
                               QStringLiteral("D"),
                               QString(),
                               QStringLiteral("N_PRECE"),
                               nullptr,
                               gnos,
                               key,
                               today());
            fb::Query del(tran, "DELETE FROM N_PRECE WHERE ISN=:ISN");
            del.exec({{QStringLiteral("ISN"), key}});
            unit.commit();
            done << key;
        } catch (const fb::DbError &e) {
            if (refusal)
                *refusal = core::Refusal{QStringLiteral("Dzšaana netiks izdarīta, atrasti dati "
                                                        "saistītajās tabulās (datu bāzēs) !!!\n\n")
                                                 + e.message(),
                                         {}};
            break;
        }
    }
    return done;
}

bool groupHasSubGroups(core::TMainFormDati &session, int group)
{
    fb::Query q(tranOf(session), "SELECT FIRST 1 ISN FROM N_PRGRUPA WHERE ISPARENT=:ISN");
    q.setParam(QStringLiteral("ISN"), group);
    q.open();
    return !q.eof();
}

std::optional<core::Refusal> checkGroupDelete(core::TMainFormDati &session, int group)
{
    // Only sub-groups are checked here; services still in the group surface as a DbError in
    // deleteGroup.
    if (groupHasSubGroups(session, group))
        return core::Refusal{QStringLiteral("Dzēst nedrīkst, dotajai grupai ir apakšgrupas !!!"),
                             {}};
    return std::nullopt;
}

int newTopGroup(core::TMainFormDati &session)
{
    const QString name = QStringLiteral("Jauna grupa");
    return newGroup(session,
                    "INSERT INTO N_PRGRUPA (GNOS, ISPARENT, ISUSER_NEW, IEVDAT_NEW) "
                    "values (:GNOS, :ISPARENT, :ISUSER_NEW, :IEVDAT_NEW)",
                    {{QStringLiteral("GNOS"), name},
                     {QStringLiteral("ISPARENT"), 0},
                     {QStringLiteral("ISUSER_NEW"), session.CurrentUserIsn},
                     {QStringLiteral("IEVDAT_NEW"), QDateTime::currentDateTime()}},
                    name);
}

int newSubGroup(core::TMainFormDati &session, int parent)
{
    const QString name = QStringLiteral("Jauna grupa (Zem esošās)");
    return newGroup(session,
                    "INSERT INTO N_PRGRUPA (GNOS, ISPARENT) values (:GNOS, :ISPARENT)",
                    {{QStringLiteral("GNOS"), name},
                     {QStringLiteral("ISPARENT"), parent < 100001 ? parent : 0}},
                    name);
}

QString groupName(core::TMainFormDati &session, int group, bool *found)
{
    fb::Query q(tranOf(session), "SELECT GNOS FROM N_PRGRUPA WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), group);
    q.open();
    if (found)
        *found = !q.eof();
    // For an unknown key, found is false and the name is empty.
    return q.eof() ? QString() : q.field(0).asString();
}

void renameGroup(core::TMainFormDati &session, int group, const QString &name)
{
    fb::Transaction &tran = tranOf(session);
    fb::ChangeUnit unit(tran);
    fb::Query q(tran, "UPDATE N_PRGRUPA SET GNOS=:GNOS WHERE ISN=:ISN");
    q.exec({{QStringLiteral("GNOS"), name}, {QStringLiteral("ISN"), group}});
    core::LogOperation(session,
                       QStringLiteral("L"),
                       name,
                       QStringLiteral("N_PRGRUPA"),
                       nullptr,
                       QString(),
                       group,
                       today());
    unit.commit();
}

bool isBelowGroup(core::TMainFormDati &session, int target, int dragged)
{
    return core::isUnderNode(tranOf(session), QStringLiteral("N_PRGRUPA"), target, dragged);
}

void setGroupParent(core::TMainFormDati &session, int group, int parent)
{
    fb::Transaction &tran = tranOf(session);
    fb::ChangeUnit unit(tran);
    // Moving a group writes no audit entry.
    fb::Query q(tran, "UPDATE N_PRGRUPA SET ISPARENT=:ISPARENT WHERE ISN=:ISN");
    q.exec({{QStringLiteral("ISPARENT"), parent}, {QStringLiteral("ISN"), group}});
    unit.commit();
}

std::optional<core::Refusal>
deleteGroup(core::TMainFormDati &session, int group, const QString &name)
{
    fb::Transaction &tran = tranOf(session);
    try {
        fb::ChangeUnit unit(tran);
        // The delete and its audit entry share one unit. A DbError skips the commit and is turned
        // into a refusal, so the caller gets a message instead of an exception.
        fb::Query q(tran, "DELETE FROM N_PRGRUPA WHERE ISN=:IsnA");
        q.exec({{QStringLiteral("IsnA"), group}});
        core::LogOperation(session,
                           QStringLiteral("D"),
                           name,
                           QStringLiteral("N_PRGRUPA"),
                           nullptr,
                           name,
                           group,
                           today());
        unit.commit();
        return std::nullopt;
    } catch (const fb::DbError &) {
        return core::Refusal{QStringLiteral("Dzēšana netiks izdarīta, atrasti dati saistītajās "
                                            "tabulās (datu bāzēs) !!!"),
                             {}};
    }
}

} // namespace reference
