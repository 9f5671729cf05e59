#pragma once

#include "core/procs/lookupitems.h"

#include <QString>
#include <QStringList>

class TMainFormDati;

namespace reference {

// The look-up lists of the client editor and its dialogs, by name.
core::LookupItems loadBanks(TMainFormDati &session);
core::LookupItems loadClientGroups(TMainFormDati &session);
// Surname and name.
core::LookupItems loadAgents(TMainFormDati &session);
// The cities the clients have, each once, without the empty one.
QStringList loadClientCities(TMainFormDati &session);
// The program's users by their readable names, in the stored order.
QStringList loadUserNames(TMainFormDati &session);

// A contract number is unique over all contracts; `isn` is the contract's own key (0: new).
bool contractNumberTaken(TMainFormDati &session, const QString &number, int isn);

// The selects of the client editor's contract and case grids (parameter ISKLIENTS).
QString clientContractsSql();
QString clientCasesSql();

} // namespace reference
