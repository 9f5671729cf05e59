/*
 * Gives each test its own database file by copying a template per kind that is built once and kept
 * in the system temp folder across processes. It also supplies the schema creators, a connection
 * bundle, an isql process that keeps a file open, and the server address. TestDatabaseFile finds
 * the template folder from a hash of the schema. It builds a missing template under a name unique
 * to its process, renames it into place, then copies it into its own temporary folder.
 */
#include "tests/support/testdb.h"

#include "tests/support/sqltestdoor.h"

#include "database/schema.h"
#include "database/schemafiles.h"
#include "database/upgrade.h"
#include "platform/error.h"
#include "platform/fb/connectionsettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace testsupport {

namespace {

// Templates live across test processes (ctest runs each test in a process of its own), keyed by
// the schema's text, so a changed schema makes new ones.
QString templateFolder()
{
    // Computed once per process on first call; every later call answers the same folder.
    static const QString folder = [] {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const database::SchemaFile &f : database::schemaFiles()) {
            hash.addData(QByteArrayView(f.name));
            hash.addData(f.text.text().toUtf8());
        }
        // The version number is hashed too, so a version change alone also makes a new folder.
        hash.addData(QByteArray::number(database::currentSchemaVersion()));
        // The user id keeps different accounts sharing one temp folder apart; only the first 16
        // hex digits of the hash name it.
        const QString dir = QDir::temp().filePath(
                QStringLiteral("corvantis-test-templates-%1-%2")
                        .arg(QString::number(getuid()),
                             QString::fromLatin1(hash.result().toHex().left(16))));
        QDir().mkpath(dir);
        return dir;
    }();
    return folder;
}

} // namespace

TestDatabaseFile::TestDatabaseFile(const QString &kind, const Creator &create)
{
    const QString templatePath = QDir(templateFolder()).filePath(kind + QStringLiteral(".fdb"));
    // Two processes can both find the template missing and both build it; each builds its own
    // partial file, and the last rename wins with a complete file either way.
    if (!QFile::exists(templatePath)) {
        // Made under a name of its own, then renamed: another process may be making it too.
        const QString partial = templatePath + QStringLiteral(".%1.part").arg(getpid());
        // Clears a partial file left by an earlier process that had the same pid.
        QFile::remove(partial);
        create(partial);
        ::rename(QFile::encodeName(partial).constData(),
                 QFile::encodeName(templatePath).constData());
    }
    // The copy goes into this object's temporary folder, which is removed with it.
    m_path = m_dir.filePath(kind + QStringLiteral(".fdb"));
    // QFile::copy does not overwrite, which is why the destination sits in a fresh folder.
    if (!QFile::copy(templatePath, m_path))
        throw platform::Error(QStringLiteral("cannot copy the template database"));
    // Read and write for owner, group and others, so an account other than the test's can open the
    // copy.
    QFile::setPermissions(m_path,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                  | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}

void createEmptyDatabase(const QString &path)
{
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.create();
    db.disconnect();
}

void createMainSchemaDatabase(const QString &path)
{
    database::createMainDatabase(path);
}

void createDictionarySchemaDatabase(const QString &path)
{
    database::createDictionaryDatabase(path);
}

void createFirstSchemaDatabase(const QString &path)
{
    QFile file(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/data/schema_first.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("cannot read ") + file.fileName());
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.create();
    {
        fb::Transaction t(db);
        // Each statement is committed before the next runs, so later statements see what earlier
        // ones created.
        for (const QString &statement : fb::splitScript(QString::fromUtf8(file.readAll()))) {
            t.executeImmediate(fb::SqlTestDoor::of(statement));
            t.commit();
        }
    }
    db.disconnect();
}

void markSchemaVersion(fb::Transaction &t, int version)
{
    // CREATE OR ALTER works whether or not the view already exists, so the version can be marked
    // more than once.
    t.executeImmediate(fb::SqlTestDoor::of(
            QStringLiteral("CREATE OR ALTER VIEW SHEMAS_VERSIJA (VERSIJA) AS SELECT %1"
                           " FROM RDB$DATABASE")
                    .arg(version)));
    t.commit();
}

TestConnection::TestConnection(const QString &kind,
                               const TestDatabaseFile::Creator &create,
                               const QString &lcCtype)
    : file(kind, create)
    , db(fb::ConnectionParams::withSettings(file.path(), lcCtype))
    , tran(db)
{
    // The transaction is made but not started; callers start it as they need.
    db.connect();
}

OtherProgramHolding::OtherProgramHolding(const QString &path)
    : m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Credentials are passed through the ISC_USER and ISC_PASSWORD variables that isql reads.
    env.insert(QStringLiteral("ISC_USER"), fb::ConnectionSettings::user());
    env.insert(QStringLiteral("ISC_PASSWORD"), fb::ConnectionSettings::password());
    // Without the program's own engine root the tool runs Firebird's default mode, which locks
    // the file to its one process, as a program of another kind would.
    env.remove(QStringLiteral("FIREBIRD"));
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // -q starts isql quietly, with the database path as the one to open.
    m_process->start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), path});
    if (!m_process->waitForStarted(10000))
        throw std::runtime_error("cannot start isql-fb");
    // Its answer shows the file is open.
    m_process->write("SELECT 'HELD' FROM RDB$DATABASE;\n");
    QByteArray out;
    // Reads until the marker appears; each wait gives up after 10 s with no new output.
    while (!out.contains("HELD") && m_process->waitForReadyRead(10000))
        out += m_process->readAll();
    if (!out.contains("HELD"))
        throw std::runtime_error("isql-fb did not open the database: " + out.toStdString());
}

OtherProgramHolding::~OtherProgramHolding()
{
    // Closing its input ends the isql session; it is killed only if it does not exit within 10 s,
    // then waited on again.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(10000);
}

QString testServer()
{
    // Empty when the variable is unset, which REQUIRE_SERVER takes as no server.
    return qEnvironmentVariable("CORVANTIS_TEST_SERVER");
}

} // namespace testsupport
