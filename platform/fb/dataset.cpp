/*
 * Keeps a select's rows in memory and moves a current-row cursor over them. It edits one row at a
 * time in m_buffer, which post writes back through the insert or modify statement. open fills
 * m_rows, and moving, editing, appending and deleting require Browse state. append and edit switch
 * to Insert or Edit until post or cancel returns to Browse. A row stays packed until this dataset
 * writes it; after that its values vector answers reads. Each change to the row list bumps
 * m_layout and is bracketed by the reset, insert or remove signals the grid model relies on.
 */
#include "platform/fb/dataset.h"

#include "platform/fb/api.h"

#include <firebird/Interface.h>

#include <QPointer>

#include <algorithm>

using namespace Firebird;

namespace fb {

DataSet::DataSet(Transaction &transaction, QObject *parent)
    : QObject(parent)
    , m_transaction(&transaction)
{
    // The transaction holds this pointer in its list, and the destructor takes it out again;
    // transaction() throws once m_transaction is null.
    m_transaction->m_dataSets.push_back(this);
}

DataSet::~DataSet()
{
    // With m_transaction null there is no list left to leave.
    if (m_transaction) {
        auto &ds = m_transaction->m_dataSets;
        ds.erase(std::remove(ds.begin(), ds.end(), this), ds.end());
    }
}

Transaction &DataSet::transaction() const
{
    if (!m_transaction)
        throw DbError(QStringLiteral("The dataset outlived its transaction"));
    return *m_transaction;
}

void DataSet::setSelectSql(const Sql &sql)
{
    m_selectSql = sql;
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    // Keys are upper-cased, while open and bindRowParams look them up by the query's parameter
    // names as reported, so a name given here matches only an upper-case one there.
    m_params.insert(name.toUpper(), value);
}

void DataSet::open()
{
    // Bumping m_layout first makes any pending undo from an earlier post do nothing. aboutToReset
    // comes before the rows are cleared so the model can begin its reset while they still exist.
    ++m_layout;
    Q_EMIT aboutToReset();
    m_rows.clear();
    m_state = State::Inactive;
    m_current = -1;
    try {
        Query q(transaction(), m_selectSql);
        q.prepare();
        for (const QString &name : q.paramNames())
            q.setParam(name, m_params.value(name));
        m_columns = q.columns();
        // Fetch straight into packed rows: the query packs them as they come.
        std::vector<PackedRow> rows = q.allRows();
        m_rows.reserve(rows.size());
        for (PackedRow &row : rows)
            m_rows.push_back(Row{std::move(row), std::nullopt});
    } catch (...) {
        Q_EMIT wasReset();
        throw;
    }
    m_state = State::Browse;
    Q_EMIT wasReset();
    // After a successful read the cursor is on row 0, or -1 when empty. bof is always true, and
    // eof is true only for an empty result.
    setCurrent(m_rows.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.empty();
}

void DataSet::close()
{
    ++m_layout;
    Q_EMIT aboutToReset();
    m_rows.clear();
    m_current = -1;
    m_state = State::Inactive;
    m_eof = m_bof = true;
    Q_EMIT wasReset();
}

void DataSet::reopen(const QString &keyField)
{
    QVariant key;
    // The key is taken before open, which clears the rows. If no row is found afterwards, the
    // cursor stays on the first row.
    if (m_current >= 0 && fieldIndex(keyField) >= 0)
        key = field(keyField).value();
    open();
    if (key.isValid())
        locate(keyField, key);
}

int DataSet::fieldIndex(const QString &name) const
{
    // Linear and case-insensitive; with duplicate names the first column wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void DataSet::setCurrent(int row)
{
    m_current = row;
    // Emitted even when the row does not change.
    Q_EMIT currentChanged(row);
}

void DataSet::first()
{
    requireBrowse("move");
    setCurrent(m_rows.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.empty();
}

void DataSet::last()
{
    requireBrowse("move");
    // With no rows this sets the cursor to -1 and keeps bof true.
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

void DataSet::next()
{
    requireBrowse("move");
    m_bof = false;
    // At the last row only eof is set and the cursor stays: with 3 rows and the cursor on 2, next
    // leaves it on 2 with eof true.
    if (m_current + 1 >= int(m_rows.size())) {
        m_eof = true;
        return;
    }
    setCurrent(m_current + 1);
}

void DataSet::prior()
{
    requireBrowse("move");
    m_eof = false;
    // At row 0, or with no current row, only bof is set.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrent(m_current - 1);
}

void DataSet::moveTo(int row)
{
    requireBrowse("move");
    // An out-of-range row is ignored and leaves bof and eof as they were.
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_bof = m_eof = false;
    setCurrent(row);
}

bool DataSet::locate(const QString &name, const QVariant &value)
{
    const int column = fieldIndex(name);
    if (column < 0 || m_state != State::Browse)
        return false;
    // Numeric columns compare as doubles, so 5 matches "5.0", and a null cell never matches. Other
    // columns match by QVariant equality or by equal text. The first matching row wins, and moveTo
    // clears bof and eof.
    const bool numeric = m_columns[size_t(column)].isNumeric();
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const QVariant v = rowValue(m_rows[size_t(r)], column);
        const bool same = numeric ? (!v.isNull() && v.toDouble() == value.toDouble())
                                  : (v == value || v.toString() == value.toString());
        if (same) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

QVariant DataSet::rowValue(const Row &row, int column) const
{
    // A row this dataset wrote is read from its values vector; any other row is decoded from its
    // packed bytes.
    if (row.values)
        return row.values->value(column);
    return decodeValue(m_columns[size_t(column)], row.packed, column);
}

QVector<QVariant> DataSet::rowValues(int row) const
{
    // An out-of-range row yields fieldCount invalid values.
    QVector<QVariant> values(fieldCount());
    if (row < 0 || row >= int(m_rows.size()))
        return values;
    for (int c = 0; c < fieldCount(); ++c)
        values[c] = rowValue(m_rows[size_t(row)], c);
    return values;
}

FieldValue DataSet::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Lauks '%1' nav atrasts").arg(name));
    return field(i);
}

FieldValue DataSet::field(int index) const
{
    const Column &c = m_columns.at(size_t(index));
    // While editing or inserting, the buffer answers regardless of which row it is.
    if (m_state == State::Edit || m_state == State::Insert)
        return FieldValue(&c, m_buffer.value(index));
    if (m_current < 0)
        return FieldValue(&c, QVariant());
    const Row &row = m_rows[size_t(m_current)];
    if (row.values)
        return FieldValue(&c, row.values->value(index));
    return fieldValue(c, row.packed, index);
}

QVariant DataSet::oldValue(const QString &name) const
{
    const int i = fieldIndex(name);
    // During an insert there is no stored value, so this returns an invalid QVariant.
    if (i < 0 || m_current < 0 || m_state == State::Insert)
        return QVariant();
    return rowValue(m_rows[size_t(m_current)], i);
}

QVariant DataSet::value(int row, int column) const
{
    // row must lie in 0..recordCount()-1. Only the current row under edit or insert reads the
    // buffer.
    if (row == m_current && (m_state == State::Edit || m_state == State::Insert))
        return m_buffer.value(column);
    return rowValue(m_rows[size_t(row)], column);
}

QString DataSet::text(int row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    const Row &r = m_rows[size_t(row)];
    // An unwritten row outside an edit is formatted straight from its packed bytes. Otherwise its
    // value goes through displayText.
    if (!r.values && !(row == m_current && m_state != State::Browse))
        return fieldValue(c, r.packed, column).asString();
    return displayText(c, value(row, column));
}

void DataSet::requireBrowse(const char *action) const
{
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("Dataset not in browse mode: cannot %1")
                              .arg(QString::fromLatin1(action)));
}

void DataSet::append()
{
    requireBrowse("append");
    // The buffer starts as fieldCount invalid values. The placeholder row takes a copy of it, so
    // the grid has values to read for the new last row.
    m_buffer = QVector<QVariant>(fieldCount());
    ++m_layout;
    const int row = int(m_rows.size());
    Q_EMIT rowAboutToBeInserted(row);
    m_rows.push_back(Row{PackedRow(), m_buffer});
    m_state = State::Insert;
    Q_EMIT rowInserted(row);
    m_bof = m_eof = false;
    setCurrent(row);
}

void DataSet::edit()
{
    requireBrowse("edit");
    // Throws DbError when there is no current row.
    if (m_current < 0)
        throw DbError(QStringLiteral("Nav izvēlēts ieraksts, ko labot"));
    // The buffer starts as the stored row, so fields not set keep their values.
    m_buffer = rowValues(m_current);
    m_state = State::Edit;
}

void DataSet::setValue(const QString &name, const QVariant &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Lauks '%1' nav atrasts").arg(name));
    m_buffer[i] = value;
    // Lets the grid repaint the row being edited.
    Q_EMIT rowChanged(m_current);
}

qsizetype DataSet::cachedBytes() const
{
    // Counts the reserved row slots plus each packed row's byte size.
    qsizetype bytes = qsizetype(m_rows.capacity() * sizeof(Row));
    for (const Row &r : m_rows)
        bytes += r.packed.byteSize();
    return bytes;
}

QList<DataSet::Change> DataSet::changedFields() const
{
    QList<Change> changes;
    if (m_state != State::Edit && m_state != State::Insert)
        return changes;
    // During an insert every stored value is invalid, so each non-null typed field is reported.
    // Values that display the same text count as unchanged, and null against non-null always
    // counts.
    const QVector<QVariant> stored
            = m_state == State::Edit ? rowValues(m_current) : QVector<QVariant>(fieldCount());
    for (int i = 0; i < fieldCount(); ++i) {
        const QVariant &o = stored[i];
        const QVariant &n = m_buffer[i];
        const bool same = (o.isNull() && n.isNull())
                          || (!o.isNull() && !n.isNull()
                              && displayText(m_columns[size_t(i)], o)
                                         == displayText(m_columns[size_t(i)], n));
        if (!same)
            changes.append(Change{m_columns[size_t(i)].name, o, n});
    }
    return changes;
}

void DataSet::bindRowParams(Query &q, const QVector<QVariant> &stored) const
{
    for (const QString &name : q.paramNames()) {
        // ":OLD_X" binds the stored value of field X. When X names no field, the whole name falls
        // through to the lookups below.
        if (name.startsWith(QLatin1String("OLD_"))) {
            const int i = fieldIndex(name.mid(4));
            if (i >= 0) {
                q.setParam(name, stored.value(i));
                continue;
            }
        }
        // A field's edited value shadows a parameter of the same name; a name found in neither
        // throws DbError.
        const int i = fieldIndex(name);
        if (i >= 0)
            q.setParam(name, m_buffer.value(i));
        else if (m_params.contains(name))
            q.setParam(name, m_params.value(name));
        else
            throw DbError(QStringLiteral("No field or value for parameter :%1").arg(name));
    }
}

void DataSet::runWrite(const Sql &sql, const QVector<QVariant> &stored, bool readReturning)
{
    Query q(transaction(), sql);
    q.prepare();
    bindRowParams(q, stored);
    q.exec();
    // RETURNING columns are copied into the buffer by name; columns that name no field are
    // ignored.
    if (readReturning) {
        for (int c = 0; c < q.fieldCount(); ++c) {
            const int i = fieldIndex(q.columns()[size_t(c)].name);
            if (i >= 0)
                m_buffer[i] = q.field(c).value();
        }
    }
}

void DataSet::refreshBuffer()
{
    // Without a refresh statement, or when it finds no row, the buffer keeps what was typed plus
    // any RETURNING values.
    if (m_refreshSql.isEmpty())
        return;
    Query q(transaction(), m_refreshSql);
    q.prepare();
    bindRowParams(q, m_buffer);
    q.open();
    if (q.eof())
        return;
    for (int c = 0; c < q.fieldCount(); ++c) {
        const int i = fieldIndex(q.columns()[size_t(c)].name);
        if (i >= 0)
            m_buffer[i] = q.field(c).value();
    }
}

void DataSet::checkStored(const QVector<QVariant> &stored)
{
    // No row throws StaleRowError(true). Any select column that names a field and differs from the
    // stored value by sameValue is collected, and those names throw StaleRowError(false).
    Query q(transaction(), m_checkSql);
    q.prepare();
    bindRowParams(q, stored);
    q.open();
    if (q.eof())
        throw StaleRowError(true, {});
    QStringList changed;
    for (int c = 0; c < q.fieldCount(); ++c) {
        const int i = fieldIndex(q.columns()[size_t(c)].name);
        if (i >= 0 && !sameValue(m_columns[size_t(i)], stored.value(i), q.field(c).value()))
            changed << m_columns[size_t(i)].name;
    }
    if (!changed.isEmpty())
        throw StaleRowError(false, changed);
}

void DataSet::post()
{
    // Posting in Browse does nothing; an Inactive dataset throws.
    if (m_state == State::Browse)
        return;
    if (m_state == State::Inactive)
        throw DbError(QStringLiteral("Dataset not open"));
    const State before = m_state;
    // What was typed and the row's values before posting are captured here for the undo.
    const QVector<QVariant> typed = m_buffer;
    const int row = m_current;
    const std::optional<QVector<QVariant>> stored = m_rows[size_t(row)].values;
    if (m_state == State::Insert) {
        if (m_insertSql.isEmpty())
            throw DbError(QStringLiteral("No insert statement"));
        // An insert binds its ":OLD_" parameters to invalid values.
        runWrite(m_insertSql, QVector<QVariant>(fieldCount()), true);
    } else {
        if (m_modifySql.isEmpty())
            throw DbError(QStringLiteral("No modify statement"));
        // The ":OLD_" values are the row as read. The check runs before the modify, so nothing is
        // written when it throws.
        const QVector<QVariant> stored = rowValues(m_current);
        if (!m_checkSql.isEmpty())
            checkStored(stored);
        runWrite(m_modifySql, stored, true);
    }
    refreshBuffer();
    // From here on the row reads from this vector instead of its packed bytes.
    m_rows[size_t(m_current)].values = m_buffer;
    m_state = State::Browse;
    // The QPointer makes the undo skip a destroyed dataset. The captured layout makes it skip once
    // rows were read, added or removed.
    transaction().addUndo(
            [self = QPointer<DataSet>(this), layout = m_layout, row, stored, before, typed] {
                if (self)
                    self->undoPost(layout, row, stored, before, typed);
            });
    Q_EMIT rowChanged(m_current);
}

void DataSet::undoPost(quint64 layout,
                       int row,
                       const std::optional<QVector<QVariant>> &values,
                       State state,
                       const QVector<QVariant> &typed)
{
    // Rows read again or moved since: the window shows what is stored, nothing to put back.
    if (layout != m_layout || m_state != State::Browse || row < 0 || row >= int(m_rows.size()))
        return;
    // Puts back the row's earlier values, where nullopt returns it to its packed bytes. It also
    // restores the typed buffer and the Edit or Insert state, so that posting again writes the
    // row.
    m_rows[size_t(row)].values = values;
    m_buffer = typed;
    m_state = state;
    setCurrent(row);
    Q_EMIT rowChanged(row);
}

void DataSet::cancel()
{
    // The placeholder row is dropped and the cursor stays at its index, or falls to the new last
    // row: removing row 3 of 4 leaves min(3, 2) = 2, and an emptied set gives -1.
    if (m_state == State::Insert) {
        ++m_layout;
        const int row = m_current;
        Q_EMIT rowAboutToBeRemoved(row);
        m_rows.erase(m_rows.begin() + row);
        m_state = State::Browse;
        Q_EMIT rowRemoved(row);
        setCurrent(std::min(row, int(m_rows.size()) - 1));
    } else if (m_state == State::Edit) {
        // The row itself was never changed while editing, so only the state and the display are
        // restored.
        m_state = State::Browse;
        Q_EMIT rowChanged(m_current);
    }
    m_buffer.clear();
}

void DataSet::remove()
{
    requireBrowse("delete");
    if (m_current < 0)
        throw DbError(QStringLiteral("Nav izvēlēts ieraksts, ko dzēst"));
    if (m_deleteSql.isEmpty())
        throw DbError(QStringLiteral("No delete statement"));
    // Loading the row into the buffer makes both ":NAME" and ":OLD_NAME" bind stored values.
    m_buffer = rowValues(m_current);
    // The delete runs before the row is removed, so a failing statement leaves the row in place.
    runWrite(m_deleteSql, m_buffer, false);
    ++m_layout;
    const int row = m_current;
    Q_EMIT rowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + row);
    Q_EMIT rowRemoved(row);
    // Deleting the last row sets eof: with 3 rows, deleting row 2 leaves the cursor on 1 with eof
    // true.
    m_eof = row >= int(m_rows.size());
    setCurrent(std::min(row, int(m_rows.size()) - 1));
    m_buffer.clear();
}

} // namespace fb
