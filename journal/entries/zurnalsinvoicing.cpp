/*
 * Runs the journal's three invoicing commands against a JournalController and wires them to menu
 * actions. Each command checks the invoicing right and takes its client or entries from the
 * controller's dataset and grid. It creates the invoices through an InvoiceMaker inside
 * core::guarded, then refreshes the journal in a separate guarded step. wireInvoicing() sets the
 * actions' enabled state once, when it is called, and connects each non-null action to its
 * command.
 */
#include "journal/entries/zurnalsinvoicing.h"

#include "core/session/rights.h"
#include "core/ui/progress.h"
#include "core/ui/toolwindow.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/invoices/invoicing.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

namespace journal {

namespace {

// The right checked is flag 2 of core::rights::Rekini, in the controller's session.
bool mayInvoice(const JournalController &journal)
{
    return core::HasRight(journal.session(), QString::fromLatin1(core::rights::Rekini), 2);
}

} // namespace

void invoiceCurrentClient(JournalController &journal)
{
    if (!mayInvoice(journal))
        return;
    const int entry = journal.currentIsn();
    // Without a current entry (ISN 0 or less) the client passed on is 0; otherwise it is the
    // current row's ISKLIENTS.
    const int client
            = entry > 0 ? journal.dati()->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt() : 0;
    core::guarded([&] {
        InvoiceMaker maker(journal.session());
        CreateInvoicesForClient(maker, client, journal.selectionConditions());
    });
    // The refresh is kept apart from the creation step and reselects the entry that was current
    // before it.
    core::guarded([&] { journal.RefreshJournal(entry, true); });
}

void invoiceChosenEntries(JournalController &journal)
{
    if (!mayInvoice(journal))
        return;
    const QModelIndexList rows = journal.grid()->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        platform::dialogs().message(QStringLiteral("Nav izvēlēti ieraksti, ko iekļaut rēķinā !!!"));
        return;
    }
    QList<int> entries;
    int client = 0;
    const fb::DataSet &d = journal.dati()->O_ZURNALS;
    const int isnColumn = d.fieldIndex(QStringLiteral("ISN"));
    const int clientColumn = d.fieldIndex(QStringLiteral("ISKLIENTS"));
    // The view's selected row numbers are read directly as O_ZURNALS row numbers. Each row adds
    // its ISN, while the client passed on is that of the last row visited, in the selection
    // model's order.
    for (const QModelIndex &row : rows) {
        entries << d.value(row.row(), isnColumn).toInt();
        client = d.value(row.row(), clientColumn).toInt();
    }
    core::guarded([&] {
        InvoiceMaker maker(journal.session());
        CreateInvoicesForClient(maker, client, journal.selectionConditions(), entries);
    });
    core::guarded([&] { journal.RefreshJournal(0, false); });
}

void invoiceAllSelected(JournalController &journal)
{
    if (!mayInvoice(journal))
        return;
    if (!platform::dialogs().question(
                QStringLiteral("Vai tiešām vēlaties veidot rēķinus visiem atlasītajiem ?")))
        return;
    // The current entry is taken before the long run, so the refresh can return to it.
    const int entry = journal.currentIsn();
    core::guarded([&] {
        platform::BusyCursor busy;
        InvoiceMaker maker(journal.session());
        const QList<int> clients = maker.clients(journal.selectionConditions());
        core::RunProgress progress(journal.grid()->window(),
                                   QStringLiteral("Rēķini veidoti klientiem: %1 no %2"));
        // Failures are gathered over all clients and shown in one message after the last client.
        const QStringList failures = createInvoicesForClients(
                maker, clients, journal.selectionConditions(), progress.counter());
        if (!failures.isEmpty())
            platform::dialogs().message(notInvoicedText(failures));
    });
    core::guarded([&] { journal.RefreshJournal(entry, true); });
}

void wireInvoicing(JournalController &journal,
                   QAction *currentClient,
                   QAction *chosenEntries,
                   QAction *allSelected)
{
    // The right is read once here for the enabled state, and each command checks it again when
    // triggered.
    const bool may = mayInvoice(journal);
    const std::pair<QAction *, void (*)(JournalController &)> items[]
            = {{currentClient, invoiceCurrentClient},
               {chosenEntries, invoiceChosenEntries},
               {allSelected, invoiceAllSelected}};
    for (const auto &[action, run] : items) {
        if (!action)
            continue;
        action->setEnabled(may);
        // run is init-captured because a structured binding cannot be captured by name before
        // C++20; &journal as context ends the connection when the controller is destroyed.
        QObject::connect(
                action, &QAction::triggered, &journal, [&journal, run = run] { run(journal); });
    }
}

} // namespace journal
