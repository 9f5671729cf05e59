#include "core/ui/progress.h"

#include "core/procs/importclaim.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

namespace core {

RunProgress::RunProgress(QWidget *window, const QString &label)
    : m_dialog(new QProgressDialog(window))
    , m_label(label)
{
    m_dialog->setObjectName(QStringLiteral("dlgProgress"));
    m_dialog->setWindowTitle(window ? window->windowTitle() : QString());
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(ShowAfterMs);
    m_dialog->setLabelText(m_label.arg(0).arg(0));
    // The clock starts with the first step: a question asked before the run starts (or the
    // time it waits on it) shows no progress.
    m_dialog->reset();
    m_shown.start();
}

RunProgress::~RunProgress()
{
    delete m_dialog.data();
}

void RunProgress::step(int done, int total)
{
    if (!m_dialog)
        return;
    // Each update lets the window repaint; every step would cost more than the steps themselves.
    if (m_started && done < total && m_shown.elapsed() < 50)
        return;
    m_shown.restart();
    if (m_dialog->maximum() != total)
        m_dialog->setMaximum(total);
    if (!m_started)
        m_dialog->setValue(0);
    m_started = true;
    m_dialog->setLabelText(m_label.arg(done).arg(total));
    m_dialog->setValue(done);
}

ProgressCounter RunProgress::counter()
{
    return [this](int done, int total) {
        step(done, total);
    };
}

void RunProgress::say(const QString &text)
{
    if (!m_dialog)
        return;
    m_dialog->setLabelText(text);
    m_dialog->show();
    // Modal to the window, as while the run counts: the window paints and takes no clicks.
    QCoreApplication::processEvents();
}

std::function<void()> RunProgress::waitingForImport()
{
    return [this] {
        say(waitingForImportText());
    };
}

} // namespace core
