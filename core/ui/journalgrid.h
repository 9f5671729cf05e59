#pragma once

#include <QColor>
#include <QList>
#include <QStyledItemDelegate>

#include <functional>

class QTableView;

namespace core {

// The look of the journal's, invoices' and payments' grids: rows a predicate marks drawn in
// green (or another colour), some columns right-aligned, and the sorted column's arrow in its
// title.
class MarkedRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    MarkedRowDelegate(std::function<bool(int row)> marked,
                      QList<int> rightAligned,
                      QObject *parent,
                      QColor markColor = QColor(0, 128, 0));

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QColor m_color;
    std::function<bool(int)> m_marked;
    QList<int> m_rightAligned;
};

// Sets the delegate on the grid and calls `titleClicked` with the column of a clicked title.
void installJournalGrid(QTableView *grid,
                        QList<int> rightAligned,
                        std::function<bool(int row)> marked,
                        std::function<void(int column)> titleClicked,
                        QColor markColor = QColor(0, 128, 0));
// The columns' widths, each at least its title's with the sort arrow a click may put beside it
// (widths the system gives in its own pixels may be narrower in this font).
void setJournalColumnWidths(QTableView *grid, const QList<int> &widths);
// The arrow at the sorted column's title; a column below 0 shows none.
void showSortArrow(QTableView *grid, int column, bool descending);
// Makes `row` the grid's current and only selected row and scrolls to it.
void selectGridRow(QTableView *grid, int row);

} // namespace core
