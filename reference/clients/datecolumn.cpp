/*
 * Widens a date column to fit a sample date in the widget's current font.
 */
#include "reference/clients/datecolumn.h"

#include <QWidget>

#include <algorithm>

namespace reference {

int dateColumnWidth(const QWidget *grid, int width)
{
    return std::max(width,
                    grid->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 12);
}

} // namespace reference
