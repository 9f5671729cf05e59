/*
 * Defines the twelve logging categories the header declares, one shared object each.
 */
#include "core/procs/logging.h"

namespace core {

// These strings are what logging rules match; a renamed one no longer answers to rules written for
// the old name.
Q_LOGGING_CATEGORY(lcAudit, "corvantis.audit")
Q_LOGGING_CATEGORY(lcLookups, "corvantis.lookups")
Q_LOGGING_CATEGORY(lcDays, "corvantis.days")
Q_LOGGING_CATEGORY(lcDefaultRows, "corvantis.defaultrows")
Q_LOGGING_CATEGORY(lcSession, "corvantis.session")
Q_LOGGING_CATEGORY(lcSettings, "corvantis.settings")
Q_LOGGING_CATEGORY(lcArchive, "corvantis.archive")
Q_LOGGING_CATEGORY(lcPurge, "corvantis.purge")
Q_LOGGING_CATEGORY(lcTemplates, "corvantis.templates")
Q_LOGGING_CATEGORY(lcInvoicing, "corvantis.invoicing")
Q_LOGGING_CATEGORY(lcSearch, "corvantis.search")
Q_LOGGING_CATEGORY(lcStatistics, "corvantis.statistics")

} // namespace core
