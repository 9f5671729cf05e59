/*
 * Holds the SQL and the rules for received payments: list queries for payments and for a client's
 * open invoices, input checks that return a refusal naming the control to focus, and the database
 * work that saves, edits, deletes and allocates payments. A payment is a header row in O_APMAKS_HD
 * whose SUMMA is the part spent on invoices and whose PARPALIKUMS is the unspent remainder. Each
 * allocation is an O_APMAKS_DT row linking the header to an O_PAVOUT_HD invoice, and the invoice's
 * APMAKS_SUM grows by that part. PayInvoicePart is the single allocation step shared by the saving
 * and distributing methods, through statements prepared lazily per PaymentRules object. Every
 * write runs in the session's CORVANTIS_DB_TRAN inside a ChangeUnit or LockedChange, which is
 * committed only after all of its steps have run.
 */
#include "payments/received/paymentrules.h"

#include "core/procs/audit.h"
#include "core/procs/lockedchange.h"
#include "core/procs/lockeddays.h"
#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/procs/rounding.h"
#include "core/session/mainformdati.h"
#include "payments/received/paymentstore.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <memory>
#include <vector>

namespace payments {

namespace {

// Ends in the join condition, so every filter paymentListQuery adds begins with AND; KOPA is the
// whole payment, spent part plus remainder.
const fb::Sql kPaymentSelect
        = "SELECT O_APMAKS_HD.ISN, O_APMAKS_HD.DATUMS, N_KLIENTS.GNOS KLIENTS, "
          "O_APMAKS_HD.NUMURS, O_APMAKS_HD.SUMMA, O_APMAKS_HD.PARPALIKUMS, "
          "O_APMAKS_HD.SUMMA+O_APMAKS_HD.PARPALIKUMS AS KOPA, O_APMAKS_HD.ISKLIENTS, "
          "O_APMAKS_HD.ISAPMAKSVEIDS FROM O_APMAKS_HD, N_KLIENTS WHERE O_APMAKS_HD.ISKLIENTS = "
          "N_KLIENTS.ISN ";

// Lists one client's invoices that still owe at least half a cent, or that have no payment
// recorded at all (APMAKS_SUM NULL).
const fb::Sql kOpenInvoices
        = "SELECT O_PAVOUT_HD.ISN, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS, "
          "O_PAVOUT_HD.APMAKS_LIDZ, O_PAVOUT_HD.APMAKS_SUM, O_PAVOUT_HD.ISKLIENTS, "
          "O_PAVOUT_HD.KOPSUMMA FROM O_PAVOUT_HD, N_KLIENTS WHERE "
          "O_PAVOUT_HD.ISKLIENTS=N_KLIENTS.ISN AND O_PAVOUT_HD.ISKLIENTS = :ISKLIENTS AND "
          "(O_PAVOUT_HD.KOPSUMMA-O_PAVOUT_HD.APMAKS_SUM>=0.005 OR O_PAVOUT_HD.APMAKS_SUM IS NULL) ";

// Table name recorded with each audit entry.
const QString kTable = QStringLiteral("O_APMAKS_HD");
// The payments window's controls a refused save puts the focus on.
const QString dateField = QStringLiteral("dtDatums");
const QString numberField = QStringLiteral("NUMURS");
const QString clientField = QStringLiteral("btKlients");
const QString typeField = QStringLiteral("ISAPMAKSVEIDS");
const QString amountField = QStringLiteral("SUMMA");

// Every date parameter passes through here, so stored payment dates carry 00:00. This lets the
// equality test on APMAKS_DAT in saveEditedPayment match what was written.
QVariant day(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

QString str(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// NULL counts as 0 on either side. Example: total 100 and paid NULL gives 100; total 100 and paid
// 100.004 gives -0.004.
double ParadSum(const QVariant &total, const QVariant &paid)
{
    const double t = total.isNull() ? 0.0 : total.toDouble();
    const double p = paid.isNull() ? 0.0 : paid.toDouble();
    return t - p;
}

// The stored order is accepted only if openInvoicesSortOrders knows it; otherwise the list is
// sorted by client, then date ascending.
fb::Sql openInvoicesSql(const QString &order)
{
    const fb::Sql checked = openInvoicesSortOrders().fromStored(order);
    if (checked.isEmpty())
        return kOpenInvoices + " ORDER BY O_PAVOUT_HD.ISKLIENTS, O_PAVOUT_HD.DATUMS ASCENDING";
    return kOpenInvoices + " ORDER BY " + checked;
}

core::BoundSql paymentListQuery(const PaymentFilter &filter, const QString &order)
{
    core::BoundSql q;
    q.sql = kPaymentSelect;
    if (!filter.allDates) {
        // Both ends are inclusive, and both are bound as midnight of their day.
        q.sql += " AND O_APMAKS_HD.DATUMS BETWEEN :DATUMS_NO AND :DATUMS_LIDZ ";
        q.values.insert(QStringLiteral("DATUMS_NO"), day(filter.from));
        q.values.insert(QStringLiteral("DATUMS_LIDZ"), day(filter.to));
    }
    if (!filter.number.isEmpty()) {
        q.sql += " AND O_APMAKS_HD.NUMURS = :NRPAVADZ ";
        q.values.insert(QStringLiteral("NRPAVADZ"), filter.number);
    }
    // Remainders under a cent are treated as none.
    if (filter.onlyWithRemainder)
        q.sql += " AND O_APMAKS_HD.PARPALIKUMS>=0.01";
    // A type or client of 0 or below means "any".
    if (filter.type > 0) {
        q.sql += " AND O_APMAKS_HD.ISAPMAKSVEIDS=:ISAPMAKSVEIDS ";
        q.values.insert(QStringLiteral("ISAPMAKSVEIDS"), filter.type);
    }
    if (filter.client > 0) {
        q.sql += " AND O_APMAKS_HD.ISKLIENTS=:ISKLIENTS ";
        q.values.insert(QStringLiteral("ISKLIENTS"), filter.client);
    }
    const fb::Sql checked = paymentSortOrders().fromStored(order);
    // An unknown order and a plain DATUMS order both give newest first; any other known order is
    // appended as given.
    if (checked.isEmpty() || checked.text() == QLatin1String("DATUMS"))
        q.sql += " ORDER BY O_APMAKS_HD.DATUMS DESCENDING";
    else
        q.sql += " ORDER BY " + checked;
    return q;
}

const core::SortOrders &paymentSortOrders()
{
    static const core::SortOrders orders{.rows = {{"DATUMS", "O_APMAKS_HD.DATUMS DESCENDING", true},
                                                  {"KOPA", "O_APMAKS_HD.SUMMA"},
                                                  {"SUMMA", "O_APMAKS_HD.SUMMA"},
                                                  {"KLIENTS", "N_KLIENTS.GNOS"},
                                                  {"ISN", "O_APMAKS_HD.ISN"},
                                                  {"NUMURS", "O_APMAKS_HD.NUMURS"},
                                                  {"PARPALIKUMS", "O_APMAKS_HD.PARPALIKUMS"},
                                                  {"", paymentOrderByKey()},
                                                  // also stands for the date order
                                                  {"", "DATUMS"}},
                                         .fallback = ""};
    return orders;
}

// The key order, by header ISN.
fb::Sql paymentOrderByKey()
{
    return " O_APMAKS_HD.ISN ";
}

const core::SortOrders &openInvoicesSortOrders()
{
    static const core::SortOrders orders{
            .rows = {{"NUMURS", " O_PAVOUT_HD.NUMURS "}, {"DATUMS", " O_PAVOUT_HD.DATUMS "}},
            .fallback = ""};
    return orders;
}

// Two decimals, with the locale's decimal point. Example: 12.5 gives "12.50", or "12,50" in a
// locale that uses a comma.
QString auditAmount(double value)
{
    QString text = QString::number(value, 'f', 2);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

void requireMoneyAmount(double amount)
{
    // Refuses by throwing platform::Error with the shared range message.
    if (!core::isMoneyAmount(amount))
        throw platform::Error(core::moneyRangeMessage());
}

// Less than a cent is no payment: it would stay as an advance shown as 0.00.
static void requirePayment(double amount)
{
    // The range is checked first, so an out-of-range amount gets the range message, not the "no
    // amount" one.
    requireMoneyAmount(amount);
    if (!core::isPaymentAmount(amount))
        throw platform::Error(QStringLiteral("Nav ievadīta apmaksas summa !!!"));
}

PaymentRules::PaymentRules(core::TMainFormDati &session)
    : m_session(session)
{}

// Prepared once for every invoice an allocation walks over.
struct PaymentRules::Statements
{
    // The invoice read takes a row lock, so concurrent allocations to the same invoice wait rather
    // than both adding to the old APMAKS_SUM.
    explicit Statements(fb::Transaction &tran)
        : readInvoice(std::make_unique<fb::Query>(
                tran,
                fb::Sql("SELECT APMAKS_SUM, DATUMS, NUMURS, KOPSUMMA, ISN FROM "
                        "O_PAVOUT_HD WHERE O_PAVOUT_HD.ISN =:ISN WITH LOCK")))
        , addAllocation(std::make_unique<fb::Query>(
                  tran,
                  fb::Sql("INSERT INTO O_APMAKS_DT (DATUMS, ISAPMAKSHD, ISPAVOUTHD, "
                          "NUMURS, SUMMA) VALUES (:DATUMS, :ISAPMAKSHD, :ISPAVOUTHD, "
                          ":NUMURS, :SUMMA)")))
        , payInvoice(std::make_unique<fb::Query>(
                  tran,
                  fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_SUM=:APMAKS_SUM, "
                          "APMAKS_NR=:APMAKS_NR, ISAPMAKSVEIDS=:ISAPMAKSVEIDS, "
                          "APMAKS_DAT=:APMAKS_DAT WHERE ISN =:ISN")))
    {}
    std::unique_ptr<fb::Query> readInvoice, addAllocation, payInvoice;
};

PaymentRules::~PaymentRules() = default;

// Built on first use against the session transaction, then reused for every later allocation by
// this object.
PaymentRules::Statements &PaymentRules::statements()
{
    if (!m_statements)
        m_statements = std::make_unique<Statements>(m_session.CORVANTIS_DB_TRAN);
    return *m_statements;
}

// Pays min(amount, open) on one invoice and returns that part. Example: total 100 and paid 30 give
// open 70; an amount of 50 pays 50 and sets APMAKS_SUM to 80, while an amount of 90 pays 70 and
// sets it to 100. A missing invoice, or one with nothing open, returns 0 and writes nothing.
double
PaymentRules::PayInvoicePart(int invoice, int header, double amount, const PaymentStamp &payment)
{
    Statements &st = statements();
    fb::Query &read = *st.readInvoice;
    read.setParam(QStringLiteral("ISN"), invoice);
    read.open();
    if (read.eof()) {
        read.close();
        return 0;
    }
    // The raw value is kept so that a NULL APMAKS_SUM counts as 0 in ParadSum; the double is the
    // base for the new sum.
    const QVariant paidValue = read.field(QStringLiteral("APMAKS_SUM")).value();
    const double paid = read.field(QStringLiteral("APMAKS_SUM")).asDouble();
    const double open = ParadSum(read.field(QStringLiteral("KOPSUMMA")).value(), paidValue);
    const QVariant invoiceDate = read.field(QStringLiteral("DATUMS")).value();
    const QString invoiceNumber = read.field(QStringLiteral("NUMURS")).asString();
    read.close();
    // Written as !(open > 0) so that a NaN balance also stops here.
    if (!(open > 0))
        return 0;
    const double part = amount < open ? amount : open;
    // A part under half a cent is returned to the caller but leaves no allocation row and no
    // invoice change.
    if (std::fabs(part) >= 0.005) {
        fb::Query &add = *st.addAllocation;
        add.exec({{QStringLiteral("DATUMS"), invoiceDate},
                  {QStringLiteral("ISAPMAKSHD"), header},
                  {QStringLiteral("ISPAVOUTHD"), invoice},
                  {QStringLiteral("NUMURS"), invoiceNumber},
                  {QStringLiteral("SUMMA"), part}});
        fb::Query &pay = *st.payInvoice;
        pay.exec({{QStringLiteral("APMAKS_SUM"), paid + part},
                  {QStringLiteral("APMAKS_NR"), payment.number},
                  {QStringLiteral("ISAPMAKSVEIDS"), payment.type},
                  {QStringLiteral("APMAKS_DAT"), day(payment.date)},
                  {QStringLiteral("ISN"), invoice}});
    }
    return part;
}

// Spends amount across the client's open invoices in openOrder and returns what was spent, rounded
// to cents. Example: 100 against invoices owing 60 and 50 pays 60, then 40, stops with rest 0 and
// returns 100. The invoice list is read completely before any invoice is changed.
double PaymentRules::AllocateOldestFirst(int client,
                                         int header,
                                         double amount,
                                         const PaymentStamp &payment,
                                         const QString &openOrder)
{
    if (amount == 0)
        return 0;
    struct Open
    {
        int isn;
        double open;
    };
    std::vector<Open> invoices;
    {
        fb::Query list(m_session.CORVANTIS_DB_TRAN, openInvoicesSql(openOrder));
        list.setParam(QStringLiteral("ISKLIENTS"), client);
        for (const fb::Query &row : list.rows())
            invoices.push_back({row.field(0).asInt(),
                                ParadSum(row.field(QStringLiteral("KOPSUMMA")).value(),
                                         row.field(QStringLiteral("APMAKS_SUM")).value())});
    }
    double rest = amount;
    for (const Open &invoice : invoices) {
        // Invoices owing less than a cent are skipped, although the query lists those from half a
        // cent upward.
        if (invoice.open >= 0.01)
            rest -= PayInvoicePart(invoice.isn, header, rest, payment);
        if (rest <= 0)
            break;
    }
    return core::RoundHalfAway(2, amount - rest);
}

// Reverses every allocation of a header: each invoice's APMAKS_SUM drops by the allocated part,
// floored at 0, and the allocation row is deleted. Example: paid 80 and part 50 leave 30 with the
// payment stamp kept; part 80 leaves 0 and clears the number and date. If the invoice is missing
// or its paid sum is 0, only the allocation row is removed.
void PaymentRules::UndoAllocations(int header)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    struct Allocation
    {
        int isn;
        double part;
        int invoice;
    };
    std::vector<Allocation> allocations;
    {
        fb::Query list(tran,
                       "SELECT ISN, NUMURS, SUMMA, ISPAVOUTHD FROM O_APMAKS_DT "
                       "WHERE ISAPMAKSHD=:ISAPMAKSHD");
        list.setParam(QStringLiteral("ISAPMAKSHD"), header);
        for (const fb::Query &row : list.rows())
            allocations.push_back({row.field(0).asInt(),
                                   row.field(QStringLiteral("SUMMA")).asDouble(),
                                   row.field(QStringLiteral("ISPAVOUTHD")).asInt()});
    }
    fb::Query read(tran,
                   "SELECT ISN, APMAKS_SUM, APMAKS_NR, APMAKS_DAT FROM O_PAVOUT_HD "
                   "WHERE O_PAVOUT_HD.ISN =:ISN WITH LOCK");
    fb::Query write(tran,
                    "UPDATE O_PAVOUT_HD SET APMAKS_SUM=:APMAKS_SUM, "
                    "APMAKS_NR=:APMAKS_NR, APMAKS_DAT=:APMAKS_DAT WHERE ISN=:ISN");
    fb::Query remove(tran, "DELETE FROM O_APMAKS_DT WHERE ISN=:ISN");
    for (const Allocation &a : allocations) {
        read.setParam(QStringLiteral("ISN"), a.invoice);
        read.open();
        const bool found = !read.eof();
        const double paid = found ? read.field(QStringLiteral("APMAKS_SUM")).asDouble() : 0;
        QVariant number = found ? read.field(QStringLiteral("APMAKS_NR")).value() : QVariant();
        QVariant date = found ? read.field(QStringLiteral("APMAKS_DAT")).value() : QVariant();
        read.close();
        if (found && paid > 0) {
            double left = paid - a.part;
            if (left < 0)
                left = 0;
            // Less than half a cent left counts as unpaid, so the payment number and date are
            // cleared as well.
            if (std::fabs(left) < 0.005) {
                number = QString();
                date = QVariant();
            }
            write.exec({{QStringLiteral("APMAKS_SUM"), left},
                        {QStringLiteral("APMAKS_NR"), number},
                        {QStringLiteral("APMAKS_DAT"), date},
                        {QStringLiteral("ISN"), a.invoice}});
        }
        remove.exec({{QStringLiteral("ISN"), a.isn}});
    }
}

// Checks in a fixed order and returns the first refusal found, together with the control that
// should get focus: date, locked days, number, client, type, then amounts. A result of nullopt
// means the input may be saved.
std::optional<core::Refusal>
PaymentRules::check(const PaymentInput &p, bool isNew, const QDate &storedDay) const
{
    // A date picker's "no date" is the system's day 0, 30.12.1899.
    if (!p.date.isValid() || p.date == QDate(1899, 12, 30))
        return core::Refusal{str("Nav ievadīts apmaksas datums !!!"), dateField};
    if (p.date < QDate(1900, 1, 1))
        return core::Refusal{str("Datums nevar būt mazāks par 01.01.1900 !!!"), dateField};
    if (!core::IsDayOpen(m_session, p.date))
        return core::Refusal{str("Datums ir bloķēts, labošanu izdarīt nedrīkst !!!"), dateField};
    // storedDay is the payment's current day; an invalid one, as for a new payment, skips this
    // test. Otherwise both the old day and the new day must be open.
    if (storedDay.isValid() && !core::IsDayOpen(m_session, storedDay))
        return core::Refusal{core::lockedStoredDayMessage(storedDay), dateField};
    if (p.number.trimmed().isEmpty())
        return core::Refusal{str("Nav ievadīts apmaksas dokumenta numurs !!!"), numberField};
    if (p.client <= 0)
        return core::Refusal{str("Nav izvēlēts klients !!!"), clientField};
    if (p.type <= 0)
        return core::Refusal{str("Nav izvēlēts apmaksas veids !!!"), typeField};
    // A new payment's remainder is always derived from its amount, so only the amount counts;
    // less than a cent is no payment.
    const double paid = isNew ? p.amount : p.amount + p.remainder;
    // A non-finite sum skips this test and is refused by the range check below instead.
    if (std::isfinite(paid) && !core::isPaymentAmount(paid))
        return core::Refusal{str("Nav ievadīta apmaksas summa !!!"), amountField};
    if (!core::isMoneyAmount(p.amount) || !core::isMoneyAmount(p.remainder)
        || !core::isMoneyAmount(p.amount + p.remainder))
        return core::Refusal{core::moneyRangeMessage(), amountField};
    return std::nullopt;
}

namespace {

// Accepts a decimal comma: " 12,50 " becomes "12.50".
QString decimalPoint(const QString &typed)
{
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

} // namespace

PaymentInput TypedInvoicePayment::input() const
{
    PaymentInput p;
    p.date = date;
    p.number = number;
    p.type = type;
    // Only date, number, type and amount are filled; client and remainder keep their defaults.
    p.amount = core::typedPayment(decimalPoint(amount));
    return p;
}

// Checks a payment typed against one invoice, in this order: type, out-of-range text, non-numeric
// text, under a cent, whole cents, document number, open day. Empty text reads as 0 and so gets
// the "no amount" refusal.
std::optional<core::Refusal> PaymentRules::checkInvoicePayment(const TypedInvoicePayment &p) const
{
    const QString amountField = QStringLiteral("shSumma");
    if (p.type <= 0)
        return core::Refusal{str("Nav izvēlēts apmaksas veids !!!"), typeField};
    const QString text = decimalPoint(p.amount);
    // "inf" would leave an advance of inf, "nan" an invoice marked paid.
    if (core::isOutOfRangeNumber(text))
        return core::Refusal{core::moneyRangeMessage(), amountField};
    const std::optional<double> typed = core::readTypedNumber(text);
    if (!typed && !text.isEmpty())
        return core::Refusal{core::noNumberMessage(str("Summa")), amountField};
    // Less than a cent is no payment: it would stay as an advance shown as 0.00.
    if (!core::isPaymentAmount(typed.value_or(0)))
        return core::Refusal{str("Nav ievadīta apmaksas summa !!!"), amountField};
    if (!core::isWholeCents(text))
        return core::Refusal{core::centsMessage(str("Summa")), amountField};
    if (p.number.isEmpty())
        return core::Refusal{str("Nav ievadīts apmaksas Nr !!!"), QStringLiteral("shApmaksDok")};
    if (!core::IsDayOpen(m_session, p.date))
        return core::Refusal{str("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!"), QString()};
    return std::nullopt;
}

core::Refusal invoicePaidRefusal()
{
    // Names no control to focus.
    return {str("Rēķins jau ir apmaksāts !!!"), {}};
}

std::optional<core::Refusal> PaymentRules::checkInvoiceToPay(int invoice) const
{
    const InvoiceToPay s = readInvoiceToPay(m_session.CORVANTIS_DB_TRAN, invoice);
    // A missing invoice and one owing under a cent are both refused as already paid.
    if (!s.found || s.open < 0.01)
        return invoicePaidRefusal();
    return std::nullopt;
}

// Inserts a header, takes the new ISN from RETURNING, logs operation "J" for it and returns the
// ISN.
int PaymentRules::insertHeader(const PaymentInput &p)
{
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                "INSERT INTO O_APMAKS_HD (DATUMS, ISAPMAKSVEIDS, ISKLIENTS, "
                "NUMURS, PARPALIKUMS, SUMMA) VALUES (:DATUMS, :ISAPMAKSVEIDS, "
                ":ISKLIENTS, :NUMURS, :PARPALIKUMS, :SUMMA) RETURNING ISN");
    q.exec({{QStringLiteral("DATUMS"), day(p.date)},
            {QStringLiteral("ISAPMAKSVEIDS"), p.type},
            {QStringLiteral("ISKLIENTS"), p.client},
            {QStringLiteral("NUMURS"), p.number},
            {QStringLiteral("PARPALIKUMS"), p.remainder},
            {QStringLiteral("SUMMA"), p.amount}});
    const int isn = q.field(0).asInt();
    core::LogIBOperation(m_session,
                         QStringLiteral("J"),
                         p.number,
                         kTable,
                         nullptr,
                         QString(),
                         isn,
                         QDateTime(p.date, QTime(0, 0)));
    return isn;
}

void PaymentRules::updateHeader(int isn, double summa, double remainder)
{
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                "UPDATE O_APMAKS_HD SET PARPALIKUMS=:PARPALIKUMS, SUMMA=:SUMMA "
                "WHERE ISN = :ISN");
    q.exec({{QStringLiteral("PARPALIKUMS"), remainder},
            {QStringLiteral("SUMMA"), summa},
            {QStringLiteral("ISN"), isn}});
}

// Saves a new payment one of three ways and returns the last header's ISN. Advance keeps the whole
// amount as remainder. Automatic allocates through AllocateOldestFirst; for example, 100 with 70
// allocated leaves SUMMA 70 and PARPALIKUMS 30. Selected walks the chosen invoices, starting a new
// header each time the client changes.
int PaymentRules::saveNewPayment(const PaymentInput &payment,
                                 Way way,
                                 const QList<OpenInvoice> &selected,
                                 const QString &openOrder)
{
    requirePayment(payment.amount);
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // Started before the ChangeUnit is created so there is a transaction for it to work in.
    tran.startIfNeeded();
    fb::ChangeUnit unit(tran);
    PaymentInput p = payment;
    int last = 0;
    switch (way) {
    case Way::Advance:
        p.remainder = p.amount;
        p.amount = 0;
        last = insertHeader(p);
        break;
    case Way::Automatic: {
        p.remainder = 0;
        last = insertHeader(p);
        const double allocated
                = AllocateOldestFirst(p.client, last, p.amount, p.stamp(), openOrder);
        const double rest = p.amount - allocated;
        // SUMMA was inserted as the full amount, so subtracting the unspent rest leaves exactly
        // the allocated part.
        fb::Query q(tran,
                    "UPDATE O_APMAKS_HD SET PARPALIKUMS=:PARPALIKUMS, "
                    "SUMMA=SUMMA-:SUMMA WHERE ISN = :ISN");
        q.exec({{QStringLiteral("PARPALIKUMS"), rest},
                {QStringLiteral("SUMMA"), rest},
                {QStringLiteral("ISN"), last}});
        break;
    }
    case Way::Selected: {
        double rest = p.amount;
        double allocated = 0;
        int lastClient = 0;
        for (const OpenInvoice &invoice : selected) {
            // A client that is not consecutive in the list gets a further header, because only a
            // change from the previous client starts one.
            if (last == 0 || invoice.client != lastClient) {
                // The finished header keeps its allocated total and no remainder; only the final
                // header holds what is left.
                if (last != 0)
                    updateHeader(last, allocated, 0);
                PaymentInput h = p;
                h.client = invoice.client;
                h.amount = 0;
                h.remainder = 0;
                last = insertHeader(h);
                lastClient = invoice.client;
                allocated = 0;
            }
            const double part = PayInvoicePart(invoice.isn, last, rest, p.stamp());
            allocated += part;
            rest -= part;
            // Once the amount is spent, later invoices, and their clients' headers, are not
            // touched.
            if (rest <= 0)
                break;
        }
        // An empty selection creates no header, and the method returns 0.
        if (last != 0)
            updateHeader(last, allocated, rest);
        break;
    }
    }
    unit.commit();
    return last;
}

// startIfNeeded makes sure there is a transaction, and the retaining rollback keeps it open
// afterwards.
void PaymentRules::rollBackUncommitted()
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    tran.rollbackRetaining();
}

// After this call the transaction is always active and fresh.
void PaymentRules::rollBackEntirely()
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    if (tran.active())
        tran.rollback();
    tran.start();
}

// Rewrites a payment's date, number, type and client after checking that the locked row still
// holds the stamp the editor started from. A missing row throws StaleRowError(true); any changed
// column is named in StaleRowError(false, list). The client is compared only when audit is in Edit
// state, against the old value it holds.
void PaymentRules::saveEditedPayment(int isn,
                                     const PaymentInput &p,
                                     const PaymentStamp &old,
                                     const fb::DataSet *audit)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // Read afresh and locked: what another workstation saved meanwhile is not written over, and
    // the invoices are re-pointed only from the stamp they really hold.
    core::LockedChange change(tran,
                              fb::Sql("SELECT DATUMS, NUMURS, ISAPMAKSVEIDS, ISKLIENTS "
                                      "FROM O_APMAKS_HD WHERE ISN=:ISN WITH LOCK"),
                              isn);
    fb::Query &read = change.row();
    if (read.eof())
        throw fb::StaleRowError(true, {});
    QStringList changed;
    if (read.field(QStringLiteral("DATUMS")).asDate() != old.date)
        changed << QStringLiteral("DATUMS");
    if (read.field(QStringLiteral("NUMURS")).asString() != old.number)
        changed << QStringLiteral("NUMURS");
    if (read.field(QStringLiteral("ISAPMAKSVEIDS")).asInt() != old.type)
        changed << QStringLiteral("ISAPMAKSVEIDS");
    if (audit && audit->state() == fb::DataSet::State::Edit
        && read.field(QStringLiteral("ISKLIENTS")).asInt()
                   != audit->oldValue(QStringLiteral("ISKLIENTS")).toInt())
        changed << QStringLiteral("ISKLIENTS");
    read.close();
    if (!changed.isEmpty())
        throw fb::StaleRowError(false, changed);
    // Before the write, so that the record lists what the edit changed.
    core::LogIBOperation(m_session,
                         QStringLiteral("L"),
                         p.number,
                         kTable,
                         audit,
                         QString(),
                         isn,
                         QDateTime(p.date, QTime(0, 0)));
    // SUMMA and PARPALIKUMS are not written: only allocations change them.
    fb::Query modify(tran,
                     "update O_APMAKS_HD set DATUMS = :DATUMS, ISAPMAKSVEIDS = "
                     ":ISAPMAKSVEIDS, ISKLIENTS = :ISKLIENTS, NUMURS = :NUMURS "
                     "where ISN = :OLD_ISN");
    modify.exec({{QStringLiteral("DATUMS"), day(p.date)},
                 {QStringLiteral("ISAPMAKSVEIDS"), p.type},
                 {QStringLiteral("ISKLIENTS"), p.client},
                 {QStringLiteral("NUMURS"), p.number},
                 {QStringLiteral("OLD_ISN"), isn}});
    // Only invoices paid through this header whose stamp still equals the old stamp take the new
    // one; an invoice whose stamp has since been replaced keeps it.
    fb::Query repoint(tran,
                      "UPDATE O_PAVOUT_HD SET APMAKS_DAT=:P_DATUMS, APMAKS_NR=:P_APMAKS_DOK, "
                      "ISAPMAKSVEIDS=:P_ISAPMAKS_VEID WHERE ISN IN (SELECT ISPAVOUTHD FROM "
                      "O_APMAKS_DT WHERE ISAPMAKSHD=:P_HD) AND APMAKS_DAT=:OLDDATUMS AND "
                      "APMAKS_NR=:OLDNUMURS AND ISAPMAKSVEIDS=:OLDVEIDS");
    repoint.exec({{QStringLiteral("P_DATUMS"), day(p.date)},
                  {QStringLiteral("P_APMAKS_DOK"), p.number},
                  {QStringLiteral("P_ISAPMAKS_VEID"), p.type},
                  {QStringLiteral("P_HD"), isn},
                  {QStringLiteral("OLDDATUMS"), day(old.date)},
                  {QStringLiteral("OLDNUMURS"), old.number},
                  {QStringLiteral("OLDVEIDS"), old.type}});
    change.commit();
}

// Deletes a header after undoing its allocations; the number and date are read first so the "D"
// log entry can carry them. A missing header logs an empty number and a null date.
void PaymentRules::deletePayment(int isn)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::ChangeUnit unit(tran);
    fb::Query read(tran, "SELECT NUMURS, DATUMS FROM O_APMAKS_HD WHERE ISN=:ISN");
    read.setParam(QStringLiteral("ISN"), isn);
    read.open();
    const QString number = read.eof() ? QString() : read.field(0).asString();
    const QDateTime date = read.eof() ? QDateTime() : read.field(1).asDateTime();
    read.close();
    UndoAllocations(isn);
    core::LogIBOperation(
            m_session, QStringLiteral("D"), number, kTable, nullptr, QString(), isn, date);
    fb::Query remove(tran, "DELETE FROM O_APMAKS_HD WHERE ISN=:ISN");
    remove.exec({{QStringLiteral("ISN"), isn}});
    unit.commit();
}

// Spends a header's remainder and returns what is left. With no selection it allocates
// automatically; otherwise only the selected invoices of the payment's own client are paid.
// Example: SUMMA 70 with remainder 30, of which 20 is spent, writes SUMMA 90 and PARPALIKUMS 10,
// logs start 30 and end 10, and returns 10.
double PaymentRules::distributeRemainder(int isn,
                                         const std::optional<QList<OpenInvoice>> &selected,
                                         const QString &openOrder)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // Read afresh and locked: two workstations never spend one remainder twice.
    core::LockedChange change(tran,
                              fb::Sql("SELECT ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, "
                                      "SUMMA, PARPALIKUMS FROM O_APMAKS_HD WHERE ISN=:ISN "
                                      "WITH LOCK"),
                              isn);
    fb::Query &read = change.row();
    if (read.eof())
        throw fb::DbError(str("Apmaksa nav atrasta"));
    const int client = read.field(QStringLiteral("ISKLIENTS")).asInt();
    const PaymentStamp stamp{read.field(QStringLiteral("DATUMS")).asDate(),
                             read.field(QStringLiteral("NUMURS")).asString(),
                             read.field(QStringLiteral("ISAPMAKSVEIDS")).asInt()};
    const double summa = read.field(QStringLiteral("SUMMA")).asDouble();
    const double start = read.field(QStringLiteral("PARPALIKUMS")).asDouble();
    read.close();

    double rest = start;
    if (!selected) {
        rest -= AllocateOldestFirst(client, isn, rest, stamp, openOrder);
    } else {
        for (const OpenInvoice &invoice : *selected) {
            if (invoice.client == client)
                rest -= PayInvoicePart(invoice.isn, isn, rest, stamp);
        }
    }
    fb::Query write(tran,
                    "UPDATE O_APMAKS_HD SET SUMMA=:SUMMA, PARPALIKUMS=:PARPALIKUMS "
                    "WHERE ISN=:ISN");
    write.exec({{QStringLiteral("SUMMA"), summa + start - rest},
                {QStringLiteral("PARPALIKUMS"), rest},
                {QStringLiteral("ISN"), isn}});
    core::LogIBOperation(m_session,
                         QStringLiteral("PARP"),
                         stamp.number,
                         kTable,
                         nullptr,
                         str("SakumaPārpal=") + auditAmount(start) + str(" BeiguPārpalik=")
                                 + auditAmount(rest),
                         isn,
                         QDateTime(stamp.date, QTime(0, 0)));
    change.commit();
    return rest;
}

// Pays one invoice from a new header with its own lock on the invoice row. Example: owing 40 with
// an amount of 50 gives SUMMA 40 and a remainder of 10; an amount of 30 gives SUMMA 30 and no
// remainder. An excess under half a cent is dropped.
PaymentRules::PayResult PaymentRules::payInvoice(int invoice, const PaymentInput &payment)
{
    requirePayment(payment.amount);
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    core::LockedChange change(tran,
                              fb::Sql("SELECT ISKLIENTS, DATUMS, NUMURS, KOPSUMMA, "
                                      "APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=:ISN WITH LOCK"),
                              invoice);
    fb::Query &read = change.row();
    if (read.eof())
        return PayResult::NoInvoice;
    const int client = read.field(QStringLiteral("ISKLIENTS")).asInt();
    const QVariant invoiceDate = read.field(QStringLiteral("DATUMS")).value();
    const QString invoiceNumber = read.field(QStringLiteral("NUMURS")).asString();
    const double paid = read.field(QStringLiteral("APMAKS_SUM")).asDouble();
    const double open = ParadSum(read.field(QStringLiteral("KOPSUMMA")).value(),
                                 read.field(QStringLiteral("APMAKS_SUM")).value());
    read.close();
    // Returns before any header is inserted, so a paid invoice leaves no trace.
    if (open < 0.01)
        return PayResult::AlreadyPaid;

    const double amount = payment.amount;
    const double part = amount <= open ? amount : open;
    const double excess = amount - open >= 0.005 ? amount - open : 0.0;
    PaymentInput h = payment;
    h.client = client;
    // The header column takes at most 20 characters.
    h.number = payment.number.left(20);
    h.amount = part;
    h.remainder = excess;
    const int header = insertHeader(h);
    Statements &st = statements();
    st.addAllocation->exec({{QStringLiteral("DATUMS"), invoiceDate},
                            {QStringLiteral("ISAPMAKSHD"), header},
                            {QStringLiteral("ISPAVOUTHD"), invoice},
                            {QStringLiteral("NUMURS"), invoiceNumber},
                            {QStringLiteral("SUMMA"), part}});
    // The invoice keeps the whole document number.
    st.payInvoice->exec({{QStringLiteral("APMAKS_SUM"), core::RoundHalfAway(2, paid + part)},
                         {QStringLiteral("APMAKS_NR"), payment.number},
                         {QStringLiteral("ISAPMAKSVEIDS"), payment.type},
                         {QStringLiteral("APMAKS_DAT"), day(payment.date)},
                         {QStringLiteral("ISN"), invoice}});
    change.commit();
    return PayResult::Paid;
}

} // namespace payments
