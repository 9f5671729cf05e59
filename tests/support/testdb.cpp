#include "tests/support/testdb.h"

#include "database/schema.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

QTemporaryDir &templateFolder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

TestDatabaseFile::TestDatabaseFile(const QString &kind, const Creator &create)
{
    static QMap<QString, QString> templates;
    auto it = templates.find(kind);
    if (it == templates.end()) {
        const QString path = templateFolder().filePath(kind + QStringLiteral(".fdb"));
        create(path);
        it = templates.insert(kind, path);
    }
    m_path = m_dir.filePath(kind + QStringLiteral(".fdb"));
    if (!QFile::copy(*it, m_path))
        throw std::runtime_error("cannot copy the template database");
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

TestConnection::TestConnection(const QString &kind,
                               const TestDatabaseFile::Creator &create,
                               const QString &lcCtype)
    : file(kind, create)
    , db(fb::ConnectionParams::withSettings(file.path(), lcCtype))
    , tran(db)
{
    db.connect();
}

QString testServer()
{
    return qEnvironmentVariable("CORVANTIS_TEST_SERVER");
}

} // namespace testing_support
