/*
 * Builds test data inside the session's transaction: the constructor starts the transaction,
 * ensures the default rows and remembers the lowest product key. client and invoice then insert
 * rows and return their new keys, which tests pass to later calls and compare with what the code
 * under test finds. invoice needs a client's key and uses the remembered product for its one line.
 */
#pragma once

#include "core/procs/defaultrows.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"

// A fresh database with the placeholder rows, clients and invoices made to order.
struct StatementFixture : SessionFixture
{
    StatementFixture()
    {
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        product = scalar(fb::Sql("SELECT MIN(ISN) FROM N_PRECE")).toInt();
    }

    // Each map key becomes a column and a named parameter of the same name, in the map's sorted
    // key order, after three flags set to 1; {{"GNOS", "A"}} gives INSERT INTO N_KLIENTS
    // (ISAGENTS, ISBANKA, ISKLGRUPA, GNOS) VALUES (1, 1, 1, :GNOS) RETURNING ISN.
    int client(const QVariantMap &fields)
    {
        QVariantMap values = fields;
        QStringList names = values.keys();
        QString sql = QStringLiteral("INSERT INTO N_KLIENTS (ISAGENTS, ISBANKA, ISKLGRUPA");
        QString params = QStringLiteral(") VALUES (1, 1, 1");
        for (const QString &name : names) {
            sql += QStringLiteral(", ") + name;
            params += QStringLiteral(", :") + name;
        }
        fb::Query q(tran(), fb::SqlTestDoor::of(sql + params + QStringLiteral(") RETURNING ISN")));
        q.exec(values);
        return q.field(0).asInt();
    }

    // An invoice of that total (one line), with that much already paid.
    int invoice(int klients,
                const QString &numurs,
                double total,
                double paid = 0,
                const QString &date = QStringLiteral("2024-01-10"))
    {
        fb::Query hd(tran(),
                     fb::Sql("INSERT INTO O_PAVOUT_HD (ISKLIENTS, DATUMS, NUMURS) "
                             "VALUES (:K, :D, :N) RETURNING ISN"));
        hd.exec({{QStringLiteral("K"), klients},
                 {QStringLiteral("D"), QDate::fromString(date, Qt::ISODate)},
                 {QStringLiteral("N"), numurs}});
        const int isn = hd.field(0).asInt();
        // One line of quantity 1, priced at the total, for the remembered product. A paid sum of 0
        // is then written as NULL, so such an invoice has no paid sum at all.
        exec(fb::Sql("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS) "
                     "VALUES (:H, :P, :C, 1)"),
             {{QStringLiteral("H"), isn},
              {QStringLiteral("P"), product},
              {QStringLiteral("C"), total}});
        // Written again so that its totals are taken from the line.
        exec(fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_SUM=:S WHERE ISN=:H"),
             {{QStringLiteral("H"), isn},
              {QStringLiteral("S"), paid == 0 ? QVariant() : QVariant(paid)}});
        return isn;
    }

    // Lowest N_PRECE key, read after the default rows exist; it is 0 only until the constructor
    // sets it.
    int product = 0;
};
