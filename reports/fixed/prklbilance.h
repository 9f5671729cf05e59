#pragma once

#include "reports/fixed/fixedreport.h"

#include <memory>

namespace fb {
class Query;
}

namespace reports {

// Per client: the opening balance, the invoices and payments of the period with how each
// invoice was paid, what stays open, the days payments were late and the end balance.
class TPrKlBilance : public FixedReport
{
    Q_OBJECT
public:
    explicit TPrKlBilance(core::TMainFormDati &session, QObject *owner = nullptr);
    ~TPrKlBilance() override;

    // Non-zero: overdue days count to today; 0: to DateTo.
    int OverdueToToday = 0;

    // The statement for the client selection as set (a condition on ISKLIENTS when not empty).
    core::BoundSql sql() const;
    // The client's balance at the end of the day: invoices less payments, rounded to cents.
    double ClientBalance(int client, const QDate &date);

    double ClientOpeningBalance = 0;
    double TotalOpeningBalance = 0;
    QDate OverdueReferenceDate;

private:
    void setUp(const ReportRequest &request) override;
    // The steps that build the report: the query's fields, the bands and their sums.
    void defineFields();
    void buildColumnHeader();
    report::Group &buildClientHeader();
    void buildDetail();
    void buildTotals(report::Group &clientGroup);
    void QuickRep1BeforePrint();
    void qSarakstsCalcFields(report::DataTable &t, int row);

    // The row queries, prepared once for a run.
    struct Queries;
    Queries &queries();
    std::unique_ptr<Queries> m_q;
    report::Item *m_runningSum = nullptr;
};

// The one client balance report, made by the first caller (the launcher or the invoice
// window) with that caller's session and as owner; without a session, the global one.
TPrKlBilance &PrKlBilance(core::TMainFormDati &session, QObject *owner);
TPrKlBilance &PrKlBilance(QObject *owner = nullptr);

} // namespace reports
