/*
 * Wraps the session for the main window: it prepares the session at start-up, answers right checks
 * and tells the built-in user apart.
 */
#include "app/mainwindowlogic.h"

#include "app/startup.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "platform/fb/database.h"

namespace app {

void MainWindowLogic::prepareSession()
{
    m_session.LoadSystemSettings();
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    fb::Query caseRow(tran, "SELECT ISN FROM N_LIETA WHERE ISN=1");
    caseRow.open();
    // A missing row and an ISN of 0 both count as missing. The default rows are then made and
    // committed with commitRetaining, which keeps the session's transaction open.
    const bool placeholdersMissing = caseRow.eof() || caseRow.field("ISN").asInt() == 0;
    caseRow.close();
    if (placeholdersMissing) {
        if (const auto &ensure = startupProcedures().ensureDefaultRows)
            ensure(m_session);
        tran.commitRetaining();
    }
}

bool MainWindowLogic::commandAllowed(const QString &rightCode) const
{
    return core::HasRight(m_session, rightCode, 0);
}

bool MainWindowLogic::isBuiltInUser() const
{
    return m_session.CurrentUserName == QLatin1String("KELDU");
}

} // namespace app
