/*
 * Tests word::Table and word::Range on tables: counting rows and cells, reading cell text with
 * Word's end marks, copying a row above another, deleting rows, and joining paragraphs into one
 * range. Each test builds a .docx body with DocxWriter and the fixture's XML helpers, then opens
 * it through WordFixture. It changes the document through the table and range objects and often
 * saves and reopens it with roundTrip to check the written XML. Rows and cells are numbered from
 * 1, and an address outside the table throws word::DocumentError.
 */
#include "tests/platform/word_fixture.h"

#include <QRegularExpression>

using namespace testsupport;

namespace {

// Title row, a row with a horizontal merge, a repeat row with a picture and a bookmark, and a
// total row whose first cell is vertically merged with the row above.
QString invoiceTable(const QString &image)
{
    // The repeat row's first cell wraps its text in a bookmark and follows it with a picture, so
    // its text reads "[<DATUMS>" then \x01. The copy test later checks that the bookmark name is
    // gone once the template row is deleted.
    const QString repeatFirst
            = para(QStringLiteral("<w:bookmarkStart w:id=\"7\" w:name=\"rinda\"/>")
                   + run(QStringLiteral("[<DATUMS>"))
                   + QStringLiteral("<w:bookmarkEnd w:id=\"7\"/>") + inlinePicture(image, 20));
    // The trailing 3 matches the grid columns every row adds up to: 2+1 in the title row, 1+1+1 in
    // the repeat row, and 1+2 in both total rows.
    return table(
            {row({cell(textPara(QStringLiteral("Datums")),
                       QStringLiteral("<w:gridSpan w:val=\"2\"/>")),
                  cell(textPara(QStringLiteral("Cena")))}),
             row({cell(repeatFirst, QStringLiteral("<w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/>")),
                  cell(para(run(QStringLiteral("<TXT>"), QStringLiteral("<w:i/>")))),
                  cell(textPara(QStringLiteral("<CENA>]")))}),
             row({cell(textPara(QStringLiteral("Kopā")),
                       QStringLiteral("<w:vMerge w:val=\"restart\"/>")),
                  cell(textPara(QString()), QStringLiteral("<w:gridSpan w:val=\"2\"/>"))}),
             row({cell(textPara(QString()), QStringLiteral("<w:vMerge/>")),
                  cell(textPara(QStringLiteral("SUM<CENA>")),
                       QStringLiteral("<w:gridSpan w:val=\"2\"/>"))})},
            3);
}

} // namespace

// Row 1 spans three grid columns but holds two cell elements, and row 2 holds three. cellCount and
// cell(row, col) count cell elements, not grid columns, so cell(1, 2) is the price header and
// cell(1, 3) throws.
TEST(WordTable, CellsAreCountedPerRowWhateverTheySpan)
{
    WordFixture f;
    DocxWriter w;
    const QString image = w.addImage(tinyPng());
    // Two tables separated by an empty paragraph, with a paragraph after each; doc.tables() lists
    // them in body order.
    w.setBody(textPara(QStringLiteral("before")) + invoiceTable(image) + textPara(QString())
              + table({row({cell(textPara(QStringLiteral("second")))})}, 1) + textPara(QString()));
    word::Document doc = f.open(w);
    ASSERT_EQ(doc.tables().size(), 2);
    const word::Table t = doc.tables().at(0);
    EXPECT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.cellCount(1), 2);
    EXPECT_EQ(t.cellCount(2), 3);
    // A cell's text ends with \r for its paragraph and \x07 for the cell end.
    EXPECT_EQ(t.cell(1, 2).text(), QStringLiteral("Cena\r\x07"));
    // The bookmark adds no characters, and the picture reads as \x01 after the text.
    EXPECT_EQ(t.cell(2, 1).text(), QStringLiteral("[<DATUMS>\x01\r\x07"));
    EXPECT_EQ(t.cell(4, 2).text(), QStringLiteral("SUM<CENA>\r\x07"));
    // Row 1 has only two cells, and the table has only four rows.
    EXPECT_THROW(t.cell(1, 3), word::DocumentError);
    EXPECT_THROW(t.cell(5, 1), word::DocumentError);
    // The second table is addressed on its own, again from row 1.
    EXPECT_EQ(doc.tables().at(1).cell(1, 1).text(), QStringLiteral("second\r\x07"));
}

TEST(WordTable, RepeatRowIsCopiedFilledAndDeleted)
{
    WordFixture f;
    DocxWriter w;
    const QString image = w.addImage(tinyPng());
    w.setBody(invoiceTable(image) + textPara(QString()));
    word::Document doc = f.open(w);
    word::Table t = doc.tables().at(0);

    // What the engine does per record: copy the template row above itself, fill the copy.
    const QStringList prices{QStringLiteral("10.00"), QStringLiteral("20.00")};
    // r starts at the template row, 2. Each pass inserts a copy at r, which pushes the template to
    // r + 1, so the template always sits just below the copy being filled.
    int r = 2;
    for (const QString &price : prices) {
        // The first argument is the row to copy and the second the row to insert above, here the
        // template itself.
        t.copyRowAbove(r, r);
        for (int c = 1; c <= t.cellCount(r); ++c) {
            word::Range cellRange = t.cell(r, c);
            // The text comes from the template row, which is now at r + 1.
            cellRange.setText(t.cell(r + 1, c).text());
            cellRange.replaceAll(QStringLiteral("<DATUMS>"), QStringLiteral("01.02.2024"));
            cellRange.replaceAll(QStringLiteral("<TXT>"), QStringLiteral("Konsultācija"));
            cellRange.replaceAll(QStringLiteral("<CENA>"), price);
            // The brackets mark where the repeat region starts and ends in the template; each copy
            // drops them.
            cellRange.replaceAll(QStringLiteral("["), QString());
            cellRange.replaceAll(QStringLiteral("]"), QString());
        }
        ++r;
    }
    // After two passes r is 4, the template's current position. Deleting it leaves the title row,
    // two filled rows and the two total rows, which makes 5.
    t.deleteRow(r);
    ASSERT_EQ(t.rowCount(), 5);

    word::Document out = f.roundTrip(doc);
    const word::Table o = out.tables().at(0);
    ASSERT_EQ(o.rowCount(), 5);
    // The copied picture survives the round trip as \x01.
    EXPECT_EQ(o.cell(2, 1).text(), QStringLiteral("01.02.2024\x01\r\x07"));
    EXPECT_EQ(o.cell(2, 2).text(), QStringLiteral("Konsultācija\r\x07"));
    // Row 3 is the second copy, filled with the second price.
    EXPECT_EQ(o.cell(3, 3).text(), QStringLiteral("20.00\r\x07"));
    // The total row has moved from 3 to 4: two copies were added and the template was removed.
    EXPECT_EQ(o.cell(4, 1).text(), QStringLiteral("Kopā\r\x07"));

    // Deep copies keep their formatting and stay unique: one bookmark, distinct picture ids.
    const QString xml = f.documentXml();
    // The shading and italic markup appear once per copy, two in all, since the template row that
    // carried them is gone.
    EXPECT_EQ(xml.count(QStringLiteral("w:fill=\"EEEEEE\"")), 2);
    EXPECT_EQ(xml.count(QStringLiteral("<w:i/>")), 2);
    EXPECT_EQ(xml.count(QStringLiteral("w:name=\"rinda\"")), 0); // went with the template row
    QStringList ids;
    // Each inline picture has a wp:docPr element with an id. The two copied pictures must carry
    // two different ids.
    const QRegularExpression docPr(QStringLiteral("<wp:docPr[^>]*\\bid=\"(\\d+)\""));
    for (auto it = docPr.globalMatch(xml); it.hasNext();)
        ids.append(it.next().captured(1));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids.at(0), ids.at(1));
}

TEST(WordTable, DeletingTheLastRowDeletesTheTable)
{
    WordFixture f;
    word::Document doc = f.openBody(table({row({cell(textPara(QStringLiteral("[<A>]")))})}, 1)
                                    + textPara(QStringLiteral("after")));
    word::Table t = doc.tables().at(0);
    t.deleteRow(1);
    // The held Table reports zero rows instead of throwing once its table is gone.
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_TRUE(doc.tables().isEmpty());
    word::Document out = f.roundTrip(doc);
    // Only the paragraph after the table is left.
    EXPECT_EQ(texts(out.paragraphs()), QStringList{QStringLiteral("after\r")});
}

TEST(WordTable, ACopiedRowGivesItsCells)
{
    WordFixture f;
    word::Document doc = f.openBody(
            table({row({cell(textPara(QStringLiteral("a"))), cell(textPara(QStringLiteral("b")))}),
                   row({cell(textPara(QStringLiteral("c"))), cell(textPara(QStringLiteral("d")))})},
                  2));
    word::Table t = doc.tables().at(0);
    // Copies row 2 above row 1 and returns the new row's cells, which are now row 1. Changing
    // copy[1] changes only the copy.
    QList<word::Range> copy = t.copyRowAbove(2, 1);
    ASSERT_EQ(copy.size(), 2);
    copy[1].setText(QStringLiteral("x"));
    // The rows now read c,x / a,b / c,d.
    EXPECT_EQ(texts(t.cells(1)), QStringList({"c\r\x07", "x\r\x07"}));
    EXPECT_EQ(texts(t.cells(3)), QStringList({"c\r\x07", "d\r\x07"}));
    // The table has three rows, so row 4 does not exist.
    EXPECT_THROW(t.copyRowAbove(4, 1), word::DocumentError);

    // A held row stays itself while copies go in above it, and goes once.
    const word::TableRow held = t.row(3);
    t.copyRowAbove(held, t.row(1));
    t.copyRowAbove(held, held);
    EXPECT_EQ(texts(t.cells(5)), QStringList({"c\r\x07", "d\r\x07"}));
    // Deleting through the handle removes row 5. The handle then refers to no row, so deleting
    // again or using it as an insert target throws.
    t.deleteRow(held);
    EXPECT_EQ(t.rowCount(), 4);
    EXPECT_THROW(t.deleteRow(held), word::DocumentError);
    EXPECT_THROW(t.copyRowAbove(t.row(1), held), word::DocumentError);
}

TEST(WordText, ARangeThroughLaterParagraphs)
{
    WordFixture f;
    word::Document doc
            = f.openBody(textPara(QStringLiteral("one")) + textPara(QStringLiteral("two"))
                         + textPara(QStringLiteral("three"))
                         + table({row({cell(textPara(QStringLiteral("cell")))})}, 1)
                         + textPara(QStringLiteral("four")));
    const QList<word::Range> paras = doc.paragraphs();
    // through builds one range from the start of the first paragraph to the end of the last.
    word::Range span = paras.at(0).through(paras.at(2));
    EXPECT_EQ(span.text(), QStringLiteral("one\rtwo\rthree\r"));
    // Setting one paragraph's text over the span merges the three paragraphs into one.
    span.setText(QStringLiteral("joined\r"));
    EXPECT_EQ(texts(doc.paragraphs()), QStringList({"joined\r", "cell\r\x07", "four\r"}));
    const QList<word::Range> now = doc.paragraphs();
    // The span from "joined" to "four" would take in the table cell between them and throws. The
    // reversed span throws too.
    EXPECT_THROW(now.at(0).through(now.at(2)), word::DocumentError);
    EXPECT_THROW(now.at(2).through(now.at(0)), word::DocumentError);
}
