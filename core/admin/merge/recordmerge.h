#pragma once

#include "core/procs/refusal.h"

#include <QString>

#include <optional>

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

// Each merge moves every reference of the source record to the target and, when asked, deletes
// the source, with its audit record, as one change unit in the session's shared transaction,
// which it then commits retaining. A merge checkMerge refuses throws platform::Error with the
// refusal's text and writes nothing; a statement the database refuses undoes the whole merge
// (audit record included) and its error reaches the caller.
void MergeGoods(TMainFormDati &session, int source, int target, bool deleteSource);
void mergeClients(TMainFormDati &session, int source, int target, bool deleteSource);
void mergeBanks(TMainFormDati &session, int source, int target, bool deleteSource);

} // namespace core
