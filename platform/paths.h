#pragma once

#include <QString>

namespace platform {

// The folder for temporary files, ending with its separator as Windows gives it
// ("/tmp/" here), so that a file name can be appended directly.
QString tempFolder();

// Path parts of paths written with "\\" or "/" (the system builds Windows paths; files
// here use "/"). A drive ("C:") counts as a folder.
bool isPathSeparator(QChar c);
// "D:\\Data\\TOLMERA.GDB" -> "D:\\Data\\" (the folder with its separator).
QString extractFilePath(const QString &path);
// "D:\\Data\\TOLMERA.GDB" -> "D:\\Data"; a file in a root keeps the root: "D:\\x" -> "D:\\".
QString extractFileDir(const QString &path);
// "D:\\Data\\TOLMERA.GDB" -> "TOLMERA.GDB".
QString extractFileName(const QString &path);
// "arch.tar.gz" -> ".gz"; no dot in the file name -> "".
QString extractFileExt(const QString &path);
// Replaces the extension (ext with its dot, or empty to drop it).
QString changeFileExt(const QString &path, const QString &ext);
// folder + name with one separator between (the folder's own kind, else "/").
QString joinPath(const QString &folder, const QString &name);
// A path as this machine's file functions take it: "\\" becomes "/" off Windows.
QString localPath(const QString &path);

// The longest file name the file systems take, in bytes of their encoding.
constexpr qsizetype FileNameMaxBytes = 255;
// Text fit to stand in a file name: quotes dropped, control characters and / \\ : * ? < > |
// as "_", blanks and dots at the ends trimmed.
QString fileNameText(const QString &text);
// Where to cut text so that it keeps at most `units` UTF-16 units and `bytes` bytes in the file
// system's encoding, never inside a character (a surrogate pair, a letter and its accents).
qsizetype characterCut(const QString &text, qsizetype units, qsizetype bytes);
// "stem.suffix", from n = 2 on "stem (n).suffix" (no dot without a suffix): the stem cut at a
// character so that the whole name keeps within maxBytes.
QString numberedFileName(const QString &stem,
                         const QString &suffix,
                         int n,
                         qsizetype maxBytes = FileNameMaxBytes);

} // namespace platform
