#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/importclaim.h"
#include "core/procs/indexstatistics.h"
#include "core/procs/lockeddays.h"
#include "core/procs/money.h"
#include "core/session/mainformdati.h"
#include "core/ui/numberfield.h"
#include "payments/received/paymentrules.h"
#include "payments/statements/lineidentity.h"
#include "payments/statements/linepairing.h"
#include "payments/statements/linequestions.h"
#include "payments/statements/linewriter.h"
#include "payments/statements/statementamount.h"
#include "payments/statements/statementstore.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "reference/clients/clientextras.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace payments::statements {

namespace {

AccountsReadHook &accountsReadHook()
{
    static AccountsReadHook hook;
    return hook;
}

// How a line is settled: as it is found, or, where another workstation entered or deleted lines
// while the questions waited, as it was answered (entered anew, or left), or as entered there.
enum class Settle { AsFound, Enter, Leave, Elsewhere };

// A statement save waits at most this long for another workstation's save of the same days.
constexpr int ClaimWaitSeconds = 120;

// The claims of a save: one for each day of its lines that are compared with what is entered.
QStringList claimedDays(const std::vector<ImportLine> &lines, const std::vector<bool> &excluded)
{
    QStringList out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QDate &day = lines[i].line.datums;
        if (!excluded[i] && day.isValid())
            out << QStringLiteral("IZRAKSTS ") + day.toString(Qt::ISODate);
    }
    out.removeDuplicates();
    return out;
}

void showLockedDay()
{
    platform::dialogs().message(QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!"));
}

// The lines of a save, each claimed in the database before anything of it is written: a line is
// entered once, whichever workstation writes it first. A line whose rows another workstation
// holds is never waited for while this one holds rows of its own: what is written is committed
// first (`release`), and the line is left for later or, when `wait`, tried again.
class StatementSave
{
public:
    StatementSave(core::TMainFormDati &session, LineWriter &writer, std::function<void()> release)
        : m_tran(session.CORVANTIS_DB_TRAN)
        , m_writer(writer)
        , m_release(std::move(release))
        , m_store(m_tran)
    {}

    // The line's account added to its client's extra accounts (of the placeholder bank), unless
    // the client has it. Counts the rows changed. Written only over the accounts it read: another
    // workstation may have learnt one since, committed, and that one is kept (read again).
    int learnAccount(const StatementLine &l)
    {
        const int key = firstKey(l.isKlientLine);
        if (l.konts.isEmpty() || key <= 0)
            return 0;
        for (int tries = 0;; ++tries) {
            const std::optional<ClientAccounts> read = m_store.accounts(key);
            if (!read)
                return 0;
            const QString extra = read->extra.toString();
            if (read->own == l.konts || reference::holdsExtraAccount(extra, l.konts)
                || !reference::isStorableExtraAccount(l.konts))
                return 0;
            if (const AccountsReadHook &hook = accountsReadHook())
                hook(key);
            if (m_store.writeExtraAccounts(
                        key, reference::addExtraAccount(extra, 1, l.konts), read->extra))
                return 1;
            if (tries == 100)
                throw platform::Error(QStringLiteral("Klienta kontus pašlaik maina cita "
                                                     "darbstacija, saglabājiet vēlreiz"));
        }
    }

    // The account of a line not entered, learnt in a unit of its own; none while another
    // workstation holds its client. A line of another file found to be an entered row (`found`)
    // is kept with that row under `key`, so that the row pairs with no other line from then on.
    // The rows changed.
    std::optional<int>
    learnSkipped(const StatementLine &l, const EnteredRow *found, const QString &key, bool wait)
    {
        int changed = 0;
        const auto done = claimed(
                [&] {
                    changed = learnAccount(l);
                    if (found && found->partner.isEmpty()) {
                        m_store.keepPartner(
                                found->key, key, found->references + bankReferences(l.entry));
                        ++changed;
                    }
                    return true;
                },
                QString(),
                wait);
        return done ? std::optional<int>(changed) : std::nullopt;
    }

    // A line entered anew under `key`: its row first, then its payments. EnteredElsewhere when
    // another workstation entered it first; none while another workstation holds it.
    std::optional<LineResult> enterNew(const ImportLine &item, const QString &key, bool wait)
    {
        const StatementLine &l = item.line;
        return claimed(
                [&] {
                    m_store.claim(key, l);
                    learnAccount(l);
                    const StatementPayment payment = paymentOf(item, key, l.summa);
                    const std::vector<Run> runs = m_writer.runs(l.isRekini);
                    std::vector<int> ordinals;
                    for (std::size_t r = 0; r < runs.size(); ++r)
                        ordinals.push_back(int(r) + 1);
                    const std::vector<Part> parts
                            = m_writer.writeRuns(payment, runs, ordinals, int(runs.size()));
                    m_store.keepParts(key, parts);
                    return true;
                },
                key,
                wait);
    }

    // The missing parts of a partly entered line, each for its own client and amount, paying
    // that client's invoices of the line; what its kept payments hold is not written again. A
    // line of another file (its key `partner`) is kept with the row it completes.
    std::optional<LineResult>
    completePartly(const ImportLine &item, const EnteredRow &row, const QString *partner, bool wait)
    {
        const StatementLine &l = item.line;
        return claimed(
                [&] {
                    if (!m_store.reclaim(row.key, row.version))
                        return false;
                    if (partner && row.partner.isEmpty())
                        m_store.keepPartner(
                                row.key, *partner, row.references + bankReferences(l.entry));
                    learnAccount(l);
                    const std::vector<Run> runs = m_writer.runs(l.isRekini);
                    for (const auto &[ordinal, part] : missingParts(l, row)) {
                        if (part.amount < 0.005)
                            continue; // what is kept holds the whole line already
                        if (part.client > 0 && !m_store.accounts(part.client))
                            throw platform::Error(
                                    QStringLiteral("daļa %1 bija ievadīta klientam ar kodu %2, "
                                                   "kura vairs nav klientu sarakstā; to var "
                                                   "ievadīt tikai kā jaunu rindu, izvēloties "
                                                   "klientu")
                                            .arg(core::moneyText(part.amount))
                                            .arg(part.client));
                        // As it was written: its client and the invoices it paid. A part written
                        // before those were kept: the run it was written for, when the line's
                        // invoices are as they were; otherwise every invoice of the line of that
                        // client.
                        Run run{part.client, {}};
                        if (part.invoices)
                            run.invoices = *part.invoices;
                        else if (ordinal > 0 && runs.size() == std::size_t(row.partCount)
                                 && runs[std::size_t(ordinal - 1)].client == part.client)
                            run = runs[std::size_t(ordinal - 1)];
                        else
                            for (const Run &r : runs)
                                if (r.client == part.client)
                                    run.invoices.insert(run.invoices.end(),
                                                        r.invoices.begin(),
                                                        r.invoices.end());
                        m_writer.writeRuns(paymentOf(item, row.key, part.amount),
                                           {run},
                                           {ordinal},
                                           row.partCount);
                    }
                    return true;
                },
                QString(),
                wait);
    }

private:
    StatementPayment paymentOf(const ImportLine &item, const QString &key, double amount) const
    {
        const StatementLine &l = item.line;
        return {l.numurs, l.isRekini, item.type, amount, l.datums, l.isKlientLine, key};
    }

    // Runs `write` (false: the line is no longer what was asked about) as the line's own unit.
    // A row of `key` another workstation has committed makes the line entered there. Rows another
    // workstation holds uncommitted (the line's, its client's, an invoice's) are left to it:
    // this one commits what it wrote, so that neither waits for the other, and answers none;
    // with `wait`, tries again until they are free. If the other takes its line back, this one
    // is written.
    template<typename Write>
    std::optional<LineResult> claimed(Write write, const QString &key, bool wait)
    {
        QElapsedTimer waited;
        waited.start();
        for (int pause = 10;; pause = std::min(pause * 2, 200)) {
            try {
                fb::ChangeUnit unit(m_tran);
                if (!write())
                    return LineResult::EnteredElsewhere;
                unit.commit(false);
                return LineResult::Saved;
            } catch (const fb::DbError &e) {
                const bool duplicate = !key.isEmpty() && e.duplicateKey();
                if (duplicate && m_store.entered(key))
                    return LineResult::EnteredElsewhere;
                if (!duplicate && !e.lockConflict())
                    throw;
            }
            m_release();
            if (!wait)
                return std::nullopt;
            if (waited.elapsed() > MaxWaitMs)
                throw platform::Error(QStringLiteral("rindu pašlaik saglabā cita darbstacija, "
                                                     "saglabājiet to vēlreiz"));
            QThread::msleep(pause);
        }
    }

    static constexpr qint64 MaxWaitMs = 60000;

    fb::Transaction &m_tran;
    LineWriter &m_writer;
    std::function<void()> m_release;
    LineStore m_store;
};

} // namespace

bool WriteStatementPayment(core::TMainFormDati &session, const StatementPayment &line)
{
    LineWriter writer(session);
    if (!writer.dayOpen(line.date))
        return false;
    if (line.type <= 0)
        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
    if (const QString refusal = amountRefusal(line.amount); !refusal.isEmpty())
        throw platform::Error(refusal);
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::ChangeUnit unit(tran);
    // The invoices and their clients first: each header records how many the line was written
    // as, so that one deleted later leaves the line known as partly entered.
    const std::vector<Run> all = writer.runs(line.invoices);
    std::vector<int> ordinals;
    for (std::size_t r = 0; r < all.size(); ++r)
        ordinals.push_back(line.identity.isEmpty() ? 0 : int(r) + 1);
    writer.writeRuns(line, all, ordinals, int(all.size()));
    unit.commit(true);
    return true;
}

bool saveStatementLine(core::TMainFormDati &session, const StatementPayment &line)
{
    try {
        if (WriteStatementPayment(session, line))
            return true;
        showLockedDay();
    } catch (const std::exception &e) {
        fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
        if (tran.active())
            tran.rollbackRetaining();
        platform::dialogs().message(QStringLiteral("Apmaksu izdarīt neizdevās !!! ")
                                    + platform::errorMessage(e));
    }
    return false;
}

int SaveResult::count(LineResult result) const
{
    return int(std::count(lines.begin(), lines.end(), result));
}

QString noPaymentTypeMessage()
{
    return QStringLiteral("Nevienai rindai nav izvēlēts apmaksas veids, nekas nav saglabāts !!!\n"
                          "Izvēlieties to rindām kolonnā \"Apmaksas veids\" vai izvēlieties "
                          "\"Noklusētais apmaksas veids :\" un nolasiet failu vēlreiz.");
}

QString saveSummary(const SaveResult &result, const std::vector<ImportLine> &lines)
{
    constexpr int Named = 20;
    const int refused = result.count(LineResult::Refused);
    QString text = QStringLiteral("Saglabātas apmaksas: %1 no %2\nIzlaistas (jau ievadītas): "
                                  "%3\nAtteiktas: %4")
                           .arg(result.count(LineResult::Saved))
                           .arg(result.lines.size())
                           .arg(result.count(LineResult::Skipped))
                           .arg(refused);
    const int elsewhere = result.count(LineResult::EnteredElsewhere);
    if (elsewhere > 0) {
        // Another workstation saved them while this one did: skipped, never entered twice.
        text += QStringLiteral("\nIzlaistas (ievadītas citā darbstacijā): %1").arg(elsewhere);
        int named = 0;
        for (std::size_t i = 0; i < result.lines.size() && i < lines.size(); ++i) {
            if (result.lines[i] != LineResult::EnteredElsewhere)
                continue;
            if (++named > Named) {
                text += QStringLiteral("\n... un vēl %1").arg(elsewhere - Named);
                break;
            }
            text += QLatin1Char('\n') + lineText(lines[i].line)
                    + QStringLiteral(" — ievadīta citā darbstacijā");
        }
    }
    if (!result.failures.empty()) {
        text += QStringLiteral("\nApmaksu izdarīt neizdevās !!!");
        int named = 0;
        for (const LineFailure &f : result.failures) {
            if (++named > Named)
                break;
            const StatementLine l = f.line < lines.size() ? lines[f.line].line : StatementLine();
            text += QLatin1Char('\n') + lineText(l) + QStringLiteral(" — ") + f.reason;
        }
        if (result.failures.size() > std::size_t(Named))
            text += QStringLiteral("\n... un vēl %1").arg(result.failures.size() - Named);
    }
    if (result.lockedLines > 0)
        text += QStringLiteral("\nBloķēta datuma dēļ atteiktas: %1").arg(result.lockedLines);
    // A line refused for its bank entry stays refused whatever is typed over it: only another
    // file of the bank books it, as the bank books an entry still pending.
    const auto pending = std::count_if(result.failures.begin(),
                                       result.failures.end(),
                                       [](const LineFailure &f) { return f.entry && f.pending; });
    const auto ofEntry = std::count_if(result.failures.begin(),
                                       result.failures.end(),
                                       [](const LineFailure &f) { return f.entry && !f.pending; });
    if (pending > 0)
        text += QStringLiteral("\nRindas, ko banka vēl nav iegrāmatojusi (%1), nav kļūdainas: tās "
                               "varēs saglabāt no vēlāka bankas faila, kurā tās būs "
                               "iegrāmatotas.")
                        .arg(pending);
    if (ofEntry > 0)
        text += QStringLiteral("\nBankas ieraksta dēļ atteiktās rindas (%1) labot nevar: nepareizs "
                               "ir bankas fails, nevis saraksts; tās var saglabāt tikai no bankas "
                               "faila, kurā to ieraksts ir kārtībā.")
                        .arg(ofEntry);
    if (refused > ofEntry + pending)
        text += ofEntry + pending > 0
                        ? QStringLiteral("\nPārējās atteiktās rindas palika sarakstā: tās "
                                         "var labot un saglabāt vēlreiz.")
                        : QStringLiteral("\nAtteiktās rindas palika sarakstā: tās var labot "
                                         "un saglabāt vēlreiz.");
    return text;
}

SaveResult saveStatementList(core::TMainFormDati &session,
                             const std::vector<ImportLine> &lines,
                             const std::function<void(int saved, int total)> &progress,
                             const std::function<void()> &onWait,
                             const std::vector<StatementLine> &removed)
{
    constexpr int LinesPerCommit = 1000;
    const std::size_t total = lines.size();
    SaveResult result;
    result.lines.assign(total, LineResult::Refused);
    // A reason that holds for every line is said once, before anything is written.
    if (total > 0 && std::all_of(lines.begin(), lines.end(), [](const ImportLine &l) {
            return l.type <= 0;
        })) {
        platform::dialogs().message(noPaymentTypeMessage());
        result.stopped = true;
        return result;
    }
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    LineWriter writer(session);
    // The lines saved since the last commit: lost with the transaction.
    std::vector<std::size_t> unsettled;
    int uncommitted = 0;
    const auto commitDone = [&] {
        if (tran.active())
            tran.commitRetaining();
        unsettled.clear();
        uncommitted = 0;
    };
    StatementSave save(session, writer, commitDone);

    // Each line's identity, and its key at its place among the lines alike before it.
    std::vector<QString> identities(total), keys(total);
    std::vector<int> places(total);
    {
        QHash<QString, int> seen;
        for (std::size_t i = 0; i < total; ++i) {
            identities[i] = lineIdentity(lines[i].line);
            places[i] = ++seen[identities[i]];
            keys[i] = lineKey(identities[i], places[i]);
        }
    }

    // Asked and said before anything is written, so no dialog waits while lines are held. A line
    // of a locked day, or of an amount no bank books, is refused before it is compared.
    std::vector<bool> excluded(total, false);
    QMap<QDate, int> lockedDays;
    std::vector<LineFailure> badAmounts;
    QDate first, last;
    for (std::size_t i = 0; i < total; ++i) {
        const StatementLine &l = lines[i].line;
        // An entry refused for having no day of its own is named for it, not for a day.
        if ((l.datums.isValid() || l.refusal.isEmpty()) && !writer.dayOpen(l.datums)) {
            excluded[i] = true;
            ++lockedDays[l.datums];
            ++result.lockedLines;
        } else if (const QString refusal = lineRefusal(l); !refusal.isEmpty()) {
            excluded[i] = true;
            badAmounts.push_back({i,
                                  refusal + QStringLiteral(", nekas nav saglabāts"),
                                  !l.refusal.isEmpty(),
                                  !l.refusal.isEmpty() && l.pending});
        } else if (l.datums.isValid()) {
            first = !first.isValid() || l.datums < first ? l.datums : first;
            last = !last.isValid() || l.datums > last ? l.datums : last;
        }
    }
    // The lines of one day are paired and written by one workstation at a time, so that a line
    // another one enters meanwhile, under a key of its own (a notification's, a statement's), is
    // seen. The claim goes while a dialog waits: what was asked is then paired again.
    const QStringList days = claimedDays(lines, excluded);
    std::optional<core::ImportClaim> claim;
    claim.emplace(session, days, ClaimWaitSeconds, onWait);
    std::optional<EnteredLines> entered;
    entered.emplace(tran, first, last);
    // The lines the office removed from the list still stand for their transfers: paired first,
    // so that what was entered answers for them rather than for a line the office kept; never
    // written.
    std::vector<ImportLine> pairing;
    std::vector<QString> pairingKeys;
    std::vector<bool> pairingExcluded;
    {
        QHash<QString, int> seen;
        for (std::size_t i = 0; i < total; ++i)
            seen[identities[i]] = places[i];
        for (const StatementLine &l : removed) {
            if (!l.entry.read || !lineRefusal(l).isEmpty())
                continue;
            const QString identity = lineIdentity(l);
            pairing.push_back({l, 0});
            pairingKeys.push_back(lineKey(identity, ++seen[identity]));
        }
    }
    const std::size_t removedCount = pairing.size();
    if (removedCount > 0) {
        pairing.insert(pairing.end(), lines.begin(), lines.end());
        pairingKeys.insert(pairingKeys.end(), keys.begin(), keys.end());
        pairingExcluded.assign(removedCount, false);
        pairingExcluded.insert(pairingExcluded.end(), excluded.begin(), excluded.end());
    }
    const auto pairLines = [&] {
        if (removedCount == 0)
            return entered->pair(lines, keys, excluded);
        const std::vector<Match> all = entered->pair(pairing, pairingKeys, pairingExcluded);
        return std::vector<Match>(all.begin() + std::ptrdiff_t(removedCount), all.end());
    };
    std::vector<Match> matches = pairLines();
    // Whether the answers enter a line: as it was found, until it is asked about.
    std::vector<bool> enters(total, true);
    for (std::size_t i = 0; i < total; ++i)
        enters[i] = matches[i].kind == Entered::No;
    // Lines found otherwise after the questions than when they were asked about.
    std::vector<Settle> settles(total, Settle::AsFound);
    if (!lockedDays.isEmpty() || std::any_of(matches.begin(), matches.end(), [](const Match &m) {
            return m.kind != Entered::No;
        })) {
        const QHash<std::size_t, PartlyText> partly
                = describePartly(tran, lines, matches, *entered);
        claim.reset();
        if (!lockedDays.isEmpty())
            showLockedDays(lockedDays);
        const bool again = askKind(Entered::Yes, lines, matches, partly);
        const bool complete = askKind(Entered::Partly, lines, matches, partly);
        const bool possiblyNew = askKind(Entered::LookAlike, lines, matches, partly);
        for (std::size_t i = 0; i < total; ++i) {
            const Entered kind = matches[i].kind;
            enters[i] = kind == Entered::No || (kind == Entered::Yes && again)
                        || (kind == Entered::Partly && complete)
                        || ((kind == Entered::LookAlike || kind == Entered::Unrecorded)
                            && possiblyNew);
        }
        // Another workstation has entered or deleted lines meanwhile: a line found no longer is
        // settled as it was answered; one it entered as this very line is written nowhere; one
        // that has become alike to what it entered is asked about like any other, and the lines
        // are paired again after the answer.
        constexpr int MaxRounds = 5;
        for (int round = 1;; ++round) {
            claim.emplace(session, days, ClaimWaitSeconds, onWait);
            entered.emplace(tran, first, last);
            std::vector<Match> now = pairLines();
            std::vector<Match> alike(total);
            for (std::size_t i = 0; i < total; ++i)
                if (!excluded[i] && now[i].kind != matches[i].kind && enters[i]
                    && (now[i].kind == Entered::LookAlike || now[i].kind == Entered::Unrecorded))
                    alike[i] = now[i];
            if (round < MaxRounds && std::any_of(alike.begin(), alike.end(), [](const Match &m) {
                    return m.kind != Entered::No;
                })) {
                claim.reset();
                const bool yes = askKind(Entered::LookAlike, lines, alike, {});
                for (std::size_t i = 0; i < total; ++i)
                    if (alike[i].kind != Entered::No) {
                        matches[i] = alike[i];
                        enters[i] = yes;
                    }
                continue;
            }
            for (std::size_t i = 0; i < total; ++i) {
                if (excluded[i] || now[i].kind == matches[i].kind)
                    continue;
                if (now[i].kind == Entered::No)
                    settles[i] = enters[i] ? Settle::Enter : Settle::Leave;
                else
                    settles[i] = enters[i] ? Settle::Elsewhere : Settle::Leave;
            }
            matches = std::move(now);
            break;
        }
    }
    // A line entered anew takes the first key of its identity that no line has: a deliberate
    // duplicate is an entry of its own, and two workstations doing the same take the same key.
    QSet<QString> taken;
    const auto freeKey = [&](std::size_t i) {
        QString key = keys[i];
        for (int place = places[i]; entered->has(key) || taken.contains(key);)
            key = lineKey(identities[i], ++place);
        taken.insert(key);
        return key;
    };

    std::vector<QString> chosen(total); // the key a line entered anew takes, once
    int saved = 0;
    auto failure = badAmounts.begin();
    // Settles line i; false when another workstation holds its rows and it is left for later.
    // A unit that could not even be taken back has lost the transaction's work: `lost`.
    bool lost = false;
    const auto settle = [&](std::size_t i, bool wait) {
        const ImportLine &item = lines[i];
        const StatementLine &l = item.line;
        if (uncommitted >= LinesPerCommit)
            commitDone();
        tran.startIfNeeded();
        const Match &match = matches[i];
        const Entered kind = settles[i] == Settle::Enter ? Entered::No : match.kind;
        const bool enter
                = !excluded[i]
                  && (settles[i] == Settle::AsFound ? enters[i] : settles[i] == Settle::Enter);
        // The row a line of another file was found to be, kept with it when the line is left; a
        // look-alike is not found to be it.
        const EnteredRow *found
                = settles[i] == Settle::AsFound && match.row >= 0 && !match.own
                                  && (kind == Entered::Yes || kind == Entered::Partly)
                          ? &entered->row(match.row)
                          : nullptr;
        if (failure != badAmounts.end() && failure->line == i) {
            result.failures.push_back(*failure++);
        } else if (settles[i] == Settle::Elsewhere) {
            result.lines[i] = LineResult::EnteredElsewhere;
        } else if (!enter) {
            // The account is learnt whatever the answer; a line written learns it once it
            // is claimed, so that a workstation that finds it taken changes nothing.
            const std::optional<int> learnt = save.learnSkipped(l, found, keys[i], wait);
            if (!learnt)
                return false;
            uncommitted += *learnt;
            if (!excluded[i])
                result.lines[i] = LineResult::Skipped;
        } else {
            try {
                if (item.type <= 0)
                    throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
                if (kind != Entered::Partly && chosen[i].isEmpty())
                    chosen[i] = freeKey(i);
                const std::optional<LineResult> done
                        = kind == Entered::Partly ? save.completePartly(
                                  item, entered->row(match.row), found ? &keys[i] : nullptr, wait)
                                                  : save.enterNew(item, chosen[i], wait);
                if (!done)
                    return false;
                result.lines[i] = *done;
                if (*done == LineResult::Saved) {
                    ++saved;
                    ++uncommitted;
                    unsettled.push_back(i);
                }
            } catch (const std::exception &e) {
                // The line's own unit has taken it back; the save goes on and names it at the
                // end.
                result.failures.push_back({i, platform::errorMessage(e).simplified()});
                if (!tran.active()) {
                    for (std::size_t k : unsettled) {
                        result.lines[k] = LineResult::Refused;
                        result.failures.push_back(
                                {k, QStringLiteral("atcelta kopā ar neizdevušos rindu")});
                        --saved;
                    }
                    unsettled.clear();
                    lost = true;
                }
            }
        }
        if (progress)
            progress(saved, int(total));
        return true;
    };
    try {
        // The lines another workstation holds are settled once the rest is: by then it has
        // mostly committed them.
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < total && !lost; ++i)
            if (!settle(i, false))
                held.push_back(i);
        for (std::size_t i : held)
            if (!lost)
                settle(i, true);
    } catch (const std::exception &) {
        // A failed statement undid only itself: what was written before stays.
        commitDone();
        throw;
    }
    std::stable_sort(result.failures.begin(),
                     result.failures.end(),
                     [](const LineFailure &x, const LineFailure &y) { return x.line < y.line; });
    if (!lost)
        commitDone();
    claim.reset();
    // A line writes its own row, a payment and the payment's invoice rows.
    core::refreshAfterWrite(
            session, 3 * saved, {"O_IZRAKSTA_RINDAS", "O_APMAKS_HD", "O_APMAKS_DT"});
    return result;
}

AccountsReadHook setAccountsReadHook(AccountsReadHook hook)
{
    return std::exchange(accountsReadHook(), std::move(hook));
}

} // namespace payments::statements
