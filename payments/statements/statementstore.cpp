/*
 * Reads and writes the bank statement lines entered so far, their payments, and the client data a
 * save needs. Parts and references are kept as single text columns, and the helpers at the top
 * turn them into text and back. The free functions read what lies in a date range: the stored
 * lines, the payments written from them, and the payments that carry no line. ClientNames and the
 * two store classes prepare their queries once on one transaction and reuse them across a save.
 * LineStore::claim inserts a line's row, which keepParts, reclaim and keepPartner then find by
 * key; HeaderStore::addHeader inserts a header with its sum for now, and setSums later replaces
 * the sums.
 */
#include "payments/statements/statementstore.h"

#include "payments/statements/lineidentity.h"
#include "platform/fb/database.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace payments::statements {

namespace {

// The parts a line was written as (O_IZRAKSTA_RINDAS.DALAS): "client:amount:invoice,invoice|"
// for each, in the order written; a part written before its invoices were kept reads
// "client:amount|".
QString partsText(const std::vector<Part> &parts)
{
    QString out;
    for (const Part &p : parts) {
        // The amount is written with two decimals, so 5.499 is stored as "5.50"; Part{12, 5.5,
        // {3,4}} gives "12:5.50:3,4|".
        out += QString::number(p.client) + QLatin1Char(':') + QString::number(p.amount, 'f', 2);
        // A kept but empty invoice list still writes its colon ("12:5.50:|"), so that partsOf can
        // tell it from a part whose invoices were never kept.
        if (p.invoices) {
            QStringList keys;
            for (int key : *p.invoices)
                keys << QString::number(key);
            out += QLatin1Char(':') + keys.join(QLatin1Char(','));
        }
        out += QLatin1Char('|');
    }
    return out;
}

std::vector<Part> partsOf(const QString &text)
{
    std::vector<Part> parts;
    // The trailing '|' leaves an empty last item, which is skipped; empty text gives no parts.
    for (const QString &item : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList fields = item.split(QLatin1Char(':'));
        // A missing or unreadable field reads as 0, so "12" alone gives client 12 with amount 0.
        Part part{fields.value(0).toInt(), fields.value(1).toDouble(), std::nullopt};
        // Only the presence of a third field matters here: for "12:5.50:" the invoices are an
        // empty list, not none.
        if (fields.size() > 2) {
            part.invoices.emplace();
            for (const QString &key : fields[2].split(QLatin1Char(','), Qt::SkipEmptyParts))
                part.invoices->push_back(key.toInt());
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// References one to a text line, as many as the column holds.
QString referencesText(const QStringList &refs)
{
    // Each reference is added whole or not at all, and the first one that would pass 1000
    // characters ends the list, even if later ones are shorter. With references of 600 and 500
    // characters, 600+1+500 = 1101 > 1000, so only the first is kept. A first reference over 1000
    // characters leaves the text empty.
    constexpr qsizetype Width = 1000;
    QString out;
    for (const QString &ref : refs) {
        const QString more = out.isEmpty() ? ref : out + QLatin1Char('\n') + ref;
        if (more.size() > Width)
            break;
        out = more;
    }
    return out;
}

QStringList referencesOf(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The kind of message a line came in (ZINOJUMS): "P" a notification, "I" a statement.
QVariant messageText(const BankEntry &e)
{
    // An entry not read from a bank stores NULL, which storedLines reads back as an unknown
    // message kind.
    if (!e.read)
        return {};
    return e.notification ? QStringLiteral("P") : QStringLiteral("I");
}

QVariant orNull(const QString &text)
{
    // Empty text is stored as NULL rather than as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

core::BoundSql CandidateCondition(const QList<int> &candidates)
{
    core::BoundSql c;
    QList<fb::Sql> parts;
    for (int key : candidates) {
        // Names are numbered from 1 before each is appended, so the second key binds as
        // KANDIDATS2.
        const fb::Sql name = "KANDIDATS" + fb::Sql::number(parts.size() + 1);
        parts << " ISN=:" + name;
        c.values.insert(name.text(), key);
    }
    c.sql = " AND (" + fb::Sql::join(parts, " OR ") + " ) ";
    return c;
}

core::LookupItems pickClientItems(fb::Transaction &tran, const QList<int> &candidates, bool all)
{
    core::BoundSql sql;
    // Keys of 1 and below are left out whether or not the list is limited to the candidates.
    sql.add("SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS FROM N_KLIENTS WHERE N_KLIENTS.ISN>1");
    if (!all)
        sql.add(CandidateCondition(candidates));
    sql.add(" ORDER BY N_KLIENTS.GNOS ");
    return core::loadLookupItems(tran, sql.sql, sql.values);
}

QList<PickInvoice> pickOpenInvoices(fb::Transaction &tran, int client)
{
    // An invoice with no payment yet has no paid sum: it is open for its whole total.
    fb::Query q(tran,
                "SELECT ISN, NUMURS, DATUMS, KOPSUMMA FROM O_PAVOUT_HD WHERE "
                "O_PAVOUT_HD.KOPSUMMA-COALESCE(O_PAVOUT_HD.APMAKS_SUM,0)>0.005 AND "
                "O_PAVOUT_HD.ISKLIENTS=:ISKLIENTS  ORDER BY DATUMS DESCENDING");
    q.setParam(QStringLiteral("ISKLIENTS"), client);
    QList<PickInvoice> out;
    for (const fb::Query &row : q.rows())
        out.push_back({row.field(0).asInt(),
                       row.field(1).asString(),
                       row.field(2).asDate(),
                       row.field(3).asDouble()});
    return out;
}

std::vector<StoredLine> storedLines(fb::Transaction &tran, const QDate &first, const QDate &last)
{
    std::vector<StoredLine> out;
    fb::Query rows(tran,
                   "SELECT ATSLEGA, DATUMS, VIRZIENS, SUMMA, KONTS, PRETKONTS, ATSAUCES, "
                   "DALAS, VERSIJA, MAKSATAJS, MAKSATAJA_ATSAUCES, ZINOJUMS, ATTIRITS, PARA_RINDA, "
                   "MAKSATAJA_ATSLEGA, MAKSATAJA_LIDZIBA FROM "
                   "O_IZRAKSTA_RINDAS WHERE DATUMS>=:NO AND DATUMS<=:LIDZ");
    rows.setParams({{QStringLiteral("NO"), first}, {QStringLiteral("LIDZ"), last}});
    for (const fb::Query &r : rows.rows()) {
        StoredLine row;
        row.key = r.field(0).asString();
        row.day = r.field(1).asDate();
        // claim writes a NULL direction for an entry that was not read, so a NULL here marks a
        // line with no bank entry kept.
        row.described = !r.field(2).isNull();
        row.debit = r.field(2).asString() == QStringLiteral("D");
        // The amount is rounded to whole cents, not truncated: 19.99*100 is just under 1999 as a
        // double, and llround still gives 1999.
        row.cents = std::llround(r.field(3).asDouble() * 100);
        row.account = r.field(4).asString();
        row.counterparty = r.field(5).asString();
        row.references = referencesOf(r.field(6).asString());
        row.parts = partsOf(r.field(7).asString());
        row.version = r.field(8).asInt();
        row.name = r.field(9).asString();
        row.payerReferences = referencesOf(r.field(10).asString());
        // A NULL message kind leaves notification unset, which means unknown rather than false.
        if (!r.field(11).isNull())
            row.notification = r.field(11).asString() == QStringLiteral("P");
        row.purged = !r.field(12).isNull();
        row.partner = r.field(13).asString();
        row.nameKey = r.field(14).asString();
        row.nameLike = r.field(15).asString();
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<LinePayment> linePayments(fb::Transaction &tran, const QDate &first, const QDate &last)
{
    std::vector<LinePayment> out;
    // Each payment is joined to its line by key. Its total is the allocated sum plus the
    // remainder, with NULLs counted as 0, so that the sums setSums split are read back together.
    fb::Query headers(tran,
                      "SELECT H.IZRAKSTA_RINDA, H.IZRAKSTA_DALA, H.IZRAKSTA_DALAS, H.ISKLIENTS, "
                      "COALESCE(H.SUMMA,0)+COALESCE(H.PARPALIKUMS,0) FROM O_IZRAKSTA_RINDAS R "
                      "JOIN O_APMAKS_HD H ON H.IZRAKSTA_RINDA=R.ATSLEGA WHERE R.DATUMS>=:NO "
                      "AND R.DATUMS<=:LIDZ");
    headers.setParams({{QStringLiteral("NO"), first}, {QStringLiteral("LIDZ"), last}});
    for (const fb::Query &h : headers.rows())
        out.push_back({h.field(0).asString(),
                       h.field(1).asInt(),
                       h.field(2).asInt(),
                       {h.field(3).asInt(), h.field(4).asDouble(), std::nullopt}});
    return out;
}

std::vector<UnrecordedPayment>
unrecordedPayments(fb::Transaction &tran, const QDate &first, const QDate &last)
{
    std::vector<UnrecordedPayment> out;
    // DATUMS is compared as a timestamp here, so the range is half-open to midnight after `last`:
    // a payment written at any hour of the last day still counts. Ordering by ISN gives the order
    // the payments were written.
    fb::Query q(tran,
                "SELECT NUMURS, CAST(DATUMS AS DATE), COALESCE(SUMMA,0)"
                "+COALESCE(PARPALIKUMS,0) FROM O_APMAKS_HD WHERE DATUMS>=:NO "
                "AND DATUMS<:LIDZ AND IZRAKSTA_RINDA IS NULL ORDER BY ISN");
    q.setParams({{QStringLiteral("NO"), QDateTime(first, QTime(0, 0))},
                 {QStringLiteral("LIDZ"), QDateTime(last.addDays(1), QTime(0, 0))}});
    for (const fb::Query &row : q.rows())
        out.push_back({row.field(0).asString(), row.field(1).asDate(), row.field(2).asDouble()});
    return out;
}

ClientNames::ClientNames(fb::Transaction &tran)
    : m_name(tran, "SELECT GNOS FROM N_KLIENTS WHERE ISN=:ISN")
{}

QString ClientNames::of(int client)
{
    // Only the first call for a client runs the query; later calls return the remembered name.
    auto it = m_names.constFind(client);
    if (it == m_names.constEnd()) {
        m_name.setParam(QStringLiteral("ISN"), client);
        it = m_names.insert(client, m_name.scalar().toString());
    }
    return *it;
}

// The partner update applies only while PARA_RINDA is NULL, so the first partner written stays.
// The version update is an optimistic check. The accounts update uses IS NOT DISTINCT FROM so that
// a NULL read value still matches a NULL column.
LineStore::LineStore(fb::Transaction &tran)
    : m_claim(tran,
              "INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS, VIRZIENS, SUMMA, KONTS, "
              "PRETKONTS, MAKSATAJS, ATSAUCES, MAKSATAJA_ATSAUCES, ZINOJUMS, MAKSATAJA_ATSLEGA, "
              "MAKSATAJA_LIDZIBA) VALUES (:ATSLEGA, :DATUMS, :VIRZIENS, :SUMMA, :KONTS, "
              ":PRETKONTS, :MAKSATAJS, :ATSAUCES, :MAKSATAJA_ATSAUCES, :ZINOJUMS, "
              ":MAKSATAJA_ATSLEGA, :MAKSATAJA_LIDZIBA)")
    , m_parts(tran, "UPDATE O_IZRAKSTA_RINDAS SET DALAS=:DALAS WHERE ATSLEGA=:ATSLEGA")
    , m_reclaim(tran,
                "UPDATE O_IZRAKSTA_RINDAS SET VERSIJA=VERSIJA+1 WHERE ATSLEGA=:ATSLEGA AND "
                "VERSIJA=:VERSIJA")
    , m_entered(tran, "SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS WHERE ATSLEGA=:ATSLEGA")
    , m_partner(tran,
                "UPDATE O_IZRAKSTA_RINDAS SET PARA_RINDA=:PARA_RINDA, ATSAUCES=:ATSAUCES WHERE "
                "ATSLEGA=:ATSLEGA AND PARA_RINDA IS NULL")
    , m_client(tran,
               "SELECT N_KLIENTS.ISN, N_KLIENTS.BANKAS_KONTS, "
               "N_KLIENTS.PAPILDKONTI FROM N_KLIENTS WHERE "
               "N_KLIENTS.ISN=:ISKLIENTS")
    , m_learn(tran,
              "UPDATE N_KLIENTS SET PAPILDKONTI=:PAPILDKONTI WHERE "
              "N_KLIENTS.ISN=:ISKLIENTS AND N_KLIENTS.PAPILDKONTI IS NOT DISTINCT FROM "
              ":LASITIE")
{}

void LineStore::claim(const QString &key, const StatementLine &l)
{
    const BankEntry &e = l.entry;
    // Every column is bound on each call, because the statement is reused for each line of the
    // save.
    m_claim.exec(
            {{QStringLiteral("ATSLEGA"), key},
             {QStringLiteral("DATUMS"), l.datums},
             {QStringLiteral("VIRZIENS"),
              !e.read ? QVariant() : QVariant(e.debit ? QStringLiteral("D") : QStringLiteral("C"))},
             {QStringLiteral("SUMMA"), l.summa},
             {QStringLiteral("KONTS"), e.account},
             {QStringLiteral("PRETKONTS"), accountKey(l.konts)},
             {QStringLiteral("MAKSATAJS"), payerName(l.klients)},
             {QStringLiteral("ATSAUCES"), referencesText(bankReferences(e))},
             {QStringLiteral("MAKSATAJA_ATSAUCES"), referencesText(e.payer)},
             {QStringLiteral("ZINOJUMS"), messageText(e)},
             {QStringLiteral("MAKSATAJA_ATSLEGA"), orNull(nameKey(bankName(l)))},
             {QStringLiteral("MAKSATAJA_LIDZIBA"), orNull(nameLikeness(bankName(l)))}});
}

void LineStore::keepParts(const QString &key, const std::vector<Part> &parts)
{
    // The whole DALAS text is replaced, so the list passed must hold all of the line's parts, not
    // only new ones.
    m_parts.exec({{QStringLiteral("DALAS"), partsText(parts)}, {QStringLiteral("ATSLEGA"), key}});
}

bool LineStore::reclaim(const QString &key, int version)
{
    m_reclaim.exec({{QStringLiteral("ATSLEGA"), key}, {QStringLiteral("VERSIJA"), version}});
    // Only a caller that still holds the current version succeeds. If two saves read version 3,
    // the first moves the row to 4, and the second's update then matches no row and returns false.
    return m_reclaim.rowsAffected() > 0;
}

bool LineStore::entered(const QString &key)
{
    m_entered.setParam(QStringLiteral("ATSLEGA"), key);
    // The count is read through this save's transaction.
    return m_entered.scalar().toInt() > 0;
}

void LineStore::keepPartner(const QString &key,
                            const QString &partner,
                            const QStringList &references)
{
    QStringList all = references;
    // removeDuplicates keeps the first occurrence, so the row's own references stay in front. When
    // referencesText cuts at 1000 characters, the partner's references are the ones dropped first.
    all.removeDuplicates();
    m_partner.exec({{QStringLiteral("PARA_RINDA"), partner},
                    {QStringLiteral("ATSAUCES"), referencesText(all)},
                    {QStringLiteral("ATSLEGA"), key}});
}

std::optional<ClientAccounts> LineStore::accounts(int client)
{
    m_client.setParam(QStringLiteral("ISKLIENTS"), client);
    // The query is opened and closed on each call so the prepared statement can be reused for the
    // next client.
    m_client.open();
    std::optional<ClientAccounts> out;
    // A row whose key is below 1 counts as no client, the same as no row.
    if (!m_client.eof() && m_client.field(0).asInt() >= 1)
        out = ClientAccounts{m_client.field(1).asString(), m_client.field(2).value()};
    m_client.close();
    return out;
}

bool LineStore::writeExtraAccounts(int client, const QString &extra, const QVariant &read)
{
    m_learn.exec({{QStringLiteral("PAPILDKONTI"), extra},
                  {QStringLiteral("ISKLIENTS"), client},
                  {QStringLiteral("LASITIE"), read}});
    // No row changed means the stored extra accounts no longer equal `read`, and nothing is
    // written.
    return m_learn.rowsAffected() > 0;
}

HeaderStore::HeaderStore(fb::Transaction &tran)
    : m_client(tran, "SELECT ISKLIENTS FROM O_PAVOUT_HD WHERE ISN=:ISN")
    , m_addHeader(tran,
                  fb::Sql("INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                          "PARPALIKUMS, ISAPMAKSVEIDS, IZRAKSTA_RINDA, IZRAKSTA_DALAS, "
                          "IZRAKSTA_DALA) VALUES (:ISKLIENTS, :SUMMA, :NUMURS, :DATUMS, 0, "
                          ":ISAPMAKSVEIDS, :IZRAKSTA_RINDA, :IZRAKSTA_DALAS, :IZRAKSTA_DALA) "
                          "RETURNING ISN"))
    , m_headerSums(tran,
                   "UPDATE O_APMAKS_HD SET SUMMA=:SUMMA, "
                   "PARPALIKUMS=:PARPALIKUMS WHERE ISN=:ISN")
{}

int HeaderStore::invoiceClient(int invoice)
{
    m_client.setParam(QStringLiteral("ISN"), invoice);
    m_client.open();
    // No row gives 0, which callers take as no invoice.
    const int client = m_client.eof() ? 0 : m_client.field(0).asInt();
    m_client.close();
    return client;
}

int HeaderStore::addHeader(
        const StatementPayment &line, int client, double amount, int parts, int ordinal)
{
    // The number is cut to 20 characters and the date is set to midnight. The remainder starts at
    // 0 until setSums replaces both sums. An ordinal of 0 or less is stored as NULL.
    m_addHeader.exec(
            {{QStringLiteral("ISKLIENTS"), client},
             {QStringLiteral("SUMMA"), amount},
             {QStringLiteral("NUMURS"), line.number.left(20)},
             {QStringLiteral("DATUMS"), QDateTime(line.date, QTime(0, 0))},
             {QStringLiteral("ISAPMAKSVEIDS"), line.type},
             {QStringLiteral("IZRAKSTA_RINDA"),
              line.identity.isEmpty() ? QStringLiteral("") : line.identity},
             {QStringLiteral("IZRAKSTA_DALAS"), parts},
             {QStringLiteral("IZRAKSTA_DALA"), ordinal > 0 ? QVariant(ordinal) : QVariant()}});
    // The new header's key comes from the insert's RETURNING clause, read from the query that was
    // just run.
    return m_addHeader.field(0).asInt();
}

void HeaderStore::setSums(int header, double allocated, double rest)
{
    // Both sums are overwritten. linePayments reads them back as their total, so a split of 100
    // into 80 and 20 still reads as 100.
    m_headerSums.exec({{QStringLiteral("SUMMA"), allocated},
                       {QStringLiteral("PARPALIKUMS"), rest},
                       {QStringLiteral("ISN"), header}});
}

} // namespace payments::statements
