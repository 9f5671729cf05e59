#pragma once

#include "core/procs/boundsql.h"
#include "core/procs/refusal.h"
#include "core/procs/sortorders.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace core {
class TMainFormDati;
}

namespace fb {
class DataSet;
}

namespace payments {

// What makes a payment an invoice's last payment (APMAKS_NR, APMAKS_DAT, ISAPMAKSVEIDS).
struct PaymentStamp
{
    QDate date;
    QString number;
    int type = 0;
};

// A payment as typed in the payments window or the pay dialog.
struct PaymentInput
{
    QDate date;
    QString number;
    int client = 0;
    int type = 0;
    double amount = 0;    // SUMMA
    double remainder = 0; // PARPALIKUMS

    PaymentStamp stamp() const { return {date, number, type}; }
};

// The pay dialog's input as typed: the amount as text, "," or "." its decimal point.
struct TypedInvoicePayment
{
    QDate date;
    QString number;
    int type = 0;
    QString amount;

    // The payment to pay, once checkInvoicePayment() let it through; an empty amount is 0.
    PaymentInput input() const;
};

// A row of the open-invoices list, as the selected ways need it.
struct OpenInvoice
{
    int isn = 0;
    int client = 0;
};

// Throws platform::Error with the range message for a value that is no amount of money: the
// last guard of the writers, whatever their input checked.
void requireMoneyAmount(double amount);

// The open amount of an invoice, an empty paid amount counting as 0.
double ParadSum(const QVariant &total, const QVariant &paid);

// The open invoices of one client (parameter ISKLIENTS), in `order`; the default order is
// oldest first.
fb::Sql openInvoicesSql(const QString &order);

// The payments list's choices from the selection dialog.
struct PaymentFilter
{
    QDate from{1900, 1, 1};
    QDate to{3000, 1, 1};
    bool allDates = false;
    QString number;
    bool onlyWithRemainder = false;
    int type = 0;
    int client = 0;
};

// The payments list's select with its parameter values; typed text only ever travels as a value.
core::BoundSql paymentListQuery(const PaymentFilter &filter, const QString &order);

// The payments list's orders by column title (a stored order the window does not make is
// ignored), and the open-invoices list's: by number, by date; other titles sort nothing.
const core::SortOrders &paymentSortOrders();
const core::SortOrders &openInvoicesSortOrders();
// The order used after a new payment was saved: by key.
fb::Sql paymentOrderByKey();

// The money rules of payments: every writer (payments window, pay dialog, bank import) allocates
// through here, so that an invoice's paid amount is always the sum of its allocations and a
// payment's SUMMA + PARPALIKUMS is always the amount received. Everything runs in the session's
// shared transaction; an invoice is read WITH LOCK before its paid amount is written, so a second
// workstation paying the same invoice gets a lock conflict instead of overwriting it.
class PaymentRules
{
public:
    explicit PaymentRules(core::TMainFormDati &session);
    ~PaymentRules();
    PaymentRules(const PaymentRules &) = delete;
    PaymentRules &operator=(const PaymentRules &) = delete;

    core::TMainFormDati &session() const { return m_session; }

    // Allocates up to `amount` of payment `header` to invoice `invoice`, the invoice's open amount
    // at most, and makes `payment` its last payment. Returns the part (also when below 0.005 and
    // so not written); 0 when the invoice is missing or has nothing open.
    double PayInvoicePart(int invoice, int header, double amount, const PaymentStamp &payment);
    // Pays the client's open invoices (at least 0.01 open) in `openOrder` (empty: oldest first)
    // until `amount` is spent; returns what was allocated, rounded to 2 decimals.
    double AllocateOldestFirst(int client,
                               int header,
                               double amount,
                               const PaymentStamp &payment,
                               const QString &openOrder = {});
    // Takes every allocation of payment `header` back from its invoice and deletes it.
    void UndoAllocations(int header);

    // The checks of a save, in order; nothing when the payment may be saved. A new payment needs
    // an amount of its own; a saved one may consist of its remainder only. The refusal's field is
    // the payments window's control: dtDatums, NUMURS, btKlients, ISAPMAKSVEIDS or SUMMA.
    // `storedDay` is the day an edited payment is stored under: a locked one is neither changed
    // nor left.
    std::optional<core::Refusal>
    check(const PaymentInput &payment, bool isNew, const QDate &storedDay = {}) const;

    // The pay dialog's checks, in order; nothing when the invoice may be paid. The refusal's field
    // is the dialog's control: ISAPMAKSVEIDS, shSumma or shApmaksDok; a locked day names none.
    std::optional<core::Refusal> checkInvoicePayment(const TypedInvoicePayment &payment) const;
    // The pay dialog opens only on a stored invoice with at least 0.01 open.
    std::optional<core::Refusal> checkInvoiceToPay(int invoice) const;

    enum class Way { Advance, Automatic, Selected };
    // Saves a new payment in one change unit, committed retaining; returns the key of the header
    // written last. `selected` are the selected open invoices in list order (the selected way).
    // A failure undoes the whole change and reaches the caller.
    int saveNewPayment(const PaymentInput &payment,
                       Way way,
                       const QList<OpenInvoice> &selected = {},
                       const QString &openOrder = {});
    // Writes an edited payment, re-points the last-payment columns of its invoices that still
    // name its old date, number and type, and writes the audit record: one change unit, one
    // commit. `audit` (may be null) is the window's dataset, for the list of changed columns.
    // Refused with fb::StaleRowError, writing nothing, when the payment is no longer stored with
    // `old` (nor, with `audit` in edit, with its client as read).
    void saveEditedPayment(int isn,
                           const PaymentInput &payment,
                           const PaymentStamp &old,
                           const fb::DataSet *audit = nullptr);
    // Deletes a payment after taking its allocations back; one change unit, committed retaining.
    void deletePayment(int isn);

    // What is left to the shared transaction when a payment's change went no further. A new
    // payment cancelled at the question, or a failed distribution: what was written since the last
    // commit is rolled back retaining. A failed save or delete: the transaction is rolled back
    // entirely, other uncommitted work of it too, and started afresh.
    void rollBackUncommitted();
    void rollBackEntirely();

    // Spends a payment's remainder on the client's open invoices (automatic) or on `selected`
    // (those of the payment's client only). Writes the payment and the audit record "PARP" and
    // commits retaining; returns the remainder left. A payment without remainder is refused by
    // the caller. A failure undoes the change and reaches the caller.
    double distributeRemainder(int isn,
                               const std::optional<QList<OpenInvoice>> &selected,
                               const QString &openOrder = {});

    // The pay dialog: pays invoice `invoice` with a new payment of `payment.amount`; the excess
    // over the open amount stays on the payment as its remainder.
    enum class PayResult { Paid, AlreadyPaid, NoInvoice };
    PayResult payInvoice(int invoice, const PaymentInput &payment);

private:
    struct Statements;
    Statements &statements();
    int insertHeader(const PaymentInput &payment);
    void updateHeader(int isn, double summa, double remainder);

    core::TMainFormDati &m_session;
    std::unique_ptr<Statements> m_statements;
};

// The pay dialog's answer to an invoice with nothing left to pay.
core::Refusal invoicePaidRefusal();

// Whether the payments list draws a payment with this remainder in red.
inline bool isRedRemainder(double remainder)
{
    return remainder > 0.01;
}

// "0.00" with the user's decimal separator and no grouping, as the audit note writes amounts.
QString auditAmount(double value);

} // namespace payments
