/*
 * Gives each service test a session with full catalogue rights, user key 1 and the default rows
 * committed. It also supplies helpers that insert a group or a service and commit at once, so
 * later queries and store calls see the new row. The registry and dialogs members live as long as
 * the fixture.
 */
#pragma once

#include "core/procs/defaultrows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

// A database with the placeholder rows, full rights on the catalogue, a registry and dialogs of
// the test's own.
struct ServicesFixture : SessionFixture
{
    ServicesFixture()
    {
        session.CurrentUserRights = QStringLiteral("00_TTTT");
        session.CurrentUserIsn = 1;
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        tran().commitRetaining();
    }

    // parent defaults to 0. An empty QVariant stores a NULL parent, which the group tree orders
    // ahead of parent 0.
    int addGroup(const QString &name, const QVariant &parent = 0)
    {
        fb::Query q(tran(),
                    fb::Sql("INSERT INTO N_PRGRUPA (GNOS, ISPARENT) VALUES (:G, :P) "
                            "RETURNING ISN"));
        q.exec({{QStringLiteral("G"), name}, {QStringLiteral("P"), parent}});
        const int isn = q.field(0).asInt();
        tran().commitRetaining();
        return isn;
    }

    int
    addService(int group, const QString &name, const QString &code = QString(), double price = 0)
    {
        fb::Query q(tran(),
                    fb::Sql("INSERT INTO N_PRECE (ISPRGRUPA, GNOS, KODS, PARDCENA1) VALUES "
                            "(:G, :N, :K, :P) RETURNING ISN"));
        // An empty code is stored as NULL, not as an empty string.
        q.exec({{QStringLiteral("G"), group},
                {QStringLiteral("N"), name},
                {QStringLiteral("K"), code.isEmpty() ? QVariant() : QVariant(code)},
                {QStringLiteral("P"), price}});
        const int isn = q.field(0).asInt();
        tran().commitRetaining();
        return isn;
    }

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
};
