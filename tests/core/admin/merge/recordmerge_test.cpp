#include "core/admin/merge/recordmerge.h"
#include "platform/error.h"
#include "tests/core/admin/merge/mergefixture.h"

#include <gtest/gtest.h>

namespace {

using core::MergeKind;

const fb::Sql invoiceTotals
        = fb::Sql("SELECT LIST(ISN || '=' || KOPSUMMA || '/' || PVNSUMMA, ' ') FROM O_PAVOUT_HD");

} // namespace

TEST(RecordMerge, ClientMergeWithDeleteMovesEveryReferenceAndDeletesTheClient)
{
    MergeFixture f;
    const QStringList from = f.clientRefs(f.ClientFrom);
    const QStringList to = f.clientRefs(f.ClientTo);
    for (const QString &r : from)
        ASSERT_GT(f.countOf(r), 0) << r.toStdString();
    const QVariant totals = f.scalar(invoiceTotals);

    core::mergeClients(f.session, f.ClientFrom, f.ClientTo, true);

    EXPECT_EQ(f.clientRefs(f.ClientFrom), f.withCount(from, 0));
    EXPECT_EQ(f.clientRefs(f.ClientTo), f.summed(from, to));
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN=12")), 0);
    EXPECT_EQ(f.scalar(invoiceTotals), totals);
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

    EXPECT_EQ(f.serviceRefs(f.ServiceFrom), f.withCount(from, 0));
    EXPECT_EQ(f.serviceRefs(f.ServiceTo), f.summed(from, to));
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

    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISBANKA=31")), 0);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISBANKA=35")), 2);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN=31")), 0);
    EXPECT_EQ(f.scalar(accounts), before);
    EXPECT_EQ(f.mergeAudit(),
              QStringList{QStringLiteral("BANKU APV||N_BANKA|0|ISBANKANO=31 ISBANKAUZ=35 DZĒST=-1|")
                          + f.today()});
}

TEST(RecordMerge, SecondMergeOfTheSameKeysWritesOnlyASecondAuditRecord)
{
    MergeFixture f;
    core::mergeClients(f.session, f.ClientFrom, f.ClientTo, false);
    const QStringList after = f.clientRefs(f.ClientTo);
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
    const QStringList state = f.clientRefs(f.ClientFrom) + f.serviceRefs(f.ServiceFrom)
                              + f.bankRefs(f.BankFrom) + f.serviceRefs(1) + f.clientRefs(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2->%3 %4")
                             .arg(int(c.kind))
                             .arg(c.source)
                             .arg(c.target)
                             .arg(c.deleteSource)
                             .toStdString());
        const auto refusal
                = core::checkMerge(f.session, c.kind, c.source, c.target, c.deleteSource);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_EQ(refusal->field, QString::fromLatin1(c.focus));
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
    EXPECT_EQ(f.clientRefs(f.ClientFrom) + f.serviceRefs(f.ServiceFrom) + f.bankRefs(f.BankFrom)
                      + f.serviceRefs(1) + f.clientRefs(1),
              state);
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE"), QStringLiteral("ISN IN (1, 21, 25)")), 3);
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("ISN IN (1, 12)")), 2);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN IN (1, 31)")), 2);
    EXPECT_TRUE(f.mergeAudit().isEmpty());
}
