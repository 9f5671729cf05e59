#pragma once

#include "core/ui/toolwindow.h"
#include "platform/report/document.h"

#include <QList>
#include <QPointer>

class QBoxLayout;
class QButtonGroup;
class QDateEdit;
namespace core {
class TMainFormDati;
}

namespace reports {

class FixedReport;

// The launcher of the fixed reports: a kind, a period and the selection of clients and
// employees; "Atskaite" runs the report into its preview. Its kinds are the rows of
// fixedReportKinds() (reports/fixed/reportkinds.h).
class TAtskaites : public core::ToolWindow
{
    Q_OBJECT
public:
    // The rows of fixedReportKinds(), by their index.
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
    void buildSelectionButton(QBoxLayout *layout);
    void buildKinds(QBoxLayout *layout);
    void buildPeriod(QBoxLayout *layout);
    void buildButtons(QBoxLayout *layout);

    core::TMainFormDati &m_session;
    // The report of each kind, made at its first run.
    QList<QPointer<FixedReport>> m_reports;
};

extern TAtskaites *Atskaites;

} // namespace reports
