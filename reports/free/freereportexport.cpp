/*
 * Runs a free report's statement and writes its rows either to a workbook or to a
 * semicolon-separated text file, with a busy cursor shown while it works. Both exports call
 * prepareStatement first and turn every value into text with valueText. The printed report uses
 * prepareStatement and resultNames too, so its columns carry the same names.
 */
#include "reports/free/freereportexport.h"

#include "core/procs/audit.h"
#include "platform/busycursor.h"
#include "platform/codec.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "reports/excelexport.h"

#include <QFile>

namespace reports::freereport {

QString valueText(const QVariant &value)
{
    // The changed-column list of the audit writes values the same way.
    return core::auditValueText(value);
}

QString csvField(const QString &text)
{
    // A field with no separator, quote or line break goes out unchanged; any other is wrapped in
    // quotes with its inner quotes doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\""))
           + QLatin1Char('"');
}

QStringList uniqueNames(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names) {
        QString candidate = name;
        // The comparison ignores case, so ID, id, ID gives ID, id_2, ID_3: the third name tries
        // ID_2 first and finds id_2 already taken.
        for (int n = 2; out.contains(candidate, Qt::CaseInsensitive); ++n)
            candidate = name + QLatin1Char('_') + QString::number(n);
        out << candidate;
    }
    return out;
}

std::unique_ptr<fb::Query> prepareStatement(fb::Transaction &transaction,
                                            const core::BoundSql &statement)
{
    transaction.startIfNeeded();
    auto q = std::make_unique<fb::Query>(transaction, statement.sql);
    q->setParams(statement.values);
    q->prepare();
    return q;
}

QStringList resultNames(const fb::Query &q)
{
    QStringList names;
    for (const fb::Column &c : q.columns())
        names << c.name;
    return uniqueNames(names);
}

void ExportXlsx(fb::Transaction &transaction,
                const QString &fileName,
                const QString &reportFolder,
                const core::BoundSql &statement)
{
    platform::BusyCursor busy;
    const std::unique_ptr<fb::Query> query = prepareStatement(transaction, statement);
    fb::Query &q = *query;
    TExcelExport excel(fileName, reportFolder);
    const QStringList names = resultNames(q);
    // Numeric result columns become float cells and all others text. Values are then set by column
    // name, which is why the names must differ.
    for (int i = 0; i < q.fieldCount(); ++i)
        excel.AddColumn(names[i], q.columns()[size_t(i)].isNumeric() ? ftFloat : ftString);
    for (const fb::Query &row : q.rows()) {
        for (int i = 0; i < row.fieldCount(); ++i)
            excel.SetValue(names[i], valueText(row.field(i).value()));
        excel.WriteRow();
    }
    excel.CloseWorkbook();
}

bool ExportCsv(fb::Transaction &transaction,
               const QString &fileName,
               const core::BoundSql &statement,
               const EntryList &columns)
{
    platform::BusyCursor busy;
    const std::unique_ptr<fb::Query> query = prepareStatement(transaction, statement);
    fb::Query &q = *query;

    QFile file(fileName);
    // Truncate empties an existing file. When opening fails, the message is shown and nothing is
    // written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        platform::dialogs().message(QStringLiteral("Neizdevās izveidot failu ") + fileName
                                    + QLatin1Char('\n') + file.errorString());
        return false;
    }
    // A line counts as written only when every byte of its Windows-1257 form, plus CR LF, went
    // out.
    const auto writeLine = [&file](const QString &line) {
        const QByteArray bytes = platform::toWin1257(line) + "\r\n";
        return file.write(bytes) == bytes.size();
    };
    QString heading;
    // The heading comes from the caller's column list, not from the result. Like every data line,
    // it ends with a trailing semicolon.
    for (const ListEntry &c : columns)
        heading += csvField(c.text) + QLatin1Char(';');
    if (!writeLine(heading)) {
        platform::dialogs().message(QStringLiteral("Kļūda ievietojot failā. Rindā Nr 0\nRinda ")
                                    + heading + QLatin1Char('\n') + file.errorString()
                                    + QStringLiteral("\nProcess izpildījies daļēji"));
        return false;
    }
    int rowNo = 0;
    QString line;
    bool inRow = false; // an error outside a row comes from fetching the next one
    try {
        for (const fb::Query &row : q.rows()) {
            // Set while a row's fields are read and written, and cleared once its line is out, so
            // the catch can tell a bad value in row rowNo from a failed fetch of row rowNo + 1.
            inRow = true;
            ++rowNo;
            line.clear();
            for (int i = 0; i < row.fieldCount(); ++i)
                line += csvField(valueText(row.field(i).value())) + QLatin1Char(';');
            if (!writeLine(line)) {
                platform::dialogs().message(QStringLiteral("Kļūda ievietojot failā. Rindā Nr ")
                                            + QString::number(rowNo) + QStringLiteral("\nRinda ")
                                            + line + QLatin1Char('\n') + file.errorString()
                                            + QStringLiteral("\nProcess izpildījies daļēji"));
                return false;
            }
            inRow = false;
        }
    } catch (const platform::Error &e) {
        // After two good rows, a failing fetch reports row 3 with an empty line, while a failure
        // inside row 3 reports 3 with the part of the line built so far.
        platform::dialogs().message(QStringLiteral("Kļūda pie nākošā ieraksta iegūšanas. Rindā Nr ")
                                    + QString::number(inRow ? rowNo : rowNo + 1)
                                    + QStringLiteral("\nRinda ") + (inRow ? line : QString())
                                    + QLatin1Char('\n') + e.message()
                                    + QStringLiteral("\nProcess izpildījies daļēji"));
        return false;
    }
    // Early returns leave the partly written file in place; QFile's destructor closes it.
    file.close();
    return true;
}

} // namespace reports::freereport
