#include "payments/statements/linepairing.h"

#include "payments/statements/lineidentity.h"
#include "platform/codec.h"
#include "platform/fb/database.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace payments::statements {

qint64 cents(double amount)
{
    return std::llround(amount * 100);
}

// The payments written before lines were recorded (their line NULL), for the bank lines of a
// statement, read once. Such a line was written as one header for each client it paid, all with
// its number and date, one after another, their amounts adding up to its own: a line they
// resemble may be theirs, or a new one alike.
class UnrecordedLines
{
public:
    UnrecordedLines(fb::Transaction &tran, const QDate &first, const QDate &last)
    {
        if (!first.isValid())
            return;
        fb::Query q(tran,
                    "SELECT NUMURS, CAST(DATUMS AS DATE), COALESCE(SUMMA,0)"
                    "+COALESCE(PARPALIKUMS,0) FROM O_APMAKS_HD WHERE DATUMS>=:NO "
                    "AND DATUMS<:LIDZ AND IZRAKSTA_RINDA IS NULL ORDER BY ISN");
        q.setParams({{QStringLiteral("NO"), QDateTime(first, QTime(0, 0))},
                     {QStringLiteral("LIDZ"), QDateTime(last.addDays(1), QTime(0, 0))}});
        for (const fb::Query &row : q.rows())
            m_headers[{row.field(0).asString(), row.field(1).asDate()}].push_back(
                    {row.field(2).asDouble()});
    }

    // Whether such payments resemble the line; each run of headers answers for one line only.
    bool take(const StatementLine &line)
    {
        const auto it = m_headers.find({line.numurs.left(20), line.datums});
        if (it == m_headers.end())
            return false;
        std::vector<Header> &headers = *it;
        // A line's invoice list holds at most a hundred keys, so as many headers.
        constexpr std::size_t MaxRun = 100;
        for (std::size_t from = 0; from < headers.size(); ++from) {
            double sum = 0;
            for (std::size_t to = from;
                 to < headers.size() && to - from < MaxRun && !headers[to].taken;
                 ++to) {
                sum += headers[to].total;
                if (std::abs(sum - line.summa) < 0.005) {
                    for (std::size_t k = from; k <= to; ++k)
                        headers[k].taken = true;
                    return true;
                }
            }
        }
        return false;
    }

private:
    struct Header
    {
        double total = 0;
        bool taken = false;
    };
    QHash<std::pair<QString, QDate>, std::vector<Header>> m_headers;
};

EnteredLines::EnteredLines(fb::Transaction &tran, const QDate &first, const QDate &last)
    : m_unrecorded(std::make_unique<UnrecordedLines>(tran, first, last))
{
    if (!first.isValid())
        return;
    fb::Query rows(tran,
                   "SELECT ATSLEGA, DATUMS, VIRZIENS, SUMMA, KONTS, PRETKONTS, ATSAUCES, "
                   "DALAS, VERSIJA, MAKSATAJS FROM O_IZRAKSTA_RINDAS WHERE DATUMS>=:NO AND "
                   "DATUMS<=:LIDZ");
    rows.setParams({{QStringLiteral("NO"), first}, {QStringLiteral("LIDZ"), last}});
    for (const fb::Query &r : rows.rows()) {
        EnteredRow row;
        row.key = r.field(0).asString();
        row.day = r.field(1).asDate();
        row.described = !r.field(2).isNull();
        row.debit = r.field(2).asString() == QStringLiteral("D");
        row.cents = cents(r.field(3).asDouble());
        row.account = r.field(4).asString();
        row.counterparty = r.field(5).asString();
        row.references = r.field(6).asString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        row.parts = partsOf(r.field(7).asString());
        row.partCount = int(row.parts.size());
        row.version = r.field(8).asInt();
        row.name = r.field(9).asString();
        add(std::move(row));
    }
    // A line's payments by its key, whatever day or client they carry now.
    fb::Query headers(tran,
                      "SELECT H.IZRAKSTA_RINDA, H.IZRAKSTA_DALA, H.IZRAKSTA_DALAS, H.ISKLIENTS, "
                      "COALESCE(H.SUMMA,0)+COALESCE(H.PARPALIKUMS,0) FROM O_IZRAKSTA_RINDAS R "
                      "JOIN O_APMAKS_HD H ON H.IZRAKSTA_RINDA=R.ATSLEGA WHERE R.DATUMS>=:NO "
                      "AND R.DATUMS<=:LIDZ");
    headers.setParams({{QStringLiteral("NO"), first}, {QStringLiteral("LIDZ"), last}});
    for (const fb::Query &h : headers.rows()) {
        const auto at = m_byKey.constFind(h.field(0).asString());
        if (at == m_byKey.constEnd())
            continue; // its row was entered after the rows were read
        EnteredRow &row = m_rows[std::size_t(*at)];
        if (row.parts.empty())
            row.partCount = std::max(row.partCount, h.field(2).asInt());
        row.kept.push_back(
                {h.field(1).asInt(), {h.field(3).asInt(), h.field(4).asDouble(), std::nullopt}});
    }
}

EnteredLines::~EnteredLines() = default;

// An unpaired row of the line's bank entry (its day, direction, amount and account: the same,
// or not named on one side) that `fits`.
template<typename Fits>
int EnteredLines::find(const StatementLine &l, Fits fits)
{
    const BankEntry &e = l.entry;
    for (auto it = m_byCents.constFind(cents(l.summa));
         it != m_byCents.constEnd() && it.key() == cents(l.summa);
         ++it) {
        const EnteredRow &row = m_rows[std::size_t(*it)];
        if (!row.paired && row.day == l.datums && row.debit == e.debit
            && (row.account.isEmpty() || e.account.isEmpty() || row.account == e.account)
            && fits(row))
            return *it;
    }
    return -1;
}

std::vector<Match> EnteredLines::pair(const std::vector<ImportLine> &lines,
                                      const std::vector<QString> &keys,
                                      const std::vector<bool> &excluded)
{
    std::vector<Match> out(lines.size());
    const auto take = [&](std::size_t i, int index, Entered kind) {
        m_rows[std::size_t(index)].paired = true;
        out[i] = {kind, index};
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (excluded[i])
            continue;
        const auto at = m_byKey.constFind(keys[i]);
        if (at != m_byKey.constEnd() && !m_rows[std::size_t(*at)].paired)
            take(i, *at, Entered::Yes);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (excluded[i] || out[i].row >= 0 || !lines[i].line.entry.read)
            continue;
        const StatementLine &l = lines[i].line;
        const QStringList refs = bankReferences(l.entry);
        if (refs.isEmpty())
            continue;
        const int index = find(l, [&](const EnteredRow &row) {
            return std::any_of(refs.begin(), refs.end(), [&](const QString &ref) {
                return row.references.contains(ref);
            });
        });
        if (index >= 0)
            take(i, index, Entered::Yes);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (excluded[i] || out[i].row >= 0)
            continue;
        const StatementLine &l = lines[i].line;
        // An empty payer's account tells nothing: payers without one are told apart by their
        // names, the line's as the database would keep it. A line entered before names were
        // kept, or without one, is like no other.
        const QString counterparty = accountKey(l.konts);
        const QString name = counterparty.isEmpty()
                                     ? platform::fromWin1257(platform::toWin1257(l.klients))
                                     : QString();
        const int index = l.entry.read ? find(l,
                                              [&](const EnteredRow &row) {
                                                  if (!counterparty.isEmpty())
                                                      return row.counterparty == counterparty;
                                                  return row.counterparty.isEmpty()
                                                         && !name.isEmpty() && row.name == name;
                                              })
                                       : -1;
        if (index >= 0)
            take(i, index, Entered::LookAlike);
        else if (m_unrecorded->take(l))
            out[i].kind = Entered::Unrecorded;
    }
    for (Match &m : out)
        if (m.kind == Entered::Yes && missing(m_rows[std::size_t(m.row)]) > 0)
            m.kind = Entered::Partly;
    return out;
}

int EnteredLines::missing(const EnteredRow &row)
{
    return std::max(0, row.partCount - int(row.kept.size()));
}

QHash<QString, int>::const_iterator EnteredLines::add(EnteredRow row)
{
    const int index = int(m_rows.size());
    if (row.described)
        m_byCents.insert(row.cents, index);
    m_rows.push_back(std::move(row));
    return m_byKey.insert(m_rows.back().key, index);
}

std::vector<std::pair<int, Part>> missingParts(const StatementLine &l, const EnteredRow &row)
{
    std::vector<std::pair<int, Part>> out;
    if (!row.parts.empty()) {
        for (std::size_t k = 0; k < row.parts.size(); ++k) {
            const int ordinal = int(k) + 1;
            if (std::none_of(row.kept.begin(), row.kept.end(), [&](const auto &kept) {
                    return kept.first == ordinal;
                }))
                out.push_back({ordinal, row.parts[k]});
        }
        return out;
    }
    double kept = 0;
    for (const auto &k : row.kept)
        kept += k.second.amount;
    out.push_back({0, {firstKey(l.isKlientLine), l.summa - kept, std::nullopt}});
    return out;
}

} // namespace payments::statements
