/*
 * Reads the client editor's look-up lists from the session's shared transaction and checks that a
 * contract number is not already used by another contract. The lookup readers hand their SQL to
 * core::loadLookupItems. The city, user and contract readers run their own query after starting
 * the transaction if it is not running. The last two functions only return select texts. Their
 * :ISKLIENTS parameter is bound by whoever opens them.
 */
#include "reference/clients/clientstore.h"

#include "core/session/mainformdati.h"
#include "core/session/passwords.h"
#include "platform/codec.h"
#include "platform/fb/database.h"

namespace reference {

core::LookupItems loadBanks(core::TMainFormDati &session)
{
    return core::loadLookupItems(session.CORVANTIS_DB_TRAN,
                                 "SELECT ISN, GNOS FROM N_BANKA ORDER BY GNOS");
}

core::LookupItems loadClientGroups(core::TMainFormDati &session)
{
    return core::loadLookupItems(session.CORVANTIS_DB_TRAN,
                                 "SELECT ISN, GNOS FROM N_KLGRUPA ORDER BY GNOS");
}

core::LookupItems loadAgents(core::TMainFormDati &session)
{
    return core::loadLookupItems(
            session.CORVANTIS_DB_TRAN,
            "SELECT ISN, UZVARDS, VARDS FROM N_AGENTS ORDER BY UZVARDS, VARDS");
}

core::LookupItems loadClients(core::TMainFormDati &session)
{
    return core::loadLookupItems(session.CORVANTIS_DB_TRAN,
                                 "SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS FROM N_KLIENTS "
                                 "WHERE N_KLIENTS.ISN>1 ORDER BY N_KLIENTS.GNOS");
}

QStringList loadClientCities(core::TMainFormDati &session)
{
    // This reader queries the shared transaction itself instead of going through loadLookupItems,
    // so it starts the transaction first.
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT DISTINCT PILSETA FROM N_KLIENTS ORDER BY PILSETA");
    QStringList cities;
    for (const fb::Query &row : q.rows())
        if (!row.field(0).isNull())
            cities << row.field(0).asString();
    return cities;
}

QStringList loadUserNames(core::TMainFormDati &session)
{
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(session.CORVANTIS_DB_TRAN, "SELECT GNOS FROM N_USERS ORDER BY GNOS ");
    QStringList names;
    for (const fb::Query &user : q.rows())
        names << platform::fromWin1257(core::UnscrambleUserName(user.field(0).asBytes()));
    return names;
}

std::optional<core::Refusal>
checkContractNumber(core::TMainFormDati &session, const QString &number, int isn)
{
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT ISN FROM N_LIGUMS WHERE NUMURS=:NUMURS AND ISN!=:ISN");
    q.setParam(QStringLiteral("NUMURS"), number);
    q.setParam(QStringLiteral("ISN"), isn);
    q.open();
    // Only whether a row exists matters. An empty result means the number is free.
    if (q.eof())
        return std::nullopt;
    return core::Refusal{QStringLiteral("Līguma numurs nedrīkst atkārtoties !!!"),
                         QStringLiteral("NUMURS")};
}

fb::Sql clientContractsSql()
{
    // Returned unopened with :ISKLIENTS unbound. The caller sets that parameter before each open.
    return "SELECT N_LIGUMS.ISN, N_LIGUMS.DATUMS, N_LIGUMS.NUMURS, N_LIGUMS.GNOS FROM N_LIGUMS "
           "WHERE N_LIGUMS.ISKLIENTS = :ISKLIENTS";
}

fb::Sql clientCasesSql()
{
    // The agent is joined in the WHERE clause, so a case whose ISAGENTS has no N_AGENTS row is not
    // listed.
    return "SELECT N_LIETA.ISN, N_LIETA.GNOS, N_LIETA.NUMURS, N_AGENTS.UZVARDS, N_AGENTS.VARDS "
           "FROM N_LIETA, N_AGENTS WHERE N_LIETA.ISAGENTS = N_AGENTS.ISN AND N_LIETA.ISKLIENTS "
           "= :ISKLIENTS";
}

} // namespace reference
