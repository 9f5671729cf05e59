#pragma once

#include <QString>

#include <functional>

namespace core {

// The report designer host as the invoice-form editor drives it. The reports' designer host
// (TDizaineris) lives outside this folder; the start-up connects it here.
struct DesignerHostCalls
{
    std::function<void()> CreateDesignerHost;                     // a new host each time
    std::function<void(const QString &sql)> LoadDesignerData;     // the query's fields and rows
    std::function<void(const QString &fileName)> DesignNewReport; // modal, empty name: unnamed
};

// Replaces the calls in use; the start-up connects the reports' designer host.
void setDesignerHostCalls(DesignerHostCalls calls);

// The invoice data's field names with a sample value each: one row per contract, case and
// employee of the sample client's unbilled services.
QString SampleInvoiceQuery();

// "Rēķinu formu redaktors": a new designer host with the sample invoice data, then the designer
// on a new, unnamed report.
void OpenInvoiceFormEditor();

} // namespace core
