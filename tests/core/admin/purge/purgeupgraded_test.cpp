// A purge on a database that the first program made and this one upgraded keeps the statement
// lines of the payments it deletes known as entered, as on a database made new.
#include "core/admin/purge/datapurge.h"
#include "core/session/mainformdati.h"
#include "database/upgrade.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/tempregistry.h"
#include "tests/support/testdb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PurgeOfAnUpgradedDatabase, KeepsTheStatementLinesOfThePaymentsItDeletes)
{
    // The database is built with the first program's schema and then upgraded; from equal to 1
    // confirms the upgrade started there.
    testsupport::TestDatabaseFile file(QStringLiteral("first"),
                                       testsupport::createFirstSchemaDatabase);
    const database::UpgradeResult upgraded = database::upgradeMainDatabase(file.path());
    ASSERT_EQ(upgraded.from, 1);

    core::TMainFormDati session;
    session.CORVANTIS_DB.setPath(file.path());
    session.CORVANTIS_DB.connect();
    // The global session pointer is set for code that reads it, and it is cleared at the end so no
    // later test sees this stack object.
    core::MainFormDati = &session;
    fb::Transaction &t = session.CORVANTIS_DB_TRAN;
    // There are two statement lines with one payment each: VECA dated before the purge's cut-off
    // day and JAUNA after it.
    t.startIfNeeded();
    // A statement's line and its payment, the one before the purge's day and the one after, as
    // a save writes them.
    for (const char *sql :
         {"INSERT INTO N_KLIENTS (ISN, GNOS) VALUES (1, 'Zīle un partneri')",
          "INSERT INTO N_APMVEIDS (ISN, GNOS) VALUES (1, 'Pārskaitījums')",
          "INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS) VALUES ('VECA', '2024-02-20')",
          "INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS) VALUES ('JAUNA', '2024-03-04')",
          "INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, PARPALIKUMS, "
          "IZRAKSTA_RINDA) VALUES (1, 1, '2024-02-20', 'A1', 50, 0, 'VECA')",
          "INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, PARPALIKUMS, "
          "IZRAKSTA_RINDA) VALUES (1, 1, '2024-03-04', 'A2', 70, 0, 'JAUNA')"})
        fb::Query(t, fb::SqlTestDoor::of(QString::fromUtf8(sql))).exec();
    // The rows are committed before the purge starts, so other connections see them.
    t.commit();

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir work;
    session.ReportOutputFolder = work.path();
    core::PurgeSettings settings;
    settings.backupCommand = QStringLiteral("/usr/bin/gbak -g -v");
    settings.restoreCommand = QStringLiteral("/usr/bin/gbak -R -v");
    settings.copyPath = work.filePath(QStringLiteral("Kopija.gdb"));
    core::DataPurge purge(session);
    // The cut-off date decides which payments go. On any other outcome the recorded dialog texts
    // are printed and the test stops.
    ASSERT_EQ(purge.process(settings, file.path(), QDate(2024, 3, 1)),
              core::DataPurge::Outcome::Done)
            << dialogs.texts().join(" / ").toStdString();

    // Results are read over a fresh connection, so only what the purge committed counts.
    fb::Database other(session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction seen(other);
    QStringList lines;
    // Each line collapses to its key, its ATTIRITS value or a dash when null, and the number of
    // payments that still point to it.
    fb::Query q(seen,
                fb::Sql("SELECT L.ATSLEGA || ' ' || COALESCE(CAST(L.ATTIRITS AS VARCHAR(10)), '-') "
                        "|| ' ' || (SELECT COUNT(*) FROM O_APMAKS_HD H WHERE H.IZRAKSTA_RINDA = "
                        "L.ATSLEGA) FROM O_IZRAKSTA_RINDAS L ORDER BY L.DATUMS"));
    for (const fb::Query &row : q.rows())
        lines << row.field(0).asString();
    EXPECT_EQ(lines, QStringList({"VECA 2024-03-01 0", "JAUNA - 1"}))
            << "the purged payment's line stays, marked with the purge's day";
    core::MainFormDati = nullptr;
}
