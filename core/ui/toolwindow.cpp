#include "core/ui/toolwindow.h"

#include "core/ui/placement.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace core {

QDateEdit *dateEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    edit->setDateRange(QDate(1900, 1, 1), QDate(3000, 12, 31));
    // Month and day names in Latvian whatever the machine's locale; the date itself is digits.
    // The calendar pops up as a window of its own, which takes no locale from the box.
    const QLocale latvian(QLocale::Latvian, QLocale::Latvia);
    edit->setLocale(latvian);
    edit->calendarWidget()->setLocale(latvian);
    return edit;
}

namespace {

// Ends a modal loop when its window hides or goes away.
class HideWatcher : public QObject
{
public:
    HideWatcher(QWidget *window, QEventLoop &loop)
        : m_loop(loop)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

} // namespace

void showModal(QWidget *window)
{
    if (!window)
        return;
    QPointer<QWidget> w(window);
    if (w->isVisible())
        w->hide();
    const Qt::WindowModality former = w->windowModality();
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(w, loop);
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    // A window that refused to show (or closed itself while showing) ends the call at once.
    if (w && w->isVisible()) {
        w->raise();
        w->activateWindow();
        loop.exec(QEventLoop::DialogExec);
    }
    if (w) {
        w->removeEventFilter(&watcher);
        w->setWindowModality(former);
    }
}

ToolWindow::ToolWindow(QWidget *owner, const QString &objectName, const QString &title)
    : QWidget(owner, Qt::Window)
{
    setObjectName(objectName);
    setWindowTitle(title);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ToolWindow::focusWindowChanged);
}

ToolWindow::~ToolWindow() = default;

void ToolWindow::runActivation()
{
    if (m_inActivation)
        return;
    m_inActivation = true;
    ++m_activations;
    guarded([this] { activated(); });
    m_inActivation = false;
}

void ToolWindow::reactivate()
{
    runActivation();
}

void ToolWindow::focusWindowChanged(QWindow *window)
{
    // Remember the kind of window the focus went to last, so that the return to us can tell a
    // modal window of ours (editor, picker, message box) from a switch between windows.
    if (!window || !isVisible() || window == windowHandle())
        return;
    m_leftForModal = window->modality() != Qt::NonModal;
}

bool ToolWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        // The first activation after a showing belongs to the showing, which already ran it.
        if (m_wasActive && !m_leftForModal)
            runActivation();
        m_wasActive = true;
        m_leftForModal = false;
    }
    return QWidget::event(e);
}

void ToolWindow::showEvent(QShowEvent *e)
{
    if (!m_centred && m_centreOnce) {
        m_centred = true;
        // A window given its size keeps it; the others take what their layout needs.
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        if (const QScreen *s = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    // A spontaneous show (a restore from the task bar) is followed by an activation of its own.
    if (!e->spontaneous()) {
        m_wasActive = false;
        m_leftForModal = false;
        guarded([this] { reload(); });
        runActivation();
    }
    QWidget::showEvent(e);
}

void ToolWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_keepBelowStrip)
        keepBelowMainStrip(this);
}

} // namespace core
