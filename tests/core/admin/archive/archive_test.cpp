/*
 * Checks core::ArchiveMaker::makeArchive against a real database and the gbak tool. The archive
 * goes into the directory part of settings.folder as one deflated entry, and a copy is kept in the
 * work folder. Restoring that entry with gbak must give back exactly the committed rows, even
 * while this connection holds uncommitted changes. The tests also check the settings rejected
 * before anything runs, that failures keep the old archive and the stored NextLaiks time, the next
 * daily time, strict HH:mm parsing with its 12:00 fallback, and the per-user folder for copies
 * with group and other permission bits cleared.
 */
#include "core/admin/archive/archive.h"
#include "core/admin/archive/gbak.h"
#include "platform/registry.h"
#include "tests/core/admin/archive/backupfixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::RecordingDialogs;

namespace {

// The registry key holding both the archive settings and NextLaiks.
const QString arhivs = QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs");
// Latvian letters outside ASCII, so that text and text blobs must survive the WIN1257_LV round
// trip through backup and restore.
const QString latvian = QStringLiteral("Ķēniņš sūta ģērbēju: Ūdens, Čūska, Žagata");
// A fixed now, so the names and next times derived from it are exact.
const QDateTime tenOClock(QDate(2024, 3, 5), QTime(10, 0));

// Returns nullopt when the key does not exist, which is how the tests tell that nothing was
// stored.
std::optional<QDateTime> storedNext()
{
    platform::Registry reg;
    if (!reg.openKey(arhivs, false))
        return std::nullopt;
    return reg.readDateTime(QStringLiteral("NextLaiks"));
}

// A database with rows worth keeping, the archive folder and a private copy folder.
struct ArchiveFixture : SessionFixture
{
    ArchiveFixture()
    {
        tran().executeImmediate(fb::Sql(
                "CREATE TABLE T_ARHIVS (ISN INTEGER NOT NULL PRIMARY KEY, GNOS VARCHAR(60), "
                "SUMMA NUMERIC(15,2), PIEZIMES BLOB SUB_TYPE TEXT, DATI BLOB SUB_TYPE BINARY)"));
        tran().commitRetaining();
        fb::Query ins(tran(),
                      fb::Sql("INSERT INTO T_ARHIVS VALUES (:ISN, :GNOS, :SUMMA, "
                              ":PIEZIMES, :DATI)"));
        // Every byte value from 0 to 255, so the binary blob tests the full byte range.
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes += char(i);
        for (int i = 1; i <= 40; ++i)
            ins.exec({{"ISN", i},
                      {"GNOS", latvian.left(i)},
                      {"SUMMA",
                       QStringLiteral("%1.%2").arg(i * 1000 - 7).arg(i % 100, 2, 10, QChar(u'0'))},
                      {"PIEZIMES", latvian.repeated(i * 20)},
                      {"DATI", bytes.repeated(i)}});
        tran().commitRetaining();
        QDir(work.path()).mkpath(QStringLiteral("Backup"));
        QDir(work.path()).mkpath(QStringLiteral("copies"));
        maker.setWorkFolder(work.filePath(QStringLiteral("copies")));
        // Only the directory part of this path is used: archives land in Backup under
        // settings.name, and old.zip itself is never written.
        settings.folder = work.filePath(QStringLiteral("Backup/old.zip"));
        settings.name = QStringLiteral("birojs");
        // The program and its switches share one string; the failure cases swap in a different
        // program or an extra switch.
        settings.command = QStringLiteral("/usr/bin/gbak -g -v");
    }

    QString archive(const QString &name) const { return work.filePath("Backup/" + name); }

    testsupport::TempRegistry registry;
    RecordingDialogs dialogs;
    QTemporaryDir work;
    core::ArchiveMaker maker{session};
    core::ArchiveSettings settings;
};

// The archive's one entry restored by gbak into a new database, connected.
struct Restored
{
    Restored(const QByteArray &backup, const QString &folder)
    {
        // The restore reads from a file, so the archived bytes are written out first.
        QFile copy(folder + QStringLiteral("/restore.cpy"));
        copy.open(QIODevice::WriteOnly);
        copy.write(backup);
        copy.close();
        const auto run = core::runGbak({QStringLiteral("/usr/bin/gbak"), {"-c", "-v"}},
                                       {copy.fileName(), path(folder)});
        EXPECT_TRUE(run.succeeded()) << run.errorOutput.toStdString();
        // Opened with the same character set as the fixture's database, so the text rows compare
        // as equal.
        db.setParams(fb::ConnectionParams::withSettings(path(folder), "WIN1257_LV"));
        db.connect();
    }
    static QString path(const QString &folder) { return folder + "/restored.fdb"; }
    fb::Database db;
    fb::Transaction tran{db};
};

void expectSameDataWhileHeldOpen(ArchiveFixture &f)
{
    // Read before the uncommitted update and delete, so it holds what the archive must contain.
    const QStringList committed = testsupport::tableRows(f.tran(), "T_ARHIVS", "ISN");
    // An uncommitted change of the program's own connection stays out of the archive.
    f.exec(fb::Sql("UPDATE T_ARHIVS SET GNOS = 'nesaglabāts' WHERE ISN = 1"));
    f.exec(fb::Sql("DELETE FROM T_ARHIVS WHERE ISN = 2"));

    ASSERT_TRUE(f.maker.makeArchive(f.settings, tenOClock))
            << f.dialogs.texts().join(" / ").toStdString();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Arhīva fails veiksmīgi izveidots !!!")});

    const auto entries = testsupport::readZip(f.archive("birojs.zip"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("birojs.cpy"));
    // Checks that the entry is stored compressed with deflate, not stored raw.
    EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
    // The copy keeps an upper-case CPY extension while the zip entry uses lower case; their bytes
    // must be identical.
    QFile copy(f.work.filePath("copies/birojs.CPY"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(entries[0].data, copy.readAll());
    // 0x0077 covers every group and other permission bit, so zero means only the owner can reach
    // the file.
    EXPECT_EQ(copy.permissions() & 0x0077, 0) << "the copy is the user's only";
    EXPECT_EQ(QFile(f.archive("birojs.zip")).permissions() & 0x0077, 0);

    Restored restored(entries[0].data, f.work.path());
    const QStringList rows = testsupport::tableRows(restored.tran, "T_ARHIVS", "ISN");
    EXPECT_EQ(rows, committed);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.constFirst().contains(QStringLiteral("1|Ķ|993.01|")));
    testsupport::expectLogOn(Restored::path(f.work.path()));
    // Rolls back the uncommitted update and delete, so the fixture's data is left as it was
    // committed.
    f.tran().rollbackRetaining();
}

} // namespace

TEST(Archive, BackupOfTheOpenDatabaseRestoresToTheCommittedData)
{
    ArchiveFixture f;
    expectSameDataWhileHeldOpen(f);
}

TEST(Archive, BackupThroughTheServerRestoresToTheCommittedData)
{
    REQUIRE_SERVER();
    ArchiveFixture f;
    // The program on the server, as a workstation sees it.
    f.session.CORVANTIS_DB.disconnect();
    // A host:path database name makes the backup go through the server rather than the local file.
    f.session.CORVANTIS_DB.setPath(testsupport::testServer() + u':' + f.file.path());
    f.session.CORVANTIS_DB.connect();
    expectSameDataWhileHeldOpen(f);
}

TEST(Archive, DateNameFolderOfTheBoxAndNextDailyTime)
{
    ArchiveFixture f;
    // The archive name becomes the day as ddMMyyyy, 05032024 for the fixed now, and is written
    // back into settings.name.
    f.settings.nameFromDate = true;
    f.settings.autoArchive = 1;
    f.settings.autoTime = QStringLiteral("12:00");
    QFile old(f.archive("05032024.zip"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older archive of that day");
    old.close();

    ASSERT_TRUE(f.maker.makeArchive(f.settings, tenOClock));
    EXPECT_EQ(f.settings.name, QStringLiteral("05032024"));
    const auto entries = testsupport::readZip(f.archive("05032024.zip"));
    // The older file with the same name is replaced by the new archive, not added to.
    ASSERT_EQ(entries.size(), 1) << "the old archive is replaced";
    EXPECT_EQ(entries[0].name, QStringLiteral("05032024.cpy"));
    EXPECT_EQ(QDir(f.work.filePath("Backup")).entryList(QDir::Files),
              QStringList{QStringLiteral("05032024.zip")});
    // Although 12:00 comes later on the same day, the next time is set for the following day: 5
    // March 10:00 gives 6 March 12:00.
    EXPECT_EQ(storedNext(), QDateTime(QDate(2024, 3, 6), QTime(12, 0)));
    // A successful run also stores the settings used, the derived name included.
    const core::ArchiveSettings stored = core::readArchiveSettings();
    EXPECT_EQ(stored.name, QStringLiteral("05032024"));
    EXPECT_TRUE(stored.nameFromDate);
    EXPECT_EQ(stored.autoArchive, 1);
}

TEST(Archive, MissingOrBadSettingsStopBeforeAnythingRuns)
{
    struct Case
    {
        QString folder;
        QString name;
        QString message;
    };
    // A blank folder, or one with no directory part such as "Backup", counts as no folder chosen.
    // Names that are empty, or that contain "..", a backslash or a quote, are refused.
    const Case cases[] = {
            {QString(), QStringLiteral("x"), QStringLiteral("Nav izvēlēts arhīva katalogs !!!")},
            {QStringLiteral("   "),
             QStringLiteral("x"),
             QStringLiteral("Nav izvēlēts arhīva katalogs !!!")},
            {QStringLiteral("Backup"),
             QStringLiteral("x"),
             QStringLiteral("Nav izvēlēts arhīva katalogs !!!")},
            {QStringLiteral("/tmp/a.zip"),
             QString(),
             QStringLiteral("Nav ievadīts arhīva faila vārds !!!")},
            {QStringLiteral("/tmp/a.zip"),
             QStringLiteral("../cits"),
             QStringLiteral("Nekorekts arhīva faila vārds !!!")},
            {QStringLiteral("/tmp/a.zip"),
             QStringLiteral("a\\b"),
             QStringLiteral("Nekorekts arhīva faila vārds !!!")},
            {QStringLiteral("/tmp/a.zip"),
             QStringLiteral(".."),
             QStringLiteral("Nekorekts arhīva faila vārds !!!")},
            {QStringLiteral("/tmp/a.zip"),
             QStringLiteral("x\"y"),
             QStringLiteral("Nekorekts arhīva faila vārds !!!")},
    };
    ArchiveFixture f;
    for (const Case &c : cases) {
        f.dialogs.clear();
        f.settings.folder = c.folder;
        f.settings.name = c.name;
        EXPECT_FALSE(f.maker.makeArchive(f.settings, tenOClock)) << c.name.toStdString();
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.message}) << c.name.toStdString();
        // A rejected setting writes no next time.
        EXPECT_FALSE(storedNext());
    }
    // The copy folder stays empty, which shows gbak never ran.
    EXPECT_TRUE(QDir(f.work.filePath("copies")).isEmpty());
}

TEST(Archive, FailureKeepsTheOldArchiveAndTheNextTime)
{
    ArchiveFixture f;
    // Set earlier than now; every failure case must leave this value untouched.
    const QDateTime next(QDate(2024, 3, 4), QTime(12, 0));
    {
        platform::Registry reg;
        reg.openKey(arhivs, true);
        reg.writeDateTime(QStringLiteral("NextLaiks"), next);
    }
    QFile old(f.archive("birojs.zip"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("yesterday's archive");
    old.close();

    struct Case
    {
        const char *what;
        QString command;
        QString folder;
    };
    QFile notAFolder(f.work.filePath("file"));
    notAFolder.open(QIODevice::WriteOnly);
    notAFolder.close();
    std::vector<Case> cases = {
            {"gbak missing", QStringLiteral("/nowhere/gbak -g -v"), f.settings.folder},
            {"not gbak", QStringLiteral("/bin/true -g -v"), f.settings.folder},
            {"gbak fails",
             QStringLiteral("/usr/bin/gbak -g -v -no_such_switch"),
             f.settings.folder},
            {"folder missing", f.settings.command, f.work.filePath("Nav/x.zip")},
            {"folder is a file", f.settings.command, f.work.filePath("file/x.zip")},
    };
    // Root ignores directory permissions, so the read-only case is only added for other users.
    if (::geteuid() != 0)
        cases.push_back({"folder read-only", f.settings.command, f.settings.folder});
    for (const Case &c : cases) {
        f.dialogs.clear();
        f.settings.command = c.command;
        f.settings.folder = c.folder;
        if (std::string(c.what) == "folder read-only")
            QFile::setPermissions(f.work.filePath("Backup"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(f.maker.makeArchive(f.settings, tenOClock)) << c.what;
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{QStringLiteral("Arhīva fails nav izveidots !!!")})
                << c.what;
        // A failed run keeps the stored next time, so the next attempt comes at the same moment.
        EXPECT_EQ(storedNext(), next) << c.what;
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("yesterday's archive")) << c.what;
        old.close();
    }
    // Write access is restored before the directory is listed and later removed.
    QFile::setPermissions(f.work.filePath("Backup"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the untouched old archive is left; no partial file remains from any failed case.
    EXPECT_EQ(QDir(f.work.filePath("Backup")).entryList(QDir::Files),
              QStringList{QStringLiteral("birojs.zip")})
            << "no temporary file left";
}

TEST(Archive, StoredSettingsAndTimeBox)
{
    testsupport::TempRegistry registry;
    core::ArchiveSettings defaults = core::readArchiveSettings();
    // With an empty registry, the defaults are 12:00, no automatic archiving and no folder.
    EXPECT_EQ(defaults.autoTime, QStringLiteral("12:00"));
    EXPECT_EQ(defaults.autoArchive, 0);
    EXPECT_TRUE(defaults.folder.isEmpty());

    struct Case
    {
        QString text;
        std::optional<QTime> time;
    };
    // Only a two-digit hour from 00 to 23, a colon and two-digit minutes parse; "7:30", "24:00",
    // "12.00", empty and words give nullopt.
    const Case cases[] = {
            {QStringLiteral("07:30"), QTime(7, 30)},
            {QStringLiteral("23:59"), QTime(23, 59)},
            {QStringLiteral("7:30"), std::nullopt},
            {QStringLiteral("24:00"), std::nullopt},
            {QStringLiteral("12.00"), std::nullopt},
            {QStringLiteral(""), std::nullopt},
            {QStringLiteral("pusdienas"), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(core::parseArchiveTime(c.text), c.time) << c.text.toStdString();
        platform::Registry reg;
        reg.openKey(arhivs, true);
        reg.writeString(QStringLiteral("AutoArhLaiks"), c.text);
        // An unparsable stored time reads back as 12:00, not as the stored text.
        EXPECT_EQ(core::readArchiveSettings().autoTime, c.time ? c.text : QStringLiteral("12:00"));
        // From 5 March 10:00 the next time always falls on 6 March, at the parsed time or at 12:00
        // when parsing fails.
        EXPECT_EQ(core::nextArchiveTime(tenOClock, c.text),
                  QDateTime(QDate(2024, 3, 6), c.time.value_or(QTime(12, 0))));
    }
}

TEST(Archive, CopiesLiveInAFolderOfTheUserOnly)
{
    QTemporaryDir cache;
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    const QByteArray former = qgetenv("XDG_CACHE_HOME");
    // Points the cache root at a temporary folder so the real user's cache is not touched.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // An existing folder open to others is closed too.
    QDir(cache.path()).mkpath(QStringLiteral("Corvantis/backup"));
    // Pre-creating the folder readable by others checks that an existing folder gets its
    // permissions tightened, not only a new one.
    QFile::setPermissions(cache.filePath(QStringLiteral("Corvantis/backup")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                  | QFile::ExeOther);
    const QString folder = core::privateBackupFolder();
    // The environment is restored right after the call, before any check can fail.
    if (wasSet)
        qputenv("XDG_CACHE_HOME", former);
    else
        qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(folder, cache.filePath(QStringLiteral("Corvantis/backup")));
    // Group and other bits, mask 0x0077, are all cleared on the folder.
    EXPECT_EQ(QFile(folder).permissions() & 0x0077, 0);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
