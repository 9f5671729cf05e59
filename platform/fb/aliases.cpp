#include "platform/fb/aliases.h"

#include "platform/fb/api.h"
#include "platform/fb/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fb {

namespace {

// How deep includes may nest, as the engine allows.
constexpr int includeLimit = 64;
// databases.conf with all it includes, read before every open: an office's list is a few
// kilobytes, so a larger one is a broken or hostile file and is not read at all.
constexpr qsizetype readLimit = 1024 * 1024;
// A value with its macros expanded: a path, never as long as this.
constexpr qsizetype valueLimit = 64 * 1024;

// databases.conf read otherwise than the engine would read it: the engine refuses every local
// name then, and which file a name stands for cannot be told.
struct Unreadable
{
    QString why;
};

QString quoted(const QByteArray &text)
{
    return u'"' + QFile::decodeName(text) + u'"';
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash);
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray trimmedOf(const QByteArray &text, const char *blanks)
{
    const QByteArray set(blanks);
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && set.contains(text[from]))
        ++from;
    while (to > from && set.contains(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

bool hasWildcards(const QByteArray &text)
{
    return text.contains('*') || text.contains('?');
}

// One line of a configuration file as the engine splits it: "name = value", a value in quotes
// (where # is no comment), "{" opening the block of the line's alias or of the one before it,
// "}" closing it, "{{" and "}}" standing for the brace itself.
struct Line
{
    enum class Kind { Regular, Include, BlockStart, BlockEnd, Bad };
    Kind kind = Kind::Regular;
    QByteArray name;
    QByteArray value;
};

struct Parameter
{
    QByteArray name;
    QByteArray value;
    bool block = false;
};

class ConfReader
{
public:
    explicit ConfReader(const EngineNaming &naming)
        : m_naming(naming)
    {}

    // Each alias and the file it names (with '/' for '\', as the engine writes both).
    QHash<QByteArray, QByteArray> aliases()
    {
        const QByteArray conf = QFile::encodeName(m_naming.databasesConf);
        m_files.insert(conf);
        readFile(conf, 0);
        return listed();
    }

private:
    using FileId = QPair<quint64, quint64>; // device and inode
    std::optional<QByteArray> contents(const QByteArray &fileName, FileId &id);
    bool readFile(const QByteArray &fileName, int depth);
    void include(const QByteArray &fileName, const QByteArray &what, int depth);
    bool
    includeMatches(const QByteArray &prefix, const QList<QByteArray> &parts, int at, int depth);
    Line parse(const QByteArray &text, const QByteArray &fileName) const;
    bool expand(QByteArray &value, const QByteArray &fileName) const;
    std::optional<QByteArray> macro(const QByteArray &name, const QByteArray &fileName) const;
    QHash<QByteArray, QByteArray> listed() const;

    const EngineNaming &m_naming;
    std::vector<Parameter> m_parameters;
    QSet<QByteArray> m_files;
    QSet<FileId> m_reading; // the files being read, each including the next
    qsizetype m_read = 0;
};

// A file's text, or nothing for a file that does not open. Only a regular file is read, and
// only within the limit: a device, a FIFO or an endless file would hang or exhaust the desk.
std::optional<QByteArray> ConfReader::contents(const QByteArray &fileName, FileId &id)
{
#ifdef Q_OS_LINUX
    // Without blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(fileName.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt; // a folder opens to no text, as the engine finds it
    if (!S_ISREG(st.st_mode))
        throw Unreadable{QStringLiteral("%1 nav parasts fails").arg(QFile::decodeName(fileName))};
    id = {quint64(st.st_dev), quint64(st.st_ino)};
#else
    QFile file(QFile::decodeName(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    id = {};
#endif
    // One byte past the limit tells a file that grew after it was opened.
    const QByteArray text = file.read(readLimit - m_read + 1);
    m_read += text.size();
    if (m_read > readLimit)
        throw Unreadable{QStringLiteral("fails %1 ir par lielu (kopā ar iekļautajiem failiem "
                                        "vairāk nekā %2 KiB)")
                                 .arg(QFile::decodeName(fileName))
                                 .arg(readLimit / 1024)};
    return text;
}

// False for a file that does not open.
bool ConfReader::readFile(const QByteArray &fileName, int depth)
{
    FileId id;
    const std::optional<QByteArray> text = contents(fileName, id);
    if (!text)
        return false; // the engine reads no aliases from a file it cannot open either
    m_reading.insert(id);
    QList<QByteArray> lines;
    for (const QByteArray &raw : text->split('\n')) {
        const QByteArray line = trimmedOf(raw, " \t\r");
        if (!line.isEmpty() && line.front() != '#')
            lines.push_back(line);
    }
    const auto bad = [&](const QByteArray &line) {
        // A hostile line can be a megabyte: its start tells which it is.
        constexpr qsizetype shown = 80;
        return Unreadable{
                QStringLiteral("nederīga rinda %1 failā %2")
                        .arg(quoted(line.size() > shown ? line.left(shown) + "..." : line),
                             QFile::decodeName(fileName))};
    };
    std::optional<size_t> previous;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = parse(lines[i], fileName);
        switch (line.kind) {
        case Line::Kind::Bad:
        case Line::Kind::BlockEnd:
            throw bad(lines[i]);
        case Line::Kind::Include:
            include(fileName, line.value, depth);
            break;
        case Line::Kind::Regular:
            if (line.name.isEmpty())
                throw bad(lines[i]);
            m_parameters.push_back({line.name, line.value, false});
            previous = m_parameters.size() - 1;
            break;
        case Line::Kind::BlockStart: {
            if (!line.name.isEmpty()) {
                m_parameters.push_back({line.name, line.value, false});
                previous = m_parameters.size() - 1;
            }
            if (!previous)
                throw bad(lines[i]);
            // A database's own settings: only their shape matters here.
            int level = 1;
            while (level > 0 && ++i < lines.size()) {
                const Line inner = parse(lines[i], fileName);
                if (inner.kind == Line::Kind::Bad)
                    throw bad(lines[i]);
                if (inner.kind == Line::Kind::Include)
                    throw Unreadable{QStringLiteral("\"include\" bloka { } iekšpusē failā %1")
                                             .arg(QFile::decodeName(fileName))};
                level += inner.kind == Line::Kind::BlockStart ? 1
                         : inner.kind == Line::Kind::BlockEnd ? -1
                                                              : 0;
            }
            if (level > 0)
                throw Unreadable{QStringLiteral("blokam trūkst \"}\" failā %1")
                                         .arg(QFile::decodeName(fileName))};
            m_parameters[*previous].block = true;
            break;
        }
        }
    }
    m_reading.remove(id);
    return true;
}

// "include" names a file, or files by * and ?, beside the including file unless its path is
// absolute. A file already read is not read again; a name without wildcards must be found.
void ConfReader::include(const QByteArray &fileName, const QByteArray &what, int depth)
{
    if (depth + 1 > includeLimit)
        throw Unreadable{QStringLiteral("pārāk dziļi iekļauti faili (%1)").arg(quoted(what))};
    const QByteArray path = what.startsWith('/') ? what : joined(folderOf(fileName), what);
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/'))
        if (!part.isEmpty())
            parts.push_back(part);
    const QByteArray prefix = path.startsWith('/') ? QByteArray("/") : QByteArray();
    if (!includeMatches(prefix, parts, 0, depth + 1) && !hasWildcards(path))
        throw Unreadable{QStringLiteral("iekļaujamais fails %1 no faila %2 nav atrasts")
                                 .arg(quoted(what), QFile::decodeName(fileName))};
}

bool ConfReader::includeMatches(const QByteArray &prefix,
                                const QList<QByteArray> &parts,
                                int at,
                                int depth)
{
    if (at >= parts.size())
        return false;
    const QByteArray &pattern = parts[at];
    const bool folder = at + 1 < parts.size();
    QList<QByteArray> names;
    if (hasWildcards(pattern)) {
        const QRegularExpression match(QRegularExpression::anchoredPattern(
                QRegularExpression::escape(QFile::decodeName(pattern))
                        .replace(QStringLiteral("\\*"), QStringLiteral(".*"))
                        .replace(QStringLiteral("\\?"), QStringLiteral("."))));
        const QDir dir(prefix.isEmpty() ? QStringLiteral(".") : QFile::decodeName(prefix));
        for (const QString &name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (match.match(name).hasMatch())
                names.push_back(QFile::encodeName(name));
        }
    } else if (QFileInfo::exists(QFile::decodeName(joined(prefix, pattern)))) {
        names.push_back(pattern);
    }
    bool found = false;
    for (const QByteArray &name : names) {
        const QByteArray path = joined(prefix, name);
        if (folder) {
            if (QFileInfo(QFile::decodeName(path)).isDir())
                found = includeMatches(path, parts, at + 1, depth) || found;
            continue;
        }
#ifdef Q_OS_LINUX
        // A file being read, by whatever path: a loop, named as one (and not skipped as a
        // file read already).
        struct stat st = {};
        if (::stat(path.constData(), &st) == 0
            && m_reading.contains({quint64(st.st_dev), quint64(st.st_ino)}))
            throw Unreadable{QStringLiteral("iekļaušanas cilpa: fails %1 (tieši vai caur "
                                            "citiem failiem) iekļauj pats sevi")
                                     .arg(QFile::decodeName(path))};
#endif
        if (m_files.contains(path))
            continue; // read already, by another include
        m_files.insert(path);
        found = readFile(path, depth) || found;
    }
    return found;
}

Line ConfReader::parse(const QByteArray &text, const QByteArray &fileName) const
{
    Line line;
    // The line as the engine reads it, "{{" and "}}" made single as they are met.
    QByteArray input;
    input.reserve(text.size());
    int inString = 0; // 1 inside quotes, 2 after them (or after a block's "{")
    bool named = false;
    qsizetype valueStart = 0;
    qsizetype end = -1;
    bool block = false;
    const auto bad = [] {
        return Line{Line::Kind::Bad, {}, {}};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const qsizetype n = input.size();
        input.append(c);
        if (c == '"') {
            if (!named || inString >= 2)
                return bad();
            ++inString;
        } else if (c == '=') {
            if (!named) {
                line.name = trimmedOf(input.left(n), " \t\r");
                if (line.name.isEmpty())
                    return bad();
                valueStart = n + 1;
                named = true;
            } else if (inString >= 2) {
                return bad();
            }
        } else if (c == '#') {
            if (inString != 1) {
                end = n;
                break;
            }
        } else if (c == ' ' || c == '\t') {
            if (n == 7 && !named && input.left(7).toLower() == "include") {
                line.kind = Line::Kind::Include;
                line.value = trimmedOf(text.mid(i), " \t\r");
                return expand(line.value, fileName) ? line : bad();
            }
        } else if (c == '\r') {
            // a blank
        } else if (c == '{' || c == '}') {
            if (i + 1 < text.size() && text[i + 1] == c) {
                ++i;
            } else if (inString != 1) {
                if (c == '}') {
                    const QByteArray rest = trimmedOf(text.mid(i + 1), " \t\r");
                    if (!rest.isEmpty() && rest.front() != '#')
                        return bad();
                    line.kind = Line::Kind::BlockEnd;
                    return line;
                }
                block = true;
                inString = 2;
                end = n;
            }
        } else if (inString >= 2) {
            return bad();
        }
    }
    if (inString == 1)
        return bad();
    if (!named) {
        line.name = trimmedOf(end < 0 ? input : input.left(end), " \t\r");
    } else {
        line.value = trimmedOf(
                end < 0 ? input.mid(valueStart) : input.mid(valueStart, end - valueStart), " \t\r");
        line.value = trimmedOf(line.value, "\"");
    }
    if (!expand(line.value, fileName))
        return bad();
    line.kind = block ? Line::Kind::BlockStart : Line::Kind::Regular;
    return line;
}

// $(name) replaced by its folder, a slash on either side not doubled; once a value has a
// macro, '/' stands for every '\\' in it. In one pass: a line of many macros costs its length.
bool ConfReader::expand(QByteArray &value, const QByteArray &fileName) const
{
    qsizetype from = value.indexOf("$(");
    if (from < 0)
        return true;
    const auto slash = [](char c) {
        return c == '/' || c == '\\';
    };
    QByteArray expanded;
    qsizetype at = 0;
    while (from >= 0) {
        const qsizetype to = value.indexOf(')', from);
        if (to < 0)
            return false;
        std::optional<QByteArray> replacement = macro(value.mid(from + 2, to - from - 2), fileName);
        if (!replacement)
            return false;
        replacement->replace('\\', '/');
        expanded.append(value.constData() + at, from - at);
        if (replacement->startsWith('/') && !expanded.isEmpty() && slash(expanded.back()))
            expanded.chop(1);
        expanded.append(*replacement);
        at = to + 1;
        if (replacement->endsWith('/') && at < value.size() && slash(value[at]))
            ++at;
        if (expanded.size() > valueLimit)
            return false;
        from = value.indexOf("$(", at);
    }
    expanded.append(value.constData() + at, value.size() - at);
    expanded.replace('\\', '/');
    value = expanded;
    return true;
}

std::optional<QByteArray> ConfReader::macro(const QByteArray &name,
                                            const QByteArray &fileName) const
{
    if (name == "root")
        return QFile::encodeName(m_naming.root);
    if (name == "install")
        return QFile::encodeName(m_naming.install);
    if (name == "this") {
        // The folder of the file, a link followed one step.
        QByteArray path = fileName;
#ifdef Q_OS_LINUX
        char target[4096];
        const ssize_t length = ::readlink(fileName.constData(), target, sizeof target);
        if (length > 0) {
            const QByteArray linked(target, length);
            path = linked.startsWith('/') ? linked : joined(folderOf(fileName), linked);
        }
#endif
        return folderOf(path);
    }
    const auto dir = m_naming.dirs.constFind(QString::fromLatin1(name).toLower());
    if (dir == m_naming.dirs.constEnd())
        return std::nullopt;
    return QFile::encodeName(*dir);
}

// The aliases as the engine keeps them: one without a value or with a relative path is left
// out; two aliases, two blocks of one file, or one file under two paths make the whole file
// unreadable to the engine.
QHash<QByteArray, QByteArray> ConfReader::listed() const
{
    QHash<QByteArray, QByteArray> aliases;
    QHash<QByteArray, bool> blocked; // each file named, whether it has its block yet
#ifdef Q_OS_LINUX
    QHash<QPair<quint64, quint64>, QByteArray> byId;
#endif
    for (const Parameter &p : m_parameters) {
        QByteArray file = p.value;
        file.replace('\\', '/');
        if (file.isEmpty() || (!file.startsWith('/') && !file.contains(':')))
            continue;
        if (const auto known = blocked.find(file); known != blocked.end()) {
            if (p.block && *known)
                throw Unreadable{
                        QStringLiteral("failam %1 ir divi iestatījumu bloki").arg(quoted(file))};
            *known = *known || p.block;
        } else {
            blocked.insert(file, p.block);
#ifdef Q_OS_LINUX
            struct stat st = {};
            if (::stat(file.constData(), &st) == 0) {
                const QPair<quint64, quint64> id(quint64(st.st_dev), quint64(st.st_ino));
                if (const auto same = byId.constFind(id); same != byId.constEnd())
                    throw Unreadable{QStringLiteral("viens fails ierakstīts ar diviem ceļiem: "
                                                    "%1 un %2")
                                             .arg(quoted(*same), quoted(file))};
                byId.insert(id, file);
            }
#endif
        }
        QByteArray alias = p.name;
        alias.replace('\\', '/');
        if (aliases.contains(alias))
            throw Unreadable{
                    QStringLiteral("aizstājvārds %1 ierakstīts divreiz").arg(quoted(alias))};
        aliases.insert(alias, file);
    }
    return aliases;
}

// For a name without a folder: the folders of "DatabaseAccess = Restrict ..." (relative to the
// root), none for Full or None.
QStringList restrictedFolders(const EngineNaming &naming)
{
    const QString access = naming.databaseAccess;
    const qsizetype blank = access.indexOf(QRegularExpression(QStringLiteral("[ \t]")));
    if (blank < 0 || access.left(blank).compare(u"Restrict", Qt::CaseInsensitive) != 0)
        return {};
    QStringList folders;
    QString rest = access.mid(blank + 1);
    while (!rest.isEmpty()) {
        qsizetype semicolon = rest.indexOf(u';');
        if (semicolon < 0)
            semicolon = rest.size();
        const QString folder = rest.left(semicolon).trimmed();
        rest.remove(0, semicolon + 1);
        folders << QDir::cleanPath(QDir::isRelativePath(folder) ? naming.root + u'/' + folder
                                                                : folder);
    }
    return folders;
}

QString notListed(const QString &name, const EngineNaming &naming)
{
    return QStringLiteral("Datu bāzi %1 nevar atvērt: tāda faila nav, un tas nav arī "
                          "aizstājvārds Firebird failā %2.")
            .arg(name, QDir::toNativeSeparators(naming.databasesConf));
}

} // namespace

QString engineFileFor(const QString &name, const EngineNaming &naming)
{
    const QString trimmed = name.trimmed();
#ifndef Q_OS_LINUX
    Q_UNUSED(naming);
    return trimmed;
#else
    if (trimmed.contains(u':'))
        return {}; // a server's: the server finds the file
    QByteArray key = QFile::encodeName(trimmed);
    key.replace('\\', '/');
    try {
        const QHash<QByteArray, QByteArray> aliases = ConfReader(naming).aliases();
        if (const auto file = aliases.constFind(key); file != aliases.constEnd()) {
            if (file->contains(':'))
                throw DbError(QStringLiteral("Datu bāzi %1 nevar atvērt tieši: Firebird failā "
                                             "%2 šis aizstājvārds norāda uz servera datu bāzi "
                                             "%3. Datu bāzes ceļā norādiet %3.")
                                      .arg(trimmed,
                                           QDir::toNativeSeparators(naming.databasesConf),
                                           QFile::decodeName(*file)));
            return QFile::decodeName(*file);
        }
    } catch (const Unreadable &unreadable) {
        // The engine refuses any name then: a file's own is left to say so.
        if (QFileInfo(trimmed).isFile())
            return trimmed;
        throw DbError(QStringLiteral("Nevar noteikt, kuru failu Firebird atvērtu datu bāzei %1, "
                                     "jo tā fails %2 nav nolasāms: %3. Tāpēc nevar pārbaudīt, "
                                     "vai šo datu bāzi nav atvērusi programma, kas lieto citu "
                                     "bloķēšanas mapi, un tā netiek atvērta.")
                              .arg(trimmed,
                                   QDir::toNativeSeparators(naming.databasesConf),
                                   unreadable.why));
    }
    if (key.contains('/'))
        return trimmed;
    // A name without a folder: ISC_PATH's folder, else the first of DatabaseAccess's folders
    // that has it (or the first of them), else the current folder.
    QString file = trimmed;
    if (!naming.iscPath.isEmpty()) {
        const QChar last = naming.iscPath.back();
        file = naming.iscPath + (last == u'/' || last == u'\\' ? QString() : QStringLiteral("/"))
               + trimmed;
    } else if (const QStringList folders = restrictedFolders(naming); !folders.isEmpty()) {
        file = folders.first() + u'/' + trimmed;
        for (const QString &folder : folders) {
            if (QFileInfo(folder + u'/' + trimmed).isReadable()) {
                file = folder + u'/' + trimmed;
                break;
            }
        }
    }
    if (!QFileInfo(file).isFile())
        throw DbError(notListed(trimmed, naming));
    return file;
#endif
}

EngineNaming EngineNaming::ofThisProcess()
{
    using Firebird::IConfigManager;
    EngineNaming naming;
    IConfigManager *config = detail::master()->getConfigManager();
    naming.root = QFile::decodeName(config->getRootDirectory());
    naming.install = QFile::decodeName(config->getInstallDirectory());
    const QByteArray confFolder = config->getDirectory(IConfigManager::DIR_CONF);
    naming.databasesConf = QFile::decodeName(joined(confFolder, "databases.conf"));
    const std::pair<const char *, unsigned> dirs[] = {
            {"dir_conf", IConfigManager::DIR_CONF},
            {"dir_secdb", IConfigManager::DIR_SECDB},
            {"dir_plugins", IConfigManager::DIR_PLUGINS},
            {"dir_udf", IConfigManager::DIR_UDF},
            {"dir_sample", IConfigManager::DIR_SAMPLE},
            {"dir_sampledb", IConfigManager::DIR_SAMPLEDB},
            {"dir_intl", IConfigManager::DIR_INTL},
            {"dir_msg", IConfigManager::DIR_MSG},
    };
    for (const auto &[macro, code] : dirs)
        naming.dirs.insert(QString::fromLatin1(macro),
                           QFile::decodeName(config->getDirectory(code)));
    if (Firebird::IFirebirdConf *conf = config->getFirebirdConf()) {
        const unsigned key = conf->getKey("DatabaseAccess");
        if (key != ~0u)
            naming.databaseAccess = QString::fromLocal8Bit(conf->asString(key));
        conf->release();
    }
    naming.iscPath = qEnvironmentVariable("ISC_PATH");
    return naming;
}

} // namespace fb
