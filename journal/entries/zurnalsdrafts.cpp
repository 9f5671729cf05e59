#include "journal/entries/zurnalsdrafts.h"

#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/invoices/invoicedrafts.h"

#include <QAction>

namespace journal {

std::function<void(JournalController &)> MakeInvoiceDraftReport;

void MakeInvoiceDraftDocuments(JournalController &journal)
{
    if (journal.hidesPrices())
        return;
    const int entry = journal.currentIsn();
    const int client
            = entry > 0 ? journal.dati()->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt() : 0;
    core::guarded([&] {
        MakeInvoiceDraftDocuments(journal.session(), client, journal.selectionConditions());
    });
}

void MakeClassicInvoiceDraft(JournalController &journal)
{
    if (journal.session().InvoiceDocFormat == 0 && MakeInvoiceDraftReport) {
        if (!journal.hidesPrices())
            core::guarded([&] { MakeInvoiceDraftReport(journal); });
        return;
    }
    MakeInvoiceDraftDocuments(journal);
}

void MakeInvoiceDraftsForAllClients(JournalController &journal)
{
    if (journal.hidesPrices())
        return;
    core::guarded([&] {
        MakeInvoiceDraftsForAllClients(journal.session(), journal.selectionConditions());
    });
}

void enableDrafts(const JournalController &journal, QAction *draft, QAction *allClients)
{
    for (QAction *a : {draft, allClients})
        if (a)
            a->setEnabled(!journal.hidesPrices());
}

} // namespace journal
