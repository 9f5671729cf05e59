// The statement lines entered, as a purge and a client merge leave them: a line entered before a
// purge stays entered after it, and a part of a merged client's line is completed for the client
// it was merged into.
#include "core/admin/merge/recordmerge.h"
#include "core/admin/purge/datapurge.h"
#include "core/ui/numberfield.h"
#include "payments/received/paymentrules.h"
#include "payments/statements/statementwriter.h"
#include "tests/payments/received/paymentsfixture.h"
#include "tests/support/sqltestdoor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using payments::statements::ImportLine;
using payments::statements::LineResult;

namespace {

ImportLine lineOf(const PaymentsFixture &f,
                  const QDate &day,
                  const QString &number,
                  double amount,
                  const QString &invoices,
                  int client)
{
    ImportLine item;
    item.type = f.bank;
    item.line.datums = day;
    item.line.numurs = number;
    item.line.klients = QStringLiteral("MAKSĀTĀJS");
    item.line.summa = amount;
    item.line.isKlientLine = QString::number(client) + QLatin1Char('|');
    item.line.isRekini = invoices;
    return item;
}

double credited(PaymentsFixture &f, int client)
{
    return f.scalar(fb::SqlTestDoor::of(
                            QStringLiteral("SELECT COALESCE(SUM(SUMMA + PARPALIKUMS), 0) FROM "
                                           "O_APMAKS_HD WHERE ISKLIENTS=%1")
                                    .arg(client)))
            .toDouble();
}

} // namespace

// A week's lines saved, the days before 01.03 purged, the same lines saved again: the purged
// line is asked about as entered, like the kept one, and "Nē" books neither again.
TEST(StatementLinesAfterPurge, ALinePurgedStaysEntered)
{
    PaymentsFixture f;
    const std::vector<ImportLine> week
            = {lineOf(f, QDate(2024, 2, 28), QStringLiteral("N-1"), 100, QString(), f.client),
               lineOf(f, QDate(2024, 3, 4), QStringLiteral("N-2"), 50, QString(), f.client)};
    ASSERT_EQ(payments::statements::saveStatementList(f.session, week).count(LineResult::Saved), 2);

    QTemporaryDir work;
    core::PurgeSettings settings;
    settings.backupCommand = QStringLiteral("/usr/bin/gbak -g -v");
    settings.restoreCommand = QStringLiteral("/usr/bin/gbak -R -v");
    settings.copyPath = work.filePath(QStringLiteral("Kopija.gdb"));
    f.session.ReportOutputFolder = work.path();
    core::DataPurge purge(f.session);
    f.dialogs.answerYes(); // the 100,00 advance goes
    ASSERT_EQ(purge.process(settings, f.file.path(), QDate(2024, 3, 1)),
              core::DataPurge::Outcome::Done)
            << f.dialogs.texts().join(" / ").toStdString();
    ASSERT_EQ(f.count(QStringLiteral("O_APMAKS_HD")), 1);

    f.dialogs.clear();
    f.dialogs.answerNo();
    const auto again = payments::statements::saveStatementList(f.session, week);
    ASSERT_EQ(f.dialogs.questions().size(), 1);
    const QString question = f.dialogs.questions().first();
    EXPECT_TRUE(question.startsWith(QStringLiteral("Šāda apmaksa jau ir ievadīta :\n")))
            << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Jau ievadītas rindas: 2")))
            << question.toStdString();
    EXPECT_EQ(again.lines, (std::vector<LineResult>{LineResult::Skipped, LineResult::Skipped}));
    EXPECT_EQ(f.count(QStringLiteral("O_APMAKS_HD")), 1);
}

// A line paying invoices of two clients, one of them merged into another and deleted, the
// survivor's part then deleted by mistake: saved again with "Jā", the part is entered for the
// survivor. A part whose client is gone (merged before its parts were carried) is refused in
// Latvian, naming the client's key.
TEST(StatementLinesAfterMerge, AMergedClientsPartIsCompletedForTheSurvivor)
{
    for (const bool partsCarried : {true, false}) {
        SCOPED_TRACE(partsCarried ? "parts carried" : "parts naming the deleted client");
        PaymentsFixture f;
        const int survivor = f.addClient(QStringLiteral("Bērzs AS (dublikāts)"));
        const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
        const int b = f.addInvoice(f.other, "01.02.2024", "B", 40);
        const ImportLine both = lineOf(f,
                                       QDate(2024, 4, 10),
                                       QStringLiteral("NTRY-1"),
                                       75,
                                       QStringLiteral("%1|%2|").arg(a).arg(b),
                                       f.client);
        payments::statements::saveStatementList(f.session, {both});
        ASSERT_EQ(f.count(QStringLiteral("O_APMAKS_HD")), 2);
        core::mergeClients(f.session, f.other, survivor, true);
        if (!partsCarried)
            f.exec(fb::SqlTestDoor::of(QStringLiteral("UPDATE O_IZRAKSTA_RINDAS SET DALAS="
                                                      "REPLACE(DALAS, '|%1:', '|%2:')")
                                               .arg(survivor)
                                               .arg(f.other)));
        payments::PaymentRules(f.session).deletePayment(
                f.scalar(fb::SqlTestDoor::of(
                                 QStringLiteral("SELECT ISN FROM O_APMAKS_HD WHERE ISKLIENTS=%1")
                                         .arg(survivor)))
                        .toInt());
        f.tran().commitRetaining();

        f.dialogs.answerYes();
        const auto result = payments::statements::saveStatementList(f.session, {both});
        ASSERT_EQ(f.dialogs.questions().size(), 1);
        const QString missing
                = partsCarried ? QStringLiteral("Bērzs AS (dublikāts) ")
                               : QStringLiteral("(klients ar kodu %1 dzēsts) ").arg(f.other);
        EXPECT_TRUE(f.dialogs.questions().first().contains(QStringLiteral("; trūkst: ") + missing
                                                           + core::moneyText(45)))
                << f.dialogs.questions().first().toStdString();
        if (partsCarried) {
            EXPECT_EQ(result.lines, std::vector<LineResult>{LineResult::Saved});
            EXPECT_DOUBLE_EQ(credited(f, survivor), 45);
            EXPECT_DOUBLE_EQ(f.paid(b), 40);
            EXPECT_EQ(f.brokenInvariants(), "");
        } else {
            EXPECT_EQ(result.lines, std::vector<LineResult>{LineResult::Refused});
            ASSERT_EQ(result.failures.size(), 1u);
            EXPECT_EQ(result.failures[0].reason,
                      QStringLiteral("daļa %1 bija ievadīta klientam ar kodu %2, kura vairs nav "
                                     "klientu sarakstā; to var ievadīt tikai kā jaunu rindu, "
                                     "izvēloties klientu")
                              .arg(core::moneyText(45))
                              .arg(f.other));
            EXPECT_DOUBLE_EQ(credited(f, survivor), 0);
        }
    }
}
