#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

// The window on whose behalf dialogs are asked while the guard lives (the window of `asker`, or
// of its nearest widget parent): they open above it and active, whichever window the system
// holds active meanwhile. Guards nest; the innermost counts.
class AskingWindow
{
public:
    explicit AskingWindow(const QObject *asker);
    ~AskingWindow();
    AskingWindow(const AskingWindow &) = delete;
    AskingWindow &operator=(const AskingWindow &) = delete;

private:
    QPointer<QWidget> m_former;
};

// The window a dialog shown now opens above: a modal dialog open (a progress, an editor, which
// stands above the window that opened it), else the asking window while it is shown, else the
// active window.
QWidget *dialogOwner();

} // namespace platform
