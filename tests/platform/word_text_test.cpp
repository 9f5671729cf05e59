/*
 * Tests how word::Range reads and writes text. It covers the paragraph list, the characters that
 * stand for pictures, tabs, breaks and cell ends, which run-level markup counts as text, and how
 * setText splits on newlines while keeping paragraph, run and cell properties. Documents are built
 * with DocxWriter and the fixture's XML helpers and are usually checked again after a round trip
 * through WordFixture.
 */
#include "tests/platform/word_fixture.h"

#include <QRegularExpression>

using namespace testsupport;

namespace {

// Run properties passed as the second argument of run().
const QString Bold = QStringLiteral("<w:b/>");
const QString Italic = QStringLiteral("<w:i/>");

} // namespace

TEST(WordText, ParagraphsFollowWordsConventions)
{
    WordFixture f;
    DocxWriter w;
    const QString image = w.addImage(tinyPng());
    const QString link = w.addHyperlink(QStringLiteral("https://example.com/"));
    // A placeholder split over three differently formatted runs must read back as one string.
    w.setBody(
            para(run(QStringLiteral("Rēķins <KL")) + run(QStringLiteral("IENTS"), Bold)
                 + run(QStringLiteral(">"), Italic))
            + para(run(QStringLiteral("A")) + inlinePicture(image, 1) + run(QStringLiteral("B")))
            + para(QStringLiteral("<w:r><w:t>x</w:t><w:tab/><w:t>y</w:t><w:br/><w:t>z</w:t>"
                                  "<w:br w:type=\"page\"/></w:r>"))
            // deleted text and field instructions are not text; insertions, links and results are
            + para(run(QStringLiteral("a"))
                   + QStringLiteral("<w:del w:id=\"1\" "
                                    "w:author=\"x\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
                                    "<w:ins w:id=\"2\" w:author=\"x\">")
                   + run(QStringLiteral("b"))
                   + QStringLiteral("</w:ins><w:hyperlink r:id=\"%1\">").arg(link)
                   + run(QStringLiteral("c"))
                   + QStringLiteral("</w:hyperlink>"
                                    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                                    "<w:r><w:instrText> PAGE </w:instrText></w:r>"
                                    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>")
                   + run(QStringLiteral("7"))
                   + QStringLiteral("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                                    "<w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>")
                   + run(QStringLiteral("d")) + QStringLiteral("</w:sdtContent></w:sdt>"))
            + table({row({cell(textPara(QStringLiteral("c1"))),
                          cell(textPara(QStringLiteral("p1")) + textPara(QStringLiteral("p2")))})},
                    2)
            // a text box's paragraphs belong to the shape, not to the body
            + para(run(QStringLiteral("shape"))
                   + QStringLiteral("<w:r><w:pict><v:shape "
                                    "xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
                                    "<w:txbxContent>")
                   + textPara(QStringLiteral("inside"))
                   + QStringLiteral("</w:txbxContent></v:textbox></v:shape></w:pict></w:r>")));
    word::Document doc = f.open(w);

    // Paragraph texts use \x01 for a picture or shape, \t for a tab, \x0b for a line break, \x0c
    // for a page break and \r for a paragraph end. A cell's last paragraph adds \x07.
    const QStringList expected{
            QStringLiteral("Rēķins <KLIENTS>\r"),
            QStringLiteral("A\x01") + QStringLiteral("B\r"),
            QStringLiteral("x\ty\x0bz\x0c\r"),
            QStringLiteral("abc7d\r"),
            QStringLiteral("c1\r\x07"),
            QStringLiteral("p1\r"),
            QStringLiteral("p2\r\x07"),
            QStringLiteral("shape\x01\r"),
    };
    EXPECT_EQ(texts(doc.paragraphs()), expected);
    // Read as one cell, both paragraphs join, with the end mark only at the end.
    EXPECT_EQ(doc.tables().at(0).cell(1, 2).text(), QStringLiteral("p1\rp2\r\x07"));
}

TEST(WordText, SetTextMakesParagraphsWithTheSameProperties)
{
    WordFixture f;
    word::Document doc = f.openBody(para(run(QStringLiteral("Pakalpojumi: "), Bold)
                                                 + run(QStringLiteral("[<GNOS>, ] kopā")),
                                         QStringLiteral("<w:jc w:val=\"center\"/>"))
                                    + textPara(QStringLiteral("next")));
    // Each \n starts a new paragraph that copies the center justification. The final \r ends the
    // last one without adding an empty paragraph, so there are three paragraphs plus "next".
    doc.paragraphs()[0].setText(QStringLiteral("Pakalpojumi: A, \nB, \nC,  kopā\r"));
    word::Document out = f.roundTrip(doc);
    EXPECT_EQ(texts(out.paragraphs()),
              (QStringList{QStringLiteral("Pakalpojumi: A, \r"),
                           QStringLiteral("B, \r"),
                           QStringLiteral("C,  kopā\r"),
                           QStringLiteral("next\r")}));
    const QString xml = f.documentXml();
    // One jc per paragraph now that the original has become three.
    EXPECT_EQ(xml.count(QStringLiteral("<w:jc w:val=\"center\"/>")), 3);
    EXPECT_EQ(xml.count(QStringLiteral("<w:b/>")), 3); // the first character's formatting
}

TEST(WordText, SetTextOnCellKeepsTheCellAndItsPictures)
{
    WordFixture f;
    DocxWriter w;
    const QString image = w.addImage(tinyPng());
    w.setBody(table({row({cell(textPara(QStringLiteral("one")) + para(inlinePicture(image, 3)),
                               QStringLiteral("<w:tcW w:w=\"2000\" w:type=\"dxa\"/>"))})},
                    1)
              + textPara(QString()));
    word::Document doc = f.open(w);
    word::Range c = doc.tables().at(0).cell(1, 1);
    // The picture paragraph reads as \x01\r, followed by the cell end.
    ASSERT_EQ(c.text(), QStringLiteral("one\r\x01\r\x07"));
    // The \x01 in the new text stands for the existing picture, so the picture stays in the cell.
    c.setText(QStringLiteral("two\r\x01 after\r\x07"));
    EXPECT_EQ(c.text(), QStringLiteral("two\r\x01 after\r\x07"));
    // Text without an end mark gets \r\x07 added, so the cell keeps its end.
    c.setText(QStringLiteral("\x01\t\x02\x1b"));
    EXPECT_EQ(c.text(), QStringLiteral("\x01\t\r\x07")); // control characters XML cannot hold go
    word::Document out = f.roundTrip(doc);
    EXPECT_EQ(out.tables().at(0).cell(1, 1).text(), QStringLiteral("\x01\t\r\x07"));
    // The cell's width property survives both setText calls and the save.
    EXPECT_TRUE(f.documentXml().contains(
            QRegularExpression(QStringLiteral("<w:tcW [^>]*w:w=\"2000\""))));
}
