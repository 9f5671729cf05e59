/*
 * Writes a one-entry Deflate ZIP archive through libzip into a temporary file beside the target,
 * then renames it over the target. Every failure goes through fail, which throws an Error naming
 * the archive. Until the rename succeeds, QTemporaryFile's destructor removes the temporary file,
 * so a failed run leaves no partial archive behind.
 */
#include "platform/zip.h"

#include "platform/error.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <cstdio>

namespace platform {

namespace {

[[noreturn]] void fail(const QString &archivePath, const QString &reason)
{
    throw Error(
            withSystemText(QStringLiteral("Nevar izveidot arhīvu %1").arg(archivePath), reason));
}

} // namespace

void ZipSingleFile(const QString &archivePath, const QString &filePath, const QString &entryName)
{
    const QString target = localPath(archivePath);
    const QString source = localPath(filePath);
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile())
        fail(archivePath, QStringLiteral("Nav faila %1").arg(filePath));

    // Reserves a private name beside the archive; libzip writes there and keeps its mode.
    QTemporaryFile temporary(target + QStringLiteral(".XXXXXX"));
    // The file is opened only to create it under a unique name, then closed so that libzip can
    // open the same path itself.
    if (!temporary.open())
        fail(archivePath, temporary.errorString());
    temporary.close();
    const QByteArray temporaryName = QFile::encodeName(temporary.fileName());

    int error = 0;
    // ZIP_TRUNCATE makes libzip start from an empty archive, whatever the reserved file holds.
    zip_t *archive = zip_open(temporaryName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        fail(archivePath, reason);
    }
    // An empty entryName falls back to the name extractFileName gives for filePath.
    const QString name = entryName.isEmpty() ? extractFileName(filePath) : entryName;
    zip_source_t *data = zip_source_file(archive, QFile::encodeName(source).constData(), 0, -1);
    zip_int64_t index = -1;
    if (data) {
        index = zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes ownership of the source only on success, so on failure it must be
        // freed here.
        if (index < 0)
            zip_source_free(data);
    }
    if (index < 0
        || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        // zip_discard releases the archive without writing, leaving the temporary file to be
        // removed on destruction.
        zip_discard(archive);
        fail(archivePath, reason);
    }
    // The file is read here, while the archive is written.
    if (zip_close(archive) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        fail(archivePath, reason);
    }
    // The target is replaced only after the archive is complete; if the rename fails the old
    // archive is untouched and the temporary file is still removed.
    if (std::rename(temporaryName.constData(), QFile::encodeName(target).constData()) != 0)
        fail(archivePath, QStringLiteral("Nevar aizstāt iepriekšējo arhīvu"));
    // The temporary name now names the archive, so it must no longer be deleted when the object
    // goes away.
    temporary.setAutoRemove(false);
}

} // namespace platform
