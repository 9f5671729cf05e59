#pragma once

#include "core/procs/lookupitems.h"

namespace fb {
class Transaction;
}

namespace core {

// The clients a selection dialog offers: all but the "none" record (ISN 1), by name.
LookupItems selectionClients(fb::Transaction &tran);

} // namespace core
