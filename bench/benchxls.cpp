#include "bench/benchxls.h"

#include "platform/word/office.h"

#include <QFile>
#include <QTemporaryDir>

namespace bench {

bool makeXls(const QString &xlsPath, const testsupport::WorkbookSetup &sheets)
{
    if (!testsupport::calcAvailable())
        return false;
    QTemporaryDir work;
    const QString fods = work.filePath(QStringLiteral("sheet.fods"));
    QFile file(fods);
    if (!file.open(QIODevice::WriteOnly) || file.write(testsupport::flatSpreadsheet(sheets)) < 0)
        return false;
    file.close();
    word::convertWithOffice(fods, xlsPath, QStringLiteral("xls:MS Excel 97"));
    return true;
}

} // namespace bench
