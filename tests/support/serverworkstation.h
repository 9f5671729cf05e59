#pragma once

#include "core/session/mainformdati.h"
#include "tests/support/testdb.h"

#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

// The tests of several workstations need the Firebird server that scripts/test.sh starts.
#define REQUIRE_SERVER()                                                                           \
    if (testsupport::testServer().isEmpty())                                                       \
    GTEST_SKIP() << "no Firebird server: CORVANTIS_TEST_SERVER is not set"

namespace testsupport {

// One workstation on the server's database `path`: a session of its own, connected, with its
// user and rights.
struct ServerWorkstation
{
    ServerWorkstation(const QString &path, const QString &user, const QString &rights)
    {
        session.CORVANTIS_DB.setPath(testServer() + QLatin1Char(':') + path);
        session.CORVANTIS_DB.connect();
        session.CurrentUserName = user;
        session.CurrentUserRights = rights;
    }

    // The first value of `sql` in the session's shared transaction.
    QVariant scalar(const fb::Sql &sql, const QVariantMap &params = {})
    {
        session.CORVANTIS_DB_TRAN.startIfNeeded();
        fb::Query q(session.CORVANTIS_DB_TRAN, sql);
        q.setParams(params);
        return q.scalar();
    }
    // Runs an insert "... RETURNING ISN" and answers the key.
    int insert(const fb::Sql &sql, const QVariantMap &params = {})
    {
        session.CORVANTIS_DB_TRAN.startIfNeeded();
        fb::Query q(session.CORVANTIS_DB_TRAN, sql);
        q.exec(params);
        return q.field(0).asInt();
    }

    core::TMainFormDati session;
};

} // namespace testsupport
