#pragma once

#include "tests/support/xlsmaker.h"

#include <functional>

namespace testsupport {

// The workbooks the tests read are made by the build, not by the tests: a test file lists every
// workbook its tests read in a ListedWorkbooks at namespace scope; each test binary writes them
// out (--write-workbooks) and LibreOffice Calc converts them all in one run
// (tests/tools/makeworkbooks.cpp), so that no test waits on Calc's start for its input.
class ListedWorkbooks
{
public:
    explicit ListedWorkbooks(std::function<QList<WorkbookSetup>()> workbooks);
};

// Copies the workbook the build made from these sheets to xlsPath. False (the test skips) when
// the build found no LibreOffice Calc; throws when it made none of them (not listed).
bool copyBuiltXls(const QString &xlsPath, const WorkbookSetup &sheets);

// Left in the workbooks' folder by a build that found no LibreOffice Calc.
inline constexpr char NoCalcMark[] = "no-calc";

// The build's side: writes each listed workbook not made yet into folder, <key>.fods for the
// <key>.xls that copyBuiltXls looks for, and the keys of all in <binary>.list, so that a
// workbook no test lists any more goes (as on a fresh clone). False when one could not be written.
bool writeListedWorkbooks(const QString &folder, const QString &binary);

} // namespace testsupport
