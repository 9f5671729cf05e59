/*
 * Keeps the archive settings under one registry key and makes one archive of the session's
 * database. makeArchive first applies the date name when that option is set and normalizes the
 * gbak command, then saves the settings and checks the folder and the name. backUpAndPack then
 * runs gbak into a copy in a work folder and zips that copy into the archive folder. Each failure
 * ends in a dialog message and a false result. Only a successful run also stores "NextLaiks", the
 * time of the next automatic archive.
 */
#include "core/admin/archive/archive.h"

#include "core/admin/archive/gbak.h"
#include "core/procs/logging.h"
#include "core/session/mainformdati.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

namespace {

// Every value read and written in this file lives under this one key.
const QString archiveKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs");

void archiveFailed()
{
    platform::dialogs().message(QStringLiteral("Arhīva fails nav izveidots !!!"));
}

} // namespace

// Starts from the struct's defaults, so a missing key returns them unchanged and each missing
// value keeps its own default.
ArchiveSettings readArchiveSettings()
{
    ArchiveSettings settings;
    platform::Registry reg;
    if (!reg.openKey(archiveKey, false))
        return settings;
    settings.folder = reg.readString(QStringLiteral("Katalogs")).value_or(QString());
    settings.name = reg.readString(QStringLiteral("FailaVards")).value_or(QString());
    settings.nameFromDate = reg.readBool(QStringLiteral("VeidotNoDat")).value_or(false);
    settings.command = reg.readString(QStringLiteral("ArhPrepare")).value_or(QString());
    settings.autoArchive = reg.readInteger(QStringLiteral("AutoArhivs")).value_or(0);
    const QString time = reg.readString(QStringLiteral("AutoArhLaiks")).value_or(QString());
    // Only a strict "HH:mm" text replaces the default "12:00". An empty text or "9:30" (four
    // characters) leaves the default in place.
    if (parseArchiveTime(time))
        settings.autoTime = time;
    return settings;
}

// Returns without a word when the key can neither be opened nor created, so callers cannot tell
// that nothing was stored.
void SaveArchiveSettings(const ArchiveSettings &settings, const std::optional<QDateTime> &next)
{
    platform::Registry reg;
    if (!reg.openKey(archiveKey, true))
        return;
    reg.writeString(QStringLiteral("Katalogs"), settings.folder);
    reg.writeString(QStringLiteral("FailaVards"), settings.name);
    reg.writeInteger(QStringLiteral("VeidotNoDat"), settings.nameFromDate ? 1 : 0);
    reg.writeInteger(QStringLiteral("AutoArhivs"), settings.autoArchive);
    reg.writeString(QStringLiteral("AutoArhLaiks"), settings.autoTime);
    // Whatever was typed, the stored command never carries user or password.
    reg.writeString(QStringLiteral("ArhPrepare"), GbakCommand::parse(settings.command).text());
    if (next)
        reg.writeDateTime(QStringLiteral("NextLaiks"), *next);
}

QString dateArchiveName(const QDate &day)
{
    return day.toString(QStringLiteral("ddMMyyyy"));
}

void ApplyDateArchiveName(ArchiveSettings &settings, const QDate &today)
{
    if (settings.nameFromDate)
        settings.name = dateArchiveName(today);
}

// For example, "arh_01.bak" passes, while "a/b", "C:x", "  " and ".." fail. Any control character
// below 32 also fails.
bool isPlainArchiveName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?<>|\"").contains(c))
            return false;
    }
    return true;
}

std::optional<QTime> parseArchiveTime(const QString &text)
{
    // The length check demands two-digit fields, so "7:05" is rejected before Qt parses anything.
    if (text.size() != 5)
        return std::nullopt;
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// The result is always the next calendar day, even when today's set time is still ahead. "07:15"
// gives tomorrow at 07:15, and "abc" gives tomorrow at 12:00.
QDateTime nextArchiveTime(const QDateTime &now, const QString &timeText)
{
    return QDateTime(now.date().addDays(1), parseArchiveTime(timeText).value_or(QTime(12, 0)));
}

QString privateBackupFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/Corvantis/backup");
    // The folder is created first so that its permissions can then be narrowed to the owner alone.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

ArchiveMaker::ArchiveMaker(core::TMainFormDati &session)
    : m_session(session)
{}

// The folder part is taken from settings.folder. For example, "D:/arh/old.zip" with the name
// "05032024" gives "05032024.zip" in "D:/arh". An empty folder part returns an empty path, which
// makeArchive reports as no folder chosen.
QString ArchiveMaker::archivePath(const ArchiveSettings &settings)
{
    const QString folder = platform::extractFileDir(settings.folder.trimmed());
    if (folder.isEmpty())
        return {};
    return platform::joinPath(folder, settings.name + QStringLiteral(".zip"));
}

// `settings` is changed in place (date name, parsed command) so that the caller can show the
// result. It is saved before any check, so even rejected input is stored.
bool ArchiveMaker::makeArchive(ArchiveSettings &settings, const QDateTime &now)
{
    ApplyDateArchiveName(settings, now.date());
    settings.command = GbakCommand::parse(settings.command).text();
    SaveArchiveSettings(settings);

    platform::Dialogs &dialogs = platform::dialogs();
    if (settings.folder.trimmed().isEmpty() || archivePath(settings).isEmpty()) {
        dialogs.message(QStringLiteral("Nav izvēlēts arhīva katalogs !!!"));
        return false;
    }
    if (settings.name.isEmpty()) {
        dialogs.message(QStringLiteral("Nav ievadīts arhīva faila vārds !!!"));
        return false;
    }
    if (!isPlainArchiveName(settings.name)) {
        dialogs.message(QStringLiteral("Nekorekts arhīva faila vārds !!!"));
        return false;
    }
    if (!backUpAndPack(settings)) {
        archiveFailed();
        return false;
    }
    SaveArchiveSettings(settings, nextArchiveTime(now, settings.autoTime));
    dialogs.message(QStringLiteral("Arhīva fails veiksmīgi izveidots !!!"));
    return true;
}

bool ArchiveMaker::backUpAndPack(const ArchiveSettings &settings)
{
    // An explicitly set work folder wins; otherwise the private cache folder is created on demand.
    const QString folder = m_workFolder.isEmpty() ? privateBackupFolder() : m_workFolder;
    const QString copy = platform::joinPath(folder, settings.name + QStringLiteral(".CPY"));
    platform::BusyCursor busy;
    // A copy left by an earlier run must not pass for this one's.
    if (QFileInfo::exists(copy) && !QFile::remove(copy))
        return false;
    const platform::ProcessResult run = runGbak(GbakCommand::parse(settings.command),
                                                {m_session.CORVANTIS_DB.path().trimmed(), copy});
    // A copy of zero bytes counts as failure even when gbak reports success.
    if (!run.succeeded() || QFileInfo(copy).size() <= 0)
        return false;
    // Zip errors become a logged warning and a false result; the caller then shows the general
    // failure message.
    try {
        platform::ZipSingleFile(
                archivePath(settings), copy, settings.name + QStringLiteral(".cpy"));
    } catch (const platform::Error &error) {
        qCWarning(core::lcArchive) << "archive not written:" << error.message();
        return false;
    }
    return true;
}

} // namespace core
