#pragma once

#include "core/procs/refusal.h"
#include "platform/fb/dataset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace core {
class TMainFormDati;
}

namespace core {

// A required field: its column and the exact message shown when it is empty.
struct RequiredField
{
    QString column;
    QString message;
    bool zeroIsEmpty = false; // a key column where 0 means none
};

// What sets one record editor apart. `table` and `columns` are the editor's literals (they are
// put into its statements); `columns` are every column the insert and update write, ISN among
// them (an inserted row carries no key, so the database assigns one).
struct RecordEditorSetup
{
    enum class Copy {
        SaveAtOnce, // the copy is inserted and committed at once, then edited (no audit for it)
        Prefill     // the copy is only a new record filled from the source
    };
    enum class Preparation { New, Copy, Edit };

    fb::Sql table;
    QList<fb::Sql> columns;
    QList<RequiredField> required; // in the order they are tested
    // The audit record's number, from the edited row.
    std::function<QString(const fb::DataSet &)> auditName;
    Copy copy = Copy::SaveAtOnce;
    // Sets the record stamps a preparation gives (before a copy is saved); may be empty.
    std::function<void(fb::DataSet &, Preparation)> stamp;
    // More records of the save's change unit, after the record was written (its key given): an
    // audit record, whose failure never stops the save (but a lost connection does). May be
    // empty.
    std::function<void(fb::DataSet &, int key)> alsoInSave;
};

// The editors' protocol over one dataset on the session's shared transaction. `EditIsn` 0 opens
// a new record, a positive key that record, a negative key a copy of record -EditIsn.
// The window binds its controls to data(), calls prepare() when shown, firstMissing() and save()
// on "Saglabāt".
class RecordEditor
{
public:
    RecordEditor(core::TMainFormDati &session, RecordEditorSetup setup);

    core::TMainFormDati &session() const { return m_session; }
    const RecordEditorSetup &setup() const { return m_setup; }
    fb::DataSet &data() { return m_data; }
    const fb::DataSet &data() const { return m_data; }

    // Drops unsaved changes and prepares the record for `editIsn`; returns the editor's EditIsn
    // afterwards (a saved copy's key; otherwise unchanged).
    int prepare(int editIsn);
    int editIsn() const { return m_editIsn; }

    // The first required field whose value is empty, in order: its message, the field its column.
    std::optional<Refusal> firstMissing() const;

    // One change unit: a new record is posted, then audited "J" with its key; an existing one
    // (a saved copy too) is audited "L" against the stored row, then posted only while the row
    // is stored as it was read (fb::StaleRowError otherwise); then commit retaining. On a database
    // error (thrown) nothing of the unit stays and the record stays in edit with its input, so
    // saving again works. Returns the saved record's key.
    int save();

    // Drops a pending insert or edit.
    void cancel();

    // After a save refused because another workstation changed the record: prepares it afresh
    // and puts back what was typed here into the columns the other workstation left as they
    // were. False when the record is gone (nothing to show).
    bool prepareAfresh(const fb::StaleRowError &refused);

private:
    fb::Sql selectSql() const;
    void openOn(int key);

    core::TMainFormDati &m_session;
    RecordEditorSetup m_setup;
    fb::DataSet m_data;
    int m_editIsn = 0;
};

// The values typed into the edited row of `data` (only `columns`, when given), less those of the
// columns another workstation changed meanwhile, as the refused save found them: what a window
// showing the record afresh puts back with putBack().
QVariantMap typedValuesToKeep(const fb::DataSet &data,
                              const fb::StaleRowError &refused,
                              const QStringList &columns = {});
void putBack(fb::DataSet &data, const QVariantMap &values);
// A window's answer to a refused stale save: keeps what was typed (as typedValuesToKeep), drops the
// edit and says why; the window then reads the record afresh and puts the values back.
QVariantMap refuseStale(fb::DataSet &data, const fb::StaleRowError &refused);

// The lists' delete of one row: "DELETE FROM <table> WHERE ISN=:Isn", then the audit record "D"
// (number and note `name`), as one change unit committed retaining. A database error undoes both
// and is shown as `errorPrefix` followed by the database's text; false then. `table` is a
// literal of the caller.
bool deleteWithAudit(core::TMainFormDati &session,
                     const fb::Sql &table,
                     int isn,
                     const QString &name,
                     const QString &errorPrefix);

// The lists' delete command: asks "Vai tiešām vēlaties dzēst <name> ?" and on Yes runs
// deleteWithAudit. True when the row was deleted.
bool confirmDeleteWithAudit(core::TMainFormDati &session,
                            const fb::Sql &table,
                            int isn,
                            const QString &name,
                            const QString &errorPrefix);

} // namespace core
