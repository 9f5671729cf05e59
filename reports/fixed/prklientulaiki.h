#pragma once

#include "reports/fixed/fixedreport.h"

#include <memory>
#include <utility>

namespace reports {

class TExcelExport;

// Hours each employee booked on services in a period, per client, under the person
// responsible for the work (the case's, or the client's for the placeholder case).
class TPrKlientuLaikiParAtbildigajiem : public FixedReport
{
    Q_OBJECT
public:
    explicit TPrKlientuLaikiParAtbildigajiem(core::TMainFormDati &session,
                                             QObject *owner = nullptr);
    ~TPrKlientuLaikiParAtbildigajiem() override;

    core::BoundSql sql() const;

private:
    void setUp(const ReportRequest &request) override;
    // The steps that build the report: the query's fields, the groups and their sums.
    void defineFields();
    std::pair<report::Group &, report::Group &> buildGroups();
    void buildGroupFooters(report::Group &outer, report::Group &inner);
    void buildSummary();
    void QuickRep1BeforePrint();
    std::unique_ptr<TExcelExport> m_excel;
};

// The columns of the planned payments workbook, which two reports register and leave empty.
void registerPlannedPaymentColumns(TExcelExport &excel);

} // namespace reports
