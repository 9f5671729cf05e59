#include "core/procs/defaultrows.h"
#include "core/ui/numberfield.h"
#include "database/upgrade.h"
#include "payments/received/paymentrules.h"
#include "payments/statements/lineidentity.h"
#include "payments/statements/statementreaders.h"
#include "payments/statements/statementwriter.h"
#include "platform/error.h"
#include "tests/payments/received/paymentsfixture.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"
#include "tests/support/workerdesks.h"
#include "tests/support/writtenfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <semaphore>
#include <thread>

using payments::statements::saveStatementLine;
using payments::statements::StatementPayment;

namespace {

StatementPayment line(const PaymentsFixture &f, double amount, const QString &invoices)
{
    StatementPayment l;
    l.number = QStringLiteral("NTRY-1");
    l.invoices = invoices;
    l.type = f.bank;
    l.amount = amount;
    l.date = QDate(2024, 4, 10);
    l.clients = QString::number(f.client) + QLatin1Char('|');
    return l;
}

double headerTotal(PaymentsFixture &f)
{
    return f.scalar("SELECT SUM(COALESCE(SUMMA,0) + COALESCE(PARPALIKUMS,0)) FROM O_APMAKS_HD")
            .toDouble();
}

} // namespace

TEST(StatementWriter, HeaderPerClientRunAndTheRestOnTheLast)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    const int b = f.addInvoice(f.other, "01.02.2024", "B", 40, 15.0);
    const int c = f.addInvoice(f.other, "02.02.2024", "C", 20);
    // The last key without its "|" still counts.
    const QString keys = QStringLiteral("%1|%2|%3").arg(a).arg(b).arg(c);
    ASSERT_TRUE(saveStatementLine(f.session, line(f, 100, keys)));
    EXPECT_EQ(f.dialogs.messages(), QStringList());
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_DOUBLE_EQ(f.paid(b), 40);
    EXPECT_DOUBLE_EQ(f.paid(c), 20);
    EXPECT_EQ(f.count("O_APMAKS_HD"), 2);
    EXPECT_EQ(f.count("O_APMAKS_HD",
                      QStringLiteral("ISKLIENTS=%1 AND SUMMA=45 AND "
                                     "PARPALIKUMS=25")
                              .arg(f.other)),
              1);
    EXPECT_DOUBLE_EQ(headerTotal(f), 100);
    EXPECT_EQ(f.invoice(c).number.toString(), "NTRY-1");
    EXPECT_EQ(f.brokenInvariants(), "");
    EXPECT_EQ(f.audit().filter("|O_APMAKS|").size(), 2);
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_DT").toInt(), 3);
}

TEST(StatementWriter, NoInvoiceGivesAnAdvanceOfTheFirstCandidate)
{
    PaymentsFixture f;
    const int paid = f.addInvoice(f.client, "01.02.2024", "P", 10, 10.0);
    ASSERT_TRUE(saveStatementLine(f.session, line(f, 55, QString())));
    ASSERT_TRUE(saveStatementLine(f.session, line(f, 5, QString::number(paid) + "|")));
    EXPECT_EQ(f.count("O_APMAKS_HD", QStringLiteral("ISKLIENTS=%1 AND SUMMA=0").arg(f.client)), 2);
    EXPECT_DOUBLE_EQ(headerTotal(f), 60);
    EXPECT_EQ(f.count("O_APMAKS_DT"), 0);
}

TEST(StatementWriter, RefusedLinesLeaveNothingAndTheSaveGoesOn)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    StatementPayment noClient = line(f, 10, QStringLiteral("x|"));
    noClient.clients.clear();
    noClient.date = QDate(2024, 4, 11);
    StatementPayment noType = line(f, 10, QString::number(a) + "|");
    noType.type = 0;
    noType.date = QDate(2024, 4, 11);
    f.lockDay("10.04.2024");
    StatementPayment locked = line(f, 10, QString::number(a) + "|");
    StatementPayment later = line(f, 10, QString::number(a) + "|");
    later.date = QDate(2024, 4, 11);
    // The second invoice's client fails after the first was paid: the whole line goes.
    StatementPayment half = line(f, 10, QStringLiteral("%1|999999|").arg(a));
    half.date = later.date;
    half.clients.clear();

    EXPECT_FALSE(saveStatementLine(f.session, noClient));
    EXPECT_FALSE(saveStatementLine(f.session, noType));
    EXPECT_FALSE(saveStatementLine(f.session, locked));
    EXPECT_FALSE(saveStatementLine(f.session, half));
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Apmaksu izdarīt neizdevās !!! Nav izvēlēts klients !!!",
                           "Apmaksu izdarīt neizdevās !!! Nav izvēlēts apmaksas veids !!!",
                           "Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!",
                           "Apmaksu izdarīt neizdevās !!! Nav izvēlēts klients !!!"}));
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_DOUBLE_EQ(f.paid(a), 0);
    EXPECT_TRUE(saveStatementLine(f.session, later));
    EXPECT_DOUBLE_EQ(f.paid(a), 10);
}

// The single-line write takes what the list save takes: a positive whole number of cents, judged
// as the decimal the amount stands for.
TEST(StatementWriter, TheSingleLineWriteTakesWholeCentsOnly)
{
    PaymentsFixture f;
    const struct
    {
        double amount;
        const char *refusal; // empty: written
    } cases[] = {
            {5.000000001, "summa 5.000000001 nav pozitīvs vesels centu skaits"},
            {1e-9, "summa 0.000000001 nav pozitīvs vesels centu skaits"},
            {0, "summa 0 nav pozitīvs vesels centu skaits"},
            {269448086.10, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        f.dialogs.clear();
        EXPECT_EQ(saveStatementLine(f.session, line(f, c.amount, QString())), !*c.refusal);
        EXPECT_EQ(f.dialogs.messages(),
                  *c.refusal ? QStringList{QStringLiteral("Apmaksu izdarīt neizdevās !!! ")
                                           + QString::fromUtf8(c.refusal)}
                             : QStringList());
    }
    EXPECT_EQ(f.scalar("SELECT CAST(PARPALIKUMS * 100 AS BIGINT) FROM O_APMAKS_HD").toLongLong(),
              26944808610);
}

TEST(StatementSave, LearnsTheAccountAndAsksBeforeADuplicate)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    payments::statements::ImportLine item;
    item.type = f.bank;
    item.line.datums = QDate(2024, 4, 10);
    item.line.numurs = QStringLiteral("NTRY-1");
    item.line.konts = QStringLiteral("LV80BANK0000435195001");
    item.line.klients = QStringLiteral("OZOLS SIA");
    item.line.summa = 30;
    item.line.isKlientLine = QString::number(f.client) + QLatin1Char('|');
    item.line.isRekini = QString::number(a) + QLatin1Char('|');
    payments::statements::saveStatementList(f.session, {item});
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_EQ(f.committed(fb::SqlTestDoor::of(
                                  QStringLiteral("SELECT PAPILDKONTI FROM N_KLIENTS WHERE ISN=%1")
                                          .arg(f.client)))
                      .toString(),
              "|1:LV80BANK0000435195001|");

    // The same line again: asked, No as the default; No skips it, Yes writes it as an advance
    // (nothing open).
    f.dialogs.answerNo();
    f.dialogs.answerYes();
    payments::statements::saveStatementList(f.session, {item});
    payments::statements::saveStatementList(f.session, {item});
    EXPECT_EQ(f.dialogs.questions(),
              QStringList(2,
                          "Šāda apmaksa jau ir ievadīta :\nKlients : OZOLS SIA Datums: "
                          "10.04.2024 Numurs: NTRY-1 Summa: "
                                  + core::moneyText(30) + "\nJau ievadītas rindas: 1, summa kopā: "
                                  + core::moneyText(30) + "\nVai tiešām vēlaties dublēt ?"));
    for (const testsupport::ShownDialog &asked : f.dialogs.shown())
        EXPECT_EQ(asked.defaultButton, platform::DefaultButton::No);
    EXPECT_EQ(f.count("O_APMAKS_HD"), 2);
    EXPECT_EQ(f.scalar(fb::SqlTestDoor::of(
                               QStringLiteral("SELECT PAPILDKONTI FROM N_KLIENTS WHERE ISN=%1")
                                       .arg(f.client)))
                      .toString(),
              "|1:LV80BANK0000435195001|");
    EXPECT_EQ(f.brokenInvariants(), "");
}

namespace {

payments::statements::ImportLine importLine(const PaymentsFixture &f,
                                            const QString &number,
                                            double amount,
                                            const QString &invoices,
                                            const QString &clients)
{
    payments::statements::ImportLine item;
    item.type = f.bank;
    item.line.datums = QDate(2024, 4, 10);
    item.line.numurs = number;
    item.line.klients = QStringLiteral("MAKSĀTĀJS");
    item.line.summa = amount;
    item.line.isKlientLine = clients;
    item.line.isRekini = invoices;
    return item;
}

QString keys(std::initializer_list<int> list)
{
    QString out;
    for (int key : list)
        out += QString::number(key) + QLatin1Char('|');
    return out;
}

} // namespace

// A statement saved again: each line written before is recognised by the payments written for
// it (its number, day and amount), whichever clients they went to, and asked about once.
TEST(StatementSave, ALineEnteredBeforeIsRecognisedWhereverItWasWritten)
{
    using Lines = std::vector<payments::statements::ImportLine>;
    const struct
    {
        const char *what;
        std::function<Lines(PaymentsFixture &)> lines;
    } cases[] = {
            {"over invoices of two clients",
             [](PaymentsFixture &f) {
                 const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
                 const int b = f.addInvoice(f.other, "01.02.2024", "B", 40);
                 return Lines{importLine(f, "NTRY-1", 50, keys({a, b}), keys({f.client}))};
             }},
            {"to a client other than its first candidate",
             [](PaymentsFixture &f) {
                 const int b = f.addInvoice(f.other, "01.02.2024", "B", 40);
                 return Lines{importLine(f, "NTRY-1", 40, keys({b}), keys({f.client, f.other}))};
             }},
            {"as an advance of its first candidate",
             [](PaymentsFixture &f) {
                 return Lines{importLine(f, "NTRY-1", 25, QString(), keys({f.client}))};
             }},
            {"two lines of one number and day, each its own",
             [](PaymentsFixture &f) {
                 const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
                 const int b = f.addInvoice(f.other, "01.02.2024", "B", 40);
                 return Lines{importLine(f, "BATCH-1", 30, keys({a}), keys({f.client})),
                              importLine(f, "BATCH-1", 45, keys({b}), keys({f.other}))};
             }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentsFixture f;
        Lines lines = c.lines(f);
        const auto first = payments::statements::saveStatementList(f.session, lines);
        ASSERT_EQ(first.count(payments::statements::LineResult::Saved), int(lines.size()));
        ASSERT_EQ(f.dialogs.questions(), QStringList());
        const int headers = f.count("O_APMAKS_HD");
        const double received = headerTotal(f);

        // Saved again with a new line: one question, No skips the old ones only.
        double old = 0;
        for (const auto &item : lines)
            old += item.line.summa;
        lines.push_back(importLine(f, "NTRY-NEW", 5, QString(), keys({f.client})));
        f.dialogs.answerNo();
        const auto again = payments::statements::saveStatementList(f.session, lines);
        ASSERT_EQ(f.dialogs.questions().size(), 1);
        EXPECT_TRUE(f.dialogs.questions().first().endsWith(
                QStringLiteral("Jau ievadītas rindas: %1, summa kopā: %2\nVai tiešām vēlaties "
                               "dublēt ?")
                        .arg(lines.size() - 1)
                        .arg(core::moneyText(old))))
                << f.dialogs.questions().first().toStdString();
        EXPECT_FALSE(f.dialogs.questions().first().contains("NTRY-NEW"));
        EXPECT_EQ(f.dialogs.shown().first().defaultButton, platform::DefaultButton::No);
        EXPECT_EQ(again.count(payments::statements::LineResult::Skipped), int(lines.size()) - 1);
        EXPECT_EQ(again.lines.back(), payments::statements::LineResult::Saved);
        EXPECT_EQ(f.count("O_APMAKS_HD"), headers + 1);
        EXPECT_DOUBLE_EQ(headerTotal(f), received + 5);
        EXPECT_EQ(f.brokenInvariants(), "");
    }
}

namespace {

// Lets a second workstation pay an invoice each time a dialog shows, as another office worker
// would while it waits.
class PayingWhileShown : public testsupport::RecordingDialogs
{
public:
    std::function<void()> whileShown;

protected:
    void
    showMessage(const QString &text, const QString &caption, platform::DialogIcon icon) override
    {
        RecordingDialogs::showMessage(text, caption, icon);
        if (whileShown)
            whileShown();
    }
    bool askQuestion(const QString &text,
                     const QString &caption,
                     platform::DefaultButton defaultButton) override
    {
        const bool yes = RecordingDialogs::askQuestion(text, caption, defaultButton);
        if (whileShown)
            whileShown();
        return yes;
    }
};

} // namespace

// Nothing written stays uncommitted while a question or a message waits: another workstation
// pays an invoice the save has paid, and sees what it wrote.
TEST(StatementSave, NoLineIsHeldWhileADialogWaits)
{
    using payments::statements::ImportLine;
    const struct
    {
        const char *what;
        std::function<ImportLine(PaymentsFixture &, ImportLine)> second;
        bool asked;
        int seenWritten; // lines of the save the other workstation sees while the dialog waits
                         // (-1: no dialog during the save)
    } cases[] = {
            {"a line already entered",
             [](PaymentsFixture &f, ImportLine l) {
                 l.line.numurs = "NTRY-0";
                 l.line.summa = 7;
                 l.line.isRekini.clear();
                 payments::statements::saveStatementList(f.session, {l});
                 return l;
             },
             true,
             0},
            {"a line that fails",
             [](PaymentsFixture &, ImportLine l) {
                 l.line.numurs = "NTRY-2";
                 l.type = 0;
                 return l;
             },
             false,
             -1},
            {"a line of a locked day",
             [](PaymentsFixture &f, ImportLine l) {
                 f.lockDay("11.04.2024");
                 l.line.numurs = "NTRY-2";
                 l.line.datums = QDate(2024, 4, 11);
                 return l;
             },
             false,
             0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentsFixture f;
        const int x = f.addInvoice(f.client, "01.02.2024", "X", 100);
        const ImportLine first = importLine(f, "NTRY-1", 30, keys({x}), keys({f.client}));
        const ImportLine second = c.second(f, first);
        PayingWhileShown dialogs; // in place of the fixture's while it lives
        if (c.asked)
            dialogs.answerNo();

        core::TMainFormDati other;
        other.CORVANTIS_DB.setPath(f.file.path());
        other.CORVANTIS_DB.connect();
        payments::PaymentRules elsewhere(other);
        QStringList refused;
        int seen = -1;
        dialogs.whileShown = [&] {
            if (seen >= 0)
                return;
            other.CORVANTIS_DB_TRAN.startIfNeeded();
            seen = fb::Query(other.CORVANTIS_DB_TRAN,
                             fb::Sql("SELECT COUNT(*) FROM O_APMAKS_HD WHERE "
                                     "NUMURS='NTRY-1'"))
                           .scalar()
                           .toInt();
            payments::PaymentInput p;
            p.date = QDate(2024, 4, 12);
            p.number = QStringLiteral("KASE-1");
            p.type = f.cash;
            p.amount = 5;
            try {
                elsewhere.payInvoice(x, p);
            } catch (const std::exception &e) {
                refused << platform::errorMessage(e);
                other.CORVANTIS_DB_TRAN.rollback();
            }
        };
        payments::statements::saveStatementList(f.session, {first, second});
        EXPECT_EQ(seen, c.seenWritten);
        EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD WHERE NUMURS='NTRY-1'").toInt(), 1);
        EXPECT_EQ(refused, QStringList());
        EXPECT_DOUBLE_EQ(f.paid(x), c.seenWritten < 0 ? 30 : 35);
        EXPECT_EQ(f.brokenInvariants(), "");
    }
}

TEST(StatementWriter, AllocatesOnlyWhatIsOpenAndAnInvoiceListedTwiceOnce)
{
    PaymentsFixture f;
    const int a1 = f.addInvoice(f.client, "01.02.2024", "A1", 100, 40.0);
    const int a2 = f.addInvoice(f.client, "02.02.2024", "A2", 80);
    const int closed = f.addInvoice(f.client, "03.02.2024", "A3", 10, 10.0);
    const int b1 = f.addInvoice(f.other, "04.02.2024", "B1", 10);
    // 60 open on A1, then only 10 of the rest for A2; A1 again and the closed one get nothing;
    // B's run still opens a header of its own, with nothing on it.
    const QString keys = QStringLiteral("%1|%2|%1|%3|%4|").arg(a1).arg(a2).arg(closed).arg(b1);
    ASSERT_TRUE(saveStatementLine(f.session, line(f, 70, keys)));
    EXPECT_DOUBLE_EQ(f.paid(a1), 100);
    EXPECT_DOUBLE_EQ(f.paid(a2), 10);
    EXPECT_DOUBLE_EQ(f.paid(b1), 0);
    EXPECT_EQ(f.count("O_APMAKS_DT"), 2);
    EXPECT_EQ(f.count("O_APMAKS_HD",
                      QStringLiteral("ISKLIENTS=%1 AND SUMMA=0 AND PARPALIKUMS=0").arg(f.other)),
              1);
    EXPECT_DOUBLE_EQ(headerTotal(f), 70);
    EXPECT_EQ(f.brokenInvariants(), "");
}

// A save counts the lines saved for its progress, writes the lines in one transaction committed
// at the end, and a line that fails takes back only itself; the failures are named in the one
// message at the end, the locked days once before.
TEST(StatementSave, CountsTheLinesSavedAndAFailedLineTakesBackOnlyItself)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    const int b = f.addInvoice(f.client, "02.02.2024", "B", 40);
    std::vector<payments::statements::ImportLine> lines(4);
    for (int i = 0; i < 4; ++i) {
        payments::statements::ImportLine &item = lines[size_t(i)];
        item.type = f.bank;
        item.line.datums = QDate(2024, 4, 10 + i);
        item.line.numurs = QStringLiteral("NTRY-%1").arg(i);
        item.line.summa = 10 + i;
        item.line.isKlientLine = QString::number(f.client) + QLatin1Char('|');
        item.line.isRekini = QString::number(i < 2 ? a : b) + QLatin1Char('|');
    }
    lines[1].type = 0;
    // The second invoice's client fails after the first was paid: that line goes whole.
    lines[2].line.isRekini = QStringLiteral("%1|999999|").arg(b);
    lines[2].line.isKlientLine.clear();
    lines[2].line.klients = QStringLiteral("KĻAVA SIA");
    // Two lines of a locked day: said once, before anything is written.
    f.lockDay("20.04.2024");
    lines.insert(lines.begin() + 1, 2, lines[0]);
    lines[1].line.datums = lines[2].line.datums = QDate(2024, 4, 20);
    QList<std::pair<int, int>> steps;
    const auto result
            = payments::statements::saveStatementList(f.session, lines, [&](int done, int total) {
                  steps.append({done, total});
              });
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 6}, {1, 6}, {1, 6}, {1, 6}, {1, 6}, {2, 6}}));
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!\n20.04.2024 (rindu "
                           "skaits: 2)"}));
    using payments::statements::LineResult;
    EXPECT_EQ(result.lines,
              (std::vector<LineResult>{LineResult::Saved,
                                       LineResult::Refused,
                                       LineResult::Refused,
                                       LineResult::Refused,
                                       LineResult::Refused,
                                       LineResult::Saved}));
    EXPECT_EQ(payments::statements::saveSummary(result, lines),
              "Saglabātas apmaksas: 2 no 6\nIzlaistas (jau ievadītas): 0\nAtteiktas: 4\n"
              "Apmaksu izdarīt neizdevās !!!\nKlients :  Datums: 11.04.2024 Numurs: NTRY-1 Summa: "
                      + core::moneyText(11)
                      + " — Nav izvēlēts apmaksas veids !!!\nKlients : KĻAVA SIA Datums: "
                        "12.04.2024 Numurs: NTRY-2 Summa: "
                      + core::moneyText(12)
                      + " — Nav izvēlēts klients !!!\nBloķēta datuma dēļ atteiktas: 2\n"
                        "Atteiktās rindas palika sarakstā: tās var labot un saglabāt vēlreiz.");
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 2);
    EXPECT_EQ(f.committed("SELECT SUM(SUMMA) FROM O_APMAKS_DT").toDouble(), 23);
    EXPECT_DOUBLE_EQ(f.paid(a), 10);
    EXPECT_DOUBLE_EQ(f.paid(b), 13);
    EXPECT_EQ(f.audit().filter("|O_APMAKS|").size(), 2);
    EXPECT_EQ(f.brokenInvariants(), "");
}

namespace {

using payments::statements::ImportLine;
using payments::statements::LineResult;

// A credit transaction of a camt entry.
struct Tx
{
    const char *payer;
    const char *iban;
    double amount;
    const char *purpose;
};

// A camt entry: its references (empty: none of its own) and its transactions (more than one: a
// batch).
struct Ntry
{
    const char *ref;
    const char *servicerRef;
    std::vector<Tx> txs;
};

// A statement (camt.053) or a notification (camt.054) of the office's account, every entry booked
// on 10.04.2024.
QByteArray camt(const std::vector<Ntry> &entries, bool notification = false)
{
    const QByteArray version = notification ? "camt.054.001.08" : "camt.053.001.02";
    const QByteArray outer = notification ? "BkToCstmrDbtCdtNtfctn" : "BkToCstmrStmt";
    const QByteArray inner = notification ? "Ntfctn" : "Stmt";
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:"
                     "iso:20022:tech:xsd:"
                     + version + "\"><" + outer + "><" + inner
                     + "><Acct><Id><IBAN>LV00OFIS0000000000001</IBAN></Id></Acct>\n";
    for (const Ntry &e : entries) {
        double total = 0;
        for (const Tx &t : e.txs)
            total += t.amount;
        xml += "<Ntry>";
        if (*e.ref)
            xml += QByteArray("<NtryRef>") + e.ref + "</NtryRef>";
        xml += "<Amt Ccy=\"EUR\">" + QByteArray::number(total, 'f', 2)
               + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-04-10</Dt></BookgDt>";
        if (*e.servicerRef)
            xml += QByteArray("<AcctSvcrRef>") + e.servicerRef + "</AcctSvcrRef>";
        xml += "<NtryDtls>";
        for (const Tx &t : e.txs)
            xml += "<TxDtls><Amt Ccy=\"EUR\">" + QByteArray::number(t.amount, 'f', 2)
                   + "</Amt><RltdPties><Dbtr><Nm>" + t.payer + "</Nm></Dbtr><DbtrAcct><Id><IBAN>"
                   + t.iban + "</IBAN></Id></DbtrAcct></RltdPties><RmtInf><Ustrd>" + t.purpose
                   + "</Ustrd></RmtInf></TxDtls>";
        xml += "</NtryDtls></Ntry>\n";
    }
    return xml + "</" + inner + "></" + outer + "></Document>\n";
}

// The lines read, each for the client named after its payer (none for an unknown one), as
// advances, of the bank type.
std::vector<ImportLine> readFor(const PaymentsFixture &f, const QByteArray &xml)
{
    std::vector<ImportLine> lines;
    for (payments::statements::StatementLine &l : payments::statements::readCamt(
                 xml, payments::statements::Direction::Incoming, QStringLiteral("izraksts.xml"))) {
        const int client = l.klients == QStringLiteral("Ozols SIA")  ? f.client
                           : l.klients == QStringLiteral("Bērzs AS") ? f.other
                                                                     : 0;
        l.isKlientLine = client ? QString::number(client) + QLatin1Char('|') : QString();
        lines.push_back({l, f.bank});
    }
    return lines;
}

double credited(PaymentsFixture &f, int client)
{
    return f.scalar(fb::SqlTestDoor::of(
                            QStringLiteral("SELECT COALESCE(SUM(SUMMA + PARPALIKUMS), 0) FROM "
                                           "O_APMAKS_HD WHERE ISKLIENTS=%1")
                                    .arg(client)))
            .toDouble();
}

// A second save that was asked about under `heading` and, answered No, entered nothing more than
// the first save's 25,00.
void expectAskedAndLeft(PaymentsFixture &f,
                        const payments::statements::SaveResult &again,
                        const QString &heading)
{
    ASSERT_EQ(f.dialogs.questions().size(), 1);
    EXPECT_TRUE(f.dialogs.questions().first().startsWith(heading + "\n"))
            << f.dialogs.questions().first().toStdString();
    EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Skipped});
    EXPECT_DOUBLE_EQ(credited(f, f.client), 25);
}

// The lines of the one question, under their headings, without the counts.
QStringList asked(PaymentsFixture &f)
{
    if (f.dialogs.questions().size() != 1)
        return {QStringLiteral("questions: %1").arg(f.dialogs.questions().size())};
    QStringList out;
    for (const QString &line : f.dialogs.questions().first().split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Klients : ")))
            out << line.section(QStringLiteral(" Datums:"), 0, 0).mid(10) + QLatin1Char(' ')
                            + line.section(QStringLiteral("Summa: "), 1);
        else if (line.endsWith(QStringLiteral(" :")))
            out << line;
    return out;
}

const Tx ozols20{"Ozols SIA", "LV20OZOLS00000000002", 20, "avanss"};
const Tx ozols30{"Ozols SIA", "LV20OZOLS00000000002", 30, "avanss"};

} // namespace

// A line is entered only when payments carrying its own identity exist: look-alikes of the same
// bank number, day or amount, written for other lines, never hide a new line nor leave an old
// one unrecognised.
TEST(StatementSave, ALineIsKnownByItsOwnIdentityNotByLookAlikes)
{
    const QString entered = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    const QString m20 = core::moneyText(20), m30 = core::moneyText(30);

    {
        SCOPED_TRACE("a batch of two 40,00 lines, the second saved once its client is chosen");
        PaymentsFixture f;
        std::vector<ImportLine> lines
                = readFor(f,
                          camt({{"KOP-1",
                                 "",
                                 {{"Ozols SIA", "LV20OZOLS00000000002", 40, "RK-1"},
                                  {"Nezināms", "LV30KLAVA00000000003", 40, "RK-2"}}}}));
        ASSERT_EQ(lines.size(), 2u);
        const auto first = payments::statements::saveStatementList(f.session, lines);
        EXPECT_EQ(first.lines, (std::vector<LineResult>{LineResult::Saved, LineResult::Refused}));
        ImportLine second = lines[1];
        second.line.isKlientLine = QString::number(f.other) + QLatin1Char('|');
        const auto again = payments::statements::saveStatementList(f.session, {second});
        EXPECT_EQ(f.dialogs.questions(), QStringList());
        EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Saved});
        EXPECT_DOUBLE_EQ(credited(f, f.other), 40);
        EXPECT_DOUBLE_EQ(credited(f, f.client), 40);
    }
    {
        SCOPED_TRACE("a new 50,00 line before two old lines of 20,00 and 30,00, none numbered");
        PaymentsFixture f;
        payments::statements::saveStatementList(
                f.session, readFor(f, camt({{"", "", {ozols20}}, {"", "", {ozols30}}})));
        ASSERT_DOUBLE_EQ(credited(f, f.client), 50);
        f.dialogs.answerNo();
        const auto result = payments::statements::saveStatementList(
                f.session,
                readFor(f,
                        camt({{"", "", {{"Bērzs AS", "LV10BERZS00000000001", 50, "avanss"}}},
                              {"", "", {ozols20}},
                              {"", "", {ozols30}}})));
        EXPECT_EQ(asked(f), QStringList({entered, "Ozols SIA " + m20, "Ozols SIA " + m30}));
        EXPECT_EQ(result.lines,
                  (std::vector<LineResult>{
                          LineResult::Saved, LineResult::Skipped, LineResult::Skipped}));
        EXPECT_DOUBLE_EQ(credited(f, f.other), 50);
        EXPECT_DOUBLE_EQ(credited(f, f.client), 50);
    }
    {
        SCOPED_TRACE("two old lines of 60,00 and 40,00 and a new 100,00 line of their number");
        PaymentsFixture f;
        const Ntry old{"B-7",
                       "",
                       {{"Ozols SIA", "LV20OZOLS00000000002", 60, "RK-6"},
                        {"Ozols SIA", "LV20OZOLS00000000002", 40, "RK-4"}}};
        payments::statements::saveStatementList(f.session, readFor(f, camt({old})));
        // The new entry has no reference of its own: the reader carries B-7 over to it.
        const QByteArray statement
                = camt({old, {"", "", {{"Bērzs AS", "LV10BERZS00000000001", 100, "RK-9"}}}});
        std::vector<ImportLine> lines = readFor(f, statement);
        ASSERT_EQ(lines.at(2).line.numurs, "B-7");
        f.dialogs.answerNo();
        auto result = payments::statements::saveStatementList(f.session, lines);
        EXPECT_EQ(asked(f),
                  QStringList({entered,
                               "Ozols SIA " + core::moneyText(60),
                               "Ozols SIA " + core::moneyText(40)}));
        EXPECT_EQ(result.lines.back(), LineResult::Saved);
        EXPECT_DOUBLE_EQ(credited(f, f.other), 100);
        EXPECT_DOUBLE_EQ(credited(f, f.client), 100);

        // The same statement saved twice: every line is asked about, and No writes nothing.
        f.dialogs.clear();
        f.dialogs.answerNo();
        result = payments::statements::saveStatementList(f.session, readFor(f, statement));
        EXPECT_EQ(asked(f).size(), 4);
        EXPECT_EQ(result.count(LineResult::Skipped), 3);
        EXPECT_EQ(f.count("O_APMAKS_HD"), 3);
    }
}

// The bank's notification (camt.054) saved, then its statement (camt.053) of the same entries and
// one more: the entries are known by the bank's own reference, whatever else the statement adds
// (an entry reference the notification lacked, another order).
TEST(StatementSave, ANotificationThenTheStatementOfTheSameEntries)
{
    PaymentsFixture f;
    const Tx ozols{"Ozols SIA", "LV20OZOLS00000000002", 25, "RK-1"};
    const Tx berzs10{"Bērzs AS", "LV10BERZS00000000001", 10, "RK-2"};
    const Tx berzs15{"Bērzs AS", "LV10BERZS00000000001", 15, "RK-3"};
    const auto notified = payments::statements::saveStatementList(
            f.session,
            readFor(f,
                    camt({{"", "2024041000001", {ozols}},
                          {"", "2024041000002", {berzs10, berzs15}}},
                         true)));
    ASSERT_EQ(notified.count(LineResult::Saved), 3);
    f.dialogs.answerNo();
    const auto stated = payments::statements::saveStatementList(
            f.session,
            readFor(f,
                    camt({{"N-2", "2024041000002", {berzs10, berzs15}},
                          {"N-3", "2024041000003", {ozols20}},
                          {"N-1", "2024041000001", {ozols}}})));
    EXPECT_EQ(asked(f),
              QStringList({"Šāda apmaksa jau ir ievadīta :",
                           "Bērzs AS " + core::moneyText(10),
                           "Bērzs AS " + core::moneyText(15),
                           "Ozols SIA " + core::moneyText(25)}));
    EXPECT_EQ(stated.lines,
              (std::vector<LineResult>{LineResult::Skipped,
                                       LineResult::Skipped,
                                       LineResult::Saved,
                                       LineResult::Skipped}));
    EXPECT_DOUBLE_EQ(credited(f, f.client), 45);
    EXPECT_DOUBLE_EQ(credited(f, f.other), 25);
}

// A line one of whose payments was deleted since is partly entered: its question names what is
// kept and what is missing, "Jā" writes only the missing part, "Nē" nothing; a payment typed by
// hand that looks like a line never makes it entered.
TEST(StatementSave, APartlyEnteredLineIsCompletedNeverDoubled)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    const int b = f.addInvoice(f.other, "01.02.2024", "B", 40);
    const ImportLine both = importLine(f, "NTRY-1", 75, keys({a, b}), keys({f.client}));
    const ImportLine typed = importLine(f, "NTRY-2", 12, QString(), keys({f.client}));
    payments::statements::saveStatementList(f.session, {both});
    ASSERT_EQ(f.count("O_APMAKS_HD"), 2);
    payments::PaymentRules(f.session).deletePayment(
            f.scalar(fb::SqlTestDoor::of(
                             QStringLiteral("SELECT ISN FROM O_APMAKS_HD WHERE ISKLIENTS=%1")
                                     .arg(f.other)))
                    .toInt());
    // The same number, day and amount typed by hand in the payments window.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, "
                           "SUMMA, PARPALIKUMS) VALUES (%1, %2, '2024-04-10', 'NTRY-2', 0, 12)")
                    .arg(f.client)
                    .arg(f.bank)));
    f.tran().commitRetaining();
    ASSERT_DOUBLE_EQ(f.paid(b), 0);

    f.dialogs.answerNo();
    auto result = payments::statements::saveStatementList(f.session, {both, typed});
    EXPECT_EQ(f.dialogs.questions(),
              QStringList("Daļēji ievadīta (kāda no tās apmaksām kopš tam dzēsta) :\nKlients : "
                          "MAKSĀTĀJS Datums: 10.04.2024 Numurs: NTRY-1 Summa: "
                          + core::moneyText(75) + "\n   ievadīts: Ozols SIA " + core::moneyText(30)
                          + "; trūkst: Bērzs AS " + core::moneyText(45)
                          + "\nDaļēji ievadītas rindas: 1, summa kopā: " + core::moneyText(75)
                          + ", trūkst kopā: " + core::moneyText(45)
                          + "\n\"Jā\" ievada tikai trūkstošās daļas, \"Nē\" tās izlaiž.\nVai "
                            "ievadīt trūkstošās daļas ?"));
    EXPECT_EQ(result.lines, (std::vector<LineResult>{LineResult::Skipped, LineResult::Saved}));
    EXPECT_DOUBLE_EQ(credited(f, f.other), 0);

    // "Jā": only Bērzs's part, its invoice's 40,00 and the line's 5,00 left over as its advance;
    // Ozols's 30,00 is not written again.
    f.dialogs.clear();
    f.dialogs.answerYes();
    result = payments::statements::saveStatementList(f.session, {both});
    EXPECT_EQ(result.lines, std::vector<LineResult>{LineResult::Saved});
    EXPECT_DOUBLE_EQ(credited(f, f.other), 45);
    EXPECT_DOUBLE_EQ(
            f.scalar(fb::SqlTestDoor::of(QStringLiteral("SELECT SUM(PARPALIKUMS) FROM O_APMAKS_HD "
                                                        "WHERE ISKLIENTS=%1")
                                                 .arg(f.other)))
                    .toDouble(),
            5);
    EXPECT_DOUBLE_EQ(f.paid(b), 40);
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_EQ(f.count("O_APMAKS_HD", QStringLiteral("NUMURS='NTRY-1'")), 2);
    EXPECT_EQ(f.brokenInvariants(), "");

    // Whole again: entered.
    f.dialogs.clear();
    f.dialogs.answerNo();
    result = payments::statements::saveStatementList(f.session, {both});
    EXPECT_EQ(asked(f),
              QStringList({"Šāda apmaksa jau ir ievadīta :", "MAKSĀTĀJS " + core::moneyText(75)}));
    EXPECT_EQ(f.count("O_APMAKS_HD", QStringLiteral("NUMURS='NTRY-1'")), 2);
}

// Deleting every payment of a line forgets it: saved again, it is new.
TEST(StatementSave, ALineWhosePaymentsAreAllDeletedIsNew)
{
    PaymentsFixture f;
    const ImportLine line = importLine(f, "NTRY-1", 25, QString(), keys({f.client}));
    payments::statements::saveStatementList(f.session, {line});
    ASSERT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 1);
    payments::PaymentRules(f.session).deletePayment(
            f.scalar("SELECT MIN(ISN) FROM O_APMAKS_HD").toInt());
    f.tran().commitRetaining();
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 0);
    const auto result = payments::statements::saveStatementList(f.session, {line});
    EXPECT_EQ(f.dialogs.questions(), QStringList());
    EXPECT_EQ(result.lines, std::vector<LineResult>{LineResult::Saved});
}

namespace {

// The database of the fixture as a program of `version` left it: without what came after.
void downgrade(PaymentsFixture &f, int version)
{
    f.tran().commit();
    f.session.CORVANTIS_DB.disconnect();
    fb::Database db(
            fb::ConnectionParams::withSettings(f.file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    fb::Transaction t(db);
    t.executeImmediate(fb::Sql("DROP TABLE O_IMPORTI"));
    t.executeImmediate(fb::Sql("DROP TABLE O_ATTIRISANA_PALIEK"));
    if (version == 5) {
        t.executeImmediate(fb::Sql("DROP TRIGGER O_APMAKS_HD_AD"));
        t.executeImmediate(fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS DROP MAKSATAJS, DROP "
                                   "MAKSATAJA_ATSAUCES, DROP ZINOJUMS, DROP ATTIRITS"));
    } else {
        t.executeImmediate(fb::Sql("DROP TRIGGER O_APMAKS_HD_AD"));
        t.executeImmediate(fb::Sql("DROP TABLE O_IZRAKSTA_RINDAS"));
        t.executeImmediate(fb::Sql("ALTER TABLE O_APMAKS_HD DROP IZRAKSTA_DALA"));
    }
    if (version < 4) {
        t.executeImmediate(fb::Sql("DROP INDEX IX_O_APMAKS_HD_IZRAKSTA_RINDA"));
        t.executeImmediate(
                fb::Sql("ALTER TABLE O_APMAKS_HD DROP IZRAKSTA_RINDA, DROP IZRAKSTA_DALAS"));
    }
    t.commit();
    testsupport::markSchemaVersion(t, version);
    db.disconnect();
}

// Payments as the program of then wrote them from a statement, each "number, amount[, its
// line's key]", on 10.04.2024.
void oldPayments(PaymentsFixture &f, const QStringList &values, bool withLine)
{
    fb::Database db(
            fb::ConnectionParams::withSettings(f.file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    fb::Transaction t(db);
    for (const QString &v : values)
        t.executeImmediate(fb::SqlTestDoor::of(
                QStringLiteral("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, "
                               "NUMURS, SUMMA, PARPALIKUMS%1) VALUES (%2, %3, '2024-04-10', %4)")
                        .arg(withLine ? QStringLiteral(", IZRAKSTA_RINDA, IZRAKSTA_DALAS")
                                      : QString())
                        .arg(f.client)
                        .arg(f.bank)
                        .arg(v)));
    t.commit();
    db.disconnect();
}

} // namespace

// A database of version 3 upgraded: the payments it held carry no line. A line only such a
// payment resembles (number, day and amount) is named apart as possibly new; once saved, the
// statement's lines are known by their identity.
TEST(StatementSave, PaymentsOfAnUpgradedDatabaseMakeTheirLinesPossiblyNew)
{
    PaymentsFixture f;
    downgrade(f, 3);
    oldPayments(f, {"'OLD-1', 0, 20", "'OLD-2', 0, 30"}, false);
    const database::UpgradeResult upgraded = database::upgradeMainDatabase(f.file.path());
    ASSERT_EQ(upgraded.from, 3);
    ASSERT_EQ(upgraded.to, database::currentSchemaVersion());
    f.session.CORVANTIS_DB.connect();

    const QByteArray statement
            = camt({{"OLD-1", "", {ozols20}}, {"OLD-2", "", {ozols30}}, {"NEW-3", "", {ozols20}}});
    f.dialogs.answerYes();
    const auto result = payments::statements::saveStatementList(f.session, readFor(f, statement));
    EXPECT_EQ(asked(f),
              QStringList({"Varbūt jauna (līdzīga apmaksa ievadīta pirms programmas "
                           "atjaunināšanas, kad rindas vēl netika atzīmētas) :",
                           "Ozols SIA " + core::moneyText(20),
                           "Ozols SIA " + core::moneyText(30)}));
    EXPECT_TRUE(f.dialogs.questions().value(0).contains("Varbūt jaunas rindas: 2, summa kopā: "
                                                        + core::moneyText(50)));
    EXPECT_EQ(f.dialogs.shown().value(0).defaultButton, platform::DefaultButton::No);
    EXPECT_EQ(result.count(LineResult::Saved), 3);

    // Saved again: now certain, each by its own payments.
    f.dialogs.clear();
    f.dialogs.answerNo();
    payments::statements::saveStatementList(f.session, readFor(f, statement));
    EXPECT_EQ(asked(f),
              QStringList({"Šāda apmaksa jau ir ievadīta :",
                           "Ozols SIA " + core::moneyText(20),
                           "Ozols SIA " + core::moneyText(30),
                           "Ozols SIA " + core::moneyText(20)}));
    EXPECT_EQ(f.count("O_APMAKS_HD"), 5);
}

// A database of version 4 upgraded: every payment stays, and the lines its payments carry are
// entered, each under the key it was written with; a deliberate duplicate is an entry of its own.
TEST(StatementSave, TheUpgradeEntersTheLinesThePaymentsCarry)
{
    PaymentsFixture f;
    const QByteArray statement = camt({{"", "2024041000001", {ozols20}},
                                       {"", "2024041000002", {ozols30}},
                                       {"", "2024041000003", {ozols20}}});
    const std::vector<QString> keys = payments::statements::lineKeys(payments::statements::readCamt(
            statement, payments::statements::Direction::Incoming, QString()));
    downgrade(f, 4);
    // The first two lines, the second written as two payments.
    oldPayments(f,
                {QStringLiteral("'0000000001', 0, 20, '%1', 1").arg(keys[0]),
                 QStringLiteral("'0000000002', 10, 0, '%1', 2").arg(keys[1]),
                 QStringLiteral("'0000000002', 20, 0, '%1', 2").arg(keys[1]),
                 QStringLiteral("'TYPED', 0, 5, '', NULL")},
                true);
    const database::UpgradeResult upgraded = database::upgradeMainDatabase(f.file.path());
    ASSERT_EQ(upgraded.from, 4);
    ASSERT_EQ(upgraded.to, database::currentSchemaVersion());
    f.session.CORVANTIS_DB.connect();
    EXPECT_EQ(f.count("O_APMAKS_HD"), 4);
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 2);

    f.dialogs.answerNo();
    auto result = payments::statements::saveStatementList(f.session, readFor(f, statement));
    EXPECT_EQ(asked(f),
              QStringList({"Šāda apmaksa jau ir ievadīta :",
                           "Ozols SIA " + core::moneyText(20),
                           "Ozols SIA " + core::moneyText(30)}));
    EXPECT_EQ(
            result.lines,
            (std::vector<LineResult>{LineResult::Skipped, LineResult::Skipped, LineResult::Saved}));

    // "Jā": the first line once more, under a key of its own.
    f.dialogs.clear();
    f.dialogs.answerYes();
    std::vector<ImportLine> first = readFor(f, statement);
    first.resize(1);
    result = payments::statements::saveStatementList(f.session, first);
    EXPECT_EQ(result.lines, std::vector<LineResult>{LineResult::Saved});
    EXPECT_EQ(f.count("O_APMAKS_HD"), 6);
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 4);
    EXPECT_DOUBLE_EQ(credited(f, f.client), 20 + 30 + 5 + 20 + 20);
}

namespace {

// One incoming entry of a generated statement: the bank's references as the file writes them,
// its day, amount, payer and payer's account.
struct Entry
{
    QByteArray servicerRef; // AcctSvcrRef, written as it stands (blanks too); empty: none
    QByteArray entryRef;    // NtryRef; empty: none
    double amount = 25;
    QByteArray day = "2024-04-10";
    QByteArray payer = "Ozols SIA";
    QByteArray iban = "LV20OZOLS00000000002";
    QByteArray amountText = {}; // written in place of the amount
    QByteArray endToEnd = {};   // the transaction's EndToEndId; empty: none
    QByteArray txId = {};       // its TxId and UETR, the bank's; empty: none
    QByteArray uetr = {};
};

// The question about a line of another file alike in all the bank says but its references.
const QString lookAlike = QStringLiteral(
        "Varbūt jau ievadīta (cita faila rinda ar to pašu kontu, dienu, virzienu, summu un "
        "maksātāju, bet citu bankas numuru) :");

// How the statement names its own account: by its IBAN, by another identifier (the same account,
// or the office's second one), or not at all.
enum class OwnAccount { Iban, Other, OtherAccount, None };

QByteArray camtOf(const std::vector<Entry> &entries,
                  OwnAccount own = OwnAccount::Iban,
                  bool notification = false)
{
    const QByteArray version = notification ? "camt.054.001.08" : "camt.053.001.02";
    const QByteArray outer = notification ? "BkToCstmrDbtCdtNtfctn" : "BkToCstmrStmt";
    const QByteArray inner = notification ? "Ntfctn" : "Stmt";
    QByteArray account;
    if (own == OwnAccount::Iban)
        account = "<Acct><Id><IBAN>LV00OFIS0000000000001</IBAN></Id></Acct>";
    else if (own != OwnAccount::None)
        account = QByteArray("<Acct><Id><Othr><Id>LV00OFIS000000000000")
                  + (own == OwnAccount::Other ? "1" : "2")
                  + "</Id></Othr></Id><Ownr><Id><OrgId><Othr><Id>40003000001</Id></Othr></OrgId>"
                    "</Id></Ownr></Acct>";
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:"
                     "iso:20022:tech:xsd:"
                     + version + "\"><" + outer + "><" + inner + ">" + account + "\n";
    for (const Entry &e : entries) {
        xml += "<Ntry>";
        if (!e.entryRef.isEmpty())
            xml += "<NtryRef>" + e.entryRef + "</NtryRef>";
        xml += "<Amt Ccy=\"EUR\">"
               + (e.amountText.isEmpty() ? QByteArray::number(e.amount, 'f', 2) : e.amountText)
               + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>" + e.day + "</Dt></BookgDt>";
        if (!e.servicerRef.isEmpty())
            xml += "<AcctSvcrRef>" + e.servicerRef + "</AcctSvcrRef>";
        xml += "<NtryDtls><TxDtls>";
        if (!e.endToEnd.isEmpty() || !e.txId.isEmpty() || !e.uetr.isEmpty()) {
            xml += "<Refs>";
            if (!e.endToEnd.isEmpty())
                xml += "<EndToEndId>" + e.endToEnd + "</EndToEndId>";
            if (!e.txId.isEmpty())
                xml += "<TxId>" + e.txId + "</TxId>";
            if (!e.uetr.isEmpty())
                xml += "<UETR>" + e.uetr + "</UETR>";
            xml += "</Refs>";
        }
        xml += "<RltdPties><Dbtr><Nm>" + e.payer + "</Nm></Dbtr>";
        if (!e.iban.isEmpty())
            xml += "<DbtrAcct><Id><IBAN>" + e.iban + "</IBAN></Id></DbtrAcct>";
        xml += "</RltdPties></TxDtls></NtryDtls></Ntry>\n";
    }
    return xml + "</" + inner + "></" + outer + "></Document>\n";
}

// The same entries as a FidaVista statement of the same account: the AcctSvcrRef as BankRef, the
// NtryRef as DocNo.
QByteArray fidaVistaOf(const std::vector<Entry> &entries)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FIDAVISTA xmlns=\"http://"
                     "ivis.eps.gov.lv/XMLSchemas/100017/fidavista/v1-2\"><Statement><AccountSet>"
                     "<IBAN>LV00OFIS0000000000001</IBAN><CcyStmt><Ccy>EUR</Ccy>\n";
    for (const Entry &e : entries) {
        xml += "<TrxSet><BookDate>" + e.day + "</BookDate>";
        if (!e.servicerRef.isEmpty())
            xml += "<BankRef>" + e.servicerRef + "</BankRef>";
        if (!e.entryRef.isEmpty())
            xml += "<DocNo>" + e.entryRef + "</DocNo>";
        xml += "<CorD>C</CorD><AccAmt>" + QByteArray::number(e.amount, 'f', 2)
               + "</AccAmt><CPartySet><AccNo>" + e.iban + "</AccNo><AccHolder><Name>" + e.payer
               + "</Name><LegalId>40003000002</LegalId></AccHolder></CPartySet></TrxSet>\n";
    }
    return xml + "</CcyStmt></AccountSet></Statement></FIDAVISTA>\n";
}

// Every line of a statement, for the fixture's client as an advance.
std::vector<ImportLine> linesOf(const PaymentsFixture &f, const QByteArray &xml)
{
    const bool fidaVista = xml.contains("<FIDAVISTA");
    std::vector<ImportLine> lines;
    for (payments::statements::StatementLine &l :
         fidaVista ? payments::statements::readFidaVista(
                 xml, payments::statements::Direction::Incoming, QString())
                   : payments::statements::readCamt(
                           xml, payments::statements::Direction::Incoming, QString())) {
        l.isKlientLine = QString::number(f.client) + QLatin1Char('|');
        lines.push_back({l, f.bank});
    }
    return lines;
}

// Answers every question No, from any thread, and counts what it was shown.
class AnswersNo : public platform::Dialogs
{
public:
    AnswersNo()
        : m_former(platform::setDialogs(this))
    {}
    ~AnswersNo() override { platform::setDialogs(m_former); }
    int questions() const { return m_questions; }

protected:
    void showMessage(const QString &, const QString &, platform::DialogIcon) override {}
    bool askQuestion(const QString &, const QString &, platform::DefaultButton) override
    {
        ++m_questions;
        return false;
    }
    QString chooseFile(const platform::FileDialogRequest &, bool) override { return {}; }

private:
    std::atomic<int> m_questions = 0;
    platform::Dialogs *m_former;
};

// A statement of `count` lines of its own: references, amounts and payers' accounts that no
// other trial has.
QByteArray trialStatement(int trial, int count, double *total)
{
    std::vector<Entry> entries;
    *total = 0;
    for (int i = 1; i <= count; ++i) {
        Entry e;
        e.servicerRef = QByteArray("T") + QByteArray::number(trial) + "-" + QByteArray::number(i);
        e.amount = 10 + i + trial / 100.0;
        e.iban = "LV20TRIAL" + QByteArray::number(trial).rightJustified(11, '0');
        *total += e.amount;
        entries.push_back(e);
    }
    return camtOf(entries);
}

// What a trial's statement booked: its lines entered, and the sum of their payments.
std::pair<int, double> booked(PaymentsFixture &f, int trial)
{
    const QString like = QStringLiteral("'T%1-%%'").arg(trial);
    return {f.committed(fb::SqlTestDoor::of(
                                QStringLiteral("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS WHERE "
                                               "ATSAUCES LIKE %1")
                                        .arg(like)))
                    .toInt(),
            f.committed(fb::SqlTestDoor::of(
                                QStringLiteral("SELECT COALESCE(SUM(H.SUMMA+H.PARPALIKUMS),0) "
                                               "FROM O_APMAKS_HD H JOIN O_IZRAKSTA_RINDAS R ON "
                                               "R.ATSLEGA=H.IZRAKSTA_RINDA WHERE R.ATSAUCES "
                                               "LIKE %1")
                                        .arg(like)))
                    .toDouble()};
}

} // namespace

// Two workstations saving one statement: the second writing after the first, or while the first
// is between its look at what is entered and its writes (a message or a question waiting), books
// each line once; what the other entered meanwhile is skipped and named in the message at the
// end.
TEST(TwoWorkstations, OneStatementSavedOnBothIsBookedOnce)
{
    const Entry locked{"L-1", "", 15, "2024-04-20"};
    const struct
    {
        const char *what;
        std::vector<Entry> before; // saved before, by this workstation
        std::vector<Entry> now;
        int fresh;    // lines of `now` to be entered
        double total; // booked in the end
    } cases[] = {
            {"a 90,00 statement (a line of a locked day gives a message)",
             {},
             {{"S-1", "", 20}, {"S-2", "", 30}, {"S-3", "", 40}, locked},
             3,
             90},
            {"a statement downloaded again with a new 35,00 line",
             {{"R-1", "", 25}},
             {{"R-1", "", 25}, {"R-2", "", 35}},
             1,
             60},
    };
    for (const auto &c : cases) {
        for (const bool meanwhile : {true, false}) {
            SCOPED_TRACE(std::string(c.what)
                         + (meanwhile ? ", the other saving while this one waits"
                                      : ", the other saving first"));
            PaymentsFixture f;
            f.lockDay("20.04.2024");
            if (!c.before.empty())
                payments::statements::saveStatementList(f.session, linesOf(f, camtOf(c.before)));
            core::TMainFormDati other;
            other.CORVANTIS_DB.setPath(f.file.path());
            other.CORVANTIS_DB.connect();
            const std::vector<ImportLine> lines = linesOf(f, camtOf(c.now));
            std::optional<payments::statements::SaveResult> theirs;
            bool started = false;
            const auto saveOther = [&] {
                started = true;
                theirs = payments::statements::saveStatementList(other, lines);
            };
            PayingWhileShown dialogs;
            if (meanwhile) {
                dialogs.whileShown = [&] {
                    if (!started)
                        saveOther();
                };
                // This one's question about the line entered before, then the other's.
                if (!c.before.empty()) {
                    dialogs.answerNo();
                    dialogs.answerNo();
                }
            } else {
                // The other's question about the line entered before, then this one's about
                // what the other entered.
                if (!c.before.empty())
                    dialogs.answerNo();
                dialogs.answerNo();
                saveOther();
            }
            const auto mine = payments::statements::saveStatementList(f.session, lines);
            ASSERT_TRUE(theirs.has_value());
            EXPECT_EQ(theirs->count(LineResult::Saved), c.fresh);
            EXPECT_EQ(mine.count(LineResult::Saved), 0);
            EXPECT_EQ(mine.count(LineResult::EnteredElsewhere), meanwhile ? c.fresh : 0);
            EXPECT_EQ(payments::statements::saveSummary(mine, lines)
                              .count(" — ievadīta citā darbstacijā"),
                      meanwhile ? c.fresh : 0);
            EXPECT_DOUBLE_EQ(credited(f, f.client), c.total);
            EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(),
                      int(c.before.size()) + c.fresh);
            EXPECT_EQ(dialogs.pendingAnswers(), 0);
            EXPECT_EQ(f.brokenInvariants(), "");
        }
    }
}

// Two workstations (two connections, two threads) saving a 20-line statement at the same
// moment, 50 times over: each line is booked exactly once, the total equal to the file's.
TEST(TwoWorkstations, SavingAtTheSameMomentBooksEachLineOnce)
{
    PaymentsFixture f;
    AnswersNo answers;
    core::TMainFormDati desks[2];
    for (core::TMainFormDati &desk : desks) {
        desk.CORVANTIS_DB.setPath(f.file.path());
        desk.CORVANTIS_DB.connect();
    }
    for (int trial = 1; trial <= 50; ++trial) {
        SCOPED_TRACE(trial);
        double total = 0;
        const std::vector<ImportLine> lines = linesOf(f, trialStatement(trial, 20, &total));
        ASSERT_EQ(lines.size(), 20u);
        std::latch start(2);
        payments::statements::SaveResult results[2];
        QString failures[2];
        std::vector<std::thread> threads;
        for (int k = 0; k < 2; ++k)
            threads.emplace_back([&, k] {
                start.arrive_and_wait();
                try {
                    results[k] = payments::statements::saveStatementList(desks[k], lines);
                } catch (const std::exception &e) {
                    failures[k] = platform::errorMessage(e);
                }
            });
        for (std::thread &t : threads)
            t.join();
        ASSERT_EQ(failures[0] + failures[1], QString());
        EXPECT_EQ(results[0].count(LineResult::Saved) + results[1].count(LineResult::Saved), 20);
        EXPECT_EQ(results[0].count(LineResult::Refused) + results[1].count(LineResult::Refused), 0);
        const auto [entered, sum] = booked(f, trial);
        EXPECT_EQ(entered, 20);
        EXPECT_NEAR(sum, total, 0.001);
    }
    EXPECT_EQ(f.brokenInvariants(), "");
}

// The same with two programs, each its own process on the database file.
TEST(TwoWorkstations, TwoProgramsSavingAtTheSameMomentBookEachLineOnce)
{
    PaymentsFixture f;
    QTemporaryDir dir;
    for (int trial = 101; trial <= 105; ++trial) {
        SCOPED_TRACE(trial);
        double total = 0;
        const QString path = dir.filePath(QStringLiteral("izraksts%1.xml").arg(trial));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(trialStatement(trial, 20, &total));
        }
        testsupport::WorkerDesks desks(QStringLiteral(CORVANTIS_STATEMENTWORKER));
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(desks.start({f.file.path(),
                                   path,
                                   QString::number(f.client),
                                   QString::number(f.bank)}),
                      QString());
        ASSERT_EQ(desks.go(), QString());
        int saved = 0;
        for (const auto &p : desks.processes()) {
            ASSERT_TRUE(p->waitForFinished(120000));
            ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().data();
            const QList<QByteArray> said = p->readLine().trimmed().split(' ');
            ASSERT_EQ(said.size(), 8);
            saved += said[1].toInt();
            EXPECT_EQ(said[7], "0") << "refused";
        }
        EXPECT_EQ(saved, 20);
        const auto [entered, sum] = booked(f, trial);
        EXPECT_EQ(entered, 20);
        EXPECT_NEAR(sum, total, 0.001);
    }
}

// A save of a statement whose lines run later day first, waiting for another workstation that
// holds the later day, holds the earlier one meanwhile: days are taken in their order, so a desk
// saving the same days in the opposite order waits for this one instead of holding the earlier
// day against it. A third connection tries to take the earlier day while the save waits.
TEST(TwoWorkstations, ASaveWaitingForALaterDayHoldsTheEarlierOne)
{
    PaymentsFixture f;
    AnswersNo answers;
    core::TMainFormDati desk, holder, probe;
    for (core::TMainFormDati *s : {&desk, &holder, &probe}) {
        s->CORVANTIS_DB.setPath(f.file.path());
        s->CORVANTIS_DB.connect();
    }
    const auto claimOn = [](fb::Transaction &t, const char *day) {
        fb::Query(t,
                  fb::SqlTestDoor::of(
                          QStringLiteral("INSERT INTO O_IMPORTI (SARAKSTS) VALUES ('IZRAKSTS %1')")
                                  .arg(QLatin1String(day))))
                .exec();
    };
    fb::Transaction held(holder.CORVANTIS_DB);
    held.start();
    claimOn(held, "2024-04-11");

    const std::vector<ImportLine> lines = linesOf(
            f, camtOf({{"LATER-1", "", 20, "2024-04-11"}, {"EARLIER-1", "", 30, "2024-04-10"}}));
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_GT(lines[0].line.datums, lines[1].line.datums);
    // Told as the save begins to wait, and as it ends.
    std::counting_semaphore<> waits(0);
    std::atomic<bool> ended = false;
    std::optional<payments::statements::SaveResult> result;
    QString failure;
    std::thread save([&] {
        try {
            result = payments::statements::saveStatementList(
                    desk, lines, {}, [&] { waits.release(); });
        } catch (const std::exception &e) {
            failure = platform::errorMessage(e);
        }
        ended = true;
        waits.release();
    });
    EXPECT_TRUE(waits.try_acquire_for(std::chrono::seconds(10)));
    EXPECT_FALSE(ended) << "the save did not wait for the later day";

    // Each try its own transaction that asks without waiting and is undone.
    int tries = 0, refused = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) {
        fb::Transaction t(probe.CORVANTIS_DB);
        t.start();
        try {
            claimOn(t, "2024-04-10");
        } catch (const fb::DbError &e) {
            EXPECT_TRUE(e.lockConflict() || e.duplicateKey()) << e.what();
            ++refused;
        }
        if (t.active())
            t.rollback();
        ++tries;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    held.rollback();
    save.join();
    EXPECT_GT(refused, 0) << "the earlier day was free in all " << tries << " tries";

    ASSERT_EQ(failure, QString());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->lines, (std::vector<LineResult>{LineResult::Saved, LineResult::Saved}));
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 2);
    EXPECT_DOUBLE_EQ(credited(f, f.client), 20 + 30);
    EXPECT_EQ(answers.questions(), 0);
    EXPECT_EQ(f.brokenInvariants(), "");
}

namespace {

// What a desk (a worker process) said of its save.
struct DeskSaid
{
    int saved = 0, skipped = 0, elsewhere = 0, refused = 0;
    qint64 ms = 0;
    QStringList reasons;
};

// Two desks on the server's database `path`, each saving its own statement with the clients of its
// lines, started at the same moment.
std::array<DeskSaid, 2> twoDesksSave(const QString &path,
                                     const std::array<QByteArray, 2> &statements,
                                     const std::array<QString, 2> &clients,
                                     int type)
{
    std::array<DeskSaid, 2> out;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> desks;
    for (std::size_t k = 0; k < 2; ++k) {
        const QString file = dir.filePath(QStringLiteral("izraksts%1.xml").arg(k));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(statements[k]);
        f.close();
        auto &p = desks.emplace_back(std::make_unique<QProcess>());
        p->start(QStringLiteral(CORVANTIS_STATEMENTWORKER),
                 {testsupport::testServer() + QLatin1Char(':') + path,
                  file,
                  clients[k],
                  QString::number(type)});
        EXPECT_TRUE(p->waitForStarted(10000));
    }
    for (auto &p : desks) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(30000)) {
                ADD_FAILURE() << p->readAllStandardError().data();
                return out;
            }
        EXPECT_EQ(p->readLine().trimmed(), "ready");
    }
    // Both told at once: a write waits in the process's buffer until it is flushed.
    for (auto &p : desks)
        p->write("go\n");
    for (auto &p : desks)
        p->waitForBytesWritten(10000);
    for (std::size_t k = 0; k < 2; ++k) {
        QProcess &p = *desks[k];
        EXPECT_TRUE(p.waitForFinished(300000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().data();
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> w = line.trimmed().split(' ');
            if (w.first() == "saved" && w.size() == 8) {
                out[k].saved = w[1].toInt();
                out[k].skipped = w[3].toInt();
                out[k].elsewhere = w[5].toInt();
                out[k].refused = w[7].toInt();
            } else if (w.first() == "ms") {
                out[k].ms = w.value(1).toLongLong();
            } else if (w.first() == "refused") {
                out[k].reasons << QString::fromUtf8(line.mid(8));
            }
        }
    }
    return out;
}

} // namespace

// Two desks (two programs on the server) saving at the same moment, each line of its own client:
// one statement, the second desk's file in reverse order; or two statements whose payers
// include the same two clients in opposite order. Neither waits for the other: each line is
// booked once, a line the other desk took is named as entered there, none is refused, and each
// save ends within seconds.
TEST(TwoWorkstations, TwoDesksAtOnceNeitherWaitsNorRefuses)
{
    REQUIRE_SERVER();
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    testsupport::ServerWorkstation office(
            file.path(), QStringLiteral("ANNA"), QStringLiteral("10_TTTT"));
    core::MainFormDati = &office.session;
    core::EnsureDefaultRows(office.session);
    const int type = office.insert("INSERT INTO N_APMVEIDS (GNOS) VALUES ('Banka') RETURNING ISN");
    std::vector<int> clients;
    for (int k = 0; k < 22; ++k)
        clients.push_back(office.insert("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, "
                                        "ISKLGRUPA) VALUES ('Klients', 1, 1, 1) RETURNING ISN"));
    office.session.CORVANTIS_DB_TRAN.commit();
    const auto keysOf = [&](const std::vector<int> &which) {
        QStringList out;
        for (int k : which)
            out << QString::number(clients[std::size_t(k)]);
        return out.join(QLatin1Char(','));
    };
    // Entries of a trial: references, amounts and payers' accounts of their own.
    const auto entriesOf = [](int trial, const char *desk, int count) {
        std::vector<Entry> out;
        for (int i = 1; i <= count; ++i) {
            Entry e;
            e.servicerRef = QByteArray("D") + desk + QByteArray::number(trial) + "-"
                            + QByteArray::number(i);
            e.entryRef = e.servicerRef;
            e.amount = 10 + i + trial / 100.0;
            e.iban = QByteArray("LV20DESK") + desk
                     + QByteArray::number(trial * 100 + i).rightJustified(11, '0');
            out.push_back(e);
        }
        return out;
    };
    constexpr qint64 WithinMs = 15000;
    for (int trial = 1; trial <= 3; ++trial) {
        {
            SCOPED_TRACE(QStringLiteral("one statement, the second desk's reversed, trial %1")
                                 .arg(trial)
                                 .toStdString());
            std::vector<Entry> entries = entriesOf(trial, "S", 20);
            std::vector<int> forward;
            for (int k = 0; k < 20; ++k)
                forward.push_back(k);
            std::vector<Entry> reversed(entries.rbegin(), entries.rend());
            std::vector<int> backward(forward.rbegin(), forward.rend());
            const auto said = twoDesksSave(file.path(),
                                           {camtOf(entries), camtOf(reversed)},
                                           {keysOf(forward), keysOf(backward)},
                                           type);
            EXPECT_EQ(said[0].saved + said[1].saved, 20);
            for (const DeskSaid &d : said) {
                // Each desk's lines: booked there, or found entered by the other.
                EXPECT_EQ(d.saved + d.elsewhere + d.skipped, 20);
                EXPECT_EQ(d.refused, 0);
                EXPECT_EQ(d.reasons, QStringList());
                EXPECT_LT(d.ms, WithinMs);
            }
            // Each line once, for its own client.
            for (std::size_t k = 0; k < 20; ++k)
                EXPECT_NEAR(
                        office.scalar(fb::SqlTestDoor::of(
                                              QStringLiteral("SELECT SUM(SUMMA+PARPALIKUMS) "
                                                             "FROM O_APMAKS_HD WHERE "
                                                             "NUMURS='%1' AND ISKLIENTS=%2")
                                                      .arg(QString::fromLatin1(entries[k].entryRef))
                                                      .arg(clients[k])))
                                .toDouble(),
                        entries[k].amount,
                        0.001)
                        << k;
        }
        {
            SCOPED_TRACE(QStringLiteral("two statements, two clients shared in opposite order, "
                                        "trial %1")
                                 .arg(trial)
                                 .toStdString());
            // Desk A's lines: client 20 first, 21 last; desk B's: 21 first, 20 last.
            std::vector<int> a{20, 0, 1, 2, 3, 4, 5, 6, 7, 21},
                    b{21, 10, 11, 12, 13, 14, 15, 16, 17, 20};
            const auto said = twoDesksSave(
                    file.path(),
                    {camtOf(entriesOf(trial, "A", 10)), camtOf(entriesOf(trial, "B", 10))},
                    {keysOf(a), keysOf(b)},
                    type);
            for (const DeskSaid &d : said) {
                EXPECT_EQ(d.saved, 10);
                EXPECT_EQ(d.refused, 0);
                EXPECT_EQ(d.reasons, QStringList());
                EXPECT_LT(d.ms, WithinMs);
            }
        }
    }
    EXPECT_EQ(office.scalar("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 3 * (20 + 20));
    EXPECT_EQ(office.scalar("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 3 * (20 + 20));
    // Each shared client learnt both desks' accounts of every trial.
    EXPECT_EQ(office.scalar(fb::SqlTestDoor::of(
                                    QStringLiteral("SELECT PAPILDKONTI FROM N_KLIENTS WHERE ISN=%1")
                                            .arg(clients[20])))
                      .toString()
                      .count(QStringLiteral("LV20DESK")),
              6);
}

namespace {

// An office on the server with a payment type and one client, for desks (worker programs).
struct ServedOffice
{
    ServedOffice()
        : office(file.path(), QStringLiteral("ANNA"), QStringLiteral("10_TTTT"))
    {
        core::MainFormDati = &office.session;
        core::EnsureDefaultRows(office.session);
        type = office.insert("INSERT INTO N_APMVEIDS (GNOS) VALUES ('Banka') RETURNING ISN");
        client = office.insert("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) "
                               "VALUES ('Ozols SIA', 1, 1, 1) RETURNING ISN");
        office.session.CORVANTIS_DB_TRAN.commit();
    }

    // The lines entered whose payer's reference begins with `prefix`, and what their payments
    // hold.
    std::pair<int, double> booked(const QString &prefix)
    {
        const QString like = QStringLiteral("'%1%%'").arg(prefix);
        const int rows
                = office.scalar(fb::SqlTestDoor::of(QStringLiteral("SELECT COUNT(*) FROM "
                                                                   "O_IZRAKSTA_RINDAS WHERE "
                                                                   "MAKSATAJA_ATSAUCES LIKE %1")
                                                            .arg(like)))
                          .toInt();
        const double sum
                = office.scalar(fb::SqlTestDoor::of(QStringLiteral("SELECT COALESCE(SUM(H.SUMMA+"
                                                                   "H.PARPALIKUMS),0) FROM "
                                                                   "O_APMAKS_HD H JOIN "
                                                                   "O_IZRAKSTA_RINDAS R ON "
                                                                   "R.ATSLEGA=H.IZRAKSTA_RINDA "
                                                                   "WHERE R.MAKSATAJA_ATSAUCES "
                                                                   "LIKE %1")
                                                            .arg(like)))
                          .toDouble();
        office.session.CORVANTIS_DB_TRAN.commit();
        return {rows, sum};
    }

    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    testsupport::ServerWorkstation office;
    int type = 0, client = 0;
};

// 20 payments of a run, as the bank's notification or statement gives them: the bank's references
// of the file's own (`prefix`), the payer's EndToEndId and the bank's TxId the same in both.
std::vector<Entry> paymentsOf(int run, const char *prefix, double *total = nullptr)
{
    std::vector<Entry> out;
    for (int i = 1; i <= 20; ++i) {
        const QByteArray id = QByteArray::number(run) + "-" + QByteArray::number(i);
        Entry e;
        e.servicerRef = prefix + id;
        e.amount = 10 + i + run / 100.0;
        e.iban = "LV20PAYER" + QByteArray::number(run * 100 + i).rightJustified(11, '0');
        e.endToEnd = "E" + id;
        e.txId = "TX" + id;
        out.push_back(e);
        if (total)
            *total += e.amount;
    }
    return out;
}

} // namespace

// The day's notification (camt.054) and statement (camt.053) of the same 20 payments saved at the
// same moment on two desks (two programs on the server), either file on either desk, several
// times: each payment is booked once, the other desk's lines found entered, none refused.
TEST(TwoWorkstations, ANotificationAndItsStatementSavedAtOnceBookEachPaymentOnce)
{
    REQUIRE_SERVER();
    ServedOffice served;
    for (int trial = 1; trial <= 3; ++trial) {
        for (const bool notificationFirst : {true, false}) {
            const int run = trial * 10 + (notificationFirst ? 1 : 2);
            SCOPED_TRACE(run);
            double total = 0;
            const QByteArray notification
                    = camtOf(paymentsOf(run, "N", &total), OwnAccount::Iban, true);
            const QByteArray statement = camtOf(paymentsOf(run, "S"));
            const QString client = QString::number(served.client);
            const auto said = twoDesksSave(served.file.path(),
                                           notificationFirst ? std::array{notification, statement}
                                                             : std::array{statement, notification},
                                           {client, client},
                                           served.type);
            EXPECT_EQ(said[0].saved + said[1].saved, 20);
            for (const DeskSaid &d : said) {
                EXPECT_EQ(d.saved + d.skipped + d.elsewhere, 20);
                EXPECT_EQ(d.refused, 0);
                EXPECT_EQ(d.reasons, QStringList());
            }
            const auto [entered, sum] = served.booked(QStringLiteral("E%1-").arg(run));
            EXPECT_EQ(entered, 20);
            EXPECT_NEAR(sum, total, 0.001);
        }
    }
}

// A desk killed in the middle of its save, its lines written but not committed, holds up no
// other: the desk waiting for it goes on within seconds of its death and books every line once.
TEST(TwoWorkstations, ADeskKilledInTheMiddleOfItsSaveHoldsUpNoOther)
{
    REQUIRE_SERVER();
    ServedOffice served;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("izraksts.xml"));
    double total = 0;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(camtOf(paymentsOf(1, "S", &total)));
    }
    const auto nextLine = [](QProcess &desk) {
        while (!desk.canReadLine())
            if (!desk.waitForReadyRead(60000))
                return QStringLiteral("(nothing: %1)").arg(desk.readAllStandardError().data());
        return QString::fromUtf8(desk.readLine()).trimmed();
    };
    const auto desk = [&](const char *hold) {
        return QStringList{testsupport::testServer() + QLatin1Char(':') + served.file.path(),
                           path,
                           QString::number(served.client),
                           QString::number(served.type),
                           QString::fromLatin1(hold)};
    };
    testsupport::WorkerDesks holder(QStringLiteral(CORVANTIS_STATEMENTWORKER));
    ASSERT_EQ(holder.start(desk("5")), QString());
    ASSERT_EQ(holder.go(), QString());
    QProcess &dying = *holder.processes().front();
    ASSERT_EQ(nextLine(dying), QStringLiteral("holding"));
    testsupport::WorkerDesks other(QStringLiteral(CORVANTIS_STATEMENTWORKER));
    ASSERT_EQ(other.start(desk("0")), QString());
    ASSERT_EQ(other.go(), QString());
    QProcess &waiting = *other.processes().front();
    ASSERT_EQ(nextLine(waiting), QStringLiteral("waiting"));

    qint64 msAfterDeath = 0;
    ASSERT_EQ(testsupport::killHolderOf(dying, waiting, msAfterDeath), QString());
    EXPECT_LT(msAfterDeath, 10000) << "ms from the death to the end";
    EXPECT_EQ(nextLine(waiting), QStringLiteral("saved 20 skipped 0 elsewhere 0 refused 0"));
    const auto [entered, sum] = served.booked(QStringLiteral("E1-"));
    EXPECT_EQ(entered, 20);
    EXPECT_NEAR(sum, total, 0.001);
}

// Desk A saves page 2 of a statement, its question about a line entered before waiting, while
// desk B saves page 1 with the same payer's other transfer of that day and sum (two programs on
// the server). A's own transfer is no line B stored: it is asked about as alike, like the same
// files saved one after the other, never said to be entered elsewhere, and "Jā" books it.
TEST(TwoWorkstations, ALookAlikeFoundAfterTheAnswersIsAskedAbout)
{
    REQUIRE_SERVER();
    ServedOffice served;
    Entry entered{"S-Q", "", 30}, other{"S-T1", "", 100}, own{"S-T2", "", 100};
    entered.endToEnd = "Q";
    other.endToEnd = own.endToEnd = "1";
    const QString client = QString::number(served.client);
    {
        std::vector<ImportLine> lines;
        for (payments::statements::StatementLine &l : payments::statements::readCamt(
                     camtOf({entered}), payments::statements::Direction::Incoming, QString())) {
            l.isKlientLine = client + QLatin1Char('|');
            lines.push_back({l, served.type});
        }
        ASSERT_EQ(payments::statements::saveStatementList(served.office.session, lines)
                          .count(LineResult::Saved),
                  1);
        served.office.session.CORVANTIS_DB_TRAN.commit();
    }
    QTemporaryDir dir;
    const auto fileOf = [&](const char *name, const QByteArray &xml) {
        return testsupport::writtenFile(dir, QString::fromLatin1(name), xml);
    };
    const auto desk = [&](const QString &path, const QString &clients, const char *mode) {
        QStringList args{testsupport::testServer() + QLatin1Char(':') + served.file.path(),
                         path,
                         clients,
                         QString::number(served.type)};
        if (*mode)
            args << QString::fromLatin1(mode);
        return args;
    };
    const auto nextLine = [](QProcess &p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(60000))
                return QStringLiteral("(nothing: %1)").arg(p.readAllStandardError().data());
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    const auto answer = [](QProcess &p, const char *text) {
        p.write(text);
        p.waitForBytesWritten(10000);
    };
    testsupport::WorkerDesks a(QStringLiteral(CORVANTIS_STATEMENTWORKER));
    ASSERT_EQ(a.start(desk(fileOf("lapa2.xml", camtOf({entered, own})),
                           client + QLatin1Char(',') + client,
                           "ask")),
              QString());
    ASSERT_EQ(a.go(), QString());
    QProcess &deskA = *a.processes().front();
    ASSERT_EQ(nextLine(deskA), QStringLiteral("asked Šāda apmaksa jau ir ievadīta :"));

    testsupport::WorkerDesks b(QStringLiteral(CORVANTIS_STATEMENTWORKER));
    ASSERT_EQ(b.start(desk(fileOf("lapa1.xml", camtOf({other})), client, "")), QString());
    ASSERT_EQ(b.go(), QString());
    EXPECT_EQ(nextLine(*b.processes().front()),
              QStringLiteral("saved 1 skipped 0 elsewhere 0 refused 0"));

    answer(deskA, "no\n");
    EXPECT_EQ(nextLine(deskA), QStringLiteral("asked ") + lookAlike);
    answer(deskA, "yes\n");
    EXPECT_EQ(nextLine(deskA), QStringLiteral("saved 1 skipped 1 elsewhere 0 refused 0"));
    EXPECT_TRUE(deskA.waitForFinished(60000));
    EXPECT_DOUBLE_EQ(
            served.office.scalar("SELECT SUM(SUMMA + PARPALIKUMS) FROM O_APMAKS_HD").toDouble(),
            230);
    served.office.session.CORVANTIS_DB_TRAN.commit();
}

// Another workstation learns an account of the client between this save's read of its accounts
// and its write: the save writes only over what it read, so both accounts stay.
TEST(TwoWorkstations, AnAccountLearntBetweenReadAndWriteIsKept)
{
    REQUIRE_SERVER();
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    testsupport::ServerWorkstation desk(
            file.path(), QStringLiteral("ANNA"), QStringLiteral("10_TTTT"));
    testsupport::ServerWorkstation other(
            file.path(), QStringLiteral("ANNA"), QStringLiteral("10_TTTT"));
    core::MainFormDati = &desk.session;
    core::EnsureDefaultRows(desk.session);
    const int type = desk.insert("INSERT INTO N_APMVEIDS (GNOS) VALUES ('Banka') RETURNING ISN");
    const int client = desk.insert("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) "
                                   "VALUES ('Ozols SIA', 1, 1, 1) RETURNING ISN");
    desk.session.CORVANTIS_DB_TRAN.commit();

    int calls = 0;
    const auto previous = payments::statements::setAccountsReadHook([&](int key) {
        if (calls++ > 0)
            return;
        EXPECT_EQ(key, client);
        fb::Transaction &t = other.session.CORVANTIS_DB_TRAN;
        t.startIfNeeded();
        fb::Query learn(
                t, "UPDATE N_KLIENTS SET PAPILDKONTI='|1:LV11OTRA0000000000001|' WHERE ISN=:ISN");
        learn.exec({{QStringLiteral("ISN"), key}});
        t.commit();
    });
    ImportLine item;
    item.type = type;
    item.line.datums = QDate(2024, 4, 10);
    item.line.numurs = QStringLiteral("NTRY-1");
    item.line.konts = QStringLiteral("LV80BANK0000435195001");
    item.line.klients = QStringLiteral("Ozols SIA");
    item.line.summa = 30;
    item.line.isKlientLine = QString::number(client) + QLatin1Char('|');
    const auto result = payments::statements::saveStatementList(desk.session, {item});
    payments::statements::setAccountsReadHook(previous);
    EXPECT_EQ(result.lines, std::vector<LineResult>{LineResult::Saved});
    EXPECT_EQ(calls, 2); // read again after the other's change
    const QString accounts
            = desk.scalar(fb::SqlTestDoor::of(QStringLiteral("SELECT PAPILDKONTI FROM "
                                                             "N_KLIENTS WHERE ISN=%1")
                                                      .arg(client)))
                      .toString();
    EXPECT_TRUE(accounts.contains(QStringLiteral("LV11OTRA0000000000001")))
            << accounts.toStdString();
    EXPECT_TRUE(accounts.contains(QStringLiteral("LV80BANK0000435195001")))
            << accounts.toStdString();
}

// The same bank entry, however a file writes it, is known from the first file saved: asked
// about, never booked without a question. Two payments that only look alike stay two.
TEST(StatementSave, TheSameEntryWrittenAnotherWayIsKnown)
{
    const Entry plain{"2024041000001", "N-1", 25};
    const Entry servicerOnly{"2024041000001", "", 25};
    const Entry blanks{" 2024041000001 ", "", 25};
    Entry nfc{"", "", 25}, nfd = nfc;
    nfc.payer = "B\xc4\x93rzs AS";  // ē composed
    nfd.payer = "Be\xcc\x84rzs AS"; // e and a combining macron
    const Entry entryRefOnly{"", "N-1", 25};
    Entry otherNumbering = plain;
    otherNumbering.servicerRef = "AB12-000001";
    otherNumbering.entryRef.clear();
    const QString entered = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    const struct
    {
        const char *what;
        QByteArray first, second;
        QString heading; // of the one question about the second file's line
    } cases[] = {
            {"a reference with blanks around it",
             camtOf({servicerOnly}),
             camtOf({blanks}),
             entered},
            {"the payer's name composed, then decomposed", camtOf({nfc}), camtOf({nfd}), entered},
            {"the account by its IBAN, then by another identifier",
             camtOf({plain}),
             camtOf({plain}, OwnAccount::Other),
             entered},
            {"a notification naming no account, then the statement",
             camtOf({entryRefOnly}, OwnAccount::None, true),
             camtOf({plain}),
             entered},
            {"a notification with the entry reference only, then the statement with both",
             camtOf({entryRefOnly}, OwnAccount::Iban, true),
             camtOf({plain}),
             entered},
            {"FidaVista's DocNo, then camt's NtryRef",
             fidaVistaOf({entryRefOnly}),
             camtOf({entryRefOnly}),
             entered},
            {"another numbering of the same entry",
             fidaVistaOf({plain}),
             camtOf({otherNumbering}),
             lookAlike},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentsFixture f;
        ASSERT_EQ(payments::statements::saveStatementList(f.session, linesOf(f, c.first))
                          .count(LineResult::Saved),
                  1);
        f.dialogs.answerNo();
        const auto again = payments::statements::saveStatementList(f.session, linesOf(f, c.second));
        expectAskedAndLeft(f, again, c.heading);
    }

    {
        SCOPED_TRACE("the same reference on the office's other account is another entry");
        PaymentsFixture f;
        payments::statements::saveStatementList(f.session, linesOf(f, camtOf({plain})));
        const auto again = payments::statements::saveStatementList(
                f.session, linesOf(f, camtOf({plain}, OwnAccount::OtherAccount)));
        EXPECT_EQ(f.dialogs.questions(), QStringList());
        EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Saved});
    }
    {
        SCOPED_TRACE("a second transfer of the same sum that day stays new");
        PaymentsFixture f;
        Entry second = otherNumbering;
        second.servicerRef = "2024041000002";
        payments::statements::saveStatementList(f.session, linesOf(f, camtOf({plain})));
        f.dialogs.answerNo();
        const auto again = payments::statements::saveStatementList(
                f.session, linesOf(f, fidaVistaOf({second, plain})));
        EXPECT_EQ(again.lines, (std::vector<LineResult>{LineResult::Saved, LineResult::Skipped}));
        EXPECT_EQ(f.dialogs.questions().size(), 1);
        EXPECT_DOUBLE_EQ(credited(f, f.client), 50);
    }
}

// An amount that is not a positive whole number of cents as the file writes it is refused and
// named as written; nothing of its line is stored, the other lines are, to the cent however large.
TEST(StatementSave, AmountsAreWholeCents)
{
    PaymentsFixture f;
    const struct
    {
        const char *text;
        qint64 cents; // stored; 0: refused
    } cases[] = {
            {"12.345", 0},
            {"0.004", 0},
            {"0.005", 0},
            {"-5.00", 0},
            {"0.000000001", 0},
            {"5.000000001", 0},
            {"1e2", 0},
            {"0x10", 0},
            {"5,00", 0},
            {"25.00", 2500},
            {"5.000", 500},
            {"25.100", 2510},
            {"269448086.10", 26944808610},
            {"134400174.73", 13440017473},
            {"9841079958.71", 984107995871},
    };
    std::vector<Entry> entries;
    std::vector<LineResult> expected;
    qint64 stored = 0;
    for (const auto &c : cases) {
        Entry e{QByteArray("A-") + c.text, "", 0};
        e.amountText = c.text;
        entries.push_back(e);
        expected.push_back(c.cents ? LineResult::Saved : LineResult::Refused);
        stored += c.cents;
    }
    const std::vector<ImportLine> lines = linesOf(f, camtOf(entries));
    ASSERT_EQ(lines.size(), std::size(cases));
    const auto result = payments::statements::saveStatementList(f.session, lines);
    EXPECT_EQ(result.lines, expected);
    const QString summary = payments::statements::saveSummary(result, lines);
    for (const auto &c : cases)
        EXPECT_EQ(summary.contains(QStringLiteral("summa %1 nav pozitīvs vesels centu skaits, "
                                                  "nekas nav saglabāts")
                                           .arg(QLatin1String(c.text))),
                  c.cents == 0)
                << c.text << summary.toStdString();
    EXPECT_EQ(f.count("O_APMAKS_HD"), 6);
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 6);
    EXPECT_EQ(f.scalar("SELECT CAST(SUM(SUMMA + PARPALIKUMS) * 100 AS BIGINT) FROM O_APMAKS_HD")
                      .toLongLong(),
              stored);
    EXPECT_EQ(f.dialogs.messages(), QStringList());
}

// An entry in another currency, or a batch whose transactions do not add up to what the bank
// booked, is refused before anything is written and named; nothing of it is stored.
TEST(StatementSave, EntriesTheBankBookedOtherwiseAreRefusedWhole)
{
    PaymentsFixture f;
    const auto entry = [](const char *ref,
                          const char *amount,
                          const std::vector<const char *> &details,
                          const char *currency = "EUR") {
        QByteArray xml = QByteArray("<Ntry><AcctSvcrRef>") + ref + "</AcctSvcrRef><Amt Ccy=\""
                         + currency + "\">" + amount
                         + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-04-10</Dt>"
                           "</BookgDt><NtryDtls>";
        for (const char *d : details)
            xml += QByteArray("<TxDtls>")
                   + (*d ? "<Amt Ccy=\"EUR\">" + QByteArray(d) + "</Amt>" : "")
                   + "<RltdPties><Dbtr><Nm>Ozols SIA</Nm></Dbtr></RltdPties></TxDtls>";
        return xml + "</NtryDtls></Ntry>\n";
    };
    const QByteArray xml
            = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt>"
              "<Stmt><Acct><Id><IBAN>LV00OFIS0000000000001</IBAN></Id></Acct>\n"
              + entry("USD-1", "25.00", {""}, "USD")
              + entry("B-10", "10.00", {"5000.00", "5000.00"})
              + entry("B-100", "100.00", {"30.00", "40.00"})
              + entry("OK-1", "100.00", {"60.00", "40.00"}) + entry("OK-2", "99.00", {""})
              + entry("A-1", "12.345", {""}) + "</Stmt></BkToCstmrStmt></Document>\n";
    const std::vector<ImportLine> lines = linesOf(f, xml);
    ASSERT_EQ(lines.size(), 9u);
    const auto result = payments::statements::saveStatementList(f.session, lines);
    EXPECT_EQ(result.lines,
              (std::vector<LineResult>{LineResult::Refused,
                                       LineResult::Refused,
                                       LineResult::Refused,
                                       LineResult::Refused,
                                       LineResult::Refused,
                                       LineResult::Saved,
                                       LineResult::Saved,
                                       LineResult::Saved,
                                       LineResult::Refused}));
    const QString summary = payments::statements::saveSummary(result, lines);
    for (const QString &reason :
         {QStringLiteral("valūta USD: maksājumi tiek uzskaitīti tikai eiro (EUR), nekas nav "
                         "saglabāts"),
          QStringLiteral("ieraksts B-10: bankas summa %1, tā darījumu summa kopā %2, nekas nav "
                         "saglabāts")
                  .arg(core::moneyText(10), core::moneyText(10000)),
          QStringLiteral("ieraksts B-100: bankas summa %1, tā darījumu summa kopā %2, nekas nav "
                         "saglabāts")
                  .arg(core::moneyText(100), core::moneyText(70))})
        EXPECT_TRUE(summary.contains(reason)) << reason.toStdString() << summary.toStdString();
    // Only the amount the file wrote wrong can be mended in the list; of the entries refused the
    // message says that the bank's file is what is wrong.
    const QString ofEntry = QStringLiteral(
            "\nBankas ieraksta dēļ atteiktās rindas (%1) labot nevar: nepareizs ir bankas fails, "
            "nevis saraksts; tās var saglabāt tikai no bankas faila, kurā to ieraksts ir kārtībā.");
    EXPECT_TRUE(summary.endsWith(ofEntry.arg(5)
                                 + "\nPārējās atteiktās rindas palika sarakstā: tās var labot un "
                                   "saglabāt vēlreiz."))
            << summary.toStdString();
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 3);
    EXPECT_DOUBLE_EQ(credited(f, f.client), 199);

    // Typed over, as in the list, the entries' lines stay refused; the amount's line is saved.
    std::vector<ImportLine> mended;
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 8u}) {
        ImportLine l = lines[i];
        l.line.summa = 12.34;
        l.line.summaText.reset();
        mended.push_back(l);
    }
    const auto again = payments::statements::saveStatementList(f.session, mended);
    EXPECT_EQ(again.count(LineResult::Refused), 5);
    EXPECT_EQ(again.lines.back(), LineResult::Saved);
    const QString said = payments::statements::saveSummary(again, mended);
    EXPECT_TRUE(said.endsWith(ofEntry.arg(5))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("var labot"))) << said.toStdString();
    EXPECT_DOUBLE_EQ(credited(f, f.client), 199 + 12.34);
}

// Only what the bank has booked is money received: an entry pending or given for information
// writes nothing and is named at the end with its status; the file that later books it books it
// once, and saved again nothing more.
TEST(StatementSave, OnlyWhatTheBankBookedIsSaved)
{
    const auto file = [](const QByteArray &version, const QByteArray &status) {
        const auto entry = [](const char *ref, const char *amount, const QByteArray &sts) {
            return QByteArray("<Ntry><NtryRef>") + ref + "</NtryRef><Amt Ccy=\"EUR\">" + amount
                   + "</Amt><CdtDbtInd>CRDT</CdtDbtInd>" + sts
                   + "<BookgDt><Dt>2024-04-10</Dt></BookgDt><NtryDtls><TxDtls><RltdPties><Dbtr>"
                     "<Nm>Ozols SIA</Nm></Dbtr></RltdPties></TxDtls></NtryDtls></Ntry>\n";
        };
        const QByteArray booked
                = version.endsWith(".02") ? "<Sts>BOOK</Sts>" : "<Sts><Cd>BOOK</Cd></Sts>";
        const bool statement = version.startsWith("camt.053");
        const QByteArray outer = statement ? "BkToCstmrStmt" : "BkToCstmrDbtCdtNtfctn";
        const QByteArray inner = statement ? "Stmt" : "Ntfctn";
        return "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:" + version + "\"><" + outer + "><"
               + inner + "><Acct><Id><IBAN>LV00OFIS0000000000001</IBAN></Id></Acct>\n"
               + entry("N-1", "40.00", status) + entry("N-2", "10.00", booked) + "</" + inner
               + "></" + outer + "></Document>\n";
    };
    const struct
    {
        const char *what;
        QByteArray version; // of the notification
        QByteArray status;  // of its 40,00 entry
        QString reason;     // it is refused with; empty: booked
        bool later = false; // the bank books it later: the file is not said to be wrong
    } cases[] = {
            {"pending",
             "camt.054.001.08",
             "<Sts><Cd>PDNG</Cd></Sts>",
             "ieraksts N-1: banka to vēl nav iegrāmatojusi (PDNG), nekas nav saglabāts",
             true},
            {"future",
             "camt.054.001.08",
             "<Sts><Cd>FUTR</Cd></Sts>",
             "ieraksts N-1: banka to vēl nav iegrāmatojusi (FUTR), nekas nav saglabāts",
             true},
            {"information",
             "camt.054.001.08",
             "<Sts><Cd>INFO</Cd></Sts>",
             "ieraksts N-1: banka to nav iegrāmatojusi (INFO), nekas nav saglabāts"},
            {"pending, as the earlier versions write it",
             "camt.054.001.02",
             "<Sts>PDNG</Sts>",
             "ieraksts N-1: banka to vēl nav iegrāmatojusi (PDNG), nekas nav saglabāts",
             true},
            {"booked", "camt.054.001.08", "<Sts><Cd>BOOK</Cd></Sts>", {}},
            {"no status written", "camt.054.001.02", "", {}},
    };
    const QByteArray statement = file("camt.053.001.02", "<Sts>BOOK</Sts>");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentsFixture f;
        const std::vector<ImportLine> lines = linesOf(f, file(c.version, c.status));
        ASSERT_EQ(lines.size(), 2u);
        const bool refused = !c.reason.isEmpty();
        const auto notified = payments::statements::saveStatementList(f.session, lines);
        EXPECT_EQ(notified.lines,
                  (std::vector<LineResult>{refused ? LineResult::Refused : LineResult::Saved,
                                           LineResult::Saved}));
        const QString summary = payments::statements::saveSummary(notified, lines);
        EXPECT_TRUE(refused ? summary.contains(c.reason)
                            : !summary.contains(QStringLiteral("iegrāmatojusi")))
                << summary.toStdString();
        // What the end says of the file: right, a later one books the entry; or wrong.
        EXPECT_EQ(summary.endsWith(QStringLiteral(
                          "\nRindas, ko banka vēl nav iegrāmatojusi (1), nav kļūdainas: tās "
                          "varēs saglabāt no vēlāka bankas faila, kurā tās būs iegrāmatotas.")),
                  c.later)
                << summary.toStdString();
        EXPECT_EQ(summary.contains(QStringLiteral("nepareizs ir bankas fails")),
                  refused && !c.later)
                << summary.toStdString();
        EXPECT_DOUBLE_EQ(credited(f, f.client), refused ? 10 : 50);

        // The statement books both; what the notification booked is asked about, and No keeps
        // it once.
        f.dialogs.answerNo();
        const auto stated
                = payments::statements::saveStatementList(f.session, linesOf(f, statement));
        EXPECT_EQ(stated.lines,
                  (std::vector<LineResult>{refused ? LineResult::Saved : LineResult::Skipped,
                                           LineResult::Skipped}));
        EXPECT_DOUBLE_EQ(credited(f, f.client), 50);
        f.dialogs.answerNo();
        payments::statements::saveStatementList(f.session, linesOf(f, statement));
        EXPECT_DOUBLE_EQ(credited(f, f.client), 50);
        EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 2);
    }
}

// One bank entry is one line however it reaches the office: the transaction's own references
// pair a notification with its statement (placeholders pair nothing), and payers without an
// account are told apart by their names, not taken for one another.
TEST(StatementSave, OneEntryHoweverItReachesTheOffice)
{
    const QString entered = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    const auto notified = [](const char *servicerRef, const char *endToEnd) {
        Entry e{servicerRef, "", 25};
        e.iban.clear(); // a notification without the payer's account
        e.endToEnd = endToEnd;
        return e;
    };
    const auto stated = [](const char *servicerRef, const char *endToEnd) {
        Entry e{servicerRef, "", 25};
        e.endToEnd = endToEnd;
        return e;
    };
    const auto deposit = [](const char *servicerRef, const char *payer) {
        Entry e{servicerRef, "", 25};
        e.iban.clear(); // cash: no payer's account
        e.payer = payer;
        return e;
    };
    const struct
    {
        const char *what;
        QByteArray first, second;
        QString heading;       // of the one question about the second file's line; none: saved
        bool nameless = false; // the first line entered before payers' names were kept
    } cases[] = {
            {"the notification, then the statement of another reference, the same EndToEndId",
             camtOf({notified("N-1", "E2E-77")}, OwnAccount::Iban, true),
             camtOf({stated("S-1", "E2E-77")}),
             entered},
            {"the same with the statement naming no account of its own",
             camtOf({notified("N-1", "E2E-77")}, OwnAccount::Iban, true),
             camtOf({stated("S-1", "E2E-77")}, OwnAccount::None),
             entered},
            {"a placeholder pairs nothing: the same payer's name is only alike",
             camtOf({notified("N-1", "NOTPROVIDED")}, OwnAccount::Iban, true),
             camtOf({stated("S-1", "NOTPROVIDED")}),
             lookAlike},
            {"another transaction's EndToEndId",
             camtOf({notified("N-1", "E2E-77")}, OwnAccount::Iban, true),
             camtOf({stated("S-1", "E2E-78")}),
             QString()},
            {"no payer's account: another payer of the same day and amount",
             camtOf({deposit("S-1", "Ozols SIA")}),
             camtOf({deposit("S-2", "Bērzs AS")}),
             QString()},
            {"no payer's account: the same payer in another file",
             camtOf({deposit("S-1", "Ozols SIA")}),
             camtOf({deposit("S-2", "Ozols SIA")}),
             lookAlike},
            {"no payer's account: the same payer, a name the database keeps in substitutes",
             camtOf({deposit("S-1", "Иванов ООО")}),
             camtOf({deposit("S-2", "Иванов ООО")}),
             lookAlike},
            {"neither account nor name: two cash deposits are two",
             camtOf({deposit("S-1", "")}),
             camtOf({deposit("S-2", "")}),
             QString()},
            {"no payer's account: the same payer, entered before names were kept",
             camtOf({deposit("S-1", "Ozols SIA")}),
             camtOf({deposit("S-2", "Ozols SIA")}),
             QString(),
             true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentsFixture f;
        ASSERT_EQ(payments::statements::saveStatementList(f.session, linesOf(f, c.first))
                          .count(LineResult::Saved),
                  1);
        if (c.nameless) {
            f.exec(fb::Sql("UPDATE O_IZRAKSTA_RINDAS SET MAKSATAJS=NULL, MAKSATAJA_ATSLEGA=NULL, "
                           "MAKSATAJA_LIDZIBA=NULL"));
            f.tran().commitRetaining();
        }
        if (!c.heading.isEmpty())
            f.dialogs.answerNo();
        const auto again = payments::statements::saveStatementList(f.session, linesOf(f, c.second));
        if (c.heading.isEmpty()) {
            EXPECT_EQ(f.dialogs.questions(), QStringList());
            EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Saved});
            EXPECT_DOUBLE_EQ(credited(f, f.client), 50);
        } else {
            expectAskedAndLeft(f, again, c.heading);
        }
    }

    {
        SCOPED_TRACE("two cash deposits of one day and amount, the second saved once mended");
        PaymentsFixture f;
        Entry ozols{"", "", 25}, berzs{"", "", 25};
        ozols.iban.clear();
        berzs.iban.clear();
        berzs.payer = "Bērzs AS";
        std::vector<ImportLine> lines = linesOf(f, camtOf({ozols, berzs}));
        ASSERT_EQ(lines.size(), 2u);
        lines[1].line.isKlientLine.clear(); // no client found for it yet
        EXPECT_EQ(payments::statements::saveStatementList(f.session, lines).lines,
                  (std::vector<LineResult>{LineResult::Saved, LineResult::Refused}));
        ImportLine mended = lines[1];
        mended.line.isKlientLine = QString::number(f.other) + QLatin1Char('|');
        const auto again = payments::statements::saveStatementList(f.session, {mended});
        EXPECT_EQ(f.dialogs.questions(), QStringList());
        EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Saved});
        EXPECT_DOUBLE_EQ(credited(f, f.other), 25);
    }
}

// What the payer writes (EndToEndId, InstrId) is reused from transfer to transfer: it pairs one
// payer's transfer as its notification and its statement give it, never two payers, nor two
// files of one kind. The bank's own references (TxId, UETR) pair as they are.
TEST(StatementSave, APayersReferenceIsThePayers)
{
    const QString entered = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    const auto transfer = [](const char *servicerRef,
                             const char *payer,
                             const char *iban,
                             const char *endToEnd,
                             double amount = 50) {
        Entry e{servicerRef, "", amount};
        e.payer = payer;
        e.iban = iban;
        e.endToEnd = endToEnd;
        return e;
    };
    const Entry ozols = transfer("N-1", "Ozols SIA", "LV20OZOLS00000000002", "1");
    const Entry ozolsAgain = transfer("S-1", "Ozols SIA", "LV20OZOLS00000000002", "1");
    const Entry berzs = transfer("S-2", "Bērzs AS", "LV10BERZS00000000001", "1");
    Entry nextDay = ozolsAgain, otherAmount = ozolsAgain;
    nextDay.day = "2024-04-11";
    otherAmount.amount = 60;
    Entry byTxId = ozols, byUetr = ozols;
    byTxId.endToEnd = byUetr.endToEnd = "NOTPROVIDED";
    byTxId.txId = "TX-900";
    byUetr.uetr = "3c2b7e7a-4a2f-4f5e-9d3e-1b2c3d4e5f60";
    Entry byTxIdStated = byTxId, byUetrStated = byUetr;
    byTxIdStated.servicerRef = byUetrStated.servicerRef = "S-1";
    // Another payer's name, no account: a notification that names only the payer.
    Entry nameOnly = transfer("S-3", "Kļava SIA", "", "1");
    const struct
    {
        const char *what;
        QByteArray first, second;
        QString heading;     // of the one question about the second file's line; none: saved
        bool before = false; // the first line entered before the message it came in was kept
    } cases[] = {
            {"the notification, then the statement, the same EndToEndId",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({ozolsAgain}),
             entered},
            {"the notification, then the statement, the same TxId",
             camtOf({byTxId}, OwnAccount::Iban, true),
             camtOf({byTxIdStated}),
             entered},
            {"the notification, then the statement, the same UETR",
             camtOf({byUetr}, OwnAccount::Iban, true),
             camtOf({byUetrStated}),
             entered},
            {"two payers' notifications, the same EndToEndId, day and amount",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({berzs}, OwnAccount::Iban, true),
             QString()},
            {"two payers' statements, the same EndToEndId, day and amount",
             camtOf({ozolsAgain}),
             camtOf({berzs}),
             QString()},
            {"one payer's notification, another payer's statement",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({berzs}),
             QString()},
            {"the notification, then another payer's statement naming only its name",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({nameOnly}),
             QString()},
            {"one payer's two notifications",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({ozolsAgain}, OwnAccount::Iban, true),
             lookAlike},
            {"one payer's two statements", camtOf({ozols}), camtOf({ozolsAgain}), lookAlike},
            {"the same EndToEndId on another day",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({nextDay}),
             QString()},
            {"the same EndToEndId for another amount",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({otherAmount}),
             QString()},
            {"a placeholder for the EndToEndId pairs nothing",
             camtOf({transfer("N-1", "Ozols SIA", "", "NOTPROVIDED")}, OwnAccount::Iban, true),
             camtOf({transfer("S-1", "Ozols SIA", "", "NOTPROVIDED")}),
             lookAlike},
            {"entered before the message was kept: the same payer's statement",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({ozolsAgain}),
             entered,
             true},
            {"entered before the message was kept: another payer's statement",
             camtOf({ozols}, OwnAccount::Iban, true),
             camtOf({berzs}),
             QString(),
             true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentsFixture f;
        const std::vector<ImportLine> first = linesOf(f, c.first);
        ASSERT_EQ(
                payments::statements::saveStatementList(f.session, first).count(LineResult::Saved),
                1);
        if (c.before) {
            f.exec(fb::Sql("UPDATE O_IZRAKSTA_RINDAS SET ATSAUCES=ATSAUCES || ASCII_CHAR(10) || "
                           "MAKSATAJA_ATSAUCES, MAKSATAJA_ATSAUCES=NULL, ZINOJUMS=NULL"));
            f.tran().commitRetaining();
        }
        if (!c.heading.isEmpty())
            f.dialogs.answerNo();
        const std::vector<ImportLine> second = linesOf(f, c.second);
        const auto again = payments::statements::saveStatementList(f.session, second);
        if (c.heading.isEmpty()) {
            EXPECT_EQ(f.dialogs.questions(), QStringList());
            EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Saved});
            EXPECT_DOUBLE_EQ(credited(f, f.client),
                             first.at(0).line.summa + second.at(0).line.summa);
        } else {
            ASSERT_EQ(f.dialogs.questions().size(), 1);
            EXPECT_TRUE(f.dialogs.questions().first().startsWith(c.heading + "\n"))
                    << f.dialogs.questions().first().toStdString();
            EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Skipped});
            EXPECT_DOUBLE_EQ(credited(f, f.client), 50);
        }
    }
}

// A payer is one payer however the bank spells the name: a side naming the payer only by name
// pairs the other side's same name with an account, whatever its case and blanks, in either
// order; against a FidaVista statement, which keeps no EndToEndId, it is at least asked about.
TEST(StatementSave, OnePayerHoweverTheBankSpellsTheName)
{
    const QString entered = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    const auto named = [](const char *servicerRef, const char *payer, const char *iban) {
        Entry e{servicerRef, "", 25};
        e.payer = payer;
        e.iban = iban;
        e.endToEnd = "E2E-5";
        return e;
    };
    const Entry stated = named("S-1", "Ozols SIA", "LV20OZOLS00000000002");
    for (const char *spelling : {"OZOLS SIA", "Ozols  SIA", "ozols sia", "Ozols\tSIA"}) {
        const Entry notified = named("N-1", spelling, "");
        const struct
        {
            const char *what;
            QByteArray first, second;
            QString heading;
        } cases[] = {
                {"the notification first",
                 camtOf({notified}, OwnAccount::Iban, true),
                 camtOf({stated}),
                 entered},
                {"the statement first",
                 camtOf({stated}),
                 camtOf({notified}, OwnAccount::Iban, true),
                 entered},
                {"the notification, then a FidaVista statement of another reference",
                 camtOf({notified}, OwnAccount::Iban, true),
                 fidaVistaOf({named("F-1", "Ozols SIA", "LV20OZOLS00000000002")}),
                 lookAlike},
                {"a FidaVista statement, then the notification",
                 fidaVistaOf({named("F-1", "Ozols SIA", "LV20OZOLS00000000002")}),
                 camtOf({notified}, OwnAccount::Iban, true),
                 lookAlike},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(spelling) + ": " + c.what);
            PaymentsFixture f;
            ASSERT_EQ(payments::statements::saveStatementList(f.session, linesOf(f, c.first))
                              .count(LineResult::Saved),
                      1);
            f.dialogs.answerNo();
            expectAskedAndLeft(
                    f,
                    payments::statements::saveStatementList(f.session, linesOf(f, c.second)),
                    c.heading);
        }
    }
}

// Payers are compared on their names as the bank wrote them, in full, never on the letters the
// database keeps them in: two names that differ are two payers. Names that differ only in the
// order of their words, quotes, punctuation or diacritics are asked about, never booked twice
// unasked; a line entered before the bank's names were kept is compared on its stored name.
TEST(StatementSave, PayersAreComparedOnTheBanksNamesInFull)
{
    const QString entered = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    const auto payer = [](const char *servicerRef, const char *name, const char *iban) {
        Entry e{servicerRef, "", 25};
        e.payer = name;
        e.iban = iban;
        e.endToEnd = "1";
        return e;
    };
    const char *iban = "LV20OZOLS00000000002";
    const struct
    {
        const char *first, *second;
    } twoPayers[] = {
            {"Ильин", "Илин"},
            {"Марьина", "Марина"},
            {"Ефимов", "Эфимов"},
            {"Іванко", "Иванко"},
            {"Αλεξανδροπουλος Κωνσταντινος", "Αλεξανδροπουλος Κωνσταντινου"},
            {"ჯავახიშვილი ალექსანდრე", "ჯავახიშვილი ალექსანდრა"},
            {"عبد الرحمن بن عبد الله", "عبد الرحمن بن عبد الكريم"},
    };
    for (const auto &p : twoPayers) {
        const struct
        {
            const char *what;
            QByteArray first, second;
        } ways[] = {
                {"two cash deposits",
                 camtOf({payer("S-1", p.first, "")}),
                 camtOf({payer("S-2", p.second, "")})},
                {"a notification naming the payer only, a statement with the account",
                 camtOf({payer("N-1", p.first, "")}, OwnAccount::Iban, true),
                 camtOf({payer("S-1", p.second, iban)})},
        };
        for (const auto &w : ways) {
            SCOPED_TRACE(std::string(p.first) + " / " + p.second + ": " + w.what);
            PaymentsFixture f;
            payments::statements::saveStatementList(f.session, linesOf(f, w.first));
            const auto again
                    = payments::statements::saveStatementList(f.session, linesOf(f, w.second));
            EXPECT_EQ(f.dialogs.questions(), QStringList());
            EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Saved});
            EXPECT_DOUBLE_EQ(credited(f, f.client), 50);
        }
    }

    const struct
    {
        const char *notified; // the notification's name, without an account
        const char *stated;   // the statement's, with the account
    } alike[] = {
            {"SIA Ozols", "Ozols SIA"},
            {"Ozols, SIA", "Ozols SIA"},
            {"SIA \"Ozols\"", "Ozols SIA"},
            {"SIA «Ozols»", "Ozols SIA"},
            {"OZOLS SIA.", "Ozols SIA"},
            {"BERZS AS", "Bērzs AS"},
            {"Berzs AS", "Bērzs AS"},
    };
    for (const auto &a : alike) {
        const struct
        {
            const char *what;
            QByteArray first, second;
            bool before = false; // the first entered before the bank's names were kept
        } ways[] = {
                {"the notification first",
                 camtOf({payer("N-1", a.notified, "")}, OwnAccount::Iban, true),
                 camtOf({payer("S-1", a.stated, iban)})},
                {"the statement first",
                 camtOf({payer("S-1", a.stated, iban)}),
                 camtOf({payer("N-1", a.notified, "")}, OwnAccount::Iban, true)},
                {"two cash deposits",
                 camtOf({payer("S-1", a.notified, "")}),
                 camtOf({payer("S-2", a.stated, "")})},
                {"two cash deposits, the first entered before",
                 camtOf({payer("S-1", a.notified, "")}),
                 camtOf({payer("S-2", a.stated, "")}),
                 true},
        };
        for (const auto &w : ways) {
            SCOPED_TRACE(std::string(a.notified) + " / " + a.stated + ": " + w.what);
            PaymentsFixture f;
            payments::statements::saveStatementList(f.session, linesOf(f, w.first));
            if (w.before) {
                f.exec(fb::Sql("UPDATE O_IZRAKSTA_RINDAS SET MAKSATAJA_ATSLEGA=NULL, "
                               "MAKSATAJA_LIDZIBA=NULL"));
                f.tran().commitRetaining();
            }
            f.dialogs.answerNo();
            const auto again
                    = payments::statements::saveStatementList(f.session, linesOf(f, w.second));
            ASSERT_EQ(f.dialogs.questions().size(), 1);
            const QString heading = f.dialogs.questions().first().section(QLatin1Char('\n'), 0, 0);
            EXPECT_TRUE(heading == entered || heading == lookAlike) << heading.toStdString();
            EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Skipped});
            EXPECT_DOUBLE_EQ(credited(f, f.client), 25);
        }
    }
}

namespace {

// The lines of a statement, each for the client its payer names (Ozols SIA: the fixture's
// client, Bērzs AS: the other), a line naming neither for `nameless`.
std::vector<ImportLine> linesByPayer(const PaymentsFixture &f, const QByteArray &xml, int nameless)
{
    std::vector<ImportLine> lines = linesOf(f, xml);
    for (ImportLine &l : lines) {
        const int client = l.line.klients == QStringLiteral("Ozols SIA")  ? f.client
                           : l.line.klients == QStringLiteral("Bērzs AS") ? f.other
                                                                          : nameless;
        l.line.isKlientLine = QString::number(client) + QLatin1Char('|');
    }
    return lines;
}

} // namespace

// A notification stands for one transfer: once a statement's line is found to be it (in any
// save), it pairs by the payer's reference with no other line, but still answers for its transfer
// in any later file: by its references and those of the line found to be it, or asked about as a
// look-alike. Lines pair one to one, so of two transfers of one payer the one notified is entered
// once and the other is new. One naming no payer is only a line's of the client the office
// booked it to; two payers are never one, whatever letters their names are written in.
TEST(StatementSave, TwoTransfersAreTwoAndANotificationAnswersOnce)
{
    const QString entered = QStringLiteral("Šāda apmaksa jau ir ievadīta :");
    const auto transfer = [](const char *servicerRef, const char *payer, const char *iban) {
        Entry e{servicerRef, "", 100};
        e.payer = payer;
        e.iban = iban;
        e.endToEnd = "1";
        return e;
    };
    const char *ozolsIban = "LV20OZOLS00000000002";
    const Entry a = transfer("S-A", "Ozols SIA", ozolsIban);
    const Entry b = transfer("S-B", "Ozols SIA", ozolsIban);
    const Entry notifiedA = transfer("N-A", "Ozols SIA", ozolsIban);
    const Entry notifiedB = transfer("N-B", "Ozols SIA", ozolsIban);
    Entry aTx = a, aReissued = a;
    aTx.txId = aReissued.txId = "TX-A";
    aReissued.servicerRef = "S-A2";
    Entry aFidaVista = a;
    aFidaVista.servicerRef = "F-A";
    Entry ozols = transfer("S-O", "Ozols SIA", ozolsIban),
          berzs = transfer("S-B", "Bērzs AS", "LV10BERZS00000000001"),
          nobody = transfer("N-X", "", "");
    ozols.amount = berzs.amount = nobody.amount = 50;

    struct Save
    {
        QByteArray file;
        std::vector<LineResult> results;
        QString asked = {}; // the heading of the one question; none: nothing asked
        bool yes = false;   // its answer
    };
    const QByteArray savedA = camtOf({notifiedA}, OwnAccount::Iban, true);
    const struct
    {
        const char *what;
        std::vector<Save> saves;
        double ozols, berzs;     // booked to each client in the end
        QStringList payers = {}; // as the notification's and the statement's lines keep them
    } cases[] = {
            {"A's notification; the statement in two files, B's first, then A's, then B's again",
             {{savedA, {LineResult::Saved}},
              {camtOf({b}), {LineResult::Skipped}, entered},
              {camtOf({a}), {LineResult::Saved}, lookAlike, true},
              {camtOf({b}), {LineResult::Skipped}, entered}},
             200,
             0},
            {"A's notification; the statement saved with A's line deleted, then whole",
             {{savedA, {LineResult::Saved}},
              {camtOf({b}), {LineResult::Skipped}, entered},
              {camtOf({a, b}), {LineResult::Saved, LineResult::Skipped}, entered}},
             200,
             0},
            {"A's notification, its statement line, then the day's FidaVista",
             {{savedA, {LineResult::Saved}},
              {camtOf({a}), {LineResult::Skipped}, entered},
              {fidaVistaOf({aFidaVista}), {LineResult::Skipped}, lookAlike}},
             100,
             0},
            {"A's statement line, its notification, then the day's FidaVista",
             {{camtOf({a}), {LineResult::Saved}},
              {savedA, {LineResult::Skipped}, entered},
              {fidaVistaOf({aFidaVista}), {LineResult::Skipped}, lookAlike}},
             100,
             0},
            {"A's notification, its statement line, then the statement issued again",
             {{savedA, {LineResult::Saved}},
              {camtOf({aTx}), {LineResult::Skipped}, entered},
              {camtOf({aReissued}), {LineResult::Skipped}, entered}},
             100,
             0},
            {"A's statement line, its notification, then the statement issued again",
             {{camtOf({aTx}), {LineResult::Saved}},
              {savedA, {LineResult::Skipped}, entered},
              {camtOf({aReissued}), {LineResult::Skipped}, entered}},
             100,
             0},
            {"two notifications of one payer, the second left; then the statement of both",
             {{savedA, {LineResult::Saved}},
              {camtOf({notifiedB}, OwnAccount::Iban, true), {LineResult::Skipped}, lookAlike},
              {camtOf({a, b}), {LineResult::Skipped, LineResult::Saved}, entered}},
             200,
             0},
            {"a notification naming no payer, booked to Bērzs AS; Ozols SIA's line first",
             {{camtOf({nobody}, OwnAccount::Iban, true), {LineResult::Saved}},
              {camtOf({ozols, berzs}), {LineResult::Saved, LineResult::Skipped}, entered}},
             50,
             50},
            {"two cash payers written in Cyrillic, names of one length",
             {{camtOf({transfer("N-1", "Иванов", "")}, OwnAccount::Iban, true),
               {LineResult::Saved}},
              {camtOf({transfer("S-2", "Петров", "")}), {LineResult::Saved}}},
             0,
             200,
             {"Ivanov", "Petrov"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentsFixture f;
        int step = 0;
        for (const Save &save : c.saves) {
            SCOPED_TRACE(++step);
            f.dialogs.clear();
            if (!save.asked.isEmpty())
                f.dialogs.answer(save.yes);
            const auto result = payments::statements::saveStatementList(
                    f.session, linesByPayer(f, save.file, f.other));
            EXPECT_EQ(result.lines, save.results);
            EXPECT_EQ(f.dialogs.questions().size(), save.asked.isEmpty() ? 0 : 1);
            if (!save.asked.isEmpty() && !f.dialogs.questions().isEmpty()) {
                EXPECT_TRUE(f.dialogs.questions().first().startsWith(save.asked + "\n"))
                        << f.dialogs.questions().first().toStdString();
            }
        }
        EXPECT_DOUBLE_EQ(credited(f, f.client), c.ozols);
        EXPECT_DOUBLE_EQ(credited(f, f.other), c.berzs);
        if (!c.payers.isEmpty()) {
            EXPECT_EQ(QStringList({f.scalar("SELECT MAKSATAJS FROM O_IZRAKSTA_RINDAS WHERE "
                                            "ZINOJUMS='P'")
                                           .toString(),
                                   f.scalar("SELECT MAKSATAJS FROM O_IZRAKSTA_RINDAS WHERE "
                                            "ZINOJUMS='I'")
                                           .toString()}),
                      c.payers);
        }
    }
}

// A line's payments are its payments wherever they are now: moved to another day (open or
// locked) or to another client, the line is entered, not partly; "Jā" for a line one of whose
// payments was deleted writes that part as it was written, paying its invoice again whatever the
// list matches now.
TEST(StatementSave, ALinesPaymentsAreFoundByItsKey)
{
    const struct
    {
        const char *what;
        const char *change; // of the line's one payment
    } moves[] = {
            {"its payment moved to a day outside the file", "DATUMS='2024-05-20'"},
            {"its payment moved to a locked day", "DATUMS='2024-03-05'"},
            {"its payment given to another client", "ISKLIENTS=%1"},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.what);
        PaymentsFixture f;
        const ImportLine line = importLine(f, "NTRY-1", 25, QString(), keys({f.client}));
        payments::statements::saveStatementList(f.session, {line});
        f.exec(fb::SqlTestDoor::of(QStringLiteral("UPDATE O_APMAKS_HD SET %1")
                                           .arg(QString::fromLatin1(m.change).replace(
                                                   "%1", QString::number(f.other)))));
        f.tran().commitRetaining();
        f.lockDay("05.03.2024");
        f.dialogs.answerYes();
        const auto again = payments::statements::saveStatementList(f.session, {line});
        EXPECT_EQ(asked(f),
                  QStringList(
                          {"Šāda apmaksa jau ir ievadīta :", "MAKSĀTĀJS " + core::moneyText(25)}));
        EXPECT_EQ(again.lines, std::vector<LineResult>{LineResult::Saved});
        // "Jā" enters it again as an entry of its own: two payments of 25,00, one row more.
        EXPECT_EQ(f.count("O_APMAKS_HD"), 2);
        EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_IZRAKSTA_RINDAS").toInt(), 2);
    }

    {
        SCOPED_TRACE("the missing part paid its invoice; the list now matches none");
        PaymentsFixture f;
        const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
        const int b = f.addInvoice(f.other, "01.02.2024", "B", 40);
        ImportLine both = importLine(f, "NTRY-1", 70, keys({a, b}), keys({f.client}));
        payments::statements::saveStatementList(f.session, {both});
        payments::PaymentRules(f.session).deletePayment(
                f.scalar(fb::SqlTestDoor::of(
                                 QStringLiteral("SELECT ISN FROM O_APMAKS_HD WHERE ISKLIENTS=%1")
                                         .arg(f.other)))
                        .toInt());
        f.tran().commitRetaining();
        ASSERT_DOUBLE_EQ(f.paid(b), 0);
        both.line.isRekini.clear();
        f.dialogs.answerYes();
        const auto result = payments::statements::saveStatementList(f.session, {both});
        EXPECT_EQ(result.lines, std::vector<LineResult>{LineResult::Saved});
        EXPECT_DOUBLE_EQ(f.paid(b), 40);
        EXPECT_DOUBLE_EQ(credited(f, f.other), 40);
        EXPECT_DOUBLE_EQ(f.paid(a), 30);
        EXPECT_EQ(f.brokenInvariants(), "");
    }
}
