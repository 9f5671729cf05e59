/*
 * Runs LibreOffice headless as a child program to convert or print a document, always working on a
 * private copy under a fixed name in a temporary folder. convertWithOffice and printWithOffice
 * copy the input, strip links to outside the package from any ZIP package through
 * dropExternalLinks and withoutExternalLinks, then call runOffice. runOffice builds a throwaway
 * profile with macros disabled and ends the whole process group once g_timeoutMs passes. A
 * conversion result is moved onto its target through moveInto, and docxFromDoc keeps converted
 * .doc files in a cache keyed by path, size and modification time. Every failure is raised as
 * DocumentError.
 */
#include "platform/word/office.h"

#include "platform/endsignals.h"
#include "platform/process.h"
#include "platform/word/error.h"
#include "platform/xmllimits.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <signal.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace word {

namespace {

// Time limit in milliseconds for one LibreOffice run, read by runOffice and changed by
// setOfficeTimeoutMs; 120000 is two minutes, and the timeout message shows it as g_timeoutMs /
// 1000 whole seconds, so 1500 would read as 1 s.
int g_timeoutMs = 120000;

// A fresh profile that never runs macros (a legacy template may carry them).
const char ProfileSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
</oor:items>
)";

QString tail(const QByteArray &output)
{
    // Only the last 2000 bytes of the merged output are kept, which bounds the text attached to an
    // error however much LibreOffice printed.
    return QString::fromLocal8Bit(output.right(2000)).trimmed();
}

// External by its mode, or by a target that names a scheme ("http:", "file:") or another
// machine ("//host", "\\host"), which no part name does.
bool pointsOutside(const QXmlStreamAttributes &attributes)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QString target = attributes.value(QStringLiteral("Target")).toString().trimmed();
    // TargetMode is compared case-insensitively, and the target is trimmed first, so leading
    // spaces cannot hide a scheme or a "//" prefix.
    return attributes.value(QStringLiteral("TargetMode"))
                           .compare(QLatin1StringView("External"), Qt::CaseInsensitive)
                   == 0
           || scheme.match(target).hasMatch() || target.startsWith(QStringLiteral("//"))
           || target.startsWith(QStringLiteral("\\\\"));
}

// A relationship part without its links to anything outside the package but hyperlinks, which
// LibreOffice never follows on its own. Nothing when the part has none.
std::optional<QByteArray> withoutExternalLinks(const QByteArray &rels, const QString &name)
{
    QXmlStreamReader reader(rels);
    // With namespace processing off, qualified names and xmlns attributes pass through unchanged
    // to the writer, and "Relationship" is matched as written.
    reader.setNamespaceProcessing(false);
    platform::xml::LimitGuard limits;
    QByteArray out;
    QXmlStreamWriter writer(&out);
    bool dropped = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Each token is checked against the guard, and a breach throws with the part name before
        // anything more is written.
        if (const auto reason = limits.check(reader))
            throw DocumentError(QStringLiteral("%1: %2").arg(name, *reason));
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            // The output declaration is always version 1.0 in the writer's default encoding; only
            // the standalone flag is carried over.
            writer.writeStartDocument(QStringLiteral("1.0"), reader.isStandaloneDocument());
            break;
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            // Only a Relationship that points outside and whose Type does not end in "/hyperlink"
            // is dropped: an image with TargetMode "External" goes, while a web hyperlink stays.
            if (reader.qualifiedName() == QLatin1StringView("Relationship")
                && pointsOutside(attributes)
                && !attributes.value(QStringLiteral("Type"))
                            .endsWith(QLatin1StringView("/hyperlink"))) {
                dropped = true;
                // skipCurrentElement consumes the whole subtree up to its end element, so no
                // EndElement for the dropped element reaches the writer.
                reader.skipCurrentElement();
                limits.check(reader); // the skipped element's end
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : attributes)
                writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            // Each EndElement seen here closes an element that was written, because skipped
            // elements never get this far.
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            // Text is written through the writer, which escapes it again; comments and processing
            // instructions fall to the default branch and are not copied.
            writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::DTD:
            // A DTD is refused outright, so no entity it declares can be expanded.
            throw DocumentError(QStringLiteral("%1: DTD nav atļauts").arg(name));
        default:
            break;
        }
    }
    // A malformed part makes atEnd() true with an error set, which surfaces here after the loop.
    if (reader.hasError())
        throw DocumentError(platform::withSystemText(QStringLiteral("%1: XML kļūda").arg(name),
                                                     reader.errorString()));
    writer.writeEndDocument();
    // When nothing was dropped, the rewritten bytes are thrown away, so the caller leaves that
    // entry exactly as it was.
    if (!dropped)
        return std::nullopt;
    return out;
}

// LibreOffice fetches what a package links to outside it (an image on a web server, a file on
// another machine, which on Windows hands over the user's credentials): those links go from the
// copy it is given. Files that are no ZIP package (.doc, .rtf) are left as they are.
void dropExternalLinks(const QString &path)
{
    {
        QFile f(path);
        // Only a file starting with the ZIP local-header signature is treated as a package; a file
        // that cannot be opened or is shorter than four bytes returns without error and reaches
        // LibreOffice unchanged.
        if (!f.open(QIODevice::ReadOnly) || f.read(4) != QByteArray("PK\x03\x04", 4))
            return;
    }
    // The copy keeps the permissions of a read-only template.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    int error = 0;
    // Opened for writing without ZIP_CREATE; replacements are applied only when zip_close writes
    // the archive.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive)
        throw DocumentError(QStringLiteral("Nevar nolasīt %1").arg(path));
    // Discarding the archive before throwing writes none of the queued changes, so the copy on
    // disk stays as it was.
    const auto fail = [&](const QString &message) {
        zip_discard(archive);
        throw DocumentError(message);
    };
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<QByteArray> keep; // libzip reads the buffers only on close
    // zip_get_num_entries returns -1 on error; this clamps the reservation to zero, and the loop
    // then does not run.
    keep.reserve(size_t(std::max<zip_int64_t>(0, count)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            fail(QStringLiteral("Nevar nolasīt %1").arg(path));
        const QString name = QString::fromUtf8(st.name);
        // Only relationship parts, matched case-insensitively, can hold links to check; every
        // other entry is left untouched.
        if (!name.endsWith(QStringLiteral(".rels"), Qt::CaseInsensitive))
            continue;
        // The declared size is checked before the buffer is allocated, so an oversized part fails
        // without taking that memory.
        if (st.size > zip_uint64_t(platform::xml::MaxPartBytes))
            fail(QStringLiteral("%1: %2: %3")
                         .arg(path,
                              name,
                              platform::xml::tooLargeReason(platform::xml::MaxPartBytes)));
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // A failed zip_fopen_index counts as a read of -1 and ends in the same error as a short
        // read.
        const zip_int64_t got = file ? zip_fread(file, data.data(), st.size) : -1;
        if (file)
            zip_fclose(file);
        if (got < 0 || zip_uint64_t(got) != st.size)
            fail(QStringLiteral("%1: nevar nolasīt %2").arg(path, name));
        std::optional<QByteArray> cleaned;
        // A parse error is rethrown through fail so the archive is discarded before the exception
        // leaves this function.
        try {
            cleaned = withoutExternalLinks(data, name);
        } catch (const DocumentError &e) {
            fail(e.message());
        }
        if (!cleaned)
            continue;
        // The cleaned bytes are stored first so the buffer given to libzip stays alive until
        // zip_close; the reservation made above keeps push_back from reallocating.
        keep.push_back(*cleaned);
        zip_source_t *src = zip_source_buffer(
                archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        // libzip takes ownership of the source only when the replace succeeds, so it is freed here
        // on failure.
        if (!src || zip_file_replace(archive, zip_uint64_t(i), src, 0) < 0) {
            if (src)
                zip_source_free(src);
            fail(QStringLiteral("Nevar ierakstīt %1").arg(path));
        }
    }
    // Closing writes the rewritten archive; a failure discards it and throws.
    if (zip_close(archive) != 0)
        fail(QStringLiteral("Nevar ierakstīt %1").arg(path));
}

// Runs LibreOffice in its own process group, so that a run past the time limit is ended with
// every process it started.
void runOffice(const QStringList &args, const QString &workDir)
{
    // The program is looked up again on every run, so a LibreOffice installed or removed while
    // running is noticed.
    const QString program = officeProgram();
    if (program.isEmpty())
        throw DocumentError(QStringLiteral("Nav uzstādīts LibreOffice (soffice)"));
    // The profile folder is deleted when this function returns or throws, after the process has
    // ended or been killed.
    QTemporaryDir profile;
    if (!profile.isValid())
        throw DocumentError(QStringLiteral("Nevar izveidot pagaidu mapi"));
    // If this mkpath fails, the open of the settings file below fails and reports it.
    QDir().mkpath(profile.filePath(QStringLiteral("user")));
    QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(ProfileSettings) < 0)
        throw DocumentError(QStringLiteral("Nevar sagatavot LibreOffice profilu"));
    settings.close();

    // The profile path is given as a fully encoded file URL, so spaces and non-ASCII characters in
    // the temporary path are escaped.
    QStringList full{QStringLiteral("-env:UserInstallation=")
                             + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                     QStringLiteral("--headless"),
                     QStringLiteral("--invisible"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("--nodefault")};
    // Caller arguments follow the fixed options and go to the program as a list, never through a
    // shell.
    full += args;

    QProcess process;
    process.setProgram(program);
    process.setArguments(full);
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(platform::childEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child before exec; setpgid(0, 0) makes the child the leader of a
    // new group whose id is its pid, which lets kill(-pid) below reach it and every process it
    // starts.
    process.setChildProcessModifier([] {
        platform::releaseEndSignals();
        ::setpgid(0, 0);
    });
    process.start();
    // Starting has its own 30 s limit, separate from g_timeoutMs.
    if (!process.waitForStarted(30000))
        throw DocumentError(platform::withSystemText(QStringLiteral("Nevar palaist LibreOffice"),
                                                     process.errorString()));
    const qint64 pid = process.processId();
    // On timeout the whole group is killed first, then the direct child, which is then reaped for
    // up to 5 s before the error is raised.
    if (!process.waitForFinished(g_timeoutMs)) {
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        throw DocumentError(
                QStringLiteral("LibreOffice nepabeidza darbu %1 s laikā").arg(g_timeoutMs / 1000));
    }
    // A crash or a nonzero exit code is an error, reported with the exit code and the end of the
    // merged output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DocumentError(platform::withSystemText(
                QStringLiteral("LibreOffice beidza darbu ar kļūdu (kods %1)")
                        .arg(process.exitCode()),
                tail(process.readAll())));
}

// Replaces target by source only once source is complete.
void moveInto(const QString &source, const QString &target)
{
    // The staging file sits beside the target, for example "out.pdf.part" for "out.pdf", so the
    // rename stays on one file system; a leftover from an earlier run is removed because
    // QFile::copy does not overwrite.
    const QString staging = target + QStringLiteral(".part");
    QFile::remove(staging);
    if (!QFile::copy(source, staging))
        throw DocumentError(QStringLiteral("Nevar ierakstīt %1").arg(target));
    // QFile::rename does not replace an existing file, so the old target is removed first; between
    // these two steps the target is absent.
    QFile::remove(target);
    // On a failed rename the staging file is removed and the old target is already gone.
    if (!QFile::rename(staging, target)) {
        QFile::remove(staging);
        throw DocumentError(QStringLiteral("Nevar ierakstīt %1").arg(target));
    }
}

} // namespace

QString officeProgram()
{
    // "soffice" is searched on PATH before "libreoffice", and the first one found is used.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool officeAvailable()
{
    return !officeProgram().isEmpty();
}

int officeTimeoutMs()
{
    return g_timeoutMs;
}

void setOfficeTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

void convertWithOffice(const QString &input, const QString &output, const QString &filter)
{
    const QFileInfo in(input);
    // A missing input fails here, before any temporary folder is made.
    if (!in.isFile())
        throw DocumentError(QStringLiteral("Fails nav atrasts: %1").arg(input));
    QTemporaryDir work;
    if (!work.isValid())
        throw DocumentError(QStringLiteral("Nevar izveidot pagaidu mapi"));
    // A fixed name in a private folder: the user's file name never reaches the command line.
    const QString suffix = in.suffix().toLower();
    // Only the lowercased suffix survives, so "Report.DOCX" becomes "document.docx", from which
    // LibreOffice picks the input format.
    const QString copy = work.filePath(QStringLiteral("document.") + suffix);
    if (!QFile::copy(input, copy))
        throw DocumentError(QStringLiteral("Nevar nolasīt %1").arg(input));
    // Links are stripped from the copy only; the user's input file is never changed.
    dropExternalLinks(copy);
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    // LibreOffice names its result after the input, writing "document.<ext>" into outDir.
    runOffice({QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, copy},
              work.path());
    // The extension is the filter text before its first colon: "docx:MS Word 2007 XML" gives
    // "docx", and "pdf", having no colon, gives "pdf".
    const QString ext = filter.section(QLatin1Char(':'), 0, 0);
    const QString produced = QDir(outDir).filePath(QStringLiteral("document.") + ext);
    // LibreOffice can exit with code 0 and still write nothing, so the file itself is checked.
    if (!QFileInfo(produced).isFile())
        throw DocumentError(QStringLiteral("LibreOffice nevarēja pārveidot %1").arg(input));
    // The move happens while the work folder still exists; the folder and the produced file are
    // deleted on return.
    moveInto(produced, output);
}

QString docxFromDoc(const QString &docPath, const QString &cacheFolder)
{
    const QFileInfo info(docPath);
    if (!info.isFile())
        throw DocumentError(QStringLiteral("Fails nav atrasts: %1").arg(docPath));
    // An empty cacheFolder falls back to "converted-templates" inside the application's cache
    // location.
    const QString folder = cacheFolder.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                             + QStringLiteral("/converted-templates")
                                   : cacheFolder;
    if (!QDir().mkpath(folder))
        throw DocumentError(QStringLiteral("Nevar izveidot %1").arg(folder));
    // Any change of path, size or modification time yields a different key and so a new cache
    // file; older cache files stay.
    const QByteArray key
            = (info.absoluteFilePath() + QLatin1Char('\n') + QString::number(info.size())
               + QLatin1Char('\n') + QString::number(info.lastModified().toMSecsSinceEpoch()))
                      .toUtf8();
    // The name is the first 32 hex digits of the SHA-256 of the key, that is its first 16 bytes,
    // plus ".docx".
    const QString cached = QDir(folder).filePath(
            QString::fromLatin1(
                    QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
            + QStringLiteral(".docx"));
    // Only existence is checked; since convertWithOffice writes through moveInto, an interrupted
    // run leaves a ".part" file, never a half-written ".docx" under this name.
    if (!QFileInfo(cached).isFile())
        convertWithOffice(docPath, cached, QStringLiteral("docx:MS Word 2007 XML"));
    return cached;
}

void convertToPdf(const QString &documentPath, const QString &pdfPath)
{
    convertWithOffice(documentPath, pdfPath, QStringLiteral("pdf:writer_pdf_Export"));
}

void printWithOffice(const QString &documentPath, const QString &printer)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw DocumentError(QStringLiteral("Nevar izveidot pagaidu mapi"));
    const QString copy = work.filePath(QStringLiteral("document.")
                                       + QFileInfo(documentPath).suffix().toLower());
    if (!QFile::copy(documentPath, copy))
        throw DocumentError(QStringLiteral("Nevar nolasīt %1").arg(documentPath));
    dropExternalLinks(copy);
    // An empty printer sends "-p" for the default printer; otherwise "--pt" names the printer.
    if (printer.isEmpty())
        runOffice({QStringLiteral("-p"), copy}, work.path());
    else
        runOffice({QStringLiteral("--pt"), printer, copy}, work.path());
}

} // namespace word
