#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "core/ui/numberfield.h"
#include "payments/received/paymentrules.h"
#include "payments/statements/lineidentity.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "reference/clients/clientextras.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace payments::statements {

namespace {

// What the database holds of a statement line.
enum class Entered {
    No,
    Yes,      // the payments carrying its identity, as many as it was written as
    Partly,   // some of them: one was deleted since
    Possibly, // none, but payments written before lines were recorded resemble it
};

// The text before the first "|" as a key, 0 when it is none.
int firstKey(const QString &list)
{
    bool ok = false;
    const int key = list.section(QLatin1Char('|'), 0, 0).trimmed().toInt(&ok);
    return ok ? key : 0;
}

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
                              "PARPALIKUMS, ISAPMAKSVEIDS, IZRAKSTA_RINDA, IZRAKSTA_DALAS) "
                              "VALUES (:ISKLIENTS, :SUMMA, :NUMURS, :DATUMS, 0, "
                              ":ISAPMAKSVEIDS, :IZRAKSTA_RINDA, :IZRAKSTA_DALAS) "
                              "RETURNING ISN"))
        , m_headerSums(m_tran,
                       "UPDATE O_APMAKS_HD SET SUMMA=:SUMMA, "
                       "PARPALIKUMS=:PARPALIKUMS WHERE ISN=:ISN")
    {}

    // False when the day is locked (nothing written).
    bool write(const StatementPayment &line, bool commitRetaining);
    bool dayOpen(const QDate &date);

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

bool LineWriter::write(const StatementPayment &line, bool commitRetaining)
{
    if (!dayOpen(line.date))
        return false;
    if (line.type <= 0)
        throw platform::Error(QStringLiteral("Nav izvēlēts apmaksas veids !!!"));
    requireMoneyAmount(line.amount);
    m_tran.startIfNeeded();
    fb::ChangeUnit unit(m_tran);
    const PaymentStamp stamp{line.date, line.number, line.type};
    const QDateTime day(line.date, QTime(0, 0));
    // The invoices and their clients first: each header records how many the line was written
    // as, so that one deleted later leaves the line known as partly entered.
    struct Part
    {
        int key = 0;
        int client = 0;
    };
    std::vector<Part> parts;
    int headers = 0;
    QString list = line.invoices;
    do {
        const int cut = list.indexOf(QLatin1Char('|'));
        Part part{firstKey(list), 0};
        // A list without a final "|": its tail is the last key.
        list = cut < 0 ? QString() : list.mid(cut + 1);
        if (part.key > 0) {
            m_client.setParam(QStringLiteral("ISN"), part.key);
            m_client.open();
            part.client = m_client.eof() ? 0 : m_client.field(0).asInt();
            m_client.close();
        }
        if (parts.empty() || parts.back().client == 0 || parts.back().client != part.client)
            ++headers;
        parts.push_back(part);
    } while (!list.isEmpty());

    double rest = line.amount;
    int headerClient = 0;
    int header = 0;
    double allocated = 0;
    for (const Part &p : parts) {
        const int key = p.key;
        const int invoiceClient = p.client;
        if (headerClient == 0 || headerClient != invoiceClient) {
            // A header's sum is what was allocated to it; only the last keeps the rest.
            if (header != 0)
                closeHeader(header, allocated, 0);
            headerClient = invoiceClient;
            const int payer = invoiceClient != 0 ? invoiceClient : firstKey(line.clients);
            if (payer <= 0)
                throw platform::Error(QStringLiteral("Nav izvēlēts klients !!!"));
            m_addHeader.exec({{QStringLiteral("ISKLIENTS"), payer},
                              {QStringLiteral("SUMMA"), rest},
                              {QStringLiteral("NUMURS"), line.number.left(20)},
                              {QStringLiteral("DATUMS"), day},
                              {QStringLiteral("ISAPMAKSVEIDS"), line.type},
                              {QStringLiteral("IZRAKSTA_RINDA"),
                               line.identity.isEmpty() ? QStringLiteral("") : line.identity},
                              {QStringLiteral("IZRAKSTA_DALAS"), headers}});
            header = m_addHeader.field(0).asInt();
            m_log.write(QStringLiteral("J"),
                        line.number,
                        QStringLiteral("O_APMAKS"),
                        QString(),
                        header,
                        day);
            allocated = 0;
        }
        if (key > 0) {
            const double part = m_rules.PayInvoicePart(key, header, rest, stamp);
            rest -= part;
            allocated += part;
        }
    }
    closeHeader(header, allocated, rest);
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
    UnrecordedLines(fb::Transaction &tran, const std::vector<ImportLine> &lines)
    {
        QDate first, last;
        for (const ImportLine &item : lines) {
            const QDate d = item.line.datums;
            if (!d.isValid())
                continue;
            if (!first.isValid() || d < first)
                first = d;
            if (!last.isValid() || d > last)
                last = d;
        }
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

// Whether a line was entered: by the payments that carry its identity (as many as it was
// written as, or fewer when one was deleted since), else whether payments written before lines
// were recorded resemble it. Payments typed by hand carry none and never count.
class EnteredLines
{
public:
    EnteredLines(fb::Transaction &tran, const std::vector<ImportLine> &lines)
        : m_unrecorded(tran, lines)
        , m_recorded(tran,
                     fb::Sql("SELECT COUNT(*), MAX(IZRAKSTA_DALAS) FROM O_APMAKS_HD WHERE "
                             "IZRAKSTA_RINDA=:IZRAKSTA_RINDA"))
    {}

    Entered of(const StatementLine &line, const QString &identity)
    {
        m_recorded.setParam(QStringLiteral("IZRAKSTA_RINDA"), identity);
        m_recorded.open();
        const int found = m_recorded.field(0).asInt();
        const int written = m_recorded.field(1).asInt();
        m_recorded.close();
        if (found > 0)
            return found >= written ? Entered::Yes : Entered::Partly;
        return m_unrecorded.take(line) ? Entered::Possibly : Entered::No;
    }

private:
    UnrecordedLines m_unrecorded;
    fb::Query m_recorded;
};

void showLockedDays(const QMap<QDate, int> &locked)
{
    QString text = QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!");
    for (auto it = locked.cbegin(); it != locked.cend(); ++it)
        text += QLatin1Char('\n') + dayText(it.key())
                + QStringLiteral(" (rindu skaits: %1)").arg(it.value());
    platform::dialogs().message(text);
}

// One question for every line entered, partly entered or possibly new, No (skip them all) as
// the default. The lines of each kind are listed under their own heading.
bool askToEnterAgain(const std::vector<ImportLine> &lines, const std::vector<Entered> &entered)
{
    constexpr int Listed = 10;
    const struct
    {
        Entered kind;
        QString heading;
        QString count;
    } kinds[] = {
            {Entered::Yes,
             QStringLiteral("Šāda apmaksa jau ir ievadīta :"),
             QStringLiteral("Jau ievadītas rindas: %1, summa kopā: %2")},
            {Entered::Partly,
             QStringLiteral("Daļēji ievadīta (kāda no tās apmaksām kopš tam dzēsta) :"),
             QStringLiteral("Daļēji ievadītas rindas: %1, summa kopā: %2")},
            {Entered::Possibly,
             QStringLiteral("Varbūt jauna (līdzīga apmaksa ievadīta pirms programmas "
                            "atjaunināšanas, kad rindas vēl netika atzīmētas) :"),
             QStringLiteral("Varbūt jaunas rindas: %1, summa kopā: %2")},
    };
    QStringList listed, counts;
    bool onlyEntered = true;
    for (const auto &k : kinds) {
        int count = 0;
        double sum = 0;
        QString text = k.heading;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (entered[i] != k.kind)
                continue;
            if (++count <= Listed)
                text += QLatin1Char('\n') + lineText(lines[i].line);
            sum += lines[i].line.summa;
        }
        if (count == 0)
            continue;
        if (k.kind != Entered::Yes)
            onlyEntered = false;
        if (count > Listed)
            text += QStringLiteral("\n... un vēl %1").arg(count - Listed);
        listed << text;
        counts << k.count.arg(count).arg(core::moneyText(sum));
    }
    QString text
            = listed.join(QLatin1Char('\n')) + QLatin1Char('\n') + counts.join(QLatin1Char('\n'));
    if (!onlyEntered)
        text += QStringLiteral("\n\"Jā\" ievada visas minētās rindas vēlreiz, \"Nē\" tās izlaiž.");
    text += QStringLiteral("\nVai tiešām vēlaties dublēt ?");
    return platform::dialogs().question(text, QString(), platform::DefaultButton::No);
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
    fb::Query client(tran,
                     "SELECT N_KLIENTS.ISN, N_KLIENTS.BANKAS_KONTS, "
                     "N_KLIENTS.PAPILDKONTI FROM N_KLIENTS WHERE "
                     "N_KLIENTS.ISN=:ISKLIENTS");
    fb::Query learn(tran,
                    "UPDATE N_KLIENTS SET PAPILDKONTI=:PAPILDKONTI WHERE "
                    "N_KLIENTS.ISN=:ISKLIENTS");
    LineWriter writer(session);
    std::size_t firstUncommitted = 0; // the lines from here on are lost with the transaction
    int uncommitted = 0;
    const auto commitDone = [&] {
        if (tran.active())
            tran.commitRetaining();
        uncommitted = 0;
    };

    // A line no reader gave is known by the whole line as it stands.
    std::vector<QString> identities(total);
    {
        LineIdentities typed;
        for (std::size_t i = 0; i < total; ++i) {
            const StatementLine &l = lines[i].line;
            identities[i] = !l.identity.isEmpty()
                                    ? l.identity
                                    : typed.byWholeLine(l, l.numurs, l.datums, QString());
        }
    }

    // Asked and said before anything is written, so no dialog waits while lines are held.
    std::vector<bool> locked(total, false);
    std::vector<Entered> entered(total, Entered::No);
    QMap<QDate, int> lockedDays;
    bool anyEntered = false;
    {
        EnteredLines written(tran, lines);
        for (std::size_t i = 0; i < total; ++i) {
            const StatementLine &l = lines[i].line;
            if (!writer.dayOpen(l.datums)) {
                locked[i] = true;
                ++lockedDays[l.datums];
                ++result.lockedLines;
            } else {
                entered[i] = written.of(l, identities[i]);
                anyEntered = anyEntered || entered[i] != Entered::No;
            }
        }
    }
    if (!lockedDays.isEmpty())
        showLockedDays(lockedDays);
    const bool enterAgain = anyEntered && askToEnterAgain(lines, entered);

    int saved = 0;
    try {
        for (std::size_t i = 0; i < total; ++i) {
            const ImportLine &item = lines[i];
            const StatementLine &l = item.line;
            if (uncommitted >= LinesPerCommit) {
                commitDone();
                firstUncommitted = i;
            }
            tran.startIfNeeded();
            const int key = firstKey(l.isKlientLine);
            if (!l.konts.isEmpty() && key > 0) {
                client.setParam(QStringLiteral("ISKLIENTS"), key);
                client.open();
                if (!client.eof() && client.field(0).asInt() >= 1) {
                    const QString own = client.field(1).asString();
                    const QString extra = client.field(2).asString();
                    client.close();
                    if (own != l.konts && !reference::holdsExtraAccount(extra, l.konts)
                        && reference::isStorableExtraAccount(l.konts)) {
                        learn.exec({{QStringLiteral("PAPILDKONTI"),
                                     reference::addExtraAccount(extra, 1, l.konts)},
                                    {QStringLiteral("ISKLIENTS"), key}});
                        ++uncommitted;
                    }
                } else {
                    client.close();
                }
            }
            if (entered[i] != Entered::No && !enterAgain) {
                result.lines[i] = LineResult::Skipped;
            } else if (!locked[i]) {
                try {
                    if (writer.write({l.numurs,
                                      l.isRekini,
                                      item.type,
                                      l.summa,
                                      l.datums,
                                      l.isKlientLine,
                                      identities[i]},
                                     false)) {
                        result.lines[i] = LineResult::Saved;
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
