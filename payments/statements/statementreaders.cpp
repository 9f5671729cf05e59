#include "payments/statements/statementreaders.h"

#include "core/procs/dates.h"
#include "core/procs/money.h"
#include "payments/statements/lineidentity.h"
#include "payments/statements/statementamount.h"
#include "platform/xmllimits.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace payments::statements {

namespace {

// The widths of the import list's columns.
constexpr int NumursWidth = 20;
constexpr int KontsWidth = 30;
constexpr int KlientsWidth = 100;
constexpr int PamatsWidth = 200;
constexpr int RegnrWidth = 30;

// A name or purpose in one Unicode form, so that a payer written composed in one file and
// decomposed in another is one payer. Text without combining marks is already composed.
QString composed(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    return text;
}

QString reference(const QString &text)
{
    return (text.size() > 10 ? text.right(10) : text).left(NumursWidth);
}

// An amount beyond what the office can mean; walk() refuses the file naming its line.
struct AmountOutOfRange
{
    QString text;
};

void checkAmount(const QString &text)
{
    if (core::isOutOfRangeNumber(text))
        throw AmountOutOfRange{text.trimmed().left(40)};
}

// A point is the decimal separator whatever the machine's settings; no number reads as 0.
double amount(const QString &text)
{
    // Plain amounts ("1234.50", "-7") are read straight from their digits: the general parse
    // costs more than the rest of a statement line. Whatever else goes through it.
    if (text.size() <= 32) {
        char digits[32];
        qsizetype n = 0;
        bool plain = !text.isEmpty();
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (!((u >= '0' && u <= '9') || u == '.' || (u == '-' && n == 0))) {
                plain = false;
                break;
            }
            digits[n++] = char(u);
        }
        double value = 0;
        if (plain) {
            const auto [end, error] = std::from_chars(digits, digits + n, value);
            if (error == std::errc() && end == digits + n) {
                if (!core::isMoneyAmount(value))
                    throw AmountOutOfRange{text.left(40)};
                return value;
            }
        }
    }
    checkAmount(text);
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Why an entry (or a transaction of it, `whose`) that writes its amount twice is refused: which
// of them the bank booked cannot be told.
QString twoAmounts(const QString &whose, const QStringList &amounts)
{
    return whose
           + QStringLiteral("ir divas summas (%1 un %2)")
                     .arg(amounts.value(0).left(40), amounts.value(1).left(40));
}

// An entry the file gives no day of its own.
QString noDay(const QString &reference)
{
    return entryRefusal(reference, QStringLiteral("nav ne grāmatošanas, ne valutēšanas datuma"));
}

// What a bank writes where a reference is required and none was given.
bool isPlaceholderReference(const QString &text)
{
    static const QStringList placeholders{QStringLiteral("NOTPROVIDED"),
                                          QStringLiteral("NOTAVAILABLE"),
                                          QStringLiteral("NONREF"),
                                          QStringLiteral("NONE")};
    const QString plain = accountKey(text);
    return plain.isEmpty() || placeholders.contains(plain);
}

// An amount as read: what the line shows and, when it is no amount a bank books, what the file
// wrote, which the line is refused with.
struct Amount
{
    double value = 0;
    qint64 cents = 0; // 0 when it is no bookable amount
    std::optional<QString> text;
    QString currency; // other than the euro; empty for the euro or none written
};

Amount readAmount(const QString &text, const QString &currency = {})
{
    if (const auto cents = bookableCents(text))
        return {double(*cents) / 100, *cents, std::nullopt, currency};
    return {amount(text), 0, text, currency};
}

BankEntry bankEntry(const QString &account,
                    const QDate &day,
                    bool debit,
                    const QString &reference,
                    const QString &other)
{
    BankEntry e;
    e.read = true;
    e.account = account;
    e.day = day;
    e.debit = debit;
    e.reference = reference;
    e.other = other;
    return e;
}

bool takes(Direction choice, bool debit)
{
    switch (choice) {
    case Direction::Incoming:
        return !debit;
    case Direction::Outgoing:
        return debit;
    case Direction::Both:
        return true;
    case Direction::BothAndFees:
        return false;
    }
    return false;
}

// Walks the XML element by element under the shared limits, keeping the path of the open
// elements and the text of the element that just ended. Element names are compared as small
// numbers: a reader asks for the number of each name it looks for before the walk.
class Walker
{
public:
    // The number of a name no reader asked for once the table is full (only a hostile file has
    // that many different names).
    static constexpr int Other = -1;

    Walker(const QByteArray &bytes, const QString &path)
        : m_xml(bytes)
        , m_path(path)
    {
        if (bytes.size() > platform::xml::MaxPartBytes)
            fail(platform::xml::tooLargeReason(platform::xml::MaxPartBytes));
    }

    enum class Step { Start, End, Done };

    // The number of an element name.
    int id(QStringView name)
    {
        // Open addressing over twice as many slots as names: a probe or two per element.
        for (std::size_t slot = qHash(name) % m_slots.size();; slot = (slot + 1) % m_slots.size()) {
            const int at = m_slots[slot];
            if (at < 0) {
                if (m_names.size() >= MaxNames)
                    return Other;
                m_names.append(name.toString());
                m_slots[slot] = int(m_names.size() - 1);
                return m_slots[slot];
            }
            if (m_names.at(at) == name)
                return at;
        }
    }

    Step next()
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (const auto refusal = m_guard.check(m_xml))
                fail(*refusal);
            switch (token) {
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("dokuments ar DTD netiek pieņemts"));
            case QXmlStreamReader::StartElement:
                m_name = id(m_xml.name());
                m_stack.push_back(m_name);
                m_text.resize(0);
                return Step::Start;
            case QXmlStreamReader::Characters:
                m_text += m_xml.text();
                break;
            case QXmlStreamReader::EndElement:
                m_name = m_stack.back();
                m_stack.pop_back();
                // Blanks around a value are the file's layout, never part of it.
                if (!m_text.isEmpty() && (m_text.front().isSpace() || m_text.back().isSpace()))
                    m_text = std::move(m_text).trimmed();
                return Step::End;
            default:
                break;
            }
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return Step::Done;
    }

    // The element just started or ended.
    int name() const { return m_name; }
    QStringView namespaceUri() const { return m_xml.namespaceUri(); }
    const QString &text() const { return m_text; }
    // The open elements, innermost last: after an end, the ended one is no longer among them.
    int depth() const { return int(m_stack.size()); }
    // The open element at a depth counted from 1 (the root), Other past the top.
    int at(int level) const
    {
        return level >= 1 && level <= depth() ? m_stack[std::size_t(level - 1)] : Other;
    }
    bool inside(int element) const
    {
        return element != Other
               && std::find(m_stack.begin(), m_stack.end(), element) != m_stack.end();
    }
    int parent() const
    {
        // For an end the element is already off the stack; for a start it is on top.
        return at(m_xml.isStartElement() ? depth() - 1 : depth());
    }

    QDate date(const QString &text) const
    {
        try {
            return core::IsoTextToDate(text.left(10));
        } catch (const platform::Error &) {
            fail(QStringLiteral("datums \"%1\" nav datums").arg(text.left(10)));
        }
    }

    // The currency (attribute Ccy) of the element just started when it is not the euro; empty for
    // the euro or none written.
    QString currency() const
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QStringView ccy = attributes.value(QLatin1StringView("Ccy"));
        if (ccy == u"EUR" || !attributes.hasAttribute(QLatin1StringView("Ccy")))
            return {};
        return ccy.isEmpty() ? QStringLiteral("\"\"") : ccy.toString();
    }

    [[noreturn]] void fail(const QString &reason) const
    {
        throw StatementError(QStringLiteral("Konta izraksta fails ir bojāts !!!\n") + m_path
                             + QStringLiteral("\n")
                             + QStringLiteral("rinda %1, kolonna %2: %3")
                                       .arg(m_xml.lineNumber())
                                       .arg(m_xml.columnNumber())
                                       .arg(reason));
    }

    // Reads up to the root element; false when the file ends before one.
    bool root() { return next() == Step::Start; }

private:
    static constexpr qsizetype MaxNames = 256;

    QXmlStreamReader m_xml;
    QString m_path;
    platform::xml::LimitGuard m_guard;
    std::vector<int> m_stack;
    QString m_text;
    int m_name = Other;
    QStringList m_names;
    std::array<int, 2 *MaxNames> m_slots = filledSlots();

    static std::array<int, 2 * MaxNames> filledSlots()
    {
        std::array<int, 2 * MaxNames> slots;
        slots.fill(-1);
        return slots;
    }
};

const QRegularExpression &camtNamespace()
{
    static const QRegularExpression re(
            QStringLiteral("^urn:iso:std:iso:20022:tech:xsd:camt\\.05[34]\\.001\\.\\d+$"));
    return re;
}

bool isFidaVistaNamespace(QStringView uri)
{
    if (uri.isEmpty())
        return true;
    static const QStringList known = {
            QStringLiteral("http://ivis.eps.gov.lv/XMLSchemas/100017/fidavista/v1-1"),
            QStringLiteral("http://ivis.eps.gov.lv/XMLSchemas/100017/fidavista/v1-2"),
    };
    return known.contains(uri.toString())
           || uri.startsWith(QStringLiteral("http://www.bankasoc.lv/fidavista"));
}

// An amount as the file wrote it.
QString amountText(const Amount &a)
{
    return a.text ? *a.text : QString::number(double(a.cents) / 100, 'f', 2);
}

// One transaction of a camt entry (a TxDtls) as it is read.
struct Transaction
{
    StatementLine line; // party, account and purpose
    bool hasParties = false;
    std::optional<Amount> ownAmount; // TxDtls/Amt
    std::optional<Amount> txAmount;  // TxDtls/AmtDtls/TxAmt/Amt
    QStringList twice;               // an amount written a second time: the first, the second
    QString name;                    // the party's, in full
    QString ownRef;                  // TxDtls/Refs/AcctSvcrRef
    QStringList refs;                // the bank's references of it, TxDtls/Refs
    QStringList payerRefs;           // the payer's, TxDtls/Refs
    Amount amount() const
    {
        return ownAmount ? *ownAmount : txAmount.value_or(Amount{0, 0, QString(""), {}});
    }
};

// One of a transaction's amounts as read; the second time it is written, kept as written twice.
void keepAmount(Transaction &t,
                std::optional<Amount> &amount,
                const QString &text,
                const QString &currency)
{
    if (amount && t.twice.isEmpty())
        t.twice = QStringList{amountText(*amount), text};
    amount = readAmount(text, currency);
}

// Why an accepted entry is not booked, said on each of its lines; empty when it is booked. The
// bank must have booked it (a status of BOOK, or none written: pending and information entries
// are no money received yet). Its currency and that of each transaction's amount must be the
// euro; a batch must book what the bank booked: its transactions' amounts, each bookable, add up
// to the entry's.
QString refusalOf(const std::optional<QString> &status,
                  const Amount &entry,
                  const std::vector<Transaction> &transactions,
                  bool batch,
                  const QString &reference)
{
    if (status && *status != u"BOOK")
        return statusRefusal(reference, *status);
    for (std::size_t k = 0; k < transactions.size(); ++k)
        if (const Transaction &t = transactions[k]; !t.twice.isEmpty())
            return entryRefusal(
                    reference,
                    twoAmounts(QStringLiteral("darījumam ")
                                       + (t.ownRef.isEmpty() ? QStringLiteral("#%1").arg(k + 1)
                                                             : t.ownRef.left(35))
                                       + QLatin1Char(' '),
                               t.twice));
    if (!entry.currency.isEmpty())
        return currencyRefusal(entry.currency);
    if (!batch)
        return {};
    for (const Transaction &t : transactions)
        if (const Amount a = t.amount(); !a.currency.isEmpty())
            return currencyRefusal(a.currency);
    if (entry.text)
        return entryRefusal(reference, amountRefusal(*entry.text));
    qint64 sum = 0;
    for (const Transaction &t : transactions) {
        const Amount a = t.amount();
        if (a.text)
            return entryRefusal(reference, amountRefusal(*a.text));
        sum += a.cents;
    }
    return sum == entry.cents ? QString() : batchRefusal(reference, entry.cents, sum);
}

// The lines a file will likely give, by its entries' tags (each opened and closed), so that the
// list is not moved as it grows; never more than its size allows, whatever it holds.
qsizetype expectedLines(const QByteArray &bytes, const char *entryTag)
{
    return std::min(bytes.count(entryTag) / 2, bytes.size() / 256);
}

// Reads the rest of the document so that a file broken after its last entry is refused too.
template<typename OnStep>
void walk(Walker &xml, OnStep onStep)
{
    for (auto step = xml.next(); step != Walker::Step::Done; step = xml.next()) {
        try {
            onStep(step);
        } catch (const AmountOutOfRange &bad) {
            xml.fail(QStringLiteral("summa \"%1\" nav pieļaujama").arg(bad.text));
        }
    }
}

} // namespace

std::vector<StatementLine> readCamt(const QByteArray &bytes, Direction choice, const QString &path)
{
    Walker xml(bytes, path);
    const int Document = xml.id(u"Document"), Ntry = xml.id(u"Ntry"), TxDtls = xml.id(u"TxDtls"),
              RltdPties = xml.id(u"RltdPties"), Dbtr = xml.id(u"Dbtr"), Cdtr = xml.id(u"Cdtr"),
              DbtrAcct = xml.id(u"DbtrAcct"), CdtrAcct = xml.id(u"CdtrAcct"),
              NtryRef = xml.id(u"NtryRef"), Amt = xml.id(u"Amt"), CdtDbtInd = xml.id(u"CdtDbtInd"),
              BookgDt = xml.id(u"BookgDt"), ValDt = xml.id(u"ValDt"), Dt = xml.id(u"Dt"),
              DtTm = xml.id(u"DtTm"), TxAmt = xml.id(u"TxAmt"), AmtDtls = xml.id(u"AmtDtls"),
              IBAN = xml.id(u"IBAN"), Nm = xml.id(u"Nm"), Pty = xml.id(u"Pty"),
              Ustrd = xml.id(u"Ustrd"), Acct = xml.id(u"Acct"),
              AcctSvcrRef = xml.id(u"AcctSvcrRef"), Refs = xml.id(u"Refs"), Id = xml.id(u"Id"),
              Othr = xml.id(u"Othr"), EndToEndId = xml.id(u"EndToEndId"), TxId = xml.id(u"TxId"),
              InstrId = xml.id(u"InstrId"), UETR = xml.id(u"UETR"), Sts = xml.id(u"Sts"),
              Cd = xml.id(u"Cd"), Prtry = xml.id(u"Prtry");
    if (!xml.root() || xml.name() != Document
        || !camtNamespace().match(xml.namespaceUri()).hasMatch())
        throw StatementError(QStringLiteral("Šis fails nav ISO 20022 camt konta izraksts !!!"));
    const bool notification = xml.namespaceUri().contains(u"camt.054");

    std::vector<StatementLine> lines;
    lines.reserve(expectedLines(bytes, "Ntry>"));
    // Kept from entry to entry: an entry without one takes the previous one's.
    QString ref;
    QString ownAccount; // the statement's own, read before its entries
    // The entry being read.
    int entryDepth = 0;
    QString entryRef, entryServicerRef; // its own, in full
    // Its own days: an entry without a booking day takes its value day, never another entry's.
    QDate entryDate, valueDate;
    bool entryAmountRead = false;
    QStringList entryTwice; // its amount written a second time: the first, the second
    bool debit = false;
    bool accepted = false;
    Amount entryAmount;
    // Its status as written: Sts's own text (camt.05x.001.02 to .07), else its Cd or Prtry.
    std::optional<QString> status;
    QString amountCurrency;                // of the Amt being read
    std::vector<Transaction> transactions; // one per TxDtls
    int detailDepth = 0;                   // of the TxDtls being read, 0 outside one
    bool nameTaken = false;                // the first Nm of the party element being read counts

    // Party elements outside any TxDtls belong to one transaction of their own.
    auto current = [&]() -> Transaction & {
        if (transactions.empty())
            transactions.emplace_back();
        return transactions.back();
    };

    walk(xml, [&](Walker::Step step) {
        const int name = xml.name();
        if (step == Walker::Step::Start) {
            if (name == Ntry && entryDepth == 0) {
                entryDepth = xml.depth();
                debit = false;
                accepted = false;
                // An entry that writes no amount is refused for it, as one written empty.
                entryAmount = Amount{0, 0, QString(""), {}};
                status.reset();
                entryRef.clear();
                entryServicerRef.clear();
                entryDate = valueDate = QDate();
                entryTwice.clear();
                entryAmountRead = false;
                transactions.clear();
                detailDepth = 0;
            } else if (entryDepth && name == TxDtls && !detailDepth) {
                transactions.emplace_back();
                detailDepth = xml.depth();
            } else if (entryDepth && name == Amt) {
                amountCurrency = xml.currency();
            } else if (entryDepth && name == RltdPties) {
                current().hasParties = true;
            } else if (entryDepth && (name == Dbtr || name == Cdtr)) {
                nameTaken = false;
            }
            return;
        }
        if (!entryDepth) {
            // The account by its IBAN or by another identifier (Acct/Id/Othr/Id), whichever the
            // bank gives; not its owner's or servicer's identifiers.
            const int depth = xml.depth();
            if ((name == IBAN && xml.inside(Acct))
                || (name == Id && xml.parent() == Othr && xml.at(depth - 1) == Id
                    && xml.at(depth - 2) == Acct))
                ownAccount = accountKey(xml.text());
            return;
        }
        const int depth = xml.depth(); // the ended element's parent is on top
        const int parent = xml.parent();
        const QString &text = xml.text();
        if (name == Ntry && depth + 1 == entryDepth) {
            entryDepth = 0;
            if (!accepted)
                return;
            // A batch books each transaction with its own amount; a single one keeps the
            // entry's, which is what the account moved by.
            const bool batch = transactions.size() > 1;
            const QString bankRef = !entryServicerRef.isEmpty() ? entryServicerRef : entryRef;
            const QString named = bankRef.isEmpty() ? ref : bankRef;
            const QDate day = entryDate.isValid() ? entryDate : valueDate;
            QString refusal = refusalOf(status, entryAmount, transactions, batch, named);
            if (refusal.isEmpty() && !entryTwice.isEmpty())
                refusal = entryRefusal(named, twoAmounts(QString(), entryTwice));
            else if (refusal.isEmpty() && !day.isValid())
                refusal = noDay(named);
            for (std::size_t k = 0; k < transactions.size(); ++k) {
                Transaction &t = transactions[k];
                // A batch's money is booked whole: a transaction naming no party is a line
                // without a client, for the office to choose.
                if (!t.hasParties && !batch)
                    continue;
                const Amount booked = batch ? t.amount() : entryAmount;
                StatementLine &line = lines.emplace_back(std::move(t.line));
                line.datums = day;
                line.numurs = ref;
                line.summa = booked.value;
                line.summaText = booked.text;
                line.refusal = refusal;
                line.pending = status && bookedLater(*status);
                line.entry = bankEntry(ownAccount,
                                       day,
                                       debit,
                                       bankRef,
                                       entryServicerRef.isEmpty() ? QString() : entryRef);
                if (batch)
                    line.entry.part
                            = t.ownRef.isEmpty() ? QStringLiteral("#%1").arg(k + 1) : t.ownRef;
                line.entry.transaction = std::move(t.refs);
                line.entry.payer = std::move(t.payerRefs);
                line.entry.notification = notification;
                line.entry.name = std::move(t.name);
            }
        } else if (depth == entryDepth) { // the entry's own elements
            if (name == NtryRef) {
                ref = reference(text);
                entryRef = text;
            } else if (name == AcctSvcrRef)
                entryServicerRef = text;
            else if (name == Amt) {
                if (entryAmountRead && entryTwice.isEmpty())
                    entryTwice = QStringList{amountText(entryAmount), text};
                entryAmountRead = true;
                entryAmount = readAmount(text, amountCurrency);
            } else if (name == Sts && !status)
                status = text;
            else if (name == CdtDbtInd) {
                debit = text == QStringLiteral("DBIT");
                accepted = (text == QStringLiteral("CRDT") || debit) && takes(choice, debit);
            }
        } else if (parent == BookgDt && depth == entryDepth + 1) {
            if (name == Dt || name == DtTm)
                entryDate = xml.date(text);
        } else if (parent == ValDt && depth == entryDepth + 1) {
            if (name == Dt || name == DtTm)
                valueDate = xml.date(text);
        } else if (parent == Sts && depth == entryDepth + 1) {
            if ((name == Cd || name == Prtry) && !status)
                status = text;
        } else if (detailDepth && depth + 1 == detailDepth && name == TxDtls) {
            detailDepth = 0;
        } else if (detailDepth && name == AcctSvcrRef && parent == Refs
                   && depth == detailDepth + 1) {
            current().ownRef = text;
        } else if (detailDepth && parent == Refs && depth == detailDepth + 1
                   && (name == EndToEndId || name == TxId || name == InstrId || name == UETR)) {
            QStringList &refs
                    = name == EndToEndId || name == InstrId ? current().payerRefs : current().refs;
            if (!isPlaceholderReference(text) && !refs.contains(text))
                refs << text;
        } else if (detailDepth && name == Amt && depth == detailDepth) {
            keepAmount(current(), current().ownAmount, text, amountCurrency);
        } else if (detailDepth && name == Amt && depth == detailDepth + 2 && parent == TxAmt
                   && xml.at(detailDepth + 1) == AmtDtls) {
            keepAmount(current(), current().txAmount, text, amountCurrency);
        } else if (!transactions.empty() && transactions.back().hasParties) {
            StatementLine &line = transactions.back().line;
            const int party = debit ? Cdtr : Dbtr;
            if (name == IBAN && xml.inside(debit ? CdtrAcct : DbtrAcct))
                line.konts = text.left(KontsWidth);
            else if (name == Nm && !nameTaken
                     && (parent == party || (parent == Pty && xml.at(depth - 1) == party))) {
                transactions.back().name = composed(text);
                line.klients = transactions.back().name.left(KlientsWidth);
                nameTaken = true;
            } else if (name == Ustrd)
                line.pamats = composed(text).left(PamatsWidth);
        }
    });
    return lines;
}

std::vector<StatementLine>
readFidaVista(const QByteArray &bytes, Direction choice, const QString &path)
{
    Walker xml(bytes, path);
    const int FIDAVISTA = xml.id(u"FIDAVISTA"), TrxSet = xml.id(u"TrxSet"),
              LegalId = xml.id(u"LegalId"), BookDate = xml.id(u"BookDate"),
              ValueDate = xml.id(u"ValueDate"), BankRef = xml.id(u"BankRef"),
              DocNo = xml.id(u"DocNo"), CorD = xml.id(u"CorD"), AccNo = xml.id(u"AccNo"),
              CPartySet = xml.id(u"CPartySet"), Name = xml.id(u"Name"),
              PmtInfo = xml.id(u"PmtInfo"), AccAmt = xml.id(u"AccAmt"),
              AccountSet = xml.id(u"AccountSet"), IBAN = xml.id(u"IBAN"),
              CcyStmt = xml.id(u"CcyStmt"), Ccy = xml.id(u"Ccy");
    if (!xml.root() || xml.name() != FIDAVISTA || !isFidaVistaNamespace(xml.namespaceUri()))
        throw StatementError(QStringLiteral("Šis fails nav FidaVista konta izraksts !!!"));

    std::vector<StatementLine> lines;
    lines.reserve(expectedLines(bytes, "TrxSet>"));
    QString ref;
    QString ownAccount; // the statement's own, read before its transactions
    QString currency;   // of the statement's part being read, when not the euro
    bool inTrx = false;
    bool accepted = false;
    bool debit = false;
    QDate trxDate, valueDate; // its own days: without a booking day, its value day
    bool amountRead = false;
    QString fullName;  // the party's, in full
    QStringList twice; // its amount written a second time: the first, the second
    QString bankRef, docNo;
    StatementLine line;
    bool nameTaken = false;
    bool legalIdNext = false; // the registration number counts only right after the name

    walk(xml, [&](Walker::Step step) {
        const int name = xml.name();
        if (step == Walker::Step::Start) {
            if (name == TrxSet && !inTrx) {
                inTrx = true;
                accepted = false;
                debit = false;
                trxDate = valueDate = QDate();
                twice.clear();
                amountRead = false;
                fullName.clear();
                bankRef.clear();
                docNo.clear();
                line = StatementLine();
                // Refused for its amount until an AccAmt gives one.
                line.summaText = QString("");
                nameTaken = false;
            } else if (name == CcyStmt && !inTrx) {
                currency.clear();
            }
            if (name != LegalId)
                legalIdNext = false;
            return;
        }
        if (!inTrx) {
            if ((name == IBAN || name == AccNo) && xml.inside(AccountSet))
                ownAccount = accountKey(xml.text());
            else if (name == Ccy && xml.parent() == CcyStmt)
                currency = xml.text() == u"EUR"   ? QString()
                           : xml.text().isEmpty() ? QStringLiteral("\"\"")
                                                  : xml.text();
            return;
        }
        const QString &text = xml.text();
        if (name == TrxSet) {
            inTrx = false;
            if (!docNo.isNull())
                ref = reference(docNo);
            else if (!bankRef.isNull())
                ref = reference(bankRef);
            if (accepted) {
                const QDate day = trxDate.isValid() ? trxDate : valueDate;
                const QString named = !docNo.isEmpty() ? docNo : bankRef;
                line.datums = day;
                line.numurs = ref;
                line.entry = bankEntry(ownAccount, day, debit, bankRef, docNo);
                line.entry.name = fullName;
                if (!twice.isEmpty())
                    line.refusal = entryRefusal(named, twoAmounts(QString(), twice));
                else if (!day.isValid())
                    line.refusal = noDay(named);
                else if (!currency.isEmpty())
                    line.refusal = currencyRefusal(currency);
                lines.push_back(line);
            }
        } else if (name == BookDate) {
            trxDate = xml.date(text);
        } else if (name == ValueDate) {
            valueDate = xml.date(text);
        } else if (name == BankRef) {
            bankRef = text.isNull() ? QStringLiteral("") : text;
        } else if (name == DocNo) {
            docNo = text.isNull() ? QStringLiteral("") : text;
        } else if (name == CorD) {
            debit = text == QStringLiteral("D");
            accepted = (text == QStringLiteral("C") || debit) && takes(choice, debit);
        } else if (name == AccNo && xml.inside(CPartySet)) {
            line.konts = text.left(KontsWidth);
        } else if (name == Name && xml.inside(CPartySet) && !nameTaken) {
            fullName = composed(text);
            line.klients = fullName.left(KlientsWidth);
            nameTaken = true;
            legalIdNext = true;
            return;
        } else if (name == LegalId && legalIdNext) {
            line.regnr = text.left(RegnrWidth);
        } else if (name == PmtInfo) {
            line.pamats = composed(text).left(PamatsWidth);
        } else if (name == AccAmt) {
            if (amountRead && twice.isEmpty())
                twice = QStringList{line.summaText.value_or(QString::number(line.summa, 'f', 2)),
                                    text};
            amountRead = true;
            const Amount a = readAmount(text);
            line.summa = a.value;
            line.summaText = a.text;
        }
        if (name != LegalId)
            legalIdNext = false;
    });
    return lines;
}

} // namespace payments::statements
