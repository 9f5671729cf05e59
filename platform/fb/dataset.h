#pragma once

#include "platform/fb/database.h"

#include <QObject>
#include <QVector>

#include <optional>

namespace fb {

// A cached, editable result: the rows of a select held in memory, edited one at a time and
// written back through the insert, modify and delete statements. In those statements ":NAME"
// is the field's edited value and ":OLD_NAME" its stored one; the refresh statement reads a row
// back after it was written. Each field keeps its stored and edited value, so the audit log can
// list what an edit changed.
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    struct Change
    {
        QString field;
        QVariant oldValue;
        QVariant newValue;
    };

    explicit DataSet(Transaction &transaction, QObject *parent = nullptr);
    ~DataSet() override;

    Transaction &transaction() const;
    void setSelectSql(const Sql &sql);
    void setInsertSql(const Sql &sql) { m_insertSql = sql; }
    void setModifySql(const Sql &sql) { m_modifySql = sql; }
    void setDeleteSql(const Sql &sql) { m_deleteSql = sql; }
    void setRefreshSql(const Sql &sql) { m_refreshSql = sql; }
    // A select of the edited row as it is stored now, with "WITH LOCK" (":OLD_NAME" binds the
    // values read): run before the modify, which is refused with StaleRowError and writes
    // nothing when the row is gone or a column of the select differs from what was read, so
    // another workstation's change is never written over.
    void setCheckSql(const Sql &sql) { m_checkSql = sql; }
    const Sql &selectSql() const { return m_selectSql; }
    // Values of the select's parameters, and of statement parameters that name no field.
    void setParam(const QString &name, const QVariant &value);

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Reads the select again and returns to the row with the same key field value, if any.
    void reopen(const QString &keyField = QStringLiteral("ISN"));
    State state() const { return m_state; }

    const Columns &columns() const { return m_columns; }
    int fieldCount() const { return int(m_columns.size()); }
    int fieldIndex(const QString &name) const;

    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_current; }
    bool isEmpty() const { return m_rows.empty(); }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    bool locate(const QString &field, const QVariant &value);

    // The current row's value (the edited one while editing).
    FieldValue field(const QString &name) const;
    FieldValue field(int index) const;
    QVariant oldValue(const QString &name) const;
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;

    void append();
    void edit();
    void setValue(const QString &name, const QVariant &value);
    // Inside a ChangeUnit that is then rolled back (or whose commit fails), the row goes back to
    // its stored values and the dataset to the edit or insert it was in, with what was typed, so
    // that saving again writes it.
    void post();
    void cancel();
    void remove();
    // Bytes the cached rows hold.
    qsizetype cachedBytes() const;
    // The fields whose edited value differs from the stored one.
    QList<Change> changedFields() const;

Q_SIGNALS:
    void aboutToReset();
    void wasReset();
    void rowChanged(int row);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void currentChanged(int row);

private:
    friend class Transaction;
    struct Row
    {
        PackedRow packed;
        std::optional<QVector<QVariant>> values; // set once the row was written by this dataset
    };
    QVariant rowValue(const Row &row, int column) const;
    QVector<QVariant> rowValues(int row) const;
    void requireBrowse(const char *action) const;
    void runWrite(const Sql &sql, const QVector<QVariant> &stored, bool readReturning);
    void bindRowParams(Query &q, const QVector<QVariant> &stored) const;
    void refreshBuffer();
    void checkStored(const QVector<QVariant> &stored);
    void setCurrent(int row);
    void undoPost(quint64 layout,
                  int row,
                  const std::optional<QVector<QVariant>> &values,
                  State state,
                  const QVector<QVariant> &typed);

    Transaction *m_transaction; // null once an orphan of its transaction
    Sql m_selectSql, m_insertSql, m_modifySql, m_deleteSql, m_refreshSql, m_checkSql;
    QVariantMap m_params;
    Columns m_columns;
    std::vector<Row> m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    QVector<QVariant> m_buffer;
    quint64 m_layout = 0; // grows whenever rows are read, added or removed
};

} // namespace fb
