/*
 * Tests word::Document on .docx files built with DocxWriter and opened through WordFixture. It
 * checks headers and footers per section, appending another document together with its image,
 * hyperlink and style, saving only to new paths, showing the saved file through a replaceable
 * opener, refusals of non-Word files, and the macro-free output of a .dotm. roundTrip saves to
 * out.docx and reopens it, and unzipAll then lets the tests inspect the raw package parts.
 */
#include "platform/zip.h"
#include "tests/platform/word_fixture.h"
#include "tests/support/recordingdialogs.h"

#include <QFile>

using namespace testsupport;

// Paragraph and header texts end in "\r". The footer shared by both sections is listed only under
// section 1.
TEST(WordSections, EachHeaderAndFooterPartOnceInSectionOrder)
{
    WordFixture f;
    DocxWriter w;
    const QString h1 = w.addHeader(textPara(QStringLiteral("Galva 1 <NUMURS>")));
    const QString f1 = w.addFooter(textPara(QStringLiteral("Kājene 1")));
    const QString h2 = w.addHeader(textPara(QStringLiteral("Galva 2"))
                                   + textPara(QStringLiteral("<NUMURS>")));
    const QString first = w.addHeader(textPara(QStringLiteral("Pirmā lapa")));
    // Section 1 has its own header and footer; section 2 its own header, a first-page header,
    // and the footer of section 1 again.
    QString sect2 = sectionProperties(h2, f1);
    // The first-page header reference goes just before the footer reference, so section 2 lists h2
    // before the first-page header.
    sect2.insert(sect2.indexOf(QStringLiteral("<w:footerReference")),
                 QStringLiteral("<w:headerReference w:type=\"first\" r:id=\"%1\"/>").arg(first));
    w.setBody(para(run(QStringLiteral("one")), sectionProperties(h1, f1))
              + textPara(QStringLiteral("two")) + sect2);
    word::Document doc = f.open(w);
    const QList<word::Section> sections = doc.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(texts(sections.at(0).headers()), QStringList{QStringLiteral("Galva 1 <NUMURS>\r")});
    EXPECT_EQ(texts(sections.at(0).footers()), QStringList{QStringLiteral("Kājene 1\r")});
    EXPECT_EQ(texts(sections.at(1).headers()),
              (QStringList{QStringLiteral("Galva 2\r<NUMURS>\r"), QStringLiteral("Pirmā lapa\r")}));
    EXPECT_TRUE(sections.at(1).footers().isEmpty());
    EXPECT_EQ(texts(doc.paragraphs()),
              (QStringList{QStringLiteral("one\r"), QStringLiteral("two\r")}));

    for (const word::Section &s : sections) {
        // Each Range is taken by value, yet the replacements still reach the saved file, as the
        // checks after roundTrip require.
        for (word::Range r : s.headers())
            r.replaceAll(QStringLiteral("<NUMURS>"), QStringLiteral("R-17"));
    }
    word::Document out = f.roundTrip(doc);
    EXPECT_EQ(out.sections().at(0).headers().at(0).text(), QStringLiteral("Galva 1 R-17\r"));
    EXPECT_EQ(out.sections().at(1).headers().at(0).text(), QStringLiteral("Galva 2\rR-17\r"));
}

// In the texts, "\x01" marks an inline picture and "\r\x07" ends a table cell. The empty paragraph
// added by addParagraph separates the two bodies.
TEST(WordAppend, AnotherBodyArrivesWithItsPictureLinkAndStyle)
{
    WordFixture f;
    DocxWriter first;
    const QString logo = first.addImage(tinyPng());
    first.setBody(para(run(QStringLiteral("Rēķins")) + inlinePicture(logo, 1)));
    DocxWriter second;
    second.addStyles(QStringLiteral(
            "<w:style w:type=\"paragraph\" w:styleId=\"Pielikums\"><w:name w:val=\"Pielikums\"/>"
            "<w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"));
    // The extra zero byte makes the second image's content differ from the first, so the output
    // must keep two media parts.
    const QByteArray otherPng = tinyPng() + QByteArray("\0", 1); // a different file
    const QString image = second.addImage(otherPng);
    const QString link = second.addHyperlink(QStringLiteral("https://example.com/a?b=1&c=2"));
    second.setBody(para(run(QStringLiteral("Pielikums <A>")),
                        QStringLiteral("<w:pStyle w:val=\"Pielikums\"/>"))
                   + para(inlinePicture(image, 1)
                          + QStringLiteral("<w:hyperlink r:id=\"%1\">").arg(link)
                          + run(QStringLiteral("saite")) + QStringLiteral("</w:hyperlink>"))
                   + table({row({cell(textPara(QStringLiteral("c")))})}, 1) + textPara(QString()));
    word::Document doc = f.open(first);
    word::Document other = f.open(second, QStringLiteral("second.docx"));

    doc.addParagraph();
    doc.appendDocument(other);
    word::Document out = f.roundTrip(doc);
    EXPECT_EQ(texts(out.paragraphs()),
              (QStringList{QStringLiteral("Rēķins\x01\r"),
                           QStringLiteral("\r"),
                           QStringLiteral("Pielikums <A>\r"),
                           QStringLiteral("\x01saite\r"),
                           QStringLiteral("c\r\x07"),
                           QStringLiteral("\r")}));
    EXPECT_EQ(out.tables().size(), 1);

    const QMap<QString, QByteArray> parts = unzipAll(f.path(QStringLiteral("out.docx")));
    const QString rels
            = QString::fromUtf8(parts.value(QStringLiteral("word/_rels/document.xml.rels")));
    const QString xml = QString::fromUtf8(parts.value(QStringLiteral("word/document.xml")));
    int images = 0;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (it.key().startsWith(QStringLiteral("word/media/")))
            ++images;
    }
    EXPECT_EQ(images, 2);
    bool otherImageCarried = false;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        otherImageCarried = otherImageCarried || it.value() == otherPng;
    EXPECT_TRUE(otherImageCarried);
    // The '&' in the link target must be written as &amp; in the rels XML.
    EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"https://example.com/a?b=1&amp;c=2\"")));
    // every relationship id the body uses exists
    for (qsizetype at = xml.indexOf(QStringLiteral("r:")); at >= 0;
         at = xml.indexOf(QStringLiteral("r:"), at + 1)) {
        const qsizetype q = xml.indexOf(QLatin1Char('"'), at);
        // Only "r:" prefixes followed by '=' before the next quote are attributes. For
        // r:id="rId5", for example, the quoted rId5 must appear as Id="rId5" in the rels.
        if (xml.mid(at, q - at).contains(QLatin1Char('='))) {
            const QString id = xml.mid(q + 1, xml.indexOf(QLatin1Char('"'), q + 1) - q - 1);
            EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"%1\"").arg(id))) << id.toStdString();
        }
    }
    EXPECT_TRUE(QString::fromUtf8(parts.value(QStringLiteral("word/styles.xml")))
                        .contains(QStringLiteral("w:styleId=\"Pielikums\"")));
}

TEST(WordDocument, SavesOnlyToNewFilesAndShowsTheOutput)
{
    WordFixture f;
    word::Document doc = f.openBody(textPara(QStringLiteral("<A>")));
    const QByteArray original = unzipAll(f.path(QStringLiteral("template.docx")))
                                        .value(QStringLiteral("word/document.xml"));
    doc.paragraphs()[0].replaceAll(QStringLiteral("<A>"), QStringLiteral("B"));

    // Writing over the open template is refused, even when the path is spelled with "/./", and the
    // template's body stays unchanged.
    EXPECT_THROW(doc.save(f.path(QStringLiteral("template.docx"))), word::DocumentError);
    EXPECT_THROW(doc.save(f.dir.path() + QStringLiteral("/./template.docx")), word::DocumentError);
    EXPECT_EQ(unzipAll(f.path(QStringLiteral("template.docx")))
                      .value(QStringLiteral("word/document.xml")),
              original);
    // show() throws until the document has been saved.
    EXPECT_THROW(doc.show(), word::DocumentError); // nothing saved yet

    QStringList shown;
    word::Document::setOpener([&](const QString &path) {
        shown.append(path);
        return true;
    });
    doc.save(f.path(QStringLiteral("out.docx")));
    doc.show();
    EXPECT_EQ(shown, QStringList{f.path(QStringLiteral("out.docx"))});

    // No handler on the desktop: the document is there, and the user learns where, in Latvian.
    testsupport::RecordingDialogs dialogs;
    // An opener that returns false makes show() report the saved path in a dialog instead of
    // throwing. Resetting it to nullptr afterwards keeps later tests unaffected.
    word::Document::setOpener([](const QString &) { return false; });
    EXPECT_NO_THROW(doc.show());
    word::Document::setOpener(nullptr);
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Dokuments saglabāts failā:\n" + f.path(QStringLiteral("out.docx"))
                          + "\n\nŠajā datorā .docx failiem nav norādīta programma; atveriet "
                            "to ar teksta redaktoru, kas lasa Word dokumentus."});

    doc.close();
    EXPECT_FALSE(doc.isOpen());
    // After close(), reading the document throws, and the template on disk still holds "<A>".
    EXPECT_THROW(doc.paragraphs(), word::DocumentError);
    EXPECT_EQ(texts(word::Document::open(f.path(QStringLiteral("template.docx"))).paragraphs()),
              QStringList{QStringLiteral("<A>\r")});
}

// Only the damaged-file case appends the library's text as a second line. A missing file, and a
// ZIP without Word parts, give one line.
TEST(WordDocument, RefusesWhatIsNotAWordDocument)
{
    // The user reads the refusal: a Latvian line naming the file, the library's own text after it.
    WordFixture f;
    QFile junk(f.path(QStringLiteral("junk.docx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    junk.close();
    const QString plainZip = f.path(QStringLiteral("plain.docx"));
    platform::ZipSingleFile(plainZip, junk.fileName(), QStringLiteral("a.txt"));
    const QString missing = f.path(QStringLiteral("missing.docx"));
    const struct
    {
        QString path;
        QString firstLine;
        bool libraryText;
    } cases[] = {
            {junk.fileName(), "Nevar atvērt " + junk.fileName(), true},
            {missing, "Fails nav atrasts: " + missing, false},
            {plainZip, plainZip + " nav Word dokuments", false},
    };
    for (const auto &c : cases) {
        QString message;
        try {
            word::Document::open(c.path);
        } catch (const word::DocumentError &e) {
            message = e.message();
        }
        EXPECT_EQ(message.section(u'\n', 0, 0), c.firstLine) << message.toStdString();
        EXPECT_EQ(message.count(u'\n'), c.libraryText ? 1 : 0) << message.toStdString();
    }
}

// The .dotm's VBA part, its relationship and the macro-enabled content type must all be absent
// from out.docx.
TEST(WordDocument, OutputOfAMacroTemplateIsAPlainDocumentWithoutMacros)
{
    WordFixture f;
    DocxWriter w;
    w.setMacroTemplate(true);
    w.setBody(textPara(QStringLiteral("<A>")));
    word::Document doc = f.open(w, QStringLiteral("template.dotm"));
    f.roundTrip(doc);
    const QMap<QString, QByteArray> parts = unzipAll(f.path(QStringLiteral("out.docx")));
    EXPECT_FALSE(parts.contains(QStringLiteral("word/vbaProject.bin")));
    EXPECT_FALSE(
            parts.value(QStringLiteral("word/_rels/document.xml.rels")).contains("vbaProject"));
    const QByteArray types = parts.value(QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains("wordprocessingml.document.main+xml")) << types.toStdString();
    EXPECT_FALSE(types.contains("macroEnabled")) << types.toStdString();
}
