/*
 * Shows a dialog that asks for a new password twice and hands it to the log-on service. OK first
 * runs the checks in newPasswordRefusal and shows any refusal in the status bar. The dialog
 * accepts only when the service stores the password, so a refusal or a failed save leaves it open.
 */
#include "core/logon/newpassworddlg.h"

#include "core/logon/logonframe.h"
#include "core/session/logon.h"
#include "core/session/passwords.h"
#include "core/ui/refusals.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace core {

// The customize hint with only a title hint gives a title bar without close or other buttons, and
// the dialog stays above other windows.
TNewPasswordDlg::TNewPasswordDlg(LogonService &logon, QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_logon(logon)
{
    setObjectName(QStringLiteral("NewPasswordDlg"));
    setWindowTitle(QStringLiteral("Jaunas paroles ievads"));

    auto *why = new QLabel(QStringLiteral("Jūsu parole ir saglabāta vecā veidā, kas pārbauda tikai"
                                          " tās pirmo pusi.\nIevadiet jaunu paroli divreiz."),
                           this);
    why->setObjectName(QStringLiteral("lbIemesls"));
    why->setWordWrap(true);
    EdParole = passwordBox(this, QStringLiteral("EdParole"));
    EdParoleAptiprin = passwordBox(this, QStringLiteral("EdParoleAptiprin"));

    auto *boxes = new QVBoxLayout;
    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Parole :"), this), EdParole);
    form->addRow(new QLabel(QStringLiteral("Paroles apstiprinājums :"), this), EdParoleAptiprin);
    boxes->addWidget(why);
    boxes->addLayout(form);
    const LogonFrame frame = buildLogonFrame(this, boxes);
    BtOK = frame.ok;
    BtAtlikt = frame.cancel;
    StatusBar1 = frame.status;
    // Fixed width; the explanation label wraps within it.
    setFixedWidth(360);

    connect(BtOK, &QPushButton::clicked, this, &TNewPasswordDlg::BtOKClick);
    EdParole->setFocus();
}

void TNewPasswordDlg::BtOKClick()
{
    // Clears any earlier refusal before checking again.
    StatusBar1->clearMessage();
    // Both texts are checked together, and EdParole's object name is passed as the box the refusal
    // refers to.
    if (const auto refusal
        = newPasswordRefusal(EdParole->text(), EdParoleAptiprin->text(), EdParole->objectName())) {
        showRefusal(*refusal, this, StatusBar1);
        return;
    }
    try {
        m_logon.setNewPassword(EdParole->text());
    } catch (const std::exception &error) {
        // The stored value stays; the user may try again or leave it for the next log-on.
        platform::showError(platform::dialogs(),
                            QStringLiteral("Jauno paroli saglabāt neizdevās, saglabātā parole nav"
                                           " mainīta !!!\n"),
                            error);
        // The dialog stays open after the error message.
        return;
    }
    // Reached only after the service stored the new password.
    accept();
}

} // namespace core
