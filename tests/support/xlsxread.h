/*
 * Reads single entries out of an .xlsx ZIP file with libzip and pulls cell values out of the
 * worksheet XML with regular expressions instead of an XML parser. sheetCells loads the shared
 * string table first, then walks each row and cell, turning shared-string indexes into that
 * table's text.
 */
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <zip.h>

// One entry of a ZIP file (an .xlsx), empty when it is missing.
inline QByteArray zipEntry(const QString &zipPath, const char *entry)
{
    int err = 0;
    zip_t *z = zip_open(zipPath.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, entry, 0)) {
            // Sized first to the entry's stated size, then cut to the bytes actually read; a
            // failed read returns -1, which gives an empty result.
            out.resize(qsizetype(st.size));
            out.resize(qsizetype(std::max<zip_int64_t>(0, zip_fread(f, out.data(), st.size))));
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// A worksheet's cells, row by row: strings (shared or inline) as their text, numbers as
// "n:" and their value.
inline QList<QStringList> sheetCells(const QString &xlsxPath, int sheet)
{
    QStringList shared;
    const QString sst = QString::fromUtf8(zipEntry(xlsxPath, "xl/sharedStrings.xml"));
    // Each string's text is the first <t> inside its <si>, and its place in the list is the index
    // a "t=\"s\"" cell holds.
    static const QRegularExpression si("<si>.*?<t[^>]*>(.*?)</t>.*?</si>");
    for (auto it = si.globalMatch(sst); it.hasNext();)
        shared.append(it.next().captured(1));
    const QString xml = QString::fromUtf8(
            zipEntry(xlsxPath, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet).toUtf8()));
    // "&amp;" goes last so that "&amp;lt;" becomes "&lt;" and not "<".
    auto unescape = [](QString s) {
        return s.replace("&lt;", "<")
                .replace("&gt;", ">")
                .replace("&quot;", "\"")
                .replace("&amp;", "&");
    };
    QList<QStringList> rows;
    static const QRegularExpression rowRe("<row [^>]*>(.*?)</row>");
    // A self-closing cell leaves group 3 empty, so it is read as "n:" with no value.
    static const QRegularExpression cellRe("<c ([^>]*?)(/>|>(.*?)</c>)");
    static const QRegularExpression valueRe("<v>(.*?)</v>");
    static const QRegularExpression inlineRe("<t[^>]*>(.*?)</t>");
    for (auto r = rowRe.globalMatch(xml); r.hasNext();) {
        QStringList cells;
        const QString body = r.next().captured(1);
        for (auto c = cellRe.globalMatch(body); c.hasNext();) {
            const auto m = c.next();
            const QString attrs = m.captured(1);
            const QString inner = m.captured(3);
            // An index past the table's end gives an empty string through value().
            if (attrs.contains("t=\"s\""))
                cells.append(unescape(shared.value(valueRe.match(inner).captured(1).toInt())));
            else if (attrs.contains("t=\"inlineStr\""))
                cells.append(unescape(inlineRe.match(inner).captured(1)));
            else
                cells.append("n:" + valueRe.match(inner).captured(1));
        }
        rows.append(cells);
    }
    return rows;
}
