#pragma once

#include "database/schema.h"
#include "platform/fb/database.h"
#include "reports/kovrelmain.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/tempregistry.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace freereporttest {

// An empty dictionary database: the tables without the delivered rows.
inline void createBareDictionary(const QString &path)
{
    testsupport::createEmptyDatabase(path);
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    database::applyDictionarySchema(db);
    db.disconnect();
}

// Runs statements on a database file of a test and commits them.
inline void execute(const QString &path, const QList<fb::Sql> &statements)
{
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    fb::Transaction t(db);
    for (const fb::Sql &s : statements) {
        fb::Query q(t, s);
        q.exec();
    }
    t.commit();
    db.disconnect();
}

// Two embedded databases per test, the main one with a few rows and the delivered dictionary,
// a registry and dialogs of its own, and a working folder as the current directory.
struct FreeReportFixture
{
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    testsupport::TestDatabaseFile main{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    testsupport::TestDatabaseFile dictionary{QStringLiteral("dictionary"),
                                             testsupport::createDictionarySchemaDatabase};
    QTemporaryDir dir;
    QString formerDir = QDir::currentPath();

    FreeReportFixture() { QDir::setCurrent(dir.path()); }
    ~FreeReportFixture() { QDir::setCurrent(formerDir); }

    // Clients in two groups and journal entries; one entry without a price, one client whose
    // name needs quoting in CSV.
    void addJournalRows()
    {
        execute(main.path(),
                {"INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (2, 'Uzņēmumi')",
                 "INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (3, 'Fiziskas personas')",
                 "INSERT INTO N_KLIENTS (ISN, GNOS, ISKLGRUPA) VALUES (2, 'SIA Ozols', 2)",
                 "INSERT INTO N_KLIENTS (ISN, GNOS, ISKLGRUPA) VALUES (3, 'Bērziņš; Jānis "
                 "\"Vecākais\"', 3)",
                 "INSERT INTO N_KLIENTS (ISN, GNOS, ISKLGRUPA) VALUES (4, 'O''Brien', 2)",
                 "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS, ILGUMS, CENA) "
                 "VALUES (1, 2, '2024-03-01', 1.5, 40)",
                 "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS, ILGUMS, CENA) "
                 "VALUES (2, 2, '2024-03-02 14:30:00', 2, 60.25)",
                 "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS, ILGUMS, CENA) "
                 "VALUES (3, 3, '2024-03-03', 0.5, NULL)",
                 "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS, ILGUMS, CENA) "
                 "VALUES (4, 4, '2023-12-31', 1, 10)"});
    }

    std::unique_ptr<reports::TKovrelMain> window(const QString &root = QStringLiteral("D_ZURNALS"))
    {
        auto w = std::make_unique<reports::TKovrelMain>(
                root, main.path(), dictionary.path(), QStringLiteral("Žurnāla ieraksti"), nullptr);
        w->firstActivation();
        return w;
    }
};

} // namespace freereporttest
