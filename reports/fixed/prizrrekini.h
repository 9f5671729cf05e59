#pragma once

#include "reports/excelexport.h"
#include "reports/fixed/fixedreport.h"

#include <memory>

namespace reports {

// Issued invoices of a period with their three totals; the printed rows also go into the
// workbook "IzrRekini.xlsx" in the user's report folder.
class TPrIzrRekini : public FixedReport
{
    Q_OBJECT
public:
    explicit TPrIzrRekini(core::TMainFormDati &session, QObject *owner = nullptr);

    core::BoundSql sql() const;
    QString workbookPath() const;

private:
    void setUp(const ReportRequest &request) override;
    void QuickRep1BeforePrint();
    std::unique_ptr<TExcelExport> m_excel;
};

} // namespace reports
