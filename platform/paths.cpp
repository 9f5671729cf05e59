/*
 * Takes file paths apart and builds them, treating "\\" and "/" alike so that paths written for
 * Windows and local ones go through the same functions. lastDelimiter finds the last separator or
 * drive colon, and the extract functions and extensionDot cut around that index. joinPath and
 * localPath build and convert whole paths. fileNameText, characterCut and numberedFileName turn
 * text into a file name that stays within the file system's byte limit.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTextBoundaryFinder>

namespace platform {

namespace {

bool isDriveColon(const QString &path, qsizetype i)
{
    // A colon counts only at index 1 after a letter: "C:x" has its drive colon at 1, while "ab:c"
    // has none.
    return i == 1 && path.at(1) == u':' && path.at(0).isLetter();
}

// Index of the last separator or drive colon, -1 when there is none.
qsizetype lastDelimiter(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isPathSeparator(path.at(i)) || isDriveColon(path, i))
            return i;
    }
    return -1;
}

// Index of the extension's dot in the file-name part, -1 when there is none.
qsizetype extensionDot(const QString &path)
{
    const qsizetype nameStart = lastDelimiter(path) + 1;
    // A dot before the file-name part is no extension: in "dir.d/file" nameStart is 6 and the last
    // dot is at 3, so the result is -1.
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= nameStart ? dot : -1;
}

} // namespace

QString tempFolder()
{
    QString folder = QDir::toNativeSeparators(QDir::tempPath());
    if (folder.isEmpty() || !isPathSeparator(folder.back()))
        folder += QDir::separator();
    return folder;
}

bool isPathSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

QString extractFilePath(const QString &path)
{
    return path.left(lastDelimiter(path) + 1);
}

QString extractFileDir(const QString &path)
{
    qsizetype i = lastDelimiter(path);
    // Drop the separator unless it is a root's: "D:\\", "\\", "\\\\server".
    if (i > 0 && isPathSeparator(path.at(i))
        && !(isPathSeparator(path.at(i - 1)) || isDriveColon(path, i - 1)))
        --i;
    // With no delimiter at all i is -1, so "x" gives an empty folder.
    return path.left(i + 1);
}

QString extractFileName(const QString &path)
{
    return path.mid(lastDelimiter(path) + 1);
}

QString extractFileExt(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString changeFileExt(const QString &path, const QString &ext)
{
    const qsizetype dot = extensionDot(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    // Leading separators of the name are skipped, so "a/" joined with "/b" gives "a/b" and not
    // "a//b".
    qsizetype start = 0;
    while (start < name.size() && isPathSeparator(name.at(start)))
        ++start;
    if (isPathSeparator(folder.back()))
        return folder + name.mid(start);
    // A folder holding only backslashes, or starting with a drive such as "C:", gets "\\"; any
    // other folder, mixed ones included, gets "/".
    const bool windows = (folder.contains(u'\\') && !folder.contains(u'/'))
                         || (folder.size() >= 2 && isDriveColon(folder, 1));
    return folder + (windows ? u'\\' : u'/') + name.mid(start);
}

QString localPath(const QString &path)
{
#ifdef Q_OS_WIN
    return path;
#else
    QString local = path;
    local.replace(u'\\', u'/');
    return local;
#endif
}

namespace {

bool trimmable(QChar c)
{
    return c.isSpace() || c == u'.';
}

QString trimmedForFileName(QString name)
{
    // Blanks and dots go from both ends: " .report. " becomes "report".
    while (!name.isEmpty() && trimmable(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && trimmable(name.back()))
        name.chop(1);
    return name;
}

} // namespace

QString fileNameText(const QString &text)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'"')
            continue;
        // "a/b:c" becomes "a_b_c", while a quote is dropped with no replacement.
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?<>|").contains(c))
            name += u'_';
        else
            name += c;
    }
    return trimmedForFileName(name);
}

qsizetype characterCut(const QString &text, qsizetype units, qsizetype bytes)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    // Grapheme boundaries are taken in order until one passes `units` or its encoded prefix passes
    // `bytes`; cut is the last boundary that fits both, and stays 0 when even the first character
    // does not fit.
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at <= units;
         at = characters.toNextBoundary()) {
        if (QFile::encodeName(text.left(at)).size() > bytes)
            break;
        cut = at;
    }
    return cut;
}

QString numberedFileName(const QString &stem, const QString &suffix, int n, qsizetype maxBytes)
{
    QString tail = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
    if (!suffix.isEmpty())
        tail += u'.' + suffix;
    QString name = stem;
    // The stem gets what the tail leaves: for a 300-letter ASCII stem, n = 2 and suffix "pdf", the
    // tail " (2).pdf" takes 8 bytes, so the stem is cut to 247 and the name fills 255.
    name.truncate(characterCut(name, name.size(), maxBytes - QFile::encodeName(tail).size()));
    // A cut may leave a blank or a dot before the tail.
    if (name.size() < stem.size())
        while (!name.isEmpty() && trimmable(name.back()))
            name.chop(1);
    return name + tail;
}

} // namespace platform
