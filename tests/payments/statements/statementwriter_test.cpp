#include "payments/statements/statementwriter.h"

#include "tests/payments/statements/statementfixture.h"
#include "tests/support/recordingdialogs.h"

#include <gtest/gtest.h>

using namespace payments::statements;

namespace {

struct WriterFixture : StatementFixture
{
    testsupport::RecordingDialogs dialogs;
    int a = client({{"GNOS", "A"}, {"BANKAS_KONTS", "LV01A"}});
    int b = client({{"GNOS", "B"}});

    StatementLine line(double summa, const QString &rekini, int firstClient = 0)
    {
        StatementLine l;
        l.datums = QDate(2024, 3, 5);
        l.numurs = QStringLiteral("B1");
        l.klients = QStringLiteral("Maksātājs");
        l.summa = summa;
        l.isRekini = rekini;
        l.isKlientLine = firstClient ? QString::number(firstClient) + u'|' : QString();
        l.isApmaksVeids = 1;
        return l;
    }
    // Headers in key order: "client summa parpalikums", then allocations "invoice summa".
    QStringList headers()
    {
        QStringList out;
        fb::Query q(tran(),
                    QStringLiteral("SELECT ISKLIENTS, SUMMA, PARPALIKUMS FROM O_APMAKS_HD ORDER "
                                   "BY ISN"));
        for (const fb::Query &r : q.rows())
            out << QStringLiteral("%1 %2 %3")
                            .arg(r.field(0).asInt())
                            .arg(r.field(1).asDouble(), 0, 'f', 2)
                            .arg(r.field(2).asDouble(), 0, 'f', 2);
        return out;
    }
    QStringList allocations()
    {
        QStringList out;
        fb::Query q(tran(),
                    QStringLiteral("SELECT ISPAVOUTHD, SUMMA FROM O_APMAKS_DT ORDER BY ISN"));
        for (const fb::Query &r : q.rows())
            out << QStringLiteral("%1 %2")
                            .arg(r.field(0).asInt())
                            .arg(r.field(1).asDouble(), 0, 'f', 2);
        return out;
    }
    double paid(int invoice)
    {
        return scalar(QStringLiteral("SELECT COALESCE(APMAKS_SUM,0) FROM O_PAVOUT_HD WHERE ISN=")
                      + QString::number(invoice))
                .toDouble();
    }
    static QString keys(std::initializer_list<int> list)
    {
        QString s;
        for (int k : list)
            s += QString::number(k) + u'|';
        return s;
    }
};

} // namespace

TEST(StatementWriter, RunsOfOneClientShareAHeaderAndTheLastCarriesTheRest)
{
    WriterFixture f;
    const int a1 = f.invoice(f.a, "A1", 100), b1 = f.invoice(f.b, "B1", 50),
              a2 = f.invoice(f.a, "A2", 30);
    StatementWriter w(f.session);
    ASSERT_TRUE(w.writePayment(f.line(200, WriterFixture::keys({a1, b1, a2}))));
    EXPECT_EQ(f.headers(),
              (QStringList{QString("%1 100.00 0.00").arg(f.a),
                           QString("%1 50.00 0.00").arg(f.b),
                           QString("%1 30.00 20.00").arg(f.a)}));
    EXPECT_EQ(f.paid(a1) + f.paid(b1) + f.paid(a2), 180);
    // The audit names each header it wrote.
    EXPECT_EQ(f.audit().filter(QStringLiteral("O_APMAKS")).size(), 3);
}

TEST(StatementWriter, AllocatesOnlyWhatIsOpenAndNeverMoreThanTheRest)
{
    WriterFixture f;
    const int a1 = f.invoice(f.a, "A1", 100, 40), a2 = f.invoice(f.a, "A2", 80),
              b1 = f.invoice(f.b, "B1", 10), closed = f.invoice(f.a, "A3", 10, 10);
    StatementWriter w(f.session);
    // 60 open on A1, 80 on A2 but only 10 left; an invoice listed twice pays what is still open;
    // a closed one gets no allocation; B's header opens with SUMMA 0.
    ASSERT_TRUE(w.writePayment(f.line(70, WriterFixture::keys({a1, a2, a1, closed, b1}))));
    EXPECT_EQ(f.allocations(),
              (QStringList{QString("%1 60.00").arg(a1), QString("%1 10.00").arg(a2)}));
    EXPECT_EQ(f.headers(),
              (QStringList{QString("%1 70.00 0.00").arg(f.a), QString("%1 0.00 0.00").arg(f.b)}));
    EXPECT_EQ(f.paid(a1), 100);
    EXPECT_EQ(f.paid(a2), 10);
}

TEST(StatementWriter, UnknownInvoicesAndUnfinishedListsGoToTheLinesClientAsAdvance)
{
    WriterFixture f;
    const int a1 = f.invoice(f.a, "A1", 100);
    StatementWriter w(f.session);
    const struct
    {
        QString list;
        QString header;
    } cases[] = {{QString(), QString("%1 0.00 25.00").arg(f.b)},
                 {QStringLiteral("999999|"), QString("%1 0.00 25.00").arg(f.b)},
                 {QStringLiteral("abc|"), QString("%1 0.00 25.00").arg(f.b)},
                 // Typed without the last "|": the tail is one more key, read once.
                 {QString::number(a1), QString("%1 25.00 0.00").arg(f.a)}};
    for (const auto &c : cases) {
        f.exec(QStringLiteral("DELETE FROM O_APMAKS_DT"));
        f.exec(QStringLiteral("DELETE FROM O_APMAKS_HD"));
        ASSERT_TRUE(w.writePayment(f.line(25, c.list, f.b))) << c.list.toStdString();
        EXPECT_EQ(f.headers(), QStringList{c.header}) << c.list.toStdString();
    }
}

TEST(StatementWriter, RefusedLinesLeaveNothingAndTheSaveGoesOn)
{
    WriterFixture f;
    const int a1 = f.invoice(f.a, "A1", 100);
    f.exec(QStringLiteral("INSERT INTO O_DIENAS (DATUMS, FLAG) VALUES ('2024-03-04', 'T')"));
    StatementLine noClient = f.line(10, QString());
    StatementLine noType = f.line(10, WriterFixture::keys({a1}));
    noType.isApmaksVeids = 0;
    StatementLine locked = f.line(10, WriterFixture::keys({a1}));
    locked.datums = QDate(2024, 3, 4);
    StatementLine good = f.line(10, WriterFixture::keys({a1}));

    StatementWriter w(f.session);
    w.save({noClient, noType, locked, good}, [](const QString &) { return true; });
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{QStringLiteral("Apmaksu izdarīt neizdevās !!! Nav izvēlēts klients !!!"),
                           QStringLiteral(
                                   "Apmaksu izdarīt neizdevās !!! Nav izvēlēts apmaksas veids !!!"),
                           QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!")}));
    EXPECT_EQ(f.headers(), QStringList{QString("%1 10.00 0.00").arg(f.a)});
    EXPECT_EQ(f.paid(a1), 10);
    EXPECT_EQ(f.committed(QStringLiteral("SELECT COUNT(*) FROM O_APMAKS_HD")).toInt(), 1);
}

TEST(StatementWriter, SavingAgainAsksAboutEachDuplicateAndLearnsAnAccountOnce)
{
    WriterFixture f;
    const int a1 = f.invoice(f.a, "A1", 100);
    StatementLine l = f.line(30, WriterFixture::keys({a1}), f.a);
    l.konts = QStringLiteral("LV02NEW");
    StatementLine known = f.line(5, QString(), f.a);
    known.konts = QStringLiteral("LV01A"); // its own account: nothing learned
    StatementWriter w(f.session);
    QStringList asked;
    const auto answerNo = [&](const QString &q) {
        asked << q;
        return false;
    };
    w.save({l, known}, answerNo);
    EXPECT_TRUE(asked.isEmpty());
    w.save({l, known}, answerNo);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0],
              QStringLiteral("Šāda apmaksa jau ir ievadīta :\nKlients : Maksātājs Datums: "
                             "05.03.2024 Numurs: B1\nVai tiešām vēlaties dublēt ?"));
    EXPECT_EQ(f.count(QStringLiteral("O_APMAKS_HD")), 2);
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT PAPILDKONTI FROM N_KLIENTS WHERE ISN=:K"),
                       {{QStringLiteral("K"), f.a}})
                      .toString(),
              QStringLiteral("|1:LV02NEW|"));
    // Yes writes the line again.
    w.save({l}, [](const QString &) { return true; });
    EXPECT_EQ(f.count(QStringLiteral("O_APMAKS_HD")), 3);
}
