/*
 * Reads the first worksheet of a workbook for the imports and helps them refuse cells. SheetRows
 * maps record and column numbers counted from 1 onto the workbook's rows and columns counted from
 * 0, with row 0 holding the titles. The free functions name a cell in messages, throw
 * ConversionError at a cell, build a SHA-256 key for an imported row, read text column lengths
 * from the database's system tables, and say why a text cannot go into a column.
 */
#include "core/procs/sheetrows.h"

#include "core/procs/conversion.h"
#include "platform/codec.h"
#include "platform/fb/database.h"

#include <QCryptographicHash>

namespace core {

SheetRows::SheetRows(const QString &path)
    : m_book(path)
{
    if (m_book.sheetCount() == 0)
        throw sheets::SheetError(path + QStringLiteral(": nav nevienas darblapas"));
    // Every later read goes to the sheet selected here.
    m_book.selectSheet(0);
}

QString SheetRows::title(int column) const
{
    if (m_book.rows() == 0 || column < 1 || column > columnCount())
        return QString();
    // Titles are on row 0; column 1 is index 0.
    return m_book.cellText(0, std::uint32_t(column - 1));
}

sheets::Cell SheetRows::cell(int record, int column) const
{
    if (record < 1 || record > recordCount() || column < 1 || column > columnCount())
        return sheets::Cell();
    // Record 1 is row 1, because row 0 holds the titles.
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
    // The column's title is left out of this message.
    throw ConversionError(sheetCellPlace(record, column) + QStringLiteral(": ") + message);
}

QString sheetRowKey(const QString &identity, int place)
{
    // The 0x1f separator keeps identity "a1" at place 2 apart from identity "a" at place 12, which
    // would otherwise join to the same text.
    const QByteArray whole = (identity + QChar(0x1f) + QString::number(place)).toUtf8();
    // 32 digest bytes give 64 hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());
}

QHash<QString, int> textColumnLengths(fb::Transaction &tran, const QStringList &tables)
{
    QHash<QString, int> lengths;
    fb::Query columns(tran,
                      "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), "
                      "F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                      "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                      "WHERE F.RDB$CHARACTER_LENGTH IS NOT NULL");
    // Every character column in the database is read, then filtered here by table name, compared
    // exactly; the names come trimmed because the system tables pad them. A key looks like
    // "N_ISI.ORGNOS".
    for (const fb::Query &column : columns.rows())
        if (tables.contains(column.field(0).asString()))
            lengths.insert(column.field(0).asString() + QLatin1Char('.')
                                   + column.field(1).asString(),
                           column.field(2).asInt());
    return lengths;
}

QString sheetTextRefusal(const QString &text, int length)
{
    // The code page is checked first, so a text that is both too long and unfit reports the
    // characters.
    const QString unfit = platform::charsNotInWin1257(text);
    if (!unfit.isEmpty())
        return QStringLiteral("ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257): ")
               + unfit;
    // size() counts UTF-16 units, never fewer than the characters, so the count through toUcs4 is
    // needed only when size() exceeds the length; a surrogate pair then counts as one character.
    const qsizetype characters = text.size() > length ? text.toUcs4().size() : 0;
    if (length > 0 && characters > length)
        return QStringLiteral("pārāk garš teksts (%1 rakstzīmes, laukā ietilpst %2)")
                .arg(characters)
                .arg(length);
    return QString();
}

} // namespace core
