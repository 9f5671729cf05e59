/*
 * Tests DataPurge, whose process takes settings, a database path and a cut-off date. It first
 * makes a gbak backup and restores it into a copy file, then deletes old rows from the journal,
 * invoice and payment tables, reporting each step and its progress through handlers and a log
 * file. PurgeFixture seeds a small set of journal rows, invoices and lines, and payments and
 * allocations, all marked closed. It also fixes the clock and collects the steps and progress so
 * they can be compared word for word. committedKeys reads the ISNs over a fresh connection, so
 * only committed state is checked. The cases cover each Outcome value, the file-naming helpers,
 * the remembered copy path and the stored settings.
 */
#include "core/admin/archive/gbak.h"
#include "core/admin/purge/datapurge.h"
#include "core/ui/numberfield.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/core/admin/archive/backupfixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/tempregistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::RecordingDialogs;

namespace {

const QDate purgeDate(2024, 3, 1);
// A fixed clock; it shows up as the "05.03.2024 10:00:07" prefix in the log and as 20240305 in new
// copy names.
const QDateTime clock(QDate(2024, 3, 5), QTime(10, 0, 7));

// Run in order, so the client, payment method and product exist before the rows that refer to
// them; the two UPDATEs come last and run after the invoice lines are in.
const char *const fixtureRows[] = {
        "INSERT INTO N_KLIENTS (ISN, GNOS) VALUES (1, 'Zīle un partneri')",
        "INSERT INTO N_APMVEIDS (ISN, GNOS) VALUES (1, 'Pārskaitījums')",
        "INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Pakalpojumi')",
        "INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (100, 1, 'Konsultācija')",
        // Journal: the 28th and the 1st go, the 2nd stays.
        "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS) VALUES (1, 1, '2024-02-28')",
        "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS) VALUES (2, 1, '2024-03-01')",
        "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS) VALUES (3, 1, '2024-03-02')",
        // Invoices and payments: the 29th goes, the 1st stays.
        "INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, DATUMS, NUMURS) VALUES (10, 1, '2024-02-29', "
        "'1')",
        "INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, DATUMS, NUMURS) VALUES (11, 1, '2024-03-01', "
        "'2')",
        "INSERT INTO O_PAVOUT_DT (ISN, ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS) VALUES (20, 10, 100, "
        "50, 1)",
        "INSERT INTO O_PAVOUT_DT (ISN, ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS) VALUES (21, 11, 100, "
        "70, 1)",
        "INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA) VALUES "
        "(30, 1, "
        "1, '2024-02-29', 'A1', 50)",
        "INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA) VALUES "
        "(31, 1, "
        "1, '2024-03-01', 'A2', 70)",
        "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (40, 30, 10, 50)",
        "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (41, 31, 11, 70)",
        // Nothing of it is open: the invoices paid, the work invoiced.
        "UPDATE O_PAVOUT_HD SET APMAKS_SUM=KOPSUMMA",
        "UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='T'",
};

// The order in which keysIn reports the tables and in which allKeys lists them.
const char *const tables[]
        = {"O_ZURNALS", "O_PAVOUT_HD", "O_PAVOUT_DT", "O_APMAKS_HD", "O_APMAKS_DT"};

struct PurgeFixture : SessionFixture
{
    PurgeFixture()
    {
        // SqlTestDoor::of turns the raw fixture text into SQL for the fixture's exec.
        for (const char *sql : fixtureRows)
            exec(fb::SqlTestDoor::of(QString::fromUtf8(sql)));
        tran().commitRetaining();
        // The backup .CPY file and ATTIRISANA.LOG are placed in ReportOutputFolder, so they land
        // in the temporary directory.
        session.ReportOutputFolder = work.path();
        purge.setClock([] { return clock; });
        purge.setStepHandler([this](const QString &text) { steps << text; });
        purge.setProgressHandler([this](int done, int total) {
            progress << QStringLiteral("%1/%2").arg(done).arg(total);
        });
        // The commands carry no user or password switches; the copy's base name "Arhivs" gives the
        // backup file Arhivs.CPY.
        settings.backupCommand = QStringLiteral("/usr/bin/gbak -g -v");
        settings.restoreCommand = QStringLiteral("/usr/bin/gbak -R -v");
        settings.copyPath = work.filePath(QStringLiteral("Arhivs.2023.gdb"));
    }

    // ISNs of each table, as a fresh connection sees them after everything committed.
    QStringList committedKeys()
    {
        // Connects by file path with the WIN1257_LV settings, independently of the fixture's own
        // transaction.
        fb::Database db(fb::ConnectionParams::withSettings(file.path(), "WIN1257_LV"));
        db.connect();
        fb::Transaction t(db);
        return keysIn(t);
    }
    static QStringList keysIn(fb::Transaction &t)
    {
        QStringList keys;
        for (const char *table : tables) {
            QStringList isns;
            fb::Query q(t,
                        fb::SqlTestDoor::of(
                                QStringLiteral("SELECT ISN FROM %1 ORDER BY ISN").arg(table)));
            for (const fb::Query &row : q.rows())
                isns << row.field(0).asString();
            // Each entry has the form "TABLE:isn,isn,…", with the ISNs in ascending order,
            // matching allKeys.
            keys << QString::fromLatin1(table) + u':' + isns.join(u',');
        }
        return keys;
    }

    testsupport::TempRegistry registry;
    RecordingDialogs dialogs;
    QTemporaryDir work;
    // Built on the SessionFixture base's session, which is constructed before any member.
    core::DataPurge purge{session};
    core::PurgeSettings settings;
    QStringList steps;
    QStringList progress; // steps done of all
};

const QStringList allKeys = {"O_ZURNALS:1,2,3",
                             "O_PAVOUT_HD:10,11",
                             "O_PAVOUT_DT:20,21",
                             "O_APMAKS_HD:30,31",
                             "O_APMAKS_DT:40,41"};

} // namespace

TEST(DataPurge, CopiesEverythingThenDeletesTheOldRows)
{
    PurgeFixture f;
    // Every day before today is locked: the purge deletes the old rows all the same.
    f.exec(fb::Sql("UPDATE OR INSERT INTO N_ISI (ISN, BLOKDIENAS) VALUES (10, 1) MATCHING (ISN)"));
    f.tran().commitRetaining();
    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate), core::DataPurge::Outcome::Done)
            << f.dialogs.texts().join(" / ").toStdString();
    EXPECT_TRUE(f.dialogs.texts().isEmpty());
    // Seven progress calls, one each after the backup, the restore and the five table deletes,
    // each reported as done/total.
    EXPECT_EQ(f.progress, QStringList({"1/7", "2/7", "3/7", "4/7", "5/7", "6/7", "7/7"}))
            << "backup, restore, five deletes";

    const QStringList left = {
            "O_ZURNALS:3", "O_PAVOUT_HD:11", "O_PAVOUT_DT:21", "O_APMAKS_HD:31", "O_APMAKS_DT:41"};
    EXPECT_EQ(f.committedKeys(), left);

    // The copy is a database of its own holding the old rows too.
    fb::Database copy(fb::ConnectionParams::withSettings(f.settings.copyPath, "WIN1257_LV"));
    copy.connect();
    fb::Transaction copyTran(copy);
    EXPECT_EQ(PurgeFixture::keysIn(copyTran), allKeys);
    testsupport::expectLogOn(f.settings.copyPath);
    // Mask 0077 selects the group and other permission bits; both the copy and the backup file
    // must have all of them clear.
    EXPECT_EQ(QFile(f.settings.copyPath).permissions() & 0x0077, 0);
    EXPECT_EQ(QFile(f.work.filePath("Arhivs.CPY")).permissions() & 0x0077, 0);

    const QStringList steps = {
            QStringLiteral("************** SĀKU PROCESU ****************"),
            QStringLiteral("Datu kopiju fails :") + f.settings.copyPath,
            QStringLiteral("Veicu datu rezerves kopēšanu"),
            QStringLiteral("Dzēšu operāciju žurnālu"),
            QStringLiteral("Dzēšu apmaksas"),
            QStringLiteral("Dzēšu izrakstītos rēķinus"),
            QStringLiteral("*********** PROCESS BEIDZIES ***************"),
    };
    EXPECT_EQ(f.steps, steps);
    QByteArray expectedLog;
    for (const QString &step : steps)
        expectedLog += platform::toWin1257(QStringLiteral("05.03.2024 10:00:07 ") + step
                                           + QStringLiteral(" \r\n"));
    QFile log(f.work.filePath("ATTIRISANA.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), expectedLog);
}

TEST(DataPurge, FileNames)
{
    struct Case
    {
        QString copy;
        QString base;
    };
    // The base name is cut at the first "." of the file name only, so a dot in a directory name
    // such as "v.1" is ignored, and Windows backslash paths work too.
    const Case cases[] = {
            {QStringLiteral("D:\\Kopijas\\Arhivs.2023.gdb"), QStringLiteral("Arhivs")},
            {QStringLiteral("/srv/kopijas/Arhivs.2023.gdb"), QStringLiteral("Arhivs")},
            {QStringLiteral("/srv/kopijas/Arhivs"), QStringLiteral("Arhivs")},
            {QStringLiteral("/srv/v.1/TOLMERA.GDB"), QStringLiteral("TOLMERA")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::purgeBaseName(c.copy), c.base) << c.copy.toStdString();

    // A new copy's name: the day before the first ".", then a number while that is taken too.
    QTemporaryDir dir;
    const QDate day(2024, 3, 5);
    // With KOPIJA.GDB and KOPIJA_20240305.GDB taken, the next free name gets "_2"; a name without
    // a dot, such as "Arhivs", gets the date appended at its end.
    for (const char *taken : {"KOPIJA.GDB", "KOPIJA_20240305.GDB", "Arhivs"}) {
        QFile file(dir.filePath(QString::fromLatin1(taken)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(core::freeCopyPath(dir.filePath("KOPIJA.GDB"), day),
              dir.filePath("KOPIJA_20240305_2.GDB"));
    EXPECT_EQ(core::freeCopyPath(dir.filePath("Arhivs"), day), dir.filePath("Arhivs_20240305"));

    SessionFixture s;
    core::DataPurge purge(s.session);
    s.session.ReportOutputFolder = QStringLiteral("/srv/atskaites");
    // The backup sits in ReportOutputFolder under the copy's base name plus ".CPY", even when the
    // copy path is a Windows path.
    EXPECT_EQ(purge.backupFilePath(QStringLiteral("D:\\Kopijas\\Arhivs.2023.gdb")),
              QStringLiteral("/srv/atskaites/Arhivs.CPY"));
    EXPECT_EQ(purge.logFilePath(), QStringLiteral("/srv/atskaites/ATTIRISANA.LOG"));
    s.session.ReportOutputFolder.clear();
    // With the folder empty, the log goes to tempFolder(), which is joined to the file name
    // directly.
    EXPECT_EQ(purge.logFilePath(), platform::tempFolder() + QStringLiteral("ATTIRISANA.LOG"));
}

// The copy file of an earlier purge holds the books as they stood then: it is never taken for
// this run's copy nor written over. No (the default) does nothing; Yes copies into a new file.
TEST(DataPurge, AnExistingCopyFileIsKeptAndANewCopyMade)
{
    PurgeFixture f;
    QFile existing(f.settings.copyPath);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an earlier copy");
    existing.close();
    // The date goes after the base name and before the first ".", giving Arhivs_20240305.2023.gdb.
    const QString fresh = f.work.filePath(QStringLiteral("Arhivs_20240305.2023.gdb"));
    const QString question = QStringLiteral("Šāds datu kopijas fails jau eksistē:\n")
                             + f.settings.copyPath
                             + QStringLiteral("\nTas netiks mainīts. Kopija tiks izveidota jaunā "
                                              "failā:\n")
                             + fresh + QStringLiteral("\n\n Vai turpināt procesu ?");

    f.dialogs.answerNo();
    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate),
              core::DataPurge::Outcome::Declined);
    ASSERT_EQ(f.dialogs.questions(), QStringList{question});
    // The question defaults to No, so accepting the default does nothing.
    EXPECT_EQ(f.dialogs.shown()[0].defaultButton, platform::DefaultButton::No);
    // Declining stops before any step is logged or any file is made, and no rows are deleted.
    EXPECT_TRUE(f.steps.isEmpty());
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(f.committedKeys(), allKeys);

    f.dialogs.clear();
    f.dialogs.answerYes();
    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate), core::DataPurge::Outcome::Done)
            << f.dialogs.texts().join(" / ").toStdString();
    EXPECT_EQ(f.dialogs.questions(), QStringList{question});
    EXPECT_TRUE(f.steps.contains(QStringLiteral("Veicu datu rezerves kopēšanu")));
    EXPECT_TRUE(f.steps.contains(QStringLiteral("Datu kopiju fails :") + fresh));
    EXPECT_EQ(f.committedKeys().constFirst(), QStringLiteral("O_ZURNALS:3"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    // The earlier copy file is left byte for byte as it was.
    EXPECT_EQ(existing.readAll(), QByteArray("an earlier copy"));
    // The new copy holds the books as they stood before this purge, and is remembered.
    fb::Database copy(fb::ConnectionParams::withSettings(fresh, "WIN1257_LV"));
    copy.connect();
    fb::Transaction copyTran(copy);
    EXPECT_EQ(PurgeFixture::keysIn(copyTran), allKeys);
    EXPECT_EQ(f.purge.copyPath(), fresh);
    // The new copy path is stored in the purge settings, so the next run uses it.
    EXPECT_EQ(core::readPurgeSettings().copyPath, fresh);
}

TEST(DataPurge, NothingIsDeletedWithoutACopy)
{
    struct Case
    {
        const char *what;
        QString backup;
        QString restore;
    };
    PurgeFixture f;
    const Case cases[] = {
            {"backup tool missing",
             QStringLiteral("/nowhere/gbak -g -v"),
             f.settings.restoreCommand},
            {"backup fails",
             QStringLiteral("/usr/bin/gbak -g -v -no_such_switch"),
             f.settings.restoreCommand},
            {"restore tool missing",
             f.settings.backupCommand,
             QStringLiteral("/nowhere/gbak -R -v")},
    };
    // Each case must end in CopyFailed with the single copy-failed message and no rows deleted.
    for (const Case &c : cases) {
        f.dialogs.clear();
        core::PurgeSettings settings = f.settings;
        settings.backupCommand = c.backup;
        settings.restoreCommand = c.restore;
        EXPECT_EQ(f.purge.process(settings, f.file.path(), purgeDate),
                  core::DataPurge::Outcome::CopyFailed)
                << c.what;
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{
                          QStringLiteral("Datu kopiju neizdevās veikt, darbs tiek pārtraukts !!!")})
                << c.what;
        EXPECT_EQ(f.committedKeys(), allKeys) << c.what;
    }
    f.dialogs.clear();
    core::PurgeSettings noCopy = f.settings;
    // An empty copy path gives NoCopyFile and its own message.
    noCopy.copyPath.clear();
    EXPECT_EQ(f.purge.process(noCopy, f.file.path(), purgeDate),
              core::DataPurge::Outcome::NoCopyFile);
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Nav izvēlēts datu kopijas fails !!!")});
}

// A backup cut short: gbak's restore makes the copy file, writes part of it and fails.
TEST(DataPurge, ARestoreFailingMidwayLeavesNoCopyAndDeletesNothing)
{
    PurgeFixture f;
    const QString backup = f.work.filePath(QStringLiteral("Arhivs.CPY"));
    bool cut = false;
    // Replaces the progress handler: once the first step (the backup) is done, it halves the
    // backup file, only once, so the restore reads a truncated backup.
    f.purge.setProgressHandler([&](int done, int) {
        if (done != 1 || cut)
            return;
        cut = true;
        QFile file(backup);
        ASSERT_TRUE(file.resize(file.size() / 2));
    });

    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate),
              core::DataPurge::Outcome::CopyFailed);
    ASSERT_TRUE(cut);
    EXPECT_EQ(
            f.dialogs.messages(),
            QStringList{QStringLiteral("Datu kopiju neizdevās veikt, darbs tiek pārtraukts !!!")});
    // The partial copy file is gone after the failure, and the delete steps never ran.
    EXPECT_FALSE(QFile::exists(f.settings.copyPath));
    EXPECT_FALSE(f.steps.contains(QStringLiteral("Dzēšu operāciju žurnālu")));
    EXPECT_EQ(f.committedKeys(), allKeys);
    EXPECT_EQ(f.count(QStringLiteral("O_ZURNALS")), 3);

    // What gbak itself leaves of that backup: a failure, and a database file of part of it.
    const QString probe = f.work.filePath(QStringLiteral("Proba.gdb"));
    // Running the restore directly on the truncated backup shows that gbak itself fails and leaves
    // a partial database file behind.
    EXPECT_FALSE(core::runGbak(core::GbakCommand::parse(f.settings.restoreCommand), {backup, probe})
                         .succeeded());
    EXPECT_TRUE(QFile::exists(probe));

    // The next run makes a whole copy instead of taking the unfinished one for it.
    f.dialogs.clear();
    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate), core::DataPurge::Outcome::Done)
            << f.dialogs.texts().join(" / ").toStdString();
    // The partial copy was removed, so the next run asks no existing-file question and makes a
    // whole copy.
    EXPECT_TRUE(f.dialogs.questions().isEmpty());
    fb::Database copy(fb::ConnectionParams::withSettings(f.settings.copyPath, "WIN1257_LV"));
    copy.connect();
    fb::Transaction copyTran(copy);
    EXPECT_EQ(PurgeFixture::keysIn(copyTran), allKeys);
}

// What the purge keeps keeps its balance: a payment and an invoice on either side of the day that
// an allocation joins stay both, with whatever else they join.
TEST(DataPurge, RowsJoinedToKeptOnesAreKept)
{
    struct Case
    {
        const char *what;
        QStringList rows;
        QStringList left;
    };
    const QString laterPayment = QStringLiteral(
            "INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA) VALUES "
            "(32, 1, 1, '2024-03-05', 'A3', 5)");
    const QString earlierInvoice = QStringLiteral(
            "INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, DATUMS, NUMURS, APMAKS_SUM) VALUES (12, 1, "
            "'2024-02-10', '3', 0)");
    const QString laterInvoice = QStringLiteral(
            "INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, DATUMS, NUMURS, APMAKS_SUM) VALUES (12, 1, "
            "'2024-03-04', '3', 0)");
    const QString earlierPayment = QStringLiteral(
            "INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA) VALUES "
            "(32, 1, 1, '2024-02-20', 'A3', 0)");
    const Case cases[] = {
            {"a later payment on an older invoice keeps it, and the older payment on it",
             {laterPayment,
              "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (42, 32, 10, "
              "5)"},
             {"O_ZURNALS:3",
              "O_PAVOUT_HD:10,11",
              "O_PAVOUT_DT:20,21",
              "O_APMAKS_HD:30,31,32",
              "O_APMAKS_DT:40,41,42"}},
            {"an older payment on a later invoice is kept, and so is its older invoice",
             {laterInvoice,
              "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (42, 30, 12, "
              "5)"},
             {"O_ZURNALS:3",
              "O_PAVOUT_HD:10,11,12",
              "O_PAVOUT_DT:20,21",
              "O_APMAKS_HD:30,31",
              "O_APMAKS_DT:40,41,42"}},
            {"a chain of older rows joined to a later one through each other",
             {earlierInvoice,
              earlierPayment,
              "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (42, 32, 12, 5)",
              "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (43, 32, 11, "
              "1)"},
             {"O_ZURNALS:3",
              "O_PAVOUT_HD:11,12",
              "O_PAVOUT_DT:21",
              "O_APMAKS_HD:31,32",
              "O_APMAKS_DT:41,42,43"}},
            {"older rows joined only among themselves go",
             {earlierInvoice,
              earlierPayment,
              "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (42, 32, 12, 5)",
              "INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (43, 32, 10, "
              "1)"},
             {"O_ZURNALS:3",
              "O_PAVOUT_HD:11",
              "O_PAVOUT_DT:21",
              "O_APMAKS_HD:31",
              "O_APMAKS_DT:41"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so one case's rows and deletes do not carry into the
        // next.
        PurgeFixture f;
        for (const QString &sql : c.rows)
            f.exec(fb::SqlTestDoor::of(sql));
        f.tran().commitRetaining();
        EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate),
                  core::DataPurge::Outcome::Done)
                << f.dialogs.texts().join(" / ").toStdString();
        EXPECT_EQ(f.committedKeys(), c.left);
    }
}

TEST(DataPurge, ARefusedDeleteUndoesThePurgeWhole)
{
    PurgeFixture f;
    // Another workstation holds the old payment.
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction otherTran(other);
    otherTran.start();
    // This open transaction updates payment 30, which holds that row, so deleting it fails: the
    // outcome is DeleteFailed, one error dialog is shown, and the final step is never logged.
    fb::Query(otherTran, fb::Sql("UPDATE O_APMAKS_HD SET NUMURS='B1' WHERE ISN=30")).exec();
    const QStringList before = f.committedKeys();

    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate),
              core::DataPurge::Outcome::DeleteFailed);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].icon, platform::DialogIcon::Error);
    EXPECT_FALSE(f.steps.contains(QStringLiteral("*********** PROCESS BEIDZIES ***************")));

    // Later commits of either transaction commit nothing of it.
    otherTran.commit();
    f.tran().commit();
    if (f.purge.TRN_ATTIRISANA.active())
        f.purge.TRN_ATTIRISANA.commit();
    EXPECT_EQ(f.committedKeys(), before);
}

// Money still open among what goes is said, with how much, and deleted only on "Jā".
TEST(DataPurge, OpenMoneyIsNamedAndAskedAbout)
{
    PurgeFixture f;
    // Opens money on rows that go: invoice 10 paid 20 of its 50 line, payment 30 with 12.5 left,
    // and journal rows no longer marked invoiced.
    f.exec(fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_SUM=20 WHERE ISN=10"));
    f.exec(fb::Sql("UPDATE O_APMAKS_HD SET PARPALIKUMS=12.5 WHERE ISN=30"));
    f.exec(fb::Sql("UPDATE O_ZURNALS SET REKINS_IZRAKSTITS=NULL, CENA=40, ILGUMS_REKINA=1.5, "
                   "ATLAIDE=-10 WHERE ISN IN (1, 2, 3)"));
    f.tran().commitRetaining();
    // Rows 1 and 2 of the journal go: 2 entries and 1.5 + 1.5 = 3 hours; 108 matches 2 × 40 × 1.5
    // × 0.9. The unpaid 30 is 50 − 20.
    const QString question
            = QStringLiteral("Attīrīšana dzēsīs vēl neslēgtu naudu:\nNeapmaksāti rēķini: 1, "
                             "neapmaksāts kopā %1\nNeizlietoti avansi: 1, kopā %2\nRēķinā "
                             "neiekļauts darbs: ieraksti 2, stundas %3, summa bez PVN %4\nTie "
                             "paliks tikai datu kopijā.\nAttīrīšana dzēš arī bloķēto dienu "
                             "ierakstus.\n\nVai "
                             "tiešām dzēst tos ?")
                      .arg(core::moneyText(30),
                           core::moneyText(12.5),
                           core::moneyText(3),
                           core::moneyText(108));

    f.dialogs.answerNo();
    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate),
              core::DataPurge::Outcome::Declined);
    EXPECT_EQ(f.dialogs.questions(), QStringList{question});
    EXPECT_TRUE(f.steps.isEmpty());
    // Declining here stops before the copy, so the copy file does not exist.
    EXPECT_FALSE(QFile::exists(f.settings.copyPath));
    EXPECT_EQ(f.committedKeys(), allKeys);

    f.dialogs.clear();
    f.dialogs.answerYes();
    EXPECT_EQ(f.purge.process(f.settings, f.file.path(), purgeDate),
              core::DataPurge::Outcome::Done);
    EXPECT_EQ(f.dialogs.questions(), QStringList{question});
    EXPECT_EQ(f.committedKeys().constFirst(), QStringLiteral("O_ZURNALS:3"));
}

TEST(DataPurge, SettingsAreStoredWithoutPassword)
{
    testsupport::TempRegistry registry;
    // The stored commands lose their -USER and -PAS switches and values, and the quotes around the
    // executable; the copy path is kept as given.
    core::SavePurgeSettings(
            {QStringLiteral("\"c:\\fb\\gbak.exe\" -g -v -USER SYSDBA -PAS quillbent"),
             QStringLiteral("c:\\fb\\gbak.exe -R -v -USER SYSDBA -PAS quillbent"),
             QStringLiteral("D:\\Kopijas\\Arhivs.gdb")});
    const core::PurgeSettings stored = core::readPurgeSettings();
    EXPECT_EQ(stored.backupCommand, QStringLiteral("c:\\fb\\gbak.exe -g -v"));
    EXPECT_EQ(stored.restoreCommand, QStringLiteral("c:\\fb\\gbak.exe -R -v"));
    EXPECT_EQ(stored.copyPath, QStringLiteral("D:\\Kopijas\\Arhivs.gdb"));
}
