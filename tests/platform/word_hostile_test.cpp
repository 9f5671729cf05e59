/*
 * Feeds the word layer hostile input and checks that each case is refused or neutralised. The
 * cases are nesting far past the depth bound, parts that inflate past the node or size limits,
 * external relationships and secret environment variables that could reach the converter, drawing
 * ids at INT_MAX, and a package with two entries of one name. Refusals are read through refusal(),
 * which turns a thrown word::DocumentError into its message. An open that does not throw gives an
 * empty string and so fails the contains() checks. The memory test runs inside a death-test child
 * so that its address-space limit stays out of the rest of the run.
 */
#include "platform/word/office.h"
#include "tests/platform/word_fixture.h"
#include "tests/support/scopedenvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <climits>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Wraps inner in depth copies of open followed by depth copies of close; depth 2 gives open open
// inner close close. Callers pass matching pairs so the XML stays well formed.
QString nested(const QString &open, const QString &close, int depth, const QString &inner)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

// Only word::DocumentError is caught; any other exception propagates and fails the test.
QString refusal(const std::function<void()> &open)
{
    try {
        open();
    } catch (const word::DocumentError &e) {
        return e.message();
    }
    return QString();
}

// In the death test's child: exits 0 when both files are refused with their reasons in time.
[[noreturn]] void openUnderMemoryLimit(const QString &nodes, const QString &big)
{
    // The soft and hard limits are both 2 << 30 bytes, and with the hard limit equal the child
    // cannot raise the soft limit again.
    const rlimit limit{2ull << 30, 2ull << 30};
    setrlimit(RLIMIT_AS, &limit);
    QElapsedTimer timer;
    timer.start();
    // Each open is expected to throw; a file that opened would leave an empty message and fail the
    // check below.
    const QString a = refusal([&] { word::Document::open(nodes); });
    const QString b = refusal([&] { word::Document::open(big); });
    // Both specific reasons must appear, and both refusals together must finish within 20 seconds,
    // timed from before the first open.
    const bool ok = a.contains(QStringLiteral("pārāk daudz elementu"))
                    && b.contains(QStringLiteral("lielāka par 32 MB")) && timer.elapsed() < 20000;
    if (!ok)
        fprintf(stderr, "refusals: [%s] [%s]\n", qPrintable(a), qPrintable(b));
    // _exit skips destructors and atexit handlers, so the child ends with exactly this status,
    // which EXPECT_EXIT in the parent compares with 0.
    _exit(ok ? 0 : 1);
}

} // namespace

TEST(WordHostile, NestingBeyondTheBoundIsRefusedBeforeTheTreeIsBuilt)
{
    struct Shape
    {
        const char *name;
        QString open;
        QString close;
    };
    // The shapes include an element of an unknown namespace, so the depth bound has to hold
    // whatever the element kind.
    const Shape shapes[] = {
            {"customXml", "<w:customXml w:element=\"x\">", "</w:customXml>"},
            {"hyperlink", "<w:hyperlink w:anchor=\"a\">", "</w:hyperlink>"},
            {"sdt", "<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>"},
            {"table", "<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>"},
            {"unknown", "<x:y xmlns:x=\"urn:x\">", "</x:y>"},
    };
    WordFixture f;
    for (const Shape &s : shapes) {
        QElapsedTimer timer;
        timer.start();
        // 10000 levels is far past the 256 named in the expected message, and the 5 second limit
        // bounds how long the refusal may take.
        const QString message = refusal(
                [&] { f.openBody(nested(s.open, s.close, 10000, textPara(QStringLiteral("x")))); });
        EXPECT_TRUE(message.contains(QStringLiteral("dziļāk par 256 līmeņiem")))
                << s.name << ": " << message.toStdString();
        EXPECT_LT(timer.elapsed(), 5000) << s.name;
    }

    DocxWriter deepHeader;
    const QString header = deepHeader.addHeader(nested(QStringLiteral("<w:sdt><w:sdtContent>"),
                                                       QStringLiteral("</w:sdtContent></w:sdt>"),
                                                       3000,
                                                       textPara(QStringLiteral("h"))));
    // The header is reachable only through the section properties that carry its id.
    deepHeader.setBody(textPara(QStringLiteral("b")) + sectionProperties(header, QString()));
    // The bound also applies to header parts: a header 3000 levels deep is refused, and the
    // message names the part under word/header.
    EXPECT_TRUE(refusal([&] { f.open(deepHeader); }).contains(QStringLiteral("word/header")));

    // Nesting within the bound is read, written and read again.
    word::Document doc = f.openBody(nested(QStringLiteral("<w:customXml w:element=\"x\">"),
                                           QStringLiteral("</w:customXml>"),
                                           200,
                                           textPara(QStringLiteral("<A>"))));
    // The marker sits inside 200 levels of customXml, under the bound, so replaceAll has to reach
    // through them. After the round trip the single paragraph reads B with its mark.
    doc.paragraphs()[0].replaceAll(QStringLiteral("<A>"), QStringLiteral("B"));
    EXPECT_EQ(texts(f.roundTrip(doc).paragraphs()), QStringList{QStringLiteral("B\r")});
}

// Parts that inflate to millions of nodes are refused before their tree takes the memory:
// opened under a 2 GB address-space limit, in a child process.
TEST(WordHostile, InflatingPartsAreRefusedUnderAMemoryLimit)
{
    WordFixture f;
    const QString emptyParagraphs = QStringLiteral("<w:p/>");
    DocxWriter manyNodes; // 3,000,000 paragraphs in 18 MB: within the part size, too many nodes
    manyNodes.setBody(emptyParagraphs.repeated(3'000'000));
    manyNodes.write(f.path(QStringLiteral("nodes.docx")));
    DocxWriter bigPart; // 40 MiB of paragraphs: beyond the part size
    // Each <w:p/> is six characters, so 40 * 1024 * 1024 / 6 of them make about 40 MiB of XML,
    // above the 32 MB named in the refusal.
    bigPart.setBody(emptyParagraphs.repeated(40 * 1024 * 1024 / 6));
    bigPart.write(f.path(QStringLiteral("big.docx")));
    // The file on disk must stay under 1 MiB, so the size refusal has to be judged on the inflated
    // part, not on the file.
    EXPECT_LT(QFileInfo(f.path(QStringLiteral("big.docx"))).size(), 1024 * 1024);

    const QString nodes = f.path(QStringLiteral("nodes.docx"));
    const QString big = f.path(QStringLiteral("big.docx"));
    // The empty pattern accepts any stderr output, so only exit code 0 passes. The address-space
    // limit is set inside the child and never touches this process.
    EXPECT_EXIT(openUnderMemoryLimit(nodes, big), ::testing::ExitedWithCode(0), "");
}

TEST(WordHostile, ExternalLinksAndTheDatabasePasswordNeverReachLibreOffice)
{
    WordFixture f;
    // A stand-in for LibreOffice that keeps what it is given.
    const QString bin = f.path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile script(bin + QStringLiteral("/soffice"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script copies its last argument, the file it is asked to convert, into SEEN_DIR and
    // records the three secret variables. ${VAR-unset} writes unset only when a variable is
    // absent, not when it is empty. The script then exits with status 3 so that the conversion
    // fails.
    script.write("#!/bin/sh\n"
                 "for last; do :; done\n"
                 "cp \"$last\" \"$SEEN_DIR/seen.docx\"\n"
                 "printf '%s|%s|%s' \"${CORVANTIS_DB_PASSWORD-unset}\" \"${ISC_PASSWORD-unset}\" "
                 "\"${ISC_USER-unset}\" > \"$SEEN_DIR/password.txt\"\n"
                 "exit 3\n");
    script.close();
    // Execute permission lets the PATH lookup run the script as soffice.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    DocxWriter w;
    // Three external image targets in different forms (a network URL, a file URL and a backslash
    // path, the last added with false), one external hyperlink and one embedded image. Only the
    // hyperlink and the embedded image are expected to reach the converter.
    const QString beacon = w.addExternal(QStringLiteral("image"),
                                         QStringLiteral("http://127.0.0.1:9/beacon.png"));
    const QString share
            = w.addExternal(QStringLiteral("image"), QStringLiteral("file://server/share/x.png"));
    const QString unmarked = w.addExternal(
            QStringLiteral("image"), QStringLiteral("\\\\server\\share\\y.png"), false);
    const QString link = w.addHyperlink(QStringLiteral("https://example.com/"));
    const QString own = w.addImage(tinyPng());
    w.setBody(para(inlinePicture(beacon, 1) + inlinePicture(share, 2) + inlinePicture(own, 3)
                   + inlinePicture(unmarked, 4)
                   + QStringLiteral("<w:hyperlink r:id=\"%1\">").arg(link)
                   + run(QStringLiteral("saite")) + QStringLiteral("</w:hyperlink>")));
    const QString docx = f.path(QStringLiteral("template.docx"));
    w.write(docx);
    // A read-only template means any removal of targets must happen on a copy, not by rewriting
    // the template in place.
    QFile::setPermissions(docx, QFile::ReadOwner); // a read-only template
    const QByteArray original
            = unzipAll(docx).value(QStringLiteral("word/_rels/document.xml.rels"));

    QString message;
    {
        // The block confines environment to the conversion call.
        testsupport::ScopedEnvironment environment;
        for (const char *secret : {"CORVANTIS_DB_PASSWORD", "ISC_PASSWORD", "ISC_USER"})
            environment.set(secret, "secret");
        // Prepending bin makes the script the first soffice found on PATH.
        environment.set("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        environment.set("SEEN_DIR", QFile::encodeName(f.dir.path()));
        // The conversion is expected to throw, with the script's exit status 3 in the message.
        message = refusal([&] { word::convertToPdf(docx, f.path(QStringLiteral("out.pdf"))); });
    }

    EXPECT_TRUE(message.contains(QStringLiteral("(kods 3)"))) << message.toStdString();
    QFile password(f.path(QStringLiteral("password.txt")));
    ASSERT_TRUE(password.open(QIODevice::ReadOnly));
    // All three read unset, so the converter's process must get an environment without these
    // variables at all, not merely with empty values.
    EXPECT_EQ(password.readAll(), QByteArray("unset|unset|unset"));
    const QMap<QString, QByteArray> seen = unzipAll(f.path(QStringLiteral("seen.docx")));
    const QByteArray rels = seen.value(QStringLiteral("word/_rels/document.xml.rels"));
    // The copy handed to the converter must have lost every external image target while keeping
    // the hyperlink and the embedded image's relationship id.
    EXPECT_FALSE(rels.contains("127.0.0.1")) << rels.toStdString();
    EXPECT_FALSE(rels.contains("server/share")) << rels.toStdString();
    EXPECT_FALSE(rels.contains("share\\y.png")) << rels.toStdString();
    EXPECT_TRUE(rels.contains("https://example.com/")) << rels.toStdString();
    EXPECT_TRUE(rels.contains("Id=\"" + own.toUtf8() + "\"")) << rels.toStdString();
    // The main part passes through byte for byte; only the relationships differ.
    EXPECT_EQ(seen.value(QStringLiteral("word/document.xml")),
              unzipAll(docx).value(QStringLiteral("word/document.xml")));
    // The template's relationships are compared with the bytes read before the conversion.
    EXPECT_EQ(unzipAll(docx).value(QStringLiteral("word/_rels/document.xml.rels")), original)
            << "the template itself is untouched";
}

TEST(WordHostile, IdsAtTheTopOfTheRangeAndRepeatedEntries)
{
    WordFixture f;
    DocxWriter first;
    const QString logo = first.addImage(tinyPng());
    // The first template uses an id of INT_MAX, so appending a second with ids 1 and 2 must
    // neither overflow nor collide.
    first.setBody(para(inlinePicture(logo, INT_MAX)));
    DocxWriter second;
    const QString image = second.addImage(tinyPng());
    second.setBody(para(inlinePicture(image, 1)) + para(inlinePicture(image, 2)));
    word::Document doc = f.open(first);
    doc.appendDocument(f.open(second, QStringLiteral("second.docx")));
    f.roundTrip(doc);
    QSet<qint64> ids;
    // The pattern allows a leading minus, so a wrapped negative id would be captured and caught by
    // EXPECT_GT.
    static const QRegularExpression docPr(QStringLiteral("<wp:docPr [^>]*\\bid=\"(-?\\d+)\""));
    for (auto it = docPr.globalMatch(f.documentXml()); it.hasNext();) {
        const qint64 id = it.next().captured(1).toLongLong();
        EXPECT_GT(id, 0);
        EXPECT_FALSE(ids.contains(id)) << id;
        ids.insert(id);
    }
    // Three pictures in all, so three distinct positive ids.
    EXPECT_EQ(ids.size(), 3);

    // Two entries of one name: the second image's name made the same as the first's.
    DocxWriter twice;
    const QString a = twice.addImage(tinyPng());
    // The extra zero byte gives the two images different contents.
    const QString b = twice.addImage(tinyPng() + QByteArray("\0", 1));
    twice.setBody(para(inlinePicture(a, 1) + inlinePicture(b, 2)));
    const QString path = f.path(QStringLiteral("twice.docx"));
    twice.write(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The name is recorded twice in a zip, and replacing it in both places leaves two entries
    // called image10.png. The new name has the same length, so every offset in the archive stays
    // valid.
    ASSERT_EQ(bytes.count("media/image11.png"), 2) << "local header and central directory";
    bytes.replace("media/image11.png", "media/image10.png");
    file.seek(0);
    file.write(bytes);
    file.close();
    // Opening must refuse the package, naming the repeated part.
    EXPECT_TRUE(refusal([&] {
                    word::Document::open(path);
                }).contains(QStringLiteral("daļa word/media/image10.png atkārtojas")));
}
