#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace core {

// The archive's settings, kept under "Software\OSTRELM\Corvantis\Arhivs".
struct ArchiveSettings
{
    QString folder;            // "Katalogs": a path whose folder part is the archive folder
    QString name;              // "FailaVards": the archive name without extension
    bool nameFromDate = false; // "VeidotNoDat"
    QString command;           // "ArhPrepare", without user and password
    int autoArchive = 0;       // "AutoArhivs": 0 off, 1 daily
    QString autoTime = QStringLiteral("12:00"); // "AutoArhLaiks", HH:mm
};

// The stored settings; defaults where the key or a value is missing or unreadable.
ArchiveSettings readArchiveSettings();
// Writes every value but "NextLaiks", creating the key; with `next` also "NextLaiks".
void SaveArchiveSettings(const ArchiveSettings &settings,
                         const std::optional<QDateTime> &next = std::nullopt);

// "05032024" for 5 March 2024.
QString dateArchiveName(const QDate &day);
// With "VeidotNoDat" ticked, the name becomes the day's date name.
void ApplyDateArchiveName(ArchiveSettings &settings, const QDate &today);

// The archive name is a file name and nothing more: no folder, no device, none of the characters
// a file name cannot hold.
bool isPlainArchiveName(const QString &name);
// "HH:mm" read strictly; nothing for any other text.
std::optional<QTime> parseArchiveTime(const QString &text);
// The next automatic archive after one made at `now`: tomorrow at the set time ("12:00" when the
// text is not a time of day).
QDateTime nextArchiveTime(const QDateTime &now, const QString &timeText);

// Makes archives of the session's database: gbak writes a copy into a private work folder, the copy
// is packed into "<name>.zip" in the archive folder.
class ArchiveMaker
{
public:
    explicit ArchiveMaker(core::TMainFormDati &session);

    // The folder of the copies (made private to the user when missing): by default
    // "Corvantis/backup" in the user's cache folder.
    QString workFolder() const { return m_workFolder; }
    void setWorkFolder(const QString &folder) { m_workFolder = folder; }

    // One archive with these settings, as "Arhivēt" makes it: saves the settings, checks them,
    // backs up, packs, and shows the closing message. On success "NextLaiks" moves to tomorrow
    // at the set time. True on success.
    bool makeArchive(ArchiveSettings &settings, const QDateTime &now);

    // Where an archive of these settings goes: the folder part of `folder` and the name + ".zip".
    static QString archivePath(const ArchiveSettings &settings);

private:
    bool backUpAndPack(const ArchiveSettings &settings);

    core::TMainFormDati &m_session;
    QString m_workFolder;
};

// The user's private folder for backup copies, created with owner-only access.
QString privateBackupFolder();

} // namespace core
