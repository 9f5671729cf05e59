#pragma once

#include <QString>

namespace platform {

// Packs one file into a new ZIP archive (no password), as the entry `entryName` (the file's own
// name when empty), compressed with Deflate and read from disk as it is written. The archive is
// written under a temporary name beside `archivePath`, readable by its owner only, and renamed
// over an existing archive only when everything succeeded; on failure the old archive stays and
// an Error with the reason is thrown.
void ZipSingleFile(const QString &archivePath,
                   const QString &filePath,
                   const QString &entryName = QString());

} // namespace platform
