#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The choice of one marked list as keys and a caption. `exclude` means every row but `keys`.
struct KeySelection
{
    bool opened = false; // the list was shown at least once (else: no condition, no caption)
    bool exclude = false;
    QList<int> keys;
    QString caption;

    bool isEmpty() const { return keys.isEmpty(); }
};

// Firebird takes at most 1500 values in one IN list; longer lists are split into several.
inline constexpr int MaxInListKeys = 1500;

// The marks of one list as keys and caption: all rows marked (or none there) gives "Atlasīti
// visi" and no keys; more than half (and more than one) marked gives the unmarked rows as an
// exclusion; otherwise the marked rows in the order they were marked. `markOrder` holds row
// indexes. A caption is cut at 250 characters; the keys are all kept.
KeySelection BuildListCondition(bool opened,
                                const QList<int> &keys,
                                const QStringList &names,
                                const QList<int> &markOrder);

// The condition on one column, blank before and after: " X=k ", " X IN(k,...) " or
// " X NOT IN(k,...) "; empty for no keys. Made from integers only.
QString ConditionText(const QString &column, const KeySelection &selection);

// " X IN(k,...) " (or NOT IN) whatever the number of keys; over 1500 keys the lists are
// joined: " ( X IN(...) OR X IN(...) ) ", " ( X NOT IN(...) AND X NOT IN(...) ) ".
QString KeyListCondition(const QString &column, const QList<int> &keys, bool exclude);

// The ten condition fields the fixed reports read, each empty when there is no condition.
struct SelectionConditions
{
    QString ClientCondition;
    QString ClientKeyCondition;
    QString ClientCaption;
    QString JournalClientCondition;
    QString InvoiceClientCondition;
    QString GroupCondition;
    QString GroupCaption;
    QString AgentCondition;
    QString JournalAgentCondition;
    QString AgentCaption;

    void setClients(const KeySelection &s);
    void setGroups(const KeySelection &s);
    void setAgents(const KeySelection &s);
};
