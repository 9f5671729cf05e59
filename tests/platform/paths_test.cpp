#include "platform/paths.h"

#include <QDir>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(platform::isPathSeparator(temp.back()));
    EXPECT_EQ(QDir(temp).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_EQ(platform::joinPath(temp, QStringLiteral("KOP_GDB.BAT")),
              temp + QStringLiteral("KOP_GDB.BAT"));
#ifndef Q_OS_WIN
    EXPECT_EQ(platform::localPath(QStringLiteral("\\tmp\\a b\\x.cpy")),
              QStringLiteral("/tmp/a b/x.cpy"));
#endif
}
