/*
 * Builds the splash window in code: a silver, frameless, always-on-top window with a dark sunken
 * panel, the product name and a small loading line, centred on the primary screen. Its first
 * activation runs the log-on dialog modally and gives that dialog a hook into the start-up
 * procedures. An application-wide event filter closes the splash when any other top-level dialog
 * is about to show.
 */
#include "app/startform.h"

#include "app/startup.h"
#include "core/logon/passworddlg.h"
#include "core/session/mainformdati.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

// Set by `runStartup`. The destructor clears it only while it still points to this window, so a
// splash that is not the registered one leaves it alone.
TStartForm *StartForm = nullptr;

TStartForm::TStartForm(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("StartForm"));
    // The size is fixed before the window is centred, so `rect()` in the centring step is the
    // final size.
    setFixedSize(506, 214);
    setAutoFillBackground(true);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);

    // The picture: a lowered panel with the product's name.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    QPalette deep = panel->palette();
    deep.setColor(QPalette::Window, QColor(28, 52, 96));
    deep.setColor(QPalette::WindowText, QColor(236, 240, 248));
    panel->setPalette(deep);

    auto *name = new QLabel(QStringLiteral("Corvantis"), panel);
    name->setObjectName(QStringLiteral("lbProduct"));
    QFont big = name->font();
    big.setPointSize(34);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    auto *subtitle = new QLabel(QStringLiteral("Juridiskā biroja lietvedība un rēķini"), panel);
    subtitle->setAlignment(Qt::AlignCenter);
    auto *inner = new QVBoxLayout(panel);
    inner->addStretch();
    inner->addWidget(name);
    inner->addWidget(subtitle);
    inner->addStretch();

    auto *line = new QLabel(QStringLiteral("Notiek programmas ielāde ..."), this);
    line->setObjectName(QStringLiteral("lbVersija"));
    QFont small = line->font();
    small.setPointSize(7);
    line->setFont(small);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(panel, 1);
    layout->addWidget(line, 0, Qt::AlignRight);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Installed on the application, so the filter sees the show events of every object, not only
    // this window's children.
    qApp->installEventFilter(this);
}

TStartForm::~TStartForm()
{
    if (StartForm == this)
        StartForm = nullptr;
}

bool TStartForm::eventFilter(QObject *watched, QEvent *e)
{
    // Any box or dialog but the log-on itself, which sits below the splash. The show event comes
    // before the window is on the screen: the splash is down by then.
    if (e->type() == QEvent::Show && isVisible() && watched != core::PasswordDlg) {
        // Only top-level dialogs count; a dialog embedded as a child widget covers nothing, so the
        // splash stays up.
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
            close();
    }
    return QWidget::eventFilter(watched, e);
}

bool TStartForm::event(QEvent *e)
{
    // The base class handles the event first. The modal log-on started from here then runs its
    // nested loop inside this handler, and the result is returned unchanged afterwards.
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TStartForm::FormActivate()
{
    // Activation repeats whenever the splash regains focus, for example after the modal dialog
    // closes. The flag is set before `exec()`, so a reactivation during the dialog's own loop does
    // not start a second log-on.
    if (m_activated)
        return;
    m_activated = true;
    core::PasswordDlg = new core::TPasswordDlg(this);
    // The hook reads the procedure when it is called, not when the dialog is made; an empty
    // procedure is skipped.
    core::PasswordDlg->logon().ensureDefaultRows = [] {
        if (const auto &ensure = app::startupProcedures().ensureDefaultRows)
            ensure(core::sessionOf());
    };
    core::PasswordDlg->exec();
}
