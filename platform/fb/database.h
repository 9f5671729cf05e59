#pragma once

#include "platform/fb/error.h"
#include "platform/fb/lockfolder.h"
#include "platform/fb/row.h"
#include "platform/fb/sql.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

namespace detail {
class Status;
struct DeferredBlobs;
} // namespace detail

struct ConnectionParams
{
    QString path;     // a local file opens the embedded engine, "host:path" or "host/port:path" a
                      // server
    QString user;     // empty: ConnectionSettings::user()
    QString password; // empty: ConnectionSettings::password()
    QString lcCtype;  // "WIN1257_LV", "UNICODE_FSS", or empty for none
    int sqlDialect = 3;
    int connectTimeout = -1; // seconds to wait for a server; below 0: ConnectionSettings

    static ConnectionParams withSettings(const QString &path, const QString &lcCtype);
};

class Transaction;
class DataSet;

// Parents (database, transaction) know their children (transactions; queries and datasets) by
// raw pointer. A child must go before its parent: a parent that dies with children left reports
// it (a failed assertion in a debug build) and cuts them loose, so they throw instead of touching
// freed memory.
class Database
{
public:
    Database() = default;
    explicit Database(ConnectionParams params)
        : m_params(std::move(params))
    {}
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void setParams(const ConnectionParams &params) { m_params = params; }
    const ConnectionParams &params() const { return m_params; }
    void setPath(const QString &path) { m_params.path = path; }
    QString path() const { return m_params.path; }

    // A local file is refused when a process of another lock folder has it open (lockfolder.h),
    // or when it cannot be checked. A file deleted or replaced while connected, or opened by an
    // engine of another lock folder since, is found at the next transaction start or commit: the
    // connection is let go as a lost one (what was not committed is rolled back), with a message
    // that says so.
    void connect();
    void disconnect();
    bool connected() const { return m_attachment != nullptr; }
    // The server ended the connection (or the network failed) while it was in use: its
    // transactions and statements are let go, and the next transaction start connects again.
    bool connectionLost() const { return m_lost; }

    // Creates the database file (or server database) and leaves it connected.
    void create(const Sql &defaultCharset = "WIN1257",
                const Sql &collation = "WIN1257_LV",
                int pageSize = 8192);
    // Drops the connected database.
    void drop();

    Firebird::IAttachment *attachment() const { return m_attachment; }
    int dialect() const { return m_params.sqlDialect; }

private:
    friend class Transaction;
    friend class Query;
    QByteArray buildDpb() const;
    void connectWith(const QString &target, const QByteArray &dpb, bool create);
    void claimAttachedFile(const QString &target, LockFolderClaim &claim);
    void guardFile();
    void reconnect();
    void dropLostConnection() noexcept;
    // Runs a call on this connection; a failure that lost the connection is said as such and
    // lets the connection go.
    template<typename F>
    auto watched(F &&f) -> decltype(f());
    void registerTransaction(Transaction *t);
    void unregisterTransaction(Transaction *t);

    ConnectionParams m_params;
    Firebird::IAttachment *m_attachment = nullptr;
    std::vector<Transaction *> m_transactions;
    LockFolderClaim m_claim;
    bool m_lost = false;
};

struct TransactionParams
{
    enum class Isolation { Concurrency, ReadCommitted, Consistency };
    Isolation isolation = Isolation::ReadCommitted;
    bool recVersion = true;
    bool wait = false;
    bool readOnly = false;
    // With wait: how long a lock is waited for before the statement fails as a lock conflict
    // (0: until it is free).
    int lockTimeoutSeconds = 0;

    // The shared transaction: "read_committed", "rec_version", "nowait".
    static TransactionParams shared() { return {}; }
    static TransactionParams readOnlyCommitted()
    {
        TransactionParams p;
        p.readOnly = true;
        return p;
    }
    static TransactionParams waitingAtMost(int seconds)
    {
        TransactionParams p;
        p.wait = true;
        p.lockTimeoutSeconds = seconds;
        return p;
    }
};

class Transaction
{
public:
    explicit Transaction(Database &db, TransactionParams params = TransactionParams::shared());
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Database &database() const;
    void setParams(const TransactionParams &params) { m_params = params; }

    void start();
    void startIfNeeded()
    {
        if (!active())
            start();
    }
    // A commit or rollback is refused while a ChangeUnit is open on the transaction. A full
    // commit or rollback ends the cursors of every query: a query that was still reading rows
    // then throws on its next step.
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool active() const { return m_transaction != nullptr; }
    int openUnits() const { return m_openUnits; }

    // Runs one statement with no parameters and no result (DDL, SAVEPOINT ...).
    void executeImmediate(const Sql &sql);

    Firebird::ITransaction *handle();

private:
    friend class Database;
    friend class Query;
    friend class DataSet;
    friend class ChangeUnit;
    void requireNoOpenUnit(const char *action) const;
    // What undoes a dataset's post in the innermost open unit when that unit does not stay.
    void addUndo(std::function<void()> undo);
    void endWork(bool commit);
    void abandonWork() noexcept;
    void loseCursors();
    void detach();

    Database *m_db;
    TransactionParams m_params;
    Firebird::ITransaction *m_transaction = nullptr;
    std::vector<class Query *> m_queries;
    std::vector<DataSet *> m_dataSets;
    int m_openUnits = 0;
    std::vector<class ChangeUnit *> m_units; // the open ones, innermost last
};

// A change of several statements as one unit: SAVEPOINT on construction, RELEASE on commit(),
// ROLLBACK TO SAVEPOINT when left without commit(), so a later commit retaining never commits
// half a change. While a unit is open its transaction refuses commits and rollbacks. When the
// commit fails the change is rolled back and the error rethrown; when even the rollback to the
// savepoint fails, the transaction's uncommitted work is rolled back. A dataset posted in a unit
// that does not stay goes back to the edit or insert it was in, with what was typed. When the
// connection is lost while a unit is open, every further statement of the unit fails: the
// transaction does not start again on a new connection until the unit is left.
class ChangeUnit
{
public:
    explicit ChangeUnit(Transaction &transaction);
    ~ChangeUnit();
    ChangeUnit(const ChangeUnit &) = delete;
    ChangeUnit &operator=(const ChangeUnit &) = delete;

    // Releases the savepoint and, unless told otherwise, commits retaining.
    void commit(bool commitRetaining = true);
    void rollback();

private:
    friend class Transaction;
    void finish();
    void undoPosts() noexcept;

    Transaction &m_transaction;
    Sql m_name;
    bool m_done = false;
    std::vector<std::function<void()>> m_undo;
};

// Named parameters (":NAME") of a statement: the positions each name is bound to.
struct ParsedSql
{
    QString sql;       // with "?" in place of each parameter
    QStringList names; // one per "?" in order (a name may repeat)
    static ParsedSql parse(const QString &sql);
};

class Query
{
public:
    explicit Query(Transaction &transaction, const Sql &sql = Sql());
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setSql(const Sql &sql);
    const Sql &sql() const { return m_sql; }
    // Off: the text is sent as it stands (statements whose ":" is PSQL's, as in trigger bodies).
    void setParamCheck(bool on) { m_paramCheck = on; }

    void prepare();
    bool prepared() const { return m_statement != nullptr; }

    // Parameters are kept across executions until changed.
    void setParam(const QString &name, const QVariant &value);
    void setParams(const QVariantMap &values);
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    void clearParams();

    class RowIterator;
    struct RowRange;
    // The one way to loop over a select's rows; it opens the query:
    //     for (const fb::Query &row : q.rows())
    //         names << row.field("NAME").asString();
    RowRange rows();
    // Every row of the select, for a caller that keeps them all (a list): blobs are read after
    // the last row, in the order they are stored, which for rows sorted by anything but the
    // table's own order costs far less than reading each with its row.
    std::vector<PackedRow> allRows();

    // Runs the select and stands on its first row (eof() when there is none): for a single row.
    void open();
    bool eof() const { return m_eof; }
    void close();
    bool isOpen() const { return m_resultSet != nullptr || m_singleRowOpen; }

    // Runs a statement; a RETURNING clause's values are then read with field().
    void exec();
    void exec(const QVariantMap &values)
    {
        setParams(values);
        exec();
    }
    unsigned rowsAffected() const { return m_rowsAffected; }

    // The current row (after open or a step of rows(), or after exec with RETURNING).
    int fieldCount() const { return int(m_columns.size()); }
    const Columns &columns() const { return m_columns; }
    int fieldIndex(const QString &name) const; // -1 when missing
    FieldValue field(const QString &name) const;
    FieldValue field(int index) const;
    const PackedRow &currentRow() const { return m_row; }

    // Convenience: the first column of the first row, or an invalid QVariant when there is none.
    QVariant scalar();

    Transaction &transaction() const { return tran(); }

private:
    friend class Transaction;
    friend class DataSet;
    void next();
    void requireCursor() const;
    Transaction &tran() const;
    Firebird::IMessageMetadata *bindInput(std::vector<unsigned char> &buffer);
    void ensurePrepared();
    void releaseStatement();

    Transaction *m_transaction;
    Sql m_sql;
    QString m_sqlText; // m_sql's text
    ParsedSql m_parsed;
    bool m_paramCheck = true;
    QVariantMap m_values;
    Firebird::IStatement *m_statement = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    Firebird::IResultSet *m_resultSet = nullptr;
    std::unique_ptr<detail::Status> m_fetchStatus;    // one status for a whole fetch loop
    detail::DeferredBlobs *m_deferredBlobs = nullptr; // set while allRows() fetches
    unsigned m_statementType = 0;
    Columns m_columns;
    std::vector<unsigned char> m_outBuffer;
    PackedRow m_row;
    bool m_eof = true;
    bool m_singleRowOpen = false;
    bool m_cursorLost = false; // the transaction ended while rows were still to be read
    unsigned m_rowsAffected = 0;
};

class Query::RowIterator
{
public:
    using value_type = Query;
    using difference_type = std::ptrdiff_t;
    explicit RowIterator(Query *query = nullptr)
        : m_query(query)
    {}
    const Query &operator*() const { return *m_query; }
    const Query *operator->() const { return m_query; }
    RowIterator &operator++()
    {
        m_query->next();
        return *this;
    }
    void operator++(int) { m_query->next(); }
    bool operator==(std::default_sentinel_t) const { return m_query->eof(); }

private:
    Query *m_query;
};

struct Query::RowRange
{
    Query *query;
    RowIterator begin() const { return RowIterator(query); }
    std::default_sentinel_t end() const { return {}; }
};

inline Query::RowRange Query::rows()
{
    open();
    return RowRange{this};
}

} // namespace fb
