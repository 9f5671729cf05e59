/*
 * Builds and drives the log-on dialog: three fields in a form, placed in a common frame whose OK
 * button runs the log-on through the LogonService member. Construction loads the remembered user,
 * database list and selection into the fields. Each activation moves the visible window under its
 * parent and clears LoggedOn. OK hands the database index, user name and password to logOn, then
 * either shows a refusal or accepts. Every close, accepted or not, passes through done, which
 * reports the current database index to the service first.
 */
#include "core/logon/passworddlg.h"

#include "core/logon/logonframe.h"
#include "core/logon/newpassworddlg.h"
#include "core/session/mainformdati.h"
#include "core/ui/refusals.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace core {

// The destructor clears this when it points at the dialog being destroyed, so it is not left
// holding a freed address.
TPasswordDlg *PasswordDlg = nullptr;

namespace {

// Every letter typed into the user name becomes a capital, one character for one.
void upperCaseInPlace(QLineEdit *edit)
{
    const QString text = edit->text();
    QString upper = text;
    for (QChar &c : upper)
        c = c.toUpper();
    // Returning when nothing changed ends the recursion: setText raises textChanged again, which
    // calls this once more and finds the text already in capitals.
    if (upper == text)
        return;
    // setText puts the cursor at the end; restoring the saved position lets typing in the middle
    // go on there, which holds because the length does not change.
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(cursor);
}

} // namespace

// Dereferences the global session object, so it must exist before this constructor runs.
TPasswordDlg::TPasswordDlg(QWidget *owner)
    : TPasswordDlg(*MainFormDati, owner)
{}

// CustomizeWindowHint with only WindowTitleHint keeps a bare title bar without the default system
// buttons, and the dialog stays above other windows.
TPasswordDlg::TPasswordDlg(TMainFormDati &session, QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_logon(session)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Paroles ievads"));

    cmbDatuBaze = new QComboBox(this);
    cmbDatuBaze->setObjectName(QStringLiteral("cmbDatuBaze"));
    cmbDatuBaze->setEditable(false);

    shLietotajs = new QLineEdit(this);
    shLietotajs->setObjectName(QStringLiteral("shLietotajs"));
    // Every edit of the user name, typed or pasted, is turned to capitals at once.
    connect(shLietotajs, &QLineEdit::textChanged, this, [this] { upperCaseInPlace(shLietotajs); });

    Password = passwordBox(this, QStringLiteral("Password"));

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(8);
    form->addRow(new QLabel(QStringLiteral("Datu bāze"), this), cmbDatuBaze);
    form->addRow(new QLabel(QStringLiteral("Lietotāja vārds"), this), shLietotajs);
    form->addRow(new QLabel(QStringLiteral("Parole"), this), Password);
    // The frame supplies the OK and Cancel buttons and the status bar that the members below point
    // to.
    const LogonFrame frame = buildLogonFrame(this, form);
    BtOK = frame.ok;
    BtAtlikt = frame.cancel;
    StatusBar1 = frame.status;
    setFixedSize(332, 161);

    connect(BtOK, &QPushButton::clicked, this, &TPasswordDlg::BtOKClick);
    // The service calls this hook when it needs a new password; the nested dialog runs modally
    // over this one and works on the same service.
    m_logon.askNewPassword = [this] {
        TNewPasswordDlg ask(m_logon, this);
        ask.exec();
    };

    // Centred in the primary screen's available area; with no screen the default position stays.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Runs last, once the combo box and both line edits exist.
    FormCreate();
}

TPasswordDlg::~TPasswordDlg()
{
    if (PasswordDlg == this)
        PasswordDlg = nullptr;
}

void TPasswordDlg::FormCreate()
{
    m_logon.load();
    const core::LogonChoices &choices = m_logon.choices();
    shLietotajs->setText(choices.lastUser);
    cmbDatuBaze->addItems(choices.databaseNames);
    cmbDatuBaze->setCurrentIndex(choices.selectedIndex);
    // The name and the database are remembered: the password is what is left to type.
    Password->setFocus();
}

bool TPasswordDlg::event(QEvent *e)
{
    // Each time the window is activated, not just first shown, FormActivate runs; the base class
    // still handles the event afterwards.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TPasswordDlg::FormActivate()
{
    // A late activation of a dialog already closed must not undo its log-on.
    if (!isVisible())
        return;
    // Just below the splash window.
    if (QWidget *splash = parentWidget())
        move(x(), splash->geometry().top() + splash->height());
    // Cleared on every activation of the visible dialog, so only an OK that succeeds after it can
    // set it again.
    LoggedOn = false;
}

void TPasswordDlg::BtOKClick()
{
    StatusBar1->clearMessage();
    std::optional<core::Refusal> refusal;
    try {
        // An empty optional means success; a refusal is returned, while an unusable database and
        // other database errors arrive as exceptions.
        refusal = m_logon.logOn(cmbDatuBaze->currentIndex(), shLietotajs->text(), Password->text());
    } catch (const core::UnusableDatabase &error) {
        // The one refusal that gets a box.
        core::showRefusal({error.message(), cmbDatuBaze->objectName()}, this);
        return;
    } catch (const fb::DbError &error) {
        // Any other database error goes to the platform's error display, and the dialog stays open
        // for another try.
        platform::showError(error);
        return;
    }
    if (refusal) {
        // Unlike the unusable-database case, this call also gets the status bar.
        core::showRefusal(*refusal, this, StatusBar1);
        return;
    }
    // Set before accept, so whatever reacts to the close already sees it true.
    LoggedOn = true;
    accept();
}

void TPasswordDlg::done(int result)
{
    // Runs for accept and reject alike, so the service learns the selected database index even
    // when the log-on is cancelled.
    m_logon.closing(cmbDatuBaze->currentIndex());
    QDialog::done(result);
}

} // namespace core
