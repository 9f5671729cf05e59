/*
 * Runs the journal's invoice draft commands for a JournalController. Each returns at once when the
 * user's prices are hidden. Otherwise it calls the draft maker inside core::guarded with the
 * session, the current entry's client and the conditions of the last refresh.
 * makeClassicInvoiceDraft chooses document drafts or the report layout by the session's
 * InvoiceDocFormat.
 */
#include "journal/entries/zurnalsdrafts.h"

#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/invoices/invoicedraftreport.h"
#include "journal/invoices/invoicedrafts.h"

#include <QAction>

namespace journal {

namespace {

int currentClient(const JournalController &journal)
{
    // With no current entry (ISN 0 or less), the client is 0 and no field of the list is read.
    return journal.currentIsn() > 0
                   ? journal.dati()->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt()
                   : 0;
}

} // namespace

void MakeInvoiceDraftDocuments(JournalController &journal)
{
    if (journal.hidesPrices())
        return;
    core::guarded([&] {
        MakeInvoiceDraftDocuments(
                journal.session(), currentClient(journal), journal.selectionConditions());
    });
}

void makeClassicInvoiceDraft(JournalController &journal)
{
    // Any format other than 0 goes to the document drafts, which make their own price check.
    if (journal.session().InvoiceDocFormat != 0) {
        MakeInvoiceDraftDocuments(journal);
        return;
    }
    if (journal.hidesPrices())
        return;
    core::guarded([&] {
        MakeInvoiceDraftReport(
                journal.session(), currentClient(journal), journal.selectionConditions());
    });
}

void makeInvoiceDraftsForAllClients(JournalController &journal)
{
    if (journal.hidesPrices())
        return;
    core::guarded([&] {
        makeInvoiceDraftsForAllClients(journal.session(), journal.selectionConditions());
    });
}

void enableDrafts(const JournalController &journal, QAction *draft, QAction *allClients)
{
    for (QAction *a : {draft, allClients})
        if (a)
            a->setEnabled(!journal.hidesPrices());
}

} // namespace journal
