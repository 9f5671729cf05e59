#include "platform/windowplacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// The frame of a shown window is known only after the window system has drawn one; before,
// take the largest frame of the windows already up, or a title bar's worth.
QMargins expectedFrame()
{
    QMargins frame;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        const QRect outer = w->frameGeometry();
        const QRect inner = w->geometry();
        frame.setLeft(std::max(frame.left(), inner.left() - outer.left()));
        frame.setTop(std::max(frame.top(), inner.top() - outer.top()));
        frame.setRight(std::max(frame.right(), outer.right() - inner.right()));
        frame.setBottom(std::max(frame.bottom(), outer.bottom() - inner.bottom()));
    }
    if (frame.top() == 0)
        frame = QMargins(10, 40, 10, 10);
    return frame;
}

} // namespace

QRect frameOnScreen(const QRect &workArea,
                    const QSize &clientSize,
                    const QPoint &centre,
                    const QMargins &frame)
{
    const QSize outer = clientSize.grownBy(frame).boundedTo(workArea.size());
    QRect r(QPoint(0, 0), outer);
    r.moveCenter(centre);
    r.moveLeft(std::clamp(r.left(), workArea.left(), workArea.right() - outer.width() + 1));
    r.moveTop(std::clamp(r.top(), workArea.top(), workArea.bottom() - outer.height() + 1));
    return r;
}

void placeOnScreen(QWidget *window, const QWidget *over)
{
    const QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    const QPoint centre = over ? over->frameGeometry().center() : work.center();
    const QMargins frame = expectedFrame();
    const QRect placed = frameOnScreen(work, window->size(), centre, frame);
    window->resize(placed.size().shrunkBy(frame));
    // Before the first showing a window's position is its frame's.
    window->move(placed.topLeft());
}

} // namespace platform
