#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
class DataSet;
class Query;
class Transaction;
} // namespace fb

namespace core {

class TMainFormDati;

// One audit record in O_OPERACIJAS, written in the session's shared transaction and not
// committed. For an edit ("L") the stored row of `table` with key `key` is compared with the
// dataset's current values and the columns that differ are listed. A failure is swallowed: the
// caller goes on as if the record had been written; only a lost connection is thrown, as the
// change itself went with it.
//
// LogOperation keeps 15 characters of the number and lists changes only when a dataset is given;
// LogIBOperation keeps 20 and is used with the edited dataset of an editor.
void LogOperation(TMainFormDati &session,
                  const QString &action,
                  const QString &number,
                  const QString &table,
                  const fb::DataSet *dataset,
                  const QString &note,
                  int key,
                  const QDateTime &date);
void LogIBOperation(TMainFormDati &session,
                    const QString &action,
                    const QString &number,
                    const QString &table,
                    const fb::DataSet *dataset,
                    const QString &note,
                    int key,
                    const QDateTime &date);

// LogOperation's records without a dataset, many in a row: the insert is prepared once. Failures
// are swallowed as there. ibVariant: LogIBOperation's records instead.
class OperationLog
{
public:
    explicit OperationLog(TMainFormDati &session, bool ibVariant = false);
    ~OperationLog();
    OperationLog(const OperationLog &) = delete;
    OperationLog &operator=(const OperationLog &) = delete;

    void write(const QString &action,
               const QString &number,
               const QString &table,
               const QString &note,
               int key,
               const QDateTime &date);

private:
    TMainFormDati &m_session;
    bool m_ibVariant;
    std::unique_ptr<fb::Query> m_insert;
};

// A value as the changed-column list writes it: text as it is, numbers in their shortest form,
// dates dd.MM.yyyy with " HH:mm:ss" only when there is a time of day.
QString auditValueText(const QVariant &value);
// Whether two values differ: NULL equals only NULL, numbers and dates compare by value.
bool auditValuesDiffer(const QVariant &stored, const QVariant &edited);
// The changed-column list for the row of `table` with key `key` against the dataset; empty when
// the table is not one of the database's, the row is missing or nothing differs.
QString auditChangedColumns(fb::Transaction &transaction,
                            const QString &table,
                            int key,
                            const fb::DataSet &dataset);

} // namespace core
