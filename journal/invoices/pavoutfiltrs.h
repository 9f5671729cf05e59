#pragma once

#include "journal/invoices/pavoutdati.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class TMainFormDati;

// The invoice list's selection dialog "Rēķinu atlase": the invoice-date range, the number, the
// client and the payment state, and the service period printed on invoices. Every change counts;
// "Atlasīt" closes it.
class To_pavoutFiltrs : public QDialog
{
    Q_OBJECT
public:
    To_pavoutFiltrs(TMainFormDati &session, QWidget *parent = nullptr);
    ~To_pavoutFiltrs() override;

    journal::InvoiceFilter filter() const;
    // After a save outside the range: both ends the invoice's date, all payment states, no
    // number; the client stays.
    void moveToDate(const QDate &date);
    QDate servicePeriodStart() const;
    QDate servicePeriodEnd() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void reloadClients();

    TMainFormDati &m_session;
    QDateEdit *m_from, *m_to, *m_serviceFrom, *m_serviceTo;
    QLineEdit *m_number;
    QComboBox *m_client;
    QButtonGroup *m_paid;
};

extern To_pavoutFiltrs *o_pavoutFiltrs;
