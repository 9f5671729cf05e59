/*
 * Extends SessionFixture with a database ready for the client tests. The constructor sets the
 * client rights string, creates the default rows and commits retaining. The helpers insert clients
 * and agents, and each commits retaining, so later queries, stores and windows on the same session
 * see the new rows. audit reads back O_OPERACIJAS rows for one action code and table, and the
 * registry and recorded dialogs live as long as the fixture.
 */
#pragma once

#include "core/procs/defaultrows.h"
#include "tests/support/officerows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

// A database with the placeholder rows, full rights on clients, a registry and dialogs of the
// test's own.
struct ClientsFixture : SessionFixture
{
    ClientsFixture()
    {
        session.CurrentUserRights = QStringLiteral("02_TTTT");
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        tran().commitRetaining();
    }

    // An empty code or regNr is passed as a null QVariant, so the row gets NULL rather than an
    // empty string; agent defaults to 1.
    int addClient(const QString &name,
                  const QString &code = QString(),
                  const QString &regNr = QString(),
                  int agent = 1)
    {
        const int isn
                = testsupport::addClient(tran(),
                                         {.name = name,
                                          .code = code.isEmpty() ? QVariant() : QVariant(code),
                                          .regNr = regNr.isEmpty() ? QVariant() : QVariant(regNr),
                                          .agent = agent});
        tran().commitRetaining();
        return isn;
    }

    // Adds an agent with the given surname and a fixed first name, and returns the new ISN.
    int addAgent(const QString &surname)
    {
        fb::Query q(tran(),
                    fb::Sql("INSERT INTO N_AGENTS (UZVARDS, VARDS) VALUES (:U, 'Jānis') "
                            "RETURNING ISN"));
        q.exec({{QStringLiteral("U"), surname}});
        const int isn = q.field(0).asInt();
        tran().commitRetaining();
        return isn;
    }

    // Audit records of an action and table, as "number|note" in order.
    QStringList audit(const QString &action, const QString &table)
    {
        fb::Query q(tran(),
                    fb::Sql("SELECT NUMURS, PIEZIMES FROM O_OPERACIJAS WHERE TAUSTINS=:T "
                            "AND BAZE=:B"));
        q.setParams({{QStringLiteral("T"), action}, {QStringLiteral("B"), table}});
        QStringList out;
        for (const fb::Query &row : q.rows())
            out << row.field(0).asString() + QLatin1Char('|') + row.field(1).asString();
        return out;
    }

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
};
