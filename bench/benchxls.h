#pragma once

#include "tests/support/xlsmaker.h"

namespace bench {

// A real Excel 97-2003 workbook of these sheets at xlsPath, converted by LibreOffice Calc as the
// benchmark starts (the benchmarks' sheets are too large to make at every build). False without
// Calc.
bool makeXls(const QString &xlsPath, const testsupport::WorkbookSetup &sheets);

// A row of the journal's worksheet as an office's is: an hour and a half of advice for the one
// client at 50 with 21% VAT, an hour of it to invoice.
QList<QVariant> journalRow(const QDate &day, const QString &text);

} // namespace bench
