/*
 * Extends SessionFixture with a database holding two of each kind of record a merge joins, plus
 * helpers that read back what a merge left. The constructor inserts everything in the shared
 * transaction and ends with commitRetaining, so the rows are committed for other connections while
 * the session's transaction stays open. references and its three wrappers count rows per key in
 * each table that refers to a client, service or bank, as strings that compare whole. countOf,
 * withCount and summed turn those strings into the counts expected after a merge. mergeAudit and
 * today read the audit rows in a form tests can compare, and isLockConflict recognises Firebird's
 * conflict text.
 */
#pragma once

#include "core/procs/defaultrows.h"
#include "tests/support/sessionfixture.h"

#include <QRegularExpression>
#include <QStringList>

// A fresh database with two clients (12 and 15), two services (21 and 25) and two banks (31 and
// 35), each with rows in every table that refers to it.
struct MergeFixture : SessionFixture
{
    // The merge direction the tests use: each From key is the source and each To key the target.
    static constexpr int ClientFrom = 12, ClientTo = 15;
    static constexpr int ServiceFrom = 21, ServiceTo = 25;
    static constexpr int BankFrom = 31, BankTo = 35;

    MergeFixture()
    {
        tran().startIfNeeded();
        // Default rows come first; the inserts below refer to key 1 in ISAGENTS, ISKLGRUPA and
        // ISAPMAKSVEIDS, which this constructor does not insert.
        core::EnsureDefaultRows(session);
        exec(fb::Sql("INSERT INTO N_ISI (ISN) VALUES (10)"));
        for (int bank : {BankFrom, BankTo})
            exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS) VALUES (:ISN, :GNOS)"),
                 {{QStringLiteral("ISN"), bank},
                  {QStringLiteral("GNOS"), QStringLiteral("Banka %1").arg(bank)}});
        for (int client : {ClientFrom, ClientTo}) {
            // Client 12 banks with 31 and client 15 with 35, so bankRefs gives one N_KLIENTS row
            // per bank. PAPILDKONTI gets text such as LV00TEST12|31.
            const int bank = client == ClientFrom ? BankFrom : BankTo;
            exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS, ISBANKA, ISAGENTS, ISKLGRUPA, "
                         "PAPILDKONTI) VALUES (:ISN, :GNOS, :BANKA, 1, 1, :KONTI)"),
                 {{QStringLiteral("ISN"), client},
                  {QStringLiteral("GNOS"), QStringLiteral("SIA Ozols %1").arg(client)},
                  {QStringLiteral("BANKA"), bank},
                  {QStringLiteral("KONTI"),
                   QStringLiteral("LV00TEST%1|%2").arg(client).arg(bank)}});
            // Case and contract keys are the client key times ten, 120 and 150. The invoices and
            // journal entries below reuse that value for both ISLIETA and ISLIGUMS.
            exec(fb::Sql("INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS) "
                         "VALUES (:ISN, :K, 1, 'Lieta')"),
                 {{QStringLiteral("ISN"), client * 10}, {QStringLiteral("K"), client}});
            exec(fb::Sql("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS) "
                         "VALUES (:ISN, :K, '2026-01-05', 'Līgums', :NR)"),
                 {{QStringLiteral("ISN"), client * 10},
                  {QStringLiteral("K"), client},
                  {QStringLiteral("NR"), QStringLiteral("L-%1").arg(client)}});
        }
        exec(fb::Sql("INSERT INTO N_PRGRUPA (ISN, GNOS, ISPARENT) VALUES (5, 'Pakalpojumi', 0)"));
        for (int service : {ServiceFrom, ServiceTo})
            exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (:ISN, 5, :G)"),
                 {{QStringLiteral("ISN"), service},
                  {QStringLiteral("G"), QStringLiteral("Konsultācija %1").arg(service)}});
        // Every client with every service: entries, invoice lines, special prices.
        int invoice = 100;
        // Invoice numbers start at 101 for client 12 and 102 for client 15.
        for (int client : {ClientFrom, ClientTo}) {
            ++invoice;
            exec(fb::Sql("INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, ISLIETA, ISLIGUMS, "
                         "DATUMS, NUMURS) VALUES (:ISN, :K, :L, :L, '2026-02-01', :NR)"),
                 {{QStringLiteral("ISN"), invoice},
                  {QStringLiteral("K"), client},
                  {QStringLiteral("L"), client * 10},
                  {QStringLiteral("NR"), QString::number(invoice)}});
            exec(fb::Sql("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, "
                         "SUMMA) VALUES (:K, 1, '2026-02-10', 'M1', 50)"),
                 {{QStringLiteral("K"), client}});
            for (int service : {ServiceFrom, ServiceTo}) {
                const QVariantMap keys{{QStringLiteral("K"), client},
                                       {QStringLiteral("P"), service},
                                       {QStringLiteral("L"), client * 10},
                                       {QStringLiteral("HD"), invoice}};
                // Two journal entries for each client and service pair. So clientRefs gives
                // O_ZURNALS 4 per client and serviceRefs gives 4 per service, while invoice lines
                // and special prices give 2 per client and 2 per service.
                for (int i = 0; i < 2; ++i)
                    exec(fb::Sql("INSERT INTO O_ZURNALS (ISKLIENTS, ISPRECE, ISLIETA, "
                                 "ISLIGUMS, ISAGENTS, DATUMS, CENA, ILGUMS) VALUES (:K, :P, "
                                 ":L, :L, 1, '2026-01-20', 40, 1.5)"),
                         keys);
                exec(fb::Sql("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, "
                             "NODOKLIS) VALUES (:HD, :P, 40.10, 3, 21)"),
                     keys);
                exec(fb::Sql("INSERT INTO O_SPECCENAS (ISN, ISPRECE, ISKLIENTS, CENA) "
                             "VALUES (GEN_ID(O_SPECCENASGEN, 1), :P, :K, 35)"),
                     keys);
            }
        }
        // One payment line ties the payment header with the lowest ISN to invoice 101, which is
        // client 12's.
        exec(fb::Sql("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) "
                     "SELECT MIN(ISN), 101, 50 FROM O_APMAKS_HD"));
        tran().commitRetaining();
    }

    // Rows per key of each table that refers to a client, a service or a bank:
    // "TABLE.COLUMN=key:n".
    QStringList references(const QString &column, const QStringList &tables, int key)
    {
        // One entry per table, in the order given, for example O_ZURNALS.ISKLIENTS=12:4.
        QStringList out;
        for (const QString &table : tables)
            out << QStringLiteral("%1.%2=%3:%4")
                            .arg(table, column)
                            .arg(key)
                            .arg(count(table, column + QLatin1Char('=') + QString::number(key)));
        return out;
    }
    QStringList clientRefs(int key)
    {
        return references(QStringLiteral("ISKLIENTS"),
                          {QStringLiteral("O_APMAKS_HD"),
                           QStringLiteral("O_PAVOUT_HD"),
                           QStringLiteral("O_ZURNALS"),
                           QStringLiteral("O_SPECCENAS"),
                           QStringLiteral("N_LIETA"),
                           QStringLiteral("N_LIGUMS")},
                          key);
    }
    QStringList serviceRefs(int key)
    {
        return references(QStringLiteral("ISPRECE"),
                          {QStringLiteral("O_PAVOUT_DT"),
                           QStringLiteral("O_ZURNALS"),
                           QStringLiteral("O_SPECCENAS")},
                          key);
    }
    QStringList bankRefs(int key)
    {
        return references(QStringLiteral("ISBANKA"), {QStringLiteral("N_KLIENTS")}, key);
    }

    // The merge audit records, "action|number|table|key|note|date".
    QStringList mergeAudit()
    {
        QStringList out;
        fb::Query q(tran(),
                    fb::Sql("SELECT TAUSTINS, NUMURS, BAZE, ISN_BAZE, PIEZIMES, DATUMS FROM "
                            "O_OPERACIJAS"));
        // The date is written as ISO text so it can match today().
        for (const fb::Query &r : q.rows())
            out << QStringList{r.field(0).asString(),
                               r.field(1).asString(),
                               r.field(2).asString(),
                               r.field(3).asString(),
                               r.field(4).asString(),
                               r.field(5).asDate().toString(Qt::ISODate)}
                            .join(QLatin1Char('|'));
        return out;
    }
    static int countOf(const QString &ref)
    {
        // The number after the last colon: O_ZURNALS.ISKLIENTS=12:4 gives 4.
        return ref.mid(ref.lastIndexOf(QLatin1Char(':')) + 1).toInt();
    }
    // The same references, each with the count n.
    static QStringList withCount(QStringList refs, int n)
    {
        // Only a trailing colon and digits are replaced: with n=0, ...=12:4 becomes ...=12:0, the
        // source's expected state after a merge.
        return refs.replaceInStrings(QRegularExpression(QStringLiteral(":\\d+$")),
                                     QLatin1Char(':') + QString::number(n));
    }
    // The target's references after a merge: its own plus the source's, per table.
    static QStringList summed(const QStringList &source, const QStringList &target)
    {
        QStringList out;
        // Entries pair by index, so both lists must come from the same helper with the tables in
        // the same order. The target's prefix is kept: source ...=12:4 and target ...=15:4 give
        // ...=15:8.
        for (qsizetype i = 0; i < target.size(); ++i) {
            const QString &t = target[i];
            out << t.left(t.lastIndexOf(QLatin1Char(':')) + 1)
                            + QString::number(countOf(source[i]) + countOf(t));
        }
        return out;
    }
    // Firebird's text for a row another transaction holds (nowait).
    static bool isLockConflict(const QString &message)
    {
        // Either phrase counts as a conflict, and the match ignores case.
        return message.contains(QStringLiteral("lock conflict"), Qt::CaseInsensitive)
               || message.contains(QStringLiteral("update conflicts"), Qt::CaseInsensitive);
    }
    // ISO text such as 2026-02-10, the same form mergeAudit gives its dates.
    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }
};
