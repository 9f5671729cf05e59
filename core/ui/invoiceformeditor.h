#pragma once

#include "platform/fb/sql.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace core {

// The report designer host as the invoice-form editor and the invoice drafts drive it. The
// reports' designer host (TDizaineris) stands above this layer; the start-up connects it here.
struct DesignerHostCalls
{
    std::function<void()> CreateDesignerHost; // a new host each time
    // The query's fields and rows, its values bound.
    std::function<void(const fb::Sql &sql, const QVariantMap &values)> LoadDesignerData;
    std::function<void(const QString &fileName)> DesignNewReport; // modal, empty name: unnamed
    // The layout previewed (not modal) over the current host's data; false when none is shown.
    std::function<bool(const QString &layoutFile)> PreviewReportFile;
};

// Replaces the calls in use; the start-up connects the reports' designer host.
void setDesignerHostCalls(DesignerHostCalls calls);
// The calls in use (a copy: what runs through them may replace them).
DesignerHostCalls designerHostCalls();

// "Rēķinu formu redaktors": a new designer host on the invoice data's sample query (the invoices
// stand above this layer; the shell hands it in), then the designer on a new, unnamed report.
void openInvoiceFormEditor(const fb::Sql &sampleQuery);

} // namespace core
