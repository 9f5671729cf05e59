/*
 * Writes audit rows into O_OPERACIJAS through the session's transaction and, for an edit, builds
 * the list of changed columns. auditChangedColumns reads the stored row, compares every column the
 * dataset also has with auditValuesDiffer, and formats values with auditValueText. writeRecord
 * builds the insert, adding PIEZIMES2 only when that list is non-empty, and swallows failures
 * except a lost connection. LogOperation and LogIBOperation differ only in the variant flag.
 * OperationLog keeps one prepared insert for repeated records without a dataset.
 */
#include "core/procs/audit.h"

#include "core/procs/logging.h"
#include "core/session/mainformdati.h"
#include "platform/codec.h"
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"

#include <QLocale>

#include <optional>

namespace core {

namespace {

bool isNull(const QVariant &v)
{
    // An invalid QVariant and a null one both count as NULL.
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant &v)
{
    // Only these types count as numbers; a number held as text is compared as text unless the
    // other side is one of them.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

QDateTime asDateTime(const QVariant &v)
{
    // A date becomes midnight of that day, so a QDate and a QDateTime at 00:00 on the same day
    // compare equal.
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Any other value is parsed as text, first as dd.MM.yyyy HH:mm:ss, then as a bare dd.MM.yyyy
    // taken at 00:00.
    const QString s = v.toString();
    const QDateTime withTime = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (withTime.isValid())
        return withTime;
    // Text matching neither pattern gives an invalid value, which auditValuesDiffer counts as a
    // difference.
    return QDateTime(QDate::fromString(s, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
}

QString text(const QVariant &v)
{
    // Byte arrays are decoded as Windows-1257 text rather than read as raw bytes.
    return v.typeId() == QMetaType::QByteArray ? platform::fromWin1257(v.toByteArray())
                                               : v.toString();
}

} // namespace

QString auditValueText(const QVariant &value)
{
    if (isNull(value))
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double: 2.5 stays "2.5", and 3.0 gives
        // "3".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Exactly midnight is dropped, so a date-only value stored as a timestamp reads like a
        // plain date.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return text(value);
    }
}

bool auditValuesDiffer(const QVariant &stored, const QVariant &edited)
{
    if (isNull(stored) || isNull(edited))
        return isNull(stored) != isNull(edited);
    if (isNumber(stored) || isNumber(edited)) {
        bool okStored = false, okEdited = false;
        const double a = stored.toDouble(&okStored);
        const double b = edited.toDouble(&okEdited);
        // Both sides are read as doubles; a side that does not convert counts as a difference. 5
        // against "5.0" is equal, 5 against "x" differs.
        return !(okStored && okEdited && a == b);
    }
    if (isDate(stored) || isDate(edited)) {
        const QDateTime a = asDateTime(stored), b = asDateTime(edited);
        // An unparsable side makes the pair differ, even when both sides fail.
        return !(a.isValid() && b.isValid() && a == b);
    }
    // The remaining case compares text, with byte arrays decoded first.
    return text(stored) != text(edited);
}

QString auditChangedColumns(fb::Transaction &transaction,
                            const QString &table,
                            int key,
                            const fb::DataSet &dataset)
{
    QString list;
    try {
        // The query uses the name returned here rather than the caller's text; a table it does not
        // know gives an empty list.
        const std::optional<fb::Sql> name = fb::Sql::table(transaction, table);
        if (!name)
            return list;
        fb::Query q(transaction, "SELECT * FROM " + *name + " WHERE ISN=:ISN");
        q.setParam(QStringLiteral("ISN"), key);
        q.open();
        // A missing row gives an empty list, just as when no column differs.
        if (q.eof())
            return list;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const QString column = q.columns()[size_t(i)].name;
            // Columns the dataset lacks are skipped, so only columns it carries can be listed.
            if (dataset.fieldIndex(column) < 0)
                continue;
            const QVariant stored = q.field(i).value();
            const QVariant edited = dataset.field(column).value();
            if (!auditValuesDiffer(stored, edited))
                continue;
            // A password hash, old or new, has no place in the audit: only that it changed.
            if (column == QLatin1String("PASWORD")) {
                list += column + QStringLiteral(":mainīta |  | ");
                continue;
            }
            // Each entry reads COLUMN:old->new with separators, NULL written for a side without a
            // value.
            list += column + QLatin1Char(':')
                    + (isNull(stored) ? QStringLiteral("NULL") : auditValueText(stored))
                    + QStringLiteral("->")
                    + (isNull(edited) ? QStringLiteral(" NULL ")
                                      : auditValueText(edited) + QStringLiteral(" | "))
                    + QStringLiteral(" | ");
        }
    } catch (const fb::DbError &error) {
        // A lost connection took the change with it: the caller must not go on.
        if (error.connectionLost())
            throw;
        // The record is written with the list built so far.
        qCWarning(core::lcAudit) << "changed columns of" << table << key
                                 << "not read:" << error.message();
    }
    // After a database error that is not a lost connection, this holds the entries built before
    // it.
    return list;
}

namespace {

// The insert without PIEZIMES2, prepared once by OperationLog; it matches the text writeRecord
// builds when there are no changes.
const fb::Sql kRecordSql
        = "INSERT INTO O_OPERACIJAS (TAUSTINS, IEVKODS, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, "
          "ISN_BAZE, PIEZIMES) VALUES (:TAUSTINS, :IEVKODS, :IEVDAT, :IEVLAIKS, :DATUMS, :NUMURS, "
          ":BAZE, :ISN_BAZE, :PIEZIMES)";

// `prepared` (may be null): a query of kRecordSql to use for a record without changes.
void writeRecord(core::TMainFormDati *session,
                 bool ibVariant,
                 const QString &action,
                 const QString &number,
                 const QString &table,
                 const fb::DataSet *dataset,
                 const QString &note,
                 int key,
                 const QDateTime &date,
                 fb::Query *prepared = nullptr)
{
    // No session means no record and no error.
    if (!session)
        return;
    try {
        fb::Transaction &tran = session->CORVANTIS_DB_TRAN;
        QString changes;
        // Only an edit ("L") with a table and a dataset gets a change list; OperationLog passes no
        // dataset, so its records never carry one.
        if (action == QLatin1String("L") && !table.isEmpty() && dataset)
            changes = auditChangedColumns(tran, table, key, *dataset);
        const QDateTime now = QDateTime::currentDateTime();
        const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
        fb::Sql columns
                = "TAUSTINS, IEVKODS, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, ISN_BAZE, PIEZIMES";
        fb::Sql values = ":TAUSTINS, :IEVKODS, :IEVDAT, :IEVLAIKS, :DATUMS, :NUMURS,"
                         " :BAZE, :ISN_BAZE, :PIEZIMES";
        if (!changes.isEmpty()) {
            columns += ", PIEZIMES2";
            values += ", :PIEZIMES2";
        }
        std::optional<fb::Query> own;
        // A new query is built when nothing was prepared or when PIEZIMES2 is needed, because the
        // prepared text lacks that column.
        if (!prepared || !changes.isEmpty())
            own.emplace(tran, "INSERT INTO O_OPERACIJAS (" + columns + ") VALUES (" + values + ")");
        fb::Query &ins = own ? *own : *prepared;
        // Values are cut to these lengths: action 10, user 20, table 20, note 100. The variant
        // flag changes only the time and number lengths.
        ins.setParam(QStringLiteral("TAUSTINS"), action.left(10));
        ins.setParam(QStringLiteral("IEVKODS"), session->CurrentUserName.left(20));
        ins.setParam(QStringLiteral("IEVDAT"), now.date());
        ins.setParam(QStringLiteral("IEVLAIKS"), ibVariant ? time.left(10) : time);
        ins.setParam(QStringLiteral("DATUMS"), date);
        // A 17-character number loses its last 2 characters without the variant and is kept whole
        // with it.
        ins.setParam(QStringLiteral("NUMURS"), number.left(ibVariant ? 20 : 15));
        ins.setParam(QStringLiteral("BAZE"), table.left(20));
        ins.setParam(QStringLiteral("ISN_BAZE"), key);
        ins.setParam(QStringLiteral("PIEZIMES"), note.left(100));
        if (!changes.isEmpty())
            ins.setParam(QStringLiteral("PIEZIMES2"), changes);
        // Executed in the shared transaction; nothing here commits.
        ins.exec();
    } catch (const fb::DbError &error) {
        // A lost connection took the change it describes with it: that fails, not just the record.
        if (error.connectionLost())
            throw;
        qCWarning(core::lcAudit) << "audit record" << action << table << key
                                 << "not written:" << error.message();
    } catch (const std::exception &error) {
        // The audit never stops the change it describes.
        qCWarning(core::lcAudit) << "audit record" << action << table << key
                                 << "not written:" << platform::errorMessage(error);
    }
}

} // namespace

OperationLog::OperationLog(core::TMainFormDati &session, bool ibVariant)
    : m_session(session)
    , m_ibVariant(ibVariant)
{}

OperationLog::~OperationLog() = default;

void OperationLog::write(const QString &action,
                         const QString &number,
                         const QString &table,
                         const QString &note,
                         int key,
                         const QDateTime &date)
{
    // Prepared on the first write and reused by every later one of this object.
    if (!m_insert)
        m_insert = std::make_unique<fb::Query>(m_session.CORVANTIS_DB_TRAN, kRecordSql);
    // With no dataset no change list is built, so the prepared query is always the one executed.
    writeRecord(&m_session,
                m_ibVariant,
                action,
                number,
                table,
                nullptr,
                note,
                key,
                date,
                m_insert.get());
}

void LogOperation(core::TMainFormDati &session,
                  const QString &action,
                  const QString &number,
                  const QString &table,
                  const fb::DataSet *dataset,
                  const QString &note,
                  int key,
                  const QDateTime &date)
{
    // Variant flag off: 15-character number, full time text.
    core::writeRecord(&session, false, action, number, table, dataset, note, key, date);
}

void LogIBOperation(core::TMainFormDati &session,
                    const QString &action,
                    const QString &number,
                    const QString &table,
                    const fb::DataSet *dataset,
                    const QString &note,
                    int key,
                    const QDateTime &date)
{
    // Variant flag on: 20-character number, time cut to 10 characters.
    core::writeRecord(&session, true, action, number, table, dataset, note, key, date);
}

} // namespace core
