#pragma once

#include "platform/sheets/sheetreader.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}

namespace core {

// The first worksheet of an .xls (in workbook order), as the imports read it: its first row holds
// column titles, the rows after it the records. Records and columns are counted from 1; a cell
// outside the sheet reads as empty.
class SheetRows
{
public:
    // Throws sheets::SheetError on a file that cannot be read or holds no worksheet.
    explicit SheetRows(const QString &path);

    int columnCount() const { return int(m_book.columns()); }
    int recordCount() const { return m_book.rows() > 0 ? int(m_book.rows() - 1) : 0; }

    QString title(int column) const;
    sheets::Cell cell(int record, int column) const;
    QString text(int record, int column) const { return cell(record, column).asText(); }

private:
    sheets::Workbook m_book;
};

// A cell as a message names it: the record's number and the column's letters ("Rinda 3, kolonna
// T"), with the column's title after them when one is given ("Rinda 3, kolonna B (GNOS)").
QString sheetCellPlace(int record, int column, const QString &title = QString());

// Ends an import at a cell: throws ConversionError with the message after the cell's place
// ("Rinda 3, kolonna T: ..."), record and column counted as above.
[[noreturn]] void refuseSheetCell(int record, int column, const QString &message);

// The key an imported row keeps: a 64-character digest of what tells the row apart (`identity`)
// and its place among the sheet's rows alike in it, the first being 1, so that two rows alike are
// two rows.
QString sheetRowKey(const QString &identity, int place);

// The most characters each text column of `tables` holds, by "TABLE.COLUMN".
QHash<QString, int> textColumnLengths(fb::Transaction &tran, const QStringList &tables);

// Why a cell's text cannot go into a text column of `length` characters (0: a look-up, of any
// length) as it stands: characters the database's code page cannot hold, or more characters than
// the column has. Empty when it can; a text is never cut nor changed.
QString sheetTextRefusal(const QString &text, int length);

} // namespace core
