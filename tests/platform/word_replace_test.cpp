/*
 * Checks Range::replaceAll on single paragraphs. It covers where markers are found (across runs,
 * hyperlinks, content controls, tracked insertions and field results) and how matching behaves
 * (case-insensitive, literal, every occurrence). It also covers which formatting inserted text
 * takes, how line feeds and paragraph marks are handled, and that replacements are never
 * rescanned. Each table case checks the returned count and the text in memory and again after a
 * save and reopen.
 */
#include "tests/platform/word_fixture.h"

using namespace testsupport;

namespace {

// Run properties that make a run bold, used to split a marker across runs whose formatting
// differs.
const QString Bold = QStringLiteral("<w:b/>");

// The test appends an after paragraph to each case's body to show that nothing spills past the
// edited paragraph.
struct ReplaceCase
{
    const char *name;
    QString body; // one paragraph
    QString find;
    QString replacement;
    int count;
    QString expected; // the paragraph's text afterwards
};

} // namespace

TEST(WordReplace, FindsMarkersWhereverWordShowsThem)
{
    // A complete field whose instruction holds an escaped copy of the marker and whose result,
    // between separate and end, holds the real one. Only the result may be matched.
    const QString fieldBegin
            = QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                             "<w:r><w:instrText> MERGEFIELD &lt;X&gt; </w:instrText></w:r>"
                             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
    const QString fieldEnd = QStringLiteral("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    // Text uses the characters Word shows: \r ends each paragraph, \t is a tab, \x0b a line break
    // and \x01 a picture, so find strings are written with them.
    const QList<ReplaceCase> cases{
            {"split over runs",
             para(run(QStringLiteral("a <KL")) + run(QStringLiteral("IE"), Bold)
                  + run(QStringLiteral("NTS> b"))),
             QStringLiteral("<KLIENTS>"),
             QStringLiteral("Ozols"),
             1,
             QStringLiteral("a Ozols b\r")},
            {"case-insensitive, every occurrence",
             para(run(QStringLiteral("<x> and <X>"))),
             QStringLiteral("<X>"),
             QStringLiteral("1"),
             2,
             QStringLiteral("1 and 1\r")},
            {"literal, no wildcards",
             para(run(QStringLiteral("a*c abc ^p"))),
             QStringLiteral("a*c"),
             QStringLiteral("^p"),
             1,
             QStringLiteral("^p abc ^p\r")},
            {"in a hyperlink",
             para(run(QStringLiteral("<A")) + QStringLiteral("<w:hyperlink w:anchor=\"x\">")
                  + run(QStringLiteral("B>")) + QStringLiteral("</w:hyperlink>")),
             QStringLiteral("<AB>"),
             QStringLiteral("v"),
             1,
             QStringLiteral("v\r")},
            {"in a content control",
             para(QStringLiteral("<w:sdt><w:sdtPr><w:id w:val=\"3\"/></w:sdtPr><w:sdtContent>")
                  + run(QStringLiteral("<A")) + QStringLiteral("</w:sdtContent></w:sdt>")
                  + run(QStringLiteral("B>"))),
             QStringLiteral("<AB>"),
             QStringLiteral("v"),
             1,
             QStringLiteral("v\r")},
            {"in a tracked insertion, deleted text skipped",
             para(run(QStringLiteral("<A"))
                  + QStringLiteral("<w:del w:id=\"1\" "
                                   "w:author=\"x\"><w:r><w:delText>zz</w:delText></w:r></w:del>"
                                   "<w:ins w:id=\"2\" w:author=\"x\">")
                  + run(QStringLiteral("B>")) + QStringLiteral("</w:ins>")),
             QStringLiteral("<AB>"),
             QStringLiteral("v"),
             1,
             QStringLiteral("v\r")},
            {"in a field result, not its instruction",
             para(fieldBegin + run(QStringLiteral("<X>")) + fieldEnd),
             QStringLiteral("<X>"),
             QStringLiteral("v"),
             1,
             QStringLiteral("v\r")},
            {"tab and line break are characters",
             para(QStringLiteral("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>")),
             QStringLiteral("a\tb"),
             QStringLiteral("x\ty\x0bz"),
             1,
             QStringLiteral("x\ty\x0bz\r")},
            {"a picture inside the marker goes with it",
             para(run(QStringLiteral("<A")) + inlinePicture(QStringLiteral("rIdX"), 4)
                  + run(QStringLiteral("B>"))),
             QStringLiteral("<A\x01") + QStringLiteral("B>"),
             QStringLiteral("v"),
             1,
             QStringLiteral("v\r")},
            {"the paragraph's own mark is not found",
             para(run(QStringLiteral("ab"))),
             QStringLiteral("b\r"),
             QStringLiteral("x"),
             0,
             QStringLiteral("ab\r")},
            {"empty replacement removes",
             para(run(QStringLiteral("GROUP<K>rest"))),
             QStringLiteral("group<k>"),
             QString(),
             1,
             QStringLiteral("rest\r")},
    };
    for (const ReplaceCase &c : cases) {
        // A fresh fixture per case gives each case its own directory and out.docx.
        WordFixture f;
        word::Document doc = f.openBody(c.body + textPara(QStringLiteral("after")));
        word::Range r = doc.paragraphs().at(0);
        // A count of 0 in the paragraph-mark case shows that the final \r lies outside the
        // searchable text.
        EXPECT_EQ(r.replaceAll(c.find, c.replacement), c.count) << c.name;
        EXPECT_EQ(r.text(), c.expected) << c.name;
        word::Document out = f.roundTrip(doc);
        // After reopening, the edited paragraph must read as expected and the after paragraph must
        // be untouched.
        EXPECT_EQ(texts(out.paragraphs()), (QStringList{c.expected, QStringLiteral("after\r")}))
                << c.name;
    }
}

TEST(WordReplace, InsertedTextTakesTheFirstReplacedCharactersFormatting)
{
    WordFixture f;
    // The marker begins in a bold red run and ends in an italic one. The value is expected in a
    // run carrying exactly the first run's properties.
    word::Document doc = f.openBody(para(
            run(QStringLiteral("x "))
            + run(QStringLiteral("<SU"), QStringLiteral("<w:b/><w:color w:val=\"FF0000\"/>"))
            + run(QStringLiteral("MA>"), QStringLiteral("<w:i/>")) + run(QStringLiteral(" EUR"))));
    doc.paragraphs()[0].replaceAll(QStringLiteral("<SUMA>"), QStringLiteral("12.50"));
    f.roundTrip(doc);
    const QString xml = f.documentXml();
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr>"
                                            "<w:t xml:space=\"preserve\">12.50</w:t>")))
            << xml.toStdString();
    // No part of the marker held by the italic run remains.
    EXPECT_FALSE(xml.contains(QStringLiteral("MA>")));
}

TEST(WordReplace, LineFeedsAndParagraphMarks)
{
    WordFixture f;
    // The first paragraph is right-aligned, and the table's single cell holds two paragraphs, [a
    // and b].
    word::Document doc = f.openBody(
            para(run(QStringLiteral("Adrese: <ADR> beigas")),
                 QStringLiteral("<w:jc w:val=\"right\"/>"))
            + table({row({cell(textPara(QStringLiteral("[a")) + textPara(QStringLiteral("b]")))})},
                    1)
            + textPara(QString()));
    // a multi-line value becomes paragraphs, each with the paragraph's properties
    word::Range p = doc.paragraphs().at(0);
    // Both \r\n and \n become one paragraph mark each; \r\n counts once, not twice.
    p.replaceAll(QStringLiteral("<ADR>"), QStringLiteral("Iela 1\r\nRīga\nLV-1001"));
    EXPECT_EQ(p.text(), QStringLiteral("Adrese: Iela 1\rRīga\rLV-1001 beigas\r"));
    // removing paragraph marks joins a cell's paragraphs; the end-of-cell mark stays
    word::Range c = doc.tables().at(0).cell(1, 1);
    // Only one \r is found, because the cell's last mark, followed by \x07, is never matched, so
    // the two paragraphs join.
    EXPECT_EQ(c.replaceAll(QStringLiteral("\r"), QString()), 1);
    EXPECT_EQ(c.replaceAll(QStringLiteral("["), QString()), 1);
    EXPECT_EQ(c.text(), QStringLiteral("ab]\r\x07"));
    word::Document out = f.roundTrip(doc);
    EXPECT_EQ(texts(out.paragraphs()),
              (QStringList{QStringLiteral("Adrese: Iela 1\r"),
                           QStringLiteral("Rīga\r"),
                           QStringLiteral("LV-1001 beigas\r"),
                           QStringLiteral("ab]\r\x07"),
                           QStringLiteral("\r")}));
    // The split yields three paragraphs, each carrying the original right alignment.
    EXPECT_EQ(f.documentXml().count(QStringLiteral("<w:jc w:val=\"right\"/>")), 3);
}

TEST(WordReplace, LongValuesArriveWhole)
{
    WordFixture f;
    word::Document doc = f.openBody(textPara(QStringLiteral("[<T>]")));
    // A 463-character value (450 + 3 + 10) that contains the marker itself.
    const QString value = QString(450, QLatin1Char('x')) + QStringLiteral("<T>")
                          + QString(10, QLatin1Char('y'));
    word::Range r = doc.paragraphs().at(0);
    // the replacement holds the marker itself: replaced once, never rescanned
    EXPECT_EQ(r.replaceAll(QStringLiteral("<T>"), value), 1);
    // The marker inside the value survives verbatim between the brackets.
    EXPECT_EQ(r.text(), QStringLiteral("[") + value + QStringLiteral("]\r"));
}
