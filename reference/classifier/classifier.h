#pragma once

#include "core/procs/boundsql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class TMainFormDati;
}

namespace reference {

// One of the small reference tables the generic list shows.
struct ClassifierTable
{
    fb::Sql name;    // "N_AGENTS" ...
    QString caption; // the window's caption
    QString rightCode;
    QStringList fields; // the grid's columns
    QStringList titles;
    QList<int> widths;
    QString searchField; // the quick search's column
};

// The generic list's rules without widgets: its five tables, their list statements and the
// delete of a row with its refusals, questions and audit. Works in the session's transaction.
class Classifier
{
public:
    explicit Classifier(core::TMainFormDati &session);

    // The table by name, or nullptr for any other name.
    static const ClassifierTable *table(const QString &name);
    static const QList<ClassifierTable> &tables();

    // The list statement; the placeholder row (key 1) is never listed, employees are limited to
    // the user's VisibleAgentList.
    core::BoundSql listSql(const ClassifierTable &table) const;

    // The row's name as the delete's question and audit show it.
    static QString rowName(const ClassifierTable &table,
                           const QString &gnos,
                           const QString &surname,
                           const QString &firstName);

    // "Labot": refused, with its message, for the placeholder row.
    static bool mayEdit(int isn);

    // "Dzēst": the refusals in order (no row, the placeholder, a bank still used by clients),
    // the question, then the delete with its audit. True when the row was deleted.
    bool deleteRow(const ClassifierTable &table, int isn, const QString &name);

private:
    core::TMainFormDati &m_session;
};

} // namespace reference
