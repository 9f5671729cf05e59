/*
 * Edits one table row at a time through a dataset on the session's shared transaction. The
 * constructor builds the select, insert, update and lock-check statements from the setup's table
 * and columns. prepare() opens a new, existing or copied row, firstMissing() checks the required
 * fields, and save() posts and audits inside one change unit. After a stale-row refusal,
 * prepareAfresh() or refuseStale() re-read the row, and putBack() restores what was typed. The
 * delete functions run a delete and its audit record as one change unit.
 */
#include "core/ui/recordeditor.h"

#include "core/procs/audit.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"

#include <QDateTime>

namespace core {

RecordEditor::RecordEditor(core::TMainFormDati &session, RecordEditorSetup setup)
    : m_session(session)
    , m_setup(std::move(setup))
    , m_data(session.CORVANTIS_DB_TRAN)
{
    const fb::Sql &table = m_setup.table;
    const QList<fb::Sql> &columns = m_setup.columns;
    QList<fb::Sql> values, sets;
    for (const fb::Sql &column : columns) {
        // Every column, ISN included, gets a parameter in the insert. Only the non-ISN columns go
        // into the update's SET list, so an update never rewrites the key.
        values << ":" + column;
        if (column.text().compare(QLatin1String("ISN"), Qt::CaseInsensitive) != 0)
            sets << column + "=:" + column;
    }
    m_data.setSelectSql(selectSql());
    m_data.setRefreshSql(selectSql());
    m_data.setInsertSql("INSERT INTO " + table + " (" + fb::Sql::join(columns, ", ") + ") VALUES ("
                        + fb::Sql::join(values, ", ") + ") RETURNING ISN");
    m_data.setModifySql("UPDATE " + table + " SET " + fb::Sql::join(sets, ", ")
                        + " WHERE ISN=:OLD_ISN");
    m_data.setCheckSql("SELECT " + fb::Sql::join(columns, ", ") + " FROM " + table
                       + " WHERE ISN=:OLD_ISN WITH LOCK");
}

fb::Sql RecordEditor::selectSql() const
{
    return "SELECT * FROM " + m_setup.table + " WHERE ISN=:ISN";
}

void RecordEditor::openOn(int key)
{
    // The dataset is closed first so the ISN parameter can change before it opens again.
    m_data.close();
    m_data.setParam(QStringLiteral("ISN"), key);
    m_data.open();
}

int RecordEditor::prepare(int editIsn)
{
    m_editIsn = editIsn;
    m_data.close();
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    if (editIsn == 0) {
        // Opening on key 0 gives the dataset the table's columns before append adds the new row.
        openOn(0);
        m_data.append();
        if (m_setup.stamp)
            m_setup.stamp(m_data, RecordEditorSetup::Preparation::New);
        return m_editIsn;
    }
    if (editIsn > 0) {
        openOn(editIsn);
        if (m_data.isEmpty())
            throw fb::DbError(QStringLiteral("Ieraksts nav atrasts (%1)").arg(editIsn));
        m_data.edit();
        if (m_setup.stamp)
            m_setup.stamp(m_data, RecordEditorSetup::Preparation::Edit);
        return m_editIsn;
    }

    // A copy of record -editIsn.
    fb::Query source(tran, selectSql());
    source.setParam(QStringLiteral("ISN"), -editIsn);
    source.open();
    QVariantMap values;
    // Values are gathered by column name. A missing source row leaves the map empty, so the copy
    // becomes an empty new row.
    if (!source.eof())
        for (int i = 0; i < source.fieldCount(); ++i)
            values.insert(source.columns()[size_t(i)].name, source.field(i).value());
    source.close();
    // The dataset is reopened on the source key only to give it the table's columns; append then
    // adds the new row.
    openOn(-editIsn);
    m_data.append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(QLatin1String("ISN"), Qt::CaseInsensitive) != 0)
            m_data.setValue(it.key(), it.value());
    if (m_setup.stamp)
        m_setup.stamp(m_data, RecordEditorSetup::Preparation::Copy);
    if (m_setup.copy == RecordEditorSetup::Copy::Prefill) {
        // With Prefill, 0 is returned: the window sees a new record, which is inserted only on
        // save.
        m_editIsn = 0;
        return m_editIsn;
    }
    {
        // The copy is posted and committed in a unit of its own, then reopened by its new key in
        // edit state, so later saves take the update path. prepare(-12) thus returns the copy's
        // key, not 12.
        fb::ChangeUnit unit(tran);
        m_data.post();
        m_editIsn = m_data.field(QStringLiteral("ISN")).asInt();
        unit.commit();
    }
    openOn(m_editIsn);
    m_data.edit();
    return m_editIsn;
}

std::optional<Refusal> RecordEditor::firstMissing() const
{
    for (const RequiredField &r : m_setup.required) {
        const fb::FieldValue v = m_data.field(r.column);
        if (v.isNull() || v.asString().isEmpty() || (r.zeroIsEmpty && v.asInt() == 0))
            return Refusal{r.message, r.column};
    }
    return std::nullopt;
}

int RecordEditor::save()
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // The audit date is today at midnight; it carries no time of day.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const QString name = m_setup.auditName ? m_setup.auditName(m_data) : QString();
    fb::ChangeUnit unit(tran);
    // An insert is posted before it is audited because its key exists only after the post. An edit
    // is audited before its post.
    if (m_data.state() == fb::DataSet::State::Insert) {
        m_data.post();
        m_editIsn = m_data.field(QStringLiteral("ISN")).asInt();
        core::LogIBOperation(m_session,
                             QStringLiteral("J"),
                             name,
                             m_setup.table.text(),
                             &m_data,
                             QString(),
                             m_editIsn,
                             today);
    } else if (m_data.state() == fb::DataSet::State::Edit) {
        const int key = m_data.field(QStringLiteral("ISN")).asInt();
        core::LogIBOperation(m_session,
                             QStringLiteral("L"),
                             name,
                             m_setup.table.text(),
                             &m_data,
                             QString(),
                             key,
                             today);
        m_data.post();
        m_editIsn = key;
    }
    // alsoInSave runs in the same unit once the key is known. With neither an insert nor an edit
    // pending, nothing is posted and it gets the current m_editIsn.
    if (m_setup.alsoInSave)
        m_setup.alsoInSave(m_data, m_editIsn);
    // Commit comes last, so an exception from a post, the audit or alsoInSave skips it.
    unit.commit();
    return m_editIsn;
}

bool RecordEditor::prepareAfresh(const fb::StaleRowError &refused)
{
    // Only a refused edit of an existing row can be redone. A row the refusal reports as deleted,
    // or a refused insert, returns false.
    if (refused.deleted() || m_data.state() != fb::DataSet::State::Edit)
        return false;
    QStringList columns;
    for (const fb::Sql &column : m_setup.columns)
        columns << column.text();
    // Typed values are taken before cancel() would discard them, limited to the setup's columns.
    const QVariantMap typed = typedValuesToKeep(m_data, refused, columns);
    m_data.cancel();
    openOn(m_editIsn);
    // The row may have been deleted after the refusal, so it is checked again after re-reading.
    if (m_data.isEmpty())
        return false;
    m_data.edit();
    // The stamp runs before putBack, so values typed here win over stamps on the same columns.
    if (m_setup.stamp)
        m_setup.stamp(m_data, RecordEditorSetup::Preparation::Edit);
    putBack(m_data, typed);
    return true;
}

QVariantMap typedValuesToKeep(const fb::DataSet &data,
                              const fb::StaleRowError &refused,
                              const QStringList &columns)
{
    QVariantMap typed;
    // A change is kept only when the refusal does not name its field and, if columns are given,
    // the field is among them; both tests ignore case. Example: NAME and PRICE were typed and the
    // other workstation changed PRICE, so only NAME is kept.
    for (const fb::DataSet::Change &c : data.changedFields())
        if (!refused.fields().contains(c.field, Qt::CaseInsensitive)
            && (columns.isEmpty() || columns.contains(c.field, Qt::CaseInsensitive)))
            typed.insert(c.field, c.newValue);
    return typed;
}

void putBack(fb::DataSet &data, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        data.setValue(it.key(), it.value());
}

QVariantMap refuseStale(fb::DataSet &data, const fb::StaleRowError &refused)
{
    // The values are taken before cancel(), which discards the edit that holds them.
    const QVariantMap typed = typedValuesToKeep(data, refused);
    data.cancel();
    platform::dialogs().message(refused.message());
    return typed;
}

void RecordEditor::cancel()
{
    // In any other state nothing is pending, so the dataset is left alone.
    if (m_data.state() == fb::DataSet::State::Insert || m_data.state() == fb::DataSet::State::Edit)
        m_data.cancel();
}

bool deleteWithAudit(core::TMainFormDati &session,
                     const fb::Sql &table,
                     int isn,
                     const QString &name,
                     const QString &errorPrefix)
{
    try {
        fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
        tran.startIfNeeded();
        // The delete and its audit share one change unit that is committed only after both
        // succeed. A DbError from either skips the commit and is shown after errorPrefix.
        fb::ChangeUnit unit(tran);
        fb::Query del(tran, "DELETE FROM " + table + " WHERE ISN=:Isn");
        del.setParam(QStringLiteral("Isn"), isn);
        del.exec();
        core::LogOperation(session,
                           QStringLiteral("D"),
                           name,
                           table.text(),
                           nullptr,
                           name,
                           isn,
                           QDateTime(QDate::currentDate(), QTime(0, 0)));
        unit.commit();
        return true;
    } catch (const fb::DbError &e) {
        platform::dialogs().message(errorPrefix + e.message());
        return false;
    }
}

bool confirmDeleteWithAudit(core::TMainFormDati &session,
                            const fb::Sql &table,
                            int isn,
                            const QString &name,
                            const QString &errorPrefix)
{
    // A No answer returns false before the transaction is touched.
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst ") + name
                                      + QStringLiteral(" ?")))
        return false;
    return deleteWithAudit(session, table, isn, name, errorPrefix);
}

} // namespace core
