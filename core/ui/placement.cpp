#include "core/ui/placement.h"

#include "core/shell/corvantismain.h"

#include <QScreen>
#include <QWidget>

namespace core {

Placement placeBelowStrip(const QRect &frame,
                          const QSize &maximum,
                          const QRect &strip,
                          const std::optional<QRect> &workArea)
{
    Placement p;
    const bool atMaximum = frame.height() == maximum.height() && frame.width() == maximum.width();
    if (atMaximum || frame.top() < strip.top() + strip.height())
        p.moveTo = QPoint(0, strip.height());
    if (workArea)
        p.maximum = QSize(strip.width(), workArea->height() - strip.height());
    return p;
}

void keepBelowMainStrip(QWidget *window)
{
    if (!window || !CorvantisMain || window == CorvantisMain)
        return;
    const QScreen *screen = CorvantisMain->screen();
    std::optional<QRect> work;
    if (screen)
        work = screen->availableGeometry();
    // Sizes compare as the window's own (its maximum is one), the top as its frame's.
    const Placement p = placeBelowStrip(QRect(window->frameGeometry().topLeft(), window->size()),
                                        window->maximumSize(),
                                        CorvantisMain->frameGeometry(),
                                        work);
    if (p.moveTo && window->pos() != *p.moveTo)
        window->move(*p.moveTo);
    if (p.maximum && window->maximumSize() != *p.maximum)
        window->setMaximumSize(*p.maximum);
}

} // namespace core
