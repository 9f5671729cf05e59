#pragma once

#include "core/session/mainformdati.h"
#include "tests/support/testdb.h"

#include <QVariantMap>

// A session on a fresh copy of the main schema, installed as MainFormDati for the test's length.
struct SessionFixture
{
    SessionFixture()
    {
        session.CORVANTIS_DB.setPath(file.path());
        session.CORVANTIS_DB.connect();
        session.CurrentUserName = QStringLiteral("ANNA");
        MainFormDati = &session;
    }

    fb::Transaction &tran() { return session.CORVANTIS_DB_TRAN; }
    void exec(const QString &sql, const QVariantMap &params = {})
    {
        fb::Query q(tran(), sql);
        q.exec(params);
    }
    QVariant scalar(const QString &sql, const QVariantMap &params = {})
    {
        fb::Query q(tran(), sql);
        q.setParams(params);
        return q.scalar();
    }
    int count(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ")
                      + where)
                .toInt();
    }

    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    TMainFormDati session;
};
