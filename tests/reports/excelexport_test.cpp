/*
 * Tests TExcelExport, which writes a workbook row by row. The constructor resolves the file path
 * and at once deletes any file already there. AddColumn declares typed columns, SetValue fills
 * them by name, WriteRow appends the row and CloseWorkbook finishes the file. The tests read the
 * file back with sheetCells and zipEntry, which show a numeric cell as "n:" followed by its value.
 * They cover when the file appears, a failed delete, a missing folder, column name normalisation,
 * values by column type with refused rows passed to a callback, and the second sheet that starts
 * after 65000 data rows.
 */
#include "reports/excelexport.h"

#include "tests/support/printers.h"
#include "tests/support/xlsxread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <type_traits>

using namespace reports;

// Shown through the one error box like every other layer's error.
static_assert(std::is_base_of_v<platform::Error, ExcelExportError>);

namespace {

// If the open fails, the ASSERT returns only from this helper, and the calling test goes on.
void touch(const QString &path, const QByteArray &bytes = "old")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(TExcelExport, FileIsMadeOnlyOnceARowIsWrittenAndReplacesAnOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("IzrRekini.XLS");
    touch(path);
    {
        // The constructor deletes the old file planted above, before any column or row exists.
        TExcelExport writer("IzrRekini.XLS", dir.path());
        EXPECT_EQ(writer.path(), path);
        EXPECT_FALSE(QFile::exists(path)) << "the old file goes at once";
        writer.AddColumn("Klienta_nosaukums", ftString);
        writer.CloseWorkbook();
    }
    // A header alone is not written: with no WriteRow the old file is gone and nothing replaces
    // it.
    EXPECT_FALSE(QFile::exists(path)) << "no rows, no file";

    touch(path);
    {
        TExcelExport writer("IzrRekini.XLS", dir.path());
        writer.AddColumn("Klienta_nosaukums", ftString);
        writer.SetValue("Klienta_nosaukums", "SIA Piemērs");
        writer.WriteRow();
        writer.CloseWorkbook();
        EXPECT_EQ(writer.RowsWritten, 1);
    }
    // The header row carries the column name upper-cased, followed by the one data row as it was
    // set.
    const QList<QStringList> rows = sheetCells(path, 1);
    EXPECT_EQ(rows, QList<QStringList>({{"KLIENTA_NOSAUKUMS"}, {"SIA Piemērs"}}));
}

TEST(TExcelExport, NameWithFolderIsUsedUnchanged)
{
    QTemporaryDir dir, other;
    const QString path = other.filePath("Plan.XLS");
    TExcelExport writer(path, dir.path());
    EXPECT_EQ(writer.path(), path);
}

TEST(TExcelExport, FileThatCannotBeDeletedIsLeftAndNothingWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PlanApmaksas.XLS");
    // A non-empty directory under the workbook's name makes the constructor's delete fail.
    // DeleteFailed then stays set, WriteRow adds nothing and the directory is left in place.
    ASSERT_TRUE(QDir(dir.path()).mkpath("PlanApmaksas.XLS/keep")); // not removable as a file
    TExcelExport writer("PlanApmaksas.XLS", dir.path());
    EXPECT_TRUE(writer.DeleteFailed);
    writer.AddColumn("A", ftString);
    writer.SetValue("A", "x");
    writer.WriteRow();
    writer.CloseWorkbook();
    EXPECT_EQ(writer.RowsWritten, 0);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(TExcelExport, MissingFolderReachesTheCallerAtTheFirstRow)
{
    TExcelExport writer("x.XLS", "/nonexistent-folder");
    writer.AddColumn("A", ftString);
    // The constructor does not check the folder. The error reaches the caller as ExcelExportError
    // when the first row is written.
    EXPECT_THROW(writer.WriteRow(), ExcelExportError);
}

TEST(TExcelExport, ColumnNamesAreNormalised)
{
    struct Case
    {
        const char *name;
        const char *expected;
    };
    // Letters outside a to z are kept, "Summa %" becomes "Summa_Proc", and each of the characters
    // . , - ( ) " ' ! / becomes an underscore.
    const Case cases[] = {
            {"Pavadzīmes_datums", "Pavadzīmes_datums"},
            {"Summa %", "Summa_Proc"},
            {"a.b,c-d(e)f\"g'h!i/j", "a_b_c_d_e_f_g_h_i_j"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TExcelExport::NormaliseColumnName(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.expected));

    QTemporaryDir dir;
    const QString path = dir.filePath("n.xlsx");
    {
        TExcelExport writer(path, {});
        writer.AddColumn("Pavadzīmes_datums", ftString);
        writer.AddColumn("Summa %", ftFloat);
        writer.AddColumn("summa %", ftFloat); // the same column twice is not detected
        // SetValue finds the column through the same normalisation, so a lower-case "p" and a
        // space still reach "Pavadzīmes_datums".
        writer.SetValue("pavadzīmes datums", "01.02.2021");
        writer.SetValue("Summa %", "12.5");
        writer.WriteRow();
        writer.CloseWorkbook();
    }
    const QList<QStringList> rows = sheetCells(path, 1);
    ASSERT_EQ(rows.size(), 2);
    // Upper-casing leaves letters beyond a to z as they are.
    EXPECT_EQ(rows[0], QStringList({"PAVADZīMES_DATUMS", "SUMMA_PROC", "SUMMA_PROC"}));
    // Both "Summa %" columns normalise to SUMMA_PROC. The value lands in the first of them, and
    // the second keeps the float default of 0.
    EXPECT_EQ(rows[1], QStringList({"01.02.2021", "n:12.5", "n:0"}));
}

TEST(TExcelExport, ValuesByColumnTypeAndRefusedRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("v.xlsx");
    QStringList messages;
    const QString longText(300, QChar(u'ž'));
    {
        // The third argument receives one message for each refused row. Refused rows are not
        // counted in RowsWritten.
        TExcelExport writer(path, {}, [&messages](const QString &m) { messages.append(m); });
        writer.AddColumn("Teksts", ftString);
        writer.AddColumn("Skaits", ftInteger);
        writer.AddColumn("Summa", ftFloat);
        writer.AddColumn("Piezimes", ftBlob);
        writer.SetValue("Teksts", longText);
        writer.SetValue("Skaits", "7");
        writer.SetValue("Summa", "1234.5678901234");
        writer.SetValue("Piezimes", longText);
        writer.WriteRow();
        // Every WriteRow clears the values, so this row holds only the non-number in a float
        // column. The row is refused, and the message shows the cleared text empty and the integer
        // as 0.
        writer.SetValue("Summa", "nav skaitlis");
        writer.WriteRow();
        EXPECT_EQ(writer.RowsWritten, 1);
        writer.WriteRow(); // nothing set: numbers 0, texts empty
        writer.CloseWorkbook();
        EXPECT_EQ(writer.RowsWritten, 2);
    }
    ASSERT_EQ(messages.size(), 1);
    // The message gives the insert statement, with upper-cased column names and named parameters,
    // then the row's values separated by semicolons.
    EXPECT_TRUE(messages[0].startsWith("Kļūda ievietojot XLS failā !\nRinda:insert into [Sheet1] "
                                       "(TEKSTS,SKAITS,SUMMA,PIEZIMES) values "
                                       "(:PRM10,:PRM11,:PRM12,:PRM13);\n;0;nav skaitlis;\n"))
            << messages[0].toStdString();
    const QList<QStringList> rows = sheetCells(path, 1);
    ASSERT_EQ(rows.size(), 3);
    // The 300-character string cell is cut to its first 255 characters, while the blob column
    // keeps all 300.
    EXPECT_EQ(rows[1][0], longText.left(255));
    EXPECT_EQ(rows[1][1], "n:7");
    EXPECT_EQ(rows[1][2], "n:1234.5678901234");
    EXPECT_EQ(rows[1][3], longText) << "a blob is kept whole";
    // Empty texts leave their cells blank; the numbers are 0.
    EXPECT_EQ(rows[2], QStringList({"n:0", "n:0"}));
}

TEST(TExcelExport, SixtyFiveThousandRowsASheet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("liels.xlsx");
    {
        TExcelExport writer(path, {});
        writer.AddColumn("Nr", ftInteger);
        writer.AddColumn("Nos", ftString);
        // Sheet 1 takes the header plus 65000 data rows. Row 65001 opens Sheet2 with its own
        // header, so SheetNumber is 2 before the workbook is closed.
        for (int i = 1; i <= 65001; ++i) {
            writer.SetValue("Nr", QString::number(i));
            writer.SetValue("Nos", "r");
            writer.WriteRow();
        }
        EXPECT_EQ(writer.SheetNumber, 2);
        writer.CloseWorkbook();
    }
    const QList<QStringList> first = sheetCells(path, 1);
    const QList<QStringList> second = sheetCells(path, 2);
    ASSERT_EQ(first.size(), 65001);
    EXPECT_EQ(first.last(), QStringList({"n:65000", "r"}));
    EXPECT_EQ(second, QList<QStringList>({{"NR", "NOS"}, {"n:65001", "r"}}));
    // The workbook's sheet list names both sheets.
    const QString workbook = QString::fromUtf8(zipEntry(path, "xl/workbook.xml"));
    EXPECT_TRUE(workbook.contains("name=\"Sheet1\"") && workbook.contains("name=\"Sheet2\""));
}
