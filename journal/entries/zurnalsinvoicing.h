#pragma once

class JournalController;
class QAction;

namespace journal {

// The journal windows' invoicing commands over their controller: invoices of the current
// entry's client, of the entries chosen in the list, of every client of the selection. Each
// needs "09" flag 2, refreshes the list after it and shows its failure in the standard box.
void invoiceCurrentClient(JournalController &journal);
void invoiceChosenEntries(JournalController &journal);
void invoiceAllSelected(JournalController &journal);

// Connects the pop-up items (any may be null) and enables them for a user who may invoice.
void wireInvoicing(JournalController &journal,
                   QAction *currentClient,
                   QAction *chosenEntries,
                   QAction *allSelected);

} // namespace journal
