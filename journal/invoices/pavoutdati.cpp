/*
 * Backs the invoices window and its saves. To_pavoutDati holds the header and line datasets on the
 * session transaction with their write statements, opens them with a filter and a stored sort
 * order (retrying without the order when that fails), reloads the lookups and supplies calculated
 * display columns. The journal functions build the filter, check a header or line before it is
 * saved, produce and parse invoice numbers, and save or delete headers and lines, each in a change
 * unit with an audit record. A header given a new number is saved under the office counter lock
 * that the journal's invoicing also takes, after a search for any other invoice already holding
 * that number in the same series. Changing an invoice's discount is pushed to its lines, and
 * deleting a line puts the journal entries it came from back to uninvoiced.
 */
#include "journal/invoices/pavoutdati.h"

#include "core/procs/audit.h"
#include "core/procs/lockedchange.h"
#include "core/procs/lockeddays.h"
#include "core/procs/lookups.h"
#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/procs/settingsstore.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "journal/entries/entrylogic.h"
#include "journal/entries/journalrules.h"
#include "platform/fb/datasetmodel.h"
#include "reference/clients/clientbox.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

#include <cmath>

namespace {

// The insert names every column, the totals and payment ones too. RETURNING ISN gives the dataset
// the new key.
const fb::Sql kHeaderInsert
        = "insert into O_PAVOUT_HD (ISKLIENTS, ISLIGUMS, ISLIETA, DATUMS, SERIJA, NUMURS, "
          "APMAKS_LIDZ, APMAKS_SUM, APMAKS_NR, APMAKS_DAT, KOMENTARS, KOPSUMMA, PVNSUMMA, "
          "BEZPVNSUMMA, ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT, ISAPMAKSVEIDS, ATLAIDE) "
          "values (:ISKLIENTS, :ISLIGUMS, :ISLIETA, :DATUMS, :SERIJA, :NUMURS, :APMAKS_LIDZ, "
          ":APMAKS_SUM, :APMAKS_NR, :APMAKS_DAT, :KOMENTARS, :KOPSUMMA, :PVNSUMMA, :BEZPVNSUMMA, "
          ":ISUSER_NEW, :ISUSER_EDIT, :IEVDAT_NEW, :IEVDAT_EDIT, :ISAPMAKSVEIDS, :ATLAIDE) "
          "returning ISN";
// Written always by a header's save; the totals never (the database keeps them), the payment
// columns only when changed.
const fb::Sql kHeaderColumns[] = {"ISKLIENTS",
                                  "ISLIGUMS",
                                  "ISLIETA",
                                  "DATUMS",
                                  "SERIJA",
                                  "NUMURS",
                                  "APMAKS_LIDZ",
                                  "KOMENTARS",
                                  "ISUSER_NEW",
                                  "ISUSER_EDIT",
                                  "IEVDAT_NEW",
                                  "IEVDAT_EDIT",
                                  "ATLAIDE"};
// Added to the header update and its check only when the edit changed them
// (prepareHeaderStatements).
const fb::Sql kPaymentColumns[] = {"APMAKS_SUM", "APMAKS_NR", "APMAKS_DAT", "ISAPMAKSVEIDS"};

const fb::Sql kLineInsert
        = "insert into O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS, "
          "KOMENTARS, ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT, PAKALP_DAT) values "
          "(:ISPAVOUTHD, :ISPRECE, :CENA, :DAUDZUMS, :ATLAIDE, :NODOKLIS, :KOMENTARS, "
          ":ISUSER_NEW, :ISUSER_EDIT, :IEVDAT_NEW, :IEVDAT_EDIT, :PAKALP_DAT) returning ISN";
// Keyed by OLD_ISN, the row's key as it was before the edit.
const fb::Sql kLineModify
        = "update O_PAVOUT_DT set ISPAVOUTHD = :ISPAVOUTHD, ISPRECE = :ISPRECE, CENA = :CENA, "
          "DAUDZUMS = :DAUDZUMS, ATLAIDE = :ATLAIDE, NODOKLIS = :NODOKLIS, KOMENTARS = :KOMENTARS, "
          "ISUSER_NEW = :ISUSER_NEW, ISUSER_EDIT = :ISUSER_EDIT, IEVDAT_NEW = :IEVDAT_NEW, "
          "IEVDAT_EDIT = :IEVDAT_EDIT, PAKALP_DAT = :PAKALP_DAT where ISN = :OLD_ISN";
// What another workstation saved meanwhile in the columns a line's save writes is never written
// over, nor is a line deleted meanwhile written (or audited).
const fb::Sql kLineCheck
        = "select ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS, KOMENTARS, ISUSER_NEW, "
          "ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT, PAKALP_DAT from O_PAVOUT_DT where ISN = :OLD_ISN "
          "with lock";

// Empty or invalid values become 0.0. Any other value, 0 included, passes unchanged.
// saveInvoiceLine uses it for price, VAT and discount.
QVariant zeroWhenEmpty(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QVariant(0.0) : v;
}

} // namespace

// Both datasets work on the session transaction, the one the journal's invoicing also uses. Their
// select texts are set later by openInvoices and openLines; the refresh statements read one row
// back by ISN.
To_pavoutDati::To_pavoutDati(core::TMainFormDati &session, QObject *parent)
    : QObject(parent)
    , O_PAVOUT_HD(session.CORVANTIS_DB_TRAN)
    , O_PAVOUT_DT(session.CORVANTIS_DB_TRAN)
    , m_session(session)
{
    O_PAVOUT_HD.setInsertSql(kHeaderInsert);
    O_PAVOUT_HD.setDeleteSql("delete from O_PAVOUT_HD where ISN = :OLD_ISN");
    O_PAVOUT_HD.setRefreshSql(
            "Select ISN, ISKLIENTS, DATUMS, SERIJA, NUMURS, APMAKS_LIDZ, APMAKS_SUM, APMAKS_NR, "
            "APMAKS_DAT, KOMENTARS, KOPSUMMA, PVNSUMMA, BEZPVNSUMMA, ISUSER_NEW, ISUSER_EDIT, "
            "IEVDAT_NEW, IEVDAT_EDIT, ISLIETA, ISLIGUMS, ISAPMAKSVEIDS, ATLAIDE from O_PAVOUT_HD "
            "where ISN = :ISN");
    O_PAVOUT_DT.setInsertSql(kLineInsert);
    O_PAVOUT_DT.setModifySql(kLineModify);
    O_PAVOUT_DT.setCheckSql(kLineCheck);
    O_PAVOUT_DT.setDeleteSql("delete from O_PAVOUT_DT where ISN = :OLD_ISN");
    O_PAVOUT_DT.setRefreshSql(
            "Select ISN, ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE, KOMENTARS, "
            "ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT, PAKALP_DAT from O_PAVOUT_DT "
            "where ISN = :ISN");
}

// `conditions` follows the join directly, so it must begin with AND, as invoiceConditions' text
// does. The stored order goes through invoiceSortOrders().fromStored, and an empty result adds no
// ORDER BY.
fb::Sql To_pavoutDati::invoiceSelectSql(const fb::Sql &conditions, const QString &order)
{
    fb::Sql sql
            = "SELECT O_PAVOUT_HD.ISN, O_PAVOUT_HD.ISKLIENTS, O_PAVOUT_HD.ISLIGUMS, "
              "O_PAVOUT_HD.ISLIETA, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.SERIJA, O_PAVOUT_HD.NUMURS, "
              "O_PAVOUT_HD.APMAKS_LIDZ, O_PAVOUT_HD.APMAKS_SUM, O_PAVOUT_HD.APMAKS_NR, "
              "O_PAVOUT_HD.APMAKS_DAT, O_PAVOUT_HD.KOMENTARS, O_PAVOUT_HD.KOPSUMMA, "
              "O_PAVOUT_HD.PVNSUMMA, O_PAVOUT_HD.BEZPVNSUMMA, O_PAVOUT_HD.ISUSER_NEW, "
              "O_PAVOUT_HD.ISUSER_EDIT, O_PAVOUT_HD.IEVDAT_NEW, O_PAVOUT_HD.IEVDAT_EDIT, "
              "N_KLIENTS.GNOS KLIENTS, O_PAVOUT_HD.ISAPMAKSVEIDS, O_PAVOUT_HD.ATLAIDE FROM "
              "O_PAVOUT_HD, N_KLIENTS WHERE O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN ";
    sql += conditions;
    const fb::Sql checked = journal::invoiceSortOrders().fromStored(order);
    if (!checked.isEmpty())
        sql += " ORDER BY " + checked;
    return sql;
}

fb::Sql To_pavoutDati::lineSelectSql(const QString &order)
{
    const fb::Sql checked = journal::lineSortOrders().fromStored(order);
    // ARPVN is each line's total with discount and VAT, unrounded. Price 100, quantity 2, discount
    // −10, VAT 21 give 100×2×0.9×1.21 = 217.80. With no usable order the lines come by key.
    return fb::Sql("SELECT O_PAVOUT_DT.ISN, O_PAVOUT_DT.ISPAVOUTHD, O_PAVOUT_DT.ISPRECE, "
                   "O_PAVOUT_DT.CENA, O_PAVOUT_DT.DAUDZUMS, N_PRECE.GNOS PRECE, "
                   "O_PAVOUT_DT.CENA*O_PAVOUT_DT.DAUDZUMS*(1+O_PAVOUT_DT.ATLAIDE/100.00)*(1+O_"
                   "PAVOUT_DT.NODOKLIS/100.00) ARPVN, O_PAVOUT_DT.ATLAIDE, O_PAVOUT_DT.NODOKLIS, "
                   "O_PAVOUT_DT.KOMENTARS, O_PAVOUT_DT.ISUSER_NEW, O_PAVOUT_DT.ISUSER_EDIT, "
                   "O_PAVOUT_DT.IEVDAT_NEW, O_PAVOUT_DT.IEVDAT_EDIT, N_PRECE.DAUDZUMS_GABALI, "
                   "O_PAVOUT_DT.PAKALP_DAT FROM O_PAVOUT_DT, N_PRECE WHERE O_PAVOUT_DT.ISPRECE = "
                   "N_PRECE.ISN AND O_PAVOUT_DT.ISPAVOUTHD = :ISPAVOUTHD ")
           + (checked.isEmpty() ? fb::Sql(" ORDER BY O_PAVOUT_DT.ISN ") : "ORDER BY " + checked);
}

void To_pavoutDati::openInvoices(const fb::Sql &conditions,
                                 const QVariantMap &values,
                                 const QString &order)
{
    // Opening needs a running transaction. The dataset is closed before its parameters and select
    // are changed.
    m_session.CORVANTIS_DB_TRAN.startIfNeeded();
    O_PAVOUT_HD.close();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        O_PAVOUT_HD.setParam(it.key(), it.value());
    O_PAVOUT_HD.setSelectSql(invoiceSelectSql(conditions, order));
    // A stored order that makes the open fail is dropped and the open is tried once more. Without
    // an order the first error is rethrown.
    try {
        O_PAVOUT_HD.open();
    } catch (const std::exception &) {
        if (order.isEmpty())
            throw;
        O_PAVOUT_HD.close();
        O_PAVOUT_HD.setSelectSql(invoiceSelectSql(conditions, QString()));
        O_PAVOUT_HD.open();
    }
}

void To_pavoutDati::openLines(int invoice, const QString &order)
{
    m_session.CORVANTIS_DB_TRAN.startIfNeeded();
    O_PAVOUT_DT.close();
    O_PAVOUT_DT.setParam(QStringLiteral("ISPAVOUTHD"), invoice);
    O_PAVOUT_DT.setSelectSql(lineSelectSql(order));
    // Any failure is retried once without an order. A second failure propagates.
    try {
        O_PAVOUT_DT.open();
    } catch (const std::exception &) {
        O_PAVOUT_DT.close();
        O_PAVOUT_DT.setSelectSql(lineSelectSql(QString()));
        O_PAVOUT_DT.open();
    }
}

void To_pavoutDati::ReloadInvoiceServiceLookup()
{
    // Keys 1 and below are left out of the service list.
    N_PRECE = core::loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                                    "SELECT N_PRECE.ISN, N_PRECE.GNOS PRECE FROM N_PRECE WHERE "
                                    "N_PRECE.ISN>1 ORDER BY N_PRECE.GNOS");
}

void To_pavoutDati::ReloadInvoiceClientLookup()
{
    N_KLIENTS = reference::clientBoxItems(m_session);
}

void To_pavoutDati::ReloadInvoiceContractAndCaseLookups(int client)
{
    // Contracts and cases of one client only, so they must be reloaded when the header's client
    // changes.
    N_LIGUMS = core::loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                                     "SELECT N_LIGUMS.ISN, N_LIGUMS.NUMURS FROM N_LIGUMS WHERE "
                                     "N_LIGUMS.ISKLIENTS=:ISKLIENTS ORDER BY N_LIGUMS.NUMURS",
                                     {{QStringLiteral("ISKLIENTS"), client}});
    N_LIETA = core::loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                                    "SELECT N_LIETA.ISN, N_LIETA.GNOS FROM N_LIETA WHERE "
                                    "N_LIETA.ISKLIENTS=:ISKLIENTS ORDER BY N_LIETA.GNOS",
                                    {{QStringLiteral("ISKLIENTS"), client}});
}

void To_pavoutDati::ReloadPaymentTypeLookup()
{
    N_APMVEIDS = core::loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                                       "SELECT N_APMVEIDS.ISN, N_APMVEIDS.GNOS FROM N_APMVEIDS "
                                       "ORDER BY N_APMVEIDS.GNOS");
}

QString To_pavoutDati::quantityText(const QVariant &quantity, bool counted)
{
    // Null counts as 0. A counted quantity shows two decimals; otherwise it is shown as a duration
    // by journal::formatDuration.
    const double q = quantity.isNull() ? 0.0 : quantity.toDouble();
    if (counted)
        return core::formatDecimal(q, 2);
    return journal::formatDuration(q);
}

QString To_pavoutDati::quantityCaption(bool counted)
{
    return counted ? QStringLiteral("Daudzums") : QStringLiteral("Ilgums");
}

void To_pavoutDati::installLineCalculatedColumns(fb::DataSetModel *model)
{
    // Field indexes are looked up on each call. DAUDZUMS_GABALI "T" marks a service counted in
    // pieces rather than timed.
    model->setCalculated(QStringLiteral("shDaudzums"), [this](int row) {
        const int q = O_PAVOUT_DT.fieldIndex(QStringLiteral("DAUDZUMS"));
        const int g = O_PAVOUT_DT.fieldIndex(QStringLiteral("DAUDZUMS_GABALI"));
        return quantityText(O_PAVOUT_DT.value(row, q),
                            O_PAVOUT_DT.text(row, g) == QLatin1String("T"));
    });
    model->setCalculated(QStringLiteral("shARPVN"), [this](int row) {
        // A null total stays blank; otherwise it shows two decimals.
        const QVariant v = O_PAVOUT_DT.value(row, O_PAVOUT_DT.fieldIndex(QStringLiteral("ARPVN")));
        return v.isNull() ? QString() : core::formatDecimal(v.toDouble(), 2);
    });
}

namespace journal {

core::BoundSql invoiceConditions(const InvoiceFilter &filter)
{
    core::BoundSql c;
    // Both ends of the period are bound at midnight and tested with BETWEEN.
    c.sql = " AND O_PAVOUT_HD.DATUMS BETWEEN :DATUMS_NO AND :DATUMS_LIDZ";
    c.values.insert(QStringLiteral("DATUMS_NO"), QDateTime(filter.from, QTime(0, 0)));
    c.values.insert(QStringLiteral("DATUMS_LIDZ"), QDateTime(filter.to, QTime(0, 0)));
    // An empty number filters nothing; a given number must match exactly.
    if (!filter.number.isEmpty()) {
        c.sql += " AND O_PAVOUT_HD.NUMURS = :NRPAVADZ";
        c.values.insert(QStringLiteral("NRPAVADZ"), filter.number);
    }
    // paid 1 keeps invoices with at least half a cent left to pay, and paid 2 the rest. KOPSUMMA
    // 100.00 with APMAKS_SUM 99.996 leaves 0.004 and counts as paid. Any other value filters
    // nothing.
    if (filter.paid == 1)
        c.sql += " AND (O_PAVOUT_HD.KOPSUMMA-O_PAVOUT_HD.APMAKS_SUM)>=0.005 ";
    else if (filter.paid == 2)
        c.sql += " AND (O_PAVOUT_HD.KOPSUMMA-O_PAVOUT_HD.APMAKS_SUM)<0.005 ";
    // Client 0 means every client.
    if (filter.client != 0) {
        c.sql += " AND O_PAVOUT_HD.ISKLIENTS=:FLT_KLIENTS";
        c.values.insert(QStringLiteral("FLT_KLIENTS"), filter.client);
    }
    return c;
}

const core::SortOrders &invoiceSortOrders()
{
    // Maps the names a sort order is stored under to ORDER BY text for the header select. Other
    // fields sort by date, newest first.
    static const core::SortOrders orders{.rows = {{"DATUMS", "O_PAVOUT_HD.DATUMS DESCENDING", true},
                                                  {"KLIENTS", "N_KLIENTS.GNOS"},
                                                  {"NUMURS", "O_PAVOUT_HD.NUMURS"},
                                                  {"KOPSUMMA", "O_PAVOUT_HD.KOPSUMMA"},
                                                  {"APMAKS_SUM", "O_PAVOUT_HD.APMAKS_SUM"},
                                                  {"APMAKS_DAT", "O_PAVOUT_HD.APMAKS_DAT"},
                                                  {"APMAKS_LIDZ", "O_PAVOUT_HD.APMAKS_LIDZ"},
                                                  {"ISN", "O_PAVOUT_HD.ISN"}},
                                         .fallback = "",
                                         .otherFields = "O_PAVOUT_HD.DATUMS DESCENDING"};
    return orders;
}

const core::SortOrders &lineSortOrders()
{
    // Plain names such as ARPVN and CENA refer to the line select's own columns, ARPVN being its
    // computed alias.
    static const core::SortOrders orders{.rows = {{"PRECE", "N_PRECE.GNOS"},
                                                  {"shDaudzums", "O_PAVOUT_DT.DAUDZUMS"},
                                                  {"ARPVN", "ARPVN"},
                                                  {"ISN", "O_PAVOUT_DT.ISN"},
                                                  {"CENA", "CENA"},
                                                  {"ATLAIDE", "ATLAIDE"},
                                                  {"NODOKLIS", "NODOKLIS"},
                                                  {"PAKALP_DAT", "PAKALP_DAT"},
                                                  {"", " O_PAVOUT_DT.ISN "}},
                                         .fallback = "",
                                         .otherFields = " O_PAVOUT_DT.ISN "};
    return orders;
}

QString newInvoiceNumber(int &next, const QString &series)
{
    // Takes `next` and advances it. With a series, numbers shorter than six digits are padded with
    // zeros: 42 in series "A" gives "000042" and `next` becomes 43. Without a series it gives
    // "42".
    QString number = QString::number(next);
    ++next;
    if (!series.isEmpty() && number.size() < 6)
        number = number.rightJustified(6, QLatin1Char('0'));
    return number;
}

// Reads from the first digit to the end: "RK0125" gives 126. "RK12a" fails to parse, a number
// without digits has nothing to read, and a value at the int maximum would overflow, so each of
// those returns `next` unchanged.
int counterAfterNumber(const QString &number, int next)
{
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    const qsizetype first = number.indexOf(digit);
    if (first < 0)
        return next;
    bool ok = false;
    const int value = number.mid(first).toInt(&ok);
    return ok && value < std::numeric_limits<int>::max() ? value + 1 : next;
}

std::optional<core::Refusal> checkInvoiceHeader(core::TMainFormDati &session,
                                                const InvoiceHeaderInput &h)
{
    if (!h.date.isValid())
        return core::Refusal{QStringLiteral("Nav ievadīts pavadzīmes datums !!!"),
                             QStringLiteral("dtDatums")};
    if (h.date < QDate(1900, 1, 1))
        return core::Refusal{QStringLiteral("Datums nevar būt mazāks par 01.01.1900 !!!"),
                             QStringLiteral("dtDatums")};
    // The new date and, for an edited invoice, the stored one must both be open. An invoice can
    // then neither be moved into a locked day nor out of one. A new invoice has no valid stored
    // day.
    if (!core::IsDayOpen(session, h.date))
        return core::Refusal{QStringLiteral("Datums ir bloķēts, labošanu izdarīt nedrīkst !!!"),
                             QStringLiteral("dtDatums")};
    if (h.storedDay.isValid() && !core::IsDayOpen(session, h.storedDay))
        return core::Refusal{core::lockedStoredDayMessage(h.storedDay), QStringLiteral("dtDatums")};
    if (h.number.trimmed().isEmpty())
        return core::Refusal{QStringLiteral("Nav ievadīts rēķina numurs !!!"),
                             QStringLiteral("NUMURS")};
    if (h.client == 0)
        return core::Refusal{QStringLiteral("Nav izvēlēts klients !!!"),
                             QStringLiteral("btKlients")};
    // A contract or case must be the client's own, or the placeholder 1.
    auto owned = [&](const QString &table, int key) {
        if (key == 1)
            return true;
        if (key == 0)
            return false;
        return core::LookupNumber(session, table, key, QStringLiteral("ISKLIENTS")) == h.client;
    };
    if (!owned(QStringLiteral("N_LIGUMS"), h.contract))
        return core::Refusal{QStringLiteral("Nav izvēlēts līgums !!!"), QStringLiteral("ISLIGUMS")};
    if (!owned(QStringLiteral("N_LIETA"), h.caseKey))
        return core::Refusal{QStringLiteral("Nav izvēlēta lieta !!!"), QStringLiteral("ISLIETA")};
    return std::nullopt;
}

std::optional<core::Refusal> checkInvoiceHeaderNumbers(core::TMainFormDati &session,
                                                       const InvoiceHeaderNumbers &h)
{
    // A missing or out-of-range discount is refused first, which is why the later test can
    // dereference it.
    if (!h.discount || !core::isWithinBounds(core::NumberKind::Discount, *h.discount))
        return core::Refusal{
                core::numberMessage(core::NumberKind::Discount, QStringLiteral("Atlaide")),
                QStringLiteral("edATLAIDE")};
    // The paid sum is required only when its input is shown.
    if (h.paidShown && !h.paid)
        return core::Refusal{core::noNumberMessage(QStringLiteral("Summa")),
                             QStringLiteral("APMAKS_SUM")};
    // Only for a stored invoice whose discount changed. The total is worked as if the new discount
    // already applied to every line that is not an expense, with no line excluded (key 0) and
    // nothing added, just as writeInvoiceHeader will write it.
    if (h.invoice != 0 && *h.discount != h.discountAtEdit
        && !core::isDerivedSum(invoiceTotalWith(session, h.invoice, 0, 0, *h.discount)))
        return core::Refusal{core::derivedSumMessage(QStringLiteral("Rēķina kopsumma")),
                             QStringLiteral("edATLAIDE")};
    return std::nullopt;
}

std::optional<core::Refusal> checkInvoiceLineNumbers(core::TMainFormDati &session,
                                                     const InvoiceLineNumbers &l)
{
    auto refuse = [](const QString &message, const char *control) {
        return std::optional<core::Refusal>(core::Refusal{message, QString::fromLatin1(control)});
    };
    // The bounds are those of a quantity when the service is counted, of hours when it is timed.
    const core::NumberKind kind = l.counted ? core::NumberKind::Quantity : core::NumberKind::Hours;
    double quantity = l.quantity;
    // A duration that is not blank replaces l.quantity and must parse and lie within the bounds.
    if (!isBlankDuration(l.duration)) {
        const auto v = parseDuration(l.duration);
        if (!v || !core::isWithinBounds(kind, *v))
            return refuse(core::numberMessage(kind, l.durationCaption), "edIlgums");
        quantity = *v;
    }
    if (!l.discount || !core::isWithinBounds(core::NumberKind::Discount, *l.discount))
        return refuse(core::numberMessage(core::NumberKind::Discount,
                                          QStringLiteral("Piec(+)/Atlaide(-)")),
                      "ATLAIDE");
    if (!l.price)
        return refuse(core::noNumberMessage(QStringLiteral("Cena bez PVN")), "CENA");
    if (!core::isMoneyAmount(*l.price))
        return refuse(core::moneyRangeMessage(), "CENA");
    // The unrounded formula of the lines' ARPVN column: price × quantity, then the percent, then
    // VAT.
    const double net = *l.price * quantity;
    const double line = net * (1 + *l.discount / 100) * (1 + l.vat / 100);
    if (!core::isDerivedSum(net) || !core::isDerivedSum(line))
        return refuse(core::derivedSumMessage(QStringLiteral("Rindas summa")), "edIlgums");
    // The invoice's total after the save: its other lines (this line excluded by key) plus this
    // line's new total. With others summing to 379 and this line at 242, the total is 621.
    if (!core::isDerivedSum(invoiceTotalWith(session, l.invoice, l.line, line)))
        return refuse(core::derivedSumMessage(QStringLiteral("Rēķina kopsumma")), "edIlgums");
    return std::nullopt;
}

std::optional<core::Refusal> checkInvoiceLine(const InvoiceLineValues &l)
{
    if (l.service == 0)
        return core::Refusal{QStringLiteral("Nav izvēlēts pakalpojums !!!"),
                             QStringLiteral("ISPRECE")};
    // Exactly 0 is refused. A missing price passes, and saveInvoiceLine stores it as 0.
    if (l.quantity == 0.0)
        return core::Refusal{QStringLiteral("Nav ievadīts ilgums/daudzums !!!"),
                             QStringLiteral("edIlgums")};
    if (l.price && !core::isMoneyAmount(*l.price))
        return core::Refusal{core::moneyRangeMessage(), QStringLiteral("CENA")};
    return std::nullopt;
}

void prepareHeaderStatements(fb::DataSet &headers)
{
    // Builds the update from the fixed columns plus any payment column the edit changed. Because
    // it reads this edit's changes, it must run before each post, as writeInvoiceHeader does.
    QList<fb::Sql> sets, written;
    for (const fb::Sql &column : kHeaderColumns)
        written << column;
    QSet<QString> changed;
    for (const fb::DataSet::Change &c : headers.changedFields())
        changed.insert(c.field);
    for (const fb::Sql &column : kPaymentColumns)
        if (changed.contains(column.text()))
            written << column;
    for (const fb::Sql &column : std::as_const(written))
        sets << fb::Sql("%1 = :%1").arg(column);
    headers.setModifySql("update O_PAVOUT_HD set " + fb::Sql::join(sets, ", ")
                         + " where ISN = :OLD_ISN");
    // What another workstation saved meanwhile in these columns is never written over.
    headers.setCheckSql("select " + fb::Sql::join(written, ", ")
                        + " from O_PAVOUT_HD where ISN = :OLD_ISN with lock");
    // A new header gets 0 for a missing discount or paid sum, so neither is stored null.
    if (headers.state() == fb::DataSet::State::Insert) {
        if (headers.field(QStringLiteral("ATLAIDE")).isNull())
            headers.setValue(QStringLiteral("ATLAIDE"), 0.0);
        if (headers.field(QStringLiteral("APMAKS_SUM")).isNull())
            headers.setValue(QStringLiteral("APMAKS_SUM"), 0.0);
    }
}

fb::Sql invoiceNumberUsedSql()
{
    // In any letter case: "rk1" is the number "RK1" (the index on UPPER(NUMURS) finds it).
    return "SELECT FIRST 1 H.ISN, H.DATUMS, K.GNOS FROM O_PAVOUT_HD H LEFT JOIN N_KLIENTS K ON "
           "K.ISN = H.ISKLIENTS WHERE UPPER(H.NUMURS)=UPPER(:NUMURS) AND "
           "COALESCE(H.SERIJA,'')=:SERIJA AND H.ISN<>:ISN ORDER BY H.ISN";
}

std::optional<InvoiceNumberHolder>
findInvoiceNumber(fb::Query &prepared, const QString &number, const QString &series, int except)
{
    // Reuses a prepared query, so write() can call it again and again.
    prepared.setParam(QStringLiteral("NUMURS"), number);
    // Never NULL: a blank series is the empty one.
    prepared.setParam(QStringLiteral("SERIJA"),
                      QString(series.isNull() ? QLatin1String("") : series));
    prepared.setParam(QStringLiteral("ISN"), except);
    prepared.open();
    std::optional<InvoiceNumberHolder> holder;
    if (!prepared.eof())
        holder = InvoiceNumberHolder{prepared.field(0).asInt(),
                                     prepared.field(1).asDate(),
                                     prepared.field(2).asString()};
    // Closed after reading, so the same query can be opened with the next number.
    prepared.close();
    return holder;
}

QString invoiceNumberUsedText(const QString &number,
                              const QString &series,
                              const InvoiceNumberHolder &holder)
{
    // The series appears in the message only when it is not blank. The holder's date is shown as
    // dd.MM.yyyy.
    const QString inSeries
            = series.trimmed().isEmpty() ? QString() : QStringLiteral(" sērijā \"%1\"").arg(series);
    return QStringLiteral("Rēķina numurs \"%1\"%2 jau ir citam rēķinam: %3, klients \"%4\". "
                          "Ievadiet citu numuru !!!")
            .arg(number,
                 inSeries,
                 holder.date.toString(QStringLiteral("dd.MM.yyyy")),
                 holder.client);
}

namespace {

int writeInvoiceHeader(core::TMainFormDati &session, fb::DataSet &headers, double discountAtEdit);

// Whether the save gives the header a number it did not have: new, or its number or series
// changed. An old invoice keeps the number it has, even one that old data holds twice.
bool newNumber(const fb::DataSet &headers)
{
    // New headers always need the number check. Edited ones need it only when number or series
    // changed.
    if (headers.state() == fb::DataSet::State::Insert)
        return true;
    for (const fb::DataSet::Change &c : headers.changedFields())
        if (c.field == QLatin1String("NUMURS") || c.field == QLatin1String("SERIJA"))
            return true;
    return false;
}

} // namespace

int saveInvoiceHeader(core::TMainFormDati &session, fb::DataSet &headers, double discountAtEdit)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // A number is kept without blanks at its ends: " RK1" is the number "RK1".
    const QString typed = headers.field(QStringLiteral("NUMURS")).asString();
    // Trimmed in the dataset itself, so both the check and the stored value use the trimmed
    // number.
    if (typed.trimmed() != typed)
        headers.setValue(QStringLiteral("NUMURS"), typed.trimmed());
    if (!newNumber(headers))
        return writeInvoiceHeader(session, headers, discountAtEdit);
    try {
        // Under the counter's lock, which the journal's invoicing holds too: what another
        // workstation saved is committed and seen, and nobody saves meanwhile.
        core::SettingsStore counter(tran);
        try {
            // A database error passes unchanged. A platform::Error, the counter held elsewhere,
            // becomes InvoiceNumberRefused with its message.
            counter.lockInvoiceCounter();
        } catch (const fb::DbError &) {
            throw;
        } catch (const platform::Error &busy) {
            throw InvoiceNumberRefused(busy.message());
        }
        const QString number = headers.field(QStringLiteral("NUMURS")).asString();
        const QString series = headers.field(QStringLiteral("SERIJA")).asString();
        fb::Query used(tran, invoiceNumberUsedSql());
        // An edited header is excluded from the search by its own ISN. A new one has none yet (0).
        const int isn = headers.state() == fb::DataSet::State::Insert
                                ? 0
                                : headers.field(QStringLiteral("ISN")).asInt();
        if (const auto holder = findInvoiceNumber(used, number, series, isn))
            throw InvoiceNumberRefused(invoiceNumberUsedText(number, series, *holder));
        return writeInvoiceHeader(session, headers, discountAtEdit);
    } catch (...) {
        // Nothing of the save is left to commit; the commit frees the counter.
        try {
            // Commits only in a running transaction with no change unit open, so a unit opened by
            // a caller is not committed from here.
            if (tran.active() && tran.openUnits() == 0)
                tran.commitRetaining();
        } catch (const std::exception &) {
            // The save's own error is what the user must see.
        }
        throw;
    }
}

namespace {

int writeInvoiceHeader(core::TMainFormDati &session, fb::DataSet &headers, double discountAtEdit)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    const bool isNew = headers.state() == fb::DataSet::State::Insert;
    // The statements must match this edit's changed columns before the post.
    prepareHeaderStatements(headers);
    fb::ChangeUnit unit(tran);
    const QString number = headers.field(QStringLiteral("NUMURS")).asString();
    const QDateTime date = headers.field(QStringLiteral("DATUMS")).asDateTime();
    if (!isNew) {
        // The audit compares the stored row with the edit, so it goes first.
        core::LogIBOperation(session,
                             QStringLiteral("L"),
                             number,
                             QStringLiteral("O_PAVOUT_HD"),
                             &headers,
                             QString(),
                             headers.field(QStringLiteral("ISN")).asInt(),
                             date);
    }
    headers.post();
    const int isn = headers.field(QStringLiteral("ISN")).asInt();
    // A new header is audited only after the post, once its ISN is known.
    if (isNew) {
        core::LogIBOperation(session,
                             QStringLiteral("J"),
                             number,
                             QStringLiteral("O_PAVOUT_HD"),
                             &headers,
                             QString(),
                             isn,
                             date);
    } else {
        const double discount = headers.field(QStringLiteral("ATLAIDE")).asDouble();
        // A changed discount is copied to every line of the invoice except those whose service is
        // TIPS 1. From 0 to −10: service lines get −10 and expense lines keep their own. The
        // comparison is exact.
        if (discount != discountAtEdit) {
            fb::Query q(tran,
                        "UPDATE O_PAVOUT_DT SET ATLAIDE=:ATLAIDE WHERE "
                        "ISPAVOUTHD=:ISPAVOUTHD AND ISPRECE NOT IN (SELECT ISN FROM "
                        "N_PRECE WHERE TIPS=1)");
            q.exec({{QStringLiteral("ATLAIDE"), discount}, {QStringLiteral("ISPAVOUTHD"), isn}});
        }
    }
    // Header, audit and line update are kept together or not at all.
    unit.commit();
    return isn;
}

} // namespace

std::optional<core::Refusal> checkInvoiceDelete(int isn, const QVariant &paid)
{
    if (isn == 0)
        return core::Refusal{QStringLiteral("Nav datu, ko dzēst !!!"), {}};
    // Any non-zero paid sum refuses. A null one reads as 0 and allows the delete.
    if (paid.toDouble() != 0.0)
        return core::Refusal{QStringLiteral("Rēķinu ar apmaksu dzēst nedrīkst !!!"), {}};
    return std::nullopt;
}

std::optional<core::Refusal> deleteInvoiceHeader(core::TMainFormDati &session, int isn)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // The first call tests only the key, paid as 0.
    if (const auto refusal = checkInvoiceDelete(isn, 0))
        return refusal;
    try {
        // Read under a lock: a payment booked by another workstation meanwhile is seen.
        core::LockedChange change(tran,
                                  fb::Sql("SELECT NUMURS, DATUMS, APMAKS_SUM FROM "
                                          "O_PAVOUT_HD WHERE ISN=:ISN WITH LOCK"),
                                  isn);
        fb::Query &read = change.row();
        // A header already deleted elsewhere gives the "nothing to delete" refusal.
        if (read.eof())
            return checkInvoiceDelete(0, {});
        if (const auto refusal = checkInvoiceDelete(isn, read.field(2).value()))
            return refusal;
        const QString number = read.field(0).asString();
        const QDateTime date = read.field(1).asDateTime();
        // Closed before the audit and delete statements run in the same transaction.
        read.close();
        // Audited before the delete, while number and date are still known.
        core::LogIBOperation(session,
                             QStringLiteral("D"),
                             number,
                             QStringLiteral("O_PAVOUT_HD"),
                             nullptr,
                             QString(),
                             isn,
                             date);
        fb::Query del(tran, "DELETE FROM O_PAVOUT_HD WHERE ISN=:ISN");
        del.exec({{QStringLiteral("ISN"), isn}});
        change.commit();
    } catch (const fb::DbError &error) {
        // A refusal raised by the database keeps its own message. Any other database error gets a
        // message pointing to lines still under the header. Errors of other kinds propagate.
        if (error.isRefusal())
            return core::Refusal{error.message(), {}};
        return core::Refusal{
                QStringLiteral("Dzēst nevar - Iespējams, ka nav izdzēsts rēķina saturs !!!"), {}};
    }
    return std::nullopt;
}

bool applyInvoiceLinePrice(
        core::TMainFormDati &session, fb::DataSet &lines, int service, int client, const QDate &day)
{
    // The line's present discount goes into the price lookup. The returned VAT, price and discount
    // replace the line's, and `counted` tells how its quantity is shown.
    const double discount = lines.field(QStringLiteral("ATLAIDE")).asDouble();
    const ServicePrice p = loadServicePrice(session, service, client, day, discount);
    lines.setValue(QStringLiteral("NODOKLIS"), p.price.vat);
    lines.setValue(QStringLiteral("CENA"), p.price.price);
    lines.setValue(QStringLiteral("ATLAIDE"), p.price.discount);
    return p.counted;
}

double invoiceTotalWith(core::TMainFormDati &session,
                        int invoice,
                        int line,
                        double lineTotal,
                        std::optional<double> discount)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // Sums the stored lines' price × quantity × VAT × percent, unrounded, with nulls as 0 and 0
    // for no lines. The line `line` is left out and `lineTotal` added in its place. With
    // `discount` given, lines whose service is not TIPS 1 use it instead of their own ATLAIDE.
    fb::Query q(tran,
                "SELECT COALESCE(SUM(COALESCE(D.CENA, 0) * COALESCE(D.DAUDZUMS, 0)"
                " * (1 + COALESCE(D.NODOKLIS, 0) / 100)"
                " * (1 + CASE WHEN CAST(:HASDISCOUNT AS INTEGER) = 1 AND NOT EXISTS"
                " (SELECT 1 FROM N_PRECE P WHERE P.ISN = D.ISPRECE AND P.TIPS = 1)"
                " THEN CAST(:DISCOUNT AS DOUBLE PRECISION) ELSE COALESCE(D.ATLAIDE, 0) END"
                " / 100)), 0) FROM O_PAVOUT_DT D WHERE D.ISPAVOUTHD = :ISPAVOUTHD"
                " AND D.ISN <> :ISN");
    q.setParam(QStringLiteral("HASDISCOUNT"), discount ? 1 : 0);
    q.setParam(QStringLiteral("DISCOUNT"), discount.value_or(0.0));
    q.setParam(QStringLiteral("ISPAVOUTHD"), invoice);
    q.setParam(QStringLiteral("ISN"), line);
    q.open();
    return q.field(0).asDouble() + lineTotal;
}

int saveInvoiceLine(core::TMainFormDati &session,
                    fb::DataSet &lines,
                    const QString &invoiceNumber,
                    const QDateTime &invoiceDate)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    const bool isNew = lines.state() == fb::DataSet::State::Insert;
    // Empty price, VAT or discount are stored as 0 (zeroWhenEmpty).
    for (const char *column : {"CENA", "NODOKLIS", "ATLAIDE"})
        lines.setValue(QLatin1String(column),
                       zeroWhenEmpty(lines.field(QLatin1String(column)).value()));
    // An empty comment takes the service's name.
    if (lines.field(QStringLiteral("KOMENTARS")).asString().isEmpty())
        lines.setValue(QStringLiteral("KOMENTARS"),
                       core::LookupText(session,
                                        QStringLiteral("N_PRECE"),
                                        lines.field(QStringLiteral("ISPRECE")).asInt(),
                                        QStringLiteral("GNOS")));
    fb::ChangeUnit unit(tran);
    // An edit is audited before the post, comparing against the stored row; a new line only after
    // it, once its ISN exists.
    if (!isNew)
        core::LogIBOperation(session,
                             QStringLiteral("L"),
                             invoiceNumber,
                             QStringLiteral("O_PAVOUT_DT"),
                             &lines,
                             QString(),
                             lines.field(QStringLiteral("ISN")).asInt(),
                             invoiceDate);
    lines.post();
    const int isn = lines.field(QStringLiteral("ISN")).asInt();
    if (isNew)
        core::LogIBOperation(session,
                             QStringLiteral("J"),
                             invoiceNumber,
                             QStringLiteral("O_PAVOUT_DT"),
                             &lines,
                             QString(),
                             isn,
                             invoiceDate);
    unit.commit();
    return isn;
}

int saveNewInvoiceLine(core::TMainFormDati &session,
                       fb::DataSet &lines,
                       const QString &invoiceNumber,
                       const QDateTime &invoiceDate)
{
    // Up to three attempts. A refusal is rethrown at once, and the third failure is rethrown too.
    // Each attempt applies saveInvoiceLine's defaults again.
    for (int attempt = 1;; ++attempt) {
        try {
            return saveInvoiceLine(session, lines, invoiceNumber, invoiceDate);
        } catch (const std::exception &error) {
            if (attempt == 3 || platform::isRefusal(error))
                throw;
        }
    }
}

QString deleteInvoiceLines(core::TMainFormDati &session,
                           const QList<int> &lines,
                           const QString &invoiceNumber,
                           const QDateTime &invoiceDate)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // Each line in its own unit: a failure stops the loop and returns its message, while lines
    // already deleted stay deleted. An empty result means every line went.
    for (int isn : lines) {
        try {
            fb::ChangeUnit unit(tran);
            core::LogIBOperation(session,
                                 QStringLiteral("D"),
                                 invoiceNumber,
                                 QStringLiteral("O_PAVOUT_DT"),
                                 nullptr,
                                 QString(),
                                 isn,
                                 invoiceDate);
            // Entries that made this line go back to uninvoiced before it is deleted, so the
            // journal's invoicing can pick them up again.
            fb::Query release(tran,
                              "UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='F' WHERE "
                              "ISPAVOUTDT=:ISN");
            release.exec({{QStringLiteral("ISN"), isn}});
            fb::Query del(tran, "DELETE FROM O_PAVOUT_DT WHERE ISN=:ISN");
            del.exec({{QStringLiteral("ISN"), isn}});
            unit.commit();
        } catch (const fb::DbError &error) {
            if (error.isRefusal())
                return error.message();
            return QStringLiteral("Šo ierakstu dzēst nevar ") + error.message();
        }
    }
    return QString();
}

std::pair<int, int> firstContractAndCase(core::TMainFormDati &session, int client)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // The client's first contract by number and first case by name, the key breaking ties.
    fb::Query contract(tran,
                       "SELECT FIRST 1 ISN FROM N_LIGUMS WHERE ISKLIENTS=:K ORDER BY "
                       "NUMURS, ISN");
    contract.setParam(QStringLiteral("K"), client);
    fb::Query caseQuery(tran,
                        "SELECT FIRST 1 ISN FROM N_LIETA WHERE ISKLIENTS=:K ORDER BY "
                        "GNOS, ISN");
    caseQuery.setParam(QStringLiteral("K"), client);
    return {contract.scalar().toInt(), caseQuery.scalar().toInt()};
}

std::optional<InvoiceHead> invoiceHead(core::TMainFormDati &session, int invoice)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query q(tran, "SELECT NUMURS, DATUMS FROM O_PAVOUT_HD WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), invoice);
    q.open();
    // No header with that key gives no head.
    if (q.eof())
        return std::nullopt;
    return InvoiceHead{q.field(0).asString(), q.field(1).asDateTime()};
}

std::optional<InvoiceTotals> invoiceTotals(core::TMainFormDati &session, int invoice)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // The totals as the database keeps them on the header, not recomputed from the lines.
    fb::Query q(tran, "SELECT BEZPVNSUMMA, PVNSUMMA, KOPSUMMA FROM O_PAVOUT_HD WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), invoice);
    q.open();
    if (q.eof())
        return std::nullopt;
    return InvoiceTotals{q.field(0).asDouble(), q.field(1).asDouble(), q.field(2).asDouble()};
}

} // namespace journal
