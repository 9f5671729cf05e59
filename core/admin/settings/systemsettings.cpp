/*
 * Holds the single settings row as a dataset on the session's transaction, plus the list of
 * services used for the discount choice. open reads the row, running LoadSystemSettings and
 * reading again when it comes back empty, and puts it in edit. save posts the edits inside a
 * change unit and has the session reload its settings. openAfresh reopens the row after a
 * stale-row refusal while keeping what the user typed.
 */
#include "core/admin/settings/systemsettings.h"

#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/recordeditor.h"
#include "platform/fb/error.h"

namespace core {

SystemSettings::SystemSettings(TMainFormDati &session)
    : m_session(session)
    , m_row(session.CORVANTIS_DB_TRAN)
{
    core::SettingsStore::prepareRow(m_row);
}

// These are the columns whose typed values openAfresh carries over a refused save.
QStringList SystemSettings::editedColumns()
{
    return {QStringLiteral("ORGNOS"),
            QStringLiteral("REG_NR"),
            QStringLiteral("PVN_KODS"),
            QStringLiteral("ORGADR"),
            QStringLiteral("DIREKT_FIO"),
            QStringLiteral("DIREKT_TEL"),
            QStringLiteral("DIREKTAMATS"),
            QStringLiteral("KL_LIGUMA_NR_PREFIX"),
            QStringLiteral("REKINA_PREFIX"),
            QStringLiteral("PAVNR_COUNTER"),
            QStringLiteral("BANKNOS"),
            QStringLiteral("BANKKODS"),
            QStringLiteral("BANKKONTS"),
            QStringLiteral("ISATLAIDE"),
            QStringLiteral("FORMATS_QR2_DOC")};
}

void SystemSettings::open()
{
    m_services = loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                                 "SELECT ISN, GNOS FROM N_PRECE ORDER BY GNOS");
    m_row.close();
    m_row.open();
    // When no row is found, LoadSystemSettings runs and the row is read once more; if it is still
    // empty it stays empty.
    if (m_row.isEmpty()) {
        m_session.LoadSystemSettings();
        m_row.open();
    }
    // Edit state is what btSaveClick and save() check before writing anything.
    m_row.edit();
}

bool SystemSettings::openAfresh(const fb::StaleRowError &refused)
{
    // The typed values must be taken before open(), which closes the row and drops its edits.
    const QVariantMap typed = typedValuesToKeep(m_row, refused, editedColumns());
    open();
    // When the row is gone or the refusal reports it deleted, nothing is put back and false is
    // returned.
    if (m_row.isEmpty() || refused.deleted())
        return false;
    putBack(m_row, typed);
    return true;
}

QVariant SystemSettings::value(const QString &column) const
{
    return m_row.field(column).value();
}

void SystemSettings::setValue(const QString &column, const QVariant &value)
{
    m_row.setValue(column, value);
}

bool SystemSettings::canSave() const
{
    return HasRight(m_session, QString::fromLatin1(core::rights::SistemasIestatisana), 1);
}

bool SystemSettings::save()
{
    // Without the edit flag of the right nothing is written and false tells the caller.
    if (!canSave())
        return false;
    // A row that is not in edit state posts nothing; the session's settings are still reloaded and
    // true is returned.
    if (m_row.state() == fb::DataSet::State::Edit) {
        // The counter is written only when changed here: invoicing from the journal advances it
        // meanwhile, and writing back the value read would give out its numbers again.
        bool counterChanged = false;
        for (const fb::DataSet::Change &c : m_row.changedFields())
            if (c.field.compare(core::SettingsStore::counterColumn(), Qt::CaseInsensitive) == 0)
                counterChanged = true;
        // The modify statement depends on whether the counter changed: a row where only ORGNOS
        // changed is written without PAVNR_COUNTER.
        m_row.setModifySql(core::SettingsStore::rowModifySql(counterChanged));
        m_row.setCheckSql(core::SettingsStore::rowCheckSql());
        fb::Transaction &tran = m_row.transaction();
        tran.startIfNeeded();
        fb::ChangeUnit unit(tran);
        m_row.post();
        unit.commit();
    }
    // The session re-reads the settings, so the rest of the program sees the new values at once.
    m_session.LoadSystemSettings();
    return true;
}

} // namespace core
