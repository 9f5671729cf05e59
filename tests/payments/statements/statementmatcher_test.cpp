/*
 * Tests StatementMatcher on a database filled by StatementFixture. It checks which clients a bank
 * line names (by account, registration number, VAT code or name), which open invoices the line
 * pays (by the numbers in its purpose, else by its amount), and when the office is asked instead.
 * MatcherFixture::match runs the matcher over copies of the lines, records every PickRequest and
 * answers each with one fixed PickAnswer. It then gives each line as "client keys / invoice keys".
 * Keys are written with a '|' after each, so an empty side means nothing was found.
 */
#include "payments/statements/statementmatcher.h"
#include "payments/statements/statementreaders.h"

#include "tests/payments/statements/statementfixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace payments::statements;

namespace {

struct MatcherFixture : StatementFixture
{
    // A line holding only the fields the matcher is given here; its date and number stay default.
    static StatementLine line(const QString &konts,
                              const QString &regnr = {},
                              const QString &klients = {},
                              const QString &pamats = {},
                              double summa = 0)
    {
        StatementLine l;
        l.konts = konts;
        l.regnr = regnr;
        l.klients = klients;
        l.pamats = pamats;
        l.summa = summa;
        return l;
    }

    // The matcher's findings for each line, "clients / invoices", with the dialog recorded.
    QStringList
    match(std::vector<StatementLine> lines, bool skipAccounts = false, PickAnswer answer = {})
    {
        // The lines are taken by value, so each call starts from unmatched lines, and the matcher
        // writes isKlientLine and isRekini into them. Requests pile up in asked across calls until
        // a test clears it. Every request gets the same answer, and the default answer leaves a
        // line as "| / ".
        StatementMatcher matcher(session);
        matcher.match(lines, skipAccounts, [&](const PickRequest &request) {
            asked.push_back(request);
            return answer;
        });
        QStringList out;
        for (const StatementLine &l : lines)
            out << l.isKlientLine + QStringLiteral(" / ") + l.isRekini;
        return out;
    }

    // keys({5, 7}) gives "5|7|" and an empty list gives an empty string, the form the matcher
    // writes.
    static QString keys(std::initializer_list<int> list)
    {
        QString s;
        for (int k : list)
            s += QString::number(k) + QLatin1Char('|');
        return s;
    }

    std::vector<PickRequest> asked;
};

} // namespace

// All cases go through one match call, one line each, and are read back in the same order. The
// account cases cut the line's account: the stored "0000111122" is found in "LV33BANK0000111122"
// from its 9th character on, and likewise from the 10th and 11th.
TEST(StatementMatcher, ClientSteps)
{
    MatcherFixture db;
    // Sixty copies of one non-ASCII letter; the line adds three more, and the client must still be
    // found by the first 60.
    const QString name60(60, QChar(0x0101)); // ā
    const int whole = db.client({{"GNOS", "Whole"}, {"BANKAS_KONTS", "LV80BANK0000435195001"}});
    // Extra accounts are stored one per line; the second is in lower case while the line writes it
    // in capitals.
    const int extra = db.client({{"GNOS", "Extra"}, {"PAPILDKONTI", "LV11OTHER\nlv22papild0001"}});
    const int from9 = db.client({{"GNOS", "From9"}, {"BANKAS_KONTS", "0000111122"}});
    const int from10 = db.client({{"GNOS", "From10"}, {"BANKAS_KONTS", "0000222233"}});
    const int from11 = db.client({{"GNOS", "From11"}, {"BANKAS_KONTS", "0000333344"}});
    // The line writes only the part of this Estonian account after "EE38".
    const int estonian = db.client({{"GNOS", "Est"}, {"BANKAS_KONTS", "EE382200221020145685"}});
    const int regnr = db.client({{"GNOS", "Reg"}, {"REGNR", "40003074764"}});
    // Stored without a prefix while the line writes LV before it; the next client is the other way
    // round.
    const int noPrefix = db.client({{"GNOS", "NoPrefix"}, {"REGNR", "40003074765"}});
    const int lvPrefix = db.client({{"GNOS", "LvPrefix"}, {"REGNR", "LV50003074766"}});
    // The line's nine characters sit inside the stored number with a digit on each side.
    const int nine = db.client({{"GNOS", "Nine"}, {"REGNR", "15000307470"}});
    const int vat = db.client({{"GNOS", "Vat"}, {"PVNKODS", "LV60003074767"}});
    const int named = db.client({{"GNOS", "SIA Ābele"}});
    const int longName = db.client({{"GNOS", name60}});
    // Two clients hold one account, one as an extra account and one as the main account; both are
    // reported, in key order.
    const int shared1 = db.client({{"GNOS", "Shared B"}, {"PAPILDKONTI", "LV99SHARED"}});
    const int shared2 = db.client({{"GNOS", "Shared A"}, {"BANKAS_KONTS", "LV99SHARED"}});

    using F = MatcherFixture;
    struct Case
    {
        const char *name;
        StatementLine line;
        QString expected;
    };
    const Case cases[] = {
            {"whole account", F::line("LV80BANK0000435195001"), F::keys({whole})},
            {"extra accounts, any case", F::line("LV22PAPILD0001"), F::keys({extra})},
            {"from the 9th character", F::line("LV33BANK0000111122"), F::keys({from9})},
            {"from the 10th", F::line("LV44BANKX0000222233"), F::keys({from10})},
            {"from the 11th", F::line("LV55BANKXY0000333344"), F::keys({from11})},
            {"EE", F::line("2200221020145685"), F::keys({estonian})},
            {"registration number", F::line({}, "40003074764"), F::keys({regnr})},
            {"without its first two", F::line({}, "LV40003074765"), F::keys({noPrefix})},
            {"LV before it", F::line({}, "50003074766"), F::keys({lvPrefix})},
            {"9 characters and a digit each side", F::line({}, "500030747"), F::keys({nine})},
            {"VAT code", F::line({}, "LV60003074767"), F::keys({vat})},
            {"name, blanks after it", F::line({}, {}, "SIA Ābele  "), F::keys({named})},
            {"name in another case", F::line({}, {}, "SIA ĀBELE"), QString()},
            {"60 characters of the name", F::line({}, {}, name60 + "XYZ"), F::keys({longName})},
            {"account before name",
             F::line("LV80BANK0000435195001", {}, "SIA Ābele"),
             F::keys({whole})},
            {"two share an account", F::line("LV99SHARED"), F::keys({shared1, shared2})},
            {"nothing", F::line({}), QString()},
    };
    std::vector<StatementLine> lines;
    for (const Case &c : cases)
        lines.push_back(c.line);
    // None of these clients has an invoice, so no line can reach the dialog.
    const QStringList found = db.match(lines);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(found[int(i)], cases[i].expected + " / ") << cases[i].name;
    EXPECT_TRUE(db.asked.empty()) << "no client has an open invoice";

    // Without the account steps only the registration number, VAT code or name finds one.
    EXPECT_EQ(db.match({F::line("LV80BANK0000435195001", {}, "SIA Ābele")}, true),
              QStringList{F::keys({named}) + " / "});
}

// The look-ups in memory give what the database's own conditions give.
TEST(StatementMatcher, SameAsTheDatabaseConditions)
{
    MatcherFixture db;
    // Each name is also stored as the client's extra accounts, so the same probes serve both
    // look-ups; the names differ only in case or blanks, and one is empty.
    for (const char *name : {"Ābele", "ābele", "Ābele ", " Ābele", "Bērziņš", "BĒRZIŅŠ", ""})
        db.client({{"GNOS", QString::fromUtf8(name)}, {"PAPILDKONTI", QString::fromUtf8(name)}});
    // An EE account with a blank after it, for the EE step.
    db.client({{"GNOS", "x"}, {"BANKAS_KONTS", "EEabc "}});
    for (const char *probe :
         {"Ābele", "ābele", "Ābele   ", "ĀBELE", "bērziņš", "Bērziņš", "abc", "ABC", " "}) {
        const QString text = QString::fromUtf8(probe);
        // Runs the condition with :V bound to the probe and writes the keys in ISN order with a
        // '|' after each, the same form match gives.
        auto sql = [&](const QString &where) {
            QString keys;
            fb::Query q(db.tran(),
                        fb::Sql("SELECT ISN FROM N_KLIENTS WHERE ") + where
                                + QStringLiteral(" ORDER BY ISN"));
            q.setParams({{QStringLiteral("V"), text}});
            for (const fb::Query &row : q.rows())
                keys += row.field(0).asString() + QLatin1Char('|');
            return keys;
        };
        QString byAccount = sql(QStringLiteral("(BANKAS_KONTS=:V OR PAPILDKONTI CONTAINING :V)"));
        // When the account condition finds nothing, or its first key is 0, the expected keys come
        // from the EE condition instead.
        if (byAccount.isEmpty() || byAccount.startsWith(QStringLiteral("0|")))
            byAccount = sql(QStringLiteral("BANKAS_KONTS CONTAINING :V AND BANKAS_KONTS "
                                           "STARTING WITH 'EE'"));
        // As the line's account the probe must give what the SQL gives; as its name, what GNOS=:V
        // gives, blanks and case as written.
        EXPECT_EQ(db.match({MatcherFixture::line(text)})[0], byAccount + " / ") << probe;
        EXPECT_EQ(db.match({MatcherFixture::line({}, {}, text)})[0],
                  sql(QStringLiteral("GNOS=:V")) + " / ")
                << probe;
    }
}

TEST(StatementMatcher, InvoicesAndTheDialog)
{
    MatcherFixture db;
    const int a = db.client({{"GNOS", "A"}, {"BANKAS_KONTS", "LV01A"}});
    // A's RK58 is dated 2024-02-01 and is the newest of A's three open invoices.
    const int rk57 = db.invoice(a, "RK57", 121.00);
    const int rk58 = db.invoice(a, "RK58", 50.50, 0, "2024-02-01");
    db.invoice(a, "RK.9", 10.00);
    const int b = db.client({{"GNOS", "B"}, {"BANKAS_KONTS", "LV02B"}});
    const int b1 = db.invoice(b, "B1", 99.00);
    // B2 is fully paid, so only B1 is open for 99.00.
    db.invoice(b, "B2", 99.00, 99.00); // paid
    const int c = db.client({{"GNOS", "C"}, {"BANKAS_KONTS", "LV03C"}});
    // C has two open invoices of the same 40.00.
    db.invoice(c, "C1", 40.00);
    db.invoice(c, "C2", 40.00);
    // Each pair of clients shares an extra account, and only one client of each pair has an
    // invoice.
    const int none = db.client({{"GNOS", "0 none"}, {"PAPILDKONTI", "LV04SHARED"}});
    const int d = db.client({{"GNOS", "D"}, {"PAPILDKONTI", "LV04SHARED"}});
    const int d1 = db.invoice(d, "D1", 5.00);
    const int e = db.client({{"GNOS", "E"}, {"PAPILDKONTI", "LV05SHARED"}});
    const int e1 = db.invoice(e, "E1", 7.00);
    const int f = db.client({{"GNOS", "F"}, {"PAPILDKONTI", "LV05SHARED"}});

    using F = MatcherFixture;
    // These lines settle without the dialog: two numbers whose totals make the amount (121.00 +
    // 50.50 = 171.50); RK58 written twice and listed twice; no number but an amount only B1 has;
    // and a shared account whose purpose names D1.
    const QStringList found = db.match({
            F::line("LV01A", {}, {}, "Rēķins RK57, RK58", 171.50),
            F::line("LV01A", {}, {}, "RK58 RK58", 50.50),
            F::line("LV02B", {}, {}, "par pakalpojumiem", 99.00),
            F::line("LV04SHARED", {}, {}, "D1", 5.00),
    });
    EXPECT_EQ(found,
              (QStringList{F::keys({a}) + " / " + F::keys({rk57, rk58}),
                           F::keys({a}) + " / " + F::keys({rk58, rk58}),
                           F::keys({b}) + " / " + F::keys({b1}),
                           F::keys({none, d}) + " / " + F::keys({d1})}))
            << "the first of two by name has no open invoice: no dialog";
    EXPECT_TRUE(db.asked.empty());

    // Unclear: a number not found by number, two by amount, two clients.
    const QStringList picked = db.match({F::line("LV01A", {}, {}, "RK.9", 11.00),
                                         F::line("LV03C", {}, {}, "", 40.00),
                                         F::line("LV05SHARED", {}, {}, "E1", 7.00)},
                                        false,
                                        PickAnswer{e, F::keys({e1})});
    // One request per unclear line, in line order.
    ASSERT_EQ(db.asked.size(), 3u);
    EXPECT_EQ(db.asked[0].client, a);
    // RK.9 is cut at its point, so no number matches, and 11.00 pays no invoice; all three of A's
    // open invoices are offered.
    ASSERT_EQ(db.asked[0].invoices.size(), 3u);
    EXPECT_EQ(db.asked[0].invoices[0].isn, rk58) << "newest first";
    EXPECT_EQ(db.asked[0].pamats, QStringLiteral("RK.9"));
    // Both of C's invoices pay 40.00, so the office chooses.
    EXPECT_EQ(db.asked[1].client, c);
    // Two clients share the account, and both are offered as candidates.
    EXPECT_EQ(db.asked[2].candidates, (QList<int>{e, f}));
    // Every line takes the answer's client and invoices, even the line whose account named A.
    for (const QString &line : picked)
        EXPECT_EQ(line, F::keys({e}) + " / " + F::keys({e1})) << "the dialog's answer holds";

    // Closed without a client or invoices.
    EXPECT_EQ(db.match({F::line("LV05SHARED", {}, {}, "E1", 7.00)}),
              QStringList{QStringLiteral("| / ")});
}

// The purpose is cut at blanks, points, commas and semicolons; a piece is trimmed of control
// characters and read up to its fifteenth character.
TEST(StatementMatcher, InvoiceNumbersInThePurpose)
{
    MatcherFixture db;
    const int a = db.client({{"GNOS", "A"}, {"BANKAS_KONTS", "LV01A"}});
    const int rk57 = db.invoice(a, "RK57", 10.00);
    const int rk58 = db.invoice(a, "RK58", 20.00);
    // A fifteen-character number, which one purpose writes with two more characters after it.
    const int long15 = db.invoice(a, "ABCDEFGHIJKLMNO", 30.00);
    const struct
    {
        const char *pamats;
        QString found;
    } cases[] = {
            {"RK57", MatcherFixture::keys({rk57})},
            {"Rēķins RK57;RK58.", MatcherFixture::keys({rk57, rk58})},
            {"\tRK58\r ,, RK57", MatcherFixture::keys({rk58, rk57})},
            {"ABCDEFGHIJKLMNOPQ apmaksa", MatcherFixture::keys({long15})},
            {"rk57 RK5 RK577", QString()},
    };
    // The last case finds nothing: rk57 differs in case, and neither RK5 nor RK577 is the whole
    // number of an invoice.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pamats);
        // 1.00 pays no invoice by amount: only the numbers find them; with none the dialog asks
        // and is closed without a choice.
        const QString pamats = QString::fromUtf8(c.pamats);
        EXPECT_EQ(db.match({MatcherFixture::line("LV01A", {}, {}, pamats, 1.00)}),
                  QStringList{c.found.isEmpty() ? QStringLiteral("| / ")
                                                : MatcherFixture::keys({a}) + " / " + c.found});
    }
}

// Invoices are looked at in key order whatever order the table keeps them in: a number used
// twice names neither (not even by the amount one of them has), and the dialog lists the
// invoices of one day oldest first.
TEST(StatementMatcher, InvoicesInKeyOrder)
{
    MatcherFixture db;
    const int a = db.client({{"GNOS", "A"}, {"BANKAS_KONTS", "LV01A"}});
    // Invoice 900000 is inserted directly with a key above any the fixture gives, before the
    // fixture's DUP, so insertion order and key order differ.
    db.exec(fb::Sql("INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, DATUMS, NUMURS) "
                    "VALUES (900000, :K, DATE '2024-01-10', 'DUP')"),
            {{QStringLiteral("K"), a}});
    db.exec(fb::Sql("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS) "
                    "VALUES (900000, :P, 30, 1)"),
            {{QStringLiteral("P"), db.product}});
    // Both DUP invoices are dated 2024-01-10, so only their keys can order them.
    const int older = db.invoice(a, "DUP", 20.00);
    ASSERT_LT(older, 900000);
    db.client({{"GNOS", "A"}}); // a second "A": a line paid by "A" is unclear

    using F = MatcherFixture;
    // DUP is held twice and 20.00 matches only the older invoice, yet neither is chosen: the
    // dialog is asked, and its default answer leaves the line as "| / ".
    EXPECT_EQ(db.match({F::line("LV01A", {}, {}, "DUP", 20.00)}), QStringList{"| / "});
    // Two clients are named A, so the office is asked again, over the first A's invoices.
    db.match({F::line({}, {}, "A", "nav", 1.00)});
    // One request from each call, since asked is not cleared between them.
    ASSERT_EQ(db.asked.size(), 2u);
    for (const PickRequest &asked : db.asked) {
        // Both requests list the two invoices of one day with the lower key first.
        ASSERT_EQ(asked.invoices.size(), 2u);
        EXPECT_EQ(asked.invoices[0].isn, older);
        EXPECT_EQ(asked.invoices[1].isn, 900000);
    }
}

// A number old data holds on two invoices of the payer (a hand-typed one and the journal's) pays
// neither of them unasked: the office chooses in the dialog. Another client's invoice of that
// number is no second one.
TEST(StatementMatcher, ANumberHeldTwiceIsLeftForTheOffice)
{
    MatcherFixture db;
    const int a = db.client({{"GNOS", "A"}, {"BANKAS_KONTS", "LV01A"}});
    // A holds 41 twice: a hand-typed invoice with total 0 and the journal's with 121.00; B holds
    // its own 41.
    db.invoice(a, "41", 0.00); // typed by hand, nothing on it
    const int journal41 = db.invoice(a, "41", 121.00);
    const int a42 = db.invoice(a, "42", 10.00);
    const int b = db.client({{"GNOS", "B"}, {"BANKAS_KONTS", "LV02B"}});
    const int b41 = db.invoice(b, "41", 121.00);

    using F = MatcherFixture;
    const struct
    {
        const char *konts, *pamats;
        QString found;
        bool asked;
    } cases[] = {
            {"LV01A", "Rēķins 41", F::keys({a}) + " / " + F::keys({journal41}), true},
            {"LV01A", "Rēķins 41, 42", F::keys({a}) + " / " + F::keys({journal41}), true},
            {"LV01A", "Rēķins 42", F::keys({a}) + " / " + F::keys({a42}), false},
            {"LV02B", "Rēķins 41", F::keys({b}) + " / " + F::keys({b41}), false},
    };
    // Every line pays 121.00. Where A's 41 is named, the office is asked and its answer gives
    // journal41 alone, even when the purpose also names 42. The number 42 alone and B's own 41 are
    // each found without asking.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pamats);
        // Cleared so each case counts only its own requests.
        db.asked.clear();
        // The office picks the journal's 41 whenever it is asked.
        EXPECT_EQ(db.match({F::line(c.konts, {}, {}, QString::fromUtf8(c.pamats), 121.00)},
                           false,
                           PickAnswer{a, F::keys({journal41})}),
                  QStringList{c.found});
        EXPECT_EQ(db.asked.size(), c.asked ? 1u : 0u);
    }
}

// A credit batch of two payers: each is read as its own payment and matched to its own client;
// an entry of one transaction keeps the entry's amount, not its detail's other currency.
TEST(StatementMatcher, CreditBatchOfTwoPayers)
{
    MatcherFixture db;
    const int alfa = db.client({{"GNOS", "SIA Alfa"}, {"BANKAS_KONTS", "LV01ALFA"}});
    const int rk57 = db.invoice(alfa, "RK57", 121.00);
    const int beta = db.client({{"GNOS", "Beta"}, {"BANKAS_KONTS", "LV02BETA"}});
    const int rk58 = db.invoice(beta, "RK58", 50.50);
    // B1 is dated 2024-02-01, so Beta has two open invoices of different amounts.
    const int b1 = db.invoice(beta, "B1", 99.00, 0, "2024-02-01");

    QFile file(QStringLiteral(CORVANTIS_SOURCE_DIR
                              "/tests/data/bank-statements/camt053-credit-batch.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as incoming payments, with no file name.
    std::vector<StatementLine> lines = readCamt(file.readAll(), Direction::Incoming, QString());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].summa, 121.00);
    EXPECT_EQ(lines[1].summa, 50.50) << "the transaction amount, not the instructed one";
    EXPECT_EQ(lines[2].summa, 99.00);
    EXPECT_EQ(lines[0].klients, QStringLiteral("SIA Alfa"));
    EXPECT_EQ(lines[1].klients, QStringLiteral("Beta"));
    EXPECT_EQ(lines[1].numurs, QStringLiteral("BATCH-0001"));
    EXPECT_EQ(lines[2].datums, QDate(2024, 3, 6));

    using F = MatcherFixture;
    // Each line reaches its own client and invoice without the dialog.
    EXPECT_EQ(db.match(lines),
              (QStringList{F::keys({alfa}) + " / " + F::keys({rk57}),
                           F::keys({beta}) + " / " + F::keys({rk58}),
                           F::keys({beta}) + " / " + F::keys({b1})}));
    EXPECT_TRUE(db.asked.empty());
}
