#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rights this window grants and the editing of N_USERS.IESPEJAS: seven-character entries
// "cc_VENT" (code, "_", the flags view, edit, new, delete as "T"/"F"), kept in the order granted.
namespace core {

struct RightEntry
{
    QString caption;
    QString code;
};

// The fixed catalogue, in its order. Two captions share the code "18".
const QList<RightEntry> &RightsCatalogue();

// The code of a caption (the first entry with exactly that text), or empty.
QString rightCodeOf(const QString &caption);

// "T"/"F" for view, edit, new and delete.
QString flagsText(bool view, bool edit, bool add, bool remove);

// The four flags stored for `code`, or empty when it is not granted.
QString rightFlagsOf(const QString &rights, const QString &code);

// Rewrites the flags of the code's entry in place, or appends the entry at the end.
QString storeRight(const QString &rights, const QString &code, const QString &flags);

// Cuts the code's entry out; the rest keeps its order.
QString removeRight(const QString &rights, const QString &code);

// The catalogue's captions split into granted and not granted, each sorted.
struct RightLists
{
    QStringList granted;
    QStringList notGranted;
};
RightLists splitCatalogue(const QString &rights);

// N_USERS.ISAGENTSLIST: keys joined by "," with no blanks; empty means no restriction.
QString joinAgentKeys(const QList<int> &keys);
QList<int> agentKeysIn(const QString &list);

} // namespace core
