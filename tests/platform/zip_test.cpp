/*
 * Tests platform::ZipSingleFile, which writes one file into a zip archive under a given entry name
 * and replaces any file already at the archive path. The success test reads the result back with
 * libzip and with the unzip program and checks permissions and leftovers. The failure test checks
 * that an error leaves the old archive as it was.
 */
#include "platform/error.h"
#include "platform/process.h"
#include "platform/zip.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ZipSingleFile, OneDeflateEntryThatUnzipReadsBack)
{
    QTemporaryDir dir;
    // Text that compresses, then bytes that do not: several megabytes either way.
    QByteArray data = QByteArray("Ķēniņš sūta ģērbēju. ").repeated(100000);
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // Seed 7 makes the noise the same on every run. fillRange writes quint32 words, hence size /
    // 4.
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    data += noise;
    writeFile(dir.filePath("TOLMERA.CPY"), data);
    const QString archive = dir.filePath("arhivs.zip");
    // A file already at the archive path, which the call must replace.
    writeFile(archive, "an older archive");

    // The entry is stored under the third argument's name, not the source file's name.
    platform::ZipSingleFile(archive, dir.filePath("TOLMERA.CPY"), QStringLiteral("tolmera.cpy"));

    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zip_get_num_entries(zip, 0), 1);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
    EXPECT_STREQ(st.name, "tolmera.cpy");
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    EXPECT_EQ(st.size, zip_uint64_t(data.size()));
    // The random part cannot shrink, but the repeated text keeps the whole entry smaller than its
    // input.
    EXPECT_LT(st.comp_size, st.size);
    zip_discard(zip);

    platform::ProcessRequest request;
    request.program = QStringLiteral("unzip");
    request.arguments = QStringList{"-p", archive, "tolmera.cpy"};
    const auto unzip = platform::runProcess(request);
    ASSERT_TRUE(unzip.succeeded()) << unzip.errorOutput.toStdString();
    EXPECT_TRUE(unzip.output == data);
    // 0x0077 masks the group and other permission bits; none may be set.
    EXPECT_EQ(QFile(archive).permissions() & 0x0077, 0) << "readable by its owner only";
    // Only the source file and the archive may remain in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST(ZipSingleFile, FailureKeepsTheOldArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("arhivs.zip");
    writeFile(archive, "an older archive");
    writeFile(dir.filePath("x.cpy"), "data");

    // First a missing source, then an archive in a directory that does not exist.
    EXPECT_THROW(platform::ZipSingleFile(archive, dir.filePath("missing.cpy")), platform::Error);
    EXPECT_THROW(platform::ZipSingleFile(dir.filePath("nav/arhivs.zip"), dir.filePath("x.cpy")),
                 platform::Error);
    EXPECT_EQ(readFile(archive), QByteArray("an older archive"));
    // The old archive and x.cpy, with nothing left behind by either failed call.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}
