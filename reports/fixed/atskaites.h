#pragma once

#include "core/ui/toolwindow.h"
#include "platform/report/document.h"

class QButtonGroup;
class QDateEdit;
namespace core {
class TMainFormDati;
}

namespace reports {

class TAtlaseAtsk;
class FixedReport;
class TPrIzrRekini;
class TPrKlientuLaikiParAtbildigajiem;
class TPrPlanApm;
class TPrStundasPaMenesiem;

// The launcher of the fixed reports: a kind, a period and the selection of clients and
// employees; "Atskaite" runs the report into its preview.
class TAtskaites : public core::ToolWindow
{
    Q_OBJECT
public:
    enum Kind { HoursByResponsible, ClientBalance, PlannedPayments, IssuedInvoices, HoursPerMonth };

    explicit TAtskaites(QWidget *owner = nullptr);
    TAtskaites(core::TMainFormDati &session, QWidget *owner);

    QButtonGroup *rdAtskVeids = nullptr;
    QDateEdit *DatumsNo = nullptr;
    QDateEdit *DatumsLidz = nullptr;

    // Hands the period and the selection to the report of that kind and returns it ready to run.
    FixedReport &ConfigureReport(int kind);
    void btAtlaseClick();
    void btAtskaiteClick();

private:
    core::TMainFormDati &m_session;
    TPrKlientuLaikiParAtbildigajiem *m_hours = nullptr;
    TPrPlanApm *m_planned = nullptr;
    TPrIzrRekini *m_invoices = nullptr;
    TPrStundasPaMenesiem *m_months = nullptr;
};

extern TAtskaites *Atskaites;

} // namespace reports
