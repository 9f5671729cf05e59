#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

namespace testsupport {

// A formula cell: Calc's formula ("of:=[.B2]*2") and the result saved with it (any cell value
// below; an invalid one saves none and leaves the result to Calc).
struct SheetFormula
{
    QString formula;
    QVariant result;
};

// One worksheet: rows of typed cells (QString text, qint64/int integer, double, QDate,
// QDateTime, QTime, SheetFormula; an invalid QVariant leaves the cell empty).
struct SheetSetup
{
    QString name;
    QList<QList<QVariant>> rows;
};

// A workbook: its sheets in order.
using WorkbookSetup = QList<SheetSetup>;

// The sheets as a flat OpenDocument spreadsheet, the document LibreOffice Calc converts into a
// real Excel 97-2003 workbook (tests/support/builtxls.h: once, at build time).
QByteArray flatSpreadsheet(const WorkbookSetup &sheets);
bool calcAvailable();

// A workbook as LibreOffice Calc reads it back (through a flat OpenDocument copy): the rows of
// its first sheet, each cell as Calc typed it: "s:" and the text, "n:" and the number, "d:" and
// the date (yyyy-MM-dd, "T" and the time when it has one); trailing empty cells left out.
QList<QStringList> readWithCalc(const QString &workbook);

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::SheetFormula)
