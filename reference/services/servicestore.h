#pragma once

#include "core/procs/lookupitems.h"
#include "core/procs/refusal.h"
#include "core/procs/sortorders.h"
#include "core/procs/treeprocs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace fb {
class DataSet;
} // namespace fb

namespace core {
class RecordEditor;
struct RecordEditorSetup;
} // namespace core

namespace reference {

// The filter dialog's conditions on N_PRECE, each with its own named parameter, so that typed
// text never becomes part of the statement.
struct ServiceFilter
{
    QList<fb::Sql> conditions;
    QVariantMap params;

    bool isEmpty() const { return conditions.isEmpty(); }
    fb::Sql sql() const { return fb::Sql::join(conditions, " AND "); }
};

// The four fields of the filter dialog, in its order.
struct ServiceFilterFields
{
    QString codeStarts;
    QString codeEnds;
    QString codeContains;
    QString nameContains;
};

ServiceFilter BuildServiceFilter(const ServiceFilterFields &fields);

// The list's orders by column title: by code, by price, else by name. A stored order is used
// only when it is one the list knows, else "GNOS".
const core::SortOrders &serviceSortOrders();

// The groups level by level down to nine levels, ordered by level, parent and name.
fb::Sql groupTreeSql();

// The service groups as tree nodes (only those holding services that match a non-empty filter,
// with their ancestors). A row whose parent has not been placed yet waits for it.
core::TreeNodes serviceGroupTree(core::TMainFormDati &session, const ServiceFilter &filter);

// The list's select of a group's services (:ISPRGRUPA) that match the filter, in the given sort
// order when serviceSortOrders() makes it, else by name.
fb::Sql serviceListSql(const ServiceFilter &filter, const QString &order);
// Opens the list on the services of a group that match the filter, in the given sort order.
void openServiceList(fb::DataSet &list,
                     int group,
                     const ServiceFilter &filter,
                     const QString &order);
// The group of a service; nothing when there is no such service.
std::optional<int> serviceGroupOf(core::TMainFormDati &session, int service);
// Every service group by name, for the editor's group box.
core::LookupItems serviceGroupItems(core::TMainFormDati &session);

// The keys found by the search, in key order: code without letter case (the first 16
// characters), exact name, name beginning with or containing the text without letter case.
QList<int> FindService(core::TMainFormDati &session, const QString &text);

// The quick search's database step within a group: "*" + text finds a code ending with text,
// otherwise a code beginning with the text (without letter case). 0 when none.
int quickSearchCode(core::TMainFormDati &session,
                    int group,
                    const QString &previous,
                    const QString &text);

// The editor of one N_PRECE row (a copy is only pre-filled, saved by "Saglabāt").
core::RecordEditorSetup serviceEditorSetup();

// Trims the code and checks the record of `editor` in order: name, group, repeated code,
// second default service. The refusal's field is the column whose control takes the focus.
std::optional<core::Refusal> checkService(core::TMainFormDati &session, core::RecordEditor &editor);
// Checks, stamps and saves the record as one unit ("J" with the new key, "L" with the changed
// fields). Returns the saved key, or the refusal.
int saveServiceRecord(core::TMainFormDati &session,
                      core::RecordEditor &editor,
                      std::optional<core::Refusal> *refusal);

// Deletes the services in order, each with its "D" audit as one unit; the first the database
// refuses stops the loop (its audit undone). Returns the keys deleted; `refusal` (may be null)
// gets the refusal with the database's text, or none when every service went.
QList<int> deleteServices(core::TMainFormDati &session,
                          const QList<int> &keys,
                          std::optional<core::Refusal> *refusal);

// The group commands' database side.
bool groupHasSubGroups(core::TMainFormDati &session, int group);
// A group with sub-groups is not deleted.
std::optional<core::Refusal> checkGroupDelete(core::TMainFormDati &session, int group);
int newTopGroup(core::TMainFormDati &session);
int newSubGroup(core::TMainFormDati &session, int parent);
void renameGroup(core::TMainFormDati &session, int group, const QString &name);
// Whether `target` lies below `dragged` (walking up ISPARENT, stopping at a key seen before).
bool isBelowGroup(core::TMainFormDati &session, int target, int dragged);
void setGroupParent(core::TMainFormDati &session, int group, int parent);
// Deletes the group with its "D" audit; the refusal, without the database's text, when the
// database refuses (the group holds services) and nothing is written.
std::optional<core::Refusal>
deleteGroup(core::TMainFormDati &session, int group, const QString &name);
QString groupName(core::TMainFormDati &session, int group, bool *found = nullptr);

} // namespace reference
