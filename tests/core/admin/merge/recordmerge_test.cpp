/*
 * Exercises the merge functions directly on a MergeFixture session, with no window. mergeClients,
 * MergeGoods and mergeBanks move every reference from a source key to a target key, optionally
 * delete the source, and return a MergeReport that mergeReportText turns into the window's
 * message. Each test takes a fresh fixture, snapshots reference counts, runs a merge, and compares
 * counts, surviving rows and the O_OPERACIJAS audit record; some reads go through another
 * connection to show the work is committed. checkMerge answers before any write, and each merge
 * function throws platform::Error with the same message on keys it refuses.
 */
#include "core/admin/merge/recordmerge.h"
#include "platform/error.h"
#include "tests/core/admin/merge/mergefixture.h"
#include "tests/support/sqltestdoor.h"

#include <gtest/gtest.h>

namespace {

using core::MergeKind;

// One string over all invoice headers, each key with its two sums. Comparing it before and after
// shows that a merge rewrites no invoice amount.
const fb::Sql invoiceTotals
        = fb::Sql("SELECT LIST(ISN || '=' || KOPSUMMA || '/' || PVNSUMMA, ' ') FROM O_PAVOUT_HD");

} // namespace

TEST(RecordMerge, ClientMergeWithDeleteMovesEveryReferenceAndDeletesTheClient)
{
    MergeFixture f;
    // Every day before today is locked: the merge moves the old rows all the same.
    f.exec(fb::Sql("UPDATE OR INSERT INTO N_ISI (ISN, BLOKDIENAS) VALUES (10, 1) MATCHING (ISN)"));
    f.tran().commitRetaining();
    const QStringList from = f.clientRefs(f.ClientFrom);
    const QStringList to = f.clientRefs(f.ClientTo);
    // Precondition: every reference of the source is present, so zero counts afterwards prove that
    // each one moved.
    for (const QString &r : from)
        ASSERT_GT(f.countOf(r), 0) << r.toStdString();
    const QVariant totals = f.scalar(invoiceTotals);

    core::mergeClients(f.session, f.ClientFrom, f.ClientTo, true);

    EXPECT_EQ(f.clientRefs(f.ClientFrom), f.withCount(from, 0));
    // Both had a price of each service: the target's own stay, the source's are left out.
    QStringList moved = f.summed(from, to);
    moved[3] = to[3];
    EXPECT_EQ(f.clientRefs(f.ClientTo), moved);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=12")), 0);
    EXPECT_EQ(f.scalar(invoiceTotals), totals);
    // The record carries the kind, the table, both keys and the delete box as DZĒST, written -1
    // for true and 0 for false (compare the services merge below), followed by today's date.
    EXPECT_EQ(f.mergeAudit(),
              QStringList{QStringLiteral("KLIENT.APV||N_KLIENTS|0|ISKLIENTNO=12 ISKLIENTUZ=15 "
                                         "DZĒST=-1|")
                          + f.today()});
    // Committed: another workstation sees it.
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM O_ZURNALS WHERE ISKLIENTS=15")).toInt(),
              f.countOf(f.summed(from, to)[2]));
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM O_OPERACIJAS")).toInt(), 1);
}

TEST(RecordMerge, ServiceMergeWithoutDeleteLeavesTheServiceWithNothing)
{
    MergeFixture f;
    const QStringList from = f.serviceRefs(f.ServiceFrom);
    const QStringList to = f.serviceRefs(f.ServiceTo);
    const QVariant totals = f.scalar(invoiceTotals);

    core::MergeGoods(f.session, f.ServiceFrom, f.ServiceTo, false);

    // Without the delete box, the source service loses every reference but its row stays.
    EXPECT_EQ(f.serviceRefs(f.ServiceFrom), f.withCount(from, 0));
    QStringList moved = f.summed(from, to);
    moved[2] = to[2]; // the target's own special prices, the source's left out
    EXPECT_EQ(f.serviceRefs(f.ServiceTo), moved);
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE"), QStringLiteral("ISN=21")), 1);
    EXPECT_EQ(f.scalar(invoiceTotals), totals);
    EXPECT_EQ(f.mergeAudit(),
              QStringList{QStringLiteral("PRC.APV.||N_PRECE|0|ISPRECENO=21 ISPRECEUZ=25 DZĒST=0|")
                          + f.today()});

    // With the delete box the emptied service goes as well.
    core::MergeGoods(f.session, f.ServiceFrom, f.ServiceTo, true);
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE"), QStringLiteral("ISN=21")), 0);
    EXPECT_EQ(f.mergeAudit().size(), 2);
}

TEST(RecordMerge, BankMergeMovesClientsBankAndLeavesTheirExtraAccounts)
{
    MergeFixture f;
    const fb::Sql accounts = fb::Sql("SELECT LIST(ISN || ':' || PAPILDKONTI, ' ') FROM "
                                     "N_KLIENTS");
    const QVariant before = f.scalar(accounts);

    core::mergeBanks(f.session, f.BankFrom, f.BankTo, true);

    // Every client on bank 31 moves; bank 35 ends with 2.
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISBANKA=31")), 0);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISBANKA=35")), 2);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN=31")), 0);
    // PAPILDKONTI entries begin with a bank key, as the accounts test shows, yet a bank merge
    // leaves every client's list as it was.
    EXPECT_EQ(f.scalar(accounts), before);
    EXPECT_EQ(f.mergeAudit(),
              QStringList{QStringLiteral("BANKU APV||N_BANKA|0|ISBANKANO=31 ISBANKAUZ=35 DZĒST=-1|")
                          + f.today()});
}

// Where both records had a special price for one pair, the target's own stays and the source's
// is left out; a price only the source had is carried. Clients and services alike; the report
// says so.
TEST(RecordMerge, TheTargetsOwnSpecialPriceStays)
{
    // One sorted string of all special prices as client/service=price, so one comparison shows
    // which pairs remain and the price each kept.
    const fb::Sql prices = fb::Sql("SELECT LIST(ISKLIENTS || '/' || ISPRECE || '=' || "
                                   "CAST(CENA AS INTEGER), ' ') FROM (SELECT * FROM O_SPECCENAS "
                                   "ORDER BY ISKLIENTS, ISPRECE, CENA)");
    struct Case
    {
        MergeKind kind;
        const char *setup;
        QString left;
    };
    // Client case, 12 into 15: after setup, 15/21 holds 50, 15/25 is gone and every other price is
    // 35. 12/21 clashes with 15/21, so the target's 50 stays and the source's price is left out.
    // 12/25 has no clash and is carried as 15/25=35, with 1 price left out. The goods case mirrors
    // this for 21 into 25: 12/21 clashes with 12/25=50, and 15/21 is carried as 15/25.
    const Case cases[] = {
            {MergeKind::Clients,
             "UPDATE O_SPECCENAS SET CENA=50 WHERE ISKLIENTS=15 AND ISPRECE=21; DELETE FROM "
             "O_SPECCENAS WHERE ISKLIENTS=15 AND ISPRECE=25",
             QStringLiteral("15/21=50 15/25=35")},
            {MergeKind::Goods,
             "UPDATE O_SPECCENAS SET CENA=50 WHERE ISKLIENTS=12 AND ISPRECE=25; DELETE FROM "
             "O_SPECCENAS WHERE ISKLIENTS=15 AND ISPRECE=25",
             QStringLiteral("12/25=50 15/25=35")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        MergeFixture f;
        // The setup pieces are run-time strings, so they go through fb::SqlTestDoor::of rather
        // than fb::Sql.
        for (const QString &sql : QString::fromUtf8(c.setup).split(QStringLiteral("; ")))
            f.exec(fb::SqlTestDoor::of(sql));
        // Every price but the marked 50 becomes 35, so the surviving price shows whose row stayed.
        f.exec(fb::Sql("UPDATE O_SPECCENAS SET CENA=35 WHERE CENA<>50"));
        f.tran().commitRetaining();
        const core::MergeReport report
                = c.kind == MergeKind::Clients
                          ? core::mergeClients(f.session, f.ClientFrom, f.ClientTo, true)
                          : core::MergeGoods(f.session, f.ServiceFrom, f.ServiceTo, true);
        EXPECT_EQ(f.scalar(prices).toString(), c.left);
        // pricesLeft counts the source prices not carried, and the report text states the same
        // number.
        EXPECT_EQ(report.pricesLeft, 1);
        EXPECT_TRUE(core::mergeReportText(report).contains(
                QStringLiteral("Nepārnestas speciālās cenas: 1")));
    }
}

// A client merged away gives the target its bank accounts, each once: its main one becomes the
// target's where that has none, else an extra one of its bank; its extra ones are added.
TEST(RecordMerge, TheTargetKeepsTheAccountsOfBoth)
{
    // Client 15's main account, its bank key (0 when NULL) and its extra accounts, in one string.
    const fb::Sql accounts = fb::Sql("SELECT COALESCE(BANKAS_KONTS, '') || ' ' || "
                                     "COALESCE(ISBANKA, 0) || ' ' || COALESCE(PAPILDKONTI, '') "
                                     "FROM N_KLIENTS WHERE ISN=15");
    struct Case
    {
        const char *what;
        QString targetMain;
        QString targetExtra;
        bool deleteSource;
        QString after;
        QStringList carried;
    };
    // Extra accounts are stored as |bank:account| entries. The source's main account sits on bank
    // 31, as the second case's result shows.
    const QString sourceExtra = QStringLiteral("|1:LV02|35:LV03|");
    // First case: the target keeps LV09 on bank 35, the source's main LV01 is appended as an extra
    // on its bank 31, and LV02 is appended. LV03 is already there and is not repeated, so the
    // report lists LV01 and LV02. Second case: the target had nothing, so LV01 and bank 31 become
    // its main and both extras follow. Without the delete box, nothing is carried.
    const Case cases[] = {
            {"the target has a main account",
             QStringLiteral("LV09"),
             QStringLiteral("|35:LV03|"),
             true,
             QStringLiteral("LV09 35 |35:LV03||31:LV01||1:LV02|"),
             {"LV01", "LV02"}},
            {"the target has none",
             QString(),
             QString(),
             true,
             QStringLiteral("LV01 31 |1:LV02||35:LV03|"),
             {"LV01", "LV02", "LV03"}},
            {"the target holds them all already",
             QStringLiteral("LV02"),
             QStringLiteral("|1:LV01||35:LV03|"),
             true,
             QStringLiteral("LV02 35 |1:LV01||35:LV03|"),
             {}},
            {"the source stays",
             QStringLiteral("LV09"),
             QString(),
             false,
             QStringLiteral("LV09 35 "),
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MergeFixture f;
        f.exec(fb::Sql("UPDATE N_KLIENTS SET BANKAS_KONTS='LV01', PAPILDKONTI=:P WHERE ISN=12"),
               {{QStringLiteral("P"), sourceExtra}});
        f.exec(fb::Sql("UPDATE N_KLIENTS SET BANKAS_KONTS=:M, PAPILDKONTI=:P WHERE ISN=15"),
               {{QStringLiteral("M"), c.targetMain}, {QStringLiteral("P"), c.targetExtra}});
        f.tran().commitRetaining();
        const core::MergeReport report
                = core::mergeClients(f.session, f.ClientFrom, f.ClientTo, c.deleteSource);
        EXPECT_EQ(f.scalar(accounts).toString(), c.after);
        EXPECT_EQ(report.accounts, c.carried);
    }
}

// The parts a statement line was written as name their clients: they go to the target too, and
// only the part of that client.
TEST(RecordMerge, StatementLinePartsGoToTheTarget)
{
    MergeFixture f;
    // Row A has parts for clients 12, 15 and 112; row B has a part only for 112.
    f.exec(fb::Sql("INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS, DALAS) VALUES ('A', "
                   "'2026-02-10', '12:30.00:101,12|15:45.00:102|112:5.00|')"));
    f.exec(fb::Sql("INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS, DALAS) VALUES ('B', "
                   "'2026-02-10', '112:5.00|')"));
    f.tran().commitRetaining();
    const core::MergeReport report = core::mergeClients(f.session, f.ClientFrom, f.ClientTo, true);
    EXPECT_EQ(f.scalar(fb::Sql("SELECT LIST(DALAS, ' ') FROM (SELECT DALAS FROM "
                               "O_IZRAKSTA_RINDAS ORDER BY ATSLEGA)"))
                      .toString(),
              QStringLiteral("15:30.00:101,12|15:45.00:102|112:5.00| 112:5.00|"));
    EXPECT_TRUE(core::mergeReportText(report).contains(QStringLiteral("bankas izrakstu rindas: 1")))
            << core::mergeReportText(report).toStdString();
}

TEST(RecordMerge, SecondMergeOfTheSameKeysWritesOnlyASecondAuditRecord)
{
    MergeFixture f;
    core::mergeClients(f.session, f.ClientFrom, f.ClientTo, false);
    const QStringList after = f.clientRefs(f.ClientTo);
    // The second run finds nothing left on 12, so the target's counts stay and client 12 still
    // exists without the box. An audit record is still written each time, both reading DZĒST=0.
    core::mergeClients(f.session, f.ClientFrom, f.ClientTo, false);
    EXPECT_EQ(f.clientRefs(f.ClientTo), after);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=12")), 1);
    const QString record = QStringLiteral("KLIENT.APV||N_KLIENTS|0|ISKLIENTNO=12 ISKLIENTUZ=15 "
                                          "DZĒST=0|")
                           + f.today();
    EXPECT_EQ(f.mergeAudit(), QStringList({record, record}));
}

TEST(RecordMerge, RefusedMergesNameTheirReasonAndWriteNothing)
{
    MergeFixture f;
    // Service 21 becomes the N_ISI ISATLAIDE row, which counts as a system row for goods.
    f.exec(fb::Sql("UPDATE N_ISI SET ISATLAIDE=21"));
    f.tran().commitRetaining();
    const QString systemRow = QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!");
    struct Case
    {
        MergeKind kind;
        int source, target;
        bool deleteSource;
        QString message;
        const char *focus;
    };
    const QList<Case> cases = {
            {MergeKind::Goods, 0, 25, false, "Nav izvēlēta prece no kuras mainīt !!!", "btPreceNo"},
            {MergeKind::Goods, 21, 0, false, "Nav izvēlēta prece uz kuru mainīt !!!", "btPreceUz"},
            {MergeKind::Goods, 25, 25, true, "Absas preces nedrīkst būt vienādas !!!", "btPreceNo"},
            {MergeKind::Goods, 1, 25, true, systemRow, "cbDzestPreci"},
            {MergeKind::Goods, 21, 25, true, systemRow, "cbDzestPreci"}, // the discount
            {MergeKind::Clients,
             0,
             15,
             false,
             "Nav izvēlēts klients no kura mainīt !!!",
             "btKlientsNo"},
            {MergeKind::Clients,
             12,
             0,
             false,
             "Nav izvēlēts klients uz kuru mainīt !!!",
             "btKlientsUz"},
            {MergeKind::Clients,
             12,
             12,
             true,
             "Abi klienti nedrīkst būt vienādi !!!",
             "btKlientsNo"},
            {MergeKind::Clients, 1, 15, true, systemRow, "cbDzestKlientu"},
            {MergeKind::Banks, 0, 35, false, "Nav izvēlēta banka no kuras mainīt !!!", "btBankaNo"},
            {MergeKind::Banks, 31, 0, false, "Nav izvēlēta banka uz kuru mainīt !!!", "btBankaUz"},
            {MergeKind::Banks, 31, 31, true, "Abas bankas nedrīkst būt vienādas !!!", "btBankaNo"},
            {MergeKind::Banks, 1, 35, true, systemRow, "cbDzestBanku"},
            // Only the delete of a system row is refused; the discount service's key is no
            // system row for clients.
            {MergeKind::Clients, 21, 15, true, QString(), "btKlientsNo"},
            {MergeKind::Goods, 1, 25, false, QString(), "btPreceNo"},
    };
    // Snapshot of the source keys' references and key 1's references, to show after the loop that
    // no case wrote anything.
    const QStringList state = f.clientRefs(f.ClientFrom) + f.serviceRefs(f.ServiceFrom)
                              + f.bankRefs(f.BankFrom) + f.serviceRefs(1) + f.clientRefs(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2->%3 %4")
                             .arg(int(c.kind))
                             .arg(c.source)
                             .arg(c.target)
                             .arg(c.deleteSource)
                             .toStdString());
        // An empty optional means the merge may run; otherwise message and field name the reason
        // and the window control to focus.
        const auto refusal
                = core::checkMerge(f.session, c.kind, c.source, c.target, c.deleteSource);
        // Accepted cases only check, and the merge is not run, so the snapshot still holds.
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_EQ(refusal->field, QString::fromLatin1(c.focus));
        // The refused merge is also run directly: each merge function repeats the check and throws
        // platform::Error with the same message, so calling it without checkMerge still writes
        // nothing.
        auto run = c.kind == MergeKind::Goods     ? &core::MergeGoods
                   : c.kind == MergeKind::Clients ? &core::mergeClients
                                                  : &core::mergeBanks;
        try {
            run(f.session, c.source, c.target, c.deleteSource);
            ADD_FAILURE() << "merge ran";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Every snapshot count is unchanged, and the rows keyed 1, 12, 21, 25 and 31 all still exist.
    EXPECT_EQ(f.clientRefs(f.ClientFrom) + f.serviceRefs(f.ServiceFrom) + f.bankRefs(f.BankFrom)
                      + f.serviceRefs(1) + f.clientRefs(1),
              state);
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE"), QStringLiteral("ISN IN (1, 21, 25)")), 3);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN IN (1, 12)")), 2);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN IN (1, 31)")), 2);
    EXPECT_TRUE(f.mergeAudit().isEmpty());
}
