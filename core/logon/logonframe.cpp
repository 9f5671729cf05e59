/*
 * Assembles the layout shared by the log-on dialogs: the caller's boxes, then OK and cancel on the
 * right, then a status bar flush along the bottom edge. Only cancel is wired here, to reject; the
 * caller connects OK itself.
 */
#include "core/logon/logonframe.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace core {

LogonFrame buildLogonFrame(QDialog *dialog, QLayout *boxes)
{
    LogonFrame frame;
    frame.ok = new QPushButton(QStringLiteral("OK"), dialog);
    frame.ok->setObjectName(QStringLiteral("BtOK"));
    // As the default button, OK is pressed by Enter in any box.
    frame.ok->setDefault(true);
    frame.cancel = new QPushButton(QStringLiteral("&Atlikt"), dialog);
    frame.cancel->setObjectName(QStringLiteral("BtAtlikt"));
    QObject::connect(frame.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    frame.status = new QStatusBar(dialog);
    frame.status->setObjectName(QStringLiteral("StatusBar1"));
    // Without a size grip the bar shows only the message.
    frame.status->setSizeGripEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(frame.ok);
    buttons->addWidget(frame.cancel);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(8, 6, 8, 2);
    inner->addLayout(boxes);
    // The stretches above and below the buttons share any spare height.
    inner->addStretch();
    inner->addLayout(buttons);
    inner->addStretch();
    auto *outer = new QVBoxLayout(dialog);
    // Zero margins and spacing outside let the status bar run edge to edge beneath the padded
    // inner layout.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(inner);
    outer->addWidget(frame.status);
    return frame;
}

QLineEdit *passwordBox(QWidget *owner, const QString &name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // The style sheet sets the echo character by its character code.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return edit;
}

} // namespace core
