#pragma once

#include "core/ui/selectiondialog.h"
#include "journal/invoices/pavoutdati.h"

class QButtonGroup;
class QLineEdit;

// The invoice list's selection dialog "Rēķinu atlase": the invoice-date range, the number, the
// client and the payment state, and the service period printed on invoices. Every change counts;
// "Atlasīt" closes it.
class To_pavoutFiltrs : public core::SelectionDialog
{
    Q_OBJECT
public:
    To_pavoutFiltrs(core::TMainFormDati &session, QWidget *parent = nullptr);
    ~To_pavoutFiltrs() override;

    journal::InvoiceFilter filter() const;
    // After a save outside the range: both ends the invoice's date, all payment states, no
    // number; the client stays.
    void moveToDate(const QDate &date);
    QDate servicePeriodStart() const;
    QDate servicePeriodEnd() const;

protected:
    void readChoices(const platform::Registry &reg) override;
    void writeChoices(platform::Registry &reg) const override;

private:
    QDateEdit *m_serviceFrom, *m_serviceTo;
    QLineEdit *m_number;
    QButtonGroup *m_paid;
};

extern To_pavoutFiltrs *o_pavoutFiltrs;
