#pragma once

#include "core/ui/fieldbinder.h"
#include "core/ui/recordeditor.h"

#include <QDialog>

class QLayout;
class QLineEdit;
class QPushButton;

// The group dialog: name and group code of one N_PRGRUPA row.
class Tn_prgrupa : public QDialog
{
    Q_OBJECT
public:
    Tn_prgrupa(core::TMainFormDati &session, QWidget *owner);

    int EditIsn = 0;
    bool MaySave = false;
    QString NodeCaption; // the saved name

    QLineEdit *GNOS = nullptr;
    QLineEdit *GRUPKODS = nullptr;
    QPushButton *btSaglabat = nullptr;

    // "&Saglabāt": true when saved (the dialog then closes).
    bool save();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLayout *fields();
    QLayout *buttonRow();

    core::RecordEditor m_editor;
    core::FieldBinder m_binder;
};

extern Tn_prgrupa *n_prgrupa;
