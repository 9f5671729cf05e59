#pragma once

#include "core/session/logon.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace core {

class TMainFormDati;

// The log-on dialog "Paroles ievads": the gate of the program. Lives as long as the splash window
// that owns it; the main window reads the chosen database's name from cmbDatuBaze.
class TPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget *owner);
    TPasswordDlg(TMainFormDati &session, QWidget *owner);
    ~TPasswordDlg() override;

    bool LoggedOn = false;

    QComboBox *cmbDatuBaze = nullptr;
    QLineEdit *shLietotajs = nullptr;
    QLineEdit *Password = nullptr;
    QPushButton *BtOK = nullptr;
    QPushButton *BtAtlikt = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // The logic behind the dialog (its hook for the placeholder rows is set by the start-up).
    core::LogonService &logon() { return m_logon; }

    void done(int result) override;

protected:
    bool event(QEvent *e) override;

private:
    void FormCreate();
    void FormActivate();
    void BtOKClick();

    core::LogonService m_logon;
};

// The one log-on dialog, made by the splash window's first activation.
extern TPasswordDlg *PasswordDlg;

} // namespace core
