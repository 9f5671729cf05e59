#pragma once

#include "reference/services/servicestore.h"

#include <QDialog>

class QLayout;
class QLineEdit;

// The catalogue's filter dialog: the code's start, end and part, and a part of the name.
class Tn_preceFiltrs : public QDialog
{
    Q_OBJECT
public:
    explicit Tn_preceFiltrs(QWidget *owner);
    QLineEdit *sh2Artikuls = nullptr;
    QLineEdit *sh1Artikuls = nullptr;
    QLineEdit *shArtikulsSatur = nullptr;
    QLineEdit *shNosaukums = nullptr;
    reference::ServiceFilterFields fields() const;

private:
    QLayout *fieldForm();
    QLayout *buttonRow();
};

extern Tn_preceFiltrs *n_preceFiltrs;
