#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace core {
class TMainFormDati;
}

namespace fb {
class DataSet;
}

// A client's extra bank accounts: PAPILDKONTI of the editor's row. Changes reach the database
// when the client is saved.
class TPapildkonti : public QDialog
{
    Q_OBJECT
public:
    TPapildkonti(core::TMainFormDati &session, fb::DataSet &row, QWidget *owner);
    QListWidget *shKontiList = nullptr;
    QComboBox *cmbN_BANKA = nullptr;
    QLineEdit *edKonts = nullptr;
    QPushButton *btPievienotAdresi = nullptr;
    QPushButton *btDzestAdresi = nullptr;
    QPushButton *btClose = nullptr;

    void FormActivate();
    void FillAccountList();
    void btPievienotAdresiClick();
    void btDzestAdresiClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString text() const;
    void setText(const QString &value);

    core::TMainFormDati &m_session;
    fb::DataSet &m_row;
};

extern TPapildkonti *Papildkonti;
