#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace core {

// The search prompt of the lists: one field, emptied at each showing; Enter or "Meklēt"
// closes it and the caller reads shMeklet.
class FindPrompt : public QDialog
{
    Q_OBJECT
public:
    FindPrompt(QWidget *owner, const QString &objectName);
    QLineEdit *shMeklet = nullptr;
    QPushButton *btMeklet = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace core
