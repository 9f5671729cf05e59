#pragma once

#include "reports/fixed/fixedreport.h"

#include <memory>

namespace fb {
class Query;
}

namespace reports {

// Service hours per client and contract over up to twelve months of the period, beside the
// contract's fixed monthly hours, printed as hours and minutes.
class TPrStundasPaMenesiem : public FixedReport
{
    Q_OBJECT
public:
    explicit TPrStundasPaMenesiem(core::TMainFormDati &session, QObject *owner = nullptr);
    ~TPrStundasPaMenesiem() override;

    core::BoundSql sql() const;
    core::BoundSql hoursSql() const;
    // "mm.yyyy" for each month of the period from DateFrom's, at most twelve; "-" for the rest.
    QStringList monthCaptions() const;

private:
    void setUp(const ReportRequest &request) override;
    void QuickRep1BeforePrint();
    void SqlAtskCalcFields(report::DataTable &t, int row);
    std::unique_ptr<fb::Query> m_hours;
};

// year * 12 + month
int MonthIndex(const QDate &date);

} // namespace reports
