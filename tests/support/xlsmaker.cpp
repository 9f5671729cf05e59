/*
 * Builds flat OpenDocument spreadsheets from typed cell values and reads a workbook back through
 * the office program. flatSpreadsheet turns each sheet's rows into XML cells through cellXml, with
 * the date and time styles those cells name declared in the same document. readWithCalc has the
 * office convert any workbook to a flat .fods copy, then parses that copy's first table into rows
 * of tagged strings. calcAvailable tells whether that round trip can run at all.
 */
#include "tests/support/xlsmaker.h"

#include "platform/word/office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

// False when the office program is missing, or when Calc's engine library sits in neither its
// Linux nor its Windows name beside that program.
bool calcAvailable()
{
    if (!word::officeAvailable())
        return false;
    // The canonical path resolves links, so the folder searched is the real install folder and not
    // that of a launcher link.
    const QString program = QFileInfo(word::officeProgram()).canonicalFilePath();
    const QDir dir = QFileInfo(program).dir();
    // Calc's engine library lies next to the office program.
    return QFileInfo::exists(dir.filePath(QStringLiteral("libsclo.so")))
           || QFileInfo::exists(dir.filePath(QStringLiteral("sclo.dll")));
}

namespace {

// One complete table-cell element for a value; types not handled below, such as bool or unsigned
// integers, become an empty cell.
QString cellXml(const QVariant &v)
{
    // A formula cell is its result's cell with the formula attribute spliced in right after the
    // 17-character tag name. For example, result 3 and formula of:=1+2 give <table:table-cell
    // table:formula="of:=1+2" office:value-type="float" office:value="3">.
    if (v.metaType() == QMetaType::fromType<SheetFormula>()) {
        const SheetFormula f = v.value<SheetFormula>();
        // An empty or unhandled result gives <table:table-cell/>, and the splice still yields a
        // well-formed empty cell that carries the formula.
        QString cell = cellXml(f.result);
        cell.insert(int(qstrlen("<table:table-cell")),
                    QStringLiteral(" table:formula=\"%1\"").arg(f.formula.toHtmlEscaped()));
        return cell;
    }
    // Shown text in one paragraph, plus the cell's closing tag; each non-empty branch opens the
    // tag and appends this.
    const auto text = [](const QString &shown) {
        return QStringLiteral("<text:p>%1</text:p></table:table-cell>").arg(shown.toHtmlEscaped());
    };
    switch (v.typeId()) {
    case QMetaType::QString:
        // An empty text is an empty cell (Calc keeps no empty strings either).
        if (v.toString().isEmpty())
            return QStringLiteral("<table:table-cell/>");
        return QStringLiteral("<table:table-cell office:value-type=\"string\">")
               + text(v.toString());
    // Int and LongLong share one branch through toLongLong; the value and shown text are the same
    // digits.
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\">")
                       .arg(v.toLongLong())
               + text(QString::number(v.toLongLong()));
    // 17 significant digits round-trip a double, e.g. 0.1 is written as 0.10000000000000001, so
    // Calc reads back the exact value.
    case QMetaType::Double:
        return QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\">")
                       .arg(QString::number(v.toDouble(), 'g', 17))
               + text(QString::number(v.toDouble(), 'g', 17));
    // The value is in ISO form; the cDate style shows it as day.month.year through nDate.
    case QMetaType::QDate:
        return QStringLiteral("<table:table-cell table:style-name=\"cDate\" "
                              "office:value-type=\"date\" office:date-value=\"%1\">")
                       .arg(v.toDate().toString(Qt::ISODate))
               + text(v.toDate().toString(Qt::ISODate));
    // Milliseconds are written only when non-zero; the shown text uses Qt's ISO form, which has
    // none.
    case QMetaType::QDateTime:
        return QStringLiteral("<table:table-cell table:style-name=\"cDateTime\" "
                              "office:value-type=\"date\" office:date-value=\"%1\">")
                       .arg(v.toDateTime().toString(
                               v.toDateTime().time().msec()
                                       ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                       : QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
               + text(v.toDateTime().toString(Qt::ISODate));
    // ODF time values are ISO 8601 durations, e.g. 08:05:09 becomes PT08H05M09S.
    case QMetaType::QTime:
        return QStringLiteral("<table:table-cell table:style-name=\"cTime\" "
                              "office:value-type=\"time\" office:time-value=\"%1\">")
                       .arg(v.toTime().toString(QStringLiteral("'PT'HH'H'mm'M'ss'S'")))
               + text(v.toTime().toString());
    default:
        return QStringLiteral("<table:table-cell/>");
    }
}

} // namespace

// Sheets, rows and cells are written in the order given; a sheet with no rows is an empty table.
QByteArray flatSpreadsheet(const WorkbookSetup &sheets)
{
    QString body;
    for (const SheetSetup &sheet : sheets) {
        body += QStringLiteral("<table:table table:name=\"%1\">").arg(sheet.name.toHtmlEscaped());
        for (const QList<QVariant> &row : sheet.rows) {
            body += QStringLiteral("<table:table-row>");
            for (const QVariant &v : row)
                body += cellXml(v);
            body += QStringLiteral("</table:table-row>");
        }
        body += QStringLiteral("</table:table>");
    }
    // A single flat XML file with the spreadsheet mimetype, so the office opens it as a workbook
    // with no zip package; the cDate, cDateTime and cTime cell styles point to the number styles
    // declared here.
    const QString doc
            = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<office:document "
                      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                      "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
                      "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
                      "office:version=\"1.2\" "
                      "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
                      "<office:automatic-styles>"
                      "<number:date-style style:name=\"nDate\"><number:day number:style=\"long\"/>"
                      "<number:text>.</number:text><number:month number:style=\"long\"/>"
                      "<number:text>.</number:text><number:year "
                      "number:style=\"long\"/></number:date-style>"
                      "<number:date-style style:name=\"nDateTime\"><number:day "
                      "number:style=\"long\"/>"
                      "<number:text>.</number:text><number:month number:style=\"long\"/>"
                      "<number:text>.</number:text><number:year number:style=\"long\"/>"
                      "<number:text> </number:text><number:hours number:style=\"long\"/>"
                      "<number:text>:</number:text><number:minutes number:style=\"long\"/>"
                      "<number:text>:</number:text><number:seconds number:style=\"long\"/>"
                      "</number:date-style>"
                      "<number:time-style style:name=\"nTime\"><number:hours "
                      "number:style=\"long\"/>"
                      "<number:text>:</number:text><number:minutes number:style=\"long\"/>"
                      "<number:text>:</number:text><number:seconds number:style=\"long\"/>"
                      "</number:time-style>"
                      "<style:style style:name=\"cDate\" style:family=\"table-cell\" "
                      "style:data-style-name=\"nDate\"/>"
                      "<style:style style:name=\"cDateTime\" style:family=\"table-cell\" "
                      "style:data-style-name=\"nDateTime\"/>"
                      "<style:style style:name=\"cTime\" style:family=\"table-cell\" "
                      "style:data-style-name=\"nTime\"/>"
                      "</office:automatic-styles>"
                      "<office:body><office:spreadsheet>%1</office:spreadsheet></office:body>"
                      "</office:document>\n")
                      .arg(body);
    return doc.toUtf8();
}

// Each cell reads as n: plus the value for float, currency and percentage; d: plus the date value
// for dates; and s: plus the text for strings. Every other type, time and boolean among them, and
// every empty cell reads as an empty string.
QList<QStringList> readWithCalc(const QString &workbook)
{
    QTemporaryDir dir;
    const QString fods = dir.filePath(QStringLiteral("read.fods"));
    // A busy test machine may start Calc slowly; reading back has no user waiting on it.
    const int limit = word::officeTimeoutMs();
    word::setOfficeTimeoutMs(std::max(limit, 300000));
    try {
        word::convertWithOffice(workbook, fods, QStringLiteral("fods"));
    } catch (...) {
        word::setOfficeTimeoutMs(limit);
        throw;
    }
    word::setOfficeTimeoutMs(limit);
    QFile file(fods);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Calc wrote no copy of " + workbook.toStdString());
    QXmlStreamReader xml(&file);
    QList<QStringList> rows;
    int tables = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        // Only the first table is read; the start of a second one ends parsing.
        if (name == QLatin1String("table") && ++tables > 1)
            break;
        // Each row element adds one row, even where Calc marks it repeated.
        if (name == QLatin1String("table-row")) {
            rows.append(QStringList());
        } else if (name == QLatin1String("table-cell") && !rows.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString type = a.value(QLatin1String("office:value-type")).toString();
            // Calc writes a run of equal cells as one element with a count; an absent or zero
            // count means one.
            const int repeat
                    = std::max(1, a.value(QLatin1String("table:number-columns-repeated")).toInt());
            QString cell;
            if (type == QLatin1String("float") || type == QLatin1String("currency")
                || type == QLatin1String("percentage"))
                cell = QStringLiteral("n:") + a.value(QLatin1String("office:value")).toString();
            else if (type == QLatin1String("date"))
                cell = QStringLiteral("d:")
                       + a.value(QLatin1String("office:date-value")).toString();
            else if (type == QLatin1String("string"))
                cell = QStringLiteral("s:");
            // Reads on to this cell's end tag, joining its paragraphs with newlines;
            // IncludeChildElements keeps the text of spans inside a paragraph. Two paragraphs a
            // and b give s:a followed by a newline and b.
            if (type == QLatin1String("string")) {
                // The text is the cell's paragraphs.
                bool first = true;
                while (!(xml.isEndElement() && xml.name() == QLatin1String("table-cell"))
                       && !xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == QLatin1String("p")) {
                        if (!first)
                            cell += QLatin1Char('\n');
                        first = false;
                        cell += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    }
                }
            }
            // The copies are capped at 256, so a trailing empty run repeated e.g. 1024 times adds
            // only 256 empty strings, which the trimming below removes.
            for (int i = 0; i < std::min(repeat, 256); ++i)
                rows.last().append(cell);
        }
    }
    // Trailing empty cells are dropped, e.g. n:1 followed by two empty cells reads as just n:1;
    // empty cells between values stay, which keeps the columns in place.
    for (QStringList &row : rows)
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    // Trailing empty rows are dropped too; a workbook with no values reads as an empty list.
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace testsupport
