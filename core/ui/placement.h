#pragma once

#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace core {

struct Placement
{
    std::optional<QPoint> moveTo; // the window's new top-left, when it must move
    std::optional<QSize> maximum; // its new maximum size, when the work area is known
};

// `frame`: the window's frame top-left with its client size. The main lists' rule: a window that
// has reached its maximum size, or whose top lies above the bottom of the main window's strip,
// moves to the left edge just below the strip; its maximum size becomes the work area below the
// strip and the strip's width.
Placement placeBelowStrip(const QRect &frame,
                          const QSize &maximum,
                          const QRect &strip,
                          const std::optional<QRect> &workArea);

// The main window whose strip the lists keep below; it sets itself while it exists.
void setMainStrip(QWidget *strip);

// Applies the rule to `window` against the main window's strip and its screen's work area; does
// nothing while there is no main window.
void keepBelowMainStrip(QWidget *window);

} // namespace core
