/*
 * Table-driven tests of the platform path helpers, which split and build path strings mixing drive
 * letters, backslashes, UNC names, Unix paths and server prefixes. Further tests cover the temp
 * folder, turning free text into a file name, and numbered file names kept within 255 bytes. Each
 * failed check streams the input that broke it.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// filePath keeps the trailing separator and fileDir drops it, except at a root ("D:\\" or "/").
// The extension comes from the last dot of the name alone, so "dot.folder\\name" has none, and the
// colon in "localhost:" is not taken as a drive.
TEST(Paths, Parts)
{
    struct Case
    {
        const char *path;
        const char *filePath;
        const char *fileDir;
        const char *fileName;
        const char *ext;
    };
    const Case cases[] = {
            {"D:\\Data\\Office\\DB\\TOLMERA.GDB",
             "D:\\Data\\Office\\DB\\",
             "D:\\Data\\Office\\DB",
             "TOLMERA.GDB",
             ".GDB"},
            {"D:\\Backup\\old.zip", "D:\\Backup\\", "D:\\Backup", "old.zip", ".zip"},
            {"D:\\Backup", "D:\\", "D:\\", "Backup", ""},
            {"D:TOLMERA.GDB", "D:", "D:", "TOLMERA.GDB", ".GDB"},
            {"/var/lib/db/tolmera.fdb", "/var/lib/db/", "/var/lib/db", "tolmera.fdb", ".fdb"},
            {"/tolmera.fdb", "/", "/", "tolmera.fdb", ".fdb"},
            {"\\\\server\\x.gdb", "\\\\server\\", "\\\\server", "x.gdb", ".gdb"},
            {"mixed/folder\\arch.tar.gz", "mixed/folder\\", "mixed/folder", "arch.tar.gz", ".gz"},
            {"dot.folder\\name", "dot.folder\\", "dot.folder", "name", ""},
            {"localhost:/db/x.fdb", "localhost:/db/", "localhost:/db", "x.fdb", ".fdb"},
            {"TOLMERA", "", "", "TOLMERA", ""},
            {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(platform::extractFilePath(path), QString::fromUtf8(c.filePath)) << c.path;
        EXPECT_EQ(platform::extractFileDir(path), QString::fromUtf8(c.fileDir)) << c.path;
        EXPECT_EQ(platform::extractFileName(path), QString::fromUtf8(c.fileName)) << c.path;
        EXPECT_EQ(platform::extractFileExt(path), QString::fromUtf8(c.ext)) << c.path;
    }
}

TEST(Paths, ChangeExtensionAndJoin)
{
    struct Change
    {
        const char *path;
        const char *ext;
        const char *expected;
    };
    // The last extension is replaced or added, a dot in a folder name is not taken as one, and an
    // empty extension removes it, so "/tmp/a.b.c" becomes "/tmp/a.b".
    const Change changes[] = {
            {"C:\\T\\ARH.CPY", ".zip", "C:\\T\\ARH.zip"},
            {"C:\\T\\ARH", ".cpy", "C:\\T\\ARH.cpy"},
            {"C:\\dot.dir\\ARH", ".cpy", "C:\\dot.dir\\ARH.cpy"},
            {"/tmp/a.b.c", "", "/tmp/a.b"},
    };
    for (const Change &c : changes)
        EXPECT_EQ(platform::changeFileExt(QString::fromUtf8(c.path), QString::fromUtf8(c.ext)),
                  QString::fromUtf8(c.expected))
                << c.path;

    struct Join
    {
        const char *folder;
        const char *name;
        const char *expected;
    };
    // One separator is put between folder and name, "D:" gains a backslash, a leading backslash on
    // the name is dropped in favour of the folder's '/', and an empty folder leaves the name as it
    // is.
    const Join joins[] = {
            {"D:\\Backup", "01012024.zip", "D:\\Backup\\01012024.zip"},
            {"D:\\", "01012024.zip", "D:\\01012024.zip"},
            {"D:", "01012024.zip", "D:\\01012024.zip"},
            {"/tmp/", "ATT_GDB.BAT", "/tmp/ATT_GDB.BAT"},
            {"/tmp", "\\ATTIRISANA.LOG", "/tmp/ATTIRISANA.LOG"},
            {"/home/user", "x", "/home/user/x"},
            {"", "x", "x"},
    };
    for (const Join &j : joins)
        EXPECT_EQ(platform::joinPath(QString::fromUtf8(j.folder), QString::fromUtf8(j.name)),
                  QString::fromUtf8(j.expected))
                << j.folder << " + " << j.name;
}

TEST(Paths, TempFolderEndsWithSeparator)
{
    const QString temp = platform::tempFolder();
    ASSERT_FALSE(temp.isEmpty());
    // The temp folder ends with a separator, so joinPath adds nothing and the result is plain
    // concatenation.
    EXPECT_TRUE(platform::isPathSeparator(temp.back()));
    EXPECT_EQ(QDir(temp).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_EQ(platform::joinPath(temp, QStringLiteral("KOP_GDB.BAT")),
              temp + QStringLiteral("KOP_GDB.BAT"));
#ifndef Q_OS_WIN
    // Outside Windows, backslashes become '/' and blanks are kept.
    EXPECT_EQ(platform::localPath(QStringLiteral("\\tmp\\a b\\x.cpy")),
              QStringLiteral("/tmp/a b/x.cpy"));
#endif
}

// Quotes are dropped and reserved characters and tabs become '_'. Worked example: " . ../x. "
// turns '/' into '_', giving " . .._x. ", then loses blanks and dots at both ends, leaving "_x".
TEST(Paths, FileNamesFromText)
{
    const struct
    {
        QString text;
        QString name;
    } cases[] = {
            {"SIA \"Ozols\"", "SIA Ozols"},
            {"RK/2024-7", "RK_2024-7"},
            {"a\\b:c*d?e<f>g|h\ti", "a_b_c_d_e_f_g_h_i"},
            {" . ../x. ", "_x"},
            {"Bērziņš & Co", "Bērziņš & Co"},
            {"\"\"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::fileNameText(c.text), c.name) << c.text.toStdString();
}

// n of 1 adds no number, a larger n puts " (n)" before the suffix, and an empty suffix adds no
// dot. Worked example: ".docx" takes 5 of the 255 bytes, leaving 250, so 83 three-byte characters
// (249 bytes) fit but 84 (252) do not; " (10).docx" takes 10, leaving 245, so 81 fit (243).
TEST(Paths, NumberedFileNamesKeepWithinTheLimitAtAWholeCharacter)
{
    const QString cjk(QChar(0x5F8B));                            // three bytes in UTF-8
    // 249 'x' plus this four-byte emoji make 253 bytes, more than 250, so the whole pair is
    // dropped and never split in half.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair, four bytes
    // An 'e' with a two-byte combining accent: after 249 'x' the 'e' would fit but its accent
    // would not, so both go; after 247 'x' all three bytes fit exactly.
    const QString accented = QStringLiteral("e\u0301");
    const struct
    {
        QString stem;
        QString suffix;
        int n;
        QString name;
    } cases[] = {
            {"RK-7 SIA Ozols", "docx", 1, "RK-7 SIA Ozols.docx"},
            {"RK-7 SIA Ozols", "docx", 2, "RK-7 SIA Ozols (2).docx"},
            {"bez paplašinājuma", "", 3, "bez paplašinājuma (3)"},
            // 83 characters fill 249 of the 250 bytes left beside ".docx".
            {cjk.repeated(100), "docx", 1, cjk.repeated(83) + ".docx"},
            {cjk.repeated(100), "docx", 10, cjk.repeated(81) + " (10).docx"},
            {QString(249, 'x') + emoji, "docx", 1, QString(249, 'x') + ".docx"},
            {QString(249, 'x') + accented, "docx", 1, QString(249, 'x') + ".docx"},
            {QString(248, 'x') + accented, "docx", 1, QString(248, 'x') + ".docx"},
            {QString(247, 'x') + accented, "docx", 1, QString(247, 'x') + accented + ".docx"},
            // No blank or dot left before the tail by a cut.
            {QString(244, 'x') + " . " + cjk, "docx", 2, QString(244, 'x') + " (2).docx"},
    };
    // Each name is also created in a temporary folder, to prove the file system accepts it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        const QString name = platform::numberedFileName(c.stem, c.suffix, c.n);
        EXPECT_EQ(name, c.name) << c.stem.toStdString();
        EXPECT_LE(QFile::encodeName(name).size(), 255) << c.stem.toStdString();
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    }
}
