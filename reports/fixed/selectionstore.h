#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}

namespace reports {

// One row of a selection list: its key, the texts of its columns and its name in captions.
struct SelectionRow
{
    int isn = 0;
    QStringList cells;
    QString name;
};
using SelectionRows = QList<SelectionRow>;

// The lists of the fixed reports' selection dialog. Clients: name, address; groups: name;
// employees: surname, first name (so also in captions).
SelectionRows selectionClients(fb::Transaction &tran);
SelectionRows selectionGroups(fb::Transaction &tran);
SelectionRows selectionAgents(fb::Transaction &tran);

// The keys of the clients whose name contains `text` whatever the case, in the database's order.
QList<int> clientsNamed(fb::Transaction &tran, const QString &text);

} // namespace reports
