/*
 * Streams rows of text values into an xlsx workbook through libxlsxwriter in constant-memory mode.
 * Columns are registered into fixed slots, each tagged with the sheet name current at
 * registration. SetValue fills a slot by its normalised, upper-cased name, and WriteRow turns the
 * current sheet's slots into one row, emptying them as it goes. The first WriteRow, and each one
 * after every further 65000 rows, starts a new worksheet with a header row, creating the workbook
 * when first needed. CloseWorkbook writes the file; the destructor calls it and only logs a
 * failure.
 */
#include "reports/excelexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <xlsxwriter.h>

#include <cmath>

namespace reports {

namespace {

Q_LOGGING_CATEGORY(lcExport, "corvantis.reports")

// Only a to z change case; other letters ("ā", "ī") keep theirs, as the system has it.
QString upperAscii(QString s)
{
    for (QChar &c : s)
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

// Parses as C-locale text first, then retries with a decimal comma only when there is no dot, so "
// 3,5 " gives 3.5 while "1,5.2" is refused; non-finite results are refused too.
bool parseNumber(QString text, double &out)
{
    text = text.trimmed();
    bool ok = false;
    out = text.toDouble(&ok);
    if (!ok && text.contains(',') && !text.contains('.'))
        out = QString(text).replace(',', '.').toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

TExcelExport::TExcelExport(const QString &fileName,
                           const QString &reportFolder,
                           std::function<void(const QString &)> showMessage)
    : m_showMessage(std::move(showMessage))
{
    // A name holding either separator is taken as a full path, backslashes turned to slashes; a
    // bare name is joined to reportFolder, so "out.xlsx" in "C:/R" gives "C:/R/out.xlsx".
    if (fileName.contains('\\') || fileName.contains('/'))
        m_path = QDir::fromNativeSeparators(QString(fileName).replace('\\', '/'));
    else
        m_path = QDir(reportFolder).filePath(fileName);
    const QFileInfo info(m_path);
    // isSymLink also catches a link whose target is gone, for which exists() is false; a failed
    // removal sets DeleteFailed, after which WriteRow returns without writing.
    if (info.exists() || info.isSymLink())
        DeleteFailed = !QFile::remove(m_path);
}

TExcelExport::~TExcelExport()
{
    try {
        CloseWorkbook();
    } catch (const ExcelExportError &error) {
        // A destructor cannot report; callers close explicitly to see the error.
        qCWarning(lcExport) << "workbook not closed:" << error.message();
    }
}

QString TExcelExport::NormaliseColumnName(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (QStringView(u" .,-()\"'!/").contains(c))
            c = '_';
    // Example: "Sum (%)" becomes "Sum__%_" and then "Sum__Proc_".
    return out.replace('%', QLatin1String("Proc"));
}

void TExcelExport::AddColumn(const QString &name, int fieldType)
{
    if (SheetName.isEmpty())
        SheetName = QStringLiteral("Sheet");
    // Past 1000 columns a registration is dropped without notice, and SetValue for that name then
    // finds nothing.
    if (m_columns >= MaxColumns)
        return;
    Slot &slot = ColumnSlots[m_columns++];
    slot.sheetName = SheetName;
    // Stored normalised and upper-cased so SetValue finds "net sum" under "NET_SUM"; the slot
    // belongs to whatever SheetName holds now, and SetValue searches only the current sheet name's
    // slots.
    slot.name = upperAscii(NormaliseColumnName(name));
    slot.fieldType = fieldType;
    slot.value.clear();
}

void TExcelExport::SetValue(const QString &name, const QString &value)
{
    const QString key = upperAscii(NormaliseColumnName(name));
    for (int i = 0; i < m_columns; ++i) {
        Slot &slot = ColumnSlots[i];
        if (slot.sheetName == SheetName && slot.name == key) {
            slot.value = value;
            return;
        }
    }
}

void TExcelExport::startSheet()
{
    ++SheetNumber;
    InsertColumns.clear();
    InsertParameters.clear();
    // Sheets number on from the base name: base "Sheet" gives "Sheet1", then "Sheet2".
    const QString sheet = SheetName + QString::number(SheetNumber);
    QStringList columns, parameters;
    for (int i = 0; i < m_columns; ++i)
        if (ColumnSlots[i].sheetName == SheetName) {
            columns.append(ColumnSlots[i].name);
            parameters.append(QStringLiteral(":PRM1") + QString::number(i));
        }
    InsertColumns = columns.join(',');
    InsertParameters = parameters.join(',');
    if (columns.isEmpty())
        throw ExcelExportError(QStringLiteral("Lapai %1 nav kolonnu").arg(sheet));

    if (!m_workbook) {
        // The file is written when the workbook closes; make sure now that it can be, so the
        // failure reaches the caller at the first row.
        QFile probe(m_path);
        if (!probe.open(QIODevice::WriteOnly))
            throw ExcelExportError(
                    QStringLiteral("Nevar izveidot failu %1: %2").arg(m_path, probe.errorString()));
        probe.close();
        probe.remove();
        // In constant-memory mode libxlsxwriter flushes a row once a later one starts, so rows
        // must go out in rising order, which m_sheetRow keeps; row 0 is the header.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        const QByteArray file = QFile::encodeName(m_path);
        m_workbook = workbook_new_opt(file.constData(), &options);
        if (!m_workbook)
            throw ExcelExportError(QStringLiteral("Nevar izveidot failu %1").arg(m_path));
    }
    m_sheet = workbook_add_worksheet(m_workbook, sheet.toUtf8().constData());
    if (!m_sheet)
        throw ExcelExportError(QStringLiteral("Nevar izveidot lapu %1").arg(sheet));
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(m_sheet, 0, lxw_col_t(c), columns[c].toUtf8().constData(), nullptr);
    m_sheetRow = 1;
}

void TExcelExport::WriteRow()
{
    if (SheetName.isEmpty())
        SheetName = QStringLiteral("Sheet");
    if (DeleteFailed)
        return;
    // With 65000 rows per sheet, after 65000 rows 65000/(1*65000) is 1 and sheet 2 starts; then
    // 65001/130000 is 0 until 130000 rows bring sheet 3.
    if (SheetNumber == 0 || RowsWritten / (SheetNumber * RowsPerSheet) == 1)
        startSheet();

    struct Cell
    {
        bool number;
        double n;
        QString text;
    };
    QList<Cell> cells;
    QStringList rowText;
    QString problem;
    for (int i = 0; i < m_columns; ++i) {
        Slot &slot = ColumnSlots[i];
        if (slot.sheetName != SheetName)
            continue;
        const bool numeric = slot.fieldType == ftInteger || slot.fieldType == ftFloat;
        QString value = slot.value;
        // Each slot is emptied as it is read, so a value not set again before the next row comes
        // out empty (numbers as 0), even when this row is refused.
        slot.value.clear();
        if (numeric && value.isEmpty())
            value = QStringLiteral("0");
        // A cell holds at most 32767 characters; longer blobs would make a broken file.
        value.truncate(slot.fieldType == ftBlob ? 32767 : 255);
        rowText.append(value);
        Cell cell{numeric, 0, value};
        if (numeric) {
            // Only the first bad number is reported; integer columns round halves away from zero,
            // so 2.5 is written as 3.
            if (!parseNumber(value, cell.n) && problem.isEmpty())
                problem = QStringLiteral("\"%1\" kolonnā %2 nav skaitlis").arg(value, slot.name);
            else if (slot.fieldType == ftInteger)
                cell.n = std::round(cell.n);
        }
        cells.append(cell);
    }
    // The insert-statement text serves only the message shown for a refused row.
    const QString command = QStringLiteral("insert into [%1%2] (%3) values (%4);")
                                    .arg(SheetName)
                                    .arg(SheetNumber)
                                    .arg(InsertColumns, InsertParameters);
    if (problem.isEmpty()) {
        for (int c = 0; c < cells.size(); ++c) {
            const lxw_error rc
                    = cells[c].number ? worksheet_write_number(
                              m_sheet, lxw_row_t(m_sheetRow), lxw_col_t(c), cells[c].n, nullptr)
                                      : worksheet_write_string(m_sheet,
                                                               lxw_row_t(m_sheetRow),
                                                               lxw_col_t(c),
                                                               cells[c].text.toUtf8().constData(),
                                                               nullptr);
            if (rc != LXW_NO_ERROR) {
                problem = QString::fromUtf8(lxw_strerror(rc));
                break;
            }
        }
    }
    // A refused row is reported and neither counter advances; with no showMessage it is dropped
    // silently.
    if (!problem.isEmpty()) {
        if (m_showMessage)
            m_showMessage(QStringLiteral("Kļūda ievietojot XLS failā !\nRinda:") + command + '\n'
                          + rowText.join(';') + '\n' + problem);
        return;
    }
    ++m_sheetRow;
    ++RowsWritten;
}

void TExcelExport::CloseWorkbook()
{
    if (!m_workbook)
        return;
    lxw_workbook *wb = m_workbook;
    // Pointers are cleared before closing, so a second call, the destructor's included, returns at
    // once even when this close throws.
    m_workbook = nullptr;
    m_sheet = nullptr;
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR)
        throw ExcelExportError(QStringLiteral("Nevar ierakstīt failu %1: %2")
                                       .arg(m_path, QString::fromUtf8(lxw_strerror(rc))));
}

} // namespace reports
