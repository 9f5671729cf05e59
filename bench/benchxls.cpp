/*
 * Prepares spreadsheet input for the benchmarks. It writes the sheets as a flat OpenDocument file
 * in a temporary folder and converts it to an Excel 97 workbook through the office suite. It also
 * builds one journal worksheet row.
 */
#include "bench/benchxls.h"

#include "platform/word/office.h"

#include <QDate>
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
    // A failed open or write also answers false, as a missing Calc does.
    if (!file.open(QIODevice::WriteOnly) || file.write(testsupport::flatSpreadsheet(sheets)) < 0)
        return false;
    file.close();
    word::convertWithOffice(fods, xlsPath, QStringLiteral("xls:MS Excel 97"));
    return true;
}

QList<QVariant> journalRow(const QDate &day, const QString &text)
{
    // Twenty cells; the ones not set stay null, like empty cells of the sheet.
    QList<QVariant> row(20);
    row[0] = day;
    row[1] = QStringLiteral("Konsultācijas");
    row[2] = QStringLiteral("Padoms");
    row[3] = QStringLiteral("Jānis Ozols");
    row[4] = QStringLiteral("Alfa SIA");
    row[8] = text;
    row[9] = QStringLiteral("1h 30 min");
    row[10] = QStringLiteral("1h 0 min");
    row[15] = QStringLiteral("50");
    row[17] = QStringLiteral("21%");
    return row;
}

} // namespace bench
