#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sheets {

// Every failure of reading a worksheet: the file missing or not an Excel 97-2003 workbook,
// damaged, too large, a sheet or cell that does not exist. Carries FreeXL's reason.
class SheetError : public platform::Error
{
public:
    using platform::Error::Error;
};

enum class CellType { Empty, Integer, Double, Text, Date, DateTime, Time };

struct Cell
{
    CellType type = CellType::Empty;
    std::int64_t integer = 0;
    double number = 0;
    // Text cells as stored; dates "yyyy-MM-dd", date-times "yyyy-MM-dd HH:mm:ss", times "HH:mm:ss".
    QString text;

    // The cell the way an import reads it: plain decimals with "." and no exponent or ".0",
    // dates "dd.MM.yyyy", date-times with " HH:mm:ss" after it, times and texts as they stand.
    QString asText() const;
};

// Bounds that a file from outside must keep before anything of it is held in memory.
struct SheetLimits
{
    std::int64_t maxFileBytes = 64 * 1024 * 1024;
    // Cells of all sheets together (rows times columns as each sheet declares them).
    std::uint64_t maxCells = 5'000'000;
    // What the reader hands over for the whole workbook, its texts above all: far more than any
    // real list, far less than a small file of cells repeating one long shared text makes.
    std::uint64_t maxReadBytes = 64 * 1024 * 1024;
};

// One .xls workbook (BIFF 2 to 8) opened for reading; sheets in workbook order. FreeXL reads
// it in a child process (corvantis-sheetread) that hands every cell over; a file that makes
// FreeXL fail or crash gives a SheetError. Formula cells read as the results saved with them; a
// sheet holding one whose result cannot be read is refused when selected.
class Workbook
{
public:
    explicit Workbook(const QString &path, const SheetLimits &limits = SheetLimits());
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    int sheetCount() const { return m_names.size(); }
    const QStringList &sheetNames() const { return m_names; }

    // Makes sheet `index` the one that rows(), columns() and cell() read.
    void selectSheet(int index);
    int currentSheet() const { return m_current; }
    std::uint32_t rows() const { return m_rows; }
    std::uint32_t columns() const { return m_columns; }

    Cell cell(std::uint32_t row, std::uint32_t column) const;
    // Cell(row, column).asText(), formed once when the sheet is selected.
    const QString &cellText(std::uint32_t row, std::uint32_t column) const;

private:
    struct Slot
    {
        CellType type = CellType::Empty;
        union
        {
            std::int64_t integer = 0;
            double number;
        };
    };
    struct SheetAt
    {
        std::int32_t code = 0;
        qsizetype offset = 0; // of its rows, in m_data
    };

    std::size_t index(std::uint32_t row, std::uint32_t column) const;

    QByteArray m_data;
    QStringList m_names;
    QList<SheetAt> m_sheets;
    int m_current = -1;
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0;
    std::vector<Slot> m_slots;
    std::vector<QString> m_texts;
};

// Where the reader process is: beside the program, or where this build put it.
QString sheetReaderProgram();

// FreeXL's reason for one of its error codes.
QString freexlReason(int code);

// A cell's name as the worksheet shows it ("B7"); row and column from 0.
QString cellName(std::uint32_t row, std::uint32_t column);
// A column's letters as the worksheet shows them ("A", "Z", "AA"); column from 0.
QString columnName(std::uint32_t column);

} // namespace sheets
