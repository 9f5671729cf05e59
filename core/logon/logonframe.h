#pragma once

class QDialog;
class QLayout;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QString;
class QWidget;

namespace core {

// What the log-on's dialogs share: their boxes above "OK" (the default) and "&Atlikt" (which
// rejects), and a one-line status bar for refusals at the foot.
struct LogonFrame
{
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QStatusBar *status = nullptr;
};
LogonFrame buildLogonFrame(QDialog *dialog, QLayout *boxes);

// A password box: "*" for each character.
QLineEdit *passwordBox(QWidget *owner, const QString &name);

} // namespace core
