/*
 * Supplies the invoice window's balance and pay commands as plain functions assigned to its
 * callback members. It also hands the report designer's calls to the lower layers as a table of
 * lambdas, so those layers reach the reports without including them.
 */
#include "app/invoicehooks.h"

#include "core/ui/invoiceformeditor.h"
#include "journal/invoices/getlaikaperiods.h"
#include "journal/invoices/pavoutdati.h"
#include "journal/invoices/pavoutedit.h"
#include "payments/received/apmaksatrekinu.h"
#include "reports/dizaineris.h"
#include "reports/fixed/prklbilance.h"

namespace {

// "Klienta bilance": the balance of the current invoice's client over a period the user
// confirms, previewed by the one balance report.
void showClientBalance(To_pavoutEdit &window)
{
    const int invoice = window.currentInvoice();
    // With no current invoice (0), client 0 is passed to the balance question.
    const int client
            = invoice == 0 ? 0
                           : window.dati()->O_PAVOUT_HD.field(QStringLiteral("ISKLIENTS")).asInt();
    const auto request = askClientBalance(window.session(), client, &window);
    // An empty result means the user cancelled, and no report is made.
    if (!request)
        return;
    reports::TPrKlBilance &report = reports::PrKlBilance(&window);
    report.ClientFilter = request->clients;
    report.DateFrom = request->dateFrom;
    report.DateTo = request->dateTo;
    report.OverdueToToday = request->overdueToToday;
    report.KlientuAtlase->text = request->clientName;
    report.preview(&window);
}

// "Apmaksāt rēķinu": the pay dialog for the current invoice, then the list again on it.
void payCurrentInvoice(To_pavoutEdit &window)
{
    const int invoice = window.currentInvoice();
    if (invoice == 0)
        return;
    // A header still being edited is cancelled before paying, so its unsaved changes are dropped.
    if (window.editingHeader())
        window.cancelHeader();
    payInvoice(window.session(), invoice, &window);
    // The list is refreshed and positioned on the invoice just paid.
    window.RefreshInvoiceList(invoice, false);
}

} // namespace

void connectInvoiceWindow(To_pavoutEdit &window)
{
    window.clientBalance = showClientBalance;
    window.payInvoice = payCurrentInvoice;
}

void connectDesignerHost()
{
    core::setDesignerHostCalls(
            {.CreateDesignerHost = [] { reports::CreateDesignerHost(); },
             .LoadDesignerData
             = [](const fb::Sql &sql,
                  const QVariantMap &values) { reports::LoadDesignerData(sql, values); },
             .DesignNewReport = [](const QString &fileName) { reports::DesignNewReport(fileName); },
             .PreviewReportFile =
                     [](const QString &layoutFile) {
                         // True only when a preview was made; the second argument is passed empty.
                         return reports::PreviewReportFile(layoutFile, QString()) != nullptr;
                     }});
}
