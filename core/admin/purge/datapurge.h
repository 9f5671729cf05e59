#pragma once

#include "platform/fb/database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>

namespace core {
class TMainFormDati;
}

namespace core {

// The purge's settings, kept under "Software\OSTRELM\Corvantis\DatuAttirisana".
struct PurgeSettings
{
    QString backupCommand;  // "ArhPrepare", without user and password
    QString restoreCommand; // "ArhRestore", likewise
    QString copyPath;       // "CopFails": the copy database
};

// The stored settings; missing values stay empty.
PurgeSettings readPurgeSettings();
// Writes all three, creating the key; commands without user and password.
void SavePurgeSettings(const PurgeSettings &settings);

// The copy file's name up to its first ".": "D:\Kopijas\Arhivs.2023.gdb" -> "Arhivs".
QString purgeBaseName(const QString &copyPath);
// A copy file beside `copyPath` that does not exist yet, named by the day:
// "D:\Kopijas\Arhivs.2023.gdb" -> "D:\Kopijas\Arhivs_20240305.2023.gdb", then "_2" and on.
QString freeCopyPath(const QString &copyPath, const QDate &day);
// One line of ATTIRISANA.LOG: "dd.MM.yyyy HH:mm:ss text " and CR LF, in Windows-1257.
QByteArray purgeLogLine(const QDateTime &at, const QString &text);

// Copies the database into a second file (gbak backup, then restore) and deletes the old journal
// entries, payments and invoices from the live one, in its own transaction on the session's
// connection. Every step goes to the status (onStep) and to ATTIRISANA.LOG.
class DataPurge
{
public:
    enum class Outcome { NoCopyFile, Declined, CopyFailed, DeleteFailed, Done };

    explicit DataPurge(core::TMainFormDati &session);
    ~DataPurge();

    // Receives each step's text as it is logged (the window's status list).
    void setStepHandler(std::function<void(const QString &)> handler)
    {
        m_onStep = std::move(handler);
    }
    // Receives the steps done of ProgressSteps: the backup, the restore and each delete.
    void setProgressHandler(std::function<void(int done, int total)> handler)
    {
        m_onProgress = std::move(handler);
    }
    static constexpr int ProgressSteps = 7;
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The user's report folder, or the temp folder when it is empty: backup file and log go there.
    QString workFolder() const;
    QString backupFilePath(const QString &copyPath) const;
    QString logFilePath() const;

    void LogPurgeStep(const QString &text);
    void LogPurgeStart(const QString &copyPath);
    // gbak backs the database up into the work folder and restores it into the copy file; 1 when
    // both runs succeeded and the copy exists, else -1.
    int CopyDatabaseForPurge(const PurgeSettings &settings, const QString &databasePath);

    // What a purge of `purgeDate` would delete that is money still open: unpaid invoices (their
    // unpaid rest), unspent advances and work not invoiced (hours and amount without VAT). Works
    // in TRN_ATTIRISANA and takes nothing back: the caller does.
    struct OpenMoney
    {
        int invoices = 0;
        double unpaid = 0;
        int advances = 0;
        double advanceSum = 0;
        int entries = 0;
        double hours = 0;
        double work = 0;
        bool any() const { return invoices + advances + entries > 0; }
    };
    OpenMoney openMoney(const QDate &purgeDate);
    // The question before deleting open money, naming what and how much.
    static QString openMoneyQuestion(const OpenMoney &open);

    // "Veikt procesu": saves the settings; when the purge would delete money still open, says
    // what and how much and asks (No by default); copies (when the copy file exists, into a new
    // file beside it if the user agrees, No by default), then deletes everything up to `purgeDate`
    // but for the payments and invoices before it that allocations join to kept ones, and commits.
    // The statement lines of the payments deleted stay known as entered. A refused delete shows the
    // database's text and undoes the whole purge.
    Outcome
    process(const PurgeSettings &settings, const QString &databasePath, const QDate &purgeDate);

    // The copy file of the last run: the one chosen, or the new one made beside it.
    const QString &copyPath() const { return m_copyPath; }

    fb::Transaction TRN_ATTIRISANA;

private:
    void deleteOldRows(const QDate &purgeDate);
    // Fills O_ATTIRISANA_PALIEK with what is kept before the day; how many payments and invoices.
    std::pair<int, int> keepJoined(const QDate &purgeDate);

    core::TMainFormDati &m_session;
    void progress(int done);

    std::function<void(const QString &)> m_onStep;
    std::function<void(int done, int total)> m_onProgress;
    std::function<QDateTime()> m_clock;
    QString m_copyPath;
};

} // namespace core
