/*
 * Grid helpers for journal-style lists: a delegate that right-aligns listed columns and recolours
 * the text of rows a predicate marks, its installation with a title-click callback, column widths
 * fitted to their titles with a sort arrow, and helpers for selection and the arrow. Sorting
 * itself is left to the callback; the header only reports clicks and shows the arrow when asked.
 */
#include "core/ui/journalgrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

namespace core {

MarkedRowDelegate::MarkedRowDelegate(std::function<bool(int)> marked,
                                     QList<int> rightAligned,
                                     QObject *parent,
                                     QColor markColor)
    : QStyledItemDelegate(parent)
    , m_color(markColor)
    , m_marked(std::move(marked))
    , m_rightAligned(std::move(rightAligned))
{}

void MarkedRowDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_rightAligned.contains(index.column()))
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // The predicate is called for each cell painted, with the model row; selected text takes a
    // lighter shade of the same colour so it stays visible on the highlight.
    if (m_marked && m_marked(index.row())) {
        option->palette.setColor(QPalette::Text, m_color);
        option->palette.setColor(QPalette::HighlightedText, m_color.lighter(180));
    }
}

void installJournalGrid(QTableView *grid,
                        QList<int> rightAligned,
                        std::function<bool(int)> marked,
                        std::function<void(int)> titleClicked,
                        QColor markColor)
{
    grid->setItemDelegate(
            new MarkedRowDelegate(std::move(marked), std::move(rightAligned), grid, markColor));
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    // The arrow stays hidden until showSortArrow is called, so a click alone shows no arrow.
    header->setSortIndicatorShown(false);
    QObject::connect(header, &QHeaderView::sectionClicked, grid, [titleClicked](int column) {
        titleClicked(column);
    });
}

void setJournalColumnWidths(QTableView *grid, const QList<int> &widths)
{
    // Each title measured with the arrow beside it, put back as it was afterwards.
    QHeaderView *header = grid->horizontalHeader();
    // Signals are blocked so the temporary indicator moves below reach no listener of the header.
    const QSignalBlocker quiet(header);
    const bool shown = header->isSortIndicatorShown();
    const int section = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    header->setSortIndicatorShown(true);
    QList<int> fitted;
    for (int i = 0; i < widths.size(); ++i) {
        // A title's size hint includes the arrow only while the indicator sits on that section,
        // hence each column is given the indicator in turn before it is measured.
        header->setSortIndicator(i, Qt::AscendingOrder);
        fitted << std::max(widths[i], header->sectionSizeHint(i));
    }
    header->setSortIndicator(section, order);
    header->setSortIndicatorShown(shown);
    for (int i = 0; i < fitted.size(); ++i)
        grid->setColumnWidth(i, fitted[i]);
}

void selectGridRow(QTableView *grid, int row)
{
    const QModelIndex at = grid->model()->index(row, 0);
    grid->selectionModel()->setCurrentIndex(
            at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(at);
}

void showSortArrow(QTableView *grid, int column, bool descending)
{
    QHeaderView *header = grid->horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

} // namespace core
