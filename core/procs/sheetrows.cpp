#include "core/procs/sheetrows.h"

#include "core/procs/conversion.h"

namespace core {

SheetRows::SheetRows(const QString &path)
    : m_book(path)
{
    if (m_book.sheetCount() == 0)
        throw sheets::SheetError(path + QStringLiteral(": nav nevienas darblapas"));
    m_book.selectSheet(0);
}

QString SheetRows::title(int column) const
{
    if (m_book.rows() == 0 || column < 1 || column > columnCount())
        return QString();
    return m_book.cellText(0, std::uint32_t(column - 1));
}

sheets::Cell SheetRows::cell(int record, int column) const
{
    if (record < 1 || record > recordCount() || column < 1 || column > columnCount())
        return sheets::Cell();
    return m_book.cell(std::uint32_t(record), std::uint32_t(column - 1));
}

QString sheetCellPlace(int record, int column, const QString &title)
{
    QString place = QStringLiteral("Rinda %1, kolonna %2")
                            .arg(record)
                            .arg(sheets::columnName(std::uint32_t(column - 1)));
    if (!title.isEmpty())
        place += QStringLiteral(" (%1)").arg(title);
    return place;
}

void refuseSheetCell(int record, int column, const QString &message)
{
    throw ConversionError(sheetCellPlace(record, column) + QStringLiteral(": ") + message);
}

} // namespace core
