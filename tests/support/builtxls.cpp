/*
 * Keeps a process-wide list of functions that give workbook setups, filled by ListedWorkbooks
 * objects, and finds the built .xls for a setup by the SHA-1 of its flat spreadsheet document.
 * writeListedWorkbooks runs on the build's side: it calls every listed function, writes a .fods
 * for each key that has no .xls yet, and writes the list of all keys. copyBuiltXls runs in a test
 * afterwards and copies <key>.xls out of the workbooks folder, so both sides must derive the key
 * the same way.
 */
#include "tests/support/builtxls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

// A function-local static is built on first use, so ListedWorkbooks objects at namespace scope in
// any file can register during static initialisation, whatever order that runs in.
std::vector<std::function<QList<WorkbookSetup>()>> &listed()
{
    static std::vector<std::function<QList<WorkbookSetup>()>> all;
    return all;
}

// A workbook is known by the document Calc converts, so a test reads what its sheets say or
// nothing at all.
QString keyOf(const QByteArray &document)
{
    return QString::fromLatin1(
            QCryptographicHash::hash(document, QCryptographicHash::Sha1).toHex());
}

} // namespace

ListedWorkbooks::ListedWorkbooks(std::function<QList<WorkbookSetup>()> workbooks)
{
    listed().push_back(std::move(workbooks));
}

bool copyBuiltXls(const QString &xlsPath, const WorkbookSetup &sheets)
{
    const QDir folder(QStringLiteral(CORVANTIS_TEST_WORKBOOKS));
    const QString key = keyOf(flatSpreadsheet(sheets));
    const QString built = folder.filePath(key + QStringLiteral(".xls"));
    if (!QFile::exists(built)) {
        // The build leaves NoCalcMark when it had no Calc, so a missing workbook then means the
        // test skips, not that the workbook was never listed.
        if (QFile::exists(folder.filePath(QLatin1String(NoCalcMark))))
            return false;
        throw std::runtime_error("the build made no workbook " + key.toStdString()
                                 + ": list its sheets in the test file's ListedWorkbooks and "
                                   "build the test_workbooks target");
    }
    // QFile::copy fails when the target already exists, so any earlier file is removed first.
    QFile::remove(xlsPath);
    if (!QFile::copy(built, xlsPath))
        throw std::runtime_error("cannot copy the built workbook to " + xlsPath.toStdString());
    QFile::setPermissions(xlsPath, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool writeListedWorkbooks(const QString &folder, const QString &binary)
{
    const QDir dir(folder);
    if (!QDir().mkpath(folder))
        return false;
    // QSaveFile replaces the file only on commit, so a failed write leaves no half-written part.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
               && file.commit();
    };
    QByteArray keys;
    for (const auto &workbooks : listed()) {
        for (const WorkbookSetup &sheets : workbooks()) {
            const QByteArray document = flatSpreadsheet(sheets);
            const QString key = keyOf(document);
            keys += key.toLatin1() + '\n';
            // A workbook already built gets no .fods, but its key still goes into the list.
            if (!QFile::exists(dir.filePath(key + QStringLiteral(".xls")))
                && !write(dir.filePath(key + QStringLiteral(".fods")), document))
                return false;
        }
    }
    return write(dir.filePath(binary + QStringLiteral(".list")), keys);
}

} // namespace testsupport
