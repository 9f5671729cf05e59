/*
 * Builds the search prompt: a line edit beside a default button, either of which accepts the
 * dialog; the caller reads shMeklet once exec() returns.
 */
#include "core/ui/findprompt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace core {

FindPrompt::FindPrompt(QWidget *owner, const QString &objectName)
    : QDialog(owner)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Meklēšana"));
    shMeklet = new QLineEdit(this);
    shMeklet->setObjectName(QStringLiteral("shMeklet"));
    shMeklet->setMinimumWidth(260);
    btMeklet = new QPushButton(QStringLiteral("&Meklēt"), this);
    btMeklet->setObjectName(QStringLiteral("btMeklet"));
    btMeklet->setDefault(true);
    auto *line = new QHBoxLayout(this);
    line->addWidget(shMeklet, 1);
    line->addWidget(btMeklet);
    connect(btMeklet, &QPushButton::clicked, this, &QDialog::accept);
    connect(shMeklet, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void FindPrompt::showEvent(QShowEvent *e)
{
    // Emptied and focused at each showing, before the base handler runs, so an earlier search
    // never shows again and typing starts in the field.
    shMeklet->clear();
    shMeklet->setFocus();
    QDialog::showEvent(e);
}

} // namespace core
