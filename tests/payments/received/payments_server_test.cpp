// Two workstations paying one invoice through the Firebird server.
#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "payments/received/paymentrules.h"
#include "payments/statements/statementwriter.h"
#include "tests/support/officerows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

namespace {

// A test workstation that logs in as ANNA with the rights string "10_TTTT". Each instance has its
// own session on the same database file, so two of them act as two concurrent clients.
struct Workstation : testsupport::ServerWorkstation
{
    explicit Workstation(const QString &path)
        : ServerWorkstation(path, QStringLiteral("ANNA"), QStringLiteral("10_TTTT"))
    {
        // The transaction is opened at once, so each insert and query of this workstation runs in
        // one open transaction. What A writes stays uncommitted, and invisible to B, until A calls
        // commitRetaining.
        session.CORVANTIS_DB_TRAN.startIfNeeded();
    }
};

} // namespace

TEST(PaymentsServer, SecondWorkstationNeverPaysAnInvoiceTwice)
{
    REQUIRE_SERVER();
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    Workstation a(file.path());
    Workstation b(file.path());
    testsupport::RecordingDialogs dialogs;
    // core::MainFormDati points at the session whose code runs next. It is switched before each
    // workstation acts and reset to null at the end, so no later test sees a pointer to a
    // destroyed session.
    core::MainFormDati = &a.session;
    core::EnsureDefaultRows(a.session);
    const int client = a.insert("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) "
                                "VALUES ('Kopējais', 1, 1, 1) RETURNING ISN");
    const int type = a.insert("INSERT INTO N_APMVEIDS (GNOS) VALUES ('Banka') RETURNING ISN");
    const int group = a.insert("INSERT INTO N_PRGRUPA (GNOS) VALUES ('D') RETURNING ISN");
    const int service = a.insert("INSERT INTO N_PRECE (ISPRGRUPA, GNOS) VALUES (:G, 'K') "
                                 "RETURNING ISN",
                                 {{"G", group}});
    // An unpaid invoice of one line, committed.
    const auto addInvoice = [&](const QDate &day, const QString &number, double price) {
        const int invoice = testsupport::addInvoice(
                a.session.CORVANTIS_DB_TRAN,
                {.client = client, .day = day, .number = number, .paid = 0});
        a.insert("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS) "
                 "VALUES (:I, :S, :C, 1, 0) RETURNING ISN",
                 {{"I", invoice}, {"S", service}, {"C", price}});
        a.session.CORVANTIS_DB_TRAN.commitRetaining();
        return invoice;
    };
    // A's payment header, written and not committed.
    const auto addPayment = [&](const QString &number, double amount) {
        return a.insert("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, "
                        "SUMMA, PARPALIKUMS) VALUES (:K, :T, '2024-04-10', :N, :S, 0) "
                        "RETURNING ISN",
                        {{"K", client}, {"T", type}, {"N", number}, {"S", amount}});
    };
    // The invoice totals 100 with nothing paid, and it is committed, so both workstations see it.
    const int invoice = addInvoice(QDate(2024, 2, 1), QStringLiteral("R-1"), 100);

    payments::PaymentInput p;
    p.date = QDate(2024, 4, 10);
    p.number = QStringLiteral("A-1");
    p.client = client;
    p.type = type;
    p.amount = 60;

    // A is in the middle of paying 60: its allocation is written, not yet committed.
    payments::PaymentRules rulesA(a.session);
    const int headerA = addPayment(QStringLiteral("A-1"), 60);
    // PayInvoicePart returns the amount it applied: 60 of the invoice's 100. The allocation is
    // left uncommitted, so A still holds it open.
    ASSERT_DOUBLE_EQ(rulesA.PayInvoicePart(invoice, headerA, 60, p.stamp()), 60);

    core::MainFormDati = &b.session;
    payments::PaymentRules rulesB(b.session);
    p.number = QStringLiteral("B-1");
    // B pays the same invoice while A's 60 is uncommitted. The save must throw instead of treating
    // the full 100 as still owed and paying it a second time.
    EXPECT_ANY_THROW(rulesB.saveNewPayment(p, payments::PaymentRules::Way::Automatic));
    // After the rollback, both counts are 0: B's failed save left nothing, and A's uncommitted
    // header is not visible to B.
    b.session.CORVANTIS_DB_TRAN.rollback();
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 0);
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM O_APMAKS_DT").toInt(), 0);

    a.session.CORVANTIS_DB_TRAN.commitRetaining();
    // Once A has committed, B sees 60 of 100 paid, so its 60 covers only the remaining 40. The
    // invoice reaches 100, B's header SUMMA is 40 and its PARPALIKUMS is 60 - 40 = 20. The
    // allocations sum to 60 + 40 = 100.
    const int headerB = rulesB.saveNewPayment(p, payments::PaymentRules::Way::Automatic);
    EXPECT_DOUBLE_EQ(b.scalar("SELECT APMAKS_SUM FROM O_PAVOUT_HD").toDouble(), 100);
    EXPECT_DOUBLE_EQ(
            b.scalar("SELECT SUMMA FROM O_APMAKS_HD WHERE ISN=:I", {{"I", headerB}}).toDouble(),
            40);
    EXPECT_DOUBLE_EQ(b.scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD WHERE ISN=:I", {{"I", headerB}})
                             .toDouble(),
                     20);
    EXPECT_DOUBLE_EQ(b.scalar("SELECT SUM(SUMMA) FROM O_APMAKS_DT").toDouble(), 100);

    // A bank statement line for an invoice another workstation is paying.
    core::MainFormDati = &a.session;
    // A second invoice of 50, of which A pays 30 without committing. This repeats the conflict
    // through the bank-statement path.
    const int second = addInvoice(QDate(2024, 3, 1), QStringLiteral("R-2"), 50);
    const int headerA2 = addPayment(QStringLiteral("A-2"), 30);
    ASSERT_DOUBLE_EQ(rulesA.PayInvoicePart(second, headerA2, 30, p.stamp()), 30);
    core::MainFormDati = &b.session;
    payments::statements::StatementPayment line;
    line.number = QStringLiteral("NTRY-9");
    // The invoice list is invoice ISNs, each followed by '|'.
    line.invoices = QString::number(second) + QLatin1Char('|');
    line.type = type;
    line.amount = 50;
    line.date = QDate(2024, 4, 12);
    const fb::Sql count = fb::Sql("SELECT COUNT(*) FROM O_APMAKS_HD");
    const int before = b.scalar(count).toInt();
    // While A's 30 is uncommitted, the statement line fails. It returns false, shows exactly one
    // message with that prefix, and adds no payment header.
    EXPECT_FALSE(payments::statements::saveStatementLine(b.session, line));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Apmaksu izdarīt neizdevās !!! "));
    EXPECT_EQ(b.scalar(count).toInt(), before);
    a.session.CORVANTIS_DB_TRAN.commitRetaining();
    // After A commits, the line of 50 pays the remaining 20. The invoice reaches 50, and the
    // NTRY-9 header keeps 50 - 20 = 30 as its remainder.
    EXPECT_TRUE(payments::statements::saveStatementLine(b.session, line));
    EXPECT_DOUBLE_EQ(
            b.scalar("SELECT APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", second}}).toDouble(),
            50);
    EXPECT_DOUBLE_EQ(
            b.scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD WHERE NUMURS='NTRY-9'").toDouble(), 30);
    core::MainFormDati = nullptr;
}
