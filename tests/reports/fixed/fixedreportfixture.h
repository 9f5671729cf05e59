/*
 * Sets up the session and rows that the fixed-report tests share. The report folder points at a
 * temporary directory, the organisation name is set and shown dialogs are recorded. The
 * constructor seeds the reference rows before any helper runs. The helpers insert rows through
 * bound parameters and depend on those seeded rows: invoice lines always use item 10, and tests
 * pass item 10 or 11 to entries and payment type 1 or 2 to payments.
 */
#pragma once

#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"

#include <QDate>
#include <QTemporaryDir>

// A session with the reference rows the fixed reports join: service and expense items, bank
// and cash payment types, and helpers for clients, invoices, payments and journal entries.
struct FixedReportFixture : SessionFixture
{
    // Collects what the code under test would show; tests read it through messages() and shown().
    testsupport::RecordingDialogs dialogs;
    // Deleted together with the fixture, so each test writes its workbooks into an empty folder.
    QTemporaryDir folder;

    FixedReportFixture()
    {
        session.ReportOutputFolder = folder.path();
        session.OrganisationName = QStringLiteral("Birojs “Tiesa”");
        // Item 10 has type 0 and item 11 has type 1. The report tests count hours on the first and
        // expect the second to count as an expense.
        exec("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Pakalpojumi')");
        exec("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, TIPS) VALUES (10, 1, 'Konsultācija', 0)");
        exec("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, TIPS) VALUES (11, 1, 'Izdevumi', 1)");
        exec("INSERT INTO N_APMVEIDS (ISN, GNOS, TIPS) VALUES (1, 'Banka', 0)");
        exec("INSERT INTO N_APMVEIDS (ISN, GNOS, TIPS) VALUES (2, 'Kase', 1)");
        // Agent 1 exists from the start, so cases may name it as their responsible.
        exec("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (1, 'Nav', 'noteikts')");
    }

    void agent(int isn, const QString &surname, const QString &name)
    {
        exec("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (:ISN, :U, :V)",
             {{"ISN", isn}, {"U", surname}, {"V", name}});
    }
    void client(int isn, const QString &name, const QVariantMap &more = {})
    {
        // ISN and GNOS overwrite any keys of the same name in more. Each parameter carries its
        // column's name, so the column and value lists stay aligned whatever the key order.
        QVariantMap p = more;
        p["ISN"] = isn;
        p["GNOS"] = name;
        QStringList cols = p.keys();
        QStringList params;
        for (const QString &c : cols)
            params << ":" + c;
        exec(fb::SqlTestDoor::of("INSERT INTO N_KLIENTS (" + cols.join(", ") + ") VALUES ("
                                 + params.join(", ") + ")"),
             p);
    }
    // An invoice whose total comes from one line without VAT, as the totals trigger makes it.
    void invoice(int isn,
                 int client,
                 const QDate &date,
                 const QVariant &due,
                 double amount,
                 const QString &number,
                 const QVariant &paid = QVariant(),
                 const QString &series = QString())
    {
        // An empty series is stored as NULL, and so is an invalid due date or paid sum.
        exec("INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, DATUMS, APMAKS_LIDZ, NUMURS, SERIJA, "
             "APMAKS_SUM) VALUES (:ISN, :K, :D, :L, :N, :S, :P)",
             {{"ISN", isn},
              {"K", client},
              {"D", date},
              {"L", due},
              {"N", number},
              {"S", series.isEmpty() ? QVariant() : QVariant(series)},
              {"P", paid}});
        // The line uses item 10 at quantity 1 with price equal to amount and no tax.
        exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS) VALUES "
             "(:H, 10, :C, 1, 0)",
             {{"H", isn}, {"C", amount}});
    }
    void
    payment(int isn, int client, int type, const QDate &date, double allocated, double rest = 0)
    {
        // The payment number is "M" plus the key, for example M200. SUMMA is the allocated sum and
        // PARPALIKUMS the rest, 0 unless given.
        exec("INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, "
             "PARPALIKUMS) VALUES (:ISN, :K, :T, :D, :N, :S, :R)",
             {{"ISN", isn},
              {"K", client},
              {"T", type},
              {"D", date},
              {"N", QStringLiteral("M%1").arg(isn)},
              {"S", allocated},
              {"R", rest}});
    }
    void allocation(int payment, int invoice, double amount)
    {
        // Links a payment to an invoice with the part of the payment that covers it.
        exec("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (:H, :P, :S)",
             {{"H", payment}, {"P", invoice}, {"S", amount}});
    }
    void entry(int client,
               int matter,
               const QVariant &contract,
               int agent,
               int item,
               const QDate &date,
               double hours)
    {
        // An invalid contract leaves ISLIGUMS as NULL.
        exec("INSERT INTO O_ZURNALS (ISKLIENTS, ISLIETA, ISLIGUMS, ISAGENTS, ISPRECE, DATUMS, "
             "ILGUMS) VALUES (:K, :L, :G, :A, :P, :D, :I)",
             {{"K", client},
              {"L", matter},
              {"G", contract},
              {"A", agent},
              {"P", item},
              {"D", date},
              {"I", hours}});
    }
};
