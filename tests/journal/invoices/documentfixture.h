#pragma once

#include "platform/word/document.h"
#include "tests/journal/invoices/invoicedata.h"
#include "tests/support/docxwriter.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QDomDocument>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// A session with invoice data, a registry and a folder of its own, the dialogs recorded and the
// filled documents recorded instead of shown; templates written as real .docx files.
struct DocumentFixture : SessionFixture
{
    DocumentFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        word::Document::setOpener([this](const QString &path) {
            shownPaths.append(path);
            return true;
        });
    }
    ~DocumentFixture() { word::Document::setOpener(nullptr); }

    // A template naming itself in its first paragraph, then one paragraph per field of the main
    // query's first row and the paragraphs `lines` as they stand, then the rows of both queries
    // in tables.
    QString writeTemplate(const QString &name,
                          const QStringList &fields,
                          const QStringList &rowFields,
                          const QStringList &expenseFields,
                          const QStringList &lines = {})
    {
        using namespace testsupport;
        QString body = textPara(QStringLiteral("Šablons ") + name);
        for (const QString &f : fields)
            body += textPara(f + QStringLiteral("=<") + f + QLatin1Char('>'));
        for (const QString &line : lines)
            body += textPara(line);
        const auto repeat = [](const QStringList &columns) {
            QStringList cells;
            for (qsizetype i = 0; i < columns.size(); ++i)
                cells << cell(textPara(
                        (i == 0 ? QStringLiteral("[<") : QStringLiteral("<")) + columns.at(i)
                        + (i + 1 == columns.size() ? QStringLiteral(">]") : QStringLiteral(">"))));
            return table({row(cells)}, int(columns.size()));
        };
        if (!rowFields.isEmpty())
            body += repeat(rowFields);
        if (!expenseFields.isEmpty())
            body += repeat(expenseFields);
        DocxWriter w;
        w.setBody(body);
        const QString file = dir.filePath(name + QStringLiteral(".docx"));
        w.write(file);
        return file;
    }

    // Every paragraph's text of a filled document, tables' cells included, in order.
    static QStringList paragraphs(const QString &docx)
    {
        const QByteArray xml
                = testsupport::unzipAll(docx).value(QStringLiteral("word/document.xml"));
        QDomDocument doc;
        doc.setContent(xml, true);
        QStringList out;
        const QDomNodeList ps = doc.elementsByTagNameNS(
                QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"),
                QStringLiteral("p"));
        for (int i = 0; i < ps.size(); ++i) {
            QString text;
            const QDomNodeList ts = ps.at(i).toElement().elementsByTagNameNS(
                    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"),
                    QStringLiteral("t"));
            for (int j = 0; j < ts.size(); ++j)
                text += ts.at(j).toElement().text();
            out << text;
        }
        return out;
    }
    // Amounts with the system's decimal separator, compared in one form, "12.50", whatever the
    // machine's locale.
    static QString pointAmount(QString value)
    {
        return QLocale::system().decimalPoint() == QStringLiteral(",") ? commaToPoint(value)
                                                                       : value;
    }
    // Documents write amounts with a decimal comma; the tests compare them as "12.50".
    static QString commaToPoint(QString value)
    {
        static const QRegularExpression amount(QStringLiteral("^-?\\d+,\\d\\d$"));
        if (amount.match(value).hasMatch())
            value.replace(QLatin1Char(','), QLatin1Char('.'));
        return value;
    }
    // "FIELD=value" paragraphs as a map (amounts as commaToPoint gives them); the template's name
    // under "Šablons".
    static QMap<QString, QString> fieldsOf(const QString &docx)
    {
        QMap<QString, QString> out;
        for (const QString &p : paragraphs(docx)) {
            if (p.startsWith(QStringLiteral("Šablons ")))
                out.insert(QStringLiteral("Šablons"), p.mid(8));
            const qsizetype eq = p.indexOf(QLatin1Char('='));
            if (eq > 0)
                out.insert(p.left(eq), commaToPoint(p.mid(eq + 1)));
        }
        return out;
    }

    InvoiceData data{session};
    testsupport::RecordingDialogs dialogs;
    testsupport::TempRegistry registry;
    QTemporaryDir dir;
    QStringList shownPaths;
};
