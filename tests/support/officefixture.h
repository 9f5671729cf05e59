#pragma once

#include "core/procs/defaultrows.h"
#include "tests/support/officerows.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"

#include <QVariantMap>

// A session whose database has the placeholder rows, and the office's clients and services made
// to order, as the journal and payments tests build them.
struct OfficeFixture : SessionFixture
{
    OfficeFixture()
    {
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
    }

    // Runs an insert "... RETURNING ISN" and answers the key.
    int insert(const fb::Sql &sql, const QVariantMap &params = {})
    {
        fb::Query q(tran(), sql);
        q.exec(params);
        return q.field(0).asInt();
    }

    // A client speaking Latvian, with the placeholder employee, bank and group.
    int addClient(const QString &name)
    {
        return testsupport::addClient(tran(), {.name = name, .language = QStringLiteral("LV")});
    }
    int addServiceGroup(const QString &name)
    {
        return insert(fb::Sql("INSERT INTO N_PRGRUPA (GNOS) VALUES (:N) RETURNING ISN"),
                      {{QStringLiteral("N"), name}});
    }
    int addService(int group, const QString &name, double vat, double price)
    {
        return insert(fb::Sql("INSERT INTO N_PRECE (ISPRGRUPA, GNOS, NODOKLIS, PARDCENA1) "
                              "VALUES (:G, :N, :V, :P) RETURNING ISN"),
                      {{QStringLiteral("G"), group},
                       {QStringLiteral("N"), name},
                       {QStringLiteral("V"), vat},
                       {QStringLiteral("P"), price}});
    }
};
