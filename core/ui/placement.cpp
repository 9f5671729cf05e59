/*
 * Keeps windows below the main window's strip. placeBelowStrip is a pure rule that computes a new
 * position and maximum size, and keepBelowMainStrip applies that rule to a real window. It uses
 * the strip that setMainStrip recorded in one process-wide guarded pointer.
 */
#include "core/ui/placement.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace core {

namespace {

QPointer<QWidget> &mainStrip()
{
    // A QPointer becomes null when its widget is destroyed, so keepBelowMainStrip then returns at
    // once.
    static QPointer<QWidget> strip;
    return strip;
}

} // namespace

void setMainStrip(QWidget *strip)
{
    mainStrip() = strip;
}

Placement placeBelowStrip(const QRect &frame,
                          const QSize &maximum,
                          const QRect &strip,
                          const std::optional<QRect> &workArea)
{
    Placement p;
    const bool atMaximum = frame.height() == maximum.height() && frame.width() == maximum.width();
    // Example: the strip has top 0 and height 80; a window whose frame top is 40 gives 40 < 80, so
    // it moves to (0, 80).
    if (atMaximum || frame.top() < strip.top() + strip.height())
        p.moveTo = QPoint(0, strip.height());
    if (workArea)
        p.maximum = QSize(strip.width(), workArea->height() - strip.height());
    return p;
}

void keepBelowMainStrip(QWidget *window)
{
    const QWidget *strip = mainStrip();
    if (!window || !strip || window == strip)
        return;
    const QScreen *screen = strip->screen();
    std::optional<QRect> work;
    if (screen)
        work = screen->availableGeometry();
    // Sizes compare as the window's own (its maximum is one), the top as its frame's.
    const Placement p = placeBelowStrip(QRect(window->frameGeometry().topLeft(), window->size()),
                                        window->maximumSize(),
                                        strip->frameGeometry(),
                                        work);
    // Each value is compared first, so a window already in place gets no move or resize call.
    if (p.moveTo && window->pos() != *p.moveTo)
        window->move(*p.moveTo);
    if (p.maximum && window->maximumSize() != *p.maximum)
        window->setMaximumSize(*p.maximum);
}

} // namespace core
