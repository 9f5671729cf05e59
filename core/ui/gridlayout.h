#pragma once

#include <QPointer>
#include <QTableView>

// A grid's columns (order, width, visibility) kept in the registry key
// "Software\OSTRELM\Corvantis\GridSetup" under the grid's object name ("grdO_ZURNALS"), from one
// run of the program to the next. Both swallow every error and show nothing.

namespace core {

// Stores the grid's columns, replacing the earlier value; the key is created when missing.
void SaveGridLayout(QTableView *grid);
// Puts the stored columns back. A layout stored for another number of columns than the grid was
// built with, or one that cannot be read, is ignored: the grid keeps its own columns.
void LoadGridLayout(QTableView *grid);

// A window's member for one grid, made once the grid has its model and designed columns: loads
// the stored layout at once and saves it when the window is destroyed (members go before the
// window's child widgets, so the grid still stands then).
class GridLayoutGuard
{
public:
    explicit GridLayoutGuard(QTableView *grid);
    ~GridLayoutGuard();
    GridLayoutGuard(const GridLayoutGuard &) = delete;
    GridLayoutGuard &operator=(const GridLayoutGuard &) = delete;

private:
    QPointer<QTableView> m_grid;
};

// The layout reset of the main menu: asks first; on Yes deletes every saved grid layout and the
// services window's size values, keeps the rest, and says so.
void resetSavedLayouts();

} // namespace core
