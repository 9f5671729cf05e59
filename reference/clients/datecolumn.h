#pragma once

class QWidget;

namespace reference {

// A date column's width: the given one, or wider when the widget's font needs it.
int dateColumnWidth(const QWidget *grid, int width);

} // namespace reference
