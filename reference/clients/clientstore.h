#pragma once

#include "core/procs/lookupitems.h"
#include "core/procs/refusal.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace reference {

// The look-up lists of the client editor and its dialogs, by name.
core::LookupItems loadBanks(core::TMainFormDati &session);
core::LookupItems loadClientGroups(core::TMainFormDati &session);
// Surname and name.
core::LookupItems loadAgents(core::TMainFormDati &session);
// Every client but the "none" record (ISN 1): the client box of the lists' selection dialogs.
core::LookupItems loadClients(core::TMainFormDati &session);
// The cities the clients have, each once, without the empty one.
QStringList loadClientCities(core::TMainFormDati &session);
// The program's users by their readable names, in the stored order.
QStringList loadUserNames(core::TMainFormDati &session);

// A contract number is unique over all contracts; `isn` is the contract's own key (0: new). The
// refusal's field is the contract window's NUMURS.
std::optional<core::Refusal>
checkContractNumber(core::TMainFormDati &session, const QString &number, int isn);

// The selects of the client editor's contract and case grids (parameter ISKLIENTS).
fb::Sql clientContractsSql();
fb::Sql clientCasesSql();

} // namespace reference
