#pragma once

#include "core/ui/selectiondialog.h"
#include "payments/received/paymentrules.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The payments list's selection dialog "Apmaksu atlase". The period, number, remainder choice
// and "Visi datumi" are kept in the registry; the type and client start as none each run.
class To_apmaksFiltrs : public core::SelectionDialog
{
    Q_OBJECT
public:
    To_apmaksFiltrs(core::TMainFormDati &session, QWidget *parent = nullptr);
    ~To_apmaksFiltrs() override;

    payments::PaymentFilter filter() const;
    // The period becomes one day and the number box empties ("Visi datumi" cleared).
    void moveToDay(const QDate &day);

protected:
    void readChoices(const platform::Registry &reg) override;
    void writeChoices(platform::Registry &reg) const override;
    void reloadLookups() override;

private:
    QCheckBox *m_allDates;
    QLineEdit *m_number;
    QButtonGroup *m_remainder;
    QComboBox *m_type;
};

extern To_apmaksFiltrs *o_apmaksFiltrs;
