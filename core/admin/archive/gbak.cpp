/*
 * Builds and runs gbak command lines for backup and restore. parse splits a stored command text
 * into the tool path and its options and drops any user and password switches; findGbakTool keeps
 * that tool only when isGbakTool accepts it, and otherwise takes the first accepted path from
 * toolCandidates. runGbak checks the tool again and claims the lock folder for every path before
 * it starts the process. gbakRequest passes the credentials through the child's environment
 * instead of its arguments.
 */
#include "core/admin/archive/gbak.h"

#include "core/procs/logging.h"
#include "platform/dialogs.h"
#include "platform/fb/connectionsettings.h"
#include "platform/fb/error.h"
#include "platform/fb/lockfolder.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <vector>

namespace core {

namespace {

// Where the tool path of an unquoted command ends: after its first "gbak.exe", else after a
// "gbak" that ends a word, else at the first blank.
qsizetype unquotedToolEnd(const QString &text)
{
    // A "gbak.exe" match wins over any bare "gbak"; for `C:\fb\bin\gbak.exe -g -v` the tool ends
    // just after ".exe", and " -g -v" is left for the options.
    const qsizetype exe = text.indexOf(QStringLiteral("gbak.exe"), 0, Qt::CaseInsensitive);
    if (exe >= 0)
        return exe + 8;
    // A "gbak" followed by any other character is skipped, and the search goes on from at + 1; for
    // "/opt/gbak/bin/gbak -g" the first hit is followed by '/', the second by a blank, so the tool
    // is "/opt/gbak/bin/gbak".
    for (qsizetype at = text.indexOf(QStringLiteral("gbak"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QStringLiteral("gbak"), at + 1, Qt::CaseInsensitive)) {
        if (at + 4 == text.size() || text.at(at + 4).isSpace())
            return at + 4;
    }
    // With no gbak name in the text, the first blank ends the tool, and a text without a blank is
    // taken whole as the tool.
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text.size() : blank;
}

bool isUserSwitch(const QString &option)
{
    return option.compare(QStringLiteral("-USER"), Qt::CaseInsensitive) == 0;
}

// "-PA" up to "-PASSWORD": gbak takes any of them for the password.
bool isPasswordSwitch(const QString &option)
{
    // The size test keeps "-" and "-P" from matching; "-pas" matches because "-PASSWORD" starts
    // with it in any case, while anything longer than "-PASSWORD" never matches.
    return option.size() >= 3
           && QStringLiteral("-PASSWORD").startsWith(option, Qt::CaseInsensitive);
}

QString quotedIfBlank(const QString &text)
{
    // Only a space triggers the quotes; other characters pass through as they are.
    return text.contains(u' ') ? u'"' + text + u'"' : text;
}

// The order is the search order, because findGbakTool stops at the first candidate that isGbakTool
// accepts; the entry beside the program is left out when no QCoreApplication exists.
QStringList toolCandidates()
{
    QStringList candidates;
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("gbak.exe");
#else
    const QString name = QStringLiteral("gbak");
    candidates << QStringLiteral("/usr/bin/gbak");
#endif
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + u'/' + name;
#ifdef Q_OS_WIN
    candidates << QStringLiteral("c:\\Program Files\\Firebird\\Firebird_2_5\\bin\\gbak.exe")
               << QStringLiteral("c:\\progra~1\\Borland\\intrba~1\\bin\\gbak.exe");
#endif
    return candidates;
}

} // namespace

GbakCommand GbakCommand::parse(const QString &stored)
{
    const QString text = stored.trimmed();
    GbakCommand command;
    QString rest;
    // A quoted tool runs up to the next quote; with no closing quote, everything after the opening
    // quote is the tool and there are no options.
    if (text.startsWith(u'"')) {
        const qsizetype close = text.indexOf(u'"', 1);
        command.tool = close < 0 ? text.mid(1) : text.mid(1, close - 1);
        rest = close < 0 ? QString() : text.mid(close + 1);
    } else {
        const qsizetype end = unquotedToolEnd(text);
        command.tool = text.left(end);
        rest = text.mid(end);
    }
    command.tool = command.tool.trimmed();

    const QStringList words = QProcess::splitCommand(rest);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The extra ++i skips the switch's value as well; a switch in the last word drops only
        // itself.
        if (isUserSwitch(words.at(i)) || isPasswordSwitch(words.at(i))) {
            ++i; // and its value
            continue;
        }
        command.options << words.at(i);
    }
    return command;
}

QString GbakCommand::text() const
{
    // An empty tool stays visible as "" so that the options are not taken for it.
    QStringList parts{tool.isEmpty() ? QStringLiteral("\"\"") : quotedIfBlank(tool)};
    for (const QString &option : options)
        parts << quotedIfBlank(option);
    return parts.join(u' ');
}

QStringList gbakBackupOptions()
{
    return {QStringLiteral("-g"), QStringLiteral("-v")};
}

QStringList gbakRestoreOptions()
{
    return {QStringLiteral("-R"), QStringLiteral("-v")};
}

bool isGbakTool(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(platform::localPath(path));
#ifdef Q_OS_WIN
    const bool named
            = info.fileName().compare(QStringLiteral("gbak.exe"), Qt::CaseInsensitive) == 0;
#else
    const bool named = info.fileName() == QStringLiteral("gbak");
#endif
    // On systems other than Windows the name must be exactly "gbak"; in every case the file must
    // also exist and be executable.
    return named && info.isFile() && info.isExecutable();
}

GbakCommand findGbakTool(const QString &storedCommand, const QStringList &defaultOptions)
{
    GbakCommand command = GbakCommand::parse(storedCommand);
    // Options left empty, for example by `gbak -user SYSDBA -pas x`, where only credentials
    // followed the tool, are replaced by the defaults.
    if (command.options.isEmpty())
        command.options = defaultOptions;
    if (isGbakTool(command.tool))
        return command;
    // The stored tool is cleared before the search, so a rejected path never survives; the
    // result's tool stays empty when no candidate passes.
    command.tool.clear();
    for (const QString &candidate : toolCandidates()) {
        if (isGbakTool(candidate)) {
            command.tool = candidate;
            break;
        }
    }
    return command;
}

QString askForGbakTool()
{
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Kur atrodas gbak.exe fails ?");
#ifdef Q_OS_WIN
    request.filter = QStringLiteral("EXE faili|*.EXE");
    request.defaultExtension = QStringLiteral("EXE");
#endif
    const QString chosen = platform::dialogs().openFile(request);
    // A cancelled dialog gives an empty path, which isGbakTool rejects as well.
    return isGbakTool(chosen) ? chosen : QString();
}

platform::ProcessRequest gbakRequest(const GbakCommand &command, const QStringList &paths)
{
    platform::ProcessRequest request;
    request.program = command.tool;
    // The options come first; a backup with the default options gets {"-g", "-v", database, backup
    // file} when called with those two paths.
    request.arguments = command.options + paths;
    request.environment.insert(QStringLiteral("ISC_USER"), fb::ConnectionSettings::user());
    request.environment.insert(QStringLiteral("ISC_PASSWORD"), fb::ConnectionSettings::password());
    request.privateFiles = true;
    return request;
}

platform::ProcessResult runGbak(const GbakCommand &command, const QStringList &paths)
{
    // The tool is tested here too, so a command that did not come through findGbakTool is still
    // refused.
    if (!isGbakTool(command.tool)) {
        platform::ProcessResult refused;
        refused.errorText = QStringLiteral("no gbak at \"%1\"").arg(command.tool);
        return refused;
    }
    // gbak's engine takes this program's lock folder; a database file that a process of
    // another folder has open is not touched.
    const QString lockFolder = fb::lockFolderFor(
            platform::childEnvironment().value(QStringLiteral("FIREBIRD_LOCK")));
    // The claims are made one path at a time; when any of them throws, no process is started and
    // the error text becomes the result.
    std::vector<fb::LockFolderClaim> claims;
    try {
        for (const QString &path : paths)
            claims.emplace_back(platform::localPath(path), lockFolder);
    } catch (const fb::DbError &error) {
        platform::ProcessResult refused;
        refused.errorText = error.message();
        qCWarning(lcArchive) << "gbak not run:" << error.message();
        return refused;
    }
    // The claims vector is still in scope while runProcess runs, so every claim lasts for the
    // whole gbak run.
    return platform::runProcess(gbakRequest(command, paths));
}

} // namespace core
