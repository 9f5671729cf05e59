#pragma once

class JournalController;
class QAction;

namespace journal {

// The journal windows' invoice drafts over their controller, for the client of the current
// entry within the selection; errors go to the standard box.
void MakeInvoiceDraftDocuments(JournalController &journal);
// The classic window's "Rēķina projekts": Word drafts, or the report layout drafts when the
// office keeps invoices as reports (InvoiceDocFormat 0).
void makeClassicInvoiceDraft(JournalController &journal);
// "Rēķina projekts - visiem klientiem".
void makeInvoiceDraftsForAllClients(JournalController &journal);

// Enables the draft commands (any may be null) unless the user's prices are hidden.
void enableDrafts(const JournalController &journal, QAction *draft, QAction *allClients);

} // namespace journal
