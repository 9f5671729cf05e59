#pragma once

#include "payments/received/paymentrules.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class TMainFormDati;

// The payments list's selection dialog "Apmaksu atlase". The period, number, remainder choice
// and "Visi datumi" are kept in the registry; the type and client start as none each run.
class To_apmaksFiltrs : public QDialog
{
    Q_OBJECT
public:
    To_apmaksFiltrs(TMainFormDati &session, QWidget *parent = nullptr);
    ~To_apmaksFiltrs() override;

    payments::PaymentFilter filter() const;
    // The period becomes one day and the number box empties ("Visi datumi" cleared).
    void moveToDay(const QDate &day);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void readSettings();
    void reloadLookups();

    TMainFormDati &m_session;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QCheckBox *m_allDates;
    QLineEdit *m_number;
    QButtonGroup *m_remainder;
    QComboBox *m_type;
    QComboBox *m_client;
};

extern To_apmaksFiltrs *o_apmaksFiltrs;
