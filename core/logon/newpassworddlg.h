#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace core {

class LogonService;

// "Jaunas paroles ievads": asked at the log-on when the old form of the stored password let the
// user in. The new password is typed twice; "OK" stores it, "Atlikt" keeps the stored value, and
// the next log-on asks again.
class TNewPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    TNewPasswordDlg(LogonService &logon, QWidget *owner);

    QLineEdit *EdParole = nullptr;
    QLineEdit *EdParoleAptiprin = nullptr;
    QPushButton *BtOK = nullptr;
    QPushButton *BtAtlikt = nullptr;
    QStatusBar *StatusBar1 = nullptr;

private:
    void BtOKClick();

    LogonService &m_logon;
};

} // namespace core
