#pragma once

#include "core/procs/audit.h"
#include "core/procs/settingsstore.h"
#include "core/ui/progress.h"
#include "journal/entries/journalrules.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>

namespace core {
class TMainFormDati;
}

namespace fb {
class Query;
}

namespace journal {

// Billable journal entries of one client made into invoices: one header per case, one line per
// entry, numbered from the office counter N_ISI.PAVNR_COUNTER, the entries marked invoiced.
// The statements are prepared once per maker, so a maker serves a whole run over many clients.
class InvoiceMaker
{
public:
    explicit InvoiceMaker(core::TMainFormDati &session);
    ~InvoiceMaker();
    InvoiceMaker(const InvoiceMaker &) = delete;
    InvoiceMaker &operator=(const InvoiceMaker &) = delete;

    // The invoice date; the current date unless set.
    void setToday(const QDate &today) { m_today = today; }
    QDate today() const;
    core::TMainFormDati &session() const { return m_session; }

    // How long a run waits for the office counter while another workstation holds it.
    void setCounterWaitSeconds(int seconds) { m_counterWait = seconds; }

    // Makes the invoices of `client` from its billable entries that `conditions` admit (and, when
    // `entries` is not empty, only those entries). Returns the number of invoices made; 0 when
    // no entry qualified. One change unit: a refused statement throws and leaves nothing, the
    // counter as it was. The office counter is locked first: a run or an invoice save on another
    // workstation is waited for (a bounded wait), and the entries it marked are then left out.
    // A number some invoice without a series already has is passed over. Every run ends with a
    // commit retaining, which also frees the counter.
    int run(int client, const core::BoundSql &conditions, const QList<int> &entries = {});

    // Whether `client` still has entries that `conditions` admit and that are neither invoiced
    // nor left out (as clients() lists them).
    bool hasEntriesLeft(int client, const core::BoundSql &conditions);

    // The clients with entries that `conditions` admit and that are neither invoiced nor left
    // out, in the order the database returns them.
    QList<int> clients(const core::BoundSql &conditions);

    // The rows the runs since the last ask have written (headers, lines, entries marked); the
    // count starts again.
    int takeRowsWritten() { return std::exchange(m_rowsWritten, 0); }

private:
    int write(int client, const core::BoundSql &conditions, const QList<int> &entries);

    core::TMainFormDati &m_session;
    QDate m_today;
    core::OperationLog m_audit;
    core::SettingsStore m_settings;
    std::unique_ptr<fb::Query> m_entries, m_header, m_line, m_mark, m_numberUsed;
    int m_rowsWritten = 0;
    int m_counterWait = core::SettingsStore::InvoiceCounterWaitSeconds;
};

// A line's amounts as invoices keep them: without VAT (price x quantity with the line's percent)
// and its VAT, each rounded to cents once; an invoice's totals are the sums of these.
struct LineAmounts
{
    double net = 0;
    double vat = 0;
};
LineAmounts lineAmounts(double price, double quantity, double discount, double vat);
// What a line is priced by: its price, its discount (negative) or surcharge percent, its VAT
// percent.
struct LineTerms
{
    double price = 0;
    double discount = 0;
    double vat = 0;
};
// The one rule of a fixed fee, which the invoice stores and both drafts show (the invoice's
// document prints the stored line): the fee without VAT, VAT at 21 % (none for a client exempt
// from VAT), no discount. As a line of `quantity` (the first service line of its invoice), and
// the amounts that line comes to.
LineTerms fixedFeeLine(double fee, double quantity, bool vatExempt);
LineAmounts fixedFeeAmounts(double fee, bool vatExempt);
// Whether a client's NAVPVNNOD marks it exempt from VAT.
bool isVatExempt(const QString &flag);

// Lines added up as an invoice adds them: each line's amounts by lineAmounts(), and the line before
// its percent (price x quantity) rounded to cents once too.
struct LineSums
{
    double gross = 0;
    double net = 0;
    double vat = 0;
    void add(double price, double quantity, double discount, double vatRate);
};

// The text shown when a client has no entry to invoice.
QString noEntriesText();

// The command "Veidot rēķinu - vienam klientam" and its kin: makes the invoices of one client
// and tells the user when there was nothing to invoice. Returns the invoices made.
int CreateInvoicesForClient(InvoiceMaker &maker,
                            int client,
                            const core::BoundSql &conditions,
                            const QList<int> &entries = {});

// "Veidot rēķinu - visiem atlasītajiem": each client in turn as CreateInvoicesForClient does; a
// client whose run fails keeps nothing of it and the run goes on with the next. A client that
// another workstation invoiced meanwhile is passed over without a word. Returns, per client left
// uninvoiced, its name and why.
QStringList createInvoicesForClients(InvoiceMaker &maker,
                                     const QList<int> &clients,
                                     const core::BoundSql &conditions,
                                     const core::ProgressCounter &progress = {});
// The one message at the end of such a run about the clients left uninvoiced.
QString notInvoicedText(const QStringList &failures);

} // namespace journal
