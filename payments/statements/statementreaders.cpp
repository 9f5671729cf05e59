#include "payments/statements/statementreaders.h"

#include "core/procs/dates.h"
#include "core/procs/money.h"
#include "platform/xmllimits.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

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
    if (core::IsOutOfRangeNumber(text))
        throw AmountOutOfRange{text.trimmed().left(40)};
}

// A point is the decimal separator whatever the machine's settings; no number reads as 0.
double amount(const QString &text)
{
    checkAmount(text);
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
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

// Walks the XML element by element under the shared limits, keeping the path of local names
// and the text of the element that just ended.
class Walker
{
public:
    Walker(const QByteArray &bytes, const QString &path)
        : m_xml(bytes)
        , m_path(path)
    {
        if (bytes.size() > platform::xml::MaxPartBytes)
            fail(platform::xml::tooLargeReason(platform::xml::MaxPartBytes));
    }

    enum class Step { Start, End, Done };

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
                m_name = known(m_xml.name());
                m_stack.append(m_name);
                m_text.resize(0);
                return Step::Start;
            case QXmlStreamReader::Characters:
                m_text += m_xml.text();
                break;
            case QXmlStreamReader::EndElement:
                m_name = m_stack.takeLast();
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
    const QString &name() const { return m_name; }
    QStringView namespaceUri() const { return m_xml.namespaceUri(); }
    const QString &text() const { return m_text; }
    // The open elements, innermost last: after an end, the ended one is no longer among them.
    const QStringList &stack() const { return m_stack; }
    int depth() const { return int(m_stack.size()); }
    bool inside(const QString &element) const { return m_stack.contains(element); }
    QString parent() const
    {
        // For an end the element is already off the stack; for a start it is on top.
        const qsizetype top = m_xml.isStartElement() ? m_stack.size() - 2 : m_stack.size() - 1;
        return top >= 0 ? m_stack.at(top) : QString();
    }

    QDate date(const QString &text) const
    {
        try {
            return core::IsoTextToDate(text.left(10));
        } catch (const platform::Error &) {
            fail(QStringLiteral("datums \"%1\" nav datums").arg(text.left(10)));
        }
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
    // A statement uses a few dozen element names over and over: each is made once, not per
    // element.
    QString known(QStringView name)
    {
        for (const QString &seen : std::as_const(m_names))
            if (seen == name)
                return seen;
        QString made = name.toString();
        if (m_names.size() < 256)
            m_names.append(made);
        return made;
    }

    QXmlStreamReader m_xml;
    QString m_path;
    platform::xml::LimitGuard m_guard;
    QStringList m_stack;
    QString m_text;
    QString m_name;
    QStringList m_names;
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

// One transaction of a camt entry (a TxDtls) as it is read.
struct Transaction
{
    StatementLine line; // party, account and purpose
    bool hasParties = false;
    std::optional<double> ownAmount; // TxDtls/Amt
    std::optional<double> txAmount;  // TxDtls/AmtDtls/TxAmt/Amt
    double amount() const { return ownAmount ? *ownAmount : txAmount.value_or(0); }
};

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
    if (!xml.root() || xml.name() != QStringLiteral("Document")
        || !camtNamespace().match(xml.namespaceUri()).hasMatch())
        throw StatementError(QStringLiteral("Šis fails nav ISO 20022 camt konta izraksts !!!"));

    std::vector<StatementLine> lines;
    // Kept from entry to entry: an entry without them takes the previous one's.
    QDate date(1899, 12, 30);
    QString ref;
    // The entry being read.
    int entryDepth = 0;
    bool debit = false;
    bool accepted = false;
    double entryAmount = 0;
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
        const QString name = xml.name();
        if (step == Walker::Step::Start) {
            if (name == QStringLiteral("Ntry") && entryDepth == 0) {
                entryDepth = xml.depth();
                debit = false;
                accepted = false;
                entryAmount = 0;
                transactions.clear();
                detailDepth = 0;
            } else if (entryDepth && name == QStringLiteral("TxDtls") && !detailDepth) {
                transactions.emplace_back();
                detailDepth = xml.depth();
            } else if (entryDepth && name == QStringLiteral("RltdPties")) {
                current().hasParties = true;
            } else if (entryDepth
                       && (name == QStringLiteral("Dbtr") || name == QStringLiteral("Cdtr"))) {
                nameTaken = false;
            }
            return;
        }
        if (!entryDepth)
            return;
        const int depth = xml.depth(); // the ended element's parent is on top
        const QString parent = xml.parent();
        const QString &text = xml.text();
        if (name == QStringLiteral("Ntry") && depth + 1 == entryDepth) {
            entryDepth = 0;
            if (!accepted)
                return;
            // A batch books each transaction with its own amount; a single one keeps the
            // entry's, which is what the account moved by.
            const bool batch = transactions.size() > 1;
            for (const Transaction &t : transactions) {
                if (!t.hasParties)
                    continue;
                StatementLine line = t.line;
                line.datums = date;
                line.numurs = ref;
                line.summa = batch ? t.amount() : entryAmount;
                lines.push_back(std::move(line));
            }
        } else if (depth == entryDepth) { // the entry's own elements
            if (name == QStringLiteral("NtryRef"))
                ref = reference(text);
            else if (name == QStringLiteral("Amt"))
                entryAmount = amount(text);
            else if (name == QStringLiteral("CdtDbtInd")) {
                debit = text == QStringLiteral("DBIT");
                accepted = (text == QStringLiteral("CRDT") || debit) && takes(choice, debit);
            }
        } else if (parent == QStringLiteral("BookgDt") && depth == entryDepth + 1) {
            if (name == QStringLiteral("Dt") || name == QStringLiteral("DtTm"))
                date = xml.date(text);
        } else if (detailDepth && depth + 1 == detailDepth && name == QStringLiteral("TxDtls")) {
            detailDepth = 0;
        } else if (detailDepth && name == QStringLiteral("Amt") && depth == detailDepth) {
            current().ownAmount = amount(text);
        } else if (detailDepth && name == QStringLiteral("Amt") && depth == detailDepth + 2
                   && parent == QStringLiteral("TxAmt")
                   && xml.stack().at(detailDepth) == QStringLiteral("AmtDtls")) {
            current().txAmount = amount(text);
        } else if (!transactions.empty() && transactions.back().hasParties) {
            StatementLine &line = transactions.back().line;
            const QString party = debit ? QStringLiteral("Cdtr") : QStringLiteral("Dbtr");
            if (name == QStringLiteral("IBAN") && xml.inside(party + QStringLiteral("Acct")))
                line.konts = text.left(KontsWidth);
            else if (name == QStringLiteral("Nm") && !nameTaken
                     && (parent == party
                         || (parent == QStringLiteral("Pty") && xml.stack().size() >= 2
                             && xml.stack().at(xml.stack().size() - 2) == party))) {
                line.klients = text.left(KlientsWidth);
                nameTaken = true;
            } else if (name == QStringLiteral("Ustrd"))
                line.pamats = text.left(PamatsWidth);
        }
    });
    return lines;
}

std::vector<StatementLine>
readFidaVista(const QByteArray &bytes, Direction choice, const QString &path)
{
    Walker xml(bytes, path);
    if (!xml.root() || xml.name() != QStringLiteral("FIDAVISTA")
        || !isFidaVistaNamespace(xml.namespaceUri()))
        throw StatementError(QStringLiteral("Šis fails nav FidaVista konta izraksts !!!"));

    std::vector<StatementLine> lines;
    QDate date(1899, 12, 30);
    QString ref;
    bool inTrx = false;
    bool accepted = false;
    QString bankRef, docNo;
    StatementLine line;
    bool nameTaken = false;
    bool legalIdNext = false; // the registration number counts only right after the name

    walk(xml, [&](Walker::Step step) {
        const QString name = xml.name();
        if (step == Walker::Step::Start) {
            if (name == QStringLiteral("TrxSet") && !inTrx) {
                inTrx = true;
                accepted = false;
                bankRef.clear();
                docNo.clear();
                line = StatementLine();
                nameTaken = false;
            }
            if (name != QStringLiteral("LegalId"))
                legalIdNext = false;
            return;
        }
        if (!inTrx)
            return;
        const QString &text = xml.text();
        if (name == QStringLiteral("TrxSet")) {
            inTrx = false;
            if (!docNo.isNull())
                ref = reference(docNo);
            else if (!bankRef.isNull())
                ref = reference(bankRef);
            if (accepted) {
                line.datums = date;
                line.numurs = ref;
                lines.push_back(line);
            }
        } else if (name == QStringLiteral("BookDate")) {
            date = xml.date(text);
        } else if (name == QStringLiteral("BankRef")) {
            bankRef = text.isNull() ? QStringLiteral("") : text;
        } else if (name == QStringLiteral("DocNo")) {
            docNo = text.isNull() ? QStringLiteral("") : text;
        } else if (name == QStringLiteral("CorD")) {
            accepted = (text == QStringLiteral("C") || text == QStringLiteral("D"))
                       && takes(choice, text == QStringLiteral("D"));
        } else if (name == QStringLiteral("AccNo") && xml.inside(QStringLiteral("CPartySet"))) {
            line.konts = text.left(KontsWidth);
        } else if (name == QStringLiteral("Name") && xml.inside(QStringLiteral("CPartySet"))
                   && !nameTaken) {
            line.klients = text.left(KlientsWidth);
            nameTaken = true;
            legalIdNext = true;
            return;
        } else if (name == QStringLiteral("LegalId") && legalIdNext) {
            line.regnr = text.left(RegnrWidth);
        } else if (name == QStringLiteral("PmtInfo")) {
            line.pamats = text.left(PamatsWidth);
        } else if (name == QStringLiteral("AccAmt")) {
            line.summa = amount(text);
        }
        if (name != QStringLiteral("LegalId"))
            legalIdNext = false;
    });
    return lines;
}

} // namespace payments::statements
