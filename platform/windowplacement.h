#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Where a window's frame goes: its client size plus the frame, no larger than the work area,
// centred on `centre` and moved inside the work area, so that the title bar is never above it.
QRect frameOnScreen(const QRect &workArea,
                    const QSize &clientSize,
                    const QPoint &centre,
                    const QMargins &frame);

// Places a window that has not been shown yet by its frame, centred over `over` (its screen's
// work area when null), shrinking it where the screen is smaller.
void placeOnScreen(QWidget *window, const QWidget *over);

} // namespace platform
