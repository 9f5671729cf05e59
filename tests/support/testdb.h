#pragma once

#include "platform/fb/database.h"
#include "tests/support/printers.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QProcess;

namespace testsupport {

// A fresh database file for one test. The first request of a kind makes a template through
// `create` (once per test binary); every request after that copies the template file.
class TestDatabaseFile
{
public:
    using Creator = std::function<void(const QString &path)>;
    TestDatabaseFile(const QString &kind, const Creator &create);
    const QString &path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// An empty database (no tables) with the system's character set and collation.
void createEmptyDatabase(const QString &path);

// The main schema, or the free-report dictionary's, applied to a new database.
void createMainSchemaDatabase(const QString &path);
void createDictionarySchemaDatabase(const QString &path);
// A database as the first program made it (tests/data/schema_first.sql): no version stamp,
// the narrower columns.
void createFirstSchemaDatabase(const QString &path);
// Marks a database as of that schema version, as a newer program would, and commits.
void markSchemaVersion(fb::Transaction &t, int version);

// A connected main database plus its shared transaction, on a fresh copy.
struct TestConnection
{
    explicit TestConnection(const QString &kind = QStringLiteral("empty"),
                            const TestDatabaseFile::Creator &create = createEmptyDatabase,
                            const QString &lcCtype = QStringLiteral("WIN1257_LV"));
    TestDatabaseFile file;
    fb::Database db;
    fb::Transaction tran;
};

// A connection to a fresh copy of the main schema.
struct SchemaConnection : TestConnection
{
    SchemaConnection()
        : TestConnection(QStringLiteral("main"), createMainSchemaDatabase)
    {}
};

// Another program (Firebird's isql) holding a database file open, as a second copy of the
// program would; its embedded engine locks the file to its own process.
class OtherProgramHolding
{
public:
    explicit OtherProgramHolding(const QString &path);
    ~OtherProgramHolding();
    OtherProgramHolding(const OtherProgramHolding &) = delete;
    OtherProgramHolding &operator=(const OtherProgramHolding &) = delete;

private:
    std::unique_ptr<QProcess> m_process;
};

// Address of the Firebird server the several-workstation tests use ("127.0.0.1"), or empty.
QString testServer();

} // namespace testsupport
