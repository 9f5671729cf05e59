/*
 * Matches statement lines to clients and open invoices using in-memory copies of the client and
 * invoice tables, following the database conditions noted beside each search. The constructor
 * reads both tables once and builds indexes: exact maps keyed by blank-trimmed values, a joined
 * case-folded text of all extra accounts with a sorted four-character index, per-number invoice
 * chains and per-client invoice lists. For each line, match() calls findClients() for candidate
 * keys, then invoicesByNumber() and invoiceByAmount(); when these are not decisive, the pick
 * callback asks the user. loadStatementMatcher() builds the matcher on another thread.
 */
#include "payments/statements/statementmatcher.h"

#include "core/session/mainformdati.h"

#include <QStringMatcher>

#include <algorithm>
#include <cmath>

namespace payments::statements {

namespace {

// Firebird pads the shorter side with blanks before comparing with "=".
QStringView padless(QStringView text)
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

QString padless(const QString &text)
{
    // Cuts the original string at the trimmed length, so callers get a QString key for the hash
    // maps.
    return text.left(padless(QStringView(text)).size());
}

std::optional<QString> optionalText(const fb::Query &row, int column)
{
    const fb::FieldValue value = row.field(column);
    if (value.isNull())
        return std::nullopt;
    // NULL stays apart from an empty value, so only present values are indexed.
    return value.asString();
}

// The rows of an "OR" of conditions come in key order, each once.
QList<int> merged(QList<int> a, const QList<int> &b)
{
    // Sorting and dropping repeats merges the exact-account hits and the extra-account hits into
    // one list; [5] and [3,5] give [3,5].
    a += b;
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

// Trim as the purpose tokens are cut: blanks and control characters off both ends.
QStringView trimmedControls(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    // Every code unit at or below a space counts, which covers tabs and line breaks.
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.sliced(begin, end - begin);
}

// A noncharacter: no account in the database or in a statement has it.
constexpr QChar papildEnd(0xFFFF);

// The characters a position is indexed by: an account shorter than that is searched plainly.
constexpr qsizetype GramLength = 4;

quint64 gram(QStringView text, qsizetype at)
{
    quint64 key = 0;
    // Packs four UTF-16 units of 16 bits each, so equal keys mean equal four-character prefixes.
    // The caller must keep at + 4 within the text.
    for (qsizetype i = 0; i < GramLength; ++i)
        key = key << 16 | text[at + i].unicode();
    return key;
}

QString keyList(const QList<int> &keys)
{
    QString out;
    for (int key : keys)
        out += QString::number(key) + QLatin1Char('|');
    return out;
}

} // namespace

StatementMatcher::StatementMatcher(core::TMainFormDati &session)
{
    fb::Query clients(session.CORVANTIS_DB_TRAN,
                      "SELECT ISN, BANKAS_KONTS, PAPILDKONTI, REGNR, PVNKODS, GNOS "
                      "FROM N_KLIENTS ORDER BY ISN");
    for (const fb::Query &row : clients.rows()) {
        Client c;
        c.isn = row.field(0).asInt();
        c.bankasKonts = optionalText(row, 1);
        c.papildkonti = optionalText(row, 2);
        const auto regnr = optionalText(row, 3);
        const auto pvnkods = optionalText(row, 4);
        c.gnos = optionalText(row, 5);
        const int at = int(m_clients.size());
        if (c.bankasKonts) {
            m_byBankasKonts[padless(*c.bankasKonts)].append(c.isn);
            c.foldedKonts = c.bankasKonts->toCaseFolded();
            // Case-sensitive on the stored account, unlike the folded text searched later.
            if (c.bankasKonts->startsWith(QStringLiteral("EE")))
                m_estonian.push_back(at);
        }
        // Empty extra accounts are not joined, since they hold nothing to search.
        if (c.papildkonti && !c.papildkonti->isEmpty()) {
            c.foldedPapild = c.papildkonti->toCaseFolded();
            m_withPapild.push_back(at);
        }
        if (regnr)
            m_byRegnr[padless(*regnr)].append(c.isn);
        if (pvnkods)
            m_byPvnkods[padless(*pvnkods)].append(c.isn);
        if (c.gnos)
            m_byGnos[padless(*c.gnos)].append(c.isn);
        // at is the client's position in m_clients; the position lists and m_clientAt refer to it.
        m_clientAt.insert(c.isn, at);
        m_clients.push_back(std::move(c));
    }
    for (int at : m_withPapild) {
        const QString &text = m_clients[at].foldedPapild;
        // If any client's text holds the separator, hits could not be told apart, so the joined
        // search is dropped in favour of the per-client scan.
        if (text.contains(papildEnd))
            m_papildJoined = false;
        m_papildText += text;
        m_papildText += papildEnd;
        // Each end is the position just after a separator; texts "ab" and "cd" give ends 3 and 6.
        // upper_bound on a hit position then gives the owning client.
        m_papildEnds.push_back(m_papildText.size());
    }
    if (m_papildJoined) {
        m_papildGrams.reserve(
                std::size_t(std::max<qsizetype>(0, m_papildText.size() - GramLength + 1)));
        // One entry per four-unit window, sorted by key and then by position, so equal prefixes
        // lie together in text order.
        for (qsizetype at = 0; at + GramLength <= m_papildText.size(); ++at)
            m_papildGrams.emplace_back(gram(m_papildText, at), at);
        std::sort(m_papildGrams.begin(), m_papildGrams.end());
    }

    // Only the invoice's day is shown and sorted by; a DATE decodes without the local-time
    // conversion a TIMESTAMP costs on each of thousands of rows. Read in the table's own order
    // (cheaper than walking the key's index) and put in key order here.
    fb::Query invoices(session.CORVANTIS_DB_TRAN,
                       "SELECT ISN, ISKLIENTS, NUMURS, CAST(DATUMS AS DATE), KOPSUMMA,"
                       " APMAKS_SUM FROM O_PAVOUT_HD");
    for (const fb::Query &row : invoices.rows()) {
        Invoice inv;
        inv.isn = row.field(0).asInt();
        const fb::FieldValue klients = row.field(1);
        inv.hasKlients = !klients.isNull();
        inv.klients = klients.asInt();
        inv.numurs = row.field(2).asString();
        inv.datums = row.field(3).asDate();
        if (const fb::FieldValue total = row.field(4); !total.isNull())
            inv.kopsumma = total.asDouble();
        inv.apmaksSum = row.field(5).asDouble();
        m_invoices.push_back(std::move(inv));
    }
    const auto byKey = [](const Invoice &a, const Invoice &b) {
        return a.isn < b.isn;
    };
    // The table's order is mostly the keys' already.
    if (!std::is_sorted(m_invoices.begin(), m_invoices.end(), byKey))
        std::sort(m_invoices.begin(), m_invoices.end(), byKey);
    m_invoicesByNumber.reserve(qsizetype(m_invoices.size()));
    m_sameNumberNext.assign(m_invoices.size(), -1);
    // Walked backwards, each number's chain comes out in key order.
    for (int at = int(m_invoices.size()) - 1; at >= 0; --at) {
        const QString number = padless(m_invoices[std::size_t(at)].numurs);
        const auto first = m_invoicesByNumber.find(number);
        if (first == m_invoicesByNumber.end()) {
            m_invoicesByNumber.insert(number, at);
        } else {
            // Links ahead of the current head: positions 2, 5 and 9 that share a number end as
            // head 2, then 5, then 9.
            m_sameNumberNext[std::size_t(at)] = *first;
            *first = at;
        }
    }
    // Built after the sort, so each client's list is in key order too; invoices without a client
    // are left out.
    for (int at = 0; at < int(m_invoices.size()); ++at)
        if (m_invoices[std::size_t(at)].hasKlients)
            m_invoicesByClient[m_invoices[std::size_t(at)].klients].append(at);
}

QList<int> StatementMatcher::lookup(const Index &index, const QString &value)
{
    // Trailing blanks are dropped on both sides, as in the padded comparison; a value not in the
    // index gives an empty list.
    return index.value(padless(value));
}

QList<int> StatementMatcher::byAccount(const QString &konts) const
{
    // BANKAS_KONTS=:KONTS OR PAPILDKONTI CONTAINING :KONTS
    QList<int> extra;
    const QString folded = konts.toCaseFolded();
    // The gram path needs at least four characters. Shorter texts use the plain matcher below, and
    // any text holding the separator falls back to checking each client.
    if (m_papildJoined && !folded.contains(papildEnd) && folded.size() >= GramLength) {
        // No account holds the separator, so no hit spans two clients.
        const quint64 key = gram(folded, 0);
        auto it = std::lower_bound(
                m_papildGrams.begin(), m_papildGrams.end(), std::pair<quint64, qsizetype>(key, 0));
        const QStringView text(m_papildText);
        qsizetype from = 0;
        // Hits for one key come in ascending position, so skipping those before from leaves at
        // most one entry per client; each candidate is confirmed against the full text.
        for (; it != m_papildGrams.end() && it->first == key; ++it) {
            const qsizetype hit = it->second;
            if (hit < from || hit + folded.size() > text.size()
                || text.mid(hit, folded.size()) != folded)
                continue;
            const auto end = std::upper_bound(m_papildEnds.begin(), m_papildEnds.end(), hit);
            // end - begin is the index within m_withPapild, the same order the texts were joined
            // in.
            extra.append(m_clients[m_withPapild[std::size_t(end - m_papildEnds.begin())]].isn);
            from = *end; // one hit per client
        }
    } else if (m_papildJoined && !folded.contains(papildEnd)) {
        const QStringMatcher matcher(folded);
        for (qsizetype from = 0;;) {
            const qsizetype hit = matcher.indexIn(m_papildText, from);
            if (hit < 0)
                break;
            const auto end = std::upper_bound(m_papildEnds.begin(), m_papildEnds.end(), hit);
            extra.append(m_clients[m_withPapild[std::size_t(end - m_papildEnds.begin())]].isn);
            from = *end; // one hit per client
        }
    } else {
        for (int at : m_withPapild)
            if (m_clients[at].foldedPapild.contains(folded))
                extra.append(m_clients[at].isn);
    }
    // The exact match uses the original case, while extra accounts are searched case-folded.
    return merged(lookup(m_byBankasKonts, konts), extra);
}

QList<int> StatementMatcher::byEstonianAccount(const QString &konts) const
{
    // BANKAS_KONTS CONTAINING :KONTS AND BANKAS_KONTS STARTING WITH 'EE'
    QList<int> found;
    const QString folded = konts.toCaseFolded();
    for (int at : m_estonian)
        if (m_clients[at].foldedKonts.contains(folded))
            found.append(m_clients[at].isn);
    return found;
}

QList<int> StatementMatcher::findClients(const StatementLine &line, bool skipAccounts) const
{
    // Each step runs while the last one found nothing (or only the key 0); the candidates are
    // what the last step that ran found.
    QList<int> last;
    auto found = [&] {
        return !last.isEmpty() && last.first() != 0;
    };
    auto step = [&](const QList<int> &result) {
        if (!found())
            last = result;
    };
    const QString &konts = line.konts;
    // Account tries, in order: the full account, then its tail from the 9th, 10th and 11th
    // character, then Estonian accounts that contain it.
    if (!skipAccounts && !konts.isEmpty()) {
        step(byAccount(konts));
        for (int from : {8, 9, 10})
            if (!found() && konts.size() > from)
                step(byAccount(konts.mid(from)));
        if (!found())
            step(byEstonianAccount(konts));
    }
    const QString &regnr = line.regnr;
    if (!regnr.isEmpty()) {
        step(lookup(m_byRegnr, regnr));
        if (!found())
            step(lookup(m_byRegnr, regnr.mid(2)));
        if (!found())
            step(lookup(m_byRegnr, QStringLiteral("LV") + regnr));
        // A nine-character number is tried with one digit on each side, up to 100 lookups,
        // stopping at the first find; "123456789" is tried first as "01234567890".
        if (regnr.size() == 9)
            for (int before = 0; before < 10 && !found(); ++before)
                for (int after = 0; after < 10 && !found(); ++after)
                    step(lookup(m_byRegnr,
                                QString::number(before) + regnr + QString::number(after)));
        if (!found())
            step(lookup(m_byPvnkods, regnr));
    }
    if (!line.klients.isEmpty() && !found())
        step(lookup(m_byGnos, line.klients.left(60)));
    // May be empty, or start with key 0 when nothing better turned up.
    return last;
}

// An invoice without a total is never open; a remaining balance of half a cent or less counts as
// settled.
bool StatementMatcher::isOpen(const Invoice &invoice) const
{
    // An invoice with no payment recorded yet is open for its whole total.
    return invoice.kopsumma && *invoice.kopsumma - invoice.apmaksSum > 0.005;
}

QString StatementMatcher::invoicesByNumber(const QString &pamats,
                                           const QList<int> &candidates,
                                           bool &unclear) const
{
    static const QString separators = QStringLiteral(" .,;");
    QString found;
    QStringView rest(pamats);
    while (!rest.isEmpty()) {
        // Tokens split at a space, dot, comma or semicolon, and adjacent separators give empty
        // tokens. Only tokens cut at a separator are trimmed of control characters.
        const auto cut = std::find_if(
                rest.cbegin(), rest.cend(), [](QChar c) { return separators.contains(c); });
        QStringView token;
        if (cut == rest.cend()) {
            token = rest;
            rest = QStringView();
        } else {
            const qsizetype at = cut - rest.cbegin();
            token = trimmedControls(rest.first(at));
            rest = rest.sliced(at + 1);
        }
        // Numbers compare on at most 15 characters, with trailing blanks dropped.
        const QStringView number = padless(token.first(std::min<qsizetype>(token.size(), 15)));
        // The one invoice of the candidates under that number. Old data may hold a number
        // twice: which of them is paid is the office's choice, not the first key's.
        int only = 0, holders = 0;
        // Walks the number's chain in key order and stops at a second holder, since two are enough
        // to make it unclear.
        for (int at = m_invoicesByNumber.value(number.toString(), -1); at >= 0 && holders < 2;
             at = m_sameNumberNext[std::size_t(at)]) {
            const Invoice &inv = m_invoices[std::size_t(at)];
            if (!candidates.contains(inv.klients))
                continue;
            only = inv.isn;
            ++holders;
        }
        // Example: "inv 123, 124" where one candidate holds each number gives both keys, each
        // followed by "|". If two candidates hold 123, that number is skipped and unclear is set.
        if (holders > 1)
            unclear = true;
        else if (holders == 1 && only >= 1)
            found += QString::number(only) + QLatin1Char('|');
    }
    return found;
}

QString StatementMatcher::invoiceByAmount(double summa, const QList<int> &candidates) const
{
    // Rounded to cents first, so 99.999 compares as 100.00.
    const double amount = std::round(summa * 100) / 100; // written with two decimals
    int match = 0, count = 0;
    for (int client : candidates)
        for (int at : m_invoicesByClient.value(client)) {
            const Invoice &inv = m_invoices[at];
            if (isOpen(inv) && std::abs(*inv.kopsumma - amount) < 0.005) {
                match = inv.isn;
                ++count;
            }
        }
    // Counts only when there is a single open invoice of that total across all candidates; two or
    // more give nothing.
    return count == 1 && match > 0 ? QString::number(match) + QLatin1Char('|') : QString();
}

int StatementMatcher::firstByName(const QList<int> &candidates) const
{
    // ISN>1 ORDER BY GNOS: no name first, then by name; the key breaks ties.
    int best = 0;
    const Client *bestClient = nullptr;
    for (int key : candidates) {
        if (key <= 1 || !m_clientAt.contains(key))
            continue;
        const Client &c = m_clients[m_clientAt.value(key)];
        auto name = [](const Client *x) {
            return x->gnos.value_or(QString());
        };
        // Order: clients without a name come before named ones, named ones by plain string
        // comparison, and equal names by the smaller key. Keys 0 and 1 and unknown keys never win,
        // and 0 is returned if nothing qualifies.
        const bool before = !bestClient
                            || (bool(bestClient->gnos) && (!c.gnos || name(&c) < name(bestClient)))
                            || (name(&c) == name(bestClient)
                                && bool(c.gnos) == bool(bestClient->gnos) && key < best);
        if (before) {
            best = key;
            bestClient = &c;
        }
    }
    return best;
}

std::vector<PickInvoice> StatementMatcher::openInvoices(int client) const
{
    std::vector<PickInvoice> out;
    for (int at : m_invoicesByClient.value(client)) {
        const Invoice &inv = m_invoices[at];
        if (isOpen(inv))
            out.push_back({inv.isn, inv.numurs, inv.datums, *inv.kopsumma});
    }
    // Newest day first; the sort is stable, so invoices of one day keep their key order.
    std::stable_sort(out.begin(), out.end(), [](const PickInvoice &a, const PickInvoice &b) {
        return a.datums > b.datums;
    });
    return out;
}

void StatementMatcher::match(std::vector<StatementLine> &lines,
                             bool skipAccounts,
                             const PickInvoices &pick) const
{
    for (StatementLine &line : lines) {
        const QList<int> candidates = findClients(line, skipAccounts);
        line.isKlientLine = keyList(candidates);
        // Cleared first, so a rematched line keeps nothing from an earlier run.
        line.isRekini.clear();
        if (candidates.isEmpty())
            continue;
        bool unclear = false;
        line.isRekini = invoicesByNumber(line.pamats, candidates, unclear);
        // Amount matching is skipped when a number was ambiguous, leaving the choice to the user.
        if (line.isRekini.isEmpty() && !unclear)
            line.isRekini = invoiceByAmount(line.summa, candidates);
        // Settled without asking only when invoices were found, there is one candidate and no
        // number was ambiguous.
        if (!line.isRekini.isEmpty() && candidates.size() < 2 && !unclear)
            continue;
        PickRequest request;
        request.candidates = candidates;
        request.client = firstByName(candidates);
        request.invoices = openInvoices(request.client);
        // With no invoices to show or no callback, the line keeps its candidates and any invoices
        // found above.
        if (request.invoices.empty() || !pick)
            continue;
        request.pamats = line.pamats;
        request.summa = line.summa;
        const PickAnswer answer = pick(request);
        line.isRekini = answer.chosenInvoices;
        // The answer replaces both lists; when it names no client, the client list becomes "|".
        line.isKlientLine = answer.client ? QString::number(answer.client) + QLatin1Char('|')
                                          : QStringLiteral("|");
    }
}

std::future<StatementMatcher> loadStatementMatcher(core::TMainFormDati &session)
{
    // session is captured by reference, so it must stay alive until the future's result is taken.
    return std::async(std::launch::async, [&session] { return StatementMatcher(session); });
}

} // namespace payments::statements
