/*
 * Gives each client's ISN and GNOS from N_KLIENTS, leaving out the ISN 1 record, sorted by GNOS.
 */
#include "core/ui/selectionstore.h"

namespace core {

LookupItems selectionClients(fb::Transaction &tran)
{
    return loadLookupItems(tran,
                           QStringLiteral("SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS FROM N_KLIENTS "
                                          "WHERE N_KLIENTS.ISN>1 ORDER BY N_KLIENTS.GNOS"));
}

} // namespace core
