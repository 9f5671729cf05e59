/*
 * Exercises PaymentRules and its helper functions against a PaymentsFixture database. The tests
 * cover the three allocation ways, the checks on typed input with their order and focus control,
 * renumbering with stale-row detection, deletion, and the open-invoice list. They also cover
 * spending a payment's remainder, paying one invoice from its own dialog, the whitelisting of sort
 * orders, and the two kinds of rollback on the shared transaction. Each test builds a fresh
 * fixture, and most writes end by asserting that f.brokenInvariants() returns an empty string.
 */
#include "payments/received/apmaksdati.h"
#include "payments/received/paymentrules.h"
#include "platform/error.h"
#include "platform/fb/error.h"
#include "tests/payments/received/paymentsfixture.h"
#include "tests/support/sqltestdoor.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

using payments::OpenInvoice;
using payments::PaymentInput;
using payments::PaymentRules;
using Way = payments::PaymentRules::Way;

namespace {

// Builds a baseline input that passes every check. Its date is 10.04.2024, later than the
// 05.04.2024 that some tests lock, and it uses the fixture's client and bank type. Tests spoil one
// field at a time from here; the remainder keeps its default.
PaymentInput payment(const PaymentsFixture &f, double amount, const QString &number = "B-1")
{
    PaymentInput p;
    p.date = QDate(2024, 4, 10);
    p.number = number;
    p.client = f.client;
    p.type = f.bank;
    p.amount = amount;
    return p;
}

} // namespace

TEST(PaymentAllocation, AutomaticPaysOldestFirstAndKeepsTheRest)
{
    PaymentsFixture f;
    // Worked case: A has 60 open and is dated March; B has 70 open (100 total, 30 paid) and is
    // dated February. Oldest first means B takes 70 to reach 100 and A takes the remaining 30, so
    // the header's summa is 100 and the remainder is 0.
    const int a = f.addInvoice(f.client, "01.03.2024", "A", 60);
    const int b = f.addInvoice(f.client, "01.02.2024", "B", 100, 30.0);
    PaymentRules rules(f.session);
    const int h = rules.saveNewPayment(payment(f, 100), Way::Automatic);
    EXPECT_DOUBLE_EQ(f.paid(b), 100);
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_DOUBLE_EQ(f.header(h).summa, 100);
    EXPECT_DOUBLE_EQ(f.header(h).remainder, 0);
    // The invoice takes the number, date and type of the payment that paid it.
    const auto bi = f.invoice(b);
    EXPECT_EQ(bi.number.toString(), "B-1");
    EXPECT_EQ(bi.date.toDateTime().date(), QDate(2024, 4, 10));
    EXPECT_EQ(bi.type, f.bank);
    // The allocation carries the invoice's own date and number.
    EXPECT_EQ(f.scalar("SELECT NUMURS FROM O_APMAKS_DT WHERE ISPAVOUTHD=:I", {{"I", b}}).toString(),
              "B");
    // Unlike the invoice header, the allocation row keeps the invoice's own date, 01.02.2024, not
    // the payment's.
    EXPECT_EQ(f.scalar("SELECT DATUMS FROM O_APMAKS_DT WHERE ISPAVOUTHD=:I", {{"I", b}})
                      .toDateTime()
                      .date(),
              QDate(2024, 2, 1));
    // Committed: another workstation sees it.
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM O_APMAKS_DT")).toInt(), 2);

    // More than is open: the rest stays as the payment's remainder.
    const int h2 = rules.saveNewPayment(payment(f, 200, "B-2"), Way::Automatic);
    // A second payment of 200 finds only A's 30 open: summa 30, remainder 170. A now names B-2,
    // the latest payment that touched it.
    EXPECT_DOUBLE_EQ(f.header(h2).summa, 30);
    EXPECT_DOUBLE_EQ(f.header(h2).remainder, 170);
    EXPECT_EQ(f.invoice(a).number.toString(), "B-2");
    EXPECT_EQ(f.brokenInvariants(), "");
    // One audit entry on O_APMAKS_HD for each of the two saved payments.
    EXPECT_EQ(f.audit().filter("O_APMAKS_HD").size(), 2);
}

TEST(PaymentAllocation, TinyOpenAmountsSkippedAutomaticallyPaidWhenSelected)
{
    PaymentsFixture f;
    // The invoice has 10 - 9.992 = 0.008 open, under a cent, so the automatic way skips it. The
    // whole 70 goes to big, leaving 200 - 70 = 130.
    const int tiny = f.addInvoice(f.client, "01.01.2024", "T", 10, 9.992);
    const int big = f.addInvoice(f.client, "01.02.2024", "G", 70);
    PaymentRules rules(f.session);
    const int h = rules.saveNewPayment(payment(f, 200), Way::Automatic);
    EXPECT_DOUBLE_EQ(f.paid(tiny), 9.992);
    EXPECT_DOUBLE_EQ(f.allocated(big, h), 70);
    EXPECT_DOUBLE_EQ(f.header(h).remainder, 130);

    // Naming the tiny invoice in the selected way pays its 0.008 anyway: summa 0.008, remainder 5
    // - 0.008 = 4.992.
    const int h2 = rules.saveNewPayment(payment(f, 5, "S-1"), Way::Selected, {{tiny, f.client}});
    EXPECT_NEAR(f.allocated(tiny, h2), 0.008, 1e-9);
    EXPECT_NEAR(f.header(h2).summa, 0.008, 1e-9);
    EXPECT_NEAR(f.header(h2).remainder, 4.992, 1e-9);
    EXPECT_EQ(f.brokenInvariants(), "");
}

TEST(PaymentAllocation, SelectedWayStartsAHeaderPerClientAndStopsWhenSpent)
{
    PaymentsFixture f;
    const int mine = f.addInvoice(f.client, "01.02.2024", "M", 40);
    const int theirs = f.addInvoice(f.other, "01.01.2024", "O", 50);
    const int last = f.addInvoice(f.client, "01.03.2024", "L", 30);
    PaymentRules rules(f.session);
    // The selected way follows the listed order, not the invoice dates. mine takes 40, theirs
    // belongs to another client and gets a header of its own with the last 20, and nothing is left
    // for last. The returned id is the header started last.
    const int h = rules.saveNewPayment(
            payment(f, 60), Way::Selected, {{mine, f.client}, {theirs, f.other}, {last, f.client}});
    // 40 to the first client's invoice, 20 to the other's under a header of its own, then spent.
    EXPECT_DOUBLE_EQ(f.paid(mine), 40);
    EXPECT_DOUBLE_EQ(f.paid(theirs), 20);
    EXPECT_DOUBLE_EQ(f.paid(last), 0);
    EXPECT_EQ(f.header(h).client, f.other);
    EXPECT_DOUBLE_EQ(f.header(h).summa, 20);
    EXPECT_DOUBLE_EQ(f.header(h).remainder, 0);
    // Two headers: one per client that the payment reached.
    EXPECT_EQ(f.count("O_APMAKS_HD"), 2);
    EXPECT_EQ(f.brokenInvariants(), "");
}

TEST(PaymentAllocation, AdvanceKeepsTheWholeAmountAndNegativeAmountsBookAsThePartSays)
{
    PaymentsFixture f;
    const int inv = f.addInvoice(f.client, "01.02.2024", "A", 100, 50.0);
    PaymentRules rules(f.session);
    // The advance way ignores the listed invoice: summa 0, the whole 80 is kept as remainder, and
    // the invoice stays at 50 paid.
    const int h = rules.saveNewPayment(payment(f, 80), Way::Advance, {{inv, f.client}});
    EXPECT_DOUBLE_EQ(f.header(h).summa, 0);
    EXPECT_DOUBLE_EQ(f.header(h).remainder, 80);
    EXPECT_DOUBLE_EQ(f.paid(inv), 50);

    // A negative amount lowers the first listed invoice's paid amount.
    const int n = rules.saveNewPayment(payment(f, -10, "N-1"), Way::Automatic);
    // 50 paid minus 10 gives 40; the header books -10 as summa and has no remainder.
    EXPECT_DOUBLE_EQ(f.paid(inv), 40);
    EXPECT_DOUBLE_EQ(f.header(n).summa, -10);
    EXPECT_DOUBLE_EQ(f.header(n).remainder, 0);
    EXPECT_EQ(f.brokenInvariants(), "");
}

TEST(PaymentChecks, SevenChecksInOrder)
{
    PaymentsFixture f;
    // Locks 05.04.2024; the baseline date of 10.04.2024 stays outside it.
    f.lockDay("05.04.2024");
    PaymentRules rules(f.session);
    struct Case
    {
        // change spoils the baseline input; isNew picks the checks for a new payment rather than
        // for a saved one.
        void (*change)(PaymentInput &);
        bool isNew;
        const char *message; // empty: saved
        const char *field;   // the control that gets the focus
    };
    // A null date and 30.12.1899 both count as no date; 31.12.1899 gets the lower-bound message
    // and 01.01.1900 passes.
    const Case cases[] = {
            {[](PaymentInput &p) { p.date = QDate(); },
             true,
             "Nav ievadīts apmaksas datums !!!",
             "dtDatums"},
            {[](PaymentInput &p) { p.date = QDate(1899, 12, 30); },
             true,
             "Nav ievadīts apmaksas datums !!!",
             "dtDatums"},
            {[](PaymentInput &p) { p.date = QDate(1899, 12, 31); },
             true,
             "Datums nevar būt mazāks par 01.01.1900 !!!",
             "dtDatums"},
            {[](PaymentInput &p) { p.date = QDate(1900, 1, 1); }, true, "", ""},
            {[](PaymentInput &p) { p.date = QDate(2024, 4, 5); },
             true,
             "Datums ir bloķēts, labošanu izdarīt nedrīkst !!!",
             "dtDatums"},
            {[](PaymentInput &p) { p.number = "  "; },
             true,
             "Nav ievadīts apmaksas dokumenta numurs !!!",
             "NUMURS"},
            {[](PaymentInput &p) { p.client = 0; }, true, "Nav izvēlēts klients !!!", "btKlients"},
            {[](PaymentInput &p) { p.type = 0; },
             true,
             "Nav izvēlēts apmaksas veids !!!",
             "ISAPMAKSVEIDS"},
            // A new payment needs an amount of its own, whatever remainder was typed.
            {[](PaymentInput &p) {
                 p.amount = 0;
                 p.remainder = 5;
             },
             true,
             "Nav ievadīta apmaksas summa !!!",
             "SUMMA"},
            {[](PaymentInput &p) {
                 // The same zero amount with a remainder passes when the payment is already saved
                 // (isNew false).
                 p.amount = 0;
                 p.remainder = 5;
             },
             false,
             "",
             ""},
            // The first failing check wins.
            {[](PaymentInput &p) {
                 p.number.clear();
                 p.client = 0;
                 p.amount = 0;
             },
             true,
             "Nav ievadīts apmaksas dokumenta numurs !!!",
             "NUMURS"},
    };
    // Each case starts again from the baseline, so only its own change is checked; an empty
    // expected message and field mean no refusal.
    for (const Case &c : cases) {
        PaymentInput p = payment(f, 10);
        c.change(p);
        const auto refusal = rules.check(p, c.isNew);
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message))
                << c.message;
        EXPECT_EQ(refusal ? refusal->field : QString(), QLatin1String(c.field)) << c.message;
    }
}

// The pay dialog's checks, in order, each with the control it puts the focus on.
TEST(PaymentChecks, PayDialogRefusesEachMissingOrWrongInput)
{
    PaymentsFixture f;
    f.lockDay("05.04.2024");
    PaymentRules rules(f.session);
    // The range message shared by every out-of-range amount below.
    const char *const range
            = "Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!";
    const struct
    {
        // A nonzero value is mapped to the fixture's bank type when the case is built.
        int type; // 0: none chosen
        const char *amount;
        const char *number;
        QDate date;
        const char *message; // empty: paid
        const char *field;
    } cases[] = {
            {0, "10", "A-1", {2024, 4, 10}, "Nav izvēlēts apmaksas veids !!!", "ISAPMAKSVEIDS"},
            {1, "inf", "A-1", {2024, 4, 10}, range, "shSumma"},
            {1, "1e20", "A-1", {2024, 4, 10}, range, "shSumma"},
            {1,
             "10x",
             "A-1",
             {2024, 4, 10},
             "Nekorekta vērtība laukā \"Summa\": jābūt skaitlim !!!",
             "shSumma"},
            {1, "", "A-1", {2024, 4, 10}, "Nav ievadīta apmaksas summa !!!", "shSumma"},
            {1, "0,004", "A-1", {2024, 4, 10}, "Nav ievadīta apmaksas summa !!!", "shSumma"},
            {1, "10", "", {2024, 4, 10}, "Nav ievadīts apmaksas Nr !!!", "shApmaksDok"},
            {1, "10", "A-1", {2024, 4, 5}, "Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!", ""},
            {1, " 10,5 ", "A-1", {2024, 4, 10}, "", ""},
            // The first failing check wins.
            {0, "", "", {2024, 4, 5}, "Nav izvēlēts apmaksas veids !!!", "ISAPMAKSVEIDS"},
    };
    for (const auto &c : cases) {
        // The amount stays as typed text, so the parsing of that text is checked too.
        payments::TypedInvoicePayment typed{c.date, c.number, c.type ? f.bank : 0, c.amount};
        // Besides the cases shown: inf and 1e20 fall outside the range; "10x" is not a number;
        // empty and "0,004" count as no amount. A locked date is refused without a focus control,
        // and " 10,5 " with its spaces and decimal comma passes.
        const auto refusal = rules.checkInvoicePayment(typed);
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message)) << c.amount;
        EXPECT_EQ(refusal ? refusal->field : QString(), QLatin1String(c.field)) << c.amount;
    }
    const payments::TypedInvoicePayment typed{{2024, 4, 10}, "A-1", f.bank, " 10,5 "};
    // input() trims the text and reads the comma as the decimal point: " 10,5 " gives 10.5.
    EXPECT_DOUBLE_EQ(typed.input().amount, 10.5);
}

TEST(PaymentChecks, AmountsNoOfficeCanMeanAreRefused)
{
    PaymentsFixture f;
    PaymentRules rules(f.session);
    // Non-finite values must be refused like oversized ones.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both bounds, ±9 999 999 999 999,99, are accepted; 1e13 is one cent beyond them and refused.
    const QString refused = QStringLiteral(
            "Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!");
    const struct
    {
        double amount;
        double remainder;
        bool isNew;
        bool saved;
    } cases[] = {
            {inf, 0, true, false},
            {-inf, 0, true, false},
            {nan, 0, true, false},
            {1e308, 0, true, false},
            {123456789012345678901234567890.0, 0, true, false},
            {1e13, 0, true, false},
            {-1e13, 0, true, false},
            {9999999999999.99, 0, true, true},
            {-9999999999999.99, 0, true, true},
            // A saved payment's remainder counts too.
            {0, inf, false, false},
            {10, nan, false, false},
            {9e12, 9e12, false, false},
            {10, 5, false, true},
    };
    // Remainder cases: 9e12 and 9e12 are each inside the range, yet the pair is refused, so a
    // saved payment's amount and remainder are judged together.
    for (const auto &c : cases) {
        PaymentInput p = payment(f, c.amount);
        p.remainder = c.remainder;
        const auto refusal = rules.check(p, c.isNew);
        EXPECT_EQ(refusal ? refusal->message : QString(), c.saved ? QString() : refused)
                << c.amount << " " << c.remainder;
        if (refusal) {
            // Every range refusal puts the focus on SUMMA.
            EXPECT_EQ(refusal->field, QStringLiteral("SUMMA"));
        }
    }
}

TEST(PaymentEdit, NewNumberRepointsOnlyInvoicesStillNamingThePayment)
{
    PaymentsFixture f;
    const int x = f.addInvoice(f.client, "01.02.2024", "X", 30);
    const int y = f.addInvoice(f.client, "01.03.2024", "Y", 50);
    PaymentRules rules(f.session);
    const int p = rules.saveNewPayment(payment(f, 60, "P-1"), Way::Automatic);
    rules.saveNewPayment(payment(f, 20, "Q-1"), Way::Automatic);
    // P-1's 60 pays X's 30 and 30 of Y; Q-1's 20 pays the rest of Y, so Y now names Q-1.
    ASSERT_EQ(f.invoice(y).number.toString(), "Q-1");

    PaymentInput changed = payment(f, 60, "P-2");
    changed.date = QDate(2024, 4, 11);
    // The third argument is the payment's date, number and type as shown before editing.
    rules.saveEditedPayment(p, changed, {QDate(2024, 4, 10), "P-1", f.bank});
    EXPECT_EQ(f.invoice(x).number.toString(), "P-2");
    EXPECT_EQ(f.invoice(x).date.toDateTime().date(), QDate(2024, 4, 11));
    // X still named P-1 and so gets the new number and date; Y names Q-1 and is left alone.
    EXPECT_EQ(f.invoice(y).number.toString(), "Q-1");
    EXPECT_DOUBLE_EQ(f.header(p).summa, 60);
    // The edit writes an audit note built from the new number.
    EXPECT_EQ(f.auditNotes().last(), "L|P-2|");
    // Read through a committed view, the header already shows P-2, so the edit commits its work.
    EXPECT_EQ(f.committed(fb::Sql("SELECT NUMURS FROM O_APMAKS_HD WHERE ISN=") + QString::number(p))
                      .toString(),
              "P-2");
}

TEST(PaymentEdit, FailedEditLeavesNothingBehind)
{
    PaymentsFixture f;
    const int x = f.addInvoice(f.client, "01.02.2024", "X", 30);
    PaymentRules rules(f.session);
    const int p = rules.saveNewPayment(payment(f, 30, "P-1"), Way::Automatic);
    PaymentInput bad = payment(f, 30, "P-2");
    bad.type = 999; // no such payment type
    // Type 999 makes the edit throw. After the commit that follows, X still names P-1 and no audit
    // note exists, so the invoice's renumbering went back with the failed header write.
    EXPECT_ANY_THROW(rules.saveEditedPayment(p, bad, {QDate(2024, 4, 10), "P-1", f.bank}));
    f.tran().commitRetaining();
    EXPECT_EQ(f.invoice(x).number.toString(), "P-1");
    EXPECT_FALSE(f.auditNotes().contains("L|P-2|"));
}

TEST(PaymentEdit, StaleRenumberIsRefusedAndTheInvoiceKeepsTheOtherNumber)
{
    PaymentsFixture f;
    const int x = f.addInvoice(f.client, "01.02.2024", "X", 30);
    PaymentRules rules(f.session);
    const int p = rules.saveNewPayment(payment(f, 30, "P-1"), Way::Automatic);
    // The stamp this workstation showed when it loaded the payment.
    const payments::PaymentStamp shown{QDate(2024, 4, 10), "P-1", f.bank};

    // Another workstation renumbers P-1 to P-2; this one, still showing P-1, to P-3.
    core::TMainFormDati other;
    // A second connection to the same database file stands for another workstation.
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();
    // The other workstation's edit matches the stamp, so it goes through and renames P-1 to P-2.
    PaymentRules(other).saveEditedPayment(p, payment(f, 30, "P-2"), shown);
    try {
        rules.saveEditedPayment(p, payment(f, 30, "P-3"), shown);
        ADD_FAILURE() << "a stale payment was saved";
    } catch (const fb::StaleRowError &e) {
        // The row still exists, and the error names NUMURS as the column that differs from the
        // shown stamp.
        EXPECT_FALSE(e.deleted());
        EXPECT_EQ(e.fields(), QStringList{"NUMURS"});
    }
    f.tran().commitRetaining();
    EXPECT_EQ(f.committed(fb::Sql("SELECT NUMURS FROM O_APMAKS_HD WHERE ISN=") + QString::number(p))
                      .toString(),
              "P-2");
    // The invoice keeps the other workstation's P-2, and no audit note for P-3 was written.
    EXPECT_EQ(f.invoice(x).number.toString(), "P-2");
    EXPECT_FALSE(f.auditNotes().contains("L|P-3|"));

    // Read afresh, the renumbering goes through and re-points the invoice.
    rules.saveEditedPayment(p, payment(f, 30, "P-3"), {QDate(2024, 4, 10), "P-2", f.bank});
    EXPECT_EQ(f.invoice(x).number.toString(), "P-3");

    // A payment deleted meanwhile is not "saved".
    PaymentRules(other).deletePayment(p);
    try {
        rules.saveEditedPayment(p, payment(f, 30, "P-4"), {QDate(2024, 4, 10), "P-3", f.bank});
        ADD_FAILURE() << "a deleted payment was saved";
    } catch (const fb::StaleRowError &e) {
        // A row deleted since it was read is reported with deleted() true.
        EXPECT_TRUE(e.deleted());
    }
}

TEST(PaymentDelete, TakesAllocationsBackByTheRule)
{
    PaymentsFixture f;
    const int whole = f.addInvoice(f.client, "01.02.2024", "W", 30);
    PaymentRules rules(f.session);
    const int p = rules.saveNewPayment(payment(f, 30, "P-1"), Way::Automatic);
    const int part = f.addInvoice(f.client, "01.03.2024", "H", 80, 20.0);
    const int q = rules.saveNewPayment(payment(f, 30, "Q-1"), Way::Automatic);
    // part had 20 paid, and Q-1's 30 raises it to 50.
    ASSERT_DOUBLE_EQ(f.paid(part), 50);

    // The invoice P-1 paid in full goes back to 0 paid and loses its number and date, but keeps
    // its payment type.
    rules.deletePayment(p);
    EXPECT_DOUBLE_EQ(f.paid(whole), 0);
    EXPECT_EQ(f.invoice(whole).number.toString(), "");
    EXPECT_TRUE(f.invoice(whole).date.isNull());
    EXPECT_EQ(f.invoice(whole).type, f.bank);
    rules.deletePayment(q);
    // part goes back to its earlier 20 paid and keeps Q-1 as its number.
    EXPECT_DOUBLE_EQ(f.paid(part), 20);
    EXPECT_EQ(f.invoice(part).number.toString(), "Q-1");
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
    EXPECT_EQ(f.count("O_APMAKS_DT"), 0);
    const QStringList notes = f.auditNotes();
    // Each deletion leaves one audit note starting with "D|".
    EXPECT_EQ(notes.filter(QRegularExpression("^D\\|")).size(), 2);
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 0);
}

TEST(OpenInvoices, ListedByOpenAmountWithParadSum)
{
    PaymentsFixture f;
    // A null paid amount lists the whole 25 as open.
    f.addInvoice(f.client, "01.01.2024", "EMPTY", 25, QVariant());
    f.addInvoice(f.client, "02.01.2024", "ZERO", 0, QVariant());
    f.addInvoice(f.client, "03.01.2024", "P004", 10, 9.996);
    f.addInvoice(f.client, "04.01.2024", "P005", 10, 9.995);
    f.addInvoice(f.client, "05.01.2024", "PAID", 10, 10.0);
    f.addInvoice(f.other, "06.01.2024", "OTHER", 10);
    To_apmaksDati dati(f.session);
    dati.LoadOpenInvoices(f.client, QString());
    QStringList numbers;
    QList<double> open;
    for (int row = 0; row < dati.qParads.recordCount(); ++row) {
        numbers << dati.qParads.value(row, dati.qParads.fieldIndex("NUMURS")).toString();
        open << dati.ParadSum(row);
    }
    // P004 has 0.004 open and is left out; P005 has 0.005 open and is kept. The fully paid invoice
    // and the other client's invoice are left out. The remaining three come oldest first.
    EXPECT_EQ(numbers, QStringList({"EMPTY", "ZERO", "P005"}));
    ASSERT_EQ(open.size(), 3);
    EXPECT_DOUBLE_EQ(open[0], 25);
    EXPECT_DOUBLE_EQ(open[1], 0);

    // Only the window's own orders are used; any other text falls back to oldest first.
    dati.LoadOpenInvoices(f.client, " O_PAVOUT_HD.NUMURS ");
    EXPECT_EQ(dati.qParads.value(0, dati.qParads.fieldIndex("NUMURS")).toString(), "EMPTY");
    EXPECT_FALSE(payments::openInvoicesSortOrders().allows("1; DROP TABLE O_APMAKS_HD"));
    // "NUMURS DESC" is not an allowed order, so the query's tail matches the default one.
    EXPECT_EQ(payments::openInvoicesSql("NUMURS DESC").text().right(40),
              payments::openInvoicesSql(QString()).text().right(40));
}

TEST(PaymentDistribution, SpendsTheRemainderAndNotesItWithTheUsersSeparator)
{
    PaymentsFixture f;
    // Saves the default locale for the end; the Latvian locale makes the audit notes use a decimal
    // comma.
    const QLocale former;
    QLocale::setDefault(QLocale(QLocale::Latvian, QLocale::Latvia));
    f.addInvoice(f.client, "01.01.2024", "OLD", 40);
    PaymentRules rules(f.session);
    const int p = rules.saveNewPayment(payment(f, 100, "P-1"), Way::Automatic);
    ASSERT_DOUBLE_EQ(f.header(p).remainder, 60);

    // No open invoice: nothing changes, the audit record is still written.
    EXPECT_DOUBLE_EQ(rules.distributeRemainder(p, std::nullopt), 60);
    EXPECT_DOUBLE_EQ(f.header(p).summa, 40);
    EXPECT_EQ(f.auditNotes().last(), "PARP|P-1|SakumaPārpal=60,00 BeiguPārpalik=60,00");

    const int inv = f.addInvoice(f.client, "01.05.2024", "NEW", 25);
    // 60 - 25 leaves 35; summa rises from 40 to 65.
    EXPECT_DOUBLE_EQ(rules.distributeRemainder(p, std::nullopt), 35);
    EXPECT_DOUBLE_EQ(f.paid(inv), 25);
    EXPECT_DOUBLE_EQ(f.header(p).summa, 65);
    EXPECT_DOUBLE_EQ(f.header(p).remainder, 35);
    EXPECT_EQ(f.auditNotes().last(), "PARP|P-1|SakumaPārpal=60,00 BeiguPārpalik=35,00");

    // The selected way pays only invoices of the payment's own client.
    const int mine = f.addInvoice(f.client, "02.05.2024", "MINE", 10);
    const int theirs = f.addInvoice(f.other, "02.05.2024", "THEIRS", 10);
    // theirs belongs to another client and is skipped; mine takes 10, so 35 - 10 = 25.
    EXPECT_DOUBLE_EQ(
            rules.distributeRemainder(p, QList<OpenInvoice>{{theirs, f.other}, {mine, f.client}}),
            25);
    EXPECT_DOUBLE_EQ(f.paid(mine), 10);
    EXPECT_DOUBLE_EQ(f.paid(theirs), 0);
    EXPECT_EQ(f.brokenInvariants(), "");
    QLocale::setDefault(former);
}

TEST(PaymentDistribution, LockedDayDoesNotStopIt)
{
    PaymentsFixture f;
    PaymentRules rules(f.session);
    // An advance keeps all 50 as remainder; the lock then covers the payment's own date.
    const int p = rules.saveNewPayment(payment(f, 50), Way::Advance);
    f.lockDay("10.04.2024");
    const int inv = f.addInvoice(f.client, "01.05.2024", "NEW", 20);
    // The locked day does not stop distribution: 50 - 20 = 30.
    EXPECT_DOUBLE_EQ(rules.distributeRemainder(p, std::nullopt), 30);
    EXPECT_DOUBLE_EQ(f.paid(inv), 20);
}

TEST(payInvoice, PartExcessAndRounding)
{
    struct Case
    {
        // amount is what is paid against an invoice with 100 open; the other three are the
        // expected header summa, header remainder and invoice paid.
        double amount;
        double summa;
        double remainder;
        double paid;
    };
    // 150 splits into 100 paid and 50 remainder. 100.004 rounds to the cent, giving 100 with no
    // remainder, and -10 books as -10.
    const Case cases[] = {
            {100, 100, 0, 100},
            {150, 100, 50, 100},
            {100.004, 100, 0, 100},
            {40, 40, 0, 40},
            {-10, -10, 0, -10},
    };
    for (const Case &c : cases) {
        PaymentsFixture f;
        const int inv = f.addInvoice(f.client, "01.02.2024", "R-1", 100);
        PaymentRules rules(f.session);
        // A 25-character number with no client: the header must take the invoice's client.
        PaymentInput p = payment(f, c.amount, QString(25, QChar('N')));
        p.client = 0;
        ASSERT_EQ(rules.payInvoice(inv, p), PaymentRules::PayResult::Paid);
        // payInvoice returns only a result, so the new header is found as the highest ISN.
        const int h = f.scalar("SELECT MAX(ISN) FROM O_APMAKS_HD").toInt();
        EXPECT_DOUBLE_EQ(f.header(h).summa, c.summa) << c.amount;
        EXPECT_DOUBLE_EQ(f.header(h).remainder, c.remainder) << c.amount;
        EXPECT_DOUBLE_EQ(f.paid(inv), c.paid) << c.amount;
        EXPECT_EQ(f.header(h).client, f.client);
        // The header keeps 20 characters, the invoice the whole number.
        EXPECT_EQ(f.scalar("SELECT NUMURS FROM O_APMAKS_HD").toString().size(), 20);
        EXPECT_EQ(f.invoice(inv).number.toString().size(), 25);
        EXPECT_EQ(f.brokenInvariants(), "");
    }
}

TEST(payInvoice, AlreadyPaidInvoiceIsRefusedFromItsFreshRow)
{
    PaymentsFixture f;
    // 10 - 9.993 leaves 0.007 open. The fresh row counts as already paid, and no header is
    // written.
    const int inv = f.addInvoice(f.client, "01.02.2024", "R-1", 10, 9.993);
    PaymentRules rules(f.session);
    EXPECT_EQ(rules.payInvoice(inv, payment(f, 5)), PaymentRules::PayResult::AlreadyPaid);
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
}

// The pay dialog does not open on an invoice that is gone or has less than a cent open.
TEST(payInvoice, DialogOpensOnlyOnAStoredInvoiceWithACentOpen)
{
    PaymentsFixture f;
    const struct
    {
        double total, paid;
        bool refused;
    } cases[] = {
            {10, 10, true},
            {10, 9.991, true},
            {10, 9.98, false},
            {10, 0, false},
            {10, 12, true},
    };
    PaymentRules rules(f.session);
    for (const auto &c : cases) {
        const int inv = f.addInvoice(f.client, "01.02.2024", "R-1", c.total, c.paid);
        const auto refusal = rules.checkInvoiceToPay(inv);
        EXPECT_EQ(refusal ? refusal->message : QString(),
                  c.refused ? QStringLiteral("Rēķins jau ir apmaksāts !!!") : QString())
                << c.total << " " << c.paid;
        // This refusal never names a control to focus.
        EXPECT_EQ(refusal ? refusal->field : QString(), QString());
    }
    // An id 1000 past a real invoice has no row, and it gets the same refusal as a paid invoice.
    EXPECT_EQ(rules.checkInvoiceToPay(f.addInvoice(f.client, "01.02.2024", "R-2", 10, 0) + 1000),
              payments::invoicePaidRefusal());
}

TEST(PaymentOrders, OnlyTheWindowsOwnOrdersBecomeSql)
{
    payments::PaymentFilter filter;
    filter.number = "A'1";
    // The number is bound as the value NRPAVADZ instead of being put into the text. The order text
    // with a second statement is not allowed, so the query ends with the default order by date
    // descending.
    const auto q = payments::paymentListQuery(filter, "N_KLIENTS.GNOS; DELETE");
    EXPECT_FALSE(q.sql.text().contains("A'1"));
    EXPECT_FALSE(q.sql.text().contains("DELETE"));
    EXPECT_TRUE(q.sql.text().endsWith(" ORDER BY O_APMAKS_HD.DATUMS DESCENDING"));
    EXPECT_EQ(q.values.value("NRPAVADZ").toString(), "A'1");
    const core::SortOrders &orders = payments::paymentSortOrders();
    // Every column click must produce an order text that the whitelist itself accepts.
    for (const char *field : {"KOPA", "KLIENTS", "DATUMS", "ISN", "NUMURS", "PARPALIKUMS", "SUMMA"})
        EXPECT_TRUE(orders.allows(orders.click(field).value().order.text())) << field;
    EXPECT_EQ(orders.click("KOPA")->order, "O_APMAKS_HD.SUMMA");
    EXPECT_TRUE(orders.allows(payments::paymentOrderByKey().text()));
}

TEST(PaymentChecks, LessThanACentIsNoPayment)
{
    PaymentsFixture f;
    PaymentRules rules(f.session);
    // The cut-off is half a cent: 0.005 is a payment and 0.0049 is not. The smallest positive
    // double is refused too, and -0.01 passes by its size.
    const std::pair<double, bool> cases[] = {
            {0.001, false},
            {4.9e-324, false},
            {-0.004, false},
            {0.0049, false},
            {0.005, true},
            {0.01, true},
            {-0.01, true},
    };
    for (auto [amount, isPayment] : cases) {
        const auto refusal = rules.check(payment(f, amount), true);
        EXPECT_EQ(refusal ? refusal->message : QString(),
                  isPayment ? QString() : QStringLiteral("Nav ievadīta apmaksas summa !!!"))
                << amount;
    }
    // The writers refuse it whatever the window checked.
    EXPECT_THROW(rules.saveNewPayment(payment(f, 0.001), Way::Advance), platform::Error);
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);
}

// What a payment's change leaves to the shared transaction when it goes no further: a cancelled or
// failed distribution drops only what is not committed yet and keeps the transaction; a failed
// save or delete drops the transaction's other uncommitted work too and starts it afresh.
TEST(PaymentSave, ARefusedChangeRollsTheSharedTransactionBack)
{
    PaymentsFixture f;
    const int invoice = f.addInvoice(f.client, "01.02.2024", "R-1", 10);
    PaymentRules rules(f.session);
    // Makes an uncommitted change on the shared transaction and returns how many rows show it, 1.
    const auto otherWork = [&] {
        f.exec("UPDATE O_PAVOUT_HD SET NUMURS='Y' WHERE ISN=:I", {{"I", invoice}});
        return f.count("O_PAVOUT_HD", "NUMURS='Y'");
    };

    // What the window reads stays open after a rollback retaining, and ends with a full one.
    fb::Query read(f.tran(), fb::Sql("SELECT NUMURS FROM O_PAVOUT_HD"));

    ASSERT_EQ(otherWork(), 1);
    read.open();
    // Rolling back while retaining drops the change but keeps the transaction and the open cursor
    // usable.
    rules.rollBackUncommitted();
    EXPECT_TRUE(f.tran().active());
    EXPECT_EQ(f.count("O_PAVOUT_HD", "NUMURS='Y'"), 0);
    EXPECT_NO_THROW(read.field(0));

    ASSERT_EQ(otherWork(), 1);
    PaymentInput refused = payment(f, 10);
    refused.type = f.bank + 1000; // no such type: the insert fails
    EXPECT_THROW(rules.saveNewPayment(refused, Way::Automatic), platform::Error);
    // The save undid itself only.
    EXPECT_EQ(f.count("O_PAVOUT_HD", "NUMURS='Y'"), 1);
    read.open();
    // A full rollback closes the open cursor, so reading it throws DbError. It drops the other
    // change as well, and leaves the transaction active again.
    rules.rollBackEntirely();
    EXPECT_THROW(read.field(0), fb::DbError);
    EXPECT_TRUE(f.tran().active());
    EXPECT_EQ(f.count("O_PAVOUT_HD", "NUMURS='Y'"), 0);
    EXPECT_EQ(f.count("O_APMAKS_HD"), 0);

    // The transaction goes on: the next save is written.
    EXPECT_GT(rules.saveNewPayment(payment(f, 10), Way::Automatic), 0);
    EXPECT_DOUBLE_EQ(f.paid(invoice), 10);
}
