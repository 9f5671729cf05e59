#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <exception>
#include <functional>

struct lxw_workbook;
struct lxw_worksheet;

namespace reports {

// The column types the writer tells apart, by the data-access field type codes.
enum ExcelFieldType { ftString = 1, ftInteger = 3, ftFloat = 6, ftBlob = 15 };

// A workbook that cannot be made (folder missing, file not writable, a sheet without columns).
class ExcelExportError : public platform::Error
{
public:
    using platform::Error::Error;
};

// Writes rows of text values into an Excel 2007 workbook: sheets Sheet1, Sheet2, ... of at most
// 65000 data rows under a header row of the registered column names. Register the columns,
// then per row SetValue and WriteRow, then CloseWorkbook.
class TExcelExport
{
public:
    static constexpr int MaxColumns = 1000;
    static constexpr int RowsPerSheet = 65000;

    // A name without a folder goes into reportFolder. An existing file is deleted at once;
    // when that fails nothing is ever written. showMessage gets the message of a refused row.
    TExcelExport(const QString &fileName,
                 const QString &reportFolder,
                 std::function<void(const QString &)> showMessage = {});
    ~TExcelExport();
    TExcelExport(const TExcelExport &) = delete;
    TExcelExport &operator=(const TExcelExport &) = delete;

    void AddColumn(const QString &name, int fieldType);
    void SetValue(const QString &name, const QString &value);
    // Throws ExcelExportError when a sheet cannot be started.
    void WriteRow();
    // Writes the file out; throws ExcelExportError when it cannot. Safe to call again.
    void CloseWorkbook();

    // Blank . , - ( ) " ' ! / become "_", "%" becomes "Proc".
    static QString NormaliseColumnName(const QString &name);

    const QString &path() const { return m_path; }
    int RowsWritten = 0;
    int SheetNumber = 0;
    QString InsertColumns;
    QString InsertParameters;
    QString SheetName;
    bool DeleteFailed = false;

private:
    struct Slot
    {
        QString sheetName;
        QString name; // empty: free
        QString value;
        int fieldType = ftString;
    };
    void startSheet();

    QString m_path;
    std::function<void(const QString &)> m_showMessage;
    std::array<Slot, MaxColumns> ColumnSlots;
    int m_columns = 0;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    int m_sheetRow = 0;
};

} // namespace reports
