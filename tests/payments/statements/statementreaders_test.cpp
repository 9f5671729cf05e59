/*
 * Tests readCamt and readFidaVista, which turn a bank statement's XML into StatementLine values of
 * the chosen Direction, along with the helpers that judge and name those lines. A file that cannot
 * be read as a whole throws StatementError. A line that is read but must not be booked comes back
 * carrying a refusal, which lineRefusal and the currencyRefusal, batchRefusal, entryRefusal and
 * amountRefusal builders put into words. lineKeys gives each line an identity, and
 * readStatementFile asks for a file name through a callback and remembers it. Most cases edit a
 * sample file or build a small document inline.
 */
#include "payments/statements/lineidentity.h"
#include "payments/statements/statementamount.h"
#include "payments/statements/statementreaders.h"
#include "platform/registry.h"
#include "tests/support/tempregistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace payments::statements;

namespace {

// A missing file records a failure but returns no bytes, so the test goes on and also fails at its
// comparisons.
QByteArray dataFile(const QString &name)
{
    QFile f(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/data/bank-statements/") + name);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing " << name.toStdString();
    return f.readAll();
}

// The same XML with every break and indent between tags taken out.
QByteArray oneLine(const QByteArray &xml)
{
    // Only whitespace with a tag on each side is dropped, so text such as " 12.50 " inside an
    // element keeps its blanks, while an element holding only whitespace loses it.
    return QString::fromUtf8(xml)
            .replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"))
            .toUtf8();
}

// An expected line with the fields the readers fill; the refusal and the rest stay default unless
// a test sets them afterwards.
StatementLine line(QDate date,
                   const QString &numurs,
                   const QString &konts,
                   const QString &klients,
                   const QString &pamats,
                   double summa,
                   const QString &regnr = {})
{
    StatementLine l;
    l.datums = date;
    l.numurs = numurs;
    l.konts = konts;
    l.klients = klients;
    l.pamats = pamats;
    l.summa = summa;
    l.regnr = regnr;
    return l;
}

// The file-name prefix picks the reader, and the name goes along as the reader's third argument.
std::vector<StatementLine> read(const QString &file, Direction choice)
{
    const QByteArray bytes = dataFile(file);
    return file.startsWith(QStringLiteral("fidavista")) ? readFidaVista(bytes, choice, file)
                                                        : readCamt(bytes, choice, file);
}

} // namespace

namespace payments::statements {
// gtest finds this printer through the type's namespace and uses it to show a line that fails a
// comparison, with its fields split by '|'.
void PrintTo(const StatementLine &l, std::ostream *os)
{
    *os << l.datums.toString(Qt::ISODate).toStdString() << "|" << l.numurs.toStdString() << "|"
        << l.konts.toStdString() << "|" << l.klients.toStdString() << "|" << l.pamats.toStdString()
        << "|" << l.regnr.toStdString() << "|" << l.summa;
}

} // namespace payments::statements

// Each sample file is read with each choice. The expected lines come in file order; BothAndFees
// gives no line from any of these files, and Both gives the credits before the debits of the own
// samples.
TEST(StatementReaders, FilesByChoice)
{
    const QDate mar5(2024, 3, 5);
    // The one credit of the own camt sample.
    const StatementLine ownCredit = line(mar5,
                                         QStringLiteral("1234567890"),
                                         QStringLiteral("LV80BANK0000435195001"),
                                         QStringLiteral("SIA \"Bērziņš & Ko\""),
                                         QStringLiteral("Rēķins RK57, RK58"),
                                         121.00);
    // A batch entry: a line per transaction with its own amount, party and purpose; the
    // reference of the entry before it, but no day: it gives none of its own. Its transactions
    // are in dollars: refused.
    StatementLine ownDebit1 = line(QDate(),
                                   QStringLiteral("1234567890"),
                                   QStringLiteral("LV11FIRST"),
                                   QStringLiteral("Pirmais"),
                                   QStringLiteral("Pirmais maksājums"),
                                   100.00);
    StatementLine ownDebit2 = line(QDate(),
                                   QStringLiteral("1234567890"),
                                   QStringLiteral("LV22SECOND"),
                                   QStringLiteral("Otrais"),
                                   QStringLiteral("Otrais maksājums"),
                                   200.50);
    // Both batch lines are still returned, each carrying the currency refusal.
    ownDebit1.refusal = ownDebit2.refusal = currencyRefusal(QStringLiteral("USD"));
    // The only incoming line of the version 8 sample, with no reference and no purpose.
    const StatementLine genkgo8 = line(QDate(2014, 12, 31),
                                       QString(),
                                       QStringLiteral("NL56AGDH9619008421"),
                                       QStringLiteral("NAME NAME"),
                                       QString(),
                                       8.85);
    // The FidaVista credit, with the registration number its party writes.
    const StatementLine fidaOwn = line(mar5,
                                       QStringLiteral("C123456789"),
                                       QStringLiteral("LV80BANK0000435195001"),
                                       QStringLiteral("Jānis Bērziņš"),
                                       QStringLiteral("Rēķins RK57 & RK58"),
                                       150.50,
                                       QStringLiteral("010101-12345"));
    // A FidaVista debit with no counterparty, read as outgoing.
    const StatementLine fidaFee = line(QDate(2024, 3, 6),
                                       QStringLiteral("RF2"),
                                       QString(),
                                       QString(),
                                       QStringLiteral("Komisija"),
                                       1.20);
    struct Case
    {
        const char *file;
        Direction choice;
        std::vector<StatementLine> expected;
    };
    const Case cases[] = {
            {"camt053-own-shapes.xml", Direction::Incoming, {ownCredit}},
            {"camt053-own-shapes.xml", Direction::Outgoing, {ownDebit1, ownDebit2}},
            {"camt053-own-shapes.xml", Direction::Both, {ownCredit, ownDebit1, ownDebit2}},
            {"camt053-own-shapes.xml", Direction::BothAndFees, {}},
            {"camt.053.001.08_genkgo-camt053.v8.xml", Direction::Incoming, {genkgo8}},
            {"camt.053.001.08_genkgo-camt053.v8.xml", Direction::Outgoing, {}},
            {"camt.053.001.04_genkgo-camt053.v4.xml", Direction::Outgoing, {}},
            {"camt.054.001.08_genkgo-camt054.v8.xml", Direction::Incoming, {}},
            {"camt.054.001.08_genkgo-camt054.v8.xml", Direction::BothAndFees, {}},
            {"fidavista-own-shapes.xml", Direction::Incoming, {fidaOwn}},
            {"fidavista-own-shapes.xml", Direction::Outgoing, {fidaFee}},
            {"fidavista-own-shapes.xml", Direction::Both, {fidaOwn, fidaFee}},
            {"fidavista-own-shapes.xml", Direction::BothAndFees, {}},
    };
    for (const Case &c : cases) {
        // The trace shows the choice as its integer value.
        SCOPED_TRACE(std::string(c.file) + " choice " + std::to_string(int(c.choice)));
        EXPECT_EQ(read(QString::fromLatin1(c.file), c.choice), c.expected);
    }
}

TEST(StatementReaders, CopiedCamtFilesReadTheSameOnOneLine)
{
    // Laying each file out on one line must not change a single line read from it.
    for (const char *file : {"camt.053.001.04_genkgo-camt053.v4.xml",
                             "camt.053.001.08_genkgo-camt053.v8.xml",
                             "camt.054.001.08_genkgo-camt054.v8.xml",
                             "camt053-own-shapes.xml"}) {
        const QByteArray bytes = dataFile(QString::fromLatin1(file));
        const auto pretty = readCamt(bytes, Direction::Both, QString());
        EXPECT_EQ(readCamt(oneLine(bytes), Direction::Both, QString()), pretty) << file;
    }
    // The debit batch of the notification: a line per detail, each with its own amount,
    // creditor and account, whatever the entry's total says.
    const auto notes
            = read(QStringLiteral("camt.054.001.08_genkgo-camt054.v8.xml"), Direction::Outgoing);
    ASSERT_EQ(notes.size(), 3u);
    // The three detail amounts, one per line, whatever the entry's total says.
    const double amounts[] = {3.1, 3.2, 3.2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(notes[i].summa, amounts[i]) << i;
        EXPECT_EQ(notes[i].klients, QStringLiteral("Example Creditor 3 - V%1").arg(i + 1)) << i;
        EXPECT_EQ(notes[i].datums, QDate(2007, 10, 18)) << i;
    }
    // Each detail's own creditor account.
    EXPECT_EQ(notes[0].konts, QStringLiteral("CH4112345003131313131"));
    EXPECT_EQ(notes[1].konts, QStringLiteral("CH7212345003232323232"));
    EXPECT_EQ(notes[0].pamats, QStringLiteral("Unstructured Remittance Information V1"));
    EXPECT_EQ(notes[1].pamats, QString()) << "no purpose of its own";
    EXPECT_EQ(notes[2].pamats, QStringLiteral("Unstructured Remittance Information V3 block 2"));
}

// Each line read has an identity of its own, the same however the file is laid out: no two lines
// of a file share one, not even lines alike in everything.
TEST(StatementReaders, EveryLineHasAnIdentityOfItsOwn)
{
    // For each file, every key is 64 characters long, no two keys are alike, and the one-line copy
    // gives the same keys in the same order.
    for (const char *file : {"camt.053.001.04_genkgo-camt053.v4.xml",
                             "camt.053.001.08_genkgo-camt053.v8.xml",
                             "camt.054.001.08_genkgo-camt054.v8.xml",
                             "camt053-own-shapes.xml",
                             "camt053-credit-batch.xml",
                             "fidavista-own-shapes.xml"}) {
        SCOPED_TRACE(file);
        const QString name = QString::fromLatin1(file);
        const QByteArray bytes = dataFile(name);
        const auto lines = read(name, Direction::Both);
        std::vector<QString> ids = lineKeys(lines);
        for (const QString &id : ids)
            EXPECT_EQ(id.size(), 64);
        std::sort(ids.begin(), ids.end());
        // After sorting, equal keys would sit side by side.
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        const auto flat = name.startsWith(QStringLiteral("fidavista"))
                                  ? readFidaVista(oneLine(bytes), Direction::Both, name)
                                  : readCamt(oneLine(bytes), Direction::Both, name);
        ASSERT_EQ(flat.size(), lines.size());
        EXPECT_EQ(lineKeys(flat), lineKeys(lines));
    }
    // The same FidaVista transaction twice, without a bank reference: two lines.
    QByteArray twice = dataFile(QStringLiteral("fidavista-own-shapes.xml"));
    // A fee transaction with a day, a debit mark, an amount and a purpose, but no BankRef.
    const QByteArray fee = "<TrxSet><BookDate>2024-03-06</BookDate><CorD>D</CorD><AccAmt>1.20"
                           "</AccAmt><PmtInfo>Komisija</PmtInfo></TrxSet>";
    // Both copies go in at the end of the statement, after the sample's own fee, so three outgoing
    // lines are read.
    twice.replace("</CcyStmt>", fee + fee + "</CcyStmt>");
    const auto fees = readFidaVista(twice, Direction::Outgoing, QString());
    ASSERT_EQ(fees.size(), 3u);
    // The two copies read as equal lines, yet their keys differ, so a key is not built from a
    // line's fields alone.
    EXPECT_EQ(fees[1], fees[2]);
    const std::vector<QString> feeKeys = lineKeys(fees);
    EXPECT_NE(feeKeys[1], feeKeys[2]);
}

TEST(StatementReaders, WidthsAndFidaVistaRegistrationNumber)
{
    const QString longName(150, QLatin1Char('N'));
    const QString longPurpose(250, QLatin1Char('P'));
    // A camt.054 version 11 entry directly under the document, with a 150-character name, a
    // 250-character purpose and the amount written as "1,5".
    const QByteArray camt
            = QStringLiteral(
                      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.11\"><Ntry>"
                      "<Amt Ccy=\"EUR\">1,5</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                      "<BookgDt><Dt>2024-01-02</Dt></"
                      "BookgDt><NtryDtls><TxDtls><RltdPties><Dbtr><Nm>%1</Nm>"
                      "</Dbtr></RltdPties><RmtInf><Ustrd>%2</Ustrd></RmtInf></TxDtls></NtryDtls></"
                      "Ntry>"
                      "</Document>")
                      .arg(longName, longPurpose)
                      .toUtf8();
    // The entry is read although no statement or notification element wraps it.
    const auto lines = readCamt(camt, Direction::Incoming, QString());
    ASSERT_EQ(lines.size(), 1u);
    // The name is cut to its first 100 characters and the purpose to its first 200.
    EXPECT_EQ(lines[0].klients, longName.left(100));
    EXPECT_EQ(lines[0].pamats, longPurpose.left(200));
    EXPECT_EQ(lines[0].summa, 0) << "a comma is no decimal separator here";

    // The registration number counts only when it comes right after the name.
    const QByteArray fida = "<FIDAVISTA><TrxSet><BookDate>2024-01-02</BookDate><CorD>C</CorD>"
                            "<CPartySet><AccHolder><Name>A</Name><Other/><LegalId>123</LegalId>"
                            "</AccHolder></CPartySet></TrxSet></FIDAVISTA>";
    // Here LegalId follows an Other element rather than the Name, so no registration number is
    // taken.
    const auto fidaLines = readFidaVista(fida, Direction::Incoming, QString());
    ASSERT_EQ(fidaLines.size(), 1u);
    EXPECT_EQ(fidaLines[0].klients, QStringLiteral("A"));
    EXPECT_EQ(fidaLines[0].regnr, QString());
}

TEST(StatementReaders, BadFilesAreRefusedWhole)
{
    const QByteArray own = dataFile(QStringLiteral("camt053-own-shapes.xml"));
    const QByteArray camtHead
            = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">";
    // Elements nested 300 deep, refused as a broken file.
    const QByteArray deep = camtHead + QByteArray("<a>").repeated(300)
                            + QByteArray("</a>").repeated(300) + "</Document>";
    struct Case
    {
        const char *name;
        bool camt;
        QByteArray bytes;
        const char *message; // the start of the refusal
    };
    // The broken-file refusal, with the name passed to the reader on its second line.
    const QByteArray broken = "Konta izraksta fails ir bojāts !!!\nf.xml\n";
    // Each case is refused whole: an empty or half file, malformed XML, a 13th month, a DTD, a
    // camt.052 report, a FidaVista date written as dd.MM.yyyy, a FidaVista root in another
    // namespace, and each format given to the other reader.
    const Case cases[] = {
            {"empty", true, "", broken},
            {"not XML", true, "plain text", broken},
            {"truncated", true, own.left(own.size() / 2), broken},
            {"malformed", true, camtHead + "<Ntry></Nt></Document>", broken},
            {"date no date",
             true,
             camtHead + "<Ntry><BookgDt><Dt>2024-13-45</Dt></BookgDt></Ntry></Document>",
             broken},
            {"DTD",
             true,
             "<!DOCTYPE Document [<!ENTITY x \"y\">]>" + camtHead + "</Document>",
             broken},
            {"too deep", true, deep, broken},
            {"camt.052",
             true,
             "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.052.001.02\"/>",
             "Šis fails nav ISO 20022 camt konta izraksts !!!"},
            {"FidaVista to camt",
             true,
             dataFile(QStringLiteral("fidavista-own-shapes.xml")),
             "Šis fails nav ISO 20022 camt konta izraksts !!!"},
            {"camt to FidaVista", false, own, "Šis fails nav FidaVista konta izraksts !!!"},
            {"FidaVista elsewhere",
             false,
             "<FIDAVISTA xmlns=\"urn:other\"/>",
             "Šis fails nav FidaVista konta izraksts !!!"},
            {"FidaVista date",
             false,
             "<FIDAVISTA><TrxSet><BookDate>20.03.2013</BookDate></TrxSet></FIDAVISTA>",
             broken},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            if (c.camt)
                readCamt(c.bytes, Direction::Both, QStringLiteral("f.xml"));
            else
                readFidaVista(c.bytes, Direction::Both, QStringLiteral("f.xml"));
            // Reached only when the reader returns instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const StatementError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message)))
                    << e.message().toStdString();
        }
    }
}

// Each value replaces the amount of the camt sample's credit and of the FidaVista sample's fee.
// The whole file is then refused as broken, with "rinda 3," or "rinda 6," after the file name and
// the value's first 40 characters quoted at the end.
TEST(StatementReaders, AmountsThatAreNoAmountsRefuseTheFileAtTheirLine)
{
    const QByteArray camt = dataFile(QStringLiteral("camt053-own-shapes.xml"));
    const QByteArray fidaVista = dataFile(QStringLiteral("fidavista-own-shapes.xml"));
    const QByteArray values[] = {"123456789012345678901234567890",
                                 QByteArray(400, '9'),
                                 "1e308",
                                 "inf",
                                 "-inf",
                                 "nan",
                                 "10000000000000.00"};
    for (const QByteArray &value : values) {
        SCOPED_TRACE(value.left(40).toStdString());
        const struct
        {
            bool camt;
            QByteArray bytes;
            const char *line;
        } files[] = {
                {true, QByteArray(camt).replace(">121.00<", ">" + value + "<"), "rinda 3,"},
                {false, QByteArray(fidaVista).replace(">1.20<", ">" + value + "<"), "rinda 6,"},
        };
        for (const auto &f : files) {
            try {
                if (f.camt)
                    readCamt(f.bytes, Direction::Incoming, QStringLiteral("f.xml"));
                else
                    readFidaVista(f.bytes, Direction::Incoming, QStringLiteral("f.xml"));
                ADD_FAILURE() << "accepted";
            } catch (const StatementError &e) {
                EXPECT_TRUE(e.message().startsWith(
                        QStringLiteral("Konta izraksta fails ir bojāts !!!\nf.xml\n")
                        + QString::fromLatin1(f.line)))
                        << e.message().toStdString();
                // The 400 nines show only their first 40 characters; shorter values appear whole.
                EXPECT_TRUE(e.message().endsWith(QStringLiteral("summa \"%1\" nav pieļaujama")
                                                         .arg(QString::fromLatin1(value.left(40)))))
                        << e.message().toStdString();
            }
        }
    }
    // The largest amount there can be is read as it stands.
    const auto lines = readCamt(QByteArray(camt).replace(">121.00<", ">9999999999999.99<"),
                                Direction::Incoming,
                                QStringLiteral("f.xml"));
    // 9999999999999.99 is the largest amount read; the same text with one cent more,
    // 10000000000000.00, is refused above.
    ASSERT_FALSE(lines.empty());
    EXPECT_DOUBLE_EQ(lines.front().summa, 9999999999999.99);
}

// Amounts are read alike in both formats whether they are plain digits or not.
TEST(StatementReaders, AmountTexts)
{
    // The same text goes into the camt credit and the FidaVista fee, and both readers must give
    // the same number. Blanks around a number, a plus or minus sign and an exponent are read. A
    // comma, two points, a lone sign or nothing at all gives 0 without refusing the file.
    const QByteArray camt = dataFile(QStringLiteral("camt053-own-shapes.xml"));
    const QByteArray fidaVista = dataFile(QStringLiteral("fidavista-own-shapes.xml"));
    const struct
    {
        QByteArray text;
        double summa;
    } cases[] = {
            {"121.00", 121},
            {"0.5", 0.5},
            {".5", 0.5},
            {"7.", 7},
            {"-3.25", -3.25},
            {"007", 7},
            {" 12.50 ", 12.5},
            {"+5", 5},
            {"1.5e2", 150},
            {"12,50", 0},
            {"1.2.3", 0},
            {"-", 0},
            {"", 0},
            {"9999999999999.99", 9999999999999.99},
            {"-9999999999999.99", -9999999999999.99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto fromCamt = readCamt(QByteArray(camt).replace(">121.00<", ">" + c.text + "<"),
                                       Direction::Incoming,
                                       QStringLiteral("f.xml"));
        ASSERT_FALSE(fromCamt.empty());
        EXPECT_DOUBLE_EQ(fromCamt.front().summa, c.summa);
        // The fee is a debit, so FidaVista is read with Both and the fee is found by its purpose.
        const auto fromFidaVista
                = readFidaVista(QByteArray(fidaVista).replace(">1.20<", ">" + c.text + "<"),
                                Direction::Both,
                                QStringLiteral("f.xml"));
        const auto fee = std::find_if(fromFidaVista.begin(), fromFidaVista.end(), [](auto &l) {
            return l.pamats == QStringLiteral("Komisija");
        });
        ASSERT_NE(fee, fromFidaVista.end());
        EXPECT_DOUBLE_EQ(fee->summa, c.summa);
    }
}

TEST(StatementReaders, FileIsRememberedBeforeItIsOpened)
{
    // A registry of its own keeps the remembered name away from other tests.
    testsupport::TempRegistry registry;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("izraksts.xml"));
    QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR
                               "/tests/data/bank-statements/camt053-own-shapes.xml"),
                path);

    QString proposed = QStringLiteral("unset");
    // answer(name) gives a callback that records the name it is offered and answers with name.
    auto answer = [&](const QString &name) {
        return [&, name](const QString &offered) {
            proposed = offered;
            return name;
        };
    };
    // Nothing is remembered yet, so an empty name is offered; the copy holds one incoming line.
    EXPECT_EQ(readStatementFile(StatementKind::Camt, Direction::Incoming, answer(path)).size(), 1u);
    EXPECT_EQ(proposed, QString());
    // Cancel leaves the proposed name in the dialog: the same file again.
    readStatementFile(StatementKind::Camt, Direction::Incoming, [&](const QString &offered) {
        return offered;
    });
    // A name in the temporary folder with no file behind it.
    const QString missing = dir.filePath(QStringLiteral("nav.xml"));
    EXPECT_THROW(readStatementFile(StatementKind::Camt, Direction::Incoming, answer(missing)),
                 StatementError);
    // The name is kept even though the file could not be read.
    readStatementFile(StatementKind::Camt, Direction::Incoming, answer(path));
    // The missing name was stored before the read failed, so it is the one offered next.
    EXPECT_EQ(proposed, missing);
}

// A transaction's references are kept by who wrote them: the payer's (InstrId, EndToEndId) apart
// from its bank's (TxId, UETR), placeholders none; and each line knows whether it came in a
// notification.
TEST(StatementReaders, TheTransactionsReferencesByWhoWroteThem)
{
    const struct
    {
        const char *message, *outer, *inner;
    } messages[] = {{"camt.053.001.02", "BkToCstmrStmt", "Stmt"},
                    {"camt.054.001.08", "BkToCstmrDbtCdtNtfctn", "Ntfctn"}};
    // The same entry is read from a camt.053 statement and from a camt.054 notification.
    for (const auto &[message, outer, inner] : messages) {
        SCOPED_TRACE(message);
        const QByteArray xml
                = QByteArray("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:") + message + "\"><"
                  + outer + "><" + inner
                  + "><Ntry><AcctSvcrRef>S-1</AcctSvcrRef><Amt "
                    "Ccy=\"EUR\">25.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-05"
                    "</Dt></BookgDt><NtryDtls><TxDtls><Refs><InstrId>I-1</InstrId><EndToEndId>1"
                    "</EndToEndId><TxId>TX-1</TxId><UETR>NOTPROVIDED</UETR></Refs><RltdPties><Dbtr>"
                    "<Nm>P</Nm></Dbtr></RltdPties></TxDtls></NtryDtls></Ntry></"
                  + inner + "></" + outer + "></Document>";
        const auto lines = readCamt(xml, Direction::Incoming, QString());
        ASSERT_EQ(lines.size(), 1u);
        // The payer's references, in the order InstrId, EndToEndId.
        EXPECT_EQ(lines[0].entry.payer, QStringList({"I-1", "1"}));
        // TxId only: the UETR written as NOTPROVIDED is dropped.
        EXPECT_EQ(lines[0].entry.transaction, QStringList({"TX-1"}));
        // The bank's references: the entry's AcctSvcrRef, then the transaction's TxId.
        EXPECT_EQ(bankReferences(lines[0].entry), QStringList({"S-1", "TX-1"}));
        // Set only for the 054 message.
        EXPECT_EQ(lines[0].entry.notification, QByteArray(message).contains("054"));
    }
}

// An entry is taken only when it books euro, to the cent, and a batch only when its transactions
// add up to what the bank booked; otherwise each of its lines carries why, naming what the file
// wrote.
TEST(StatementReaders, EntriesABankBooksOtherwiseAreRefusedWhole)
{
    // The entry's amount element, in euro.
    const auto eur = [](const char *amount) {
        return QByteArray("<Amt Ccy=\"EUR\">") + amount + "</Amt>";
    };
    // Amount details whose instructed amount is always 1.00 in USD, so only the transaction
    // amount's currency and value vary.
    const auto txAmt = [](const char *currency, const char *amount) {
        return QByteArray("<AmtDtls><InstdAmt><Amt Ccy=\"USD\">1.00</Amt></InstdAmt><TxAmt><Amt "
                          "Ccy=\"")
               + currency + "\">" + amount + "</Amt></TxAmt></AmtDtls>";
    };
    // The entry reference that entry and batch refusals name.
    const QString ref = QStringLiteral("N-1");
    // Traced: an entry of 10.00 with two details of 5000.00 gives batchRefusal with 1000 and
    // 1000000 cents, and 100.00 against 30.00 + 40.00 gives 10000 and 7000; 60.000 and 40 make
    // 100.00 and pass. A bad entry amount of a single transaction is refused as the amount alone,
    // but inside a batch it is wrapped in entryRefusal with N-1.
    const struct
    {
        QByteArray amount;               // the entry's
        std::vector<QByteArray> details; // each transaction's amount elements
        QString refusal;                 // of every line
    } cases[] = {
            {eur("25.00"), {""}, {}},
            {"<Amt Ccy=\"USD\">25.00</Amt>", {""}, currencyRefusal(QStringLiteral("USD"))},
            {"<Amt>25.00</Amt>", {""}, {}},
            // One transaction books the entry's euro, whatever its detail was sent in.
            {eur("25.00"), {"<Amt Ccy=\"USD\">27.00</Amt>"}, {}},
            {eur("25.00"),
             {eur("10.00"), "<Amt Ccy=\"USD\">15.00</Amt>"},
             currencyRefusal(QStringLiteral("USD"))},
            {eur("25.00"), {eur("10.00"), txAmt("EUR", "15.00")}, {}},
            {eur("25.00"),
             {eur("10.00"), txAmt("GBP", "15.00")},
             currencyRefusal(QStringLiteral("GBP"))},
            {eur("10.00"), {eur("5000.00"), eur("5000.00")}, batchRefusal(ref, 1000, 1000000)},
            {eur("100.00"), {eur("30.00"), eur("40.00")}, batchRefusal(ref, 10000, 7000)},
            {eur("100.00"), {eur("60.000"), eur("40")}, {}},
            {eur("50.00"),
             {eur("20.00"), eur("30.001")},
             entryRefusal(ref, amountRefusal(u"30.001"))},
            {eur("50.00"), {eur("20.00"), ""}, entryRefusal(ref, amountRefusal(u""))},
            {eur("5,00"), {eur("2.50"), eur("2.50")}, entryRefusal(ref, amountRefusal(u"5,00"))},
            {eur("1e2"), {""}, amountRefusal(u"1e2")},
            {eur("0.000000001"), {""}, amountRefusal(u"0.000000001")},
            {eur("5.000000001"), {""}, amountRefusal(u"5.000000001")},
            {eur(""), {""}, amountRefusal(u"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount.toStdString() + " " + c.details.front().toStdString());
        // Each detail is wrapped as a transaction with the debtor P.
        QByteArray xml = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                         "<BkToCstmrStmt><Stmt><Ntry><NtryRef>N-1</NtryRef>"
                         + c.amount
                         + "<CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-05</Dt></BookgDt>"
                           "<NtryDtls>";
        for (const QByteArray &detail : c.details)
            xml += "<TxDtls>" + detail + "<RltdPties><Dbtr><Nm>P</Nm></Dbtr></RltdPties></TxDtls>";
        xml += "</NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";
        const auto lines = readCamt(xml, Direction::Incoming, QString());
        // One line per transaction, whether refused or not.
        ASSERT_EQ(lines.size(), c.details.size());
        for (const StatementLine &l : lines)
            EXPECT_EQ(lineRefusal(l), c.refusal);
    }
    // FidaVista takes the statement's currency: none written passes, and any currency but EUR is
    // refused even when the party writes EUR. The LVL case with 1e2 shows the currency is judged
    // before the amount.
    const struct
    {
        QByteArray currency; // the statement's, as its element
        QByteArray amount;
        QString refusal;
    } fidaVista[] = {
            {"<Ccy>EUR</Ccy>", "5.000", {}},
            {"", "5.00", {}},
            {"<Ccy>USD</Ccy>", "5.00", currencyRefusal(QStringLiteral("USD"))},
            {"<Ccy>LVL</Ccy>", "1e2", currencyRefusal(QStringLiteral("LVL"))},
            {"<Ccy>EUR</Ccy>", "1e2", amountRefusal(u"1e2")},
            {"<Ccy>EUR</Ccy>", "25.001", amountRefusal(u"25.001")},
    };
    for (const auto &c : fidaVista) {
        SCOPED_TRACE(c.currency.toStdString() + " " + c.amount.toStdString());
        const QByteArray xml = "<FIDAVISTA><Statement><AccountSet><IBAN>LV00OWN0000000000001</IBAN>"
                               "<CcyStmt>"
                               + c.currency
                               + "<TrxSet><BookDate>2024-03-05</BookDate><CorD>C</CorD><AccAmt>"
                               + c.amount
                               + "</AccAmt><CPartySet><AccHolder><Name>P</Name></AccHolder>"
                                 "<Ccy>EUR</Ccy></CPartySet></TrxSet></CcyStmt></AccountSet>"
                                 "</Statement></FIDAVISTA>";
        // One credit line per case, refused or not.
        const auto lines = readFidaVista(xml, Direction::Incoming, QString());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lineRefusal(lines[0]), c.refusal);
    }
}

// Only an entry the bank has booked is money received: a status of BOOK, or none written, in
// either of the forms camt writes it. Any other status refuses every line of its entry, naming
// the entry and the status; the entry after it is read as its own.
TEST(StatementReaders, OnlyEntriesTheBankBookedAreTaken)
{
    const QByteArray v02 = "camt.054.001.02", v08 = "camt.054.001.08";
    // The refusal for the statuses treated here as not yet booked: PDNG and FUTR.
    const QString notYet = QStringLiteral("ieraksts N-1: banka to vēl nav iegrāmatojusi (%1)");
    // The refusal for INFO, the proprietary RSRV and an empty status.
    const QString notBooked = QStringLiteral("ieraksts N-1: banka to nav iegrāmatojusi (%1)");
    const struct
    {
        QByteArray version;
        // Blanks around a code are dropped, and an empty status is shown as two quotes.
        QByteArray status; // the first entry's, as the file writes it
        QString refusal;   // of each of its lines
        QByteArray currency = "EUR";
    } cases[] = {
            {v02, "", {}},
            {v02, "<Sts>BOOK</Sts>", {}},
            {v02, "<Sts>PDNG</Sts>", notYet.arg("PDNG")},
            {v02, "<Sts>INFO</Sts>", notBooked.arg("INFO")},
            {v02, "<Sts> PDNG\n</Sts>", notYet.arg("PDNG")},
            {v02, "<Sts></Sts>", notBooked.arg("\"\"")},
            {v08, "<Sts>\n  <Cd>BOOK</Cd>\n</Sts>", {}},
            {v08, "<Sts><Cd>PDNG</Cd></Sts>", notYet.arg("PDNG")},
            {v08, "<Sts><Cd>INFO</Cd></Sts>", notBooked.arg("INFO")},
            {v08, "<Sts><Cd>FUTR</Cd></Sts>", notYet.arg("FUTR")},
            {v08, "<Sts><Prtry>RSRV</Prtry></Sts>", notBooked.arg("RSRV")},
            // Not booked comes first: nothing else of such an entry matters yet.
            {v08, "<Sts><Cd>PDNG</Cd></Sts>", notYet.arg("PDNG"), "USD"},
    };
    for (const auto &c : cases) {
        // The batch adds up (15.00 + 25.00 = 40.00), so only the status can refuse it.
        SCOPED_TRACE(c.version.toStdString() + " " + c.status.toStdString());
        // A batch of two transactions with the status, then a single entry with none.
        const QByteArray xml
                = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:" + c.version
                  + "\"><BkToCstmrDbtCdtNtfctn><Ntfctn><Ntry><NtryRef>N-1</NtryRef><Amt Ccy=\""
                  + c.currency + "\">40.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>" + c.status
                  + "<BookgDt><Dt>2024-03-05</Dt></BookgDt><NtryDtls>"
                    "<TxDtls><Amt Ccy=\"EUR\">15.00</Amt><RltdPties><Dbtr><Nm>P</Nm></Dbtr>"
                    "</RltdPties></TxDtls><TxDtls><Amt Ccy=\"EUR\">25.00</Amt><RltdPties><Dbtr>"
                    "<Nm>Q</Nm></Dbtr></RltdPties></TxDtls></NtryDtls></Ntry>"
                    "<Ntry><NtryRef>N-2</NtryRef><Amt Ccy=\"EUR\">10.00</Amt>"
                    "<CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-05</Dt></BookgDt>"
                    "<NtryDtls><TxDtls><RltdPties><Dbtr><Nm>R</Nm></Dbtr></RltdPties></TxDtls>"
                    "</NtryDtls></Ntry></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
        const auto lines = readCamt(xml, Direction::Incoming, QString());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lineRefusal(lines[0]), c.refusal);
        EXPECT_EQ(lineRefusal(lines[1]), c.refusal);
        // The next entry is judged on its own: no refusal, and its own 10.00.
        EXPECT_EQ(lineRefusal(lines[2]), QString());
        EXPECT_EQ(lines[2].summa, 10);
    }
}

// Every transaction of a batch is a line, one naming no party a line without a client; an entry
// of one transaction naming no party is no payment to anyone and adds no line.
TEST(StatementReaders, EveryTransactionOfABatchIsALine)
{
    // A transaction of 60.00 naming the debtor P and the debtor's account.
    const QByteArray named = "<TxDtls><Amt Ccy=\"EUR\">60.00</Amt><RltdPties><Dbtr><Nm>P</Nm>"
                             "</Dbtr><DbtrAcct><Id><IBAN>LV00PAYER</IBAN></Id></DbtrAcct>"
                             "</RltdPties></TxDtls>";
    // A transaction naming no party, with only a purpose.
    const auto unnamed = [](const char *amount) {
        return QByteArray("<TxDtls><Amt Ccy=\"EUR\">") + amount
               + "</Amt><RmtInf><Ustrd>Bez nosaukuma</Ustrd></RmtInf></TxDtls>";
    };
    const struct
    {
        QByteArray entryAmount;
        QByteArray details;
        std::vector<double> summas; // of the lines, in order
        QString refusal;            // of every line
    } cases[] = {
            {"100.00", named + unnamed("40.00"), {60, 40}, {}},
            {"100.00", unnamed("40.00") + named, {40, 60}, {}},
            {"70.00", unnamed("30.00") + unnamed("40.00"), {30, 40}, {}},
            // Not adding up refuses the whole entry, the unnamed part too.
            {"100.00", named + unnamed("30.00"), {60, 30}, batchRefusal("N-1", 10000, 9000)},
            {"60.00", named, {60}, {}},
            {"40.00", unnamed("40.00"), {}, {}},
    };
    // Whatever the order, each line keeps its own transaction's amount. Against 100.00, 60.00 +
    // 30.00 gives batchRefusal with 10000 and 9000 cents on both lines; a single unnamed
    // transaction gives no line at all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.details.toStdString());
        const QByteArray xml = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                               "<BkToCstmrStmt><Stmt><Ntry><NtryRef>N-1</NtryRef><Amt Ccy=\"EUR\">"
                               + c.entryAmount
                               + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-05</Dt>"
                                 "</BookgDt><NtryDtls>"
                               + c.details + "</NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";
        const auto lines = readCamt(xml, Direction::Incoming, QString());
        ASSERT_EQ(lines.size(), c.summas.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k].summa, c.summas[k]);
            EXPECT_EQ(lineRefusal(lines[k]), c.refusal);
            // Only the named transaction, the one of 60.00, has a party and an account.
            EXPECT_EQ(lines[k].klients.isEmpty(), c.summas[k] != 60);
            EXPECT_EQ(lines[k].konts.isEmpty(), c.summas[k] != 60);
        }
        // One key per line, and the two lines of one entry never share a key.
        EXPECT_EQ(lineKeys(lines).size(), lines.size());
        if (lines.size() == 2) {
            EXPECT_NE(lineKeys(lines)[0], lineKeys(lines)[1]);
        }
    }
}

// A transaction that writes no amount is refused for it by the reader, in both formats.
TEST(StatementReaders, TransactionWithoutAmountIsRefused)
{
    // %1 marks where the amount element goes; QByteArray::replace fills it in.
    const QByteArray fidaVista
            = "<FIDAVISTA><Statement><AccountSet><IBAN>LV00OWN0000000000001</IBAN><CcyStmt>"
              "<Ccy>EUR</Ccy><TrxSet><BookDate>2024-03-05</BookDate><BankRef>RF1</BankRef>"
              "<DocNo>DOC1</DocNo><CorD>C</CorD>%1<CPartySet><AccHolder><Name>P</Name>"
              "</AccHolder></CPartySet></TrxSet></CcyStmt></AccountSet></Statement></FIDAVISTA>";
    const QByteArray camt = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                            "<BkToCstmrStmt><Stmt><Ntry><NtryRef>N-1</NtryRef>%1"
                            "<CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-05</Dt></BookgDt>"
                            "<NtryDtls><TxDtls><RltdPties><Dbtr><Nm>P</Nm></Dbtr></RltdPties>"
                            "</TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";
    const struct
    {
        bool camt;
        QByteArray amount; // the amount's element, as the file writes it
        QString refusal;
    } cases[] = {
            {false, "", amountRefusal(u"")},
            {false, "<AccAmt>25.00</AccAmt>", {}},
            {true, "", amountRefusal(u"")},
            {true, "<Amt Ccy=\"EUR\">25.00</Amt>", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        const QByteArray xml = QByteArray(c.camt ? camt : fidaVista).replace("%1", c.amount);
        const auto lines = c.camt ? readCamt(xml, Direction::Incoming, QString())
                                  : readFidaVista(xml, Direction::Incoming, QString());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lineRefusal(lines[0]), c.refusal);
        // Here summaText is set in the refused cases and only in them.
        EXPECT_EQ(lines[0].summaText.has_value(), !c.refusal.isEmpty());
    }
}

// An entry is booked on its own day, its booking day else its value day, and for its one amount:
// an entry with neither day, or with an amount written twice, is refused naming it, never given
// the day or the amount of another entry.
TEST(StatementReaders, EveryEntryItsOwnDayAndItsOwnAmount)
{
    // The booking and value days the second entry may give.
    const QDate booked(2024, 4, 10), valued(2024, 4, 12);
    const QString noDay = entryRefusal(QStringLiteral("N-2"),
                                       QStringLiteral("nav ne grāmatošanas, ne "
                                                      "valutēšanas datuma"));
    // The refusal for two amounts of N-2, both quoted in file order, behind a prefix naming whose
    // amounts they are; the prefix is empty for the entry itself.
    const auto twice = [](const char *whose, const char *first, const char *second) {
        return entryRefusal(
                QStringLiteral("N-2"),
                QString::fromUtf8(whose)
                        + QStringLiteral("ir divas summas (%1 un %2)").arg(first, second));
    };
    const QByteArray amt25 = "<Amt Ccy=\"EUR\">25.00</Amt>";
    // Traced: a value day alone, or as a date-time, gives 12 April; both days give the booking
    // day; neither gives no day and noDay. A second amount on the entry or on its first
    // transaction quotes 25.00 and 99.00.
    const struct
    {
        const char *what;
        bool camt;
        QByteArray dates, amounts, details; // of the second entry
        // Left invalid and empty when the case gives no day or no refusal.
        QDate day = {};                     // of its line
        QString refusal = {};
    } cases[] = {
            {"a value day only", true, "<ValDt><Dt>2024-04-12</Dt></ValDt>", amt25, "", valued},
            {"a value day as a time",
             true,
             "<ValDt><DtTm>2024-04-12T09:00:00</DtTm></ValDt>",
             amt25,
             "",
             valued},
            {"both days",
             true,
             "<BookgDt><Dt>2024-04-10</Dt></BookgDt><ValDt><Dt>2024-04-12</Dt></ValDt>",
             amt25,
             "",
             booked},
            {"no day", true, "", amt25, "", QDate(), noDay},
            {"two amounts",
             true,
             "<BookgDt><Dt>2024-04-10</Dt></BookgDt>",
             amt25 + "<Amt Ccy=\"EUR\">99.00</Amt>",
             "",
             booked,
             twice("", "25.00", "99.00")},
            {"a transaction with two amounts",
             true,
             "<BookgDt><Dt>2024-04-10</Dt></BookgDt>",
             amt25,
             "<Amt Ccy=\"EUR\">25.00</Amt><Amt Ccy=\"EUR\">99.00</Amt>",
             booked,
             twice("darījumam #1 ", "25.00", "99.00")},
            {"a value day only",
             false,
             "<ValueDate>2024-04-12</ValueDate>",
             "<AccAmt>25.00</AccAmt>",
             "",
             valued},
            {"no day", false, "", "<AccAmt>25.00</AccAmt>", "", QDate(), noDay},
            {"two amounts",
             false,
             "<BookDate>2024-04-10</BookDate>",
             "<AccAmt>25.00</AccAmt><AccAmt>99.00</AccAmt>",
             "",
             booked,
             twice("", "25.00", "99.00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.camt ? "camt: " : "FidaVista: ") + c.what);
        // The first entry is booked on 10.04.2024; the second is the case's.
        QByteArray xml;
        if (c.camt) {
            // The second entry is marked BOOK, so only its days and amounts decide.
            xml = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.08\">"
                  "<BkToCstmrDbtCdtNtfctn><Ntfctn><Ntry><NtryRef>N-1</NtryRef><Amt "
                  "Ccy=\"EUR\">10.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-04-09</Dt>"
                  "</BookgDt><NtryDtls><TxDtls><RltdPties><Dbtr><Nm>P</Nm></Dbtr></RltdPties>"
                  "</TxDtls></NtryDtls></Ntry><Ntry><NtryRef>N-2</NtryRef>"
                  + c.amounts + "<CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>" + c.dates
                  + "<NtryDtls><TxDtls>" + c.details
                  + "<RltdPties><Dbtr><Nm>Q</Nm></Dbtr></RltdPties></TxDtls></NtryDtls></Ntry>"
                    "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
        } else {
            // The second TrxSet carries the case's days before its BankRef.
            xml = "<FIDAVISTA><Statement><AccountSet><IBAN>LV00OWN0000000000001</IBAN><CcyStmt>"
                  "<Ccy>EUR</Ccy><TrxSet><BookDate>2024-04-09</BookDate><BankRef>N-1</BankRef>"
                  "<CorD>C</CorD><AccAmt>10.00</AccAmt><CPartySet><AccHolder><Name>P</Name>"
                  "</AccHolder></CPartySet></TrxSet><TrxSet>"
                  + c.dates + "<BankRef>N-2</BankRef><CorD>C</CorD>" + c.amounts
                  + "<CPartySet><AccHolder><Name>Q</Name></AccHolder></CPartySet></TrxSet>"
                    "</CcyStmt></AccountSet></Statement></FIDAVISTA>";
        }
        const auto lines = c.camt ? readCamt(xml, Direction::Incoming, QString())
                                  : readFidaVista(xml, Direction::Incoming, QString());
        ASSERT_EQ(lines.size(), 2u);
        // The first entry keeps its own day, 9 April, whatever the second one gives.
        EXPECT_EQ(lines[0].datums, QDate(2024, 4, 9));
        EXPECT_EQ(lineRefusal(lines[0]), QString());
        // The line and its entry carry the same day, which is invalid when the entry has none.
        EXPECT_EQ(lines[1].datums, c.day);
        EXPECT_EQ(lines[1].entry.day, c.day);
        EXPECT_EQ(lineRefusal(lines[1]), c.refusal);
        // The refusal is stored on the line itself.
        EXPECT_EQ(lines[1].refusal.isEmpty(), c.refusal.isEmpty());
    }
}
