#pragma once

#include <QLoggingCategory>

namespace core {

// The failures the program passes by on purpose (an audit record, a look-up, a day row, a
// placeholder row, a log-on record, a rollback at clean-up) leave a line here instead of a
// message box. Switch them on
// with QT_LOGGING_RULES="corvantis.*=true"; warnings show by default.
Q_DECLARE_LOGGING_CATEGORY(lcAudit)
Q_DECLARE_LOGGING_CATEGORY(lcLookups)
Q_DECLARE_LOGGING_CATEGORY(lcDays)
Q_DECLARE_LOGGING_CATEGORY(lcDefaultRows)
Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcArchive)
Q_DECLARE_LOGGING_CATEGORY(lcPurge)
Q_DECLARE_LOGGING_CATEGORY(lcTemplates)
Q_DECLARE_LOGGING_CATEGORY(lcInvoicing)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcStatistics)

} // namespace core
