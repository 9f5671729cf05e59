#include "core/ui/invoiceformeditor.h"

namespace core {

namespace {

DesignerHostCalls &calls()
{
    static DesignerHostCalls inUse;
    return inUse;
}

} // namespace

void setDesignerHostCalls(DesignerHostCalls replacement)
{
    calls() = std::move(replacement);
}

DesignerHostCalls designerHostCalls()
{
    return calls();
}

void openInvoiceFormEditor(const fb::Sql &sampleQuery)
{
    // Copied: the designer runs modally, and nothing it does may change the calls under it.
    const DesignerHostCalls host = calls();
    // The start-up connects the designer host before the menu can be used.
    if (!host.CreateDesignerHost || !host.LoadDesignerData || !host.DesignNewReport)
        return;
    host.CreateDesignerHost();
    host.LoadDesignerData(sampleQuery, {});
    host.DesignNewReport(QString());
}

} // namespace core
