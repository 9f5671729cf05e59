#pragma once

#include "reports/fixed/selectionconditions.h"
#include "reports/fixed/selectionstore.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QTableWidget;
namespace core {
class TMainFormDati;
}

namespace reports {

// One marked list of the selection dialog: keys, names and the marks in the order given.
class SelectionList : public QObject
{
    Q_OBJECT
public:
    // Reads the rows; their cells fill the grid's columns.
    using Load = std::function<SelectionRows(fb::Transaction &)>;

    SelectionList(QTableWidget *grid, Load load, QObject *parent);

    void open(core::TMainFormDati &session); // reads the rows when not read yet
    void reopen(core::TMainFormDati &session);
    bool isOpen() const { return m_open; }
    void clearMarks();
    void reverseMarks();
    // First row whose column `column` starts with text; -1 when none.
    int findPrefix(const QString &text, int column, Qt::CaseSensitivity cs) const;
    void locateKey(int key);
    KeySelection selection() const;
    QTableWidget *grid() const { return m_grid; }
    const QList<int> &markOrder() const { return m_markOrder; }

private:
    void fill(core::TMainFormDati &session);
    void syncMarks();

    QTableWidget *m_grid;
    Load m_load;
    bool m_open = false;
    QList<int> m_keys;
    QStringList m_names;
    QList<int> m_markOrder;
};

} // namespace reports
