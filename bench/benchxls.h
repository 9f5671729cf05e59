#pragma once

#include "tests/support/xlsmaker.h"

namespace bench {

// A real Excel 97-2003 workbook of these sheets at xlsPath, converted by LibreOffice Calc as the
// benchmark starts (the benchmarks' sheets are too large to make at every build). False without
// Calc.
bool makeXls(const QString &xlsPath, const testsupport::WorkbookSetup &sheets);

} // namespace bench
