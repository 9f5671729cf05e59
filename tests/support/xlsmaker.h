#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

namespace testsupport {

// One worksheet: rows of typed cells (QString text, qint64/int integer, double, QDate,
// QDateTime, QTime; an invalid QVariant leaves the cell empty).
struct SheetSetup
{
    QString name;
    QList<QList<QVariant>> rows;
};

// Writes the sheets as a flat OpenDocument spreadsheet and has LibreOffice Calc convert it to a
// real Excel 97-2003 workbook at xlsPath. False when LibreOffice Calc is not installed.
bool makeXls(const QString &xlsPath, const QList<SheetSetup> &sheets);
bool calcAvailable();

} // namespace testsupport
