#include "payments/statements/linepairing.h"

#include "payments/statements/lineidentity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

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
        for (const UnrecordedPayment &p : unrecordedPayments(tran, first, last))
            m_headers[{p.number, p.day}].push_back({p.total});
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

bool EnteredRow::bookedTo(int client) const
{
    return std::any_of(
                   parts.begin(), parts.end(), [&](const Part &p) { return p.client == client; })
           || std::any_of(kept.begin(), kept.end(), [&](const auto &k) {
                  return k.second.client == client;
              });
}

namespace {

// A line's payer as entered lines keep it: the account compared as accounts are, the name as
// the bank wrote it, as names and as names alike are compared (each worked out only where it is
// compared; against a row entered before names were kept so, as the row stored its name), and
// the client the line is for.
class Payer
{
public:
    explicit Payer(const StatementLine &l)
        : account(accountKey(l.konts))
        , m_line(l)
    {}

    const QString &name(const EnteredRow &row) const
    {
        return worked(row.storedName ? 2 : 0, [](const QString &n) { return nameKey(n); });
    }
    const QString &likeness(const EnteredRow &row) const
    {
        return worked(row.storedName ? 3 : 1, [](const QString &n) { return nameLikeness(n); });
    }

    // Whether a row's payer can be this one: by the accounts where both name one, else by the
    // names where both name one; where either names no payer, the row must be booked to the
    // line's client.
    bool agrees(const EnteredRow &row) const
    {
        if (const std::optional<bool> same = compared(row))
            return *same;
        const int client = firstKey(m_line.isKlientLine);
        return client > 0 && row.bookedTo(client);
    }

    // Whether a row's payer is alike: the same account, or the same name where either names no
    // account; where only one names an account, not when both carry references of the payer's
    // and none is the other's (two transfers, in the payer's words). A line entered before names
    // were kept, or without one, is like no other.
    bool alike(const EnteredRow &row) const
    {
        if (!compared(row, true).value_or(false))
            return false;
        if (account.isEmpty() == row.counterparty.isEmpty())
            return true;
        const QStringList &mine = m_line.entry.payer;
        const QStringList &theirs = row.payerReferences;
        return mine.isEmpty() || theirs.isEmpty()
               || std::any_of(mine.begin(), mine.end(), [&](const QString &ref) {
                      return theirs.contains(ref);
                  });
    }

    const QString account;

private:
    // By the accounts where both name one, else by the names (or names alike) where both name one.
    std::optional<bool> compared(const EnteredRow &row, bool alike = false) const
    {
        if (!account.isEmpty() && !row.counterparty.isEmpty())
            return account == row.counterparty;
        const QString &mine = alike ? likeness(row) : name(row);
        const QString &theirs = alike ? row.nameLike : row.nameKey;
        if (!mine.isEmpty() && !theirs.isEmpty())
            return mine == theirs;
        return std::nullopt;
    }

    template<typename Key>
    const QString &worked(int which, Key key) const
    {
        std::optional<QString> &kept = m_names[std::size_t(which)];
        if (!kept)
            kept = key(which < 2 ? bankName(m_line) : payerName(m_line.klients));
        return *kept;
    }

    const StatementLine &m_line;
    // The name, the name alike, then both as a row entered before stored them.
    mutable std::array<std::optional<QString>, 4> m_names;
};

} // namespace

EnteredLines::EnteredLines(fb::Transaction &tran, const QDate &first, const QDate &last)
    : m_unrecorded(std::make_unique<UnrecordedLines>(tran, first, last))
{
    if (!first.isValid())
        return;
    for (StoredLine &stored : storedLines(tran, first, last)) {
        EnteredRow row;
        static_cast<StoredLine &>(row) = std::move(stored);
        row.partCount = int(row.parts.size());
        if (row.nameKey.isEmpty() && !row.name.isEmpty()) {
            row.storedName = true;
            row.nameKey = nameKey(row.name);
            row.nameLike = nameLikeness(row.name);
        }
        add(std::move(row));
    }
    // A line's payments by its key, whatever day or client they carry now.
    for (LinePayment &p : linePayments(tran, first, last)) {
        const auto at = m_byKey.constFind(p.line);
        if (at == m_byKey.constEnd())
            continue; // its row was entered after the rows were read
        EnteredRow &row = m_rows[std::size_t(*at)];
        if (row.parts.empty())
            row.partCount = std::max(row.partCount, p.parts);
        row.kept.push_back({p.ordinal, std::move(p.part)});
    }
}

EnteredLines::~EnteredLines() = default;

// An unpaired row of the line's bank entry (its day, direction, amount and account: the same,
// or not named on one side) that `fits`; with `once`, one that no line of another file was found
// to be but this one (of `key`).
template<typename Fits>
int EnteredLines::find(const StatementLine &l, const QString &key, Fits fits, bool once)
{
    const BankEntry &e = l.entry;
    for (auto it = m_byCents.constFind(cents(l.summa));
         it != m_byCents.constEnd() && it.key() == cents(l.summa);
         ++it) {
        const EnteredRow &row = m_rows[std::size_t(*it)];
        if (!row.paired && row.day == l.datums && row.debit == e.debit
            && (row.account.isEmpty() || e.account.isEmpty() || row.account == e.account)
            && (!once || row.partner.isEmpty() || row.partner == key) && fits(row))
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
        if (at != m_byKey.constEnd() && !m_rows[std::size_t(*at)].paired) {
            take(i, *at, Entered::Yes);
            out[i].own = true;
        }
    }
    const auto anyOf = [](const QStringList &refs, const QStringList &among) {
        return std::any_of(
                refs.begin(), refs.end(), [&](const QString &ref) { return among.contains(ref); });
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (excluded[i] || out[i].row >= 0 || !lines[i].line.entry.read)
            continue;
        const StatementLine &l = lines[i].line;
        const QStringList refs = bankReferences(l.entry);
        if (refs.isEmpty())
            continue;
        const int index = find(
                l,
                keys[i],
                [&](const EnteredRow &row) { return anyOf(refs, row.references); },
                false);
        if (index >= 0)
            take(i, index, Entered::Yes);
    }
    // Payers reuse what they write ("1", a contract number): it pairs only one payer's transfer
    // as a notification gives it and as the statement does, whose bank references may differ.
    // Two notifications, or two statements, are two transfers, and a notification answers for
    // the one line of the other kind found to be it. A row entered before the message was kept
    // keeps the payer's references among the bank's.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const StatementLine &l = lines[i].line;
        if (excluded[i] || out[i].row >= 0 || !l.entry.read || l.entry.payer.isEmpty())
            continue;
        const Payer payer(l);
        const int index = find(
                l,
                keys[i],
                [&](const EnteredRow &row) {
                    if (row.notification && *row.notification == l.entry.notification)
                        return false;
                    return anyOf(l.entry.payer,
                                 row.notification ? row.payerReferences : row.references)
                           && payer.agrees(row);
                },
                true);
        if (index >= 0)
            take(i, index, Entered::Yes);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (excluded[i] || out[i].row >= 0)
            continue;
        const StatementLine &l = lines[i].line;
        const Payer payer(l);
        const int index = l.entry.read ? find(
                                  l,
                                  keys[i],
                                  [&](const EnteredRow &row) { return payer.alike(row); },
                                  false)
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
    // What a purge deleted is kept in the copy: none of it is missing here.
    if (row.purged)
        return 0;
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
