/*
 * Drives a table widget as a multi-select list of keyed rows. fill reads rows through the load
 * function into the grid and into parallel key and name lists. Selection changes keep the mark
 * order in step, and selection() passes keys, names and marks to BuildListCondition. open reads
 * only once; reopen always rereads and drops every mark.
 */
#include "reports/fixed/selectionlist.h"

#include "core/session/mainformdati.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

namespace reports {

SelectionList::SelectionList(QTableWidget *grid, Load load, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_load(std::move(load))
{
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::MultiSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    // Every selection change rebuilds the mark order, including changes made by clearMarks and
    // reverseMarks.
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &SelectionList::syncMarks);
}

void SelectionList::open(core::TMainFormDati &session)
{
    if (!m_open)
        fill(session);
}

void SelectionList::reopen(core::TMainFormDati &session)
{
    fill(session);
}

void SelectionList::fill(core::TMainFormDati &session)
{
    // Keeps syncMarks from running while the key list is rebuilt; the mark order is cleared by
    // hand instead.
    const QSignalBlocker block(m_grid->selectionModel());
    m_grid->clearSelection();
    m_markOrder.clear();
    m_keys.clear();
    m_names.clear();
    const SelectionRows rows = m_load(session.CORVANTIS_DB_TRAN);
    for (const SelectionRow &row : rows) {
        m_keys << row.isn;
        m_names << row.name;
    }
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(rows[r].cells[c]));
    // Set even when no rows were read, so an empty list counts as shown.
    m_open = true;
}

// Keeps rows that are still marked in their earlier order and appends newly marked rows in row
// order: with order 5, 2 and marks now on rows 0, 2 and 7, the new order is 2, 0, 7.
void SelectionList::syncMarks()
{
    QList<bool> marked(m_keys.size(), false);
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        marked[i.row()] = true;
    QList<int> order;
    for (int row : std::as_const(m_markOrder))
        if (row < marked.size() && marked[row]) {
            order << row;
            marked[row] = false;
        }
    for (int row = 0; row < marked.size(); ++row)
        if (marked[row])
            order << row; // newly marked, after the earlier marks
    m_markOrder = order;
}

void SelectionList::clearMarks()
{
    m_grid->clearSelection();
    m_markOrder.clear();
}

void SelectionList::reverseMarks()
{
    // The toggles fire selection signals, so syncMarks appends the newly marked rows in row order.
    // The current row is then restored without changing any mark.
    const int current = m_grid->currentRow();
    QItemSelectionModel *model = m_grid->selectionModel();
    for (int row = 0; row < m_grid->rowCount(); ++row)
        model->select(m_grid->model()->index(row, 0),
                      QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    if (current >= 0)
        m_grid->setCurrentCell(current, 0, QItemSelectionModel::NoUpdate);
}

int SelectionList::findPrefix(const QString &text, int column, Qt::CaseSensitivity cs) const
{
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (const QTableWidgetItem *item = m_grid->item(row, column);
            item && item->text().startsWith(text, cs))
            return row;
    return -1;
}

// Moves the current cell to the key's row and scrolls there without marking it. An unknown key
// changes nothing.
void SelectionList::locateKey(int key)
{
    const int row = int(m_keys.indexOf(key));
    if (row >= 0) {
        m_grid->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
        m_grid->scrollToItem(m_grid->item(row, 0));
    }
}

KeySelection SelectionList::selection() const
{
    return BuildListCondition(m_open, m_keys, m_names, m_markOrder);
}

} // namespace reports
