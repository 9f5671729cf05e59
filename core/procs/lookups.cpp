/*
 * Reads single values and makes checks in the session's shared transaction. LookupText and
 * LookupNumber share openLookup, which confirms the names in the database before building its
 * select; both turn any failure into an empty answer with a warning. The other functions let
 * database errors through. NextContractNumber reuses one prepared query for every candidate
 * number.
 */
#include "core/procs/lookups.h"

#include "core/procs/dates.h"
#include "core/procs/logging.h"
#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

namespace core {

namespace {

// Runs "SELECT column FROM table WHERE ISN = :ISN" and stays on its first row. Throws for a name
// that is not the database's own.
void openLookup(fb::Query &q, const QString &table, int key, const QString &column)
{
    fb::Transaction &tran = q.transaction();
    // Names reach the SQL only after fb::Sql::table and fb::Sql::column have found them in the
    // database; an unknown one leaves an empty optional and ends at the throw.
    const std::optional<fb::Sql> tableName = fb::Sql::table(tran, table);
    const std::optional<fb::Sql> columnName
            = tableName ? fb::Sql::column(tran, *tableName, column) : std::nullopt;
    if (!columnName)
        throw fb::DbError(QStringLiteral("Unknown table or column"));
    // The row is chosen by ISN, so a table without an ISN column fails at the open, and the caller
    // answers empty.
    q.setSql("SELECT " + *columnName + " FROM " + *tableName + " WHERE ISN = :ISN");
    q.setParam(QStringLiteral("ISN"), key);
    q.open();
}

} // namespace

QString LookupText(TMainFormDati &session, const QString &table, int key, const QString &column)
{
    try {
        fb::Query q(session.CORVANTIS_DB_TRAN);
        openLookup(q, table, key, column);
        return q.eof() ? QString() : q.field(0).asString();
    } catch (const std::exception &error) {
        qCWarning(lcLookups) << "look-up of" << table << key << column
                             << "failed:" << platform::errorMessage(error);
        return QString();
    }
}

double LookupNumber(TMainFormDati &session, const QString &table, int key, const QString &column)
{
    try {
        fb::Query q(session.CORVANTIS_DB_TRAN);
        openLookup(q, table, key, column);
        if (q.eof() || q.field(0).isNull())
            return 0;
        const QVariant value = q.field(0).value();
        // Text counts only when the whole trimmed text reads as a number: " 12.5 " gives 12.5 and
        // "12a" gives 0. Dates, times, bytes and booleans give 0, not a converted value.
        switch (value.typeId()) {
        case QMetaType::QString: {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            return ok ? d : 0;
        }
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
        case QMetaType::QByteArray:
        case QMetaType::Bool:
            return 0;
        default:
            return q.field(0).asDouble();
        }
    } catch (const std::exception &error) {
        qCWarning(lcLookups) << "look-up of" << table << key << column
                             << "failed:" << platform::errorMessage(error);
        return 0;
    }
}

bool ClientCodeTaken(TMainFormDati &session, int clientKey, const QString &code)
{
    // An empty code is not looked up, so clients without a code never clash.
    if (code.isEmpty())
        return false;
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT ISN FROM N_KLIENTS WHERE N_KLIENTS.IDKODS =:IDKODS AND"
                " N_KLIENTS.ISN != :ISKLIENT");
    q.setParam(QStringLiteral("IDKODS"), code);
    q.setParam(QStringLiteral("ISKLIENT"), clientKey);
    q.open();
    // A row whose ISN is 0 or below does not count as taken.
    return !q.eof() && q.field(QStringLiteral("ISN")).asInt() > 0;
}

QString NextContractNumber(TMainFormDati &session, const QDate &today)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    const QString base = core::SettingsStore(tran).contractPrefix() + DateToSlashText(today);
    fb::Query taken(tran, "SELECT ISN FROM N_LIGUMS WHERE NUMURS=:NUMURS");
    // Tries the bare base first, then base-1, base-2 and so on. When the base and base-1 are both
    // in N_LIGUMS, base-2 is returned.
    for (int counter = 0;; ++counter) {
        const QString candidate
                = counter > 0 ? base + QLatin1Char('-') + QString::number(counter) : base;
        taken.setParam(QStringLiteral("NUMURS"), candidate);
        taken.open();
        const bool free = taken.eof();
        // Closing the query lets it run again with the next candidate's parameter.
        taken.close();
        if (free)
            return candidate;
    }
}

std::optional<QDate> recordDate(TMainFormDati &session, DatedRecord record, int key)
{
    // Keys of 0 or below are answered without a query.
    if (key <= 0)
        return std::nullopt;
    fb::Sql sql;
    switch (record) {
    case DatedRecord::JournalEntry:
        sql = "SELECT DATUMS FROM O_ZURNALS WHERE ISN=:ISN";
        break;
    case DatedRecord::Invoice:
        sql = "SELECT DATUMS FROM O_PAVOUT_HD WHERE ISN=:ISN";
        break;
    case DatedRecord::Payment:
        sql = "SELECT DATUMS FROM O_APMAKS_HD WHERE ISN=:ISN";
        break;
    }
    fb::Query q(session.CORVANTIS_DB_TRAN, sql);
    q.setParam(QStringLiteral("ISN"), key);
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.field(0).asDate();
}

} // namespace core
