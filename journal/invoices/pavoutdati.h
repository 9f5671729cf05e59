#pragma once

#include "core/procs/boundsql.h"
#include "core/procs/lookupitems.h"
#include "core/procs/refusal.h"
#include "core/procs/sortorders.h"
#include "platform/error.h"
#include "platform/fb/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVector>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace fb {
class DataSetModel;
}

// The invoice window's data: the invoice list (also the header being edited), the lines of one
// invoice, and the look-up lists of the header and line fields.
class To_pavoutDati : public QObject
{
    Q_OBJECT
public:
    using Item = core::LookupItem;

    explicit To_pavoutDati(core::TMainFormDati &session, QObject *parent = nullptr);

    core::TMainFormDati &session() const { return m_session; }

    // Opens the list with the conditions (and their values) and the order; a select the
    // database refuses with its order is opened again without it.
    void openInvoices(const fb::Sql &conditions, const QVariantMap &values, const QString &order);
    // Opens the lines of `invoice` in `order` (empty: by key), by key when the order is refused.
    void openLines(int invoice, const QString &order);

    void ReloadInvoiceServiceLookup();
    void ReloadInvoiceClientLookup();
    void ReloadInvoiceContractAndCaseLookups(int client);
    void ReloadPaymentTypeLookup();

    // The line list's quantity text and its caption: "1:30" / "Ilgums", "3.00" / "Daudzums".
    static QString quantityText(const QVariant &quantity, bool counted);
    static QString quantityCaption(bool counted);
    void installLineCalculatedColumns(fb::DataSetModel *model);

    fb::DataSet O_PAVOUT_HD;
    fb::DataSet O_PAVOUT_DT;
    QVector<Item> N_PRECE, N_KLIENTS, N_LIGUMS, N_LIETA, N_APMVEIDS;

    static fb::Sql invoiceSelectSql(const fb::Sql &conditions, const QString &order);
    static fb::Sql lineSelectSql(const QString &order);

private:
    core::TMainFormDati &m_session;
};

namespace journal {

// What the invoice list's selection dialog chose.
struct InvoiceFilter
{
    QDate from{1900, 1, 1};
    QDate to{3000, 1, 1};
    QString number;
    int client = 0;
    int paid = 0; // 0 all, 1 unpaid, 2 paid
};

// The list's conditions; the number is a bound value, so a quote in it finds nothing.
core::BoundSql invoiceConditions(const InvoiceFilter &filter);

// The invoice list's orders by column title, and the line list's; a stored order is used only
// when a click could have made it.
const core::SortOrders &invoiceSortOrders();
const core::SortOrders &lineSortOrders();

// The number of a new invoice from the per-user counter (which grows by one): padded with "0"
// to 6 characters when there is a series.
QString newInvoiceNumber(int &next, const QString &series);
// The counter after leaving the number field: the number from its first digit to its end plus
// one, when that is a whole number; else unchanged.
int counterAfterNumber(const QString &number, int next);

// The header as typed, before saving.
struct InvoiceHeaderInput
{
    QDate date;
    QString number;
    int client = 0;
    int contract = 0;
    int caseKey = 0;
    QDate storedDay{}; // an edited header's day as read: a locked one is neither changed nor left
};
// The first check that fails, in order, or nothing; the refusal's field is the invoice window's
// control that gets the focus.
std::optional<core::Refusal> checkInvoiceHeader(core::TMainFormDati &session,
                                                const InvoiceHeaderInput &header);

// The header's number boxes as typed, before they are stored: the discount and, where its box is
// shown, the paid amount as the numbers they stand for (nothing: a text that is no number).
struct InvoiceHeaderNumbers
{
    int invoice = 0; // 0: a header not yet saved
    double discountAtEdit = 0;
    std::optional<double> discount = 0.0;
    bool paidShown = false;
    std::optional<double> paid = 0.0;
};
// The discount is a percent within its bounds that keeps a saved invoice's total an amount; a
// shown paid amount is a number.
std::optional<core::Refusal> checkInvoiceHeaderNumbers(core::TMainFormDati &session,
                                                       const InvoiceHeaderNumbers &header);

// A line's number boxes as typed, before they are stored: the duration (or a counted service's
// quantity, under `durationCaption`) as text, percent and price as the numbers their boxes stand
// for (nothing: a text that is no number), and what the line holds besides.
struct InvoiceLineNumbers
{
    int invoice = 0;
    int line = 0; // 0: a line not yet saved
    bool counted = false;
    QString durationCaption;
    QString duration;
    double quantity = 0; // DAUDZUMS, kept when the duration box is empty
    double vat = 0;      // NODOKLIS
    std::optional<double> discount = 0.0;
    std::optional<double> price = 0.0;
};
// The duration or quantity, percent and price are numbers within their bounds, and the line and
// the invoice's total stay amounts.
std::optional<core::Refusal> checkInvoiceLineNumbers(core::TMainFormDati &session,
                                                     const InvoiceLineNumbers &line);

// What a line holds when it is saved, its boxes stored.
struct InvoiceLineValues
{
    int service = 0;             // ISPRECE
    double quantity = 0;         // DAUDZUMS
    std::optional<double> price; // CENA; nothing when empty
};
// A line needs a service and a duration or quantity, and its price must be an amount.
std::optional<core::Refusal> checkInvoiceLine(const InvoiceLineValues &line);

// Prepares the list's current header for writing: a new one gets ATLAIDE 0 when empty; the
// modify statement names the totals never and the payment columns only when they were changed,
// so a payment made since the list was read survives the save.
void prepareHeaderStatements(fb::DataSet &headers);

// The invoice that already holds a number in a series (no series and an empty one alike).
struct InvoiceNumberHolder
{
    int isn = 0;
    QDate date;
    QString client;
};
// The select findInvoiceNumber() runs, to be prepared once where it runs often.
fb::Sql invoiceNumberUsedSql();
// The first invoice other than `except` whose number is `number` in `series`, by `prepared`
// (invoiceNumberUsedSql()).
std::optional<InvoiceNumberHolder>
findInvoiceNumber(fb::Query &prepared, const QString &number, const QString &series, int except);
QString invoiceNumberUsedText(const QString &number,
                              const QString &series,
                              const InvoiceNumberHolder &holder);

// A header save refused before anything was written: its number is another invoice's, or the
// numbering was busy on another workstation too long. The header stays as typed.
class InvoiceNumberRefused : public platform::Error
{
public:
    using platform::Error::Error;
};

// Writes the new or edited header with its audit record ("J" new, "L" edited) and, after an
// edit that changed the discount, gives every service line of the invoice the new discount; one
// change unit, committed retaining. Returns the header's key. A new number (a new header, or an
// edit of its number or series) is checked under the office counter's lock, so that two
// workstations never both save one number; one another invoice has throws
// InvoiceNumberRefused.
int saveInvoiceHeader(core::TMainFormDati &session, fb::DataSet &headers, double discountAtEdit);

// An invoice (0: none) with a payment (APMAKS_SUM; empty counts as 0) is not deleted.
std::optional<core::Refusal> checkInvoiceDelete(int isn, const QVariant &paid);
// Deletes invoice `isn` with its "D" audit record as one unit, the checks made again on the row
// as stored; the refusal, or none when deleted.
std::optional<core::Refusal> deleteInvoiceHeader(core::TMainFormDati &session, int isn);

// Prices the line being edited for `service` and the invoice's client on `day`: VAT (0 for an
// exempt client), price, the special price's price or percent of the day. Returns whether the
// service is counted.
bool applyInvoiceLinePrice(core::TMainFormDati &session,
                           fb::DataSet &lines,
                           int service,
                           int client,
                           const QDate &day);

// Writes the new or edited line (empty text: the service's name; empty price, VAT, discount: 0)
// with its audit record as one change unit, committed retaining.
// The invoice's total (with VAT) were its line `line` (0: a line not yet saved) to come to
// `lineTotal`, and were every line but the expenses to take the discount `discount` (nothing:
// each keeps its own).
double invoiceTotalWith(core::TMainFormDati &session,
                        int invoice,
                        int line,
                        double lineTotal,
                        std::optional<double> discount = std::nullopt);

int saveInvoiceLine(core::TMainFormDati &session,
                    fb::DataSet &lines,
                    const QString &invoiceNumber,
                    const QDateTime &invoiceDate);
// A new line is saved as saveInvoiceLine saves it, tried three times; the third failure reaches
// the caller with the line still new.
int saveNewInvoiceLine(core::TMainFormDati &session,
                       fb::DataSet &lines,
                       const QString &invoiceNumber,
                       const QDateTime &invoiceDate);

// Deletes the lines one by one, each with its audit record and the release of its journal
// entries as one change unit; stops at the first refusal and returns its text ("" when all
// went).
QString deleteInvoiceLines(core::TMainFormDati &session,
                           const QList<int> &lines,
                           const QString &invoiceNumber,
                           const QDateTime &invoiceDate);

// The client's first contract by number and first case by name (0 when none).
std::pair<int, int> firstContractAndCase(core::TMainFormDati &session, int client);

// An invoice's number and date, as its lines' audit records name it; nothing when it is gone.
struct InvoiceHead
{
    QString number;
    QDateTime date;
};
std::optional<InvoiceHead> invoiceHead(core::TMainFormDati &session, int invoice);

// An invoice's totals as the database keeps them; nothing when it is gone.
struct InvoiceTotals
{
    double net = 0;
    double vat = 0;
    double total = 0;
};
std::optional<InvoiceTotals> invoiceTotals(core::TMainFormDati &session, int invoice);

} // namespace journal
