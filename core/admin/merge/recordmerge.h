#pragma once

#include "core/procs/refusal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace core {

class TMainFormDati;

// The three kinds of duplicate the merge window joins.
enum class MergeKind { Goods, Clients, Banks };

// Why the merge may not run, tested before anything is written: no source, no target, both
// equal, then a system row (the placeholder, key 1, or the office's discount service) that would
// be deleted; its field is the merge window's pick button or delete box of that kind. Nothing
// when it may go on. Reads N_ISI in the session's shared transaction.
std::optional<Refusal>
checkMerge(TMainFormDati &session, MergeKind kind, int source, int target, bool deleteSource);

// The audit note: "ISKLIENTNO=12 ISKLIENTUZ=15 DZĒST=-1" and the like.
QString mergeNote(MergeKind kind, int source, int target, bool deleteSource);

// What a merge carried to the target: rows per kind, the special prices it left out because the
// target had its own for the pair, and the bank accounts the target took.
struct MergeReport
{
    QList<std::pair<QString, int>> moved;
    int pricesLeft = 0;
    QStringList accounts;
};

// The report as the merge window says it after "Process beidzies !!!".
QString mergeReportText(const MergeReport &report);

// Each merge moves every reference of the source record to the target (a client's also inside
// the parts kept of the statement lines entered) and, when asked, deletes the source, with its
// audit record, as one change unit in the session's shared transaction, which it then commits
// retaining. Where both hold a special price for one service and client, the target's own stays
// and the source's is left out. A client deleted gives the target its bank accounts: its main one
// when the target has none, else as an extra one, and its extra ones, each unless the target
// holds it. A merge checkMerge refuses throws platform::Error with the refusal's text and writes
// nothing; a statement the database refuses undoes the whole merge (audit record included) and
// its error reaches the caller.
MergeReport MergeGoods(TMainFormDati &session, int source, int target, bool deleteSource);
MergeReport mergeClients(TMainFormDati &session, int source, int target, bool deleteSource);
MergeReport mergeBanks(TMainFormDati &session, int source, int target, bool deleteSource);

} // namespace core
