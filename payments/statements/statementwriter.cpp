#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/lockeddays.h"
#include "core/procs/money.h"
#include "core/session/mainformdati.h"
#include "core/ui/numberfield.h"
#include "payments/received/paymentrules.h"
#include "payments/statements/lineidentity.h"
#include "payments/statements/statementamount.h"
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
#include <utility>

namespace payments::statements {

namespace {

// What the database holds of a statement line.
enum class Entered {
    No,
    Yes,        // the payments it was written as
    Partly,     // some of them: one was deleted since
    LookAlike,  // its references are new, but a line of another file with its account, day,
                // direction, amount and payer's account was entered
    Unrecorded, // payments written before lines were recorded resemble it
};

// The text before the first "|" as a key, 0 when it is none.
int firstKey(const QString &list)
{
    bool ok = false;
    const int key = list.section(QLatin1Char('|'), 0, 0).trimmed().toInt(&ok);
    return ok ? key : 0;
}

qint64 cents(double amount)
{
    return std::llround(amount * 100);
}

// A part a line was written as: one payment header, its client and what it holds (allocated and
// advance).
struct Part
{
    int client = 0;
    double amount = 0;
};

// "client:amount|" for each part, in the order written.
QString partsText(const std::vector<Part> &parts)
{
    QString out;
    for (const Part &p : parts)
        out += QString::number(p.client) + QLatin1Char(':') + QString::number(p.amount, 'f', 2)
               + QLatin1Char('|');
    return out;
}

std::vector<Part> partsOf(const QString &text)
{
    std::vector<Part> parts;
    for (const QString &item : text.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        parts.push_back({item.section(QLatin1Char(':'), 0, 0).toInt(),
                         item.section(QLatin1Char(':'), 1).toDouble()});
    return parts;
}

// A run of consecutive invoices of one client, written as one header. An invoice of no client
// (no key, or one no invoice has) is a run of its own.
struct Run
{
    int client = 0;
    std::vector<int> invoices;
};

// The statements of a save, prepared once for all its lines.
class LineWriter
{
public:
    explicit LineWriter(core::TMainFormDati &session)
        : m_session(session)
        , m_tran(session.CORVANTIS_DB_TRAN)
        , m_rules(session)
        , m_log(session, true)
        , m_client(m_tran, "SELECT ISKLIENTS FROM O_PAVOUT_HD WHERE ISN=:ISN")
        , m_addHeader(m_tran,
                      fb::Sql("INSERT INTO O_APMAKS_HD (ISKLIENTS, SUMMA, NUMURS, DATUMS, "
                              "PARPALIKUMS, ISAPMAKSVEIDS, IZRAKSTA_RINDA, IZRAKSTA_DALAS, "
                              "IZRAKSTA_DALA) VALUES (:ISKLIENTS, :SUMMA, :NUMURS, :DATUMS, 0, "
                              ":ISAPMAKSVEIDS, :IZRAKSTA_RINDA, :IZRAKSTA_DALAS, :IZRAKSTA_DALA) "
                              "RETURNING ISN"))
        , m_headerSums(m_tran,
                       "UPDATE O_APMAKS_HD SET SUMMA=:SUMMA, "
                       "PARPALIKUMS=:PARPALIKUMS WHERE ISN=:ISN")
    {}

    // False when the day is locked (nothing written).
    bool write(const StatementPayment &line, bool commitRetaining);
    bool dayOpen(const QDate &date);
    std::vector<Run> runs(const QString &invoices);
    // Writes each run as a header, numbered by `ordinals` among the `parts` the line is written
    // as; only the last keeps the rest. What each header holds, in order.
    std::vector<Part> writeRuns(const StatementPayment &line,
                                const std::vector<Run> &runs,
                                const std::vector<int> &ordinals,
                                int parts);

private:
    void closeHeader(int header, double allocated, double rest);

    core::TMainFormDati &m_session;
    fb::Transaction &m_tran;
    PaymentRules m_rules;
    core::OperationLog m_log;
    fb::Query m_client;
    fb::Query m_addHeader;
    fb::Query m_headerSums;
    QHash<QDate, bool> m_openDays; // a statement spans a few days
};

bool LineWriter::dayOpen(const QDate &date)
{
    auto it = m_openDays.constFind(date);
    if (it == m_openDays.constEnd())
        it = m_openDays.insert(date, core::IsDayOpen(m_session, date));
    return *it;
}

void LineWriter::closeHeader(int header, double allocated, double rest)
{
    m_headerSums.exec({{QStringLiteral("SUMMA"), allocated},
                       {QStringLiteral("PARPALIKUMS"), rest},
                       {QStringLiteral("ISN"), header}});
}

std::vector<Run> LineWriter::runs(const QString &invoices)
{
    std::vector<Run> out;
    QString list = invoices;
    do {
        const int cut = list.indexOf(QLatin1Char('|'));
        const int key = firstKey(list);
        // A list without a final "|": its tail is the last key.
        list = cut < 0 ? QString() : list.mid(cut + 1);
        int client = 0;
        if (key > 0) {
            m_client.setParam(QStringLiteral("ISN"), key);
            m_client.open();
            client = m_client.eof() ? 0 : m_client.field(0).asInt();
            m_client.close();
        }
        if (out.empty() || out.back().client == 0 || out.back().client != client)
            out.push_back({client, {}});
        out.back().invoices.push_back(key);
    } while (!list.isEmpty());
    return out;
}

std::vector<Part> LineWriter::writeRuns(const StatementPayment &line,
                                        const std::vector<Run> &runs,
                                        const std::vector<int> &ordinals,
                                        int parts)
{
    const PaymentStamp stamp{line.date, line.number, line.type};
    const QDateTime day(line.date, QTime(0, 0));
    std::vector<Part> written;
    double rest = line.amount;
    int header = 0;
    double allocated = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // A header's sum is what was allocated to it; only the last keeps the rest.
        if (header != 0) {
            closeHeader(header, allocated, 0);
            written.back().amount = allocated;
        }
        const int payer = runs[r].client != 0 ? runs[r].client : firstKey(line.clients);
        if (payer <= 0)
            throw platform::Error(QStringLiteral("Nav izvēlēts klients !!!"));
        const int ordinal = r < ordinals.size() ? ordinals[r] : 0;
        m_addHeader.exec(
                {{QStringLiteral("ISKLIENTS"), payer},
                 {QStringLiteral("SUMMA"), rest},
                 {QStringLiteral("NUMURS"), line.number.left(20)},
                 {QStringLiteral("DATUMS"), day},
                 {QStringLiteral("ISAPMAKSVEIDS"), line.type},
                 {QStringLiteral("IZRAKSTA_RINDA"),
                  line.identity.isEmpty() ? QStringLiteral("") : line.identity},
                 {QStringLiteral("IZRAKSTA_DALAS"), parts},
                 {QStringLiteral("IZRAKSTA_DALA"), ordinal > 0 ? QVariant(ordinal) : QVariant()}});
        header = m_addHeader.field(0).asInt();
        m_log.write(QStringLiteral("J"),
                    line.number,
                    QStringLiteral("O_APMAKS"),
                    QString(),
                    header,
                    day);
        allocated = 0;
        written.push_back({payer, 0});
        for (int key : runs[r].invoices) {
            if (key <= 0)
                continue;
            const double part = m_rules.PayInvoicePart(key, header, rest, stamp);
            rest -= part;
            allocated += part;
        }
    }
    closeHeader(header, allocated, rest);
    written.back().amount = allocated + rest;
    return written;
}

bool LineWriter::write(const StatementPayment &line, bool commitRetaining)
{
    if (!dayOpen(line.date))
        return false;
    if (line.type <= 0)
        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
    if (const QString refusal = amountRefusal(line.amount); !refusal.isEmpty())
        throw platform::Error(refusal);
    m_tran.startIfNeeded();
    fb::ChangeUnit unit(m_tran);
    // The invoices and their clients first: each header records how many the line was written
    // as, so that one deleted later leaves the line known as partly entered.
    const std::vector<Run> all = runs(line.invoices);
    std::vector<int> ordinals;
    for (std::size_t r = 0; r < all.size(); ++r)
        ordinals.push_back(line.identity.isEmpty() ? 0 : int(r) + 1);
    writeRuns(line, all, ordinals, int(all.size()));
    unit.commit(commitRetaining);
    return true;
}

void showLockedDay()
{
    platform::dialogs().message(QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!"));
}

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A statement line as the save's messages name it.
QString lineText(const StatementLine &l)
{
    return QStringLiteral("Klients : ") + l.klients + QStringLiteral(" Datums: ")
           + dayText(l.datums) + QStringLiteral(" Numurs: ") + l.numurs + QStringLiteral(" Summa: ")
           + core::moneyText(l.summa);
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

// A line entered before, as the database keeps it (O_IZRAKSTA_RINDAS), with its payments.
struct EnteredRow
{
    QString key;
    QDate day;
    bool described = false; // its bank entry was kept (not so for lines typed in, nor for those
                            // entered before entries were kept: those are known by key only)
    bool debit = false;
    qint64 cents = 0;
    QString account;      // the statement's own
    QString counterparty; // the payer's or payee's
    QStringList references;
    std::vector<Part> parts; // as written; none known for a line entered before parts were kept
    int partCount = 0;
    int version = 0;
    // Its payments there now: the ordinal of each among the parts (0 where none was kept), and
    // what each holds.
    std::vector<std::pair<int, Part>> kept;
    bool paired = false;
};

// What a line of the save is, and the row it was paired with.
struct Match
{
    Entered kind = Entered::No;
    int row = -1;
};

// The lines entered on the days of a save, read once; each line of the save is paired with at
// most one of them, as a reconciliation pairs a statement with the books.
class EnteredLines
{
public:
    EnteredLines(fb::Transaction &tran, const QDate &first, const QDate &last)
        : m_unrecorded(tran, first, last)
    {
        if (!first.isValid())
            return;
        fb::Query rows(tran,
                       "SELECT ATSLEGA, DATUMS, VIRZIENS, SUMMA, KONTS, PRETKONTS, ATSAUCES, "
                       "DALAS, VERSIJA FROM O_IZRAKSTA_RINDAS WHERE DATUMS>=:NO AND "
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
            add(std::move(row));
        }
        fb::Query headers(tran,
                          "SELECT IZRAKSTA_RINDA, IZRAKSTA_DALA, IZRAKSTA_DALAS, ISKLIENTS, "
                          "COALESCE(SUMMA,0)+COALESCE(PARPALIKUMS,0), CAST(DATUMS AS DATE) "
                          "FROM O_APMAKS_HD WHERE DATUMS>=:NO AND DATUMS<:LIDZ AND "
                          "IZRAKSTA_RINDA>''");
        headers.setParams({{QStringLiteral("NO"), QDateTime(first, QTime(0, 0))},
                           {QStringLiteral("LIDZ"), QDateTime(last.addDays(1), QTime(0, 0))}});
        for (const fb::Query &h : headers.rows()) {
            const QString key = h.field(0).asString();
            auto at = m_byKey.constFind(key);
            if (at == m_byKey.constEnd()) {
                EnteredRow row;
                row.key = key;
                row.day = h.field(5).asDate();
                at = add(std::move(row));
            }
            EnteredRow &row = m_rows[std::size_t(*at)];
            if (row.parts.empty())
                row.partCount = std::max(row.partCount, h.field(2).asInt());
            row.kept.push_back({h.field(1).asInt(), {h.field(3).asInt(), h.field(4).asDouble()}});
        }
    }

    bool has(const QString &key) const { return m_byKey.contains(key); }
    EnteredRow &row(int index) { return m_rows[std::size_t(index)]; }

    // Pairs the lines with what was entered: first each line with the row of its own key, then
    // by any of the bank's references it carries, then the lines left with a look-alike of
    // another file, and with payments written before lines were recorded.
    std::vector<Match> pair(const std::vector<ImportLine> &lines,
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
            const QString counterparty = accountKey(l.konts);
            const int index = l.entry.read ? find(l,
                                                  [&](const EnteredRow &row) {
                                                      return row.counterparty == counterparty;
                                                  })
                                           : -1;
            if (index >= 0)
                take(i, index, Entered::LookAlike);
            else if (m_unrecorded.take(l))
                out[i].kind = Entered::Unrecorded;
        }
        for (Match &m : out)
            if (m.kind == Entered::Yes && missing(m_rows[std::size_t(m.row)]) > 0)
                m.kind = Entered::Partly;
        return out;
    }

    // How many of the parts a row was written as have no payment now.
    static int missing(const EnteredRow &row)
    {
        return std::max(0, row.partCount - int(row.kept.size()));
    }

private:
    QHash<QString, int>::const_iterator add(EnteredRow row)
    {
        const int index = int(m_rows.size());
        if (row.described)
            m_byCents.insert(row.cents, index);
        m_rows.push_back(std::move(row));
        return m_byKey.insert(m_rows.back().key, index);
    }

    // An unpaired row of the line's bank entry (its day, direction, amount and account: the same,
    // or not named on one side) that `fits`.
    template<typename Fits>
    int find(const StatementLine &l, Fits fits)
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

    UnrecordedLines m_unrecorded;
    std::vector<EnteredRow> m_rows;
    QHash<QString, int> m_byKey;
    QMultiHash<qint64, int> m_byCents;
};

void showLockedDays(const QMap<QDate, int> &locked)
{
    QString text = QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!");
    for (auto it = locked.cbegin(); it != locked.cend(); ++it)
        text += QLatin1Char('\n') + dayText(it.key())
                + QStringLiteral(" (rindu skaits: %1)").arg(it.value());
    platform::dialogs().message(text);
}

} // namespace

namespace {

// What the question for a partly entered line names: what is kept and what is missing.
struct PartlyText
{
    QString kept, missing;
    double missingSum = 0;
};

// One question for each kind of line found entered, No (skip them) as the default: entering the
// lines of one kind never enters those of another.
bool askKind(Entered kind,
             const std::vector<ImportLine> &lines,
             const std::vector<Match> &matches,
             const QHash<std::size_t, PartlyText> &partly)
{
    constexpr int Listed = 10;
    const auto of = [&](Entered k) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (matches[i].kind == k)
                out.push_back(i);
        return out;
    };
    const auto listed = [&](const QString &heading, const std::vector<std::size_t> &which) {
        QString text = heading;
        int count = 0;
        for (std::size_t i : which) {
            if (++count > Listed)
                break;
            text += QLatin1Char('\n') + lineText(lines[i].line);
            if (partly.contains(i))
                text += QStringLiteral("\n   ievadīts: ") + partly[i].kept
                        + QStringLiteral("; trūkst: ") + partly[i].missing;
        }
        if (which.size() > std::size_t(Listed))
            text += QStringLiteral("\n... un vēl %1").arg(which.size() - Listed);
        return text;
    };
    const auto sum = [&](const std::vector<std::size_t> &which) {
        double total = 0;
        for (std::size_t i : which)
            total += lines[i].line.summa;
        return core::moneyText(total);
    };
    QString text;
    if (kind == Entered::Yes) {
        const auto yes = of(Entered::Yes);
        if (yes.empty())
            return false;
        text = listed(QStringLiteral("Šāda apmaksa jau ir ievadīta :"), yes)
               + QStringLiteral("\nJau ievadītas rindas: %1, summa kopā: %2")
                         .arg(yes.size())
                         .arg(sum(yes))
               + QStringLiteral("\nVai tiešām vēlaties dublēt ?");
    } else if (kind == Entered::Partly) {
        const auto some = of(Entered::Partly);
        if (some.empty())
            return false;
        double missing = 0;
        for (std::size_t i : some)
            missing += partly[i].missingSum;
        text = listed(QStringLiteral("Daļēji ievadīta (kāda no tās apmaksām kopš tam dzēsta) :"),
                      some)
               + QStringLiteral("\nDaļēji ievadītas rindas: %1, summa kopā: %2, trūkst kopā: %3")
                         .arg(some.size())
                         .arg(sum(some))
                         .arg(core::moneyText(missing))
               + QStringLiteral("\n\"Jā\" ievada tikai trūkstošās daļas, \"Nē\" tās izlaiž."
                                "\nVai ievadīt trūkstošās daļas ?");
    } else {
        const auto alike = of(Entered::LookAlike), unrecorded = of(Entered::Unrecorded);
        if (alike.empty() && unrecorded.empty())
            return false;
        QStringList parts;
        if (!alike.empty())
            parts << listed(QStringLiteral("Varbūt jau ievadīta (cita faila rinda ar to pašu "
                                           "kontu, dienu, virzienu, summu un maksātāja kontu, "
                                           "bet citu bankas numuru) :"),
                            alike);
        if (!unrecorded.empty())
            parts << listed(QStringLiteral("Varbūt jauna (līdzīga apmaksa ievadīta pirms "
                                           "programmas atjaunināšanas, kad rindas vēl netika "
                                           "atzīmētas) :"),
                            unrecorded);
        std::vector<std::size_t> both = alike;
        both.insert(both.end(), unrecorded.begin(), unrecorded.end());
        text = parts.join(QLatin1Char('\n'))
               + QStringLiteral("\nVarbūt jaunas rindas: %1, summa kopā: %2")
                         .arg(both.size())
                         .arg(sum(both))
               + QStringLiteral("\n\"Jā\" ievada tās kā jaunas, \"Nē\" tās izlaiž.\nVai tiešām "
                                "vēlaties dublēt ?");
    }
    return platform::dialogs().question(text, QString(), platform::DefaultButton::No);
}

// The lines of a save, each claimed in the database before anything of it is written: a line is
// entered once, whichever workstation writes it first.
class StatementSave
{
public:
    StatementSave(core::TMainFormDati &session, LineWriter &writer)
        : m_tran(session.CORVANTIS_DB_TRAN)
        , m_writer(writer)
        , m_client(m_tran,
                   "SELECT N_KLIENTS.ISN, N_KLIENTS.BANKAS_KONTS, "
                   "N_KLIENTS.PAPILDKONTI FROM N_KLIENTS WHERE "
                   "N_KLIENTS.ISN=:ISKLIENTS")
        , m_learn(m_tran,
                  "UPDATE N_KLIENTS SET PAPILDKONTI=:PAPILDKONTI WHERE "
                  "N_KLIENTS.ISN=:ISKLIENTS")
        , m_claim(m_tran,
                  "INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS, VIRZIENS, SUMMA, KONTS, "
                  "PRETKONTS, ATSAUCES) VALUES (:ATSLEGA, :DATUMS, :VIRZIENS, :SUMMA, :KONTS, "
                  ":PRETKONTS, :ATSAUCES)")
        , m_parts(m_tran, "UPDATE O_IZRAKSTA_RINDAS SET DALAS=:DALAS WHERE ATSLEGA=:ATSLEGA")
        , m_reclaim(m_tran,
                    "UPDATE O_IZRAKSTA_RINDAS SET VERSIJA=VERSIJA+1 WHERE ATSLEGA=:ATSLEGA AND "
                    "VERSIJA=:VERSIJA")
        , m_entered(m_tran, "SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS WHERE ATSLEGA=:ATSLEGA")
    {}

    // The line's account added to its client's extra accounts (of the placeholder bank), unless
    // the client has it. Counts the rows changed.
    int learnAccount(const StatementLine &l)
    {
        const int key = firstKey(l.isKlientLine);
        if (l.konts.isEmpty() || key <= 0)
            return 0;
        m_client.setParam(QStringLiteral("ISKLIENTS"), key);
        m_client.open();
        if (m_client.eof() || m_client.field(0).asInt() < 1) {
            m_client.close();
            return 0;
        }
        const QString own = m_client.field(1).asString();
        const QString extra = m_client.field(2).asString();
        m_client.close();
        if (own == l.konts || reference::holdsExtraAccount(extra, l.konts)
            || !reference::isStorableExtraAccount(l.konts))
            return 0;
        m_learn.exec(
                {{QStringLiteral("PAPILDKONTI"), reference::addExtraAccount(extra, 1, l.konts)},
                 {QStringLiteral("ISKLIENTS"), key}});
        return 1;
    }

    // A line entered anew under `key`: its row first, then its payments. EnteredElsewhere when
    // another workstation entered it first; Refused for a locked day.
    LineResult enterNew(const ImportLine &item, const QString &key)
    {
        const StatementLine &l = item.line;
        return claimed(
                [&] {
                    const BankEntry &e = l.entry;
                    m_claim.exec({{QStringLiteral("ATSLEGA"), key},
                                  {QStringLiteral("DATUMS"), l.datums},
                                  {QStringLiteral("VIRZIENS"),
                                   !e.read ? QVariant()
                                           : QVariant(e.debit ? QStringLiteral("D")
                                                              : QStringLiteral("C"))},
                                  {QStringLiteral("SUMMA"), l.summa},
                                  {QStringLiteral("KONTS"), e.account},
                                  {QStringLiteral("PRETKONTS"), accountKey(l.konts)},
                                  {QStringLiteral("ATSAUCES"),
                                   bankReferences(e).join(QLatin1Char('\n'))}});
                    learnAccount(l);
                    const StatementPayment payment = paymentOf(item, key, l.summa);
                    const std::vector<Run> runs = m_writer.runs(l.isRekini);
                    std::vector<int> ordinals;
                    for (std::size_t r = 0; r < runs.size(); ++r)
                        ordinals.push_back(int(r) + 1);
                    const std::vector<Part> parts
                            = m_writer.writeRuns(payment, runs, ordinals, int(runs.size()));
                    m_parts.exec({{QStringLiteral("DALAS"), partsText(parts)},
                                  {QStringLiteral("ATSLEGA"), key}});
                    return true;
                },
                key);
    }

    // The missing parts of a partly entered line, each for its own client and amount, paying
    // that client's invoices of the line; what its kept payments hold is not written again.
    LineResult completePartly(const ImportLine &item, const EnteredRow &row)
    {
        const StatementLine &l = item.line;
        return claimed(
                [&] {
                    m_reclaim.exec({{QStringLiteral("ATSLEGA"), row.key},
                                    {QStringLiteral("VERSIJA"), row.version}});
                    if (m_reclaim.rowsAffected() == 0)
                        return false;
                    learnAccount(l);
                    const std::vector<Run> runs = m_writer.runs(l.isRekini);
                    for (const auto &[ordinal, part] : missingParts(l, row)) {
                        if (part.amount < 0.005)
                            continue; // what is kept holds the whole line already
                        // The run it was written for, when the line's invoices are as they were;
                        // otherwise every invoice of the line of that client.
                        Run run{part.client, {}};
                        if (ordinal > 0 && runs.size() == std::size_t(row.partCount)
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
                QString());
    }

    // The parts of a partly entered line that have no payment, by their ordinal (0: a line
    // entered before parts were kept, whose missing amount goes to its first candidate).
    static std::vector<std::pair<int, Part>> missingParts(const StatementLine &l,
                                                          const EnteredRow &row)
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
        out.push_back({0, {firstKey(l.isKlientLine), l.summa - kept}});
        return out;
    }

private:
    StatementPayment paymentOf(const ImportLine &item, const QString &key, double amount) const
    {
        const StatementLine &l = item.line;
        return {l.numurs, l.isRekini, item.type, amount, l.datums, l.isKlientLine, key};
    }

    // Runs `write` (false: the line is no longer what was asked about) as the line's own unit.
    // A row of `key` that another workstation writes at this moment is waited for: once it is
    // committed the line is entered there; if it is taken back, this one is written.
    template<typename Write>
    LineResult claimed(Write write, const QString &key)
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
                if (duplicate && enteredCommitted(key))
                    return LineResult::EnteredElsewhere;
                if ((!duplicate && !e.lockConflict()) || waited.elapsed() > MaxWaitMs)
                    throw;
            }
            QThread::msleep(pause);
        }
    }

    bool enteredCommitted(const QString &key)
    {
        m_entered.setParam(QStringLiteral("ATSLEGA"), key);
        return m_entered.scalar().toInt() > 0;
    }

    static constexpr qint64 MaxWaitMs = 60000;

    fb::Transaction &m_tran;
    LineWriter &m_writer;
    fb::Query m_client;
    fb::Query m_learn;
    fb::Query m_claim;
    fb::Query m_parts;
    fb::Query m_reclaim;
    fb::Query m_entered;
};

// The question's text for a partly entered line: its kept and missing parts, clients by name.
QHash<std::size_t, PartlyText> describePartly(fb::Transaction &tran,
                                              const std::vector<ImportLine> &lines,
                                              const std::vector<Match> &matches,
                                              EnteredLines &entered)
{
    QHash<std::size_t, PartlyText> out;
    fb::Query name(tran, "SELECT GNOS FROM N_KLIENTS WHERE ISN=:ISN");
    QHash<int, QString> names;
    const auto partText = [&](const Part &p) {
        auto it = names.constFind(p.client);
        if (it == names.constEnd()) {
            name.setParam(QStringLiteral("ISN"), p.client);
            it = names.insert(p.client, name.scalar().toString());
        }
        return (it->isEmpty() ? QString() : *it + QLatin1Char(' ')) + core::moneyText(p.amount);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (matches[i].kind != Entered::Partly)
            continue;
        const EnteredRow &row = entered.row(matches[i].row);
        PartlyText text;
        QStringList kept, missing;
        for (const auto &k : row.kept)
            kept << partText(k.second);
        for (const auto &m : StatementSave::missingParts(lines[i].line, row)) {
            missing << partText(m.second);
            text.missingSum += m.second.amount;
        }
        text.kept = kept.join(QStringLiteral(", "));
        text.missing = missing.join(QStringLiteral(", "));
        out.insert(i, text);
    }
    return out;
}

} // namespace

bool WriteStatementPayment(core::TMainFormDati &session, const StatementPayment &line)
{
    LineWriter writer(session);
    return writer.write(line, true);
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
    if (refused > 0)
        text += QStringLiteral("\nAtteiktās rindas palika sarakstā: tās var labot un saglabāt "
                               "vēlreiz.");
    return text;
}

SaveResult saveStatementList(core::TMainFormDati &session,
                             const std::vector<ImportLine> &lines,
                             const std::function<void(int saved, int total)> &progress)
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
    StatementSave save(session, writer);
    std::size_t firstUncommitted = 0; // the lines from here on are lost with the transaction
    int uncommitted = 0;
    const auto commitDone = [&] {
        if (tran.active())
            tran.commitRetaining();
        uncommitted = 0;
    };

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
        if (!writer.dayOpen(l.datums)) {
            excluded[i] = true;
            ++lockedDays[l.datums];
            ++result.lockedLines;
        } else if (const QString refusal = lineRefusal(l); !refusal.isEmpty()) {
            excluded[i] = true;
            badAmounts.push_back({i, refusal + QStringLiteral(", nekas nav saglabāts")});
        } else if (l.datums.isValid()) {
            first = !first.isValid() || l.datums < first ? l.datums : first;
            last = !last.isValid() || l.datums > last ? l.datums : last;
        }
    }
    EnteredLines entered(tran, first, last);
    const std::vector<Match> matches = entered.pair(lines, keys, excluded);
    const QHash<std::size_t, PartlyText> partly = describePartly(tran, lines, matches, entered);
    if (!lockedDays.isEmpty())
        showLockedDays(lockedDays);
    const bool again = askKind(Entered::Yes, lines, matches, partly);
    const bool complete = askKind(Entered::Partly, lines, matches, partly);
    const bool possiblyNew = askKind(Entered::LookAlike, lines, matches, partly);
    // A line entered anew takes the first key of its identity that no line has: a deliberate
    // duplicate is an entry of its own, and two workstations doing the same take the same key.
    QSet<QString> taken;
    const auto freeKey = [&](std::size_t i) {
        QString key = keys[i];
        for (int place = places[i]; entered.has(key) || taken.contains(key);)
            key = lineKey(identities[i], ++place);
        taken.insert(key);
        return key;
    };

    int saved = 0;
    auto failure = badAmounts.begin();
    try {
        for (std::size_t i = 0; i < total; ++i) {
            const ImportLine &item = lines[i];
            const StatementLine &l = item.line;
            if (uncommitted >= LinesPerCommit) {
                commitDone();
                firstUncommitted = i;
            }
            tran.startIfNeeded();
            const Entered kind = matches[i].kind;
            const bool enter = !excluded[i]
                               && (kind == Entered::No || (kind == Entered::Yes && again)
                                   || (kind == Entered::Partly && complete)
                                   || ((kind == Entered::LookAlike || kind == Entered::Unrecorded)
                                       && possiblyNew));
            if (failure != badAmounts.end() && failure->line == i) {
                result.failures.push_back(*failure++);
            } else if (!enter) {
                // The account is learnt whatever the answer; a line written learns it once it
                // is claimed, so that a workstation that finds it taken changes nothing.
                uncommitted += save.learnAccount(l);
                if (!excluded[i])
                    result.lines[i] = LineResult::Skipped;
            } else {
                try {
                    if (item.type <= 0)
                        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
                    const LineResult done
                            = kind == Entered::Partly
                                      ? save.completePartly(item, entered.row(matches[i].row))
                                      : save.enterNew(item, freeKey(i));
                    result.lines[i] = done;
                    if (done == LineResult::Saved) {
                        ++saved;
                        ++uncommitted;
                    }
                } catch (const std::exception &e) {
                    // The line's own unit has taken it back; the save goes on and names it at
                    // the end. A unit that could not even be taken back has lost the
                    // transaction's work: those lines are not saved, and the save stops there.
                    result.failures.push_back({i, platform::errorMessage(e).simplified()});
                    if (!tran.active()) {
                        for (std::size_t k = firstUncommitted; k < i; ++k)
                            if (result.lines[k] == LineResult::Saved) {
                                result.lines[k] = LineResult::Refused;
                                result.failures.push_back(
                                        {k, QStringLiteral("atcelta kopā ar neizdevušos rindu")});
                                --saved;
                            }
                        std::sort(result.failures.begin(),
                                  result.failures.end(),
                                  [](const LineFailure &x, const LineFailure &y) {
                                      return x.line < y.line;
                                  });
                        return result;
                    }
                }
            }
            if (progress)
                progress(saved, int(total));
        }
    } catch (const std::exception &) {
        // A failed statement undid only itself: what was written before stays.
        commitDone();
        throw;
    }
    commitDone();
    return result;
}

} // namespace payments::statements
