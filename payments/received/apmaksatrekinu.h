#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
namespace core {
class TMainFormDati;
}

// "Rēķina apmaksa": pays one invoice with a new payment (date, document number, amount, type);
// an amount above the invoice's open amount stays on the payment as the client's advance.
class TApmaksatRekinu : public QDialog
{
    Q_OBJECT
public:
    TApmaksatRekinu(core::TMainFormDati &session, QWidget *owner = nullptr);

    // The invoice to pay; presets the number, the amount and the type from it.
    void setInvoice(int invoiceIsn);
    // "A&pmaksāt": checks, pays and closes; stays open on a refused input.
    void btApmaksatClick();
    bool paid() const { return m_paid; }
    core::TMainFormDati &session() const { return m_session; }

private:
    void reloadTypes(int preset);

    core::TMainFormDati &m_session;
    int m_invoice = 0;
    bool m_paid = false;
    QDateEdit *m_date;
    QLineEdit *m_number;
    QLineEdit *m_amount;
    QComboBox *m_type;
};

extern TApmaksatRekinu *ApmaksatRekinu;

// The invoice window's "Apmaksāt rēķinu": "Rēķins jau ir apmaksāts !!!" when less than 0.01 of
// the invoice is open, otherwise the dialog, modal. True when a payment was written; the caller
// then lists its invoices again.
bool payInvoice(core::TMainFormDati &session, int invoiceIsn, QWidget *owner);
