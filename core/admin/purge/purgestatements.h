#pragma once

#include "platform/fb/sql.h"

namespace core::purge {

// The rows a purge deletes, in this order; each takes the purge date as DATUMS. Journal entries go
// on the date itself, payments and invoices only before it.
inline const fb::Sql deleteJournal = "DELETE FROM O_ZURNALS WHERE DATUMS<=:DATUMS";
inline const fb::Sql deleteAllocations
        = "DELETE FROM O_APMAKS_DT WHERE ISAPMAKSHD IN (SELECT ISN FROM O_APMAKS_HD WHERE "
          "DATUMS<:DATUMS)";
inline const fb::Sql deletePayments = "DELETE FROM O_APMAKS_HD WHERE DATUMS<:DATUMS";
inline const fb::Sql deleteInvoiceLines
        = "DELETE FROM O_PAVOUT_DT WHERE ISPAVOUTHD IN (SELECT O_PAVOUT_HD.ISN FROM O_PAVOUT_HD "
          "WHERE DATUMS<:DATUMS)";
inline const fb::Sql deleteInvoices = "DELETE FROM O_PAVOUT_HD WHERE DATUMS<:DATUMS";

} // namespace core::purge
