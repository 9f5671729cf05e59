/*
 * Turns one client's billable journal entries into invoices, one header per case and one line per
 * entry, and marks each entry as invoiced. run() wraps write() and ends every run with a commit
 * retaining. write() locks the office counter through SettingsStore, then reads the entries
 * (entriesSql, readEntries), works out each line's terms (lineTerms) and refuses bad data
 * (checkInvoices) before it inserts anything. Only then does it write the headers, lines and entry
 * marks. The five prepared statements live on the maker and are reused from one client's run to
 * the next. createInvoicesForClients runs the clients one at a time, collects each failure as a
 * message, and refreshes the three tables once at the end.
 */
#include "journal/invoices/invoicing.h"

#include "core/procs/audit.h"
#include "core/procs/indexstatistics.h"
#include "core/procs/logging.h"
#include "core/procs/lookups.h"
#include "core/procs/numberrules.h"
#include "core/procs/rounding.h"
#include "core/session/mainformdati.h"
#include "journal/invoices/pavoutdati.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

namespace journal {

namespace {

// The tables and joins of the entries select.
const fb::Sql entryTables
        = "FROM O_ZURNALS, N_KLIENTS, N_LIGUMS, N_LIETA, N_AGENTS, N_PRECE "
          "WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND O_ZURNALS.ISLIGUMS = N_LIGUMS.ISN "
          "AND O_ZURNALS.ISLIETA = N_LIETA.ISN AND O_ZURNALS.ISAGENTS = N_AGENTS.ISN "
          "AND O_ZURNALS.ISPRECE = N_PRECE.ISN "
          "AND (O_ZURNALS.NEIEKLAUT_REKINA IS NULL OR O_ZURNALS.NEIEKLAUT_REKINA='F') "
          "AND (O_ZURNALS.REKINS_IZRAKSTITS IS NULL OR O_ZURNALS.REKINS_IZRAKSTITS='F') ";

// One entry as the invoicing reads it, filled by readEntries from entriesSql's columns in select
// order. `expense` is N_PRECE.TIPS being 1. `vatExempt` is the client's NAVPVNNOD as judged by
// isVatExempt.
struct Entry
{
    int isn = 0;
    int contract = 0;
    int caseKey = 0;
    int service = 0;
    double price = 0;
    double discount = 0;
    double vat = 0;
    // ILGUMS_REKINA, the duration to invoice. The select leaves out rows where it is 0, so
    // fixedFeeLine can divide by it.
    double quantity = 0;
    QString text;
    QDateTime day;
    // The client's KONSIGN_DIENAS: the due date is the invoice date plus this many days.
    int paymentDays = 0;
    // The contract's FIX_SUMMA. Above 0, lineTerms prices the case's service lines by the fee
    // instead of by their own prices.
    double fixedFee = 0;
    bool vatExempt = false;
    bool expense = false;
    QString clientName, caseName;
};

// Builds the entries select. The client is bound as ISKLIENTS_RUN by readEntries, not here. The
// text of `conditions` is appended straight after that test, so it must be empty or begin with
// AND, as in clients() and hasEntriesLeft().
core::BoundSql entriesSql(const core::BoundSql &conditions, const QList<int> &entries)
{
    // Ordered within a case by date, so the header takes the contract of the case's first entry.
    core::BoundSql s;
    s.add("SELECT O_ZURNALS.ISN, O_ZURNALS.ISLIGUMS, O_ZURNALS.ISLIETA, "
          "O_ZURNALS.ISPRECE, O_ZURNALS.CENA, O_ZURNALS.ATLAIDE, "
          "O_ZURNALS.NODOKLIS, O_ZURNALS.ILGUMS_REKINA, "
          "O_ZURNALS.TXT_REKINA, O_ZURNALS.DATUMS, N_KLIENTS.KONSIGN_DIENAS, "
          "N_LIGUMS.FIX_SUMMA, N_PRECE.TIPS, N_KLIENTS.GNOS, N_LIETA.GNOS, "
          "N_KLIENTS.NAVPVNNOD "
          + entryTables
          + "AND O_ZURNALS.ILGUMS_REKINA<>0 "
            "AND O_ZURNALS.ISKLIENTS=:ISKLIENTS_RUN");
    s.add(conditions);
    // The record selection, its keys bound.
    if (!entries.isEmpty()) {
        s.add(" AND");
        s.add(core::keyListCondition("O_ZURNALS.ISN", entries, false, "IERAKSTS"));
    }
    // Sorting by case first makes each case's entries one run of rows. lineTerms, checkInvoices
    // and write() all treat such a run as one invoice, and date then key give the invoice its line
    // order.
    s.add(" ORDER BY O_ZURNALS.ISLIETA, O_ZURNALS.DATUMS, O_ZURNALS.ISN");
    return s;
}

// Binds the condition values and then the client. Field indexes follow entriesSql's column order,
// so a column added there must be read here at the same index.
std::vector<Entry> readEntries(fb::Query &q, int client, const QVariantMap &values)
{
    q.setParams(values);
    q.setParam(QStringLiteral("ISKLIENTS_RUN"), client);
    std::vector<Entry> out;
    for (const fb::Query &row : q.rows()) {
        Entry e;
        e.isn = row.field(0).asInt();
        e.contract = row.field(1).asInt();
        e.caseKey = row.field(2).asInt();
        e.service = row.field(3).asInt();
        e.price = row.field(4).asDouble();
        e.discount = row.field(5).asDouble();
        e.vat = row.field(6).asDouble();
        e.quantity = row.field(7).asDouble();
        e.text = row.field(8).asString();
        e.day = row.field(9).asDateTime();
        e.paymentDays = row.field(10).asInt();
        e.fixedFee = row.field(11).asDouble();
        // TIPS 1 marks an expense. lineTerms keeps an expense's own price even under a fixed fee.
        e.expense = row.field(12).asInt() == 1;
        e.clientName = row.field(13).asString();
        e.caseName = row.field(14).asString();
        e.vatExempt = isVatExempt(row.field(15).asString());
        out.push_back(std::move(e));
    }
    return out;
}

// Each line's terms: its entry's, or under a fixed fee the fee's on the invoice's first service
// line and a price of 0 on the later ones.
std::vector<LineTerms> lineTerms(const std::vector<Entry> &rows)
{
    std::vector<LineTerms> terms;
    terms.reserve(rows.size());
    // The case of the invoice being priced. When it changes, a new invoice starts and the fee is
    // due again.
    int invoiceCase = 0;
    bool feeDue = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Entry &e = rows[i];
        // Each invoice of a fixed-fee contract carries the fee once.
        if (i == 0 || e.caseKey != invoiceCase) {
            invoiceCase = e.caseKey;
            feeDue = true;
        }
        LineTerms line{e.price, e.discount, e.vat};
        // Example: a case under a fee of 300 with service lines of quantity 2 and 3. The first
        // gets fixedFeeLine(300, 2, …), a price of 150 with VAT 21, coming to 300; the second gets
        // price 0. An expense line in between keeps its terms and does not use up the fee.
        if (e.fixedFee > 0 && !e.expense) {
            if (feeDue)
                line = fixedFeeLine(e.fixedFee, e.quantity, e.vatExempt);
            else
                line.price = 0;
            feeDue = false;
        }
        terms.push_back(line);
    }
    return terms;
}

// Refuses, before anything is written, a client whose due date would be no date and an invoice
// whose lines or totals are no amounts.
void checkInvoices(const std::vector<Entry> &rows, const std::vector<LineTerms> &terms)
{
    // No entries, nothing to check. write() returns 0 before reaching here in that case.
    if (rows.empty())
        return;
    const Entry &first = rows.front();
    const QString client = QStringLiteral("Klientam \"%1\" ").arg(first.clientName);
    // Every row has the same client (the select fixes it), so the first row's payment days stand
    // for all of them.
    if (!core::isWithinBounds(core::NumberKind::PaymentDays, first.paymentDays))
        throw platform::Error(client
                              + QStringLiteral("rēķins netiek veidots: apmaksas dienas (%1) nav "
                                               "pieļaujamas, tām jābūt no 0 līdz 36 500. Labojiet "
                                               "klienta rekvizītus !!!")
                                        .arg(first.paymentDays));
    // Walks the rows in the same runs of equal case key that write() turns into invoices. Each
    // invoice's sums are therefore checked before any header is inserted, and one bad case refuses
    // the whole client.
    size_t i = 0;
    while (i < rows.size()) {
        const int caseKey = rows[i].caseKey;
        const QString caseName = rows[i].caseName;
        double net = 0, vat = 0;
        bool amounts = true;
        for (; i < rows.size() && rows[i].caseKey == caseKey; ++i) {
            const LineTerms &t = terms[i];
            const LineAmounts line = lineAmounts(t.price, rows[i].quantity, t.discount, t.vat);
            // Each rounded line is tested, and then the invoice's net, VAT and total (net + VAT)
            // after summing.
            amounts = amounts && core::isDerivedSum(line.net) && core::isDerivedSum(line.vat);
            net += line.net;
            vat += line.vat;
        }
        if (!amounts || !core::isDerivedSum(net) || !core::isDerivedSum(vat)
            || !core::isDerivedSum(net + vat))
            throw platform::Error(
                    client + QStringLiteral("lietā \"%1\" rēķins netiek veidots: ").arg(caseName)
                    + core::derivedSumMessage(QStringLiteral("Rēķina kopsumma")));
    }
}

} // namespace

// Rounds half away from zero to cents. VAT is worked from the unrounded net. Example: price 100,
// quantity 1.5, discount −10, VAT 21 gives net 100×1.5×0.9 = 135.00 and VAT 135×0.21 = 28.35.
LineAmounts lineAmounts(double price, double quantity, double discount, double vat)
{
    const double net = price * quantity * (1 + discount / 100);
    return {core::RoundHalfAway(2, net), core::RoundHalfAway(2, net * vat / 100)};
}

LineTerms fixedFeeLine(double fee, double quantity, bool vatExempt)
{
    // A price of fee/quantity makes price × quantity the fee again. Fee 300 over quantity 2 gives
    // price 150, discount 0, VAT 21, or VAT 0 when the client is exempt.
    return {fee / quantity, 0, vatExempt ? 0.0 : 21.0};
}

LineAmounts fixedFeeAmounts(double fee, bool vatExempt)
{
    // The fee as a single line of quantity 1. Fee 300 without exemption gives net 300.00 and VAT
    // 63.00.
    const LineTerms line = fixedFeeLine(fee, 1, vatExempt);
    return lineAmounts(line.price, 1, line.discount, line.vat);
}

bool isVatExempt(const QString &flag)
{
    // Only "T", ignoring blanks at the ends, means exempt. Empty or any other text means VAT is
    // charged.
    return flag.trimmed() == QLatin1String("T");
}

void LineSums::add(double price, double quantity, double discount, double vatRate)
{
    const LineAmounts line = lineAmounts(price, quantity, discount, vatRate);
    // Gross is rounded per line before the percent. Price 33.333 × quantity 3 adds 100.00, not
    // 99.999.
    gross += core::RoundHalfAway(2, price * quantity);
    net += line.net;
    vat += line.vat;
}

// The settings store works on the session transaction, the same one run() commits, so committing
// also releases the counter lock taken in write().
InvoiceMaker::InvoiceMaker(core::TMainFormDati &session)
    : m_session(session)
    , m_audit(session)
    , m_settings(session.CORVANTIS_DB_TRAN)
{}

InvoiceMaker::~InvoiceMaker() = default;

QDate InvoiceMaker::today() const
{
    // An unset or invalid date falls back to the current date on each call.
    return m_today.isValid() ? m_today : QDate::currentDate();
}

QList<int> InvoiceMaker::clients(const core::BoundSql &conditions)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // Only entries that have their client, contract, case, agent and service rows and are neither
    // excluded nor invoiced count. Unlike entriesSql, this does not test ILGUMS_REKINA, so a
    // listed client may still end up with no invoice.
    fb::Query q(tran, "SELECT DISTINCT O_ZURNALS.ISKLIENTS " + entryTables + conditions.sql);
    q.setParams(conditions.values);
    QList<int> out;
    for (const fb::Query &row : q.rows())
        out << row.field(0).asInt();
    return out;
}

bool InvoiceMaker::hasEntriesLeft(int client, const core::BoundSql &conditions)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // FIRST 1 is enough: only whether any row exists matters.
    fb::Query q(tran,
                "SELECT FIRST 1 O_ZURNALS.ISN " + entryTables
                        + "AND O_ZURNALS.ISKLIENTS=:ISKLIENTS_LEFT" + conditions.sql);
    q.setParams(conditions.values);
    q.setParam(QStringLiteral("ISKLIENTS_LEFT"), client);
    q.open();
    return !q.eof();
}

int InvoiceMaker::run(int client, const core::BoundSql &conditions, const QList<int> &entries)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // Starts the transaction if needed, so the change unit in write() has one to work in.
    tran.startIfNeeded();
    int made = 0;
    try {
        try {
            made = write(client, conditions, entries);
        } catch (const fb::DbError &e) {
            // The engine's words for a row another workstation holds mean nothing to the office.
            if (!e.lockConflict())
                throw;
            qCWarning(core::lcInvoicing) << "invoicing run refused:" << e.what();
            throw platform::Error(
                    QStringLiteral("Šī klienta ierakstus pašlaik maina cita darbstacija. "
                                   "Mēģiniet vēlreiz, kad tā būs beigusi."));
        }
    } catch (...) {
        // The unit has undone the run; the commit frees the counter's lock.
        try {
            tran.commitRetaining();
        } catch (const std::exception &e) {
            // The run's own error is what the user must see; this one is only logged.
            qCWarning(core::lcInvoicing) << "commit after a failed run:" << e.what();
        }
        throw;
    }
    // The successful run commits retaining too, keeping the invoices and freeing the counter lock.
    tran.commitRetaining();
    return made;
}

int InvoiceMaker::write(int client, const core::BoundSql &conditions, const QList<int> &entries)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // Leaving without unit.commit(), by the early return or by a throw, keeps none of the run's
    // changes.
    fb::ChangeUnit unit(tran);

    // The counter first, locked: a run elsewhere is waited for here, and once we hold it the
    // entries that run marked are committed and so left out below.
    const core::InvoiceCounter locked = m_settings.lockInvoiceCounter(m_counterWait);
    const QString prefix = locked.prefix;
    int counter = locked.next;
    // A stored counter of 0 or below starts the numbering at 1.
    if (counter <= 0)
        counter = 1;

    const core::BoundSql sql = entriesSql(conditions, entries);
    // The entries select is reused while its text stays the same. Different conditions or a
    // different entry list give new text and a newly prepared query.
    if (!m_entries || m_entries->sql() != sql.sql)
        m_entries = std::make_unique<fb::Query>(tran, sql.sql);
    const std::vector<Entry> rows = readEntries(*m_entries, client, sql.values);
    if (rows.empty())
        return 0;
    const std::vector<LineTerms> terms = lineTerms(rows);
    checkInvoices(rows, terms);

    // The four write statements are prepared on the maker's first run and kept for its life.
    if (!m_header) {
        m_header = std::make_unique<fb::Query>(
                tran,
                fb::Sql("INSERT INTO O_PAVOUT_HD (ISKLIENTS, ISLIGUMS, ISLIETA, DATUMS, "
                        "NUMURS, APMAKS_LIDZ, APMAKS_SUM) VALUES (:ISKLIENTS, :ISLIGUMS, "
                        ":ISLIETA, :DATUMS, :NUMURS, :APMAKS_LIDZ, 0) RETURNING ISN"));
        m_line = std::make_unique<fb::Query>(
                tran,
                fb::Sql("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, PAKALP_DAT, CENA, "
                        "DAUDZUMS, NODOKLIS, ATLAIDE, KOMENTARS) VALUES (:ISPAVOUTHD, "
                        ":ISPRECE, :PAKALP_DAT, :CENA, :DAUDZUMS, :NODOKLIS, :ATLAIDE, "
                        ":KOMENTARS) RETURNING ISN"));
        m_mark = std::make_unique<fb::Query>(
                tran,
                fb::Sql("UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='T', ISPAVOUTDT = "
                        ":ISPAVOUTDT WHERE O_ZURNALS.ISN=:ISN"));
        m_numberUsed = std::make_unique<fb::Query>(tran, invoiceNumberUsedSql());
    }
    // The next number no invoice without a series has yet (a hand-made one may have taken it).
    const auto freeNumber = [&] {
        for (;; ++counter) {
            const QString number = prefix + QString::number(counter);
            if (!findInvoiceNumber(*m_numberUsed, number, QString(), 0))
                return number;
        }
    };

    // All the run's invoices share one date at midnight, and each due date counts from it.
    const QDateTime day(today(), QTime(0, 0));
    // The client's key as text, passed with every audit record of the run.
    const QString number = QString::number(client);
    int made = 0;
    size_t i = 0;
    while (i < rows.size()) {
        const Entry &first = rows[i];
        m_header->setParam(QStringLiteral("ISKLIENTS"), client);
        m_header->setParam(QStringLiteral("ISLIGUMS"), first.contract);
        m_header->setParam(QStringLiteral("ISLIETA"), first.caseKey);
        m_header->setParam(QStringLiteral("DATUMS"), day);
        m_header->setParam(QStringLiteral("NUMURS"), freeNumber());
        m_header->setParam(QStringLiteral("APMAKS_LIDZ"), day.addDays(first.paymentDays));
        m_header->exec();
        // The new header's ISN from RETURNING, which links the case's lines to it.
        const int header = m_header->field(0).asInt();
        ++counter;
        ++made;
        m_audit.write(QStringLiteral("J"),
                      number,
                      QStringLiteral("O_PAVOUT_HD"),
                      QStringLiteral("Žurnāls->O_PAVOUT_HD"),
                      header,
                      day);

        // Advances `i` through the case's rows, so the outer loop resumes at the next case's first
        // row.
        for (; i < rows.size() && rows[i].caseKey == first.caseKey; ++i) {
            const Entry &e = rows[i];
            const LineTerms &t = terms[i];
            m_line->setParam(QStringLiteral("ISPAVOUTHD"), header);
            m_line->setParam(QStringLiteral("ISPRECE"), e.service);
            m_line->setParam(QStringLiteral("PAKALP_DAT"), e.day);
            m_line->setParam(QStringLiteral("CENA"), t.price);
            m_line->setParam(QStringLiteral("DAUDZUMS"), e.quantity);
            m_line->setParam(QStringLiteral("NODOKLIS"), t.vat);
            m_line->setParam(QStringLiteral("ATLAIDE"), t.discount);
            m_line->setParam(QStringLiteral("KOMENTARS"), e.text);
            m_line->exec();
            const int line = m_line->field(0).asInt();
            m_audit.write(QStringLiteral("J"),
                          number,
                          QStringLiteral("O_PAVOUT_DT"),
                          QStringLiteral("Žurnāls->O_PAVOUT_DT"),
                          line,
                          day);
            // Marks the entry with its line's ISN. deleteInvoiceLines uses that link to put the
            // entry back to uninvoiced.
            m_mark->setParam(QStringLiteral("ISPAVOUTDT"), line);
            m_mark->setParam(QStringLiteral("ISN"), e.isn);
            m_mark->exec();
        }
    }
    // Stores the number after the last one taken, so the next run starts there.
    m_settings.setInvoiceCounter(counter);
    unit.commit(false);
    // Counted only after the unit commits. One header per invoice plus a line and a mark per
    // entry: 2 invoices from 5 entries add 2 + 10 = 12.
    m_rowsWritten += made + 2 * int(rows.size());
    return made;
}

QString noEntriesText()
{
    return QStringLiteral("Nav ierakstu, kam veidot rēķinu !!!");
}

int CreateInvoicesForClient(InvoiceMaker &maker,
                            int client,
                            const core::BoundSql &conditions,
                            const QList<int> &entries)
{
    // Errors pass to the caller. The message appears whenever the run made nothing.
    const int made = maker.run(client, conditions, entries);
    if (made == 0)
        platform::dialogs().message(noEntriesText());
    return made;
}

QStringList createInvoicesForClients(InvoiceMaker &maker,
                                     const QList<int> &clients,
                                     const core::BoundSql &conditions,
                                     const core::ProgressCounter &progress)
{
    QStringList failures;
    int done = 0;
    for (int client : clients) {
        try {
            // A client whose entries another workstation invoiced meanwhile has nothing to say.
            if (maker.run(client, conditions) == 0 && maker.hasEntriesLeft(client, conditions))
                platform::dialogs().message(noEntriesText());
        } catch (const std::exception &e) {
            QString name;
            // The name lookup can fail too. Its error is dropped so the run's own reason is
            // reported.
            try {
                name = core::LookupText(maker.session(),
                                        QStringLiteral("N_KLIENTS"),
                                        client,
                                        QStringLiteral("GNOS"));
            } catch (const std::exception &) {
                // The reason is what matters; the key names the client all the same.
            }
            if (name.isEmpty())
                name = QStringLiteral("klients Nr. %1").arg(client);
            failures << name + QStringLiteral(": ") + platform::errorMessage(e);
        }
        // Progress moves on for every client, whether its run failed or not.
        if (progress)
            progress(++done, int(clients.size()));
    }
    // One refresh for the whole run. takeRowsWritten returns only rows of committed runs and
    // resets the count.
    core::refreshAfterWrite(
            maker.session(), maker.takeRowsWritten(), {"O_PAVOUT_HD", "O_PAVOUT_DT", "O_ZURNALS"});
    return failures;
}

QString notInvoicedText(const QStringList &failures)
{
    // The number of clients, then each client's message separated by a blank line.
    return QStringLiteral("Rēķini netika izveidoti šiem klientiem (%1):\n\n").arg(failures.size())
           + failures.join(QStringLiteral("\n\n"));
}

} // namespace journal
