// libFuzzer target for the .docx reader: open, walk, replace, append and save.
// The first byte chooses the input's shape: even, the rest is word/document.xml put into a
// small package of its own (so mutations reach the XML, not the compression); odd, the rest
// is a whole .docx file.
#include "platform/word/document.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <zip.h>

#include <cstddef>
#include <cstdint>

namespace {

// Content types for the generated package: defaults for .rels and .xml parts, plus an override
// that marks /word/document.xml as the main document part.
const char ContentTypes[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
          "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
          "PartName=\"/word/document.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
// The package relationship that names word/document.xml as the office document, which is how a
// reader finds the part under test.
const char PackageRels[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
// One image relationship, rId9, with TargetMode External, so an r:id of rId9 in the fuzzed XML
// resolves to a target outside the package instead of to a part.
const char DocumentRels[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId9\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
          "Target=\"http://127.0.0.1:9/x.png\" TargetMode=\"External\"/></Relationships>";

// Writes a four-part package at path, with documentXml as word/document.xml. Any libzip failure
// returns false, and the caller then skips the input.
bool writePackage(const QString &path, const QByteArray &documentXml)
{
    int error = 0;
    // ZIP_TRUNCATE replaces the previous run's in.docx instead of adding to it.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    const std::pair<const char *, QByteArray> entries[] = {
            {"[Content_Types].xml", QByteArray(ContentTypes)},
            {"_rels/.rels", QByteArray(PackageRels)},
            {"word/_rels/document.xml.rels", QByteArray(DocumentRels)},
            {"word/document.xml", documentXml},
    };
    for (const auto &[name, data] : entries) {
        // With freep 0, libzip neither copies nor frees these bytes and reads them only at
        // zip_close. The QByteArrays in entries stay alive until after that call.
        zip_source_t *src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
            // A source that zip_file_add did not take still belongs to this code. zip_discard
            // closes the archive without writing it.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // Compression is set per entry, after it is added, through the index that zip_name_locate
        // finds for its name.
        zip_set_file_compression(z, zip_uint64_t(zip_name_locate(z, name, 0)), ZIP_CM_STORE, 0);
    }
    // The archive reaches the disk only here, so a failed close means there is no input to fuzz.
    return zip_close(z) == 0;
}

// Runs every reader path on one input: each paragraph's text and a replacement whose text holds a
// non-Latin-1 character and a newline, every table cell, every section header, then an append, a
// save and a reread of the saved file. A word::DocumentError from any step ends the run.
void exercise(const QString &path, const QString &out)
{
    word::Document doc = word::Document::open(path);
    for (word::Range &p : doc.paragraphs()) {
        (void)p.text();
        p.replaceAll(QStringLiteral("<A>"), QStringLiteral("Ā\nB"));
    }
    for (word::Table &t : doc.tables()) {
        // Rows and cells count from 1, and the cell count is asked for each row, so rows of uneven
        // length are walked too.
        for (int r = 1; r <= t.rowCount(); ++r)
            for (int c = 1; c <= t.cellCount(r); ++c)
                (void)t.cell(r, c).text();
    }
    for (const word::Section &s : doc.sections())
        for (const word::Range &h : s.headers())
            (void)h.text();
    // A second, separate open of the same file is appended, rather than doc to itself.
    word::Document other = word::Document::open(path);
    doc.appendDocument(other);
    // The saved file is opened again, so the reader also parses what save wrote.
    doc.save(out);
    (void)word::Document::open(out).paragraphs();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no shape byte. Inputs over 1 MiB are skipped.
    if (size < 1 || size > 1024 * 1024)
        return 0;
    // Built once per process. The pid in the name keeps parallel fuzzing processes out of each
    // other's files.
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/corvantis-fuzz-docx-")
                          + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    const QString path = folder + QStringLiteral("/in.docx");
    const QString out = folder + QStringLiteral("/out.docx");
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        if (!writePackage(path, rest))
            return 0;
    } else {
        // Word 97-2003 and RTF files go to LibreOffice, which is not ours to fuzz.
        if (rest.startsWith("\xD0\xCF\x11\xE0") || rest.startsWith("{\\rtf"))
            return 0;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(rest) != rest.size())
            return 0;
    }
    try {
        exercise(path, out);
    } catch (const word::DocumentError &) {
        // A refusal is the right answer to a bad file.
    }
    return 0;
}
