/*
 * Tests the word layer's LibreOffice-backed paths. It fills a template and exports a PDF whose
 * text is read back with pdftotext, and converts a legacy .doc template and reuses its cached
 * .docx. It also ends a conversion that overruns the time limit. Each test skips rather than fails
 * when a needed tool is absent.
 */
#include "platform/word/office.h"
#include "tests/platform/word_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace testsupport;

namespace {

// Returns true with reason set when either tool is missing. Callers pass reason to GTEST_SKIP in
// the test body, since that macro only returns from the function it is written in.
bool skipWithoutOffice(std::string &reason)
{
    if (!word::officeAvailable()) {
        reason = "LibreOffice (soffice) is not installed; scripts/setup.sh installs it";
        return true;
    }
    if (!hasPdfToText()) {
        reason = "pdftotext (poppler-utils) is not installed; scripts/setup.sh installs it";
        return true;
    }
    return false;
}

} // namespace

TEST(WordOffice, FilledDocumentMakesAPdfWithItsText)
{
    std::string reason;
    if (skipWithoutOffice(reason))
        GTEST_SKIP() << reason;
    WordFixture f;
    DocxWriter first;
    const QString header = first.addHeader(textPara(QStringLiteral("Galvene <NUMURS>")));
    // The client marker is split across two runs, the second bold, and the row's bracketed markers
    // begin and end in separate cells.
    first.setBody(para(run(QStringLiteral("Klients: <KL"))
                       + run(QStringLiteral("IENTS>"), QStringLiteral("<w:b/>")))
                  + table({row({cell(textPara(QStringLiteral("[<GNOS>"))),
                                cell(textPara(QStringLiteral("<CENA>]")))})},
                          2)
                  + textPara(QString()) + sectionProperties(header, QString()));
    DocxWriter second;
    const QString image = second.addImage(tinyPng());
    second.setBody(para(run(QStringLiteral("Pielikums")) + inlinePicture(image, 1)));
    word::Document doc = f.open(first);
    word::Document other = f.open(second, QStringLiteral("second.docx"));

    doc.paragraphs()[0].replaceAll(QStringLiteral("<KLIENTS>"), QStringLiteral("SIA Ābele"));
    word::Table t = doc.tables()[0];
    // After the copy, row 1 is filled and row 2 is deleted, so no unfilled marker row reaches the
    // PDF.
    t.copyRowAbove(1, 1);
    t.cell(1, 1).replaceAll(QStringLiteral("[<GNOS>"), QStringLiteral("Konsultācija"));
    t.cell(1, 2).replaceAll(QStringLiteral("<CENA>]"), QStringLiteral("99.50"));
    t.deleteRow(2);
    doc.sections()[0].headers()[0].replaceAll(QStringLiteral("<NUMURS>"),
                                              QStringLiteral("R-2024/7"));
    doc.appendDocument(other);

    const QString pdf = f.path(QStringLiteral("out.pdf"));
    doc.exportPdf(pdf);
    const QString text = pdfText(pdf);
    for (const char *expected :
         {"Klients: SIA Ābele", "Konsultācija", "99.50", "Galvene R-2024/7", "Pielikums"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // No angle bracket may survive anywhere in the PDF text, whether from the body, the table or
    // the header.
    EXPECT_FALSE(text.contains(QStringLiteral("<"))) << text.toStdString();
}

TEST(WordOffice, LegacyDocTemplateIsConvertedOnceWithItsMarkers)
{
    std::string reason;
    if (skipWithoutOffice(reason))
        GTEST_SKIP() << reason;
    // Test mode points the standard locations at test-specific folders, so the cached conversion
    // does not land in the user's own cache.
    QStandardPaths::setTestModeEnabled(true);
    WordFixture f;
    DocxWriter w;
    w.setBody(para(run(QStringLiteral("Summa: SumLat(<KOP"))
                   + run(QStringLiteral("SUMMA>,EUR)"), QStringLiteral("<w:i/>")))
              + table({row({cell(textPara(QStringLiteral("[<GNOS>"))),
                            cell(textPara(QStringLiteral("<CENA>]")))})},
                      2)
              + textPara(QStringLiteral("DatLat(<DATUMS>)")));
    w.write(f.path(QStringLiteral("fixture.docx")));
    const QString doc = f.path(QStringLiteral("Rekins.doc"));
    // The .doc is built from a generated .docx with the named LibreOffice filter, so the test
    // needs no binary fixture.
    word::convertWithOffice(
            f.path(QStringLiteral("fixture.docx")), doc, QStringLiteral("doc:MS Word 97"));
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.read(4), QByteArray("\xD0\xCF\x11\xE0", 4)); // a real Word 97 file
    file.close();

    word::Document opened = word::Document::open(doc);
    // templatePath reports the .doc the caller opened, not the converted copy.
    EXPECT_EQ(opened.templatePath(), doc);
    const QStringList paragraphs = texts(opened.paragraphs());
    ASSERT_GE(paragraphs.size(), 4);
    EXPECT_EQ(paragraphs.at(0), QStringLiteral("Summa: SumLat(<KOPSUMMA>,EUR)\r"));
    // Cell text ends with the paragraph mark followed by \x07, the end-of-cell mark.
    EXPECT_EQ(opened.tables().at(0).cell(1, 1).text(), QStringLiteral("[<GNOS>\r\x07"));
    EXPECT_EQ(opened.tables().at(0).cell(1, 2).text(), QStringLiteral("<CENA>]\r\x07"));
    EXPECT_TRUE(paragraphs.contains(QStringLiteral("DatLat(<DATUMS>)\r")));
    // Saving over the .doc template is refused, and so is saving over its cached copy below.
    EXPECT_THROW(opened.save(doc), word::DocumentError);

    // The converted copy is reused while the file keeps its path, size and time.
    const QString cached = word::docxFromDoc(doc);
    const QDateTime made = QFileInfo(cached).lastModified();
    // A second call on the unchanged file returns the same path and leaves the copy's time alone,
    // so it was not converted again.
    EXPECT_EQ(word::docxFromDoc(doc), cached);
    EXPECT_EQ(QFileInfo(cached).lastModified(), made);
    EXPECT_THROW(opened.save(cached), word::DocumentError);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Backdating the .doc's modification time by a day changes its stamp, so the next call must
    // produce a fresh copy at a different path.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
    file.close();
    const QString again = word::docxFromDoc(doc);
    EXPECT_NE(again, cached);
    EXPECT_TRUE(QFileInfo(again).isFile());
}

TEST(WordOffice, RunPastTheTimeLimitIsEnded)
{
    if (!word::officeAvailable())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/setup.sh installs it";
    WordFixture f;
    DocxWriter w;
    w.setBody(textPara(QStringLiteral("x")));
    w.write(f.path(QStringLiteral("a.docx")));
    const int saved = word::officeTimeoutMs();
    // A 1 ms limit cannot be met, so the run has to be ended. EXPECT_THROW catches the error, so
    // the saved limit is always restored afterwards.
    word::setOfficeTimeoutMs(1);
    EXPECT_THROW(
            word::convertToPdf(f.path(QStringLiteral("a.docx")), f.path(QStringLiteral("a.pdf"))),
            word::DocumentError);
    word::setOfficeTimeoutMs(saved);
    // An ended run must leave no partial PDF behind.
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("a.pdf"))));
}
