/*
 * Helpers the benchmarks share: building a named database once in the temp folder, running one
 * statement, making writable copies, an offscreen `QApplication`, a session that stands in as the
 * program's global one for its lifetime, a read-only connection for raw baselines, and printing a
 * measurement against its baseline. A bench usually calls `database()` first. It then hands the
 * path to `WindowSession`, `ReadOnly` or `RawFetch`, times with the helpers of the header, and
 * ends with `printRatio`.
 */
#include "bench/benchdb.h"

#include "bench/rawfetch.h"
#include "database/schema.h"
#include "database/upgrade.h"
#include "platform/registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace bench {

namespace {

// Both the fill connection and the read-only connections come through here, so they use the same
// settings.
fb::ConnectionParams paramsFor(const QString &path)
{
    return fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV"));
}

// Lets `ReadOnly`'s initialiser list connect `db` before the transaction is built on it. Members
// are initialised in declaration order, and `db` comes first.
fb::Database &connected(fb::Database &db)
{
    db.connect();
    return db;
}

} // namespace

QString database(const char *name,
                 int version,
                 const std::function<void(core::TMainFormDati &)> &fill,
                 Schema schema)
{
    // A database of the main schema is made again when the schema changes.
    const QString schemaMark
            = schema == Schema::Main ? QStringLiteral("-s%1").arg(database::currentSchemaVersion())
                                     : QString();
    // Example: name "clients", version 1 and schema version 7 give
    // `corvantis-bench-clients-v1-s7.fdb`; with `Schema::Empty` the result is
    // `corvantis-bench-clients-v1.fdb`.
    const QString p = QDir::temp().filePath(QStringLiteral("corvantis-bench-%1-v%2%3.fdb")
                                                    .arg(QLatin1String(name))
                                                    .arg(version)
                                                    .arg(schemaMark));
    // Only a complete fill is ever renamed to this name, so an existing file is taken as finished.
    if (QFile::exists(p))
        return p;
    const QString part = p + QStringLiteral(".part");
    // Removes a `.part` file left by a run that stopped half-way, so the file is created from
    // nothing.
    QFile::remove(part);
    {
        // The session lives only in this block, so its connection is gone before the file is
        // renamed.
        core::TMainFormDati session;
        session.CORVANTIS_DB.setParams(paramsFor(part));
        if (schema == Schema::Main) {
            database::createMainDatabase(part);
            session.CORVANTIS_DB.connect();
        } else {
            session.CORVANTIS_DB.create();
        }
        fill(session);
        session.CORVANTIS_DB.disconnect();
    }
    // If the rename fails, the filled `.part` file is still returned for this run; the next run
    // removes it and fills again.
    if (!QFile::rename(part, p))
        return part;
    return p;
}

void execBlock(fb::Database &db, const fb::Sql &sql)
{
    fb::Transaction t(db);
    fb::Query q(t, sql);
    q.setParamCheck(false);
    // The text is set again once the check is off, so it is taken with the check already disabled.
    q.setSql(q.sql());
    q.exec();
    t.commit();
}

QString freshCopy(const QString &made, const char *name)
{
    const QString p = QDir::temp().filePath(QString::fromLatin1(name));
    // `QFile::copy` does not overwrite an existing file, so a copy from an earlier run is removed
    // first.
    QFile::remove(p);
    QFile::copy(made, p);
    // The copy may keep a read-only mode from its source; the owner gets write access so the run
    // can change it.
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return p;
}

void ensureApplication()
{
    // `QApplication` keeps references to `argc` and `argv` for its whole life, so both are static.
    static int argc = 1;
    static char name[] = "corvantis-bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

WindowSession::WindowSession(const QString &path, const char *registryName, Registry registry)
{
    ensureApplication();
    const QString file = QDir::temp().filePath(QString::fromLatin1(registryName));
    if (registry == Registry::Fresh)
        QFile::remove(file);
    platform::Registry::setTestFile(file);
    session.CORVANTIS_DB.setPath(path);
    session.CORVANTIS_DB.connect();
    // The former global is kept, and the destructor puts it back.
    m_former = core::MainFormDati;
    core::MainFormDati = &session;
}

WindowSession::~WindowSession()
{
    core::MainFormDati = m_former;
    platform::Registry::setTestFile(QString());
}

ReadOnly::ReadOnly(const QString &path)
    : db(paramsFor(path))
    , t(connected(db), fb::TransactionParams::readOnlyCommitted())
{}

namespace {

// Every row of sql fetched through the Firebird API, nothing decoded; the number of rows.
int fetchEveryRow(ReadOnly &c, const QByteArray &sql)
{
    // The row callback does nothing, so only the fetch itself is timed.
    return rawFetch(c.db, c.t, sql.constData(), [](auto &, auto &, auto *) {});
}

} // namespace

RawFetch::RawFetch(const QString &path, QByteArray sql)
    : m_connection(path)
    , m_sql(std::move(sql))
{}

double RawFetch::operator()()
{
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(fetchEveryRow(m_connection, m_sql));
    return double(timer.nsecsElapsed()) / 1e9;
}

double rawFetchSeconds(benchmark::State &state, ReadOnly &c, const QByteArray &sql, int *rows)
{
    int fetched = 0;
    const double seconds = meanSeconds(state, [&] {
        fetched = fetchEveryRow(c, sql);
        benchmark::DoNotOptimize(fetched);
    });
    if (rows)
        *rows = fetched;
    return seconds;
}

void readFirstScreen(const QAbstractItemModel &model)
{
    // A fixed 40 rows across every column: the cells a grid's first screen reads.
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

void writeTotalsDirectly(fb::Database &db)
{
    execBlock(db, fb::Sql("ALTER TRIGGER O_PAVOUT_HD_TOTALS INACTIVE"));
}

double printRatio(benchmark::State &state, const char *counter, const Ratio &r)
{
    // Example: 0.03 s against a 0.02 s baseline gives 1.5; a zero baseline gives 0 rather than a
    // division by zero.
    const double ratio = r.baselineSeconds > 0 ? r.seconds / r.baselineSeconds : 0;
    state.counters[counter] = ratio;
    // A measured label gets a trailing space, giving ", RefreshClientList 12.0 ms"; without a
    // label the line reads ", 12.0 ms".
    const QString measured = r.measured.isEmpty() ? QString() : r.measured + QLatin1Char(' ');
    const QString line = QStringLiteral("%1: %2 %3 ms, %4%5 ms, ratio %6 (limit %7)%8\n")
                                 .arg(r.subject, r.baseline)
                                 .arg(r.baselineSeconds * 1000, 0, 'f', r.decimals)
                                 .arg(measured)
                                 .arg(r.seconds * 1000, 0, 'f', r.decimals)
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(r.limit, 0, 'f', 2)
                                 .arg(r.tail);
    std::fputs(line.toUtf8().constData(), stderr);
    return ratio;
}

} // namespace bench
