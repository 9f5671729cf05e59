#pragma once

#include "core/session/mainformdati.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <QStringList>
#include <QVariantMap>

// A session on a fresh copy of the main schema, installed as MainFormDati for the test's length.
struct SessionFixture
{
    SessionFixture()
    {
        session.CORVANTIS_DB.setPath(file.path());
        session.CORVANTIS_DB.connect();
        session.CurrentUserName = QStringLiteral("ANNA");
        core::MainFormDati = &session;
    }

    fb::Transaction &tran() { return session.CORVANTIS_DB_TRAN; }
    void exec(const fb::Sql &sql, const QVariantMap &params = {})
    {
        fb::Query q(tran(), sql);
        q.exec(params);
    }
    QVariant scalar(const fb::Sql &sql, const QVariantMap &params = {})
    {
        fb::Query q(tran(), sql);
        q.setParams(params);
        return q.scalar();
    }
    int count(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return scalar(fb::Sql("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
                .toInt();
    }

    // What another workstation reads: the first value of `sql` on a connection of its own.
    QVariant committed(const fb::Sql &sql)
    {
        fb::Database other(session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction t(other);
        fb::Query q(t, sql);
        return q.scalar();
    }
    // What another workstation saves: `sql` run and committed on a connection of its own.
    void commitElsewhere(const fb::Sql &sql, const QVariantMap &params = {})
    {
        fb::Database other(session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction t(other);
        t.start();
        fb::Query(t, sql).exec(params);
        t.commit();
    }
    // This session's attachment, for cutConnection().
    qint64 connectionId()
    {
        tran().startIfNeeded();
        return scalar(fb::Sql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
    }
    // Ends the attachment `id` from another connection, as an administrator or a server shutdown
    // would: its next statement finds the connection lost.
    void cutConnection(qint64 id)
    {
        commitElsewhere(fb::Sql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"),
                        {{QStringLiteral("ID"), id}});
    }
    // The audit records in the order written, "action|number|table|key|changes" (NULL shown).
    QStringList audit()
    {
        QStringList out;
        fb::Query q(tran(),
                    fb::Sql("SELECT TAUSTINS, NUMURS, BAZE, ISN_BAZE, PIEZIMES2 FROM "
                            "O_OPERACIJAS"));
        for (const fb::Query &record : q.rows()) {
            QStringList row;
            for (int i = 0; i < record.fieldCount(); ++i)
                row << (record.field(i).isNull() ? QStringLiteral("NULL")
                                                 : record.field(i).asString());
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }

    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    core::TMainFormDati session;
};
