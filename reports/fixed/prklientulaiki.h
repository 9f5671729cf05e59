#pragma once

#include "reports/fixed/fixedreport.h"

#include <memory>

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
    void QuickRep1BeforePrint();
    std::unique_ptr<TExcelExport> m_excel;
};

// The columns of the planned payments workbook, which two reports register and leave empty.
void RegisterPlannedPaymentColumns(TExcelExport &excel);

} // namespace reports
