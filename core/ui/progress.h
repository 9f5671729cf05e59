#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

namespace core {

// What a long run tells as it goes: done of total steps. Logic takes one (may be empty) and calls
// it after each step; a window passes a RunProgress's counter.
using ProgressCounter = std::function<void(int done, int total)>;

// A modal progress dialog with the count over a window's long run (no cancel: the runs end on
// their own). It shows once the run has taken a second, updates at most every 50 ms (so the
// window repaints and takes no clicks meanwhile) and goes with the guard, also through an
// exception. The label is a text with %1 for the steps done and %2 for the total.
class RunProgress
{
public:
    RunProgress(QWidget *window, const QString &label);
    ~RunProgress();
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    void step(int done, int total);
    ProgressCounter counter();
    // Shows `text` at once in place of the count (the next step puts the count back) and lets
    // the window paint: for a run that waits before it can begin.
    void say(const QString &text);
    // For a worksheet import's onWait: the dialog says that it waits for another workstation's.
    std::function<void()> waitingForImport();

    static constexpr int ShowAfterMs = 1000;

private:
    QPointer<QProgressDialog> m_dialog;
    QString m_label;
    QElapsedTimer m_shown;
    bool m_started = false;
};

} // namespace core
