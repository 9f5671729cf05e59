#include "payments/statements/statementwriter.h"
#include "tests/payments/received/paymentsfixture.h"

#include <gtest/gtest.h>

using payments::statements::SaveStatementLine;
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
    ASSERT_TRUE(SaveStatementLine(f.session, line(f, 100, keys)));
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
    ASSERT_TRUE(SaveStatementLine(f.session, line(f, 55, QString())));
    ASSERT_TRUE(SaveStatementLine(f.session, line(f, 5, QString::number(paid) + "|")));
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

    EXPECT_FALSE(SaveStatementLine(f.session, noClient));
    EXPECT_FALSE(SaveStatementLine(f.session, noType));
    EXPECT_FALSE(SaveStatementLine(f.session, locked));
    EXPECT_FALSE(SaveStatementLine(f.session, half));
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Apmaksu izdarīt neizdevās !!! Nav izvēlēts klients !!!",
                           "Apmaksu izdarīt neizdevās !!! Nav izvēlēts apmaksas veids !!!",
                           "Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!",
                           "Apmaksu izdarīt neizdevās !!! Nav izvēlēts klients !!!"}));
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_DOUBLE_EQ(f.paid(a), 0);
    EXPECT_TRUE(SaveStatementLine(f.session, later));
    EXPECT_DOUBLE_EQ(f.paid(a), 10);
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
    payments::statements::SaveStatementList(f.session, {item});
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_EQ(
            f.committed(
                     QStringLiteral("SELECT PAPILDKONTI FROM N_KLIENTS WHERE ISN=%1").arg(f.client))
                    .toString(),
            "|1:LV80BANK0000435195001|");

    // The same line again: asked; No skips it, Yes writes it as an advance (nothing open).
    f.dialogs.answerNo();
    f.dialogs.answerYes();
    payments::statements::SaveStatementList(f.session, {item, item});
    EXPECT_EQ(f.dialogs.questions(),
              QStringList(2,
                          "Šāda apmaksa jau ir ievadīta :\nKlients : OZOLS SIA Datums: "
                          "10.04.2024 Numurs: NTRY-1\nVai tiešām vēlaties dublēt ?"));
    EXPECT_EQ(f.count("O_APMAKS_HD"), 2);
    EXPECT_EQ(
            f.scalar(QStringLiteral("SELECT PAPILDKONTI FROM N_KLIENTS WHERE ISN=%1").arg(f.client))
                    .toString(),
            "|1:LV80BANK0000435195001|");
    EXPECT_EQ(f.brokenInvariants(), "");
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
    ASSERT_TRUE(SaveStatementLine(f.session, line(f, 70, keys)));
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

// A save counts each line for its progress, writes the lines in one transaction committed at the
// end, and a line that fails takes back only itself.
TEST(StatementSave, CountsEachLineAndAFailedLineTakesBackOnlyItself)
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
    QList<std::pair<int, int>> steps;
    payments::statements::SaveStatementList(f.session, lines, [&](int done, int total) {
        steps.append({done, total});
    });
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Apmaksu izdarīt neizdevās !!! Nav izvēlēts apmaksas veids !!!",
                           "Apmaksu izdarīt neizdevās !!! Nav izvēlēts klients !!!"}));
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 2);
    EXPECT_EQ(f.committed("SELECT SUM(SUMMA) FROM O_APMAKS_DT").toDouble(), 23);
    EXPECT_DOUBLE_EQ(f.paid(a), 10);
    EXPECT_DOUBLE_EQ(f.paid(b), 13);
    EXPECT_EQ(f.audit().filter("|O_APMAKS|").size(), 2);
    EXPECT_EQ(f.brokenInvariants(), "");
}
