#pragma once

#include "reports/fixed/fixedreport.h"

#include <QList>
#include <memory>

namespace fb {
class Query;
}

namespace reports {

class TExcelExport;

// Open invoices of a period for every client with an invoice more than MinOverdueDays past due:
// paid so far, debt, the part already due and the days overdue, with sums per client.
class TPrPlanApm : public FixedReport
{
    Q_OBJECT
public:
    explicit TPrPlanApm(core::TMainFormDati &session, QObject *owner = nullptr);
    ~TPrPlanApm() override;

    bool ByDueDate = false;
    int MinOverdueDays = 0;

    // The period's condition, the query of qualifying clients, and the report's statement for
    // their keys (no keys: no client qualifies).
    fb::Sql periodCondition() const;
    core::BoundSql clientsSql() const;
    core::BoundSql sql(const QList<int> &clients) const;

    bool ClientLinePending = true;
    double GroupSumTotal = 0;
    double GroupSumPaid = 0;
    double GroupSumDebt = 0;
    double GroupSumOverdue = 0;

private:
    void setUp(const ReportRequest &request) override;
    // The steps that build the report: the query's fields, the bands and their sums.
    void defineFields();
    void buildColumnHeader();
    void buildDetail();
    void buildTotals(report::Group &clientGroup);
    void QuickRep1BeforePrint();
    void SqlAtskCalcFields(report::DataTable &t, int row);
    void zeroGroupSums();

    std::unique_ptr<TExcelExport> m_excel;
    std::unique_ptr<fb::Query> m_paid;
    QList<report::Item *> m_invoiceLine;
    report::Item *m_clientLine = nullptr;
    report::Item *m_overdueHeading = nullptr;
    report::Item *m_periodLabel = nullptr;
};

} // namespace reports
