/*
 * Checks where the template helpers find shipped templates and an office's own copies, and how
 * privateFolder creates a documents folder, keeps the mode of existing ones and moves a former
 * documents folder into it. Small helpers write files, read them back and mask permission bits so
 * that modes can be compared. RecordingDialogs records each message privateFolder shows, with its
 * icon, so the tests check the exact text the user is given. Tests that use /dev/shm rely on it
 * being a different file system from the temporary folder.
 */
#include "documents/templates/folders.h"
#include "platform/error.h"
#include "platform/word/document.h"
#include "tests/support/docxwriter.h"
#include "tests/support/recordingdialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace documents;

namespace {

// The eight template names the build must provide; each one is checked for presence, a valid
// package and at least one paragraph.
const QStringList Shipped{"CorvantisRekins.docx",
                          "CorvantisRekinsArAtlaidi.docx",
                          "CorvantisRekinsBezIzdevumiem.docx",
                          "CorvantisRekinsBezIzdevumiemArAtlaidi.docx",
                          "CorvantisRekinaProjekts.docx",
                          "CorvantisRekinaProjektsArAtlaidi.docx",
                          "CorvantisRekinaProjektsBezIzdevumiem.docx",
                          "CorvantisRekinaProjektsBezIzdevumiemArAtlaidi.docx"};

TEST(TemplateFolders, TheShippedTemplatesLieBesideTheProgramAndOpen)
{
    // The build tree holds them where an installation does: ../share/corvantis/templates from
    // the program's folder (build/app, or a test's folder beside it).
    EXPECT_EQ(shippedTemplatesFolder(),
              QDir::cleanPath(QCoreApplication::applicationDirPath()
                              + "/../share/corvantis/templates"));
    for (const QString &name : Shipped) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(shippedTemplatesFolder()).filePath(name);
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(testsupport::checkPackage(path), QString());
        EXPECT_FALSE(word::Document::open(path).paragraphs().isEmpty());
    }
}

TEST(TemplateFolders, AnOfficesOwnCopyStandsInForTheShippedOne)
{
    // Qt's test mode points the standard locations at test folders, so copying and removing the
    // own template leaves the user's real data alone.
    QStandardPaths::setTestModeEnabled(true);
    const QString own = QDir(ownTemplatesFolder()).filePath("CorvantisRekins.docx");
    EXPECT_EQ(ownTemplatesFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                      + "/Corvantis/templates");
    // A copy left over from an earlier run would otherwise be proposed instead of the shipped
    // path.
    QFile::remove(own);
    EXPECT_EQ(proposedTemplate("CorvantisRekins.docx"),
              QDir(shippedTemplatesFolder()).filePath("CorvantisRekins.docx"));
    ASSERT_TRUE(QDir().mkpath(ownTemplatesFolder()));
    ASSERT_TRUE(QFile::copy(QDir(shippedTemplatesFolder()).filePath("CorvantisRekins.docx"), own));
    EXPECT_EQ(proposedTemplate("CorvantisRekins.docx"), own);
    EXPECT_TRUE(QFile::remove(own));
    // A name with neither an own copy nor a shipped file gives an empty string.
    EXPECT_EQ(proposedTemplate("Nav.docx"), QString());
}

// A failed ASSERT here only returns from this helper; the calling test goes on and its later
// checks then fail.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file yields "(missing)", so a mismatch shows in the failure output
    // instead of looking like empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QFile::Permissions modeOf(const QString &path)
{
    // Keeps only the nine owner, group and other bits, dropping Qt's extra bits for the current
    // user so that modes compare as plain rwx sets.
    return QFileInfo(path).permissions()
           & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
              | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
              | QFile::ExeOther);
}

// rwxrwxr-x, the mode of a folder an office shares.
const QFile::Permissions Shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                  | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                  | QFile::ReadOther | QFile::ExeOther;

TEST(TemplateFolders, AFolderKeepsItsModeAndOnlyANewOneIsMadePrivate)
{
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    // A new folder: the user's own.
    const QString own = dir.filePath("Corvantis/documents");
    // A missing folder is created with its parents and gets owner-only rwx.
    EXPECT_EQ(privateFolder(own), own);
    EXPECT_EQ(modeOf(own), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // An office's shared folder, there already or reached through a link, stays shared.
    const QString shared = dir.filePath("kopigie");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_TRUE(QFile::setPermissions(shared, Shared));
    const QString link = dir.filePath("documents-link");
    ASSERT_TRUE(QFile::link(shared, link));
    // The link and the folder it reaches are both passed; the mode checked is always the real
    // folder's, since that is what a chmod through the link would change.
    for (const QString &folder : {link, shared}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(privateFolder(folder), folder);
        EXPECT_EQ(modeOf(shared), Shared);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // A plain file named "fails" stands where a parent folder is needed, so fails/documents cannot
    // be created and privateFolder throws.
    writeFile(dir.filePath("fails"), "x");
    EXPECT_THROW(privateFolder(dir.filePath("fails/documents")), platform::Error);
}

// The former folder on another file system than the new one (tmpfs under /dev/shm), where a
// rename cannot move anything.
TEST(TemplateFolders, FormerDocumentsMoveFileByFileAcrossFileSystems)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/corvantis-documents-XXXXXX"));
    QTemporaryDir dir;
    ASSERT_TRUE(elsewhere.isValid() && dir.isValid());
    // On one device a rename would move everything at once, and the file-by-file path would go
    // untested.
    if (QStorageInfo(elsewhere.path()).device() == QStorageInfo(dir.path()).device())
        GTEST_SKIP() << "/dev/shm and the temporary folder are one file system here";
    const QString former = elsewhere.filePath("OSTRELM/Corvantis/documents");
    const QString folder = dir.filePath("Corvantis/documents");
    ASSERT_TRUE(QDir().mkpath(former));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList names{"CorvantisRekins.docx",
                            "CorvantisRekins (2).docx",
                            "RK-7 SIA Bērziņš.docx",
                            ".~lock.RK-7#",
                            "bez paplašinājuma"};
    for (const QString &name : names)
        writeFile(former + u'/' + name, "old " + name.toUtf8());
    // Names the new folder holds already are never written over.
    writeFile(folder + "/CorvantisRekins.docx", "new");
    writeFile(folder + "/CorvantisRekins (2).docx", "new 2");
    // A folder inside is not a document: it stays, and the user is told.
    ASSERT_TRUE(QDir().mkpath(former + "/apakšmape"));

    testsupport::RecordingDialogs dialogs;
    EXPECT_EQ(privateFolder(folder, former), folder);
    // A clashing name gets " (n)" before its extension with the first free n: CorvantisRekins.docx
    // finds (2) taken and becomes (3), while "CorvantisRekins (2).docx" becomes "... (2)
    // (2).docx". Hidden and extensionless files move under their own names.
    const QMap<QString, QByteArray> expected{
            {"CorvantisRekins.docx", "new"},
            {"CorvantisRekins (2).docx", "new 2"},
            {"CorvantisRekins (3).docx", "old CorvantisRekins.docx"},
            {"CorvantisRekins (2) (2).docx", "old CorvantisRekins (2).docx"},
            {"RK-7 SIA Bērziņš.docx", "old RK-7 SIA Bērziņš.docx"},
            {".~lock.RK-7#", "old .~lock.RK-7#"},
            {"bez paplašinājuma", "old bez paplašinājuma"}};
    const QStringList there
            = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(QSet<QString>(there.begin(), there.end()),
              QSet<QString>(expected.keyBegin(), expected.keyEnd()));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(contentOf(folder + u'/' + it.key()), it.value()) << it.key().toStdString();
    // The former folder is kept because the subfolder that could not move is still in it.
    EXPECT_EQ(QDir(former).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"apakšmape"});
    // Six entries were found and five files moved; the subfolder is named as left behind, and the
    // Warning icon marks the partial move.
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Dokumenti no iepriekšējās mapes\n" + former + "\npārvietoti uz mapi\n"
                          + folder
                          + "\nPārvietoti: 5 no 6.\n\nNeizdevās pārvietot (palika iepriekšējā "
                            "mapē):\napakšmape"});
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, platform::DialogIcon::Warning);

    // Told once: the next document says nothing more.
    dialogs.clear();
    // Calling again with the subfolder still there shows no dialog.
    EXPECT_EQ(privateFolder(folder, former), folder);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A private document and links to private files, moved on one file system and across two: each
// link arrives as a link to the same file, and no file is readable by more than it was.
TEST(TemplateFolders, FormerLinksMoveAsLinksAndNoModeWidens)
{
    const QFile::Permissions Private = QFile::ReadOwner | QFile::WriteOwner;
    QTemporaryDir shm(QStringLiteral("/dev/shm/corvantis-documents-XXXXXX"));
    QTemporaryDir dir;
    ASSERT_TRUE(shm.isValid() && dir.isValid());
    // The loop first moves from /dev/shm, across file systems, then from within the temporary
    // folder on the same one.
    const bool across = QStorageInfo(shm.path()).device() != QStorageInfo(dir.path()).device();
    for (const QString &formerRoot : {shm.path(), dir.path()}) {
        SCOPED_TRACE(formerRoot.toStdString());
        if (formerRoot == shm.path() && !across) {
            // Records a failure instead of skipping, then goes on with the same-file-system pass.
            ADD_FAILURE() << "/dev/shm and the temporary folder are one file system here";
            continue;
        }
        const QString former = formerRoot + "/OSTRELM/Corvantis/documents";
        const QString folder = dir.filePath("Corvantis/documents");
        ASSERT_TRUE(QDir().mkpath(former));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The secret file lies outside the former folder and is never moved; only links to it are.
        const QString secret = formerRoot + "/OSTRELM/alga.docx";
        writeFile(secret, "secret");
        writeFile(former + "/privats.docx", "private");
        for (const QString &file : {secret, former + "/privats.docx"})
            ASSERT_TRUE(QFile::setPermissions(file, Private));
        ASSERT_TRUE(QFile::link(secret, former + "/saite.docx"));
        // From former, "../../alga.docx" reaches formerRoot/OSTRELM/alga.docx. Moved unchanged
        // into folder, the link would resolve elsewhere, so the canonical-path check below shows
        // it still reaches the secret file.
        ASSERT_EQ(::symlink("../../alga.docx", QFile::encodeName(former + "/relativa.docx")), 0);

        testsupport::RecordingDialogs dialogs;
        EXPECT_EQ(privateFolder(folder, former), folder);
        EXPECT_EQ(contentOf(folder + "/privats.docx"), "private");
        // The copy keeps 0600 and gets no wider mode from the destination's defaults.
        EXPECT_EQ(modeOf(folder + "/privats.docx"), Private);
        for (const char *name : {"saite.docx", "relativa.docx"}) {
            SCOPED_TRACE(name);
            const QFileInfo link(folder + u'/' + QString::fromLatin1(name));
            EXPECT_TRUE(link.isSymLink());
            EXPECT_EQ(link.canonicalFilePath(), QFileInfo(secret).canonicalFilePath());
        }
        EXPECT_EQ(modeOf(secret), Private);
        // With all three entries moved, the former folder itself is removed.
        EXPECT_FALSE(QFileInfo::exists(former));
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"Dokumenti no iepriekšējās mapes\n" + former
                              + "\npārvietoti uz mapi\n" + folder + "\nPārvietoti: 3 no 3."});
        // Both passes share one destination, so it is cleared so that the second pass starts
        // empty.
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

TEST(TemplateFolders, AFormerFolderMovedWholeIsRemoved)
{
    QTemporaryDir dir;
    const QString former = dir.filePath("OSTRELM/Corvantis/documents");
    const QString folder = dir.filePath("Corvantis/documents");
    ASSERT_TRUE(QDir().mkpath(former));
    writeFile(former + "/CorvantisRekins.docx", "old");

    testsupport::RecordingDialogs dialogs;
    EXPECT_EQ(privateFolder(folder, former), folder);
    EXPECT_EQ(contentOf(folder + "/CorvantisRekins.docx"), "old");
    EXPECT_FALSE(QFileInfo::exists(former));
    // The newly made destination is owner-only even though its content came from elsewhere.
    EXPECT_EQ(modeOf(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Dokumenti no iepriekšējās mapes\n" + former + "\npārvietoti uz mapi\n"
                          + folder + "\nPārvietoti: 1 no 1."});
    ASSERT_EQ(dialogs.shown().size(), 1);
    // A complete move uses the Information icon, not Warning.
    EXPECT_EQ(dialogs.shown()[0].icon, platform::DialogIcon::Information);

    // An empty former folder goes without a word; one that is the folder itself is left alone.
    dialogs.clear();
    const QString other = dir.filePath("other/documents");
    ASSERT_TRUE(QDir().mkpath(other));
    // The empty former folder is removed and no dialog is shown.
    EXPECT_EQ(privateFolder(folder, other), folder);
    EXPECT_FALSE(QFileInfo::exists(other));
    const QString itself = dir.filePath("itself");
    // A former path that resolves to the destination itself: nothing is moved or removed, and the
    // one file stays as it was.
    ASSERT_TRUE(QFile::link(folder, itself));
    EXPECT_EQ(privateFolder(folder, itself), folder);
    EXPECT_EQ(contentOf(folder + "/CorvantisRekins.docx"), "old");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"CorvantisRekins.docx"});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
