/*
 * Checks the Word template filler from end to end. A DocxWriter builds each template, MakeDOC_List
 * or IBMakeDOC fills it from queries against a test database, and the saved package is unzipped
 * and read back as lines of text. The TemplateDatabase fixture creates and fills two tables,
 * replaces the document opener with one that only records paths, and selects rows by their RINDA
 * value. Helpers flatten body paragraphs, table rows and header or footer parts into strings.
 * Later groups run TemplateEngine's paragraph walk without a database, check failures and legacy
 * .doc handling through LibreOffice, and test templateValueText on its own.
 */
#include "documents/templates/wordtemplates.h"
#include "platform/fb/database.h"
#include "platform/word/office.h"
#include "platform/word/package.h"
#include "tests/support/docxwriter.h"
#include "tests/support/printers.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace documents;
using namespace testsupport;

namespace {

// Puts text in one paragraph inside one table cell, as the writer's XML.
QString cellOf(const QString &text)
{
    return cell(textPara(text));
}

// Builds a table row by row. The grid width comes from the first row, so every row is expected to
// have that many cells.
QString tableOf(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &r : rows) {
        QStringList cells;
        for (const QString &c : r)
            cells.append(cellOf(c));
        out.append(row(cells));
    }
    return table(out, int(rows.first().size()));
}

// Joins the text of every w:t under the element at any depth and turns each w:tab into a tab
// character. Any other element is only searched through.
QString paragraphText(const QDomElement &p)
{
    QString out;
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &e) {
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1StringView("w:t"))
                out += c.text();
            else if (c.tagName() == QLatin1StringView("w:tab"))
                out += QLatin1Char('\t');
            else
                walk(c);
        }
    };
    walk(p);
    return out;
}

// The body as lines: a paragraph's text, or a table row's cells joined by " | " (the
// paragraphs of a cell joined by "/").
QStringList bodyLines(const QByteArray &xml)
{
    // Read as the document layer reads it: a w:t of blanks only is text.
    platform::xml::LimitGuard limits;
    const QDomDocument doc = word::detail::parseXml(xml, QStringLiteral("document"), limits);
    QStringList out;
    const QDomElement body = doc.documentElement().firstChildElement(QStringLiteral("w:body"));
    // Only direct children of w:body are read. Within a row, only each cell's direct paragraphs
    // count, joined by '/'.
    for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1StringView("w:p")) {
            out.append(paragraphText(e));
        } else if (e.tagName() == QLatin1StringView("w:tbl")) {
            for (QDomElement tr = e.firstChildElement(QStringLiteral("w:tr")); !tr.isNull();
                 tr = tr.nextSiblingElement(QStringLiteral("w:tr"))) {
                QStringList cells;
                for (QDomElement tc = tr.firstChildElement(QStringLiteral("w:tc")); !tc.isNull();
                     tc = tc.nextSiblingElement(QStringLiteral("w:tc"))) {
                    QStringList paras;
                    for (QDomElement p = tc.firstChildElement(QStringLiteral("w:p")); !p.isNull();
                         p = p.nextSiblingElement(QStringLiteral("w:p")))
                        paras.append(paragraphText(p));
                    cells.append(paras.join(u'/'));
                }
                out.append(cells.join(QStringLiteral(" | ")));
            }
        }
    }
    return out;
}

// Every header and footer part's text, in part name order.
QStringList headerFooterLines(const QMap<QString, QByteArray> &parts)
{
    QStringList out;
    // QMap iterates its keys in order, so parts come out sorted by name. The "word/" prefix is cut
    // off by mid(5).
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (!it.key().startsWith(QLatin1StringView("word/header"))
            && !it.key().startsWith(QLatin1StringView("word/footer")))
            continue;
        platform::xml::LimitGuard limits;
        const QDomDocument doc = word::detail::parseXml(it.value(), it.key(), limits);
        out.append(it.key().mid(5) + QLatin1Char('=') + paragraphText(doc.documentElement()));
    }
    return out;
}

// 450 characters, to show that a long value is inserted whole. APRAKSTS holds up to 600.
const QString Long = QString(450, QLatin1Char('z'));

// A database with invoice-like lines (RINDA 1: three lines, RINDA 2: none) and expenses.
struct TemplateDatabase : ::testing::Test
{
    TestConnection c;
    RecordingDialogs dialogs;
    QTemporaryDir dir;
    QStringList shownPaths;

    void SetUp() override
    {
        // Test mode points standard locations at test folders, so the default output folder used
        // later is not the user's real one.
        QStandardPaths::setTestModeEnabled(true);
        // Replaces opening the finished document with a recorder, so tests can check which path
        // would be shown. TearDown removes the recorder.
        word::Document::setOpener([this](const QString &path) {
            shownPaths.append(path);
            return true;
        });
        c.tran.start();
        c.tran.executeImmediate(
                fb::Sql("CREATE TABLE RINDAS (NR INTEGER, RINDA INTEGER, KLIENTS VARCHAR(100), "
                        "GRUPA VARCHAR(10), NOSAUKUMS VARCHAR(100), CENA NUMERIC(15,2), "
                        "SUMMA NUMERIC(15,2), DATUMS DATE, APRAKSTS VARCHAR(600))"));
        c.tran.executeImmediate(
                fb::Sql("CREATE TABLE IZDEVUMI (NR INTEGER, RINDA INTEGER, NOSAUKUMS2 VARCHAR(50), "
                        "SUMMA2 NUMERIC(15,2))"));
        // The tables are committed before a new transaction inserts rows into them.
        c.tran.commit();
        c.tran.start();
        // CENA is bound twice, so each line's SUMMA equals its CENA: 1.5, 2.25 and 0. All rows
        // have RINDA 1, so RINDA 2 has no lines.
        fb::Query ins(c.tran,
                      fb::Sql("INSERT INTO RINDAS VALUES (:NR, 1, :KLIENTS, :GRUPA, :NOS, "
                              ":CENA, :CENA, :DATUMS, :APRAKSTS)"));
        // Rows 1 and 2 share GRUPA A and row 3 has B, which is what the group rows follow. Row 2's
        // name is marker-like text that must come out as plain text.
        const QList<QVariantList> rows{
                {1, "SIA Ozols, Rīga", "A", "Konsultācija", 1.5, QDate(2022, 12, 5), Long},
                {2, "SIA Ozols, Rīga", "A", "<X> [A] FST(", 2.25, QDate(2022, 12, 6), "ok"},
                {3, "SIA Liepa", "B", "Tulkojums", 0, QDate(2022, 12, 7), ""},
        };
        for (const QVariantList &r : rows)
            ins.exec({{"NR", r[0]},
                      {"KLIENTS", r[1]},
                      {"GRUPA", r[2]},
                      {"NOS", r[3]},
                      {"CENA", r[4]},
                      {"DATUMS", r[5]},
                      {"APRAKSTS", r[6]}});
        // Two expense lines for RINDA 1, adding up to 30.5, and none for RINDA 2.
        fb::Query exp(c.tran, fb::Sql("INSERT INTO IZDEVUMI VALUES (:NR, 1, :NOS, :SUMMA)"));
        exp.exec({{"NR", 1}, {"NOS", "Pasts"}, {"SUMMA", 10}});
        exp.exec({{"NR", 2}, {"NOS", "Nodeva"}, {"SUMMA", 20.5}});
        c.tran.commit();
    }

    void TearDown() override { word::Document::setOpener(nullptr); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // The lines of one RINDA in NR order, with the parameter bound by name.
    static core::BoundSql lines(int rinda)
    {
        return {fb::Sql("SELECT NR, KLIENTS, GRUPA, NOSAUKUMS, CENA, SUMMA, DATUMS, "
                        "APRAKSTS FROM RINDAS WHERE RINDA = :RINDA ORDER BY NR"),
                {{QStringLiteral("RINDA"), rinda}}};
    }
    static core::BoundSql expenses(int rinda)
    {
        return {fb::Sql("SELECT NOSAUKUMS2, SUMMA2 FROM IZDEVUMI WHERE RINDA = :RINDA "
                        "ORDER BY NR"),
                {{QStringLiteral("RINDA"), rinda}}};
    }

    // The fixture template: every marker kind, blocks, tables and two sections.
    QString writeInvoiceTemplate()
    {
        // h1 and f1 belong to the section closed by the empty paragraph after the group table. h2
        // and f2 belong to the final section.
        DocxWriter w;
        const QString h1 = w.addHeader(textPara(QStringLiteral("Galvene <KLIENTS> ###")));
        const QString f1 = w.addFooter(textPara(QStringLiteral("Kājene SUM<SUMMA2>")));
        const QString h2 = w.addHeader(textPara(QStringLiteral("Otrā galvene <NOSAUKUMS2>")));
        const QString f2 = w.addFooter(textPara(QStringLiteral("Lapa <SUMMA2>")));
        // The body holds plain and nested markers, a block inside one paragraph, a block over two
        // paragraphs, a block around a nested marker, a grouped repeat table, an expense table and
        // a last table whose '[' never closes.
        w.setBody(
                textPara(QStringLiteral("Klients: <KLIENTS>; FST(<KLIENTS>,10)"))
                + textPara(QStringLiteral("FFL(1234567.89,2) FLD(10,4) FLD(10,0) SUM<SUMMA> "
                                          "FLA(FLM(2,3),1) DatLat(<DATUMS>)"))
                + textPara(QStringLiteral("Pakalpojumi: [<NOSAUKUMS>, ] kopā"))
                + textPara(QStringLiteral("Saraksts: [### <NOSAUKUMS>"))
                + textPara(QStringLiteral("<CENA>] beigas"))
                + textPara(QStringLiteral("Bloks: [FLA(FLM(2,3),1)] ."))
                + textPara(QStringLiteral("Pēdējais: <KLIENTS>"))
                + tableOf({{QStringLiteral("Datums"), QStringLiteral("<DATUMS>")}})
                + tableOf({{"Nr", "Pakalpojums", "Cena", "Summa", "Apraksts"},
                           {"GROUP<GRUPA>Grupa <GRUPA>", "", "", "", ""},
                           {"[###", "<NOSAUKUMS>", "FFL(<CENA>,2)", "<SUMMA>", "<APRAKSTS>]"},
                           {"Kopā", "", "", "SUM<CENA>", ""}})
                + para(QString(), sectionProperties(h1, f1))
                + tableOf(
                        {{"Izdevumi", ""}, {"[<NOSAUKUMS2>", "<SUMMA2>]"}, {"Kopā", "SUM<SUMMA2>"}})
                + tableOf({{"[<NOSAUKUMS>", "<CENA>"}}) + sectionProperties(h2, f2));
        const QString file = path(QStringLiteral("rekins.docx"));
        w.write(file);
        return file;
    }

    QString runInvoice(int rinda)
    {
        // Each template reads queries[i] as its main query and queries[i+1], if present, as its
        // second. So one template with two queries reads lines first, then expenses.
        return MakeDOC_List({writeInvoiceTemplate()},
                            {lines(rinda), expenses(rinda)},
                            c.db.path(),
                            path(QStringLiteral("out%1.docx").arg(rinda)));
    }

    QMap<QString, QByteArray> output(const QString &file)
    {
        // Checks that the saved package is well formed before unzipping it. A problem fails the
        // test, but the parts are still returned.
        const QString problem = checkPackage(file);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        return unzipAll(file);
    }
};

TEST_F(TemplateDatabase, FillsTheInvoiceTemplateFromThreeRows)
{
    const QString out = runInvoice(1);
    ASSERT_EQ(out, path(QStringLiteral("out1.docx")));
    // The opener got exactly the saved path, and got it once.
    EXPECT_EQ(shownPaths, QStringList{out});
    const auto parts = output(out);
    // The FST paragraph shows the KLIENTS comma as ';' in both places. SUM<SUMMA> is
    // 1.5+2.25+0=3.75, and FLA(FLM(2,3),1) outside a block gives 7. A block repeats once per
    // record, each repeat in its own paragraph, with the text before '[' opening the first and the
    // text after ']' closing the last. A block over two paragraphs gives two paragraphs per
    // record. Inside a block the nested marker stays as written, as in ExpandTemplateText. After
    // the blocks the query stands on record 3, so later markers read SIA Liepa and 07.12.2022.
    const QStringList expected{
            QStringLiteral("Klients: SIA Ozols; Rīga; SIA Ozols;"),
            QStringLiteral("1234567.89 2.5 0.00 3.75 7 2022. gada 05. decembrī"),
            QStringLiteral("Pakalpojumi: Konsultācija, "),
            QStringLiteral("<X> [A] FST(, "),
            QStringLiteral("Tulkojums,  kopā"),
            QStringLiteral("Saraksts: 1 Konsultācija"),
            QStringLiteral("1.5"),
            QStringLiteral("2 <X> [A] FST("),
            QStringLiteral("2.25"),
            QStringLiteral("3 Tulkojums"),
            QStringLiteral("0 beigas"),
            QStringLiteral("Bloks: FLA(FLM(2,3),1)"),
            QStringLiteral("FLA(FLM(2,3),1)"),
            QStringLiteral("FLA(FLM(2,3),1) ."),
            QStringLiteral("Pēdējais: SIA Liepa"),
            QStringLiteral("Datums | 07.12.2022"),
            QStringLiteral("Nr | Pakalpojums | Cena | Summa | Apraksts"),
            QStringLiteral("Grupa A |  |  |  | "),
            QStringLiteral("1 | Konsultācija | 1.50 | 1.5 | ") + Long,
            QStringLiteral("2 | <X> [A] FST( | 2.25 | 2.25 | ok"),
            QStringLiteral("Grupa B |  |  |  | "),
            QStringLiteral("3 | Tulkojums | 0.00 | 0 | "),
            QStringLiteral("Kopā |  |  | 3.75 | "),
            QString(),
            QStringLiteral("Izdevumi | "),
            QStringLiteral("Pasts | 10"),
            QStringLiteral("Nodeva | 20.5"),
            QStringLiteral("Kopā | 30.5"),
            QStringLiteral("[<NOSAUKUMS> | <CENA>"),
    };
    // In the group table a group row comes before each record whose GRUPA differs from the one
    // before, with the GROUP marker removed. FFL pads CENA to 1.50, while <SUMMA> prints 1.5. The
    // expense table reads the second query. The last table, whose '[' has no ']', stays exactly as
    // written, markers included.
    EXPECT_EQ(bodyLines(parts.value(QStringLiteral("word/document.xml"))), expected);
    // Filled after the tables: the queries stand on their last records.
    EXPECT_EQ(headerFooterLines(parts),
              QStringList({QStringLiteral("footer11.xml=Kājene 30.5"),
                           QStringLiteral("footer13.xml=Lapa 20.5"),
                           QStringLiteral("header10.xml=Galvene SIA Liepa 2"),
                           QStringLiteral("header12.xml=Otrā galvene Nodeva")}));
    // One message, even though the nested marker sat in a block that was repeated three times.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Kļūda!! \"FLM(2\" nav skaitlis")});

    // LibreOffice opens the result and shows the values.
    if (!word::officeAvailable() || !hasPdfToText())
        return;
    // LibreOffice converts the result and pdftotext reads it back. Whitespace is removed because
    // pdftotext places blanks by layout.
    const QString pdf = path(QStringLiteral("out1.pdf"));
    word::convertToPdf(out, pdf);
    const QString text = pdfText(pdf).remove(QRegularExpression(QStringLiteral("\\s")));
    for (const char *shown : {"Klients:SIAOzols;Rīga;SIAOzols;",
                              "1234567.892.50.003.7572022.gada05.decembrī",
                              "GrupaA1Konsultācija1.50",
                              "Kājene30.5",
                              "GalveneSIALiepa2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
}

TEST_F(TemplateDatabase, FillsTheInvoiceTemplateFromNoRows)
{
    const QString out = runInvoice(2);
    ASSERT_FALSE(out.isEmpty());
    const auto parts = output(out);
    // With no records, every block disappears, and the text around it joins into one paragraph,
    // even for the two-paragraph block. Repeat and group rows vanish, sums are 0 and DatLat gives
    // nothing. No message appears, because the block holding the nested marker is never filled.
    const QStringList expected{
            QStringLiteral("Klients: ; ,10)"),
            QStringLiteral("1234567.89 2.5 0.00 0 7 "),
            QStringLiteral("Pakalpojumi:  kopā"),
            QStringLiteral("Saraksts:  beigas"),
            QStringLiteral("Bloks:  ."),
            QStringLiteral("Pēdējais: "),
            QStringLiteral("Datums | "),
            QStringLiteral("Nr | Pakalpojums | Cena | Summa | Apraksts"),
            QStringLiteral("Kopā |  |  | 0 | "),
            QString(),
            QStringLiteral("Izdevumi | "),
            QStringLiteral("Kopā | 0"),
            QStringLiteral("[<NOSAUKUMS> | <CENA>"),
    };
    EXPECT_EQ(bodyLines(parts.value(QStringLiteral("word/document.xml"))), expected);
    // The header's ### gives 0, the record number of a query with no rows.
    EXPECT_EQ(headerFooterLines(parts),
              QStringList({QStringLiteral("footer11.xml=Kājene 0"),
                           QStringLiteral("footer13.xml=Lapa "),
                           QStringLiteral("header10.xml=Galvene  0"),
                           QStringLiteral("header12.xml=Otrā galvene ")}));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

TEST_F(TemplateDatabase, TheTemplateIsNeverWritten)
{
    // Keeps the template's bytes so they can be compared after it has been filled twice without an
    // output path.
    const QString file = writeInvoiceTemplate();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // The default output: a new file named after the template in the user's own folder.
    QDir folder(filledDocumentsFolder());
    // Leftover files would shift the " (2)" numbering, so they are removed first.
    for (const QString &left : folder.entryList({QStringLiteral("rekins*.docx")}))
        folder.remove(left);
    const QString first = MakeDOC_List({file}, {lines(1), expenses(1)}, c.db.path());
    const QString second = MakeDOC_List({file}, {lines(1), expenses(1)}, c.db.path());
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("rekins.docx"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("rekins (2).docx"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QDir(filledDocumentsFolder()).absolutePath());
    // The output folder must not be readable by group or others.
    EXPECT_EQ(QFileInfo(filledDocumentsFolder()).permissions()
                      & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    QFile::remove(first);
    QFile::remove(second);
}

QString writeBody(const QString &file, const QString &body)
{
    DocxWriter w;
    w.setBody(body);
    w.write(file);
    return file;
}

TEST_F(TemplateDatabase, AppendsFurtherTemplatesWithTheirOwnQueries)
{
    const QString a = writeBody(path(QStringLiteral("a.docx")),
                                textPara(QStringLiteral("A <KLIENTS>"))
                                        + tableOf({{"[<NOSAUKUMS>", "<CENA>]"}})
                                        + tableOf({{"[<NOSAUKUMS2>", "<SUMMA2>]"}}));
    const QString b = writeBody(path(QStringLiteral("b.docx")),
                                textPara(QStringLiteral("B <NOSAUKUMS2> <X3>"))
                                        + tableOf({{"[<NOSAUKUMS2>", "<SUMMA2>]"}}));
    // A one-row query on Firebird's system table that supplies X3 for the second template.
    const core::BoundSql third{fb::Sql("SELECT 'trešais' AS X3 FROM RDB$DATABASE"), {}};

    // Template a's part: its paragraph and first table read lines, its second table reads
    // expenses, and an empty line follows.
    const QStringList common{QStringLiteral("A SIA Ozols, Rīga"),
                             QStringLiteral("Konsultācija | 1.5"),
                             QStringLiteral("<X> [A] FST( | 2.25"),
                             QStringLiteral("Tulkojums | 0"),
                             QStringLiteral("Pasts | 10"),
                             QStringLiteral("Nodeva | 20.5"),
                             QString()};
    // With three queries, template b reads expenses as its main query, starting again from Pasts,
    // and the third query as its second, which supplies X3.
    const QString three = MakeDOC_List({a, b},
                                       {lines(1), expenses(1), third},
                                       c.db.path(),
                                       path(QStringLiteral("three.docx")));
    const QStringList withThird = common
                                  + QStringList{QStringLiteral("B Pasts trešais"),
                                                QStringLiteral("Pasts | 10"),
                                                QStringLiteral("Nodeva | 20.5"),
                                                QString()};
    EXPECT_EQ(bodyLines(output(three).value(QStringLiteral("word/document.xml"))), withThird);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // Without a third text the appended template has no second query.
    const QString two = MakeDOC_List(
            {a, b}, {lines(1), expenses(1)}, c.db.path(), path(QStringLiteral("two.docx")));
    const QStringList withTwo = common
                                + QStringList{QStringLiteral("B Pasts "),
                                              QStringLiteral("Pasts | 10"),
                                              QStringLiteral("Nodeva | 20.5"),
                                              QString()};
    EXPECT_EQ(bodyLines(output(two).value(QStringLiteral("word/document.xml"))), withTwo);
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Kļūda!!!! Lauks \"X3\" nav atrasts")});
}

TEST_F(TemplateDatabase, QueryFailuresAreReportedAndNothingIsSaved)
{
    const QString file = writeBody(path(QStringLiteral("t.docx")), textPara(QStringLiteral("<A>")));
    struct Case
    {
        QList<core::BoundSql> queries;
        QString message;
    };
    // The cases are an unknown table, broken SQL, no queries at all and two writing statements.
    // For the empty list the message names index 0, the main query of the first template.
    const Case cases[] = {
            {{{fb::Sql("SELECT * FROM NAV_TADAS"), {}}}, QString()},
            {{lines(1), {fb::Sql("SELECT X FROM"), {}}}, QString()},
            {{}, QStringLiteral("Nevar izpildīt vaicājumu!!! List index out of bounds (0)")},
            // A writing statement is refused by the read-only transaction.
            {{{fb::Sql("DELETE FROM RINDAS"), {}}}, QString()},
            {{{fb::Sql("INSERT INTO RINDAS (NR) VALUES (9) RETURNING NR"), {}}}, QString()},
    };
    for (const Case &k : cases) {
        // Cleared for each case, so each case must show exactly one message.
        dialogs.clear();
        EXPECT_EQ(MakeDOC_List({file}, k.queries, c.db.path(), path(QStringLiteral("x.docx"))),
                  QString());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(
                dialogs.messages().at(0).startsWith(QStringLiteral("Nevar izpildīt vaicājumu!!! ")))
                << dialogs.messages().at(0).toStdString();
        if (!k.message.isEmpty()) {
            EXPECT_EQ(dialogs.messages().at(0), k.message);
        }
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.docx"))));
    EXPECT_TRUE(shownPaths.isEmpty());
    // The table still has its three rows, so neither writing statement took effect.
    c.tran.start();
    fb::Query count(c.tran, fb::Sql("SELECT COUNT(*) FROM RINDAS"));
    EXPECT_EQ(count.scalar().toInt(), 3);
    c.tran.commit();

    // A query of an appended template fails: the first one's document is not saved either.
    const QString b = writeBody(path(QStringLiteral("b.docx")), textPara(QStringLiteral("B")));
    dialogs.clear();
    // With two templates and one query, the second template needs queries[1]. Its failure discards
    // the first template's work too.
    EXPECT_EQ(MakeDOC_List({b, b}, {lines(1)}, c.db.path(), path(QStringLiteral("x.docx"))),
              QString());
    EXPECT_EQ(dialogs.messages(),
              QStringList{
                      QStringLiteral("Nevar izpildīt vaicājumu!!! List index out of bounds (1)")});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.docx"))));
}

TEST_F(TemplateDatabase, DocumentFailuresReachTheCaller)
{
    // A missing template throws instead of returning an empty path.
    EXPECT_THROW(MakeDOC_List({path(QStringLiteral("nav.docx"))}, {lines(1)}, c.db.path()),
                 platform::Error);
    // MakeDOC has no second query for a second repeat table.
    const QString file = writeBody(path(QStringLiteral("t.docx")),
                                   tableOf({{"[<NOSAUKUMS>]"}}) + textPara(QString())
                                           + tableOf({{"[<NOSAUKUMS>]"}}));
    EXPECT_THROW(MakeDOC(file, QString(), lines(1), c.db.path(), path(QStringLiteral("o.docx"))),
                 platform::Error);
    // Neither failure reached the opener.
    EXPECT_TRUE(shownPaths.isEmpty());
}

TEST_F(TemplateDatabase, FillsFromTheCallersQuery)
{
    const QString file = writeBody(path(QStringLiteral("t.docx")),
                                   textPara(QStringLiteral("<NOSAUKUMS> SUM<CENA>"))
                                           + tableOf({{"[###", "<NOSAUKUMS>]"}}));
    c.tran.start();
    // The caller binds R and owns the transaction, which it commits only after the document is
    // filled.
    fb::Query q(c.tran, fb::Sql("SELECT NOSAUKUMS, CENA FROM RINDAS WHERE RINDA = :R ORDER BY NR"));
    q.setParam(QStringLiteral("R"), 1);
    const QString out = IBMakeDOC(file, QString(), q, path(QStringLiteral("ib.docx")));
    // The query is closed when IBMakeDOC returns.
    EXPECT_FALSE(q.isOpen());
    // The paragraph before the table reads record 1 and adds CENA up to 3.75. The table then
    // repeats once for each record.
    EXPECT_EQ(bodyLines(output(out).value(QStringLiteral("word/document.xml"))),
              QStringList({QStringLiteral("Konsultācija 3.75"),
                           QStringLiteral("1 | Konsultācija"),
                           QStringLiteral("2 | <X> [A] FST("),
                           QStringLiteral("3 | Tulkojums")}));
    c.tran.commit();
}

// A PATH without LibreOffice for the length of a test.
struct NoOffice
{
    QTemporaryDir empty;
    // Declared after empty and read in its initializer, so the original PATH is saved before the
    // constructor body replaces it. The destructor puts it back.
    QByteArray former = qgetenv("PATH");
    NoOffice() { qputenv("PATH", QFile::encodeName(empty.path())); }
    ~NoOffice() { qputenv("PATH", former); }
};

TEST_F(TemplateDatabase, LegacyTemplatesNeedLibreOffice)
{
    const QString doc = path(QStringLiteral("vecais.doc"));
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that are not a Word document, behind a .doc name.
    f.write("not really a doc");
    f.close();
    {
        NoOffice none;
        EXPECT_EQ(MakeDOC_List({doc}, {lines(1)}, c.db.path()), QString());
        PrintDOC(path(QStringLiteral("jebkas.docx")));
    }
    // Both calls show the same error dialog instead of throwing. PrintDOC shows it even for a file
    // that was never written.
    ASSERT_EQ(dialogs.shown().size(), 2);
    for (const ShownDialog &d : dialogs.shown()) {
        EXPECT_EQ(d.text, QStringLiteral("Can't create Microsoft Word object!"));
        EXPECT_EQ(d.caption, QStringLiteral("Error!"));
        EXPECT_EQ(d.icon, platform::DialogIcon::Error);
    }
    EXPECT_TRUE(shownPaths.isEmpty());
}

TEST_F(TemplateDatabase, LegacyTemplateFilledAndReadBackAsPdf)
{
    if (!word::officeAvailable() || !hasPdfToText())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    const QString docx = writeBody(
            path(QStringLiteral("v.docx")),
            textPara(QStringLiteral("Klients <KLIENTS> DatLat(<DATUMS>)"))
                    + tableOf({{"[###", "<NOSAUKUMS>", "<CENA>]"}, {"Kopā", "", "SUM<CENA>"}}));
    const QString doc = path(QStringLiteral("v.doc"));
    // Converts a freshly written .docx to the old binary format, so MakeDOC_List gets a real
    // legacy template.
    word::convertWithOffice(docx, doc, QStringLiteral("doc:MS Word 97"));
    const QString out
            = MakeDOC_List({doc}, {lines(1)}, c.db.path(), path(QStringLiteral("v-out.docx")));
    ASSERT_FALSE(out.isEmpty());
    const QString pdf = path(QStringLiteral("v.pdf"));
    word::convertToPdf(out, pdf);
    // Blanks as pdftotext places them between cells do not count.
    const QString text = pdfText(pdf).remove(QRegularExpression(QStringLiteral("\\s")));
    // The values come out as from a .docx template: record numbers, CENA as 1.5 and 0, and the
    // 3.75 sum.
    for (const char *expected : {"KlientsSIAOzols,Rīga2022.gada05.decembrī",
                                 "1Konsultācija1.5",
                                 "2<X>[A]FST(2.25",
                                 "3Tulkojums0",
                                 "Kopā3.75"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
}

} // namespace

namespace {

TEST_F(TemplateDatabase, PrintsWithoutShowingAnything)
{
    if (!word::officeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString file
            = writeBody(path(QStringLiteral("drukai.docx")), textPara(QStringLiteral("Drukājams")));
    // Printing shows no dialog and calls no opener. A missing file throws instead.
    PrintDOC(file);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(shownPaths.isEmpty());
    EXPECT_THROW(PrintDOC(path(QStringLiteral("nav.docx"))), platform::Error);
}

} // namespace

namespace {

// The paragraph walk on a document in memory, without a database.
// The body's lines of the template filled from the rows and saved.
QStringList filledLines(const QTemporaryDir &dir, const DocxWriter &w, FetchedRows &rows)
{
    // Fills the template with the given rows as the main query and no second query, saves it, and
    // reads the saved body back. A file that cannot be opened gives an empty list.
    const QString file = dir.filePath(QStringLiteral("t.docx"));
    w.write(file);
    TemplateEngine engine;
    if (!engine.OpenWordDocument(file))
        return {};
    engine.setQueries(&rows, nullptr);
    engine.ProcessWordDocument(engine.document());
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    engine.document().save(out);
    return bodyLines(unzipAll(out).value(QStringLiteral("word/document.xml")));
}

TEST(TemplateWalk, ParagraphsCellsAndPictures)
{
    RecordingDialogs dialogs;
    QTemporaryDir dir;
    DocxWriter w;
    const QString image = w.addImage(tinyPng());
    // The template has a paragraph with a picture, a field paragraph, an unclosed '[' before a
    // table, a one-cell table whose block spans two paragraphs, and a closing ']' after it.
    w.setBody(para(run(QStringLiteral("Attēls <A>")) + inlinePicture(image, 30))
              + textPara(QStringLiteral("Vērtība: <A> <B>"))
              + textPara(QStringLiteral("Bez beigām [<B>")) + tableOf({{"x"}})
              + table({row({cell(textPara(QStringLiteral("[<B>]"))
                                 + textPara(QStringLiteral("beigas")))})},
                      1)
              + textPara(QStringLiteral("Beigas ]")));
    FetchedRows rows({QStringLiteral("A"), QStringLiteral("B")},
                     {{QStringLiteral("viens\n[<B>] otrs"), QStringLiteral("b]")}});
    // The picture paragraph is left as written. The value's newline splits its paragraph in two,
    // its '[<B>]' stays plain text, and the following <B> is filled. The unclosed '[' stays. The
    // cell's block fills once for the single record and loses its brackets, and the stray ']' is
    // untouched.
    EXPECT_EQ(filledLines(dir, w, rows),
              QStringList({QStringLiteral("Attēls <A>"),
                           QStringLiteral("Vērtība: viens"),
                           QStringLiteral("[<B>] otrs b]"),
                           QStringLiteral("Bez beigām [b]"),
                           QStringLiteral("x"),
                           QStringLiteral("b]/beigas"),
                           QStringLiteral("Beigas ]")}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(TemplateWalk, MarkersNestedBeyondTheLimitEndAtOnceWithOneMessage)
{
    RecordingDialogs dialogs;
    QTemporaryDir dir;
    // 200000 FLA( openings, far beyond the depth limit of 32.
    const QString nested = QStringLiteral("FLA(").repeated(200'000) + QStringLiteral("1,1")
                           + QString(200'000, QLatin1Char(')'));
    DocxWriter w;
    w.setBody(textPara(nested) + textPara(QStringLiteral("Vērtība: <A>"))
              + table({row({cellOf("[###"), cellOf(QStringLiteral("<A> ") + nested + "]")})}, 2));
    // Two records, so the repeat row appears twice with ### as 1 and 2. The refused cell keeps
    // both its <A> and the nesting.
    FetchedRows rows({QStringLiteral("A")}, {{QStringLiteral("viens")}, {QStringLiteral("divi")}});
    // The ranges beyond the limit keep their markers; the rest is filled.
    EXPECT_EQ(filledLines(dir, w, rows),
              QStringList({nested,
                           QStringLiteral("Vērtība: viens"),
                           QStringLiteral("1 | <A> ") + nested,
                           QStringLiteral("2 | <A> ") + nested}));
    // Three refused ranges, one message.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral(
                      "Kļūda!!!!! marķieri ielikti cits citā dziļāk par 32 līmeņiem")});
}

} // namespace

namespace {

TEST(TemplateValueText, AsTheMarkersInsertIt)
{
    // Numbers print without trailing zeros and zero without a minus sign. Dates print as
    // dd.MM.yyyy, a date-time at midnight as its date alone and any other time with seconds.
    // Strings are trimmed.
    const std::pair<QVariant, QString> cases[] = {
            {QVariant(), QString()},
            {QVariant(42), QStringLiteral("42")},
            {QVariant(2.50), QStringLiteral("2.5")},
            {QVariant(-0.0), QStringLiteral("0")},
            {QVariant(1234567.125), QStringLiteral("1234567.125")},
            {QVariant(QDate(2022, 12, 5)), QStringLiteral("05.12.2022")},
            {QVariant(QDateTime(QDate(2022, 12, 5), QTime(0, 0))), QStringLiteral("05.12.2022")},
            {QVariant(QDateTime(QDate(2022, 12, 5), QTime(9, 30))),
             QStringLiteral("05.12.2022 09:30:00")},
            {QVariant(QStringLiteral("  SIA Ozols ")), QStringLiteral("SIA Ozols")},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(templateValueText(value), text) << value.toString().toStdString();
}

} // namespace
