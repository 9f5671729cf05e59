/*
 * Purges old records: the database is first backed up and restored into a separate copy with gbak,
 * and only then are journal, payment and invoice rows deleted by the purge date, in the purge's
 * own transaction. process keeps the order: check the copy path, save the settings, count the open
 * money and ask, choose a fresh copy name when the file exists, copy, delete. keepJoined fills
 * O_ATTIRISANA_PALIEK with the payments and invoices to keep, both for the open-money question
 * (then rolled back) and for the deletion. Each step goes to m_onStep and is appended to a log
 * file; progress goes to m_onProgress.
 */
#include "core/admin/purge/datapurge.h"

#include "core/admin/archive/gbak.h"
#include "core/admin/purge/purgestatements.h"
#include "core/procs/lockeddays.h"
#include "core/procs/logging.h"
#include "core/session/mainformdati.h"
#include "core/ui/numberfield.h"
#include "core/ui/windowregistry.h"
#include "platform/busycursor.h"
#include "platform/codec.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QFile>
#include <QFileInfo>

namespace core {

namespace {

// The registry key holding the two gbak commands and the copy path.
const QString purgeKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\DatuAttirisana");

QVariantMap dayParams(const QDate &purgeDate)
{
    // Every purge statement gets the purge date at midnight as DATUMS.
    return {{QStringLiteral("DATUMS"), QDateTime(purgeDate, QTime(0, 0))}};
}

} // namespace

PurgeSettings readPurgeSettings()
{
    PurgeSettings settings;
    platform::Registry reg;
    // A key that cannot be opened gives empty settings.
    if (!reg.openKey(purgeKey, false))
        return settings;
    settings.backupCommand = reg.readString(QStringLiteral("ArhPrepare")).value_or(QString());
    settings.restoreCommand = reg.readString(QStringLiteral("ArhRestore")).value_or(QString());
    settings.copyPath = reg.readString(QStringLiteral("CopFails")).value_or(QString());
    return settings;
}

void SavePurgeSettings(const PurgeSettings &settings)
{
    platform::Registry reg;
    if (!reg.openKey(purgeKey, true))
        return;
    // The commands are stored in the text form GbakCommand gives after parsing.
    reg.writeString(QStringLiteral("ArhPrepare"),
                    GbakCommand::parse(settings.backupCommand).text());
    reg.writeString(QStringLiteral("ArhRestore"),
                    GbakCommand::parse(settings.restoreCommand).text());
    reg.writeString(QStringLiteral("CopFails"), settings.copyPath);
}

QString purgeBaseName(const QString &copyPath)
{
    const QString name = platform::extractFileName(copyPath);
    // The name up to its first dot: "KOPIJA.FDB" gives "KOPIJA", and "A.B.FDB" gives "A".
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString freeCopyPath(const QString &copyPath, const QDate &day)
{
    const QString name = platform::extractFileName(copyPath);
    // Everything before the file name, separator included.
    const QString folder = copyPath.left(copyPath.size() - name.size());
    const QString base = purgeBaseName(copyPath);
    const QString rest = name.mid(base.size());
    const QString stem = base + u'_' + day.toString(QStringLiteral("yyyyMMdd"));
    QString path = folder + stem + rest;
    // "KOP.FDB" becomes "KOP_<yyyyMMdd>.FDB", then "KOP_<yyyyMMdd>_2.FDB", "_3" and so on, until
    // no file has the name.
    for (int n = 2; QFileInfo::exists(platform::localPath(path)); ++n)
        path = folder + stem + u'_' + QString::number(n) + rest;
    return path;
}

QByteArray purgeLogLine(const QDateTime &at, const QString &text)
{
    // Each line is written in Windows-1257 and ends with a space and CRLF.
    return platform::toWin1257(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss ")) + text
                               + QStringLiteral(" \r\n"));
}

DataPurge::DataPurge(core::TMainFormDati &session)
    : TRN_ATTIRISANA(session.CORVANTIS_DB, fb::TransactionParams::shared())
    , m_session(session)
    , m_clock([] { return QDateTime::currentDateTime(); })
{}

DataPurge::~DataPurge()
{
    // Nothing of a purge is committed by accident at the end.
    if (TRN_ATTIRISANA.active()) {
        try {
            TRN_ATTIRISANA.rollback();
        } catch (const std::exception &error) {
            qCWarning(core::lcPurge)
                    << "rollback at close failed:" << platform::errorMessage(error);
        }
    }
}

QString DataPurge::workFolder() const
{
    // The report output folder when set, otherwise the temporary folder.
    return m_session.ReportOutputFolder.isEmpty() ? platform::tempFolder()
                                                  : m_session.ReportOutputFolder;
}

QString DataPurge::backupFilePath(const QString &copyPath) const
{
    return platform::joinPath(workFolder(), purgeBaseName(copyPath) + QStringLiteral(".CPY"));
}

QString DataPurge::logFilePath() const
{
    return platform::joinPath(workFolder(), QStringLiteral("ATTIRISANA.LOG"));
}

void DataPurge::LogPurgeStep(const QString &text)
{
    if (m_onStep)
        m_onStep(text);
    QFile log(platform::localPath(logFilePath()));
    // When the log cannot be opened, the step still reaches m_onStep.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(purgeLogLine(m_clock(), text));
}

void DataPurge::LogPurgeStart(const QString &copyPath)
{
    LogPurgeStep(QStringLiteral("************** SĀKU PROCESU ****************"));
    LogPurgeStep(QStringLiteral("Datu kopiju fails :") + copyPath);
}

int DataPurge::CopyDatabaseForPurge(const PurgeSettings &settings, const QString &databasePath)
{
    const QString backup = backupFilePath(settings.copyPath);
    LogPurgeStep(QStringLiteral("Veicu datu rezerves kopēšanu"));
    platform::BusyCursor busy;
    // Removed first so a backup left from an earlier run cannot be restored as this one's.
    QFile::remove(platform::localPath(backup));
    // A failed backup gives -1, and nothing is restored.
    if (!runGbak(GbakCommand::parse(settings.backupCommand), {databasePath.trimmed(), backup})
                 .succeeded())
        return -1;
    progress(1);
    const QString copy = platform::localPath(settings.copyPath);
    // Recorded before the restore, so only a file this restore made is removed on failure.
    const bool copyWasThere = QFileInfo::exists(copy);
    if (!runGbak(GbakCommand::parse(settings.restoreCommand), {backup, settings.copyPath})
                 .succeeded()) {
        // A restore that stopped midway leaves a database of part of the rows; kept, it would
        // pass for the copy at the next run, which then deletes without one.
        if (!copyWasThere && QFileInfo::exists(copy)) {
            qCWarning(core::lcPurge) << "restore failed, its unfinished copy removed";
            QFile::remove(copy);
        }
        return -1;
    }
    progress(2);
    // A restore reporting success without making the file still counts as failed.
    if (!QFileInfo::exists(copy))
        return -1;
    // The engine gives a new database file to its group as well; the copy holds every record.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return 1;
}

void DataPurge::progress(int done)
{
    if (m_onProgress)
        m_onProgress(done, ProgressSteps);
}

DataPurge::Outcome DataPurge::process(const PurgeSettings &settings,
                                      const QString &databasePath,
                                      const QDate &purgeDate)
{
    platform::Dialogs &dialogs = platform::dialogs();
    m_copyPath = settings.copyPath;
    if (settings.copyPath.trimmed().isEmpty()) {
        dialogs.message(QStringLiteral("Nav izvēlēts datu kopijas fails !!!"));
        return Outcome::NoCopyFile;
    }
    SavePurgeSettings(settings);
    // Asked before anything is copied or deleted, the reckoning taken back with the answer.
    OpenMoney open;
    try {
        open = openMoney(purgeDate);
        // Rolling back drops the rows keepJoined stored for the question.
        TRN_ATTIRISANA.rollback();
    } catch (const std::exception &e) {
        if (TRN_ATTIRISANA.active())
            TRN_ATTIRISANA.rollback();
        showStandardError(e);
        return Outcome::DeleteFailed;
    }
    if (open.any()
        && !dialogs.question(openMoneyQuestion(open), QString(), platform::DefaultButton::No))
        return Outcome::Declined;
    PurgeSettings run = settings;
    // An existing file is never taken for the copy: it holds the books as they stood then.
    if (QFileInfo::exists(platform::localPath(run.copyPath))) {
        // The fresh name is built from the clock's date.
        const QString fresh = freeCopyPath(run.copyPath, m_clock().date());
        if (!dialogs.question(QStringLiteral("Šāds datu kopijas fails jau eksistē:\n%1\nTas netiks "
                                             "mainīts. Kopija tiks izveidota jaunā failā:\n%2\n\n"
                                             " Vai turpināt procesu ?")
                                      .arg(run.copyPath, fresh),
                              QString(),
                              platform::DefaultButton::No))
            return Outcome::Declined;
        run.copyPath = fresh;
        m_copyPath = fresh;
        // Saved so a later run starts from the name the copy was made under.
        SavePurgeSettings(run);
    }
    LogPurgeStart(run.copyPath);
    // Nothing is deleted unless the copy succeeded.
    if (CopyDatabaseForPurge(run, databasePath) < 0) {
        dialogs.message(QStringLiteral("Datu kopiju neizdevās veikt, darbs tiek pārtraukts !!!"));
        return Outcome::CopyFailed;
    }

    try {
        deleteOldRows(purgeDate);
    } catch (const std::exception &e) {
        // Nothing of a half-done purge may be committed later.
        try {
            if (TRN_ATTIRISANA.active())
                TRN_ATTIRISANA.rollback();
        } catch (const std::exception &error) {
            // The delete's own error is the one shown.
            qCWarning(core::lcPurge)
                    << "rollback after a failed delete failed:" << platform::errorMessage(error);
        }
        showStandardError(e);
        return Outcome::DeleteFailed;
    }
    return Outcome::Done;
}

std::pair<int, int> DataPurge::keepJoined(const QDate &purgeDate)
{
    // keepJoined may run first in a purge, from openMoney, so it starts the transaction itself.
    TRN_ATTIRISANA.startIfNeeded();
    const QVariantMap date = dayParams(purgeDate);
    // A transaction kept open by an earlier run may still hold its rows.
    fb::Query(TRN_ATTIRISANA, "DELETE FROM O_ATTIRISANA_PALIEK").exec();
    fb::Query payments(TRN_ATTIRISANA, purge::keepPayments);
    fb::Query invoices(TRN_ATTIRISANA, purge::keepInvoices);
    // Each pass runs both keep statements. The loop stops after a pass in which neither inserted a
    // row, so rows added by one statement can bring in more through the other.
    for (bool added = true; added;) {
        payments.exec(date);
        invoices.exec(date);
        added = payments.rowsAffected() + invoices.rowsAffected() > 0;
    }
    fb::Query kept(TRN_ATTIRISANA, purge::keptCount);
    kept.open();
    // The first two columns of keptCount, returned as (payments, invoices).
    return {kept.field(0).asInt(), kept.field(1).asInt()};
}

DataPurge::OpenMoney DataPurge::openMoney(const QDate &purgeDate)
{
    // The kept table is filled before the three counts are read.
    keepJoined(purgeDate);
    const QVariantMap date = dayParams(purgeDate);
    OpenMoney out;
    fb::Query invoices(TRN_ATTIRISANA, purge::openInvoices);
    invoices.setParams(date);
    invoices.open();
    out.invoices = invoices.field(0).asInt();
    out.unpaid = invoices.field(1).asDouble();
    fb::Query advances(TRN_ATTIRISANA, purge::openAdvances);
    advances.setParams(date);
    advances.open();
    out.advances = advances.field(0).asInt();
    out.advanceSum = advances.field(1).asDouble();
    fb::Query work(TRN_ATTIRISANA, purge::unbilledWork);
    work.setParams(date);
    work.open();
    out.entries = work.field(0).asInt();
    out.hours = work.field(1).asDouble();
    out.work = work.field(2).asDouble();
    return out;
}

QString DataPurge::openMoneyQuestion(const OpenMoney &open)
{
    QString text = QStringLiteral("Attīrīšana dzēsīs vēl neslēgtu naudu:");
    if (open.invoices > 0)
        text += QStringLiteral("\nNeapmaksāti rēķini: %1, neapmaksāts kopā %2")
                        .arg(open.invoices)
                        .arg(core::moneyText(open.unpaid));
    if (open.advances > 0)
        text += QStringLiteral("\nNeizlietoti avansi: %1, kopā %2")
                        .arg(open.advances)
                        .arg(core::moneyText(open.advanceSum));
    if (open.entries > 0)
        text += QStringLiteral("\nRēķinā neiekļauts darbs: ieraksti %1, stundas %2, summa bez "
                               "PVN %3")
                        .arg(open.entries)
                        .arg(core::moneyText(open.hours))
                        .arg(core::moneyText(open.work));
    return text
           + QStringLiteral("\nTie paliks tikai datu kopijā.\nAttīrīšana dzēš arī bloķēto dienu "
                            "ierakstus.\n\nVai tiešām dzēst tos ?");
}

void DataPurge::deleteOldRows(const QDate &purgeDate)
{
    platform::BusyCursor busy;
    TRN_ATTIRISANA.startIfNeeded();
    // The purge exists to delete old records, of locked days too.
    const LockedDaysAllowed oldDays(TRN_ATTIRISANA);
    const QVariantMap date = dayParams(purgeDate);
    int done = 2;
    auto run = [&](const fb::Sql &sql) {
        fb::Query query(TRN_ATTIRISANA, sql);
        query.exec(date);
        progress(++done);
    };
    LogPurgeStep(QStringLiteral("Dzēšu operāciju žurnālu"));
    run(purge::deleteJournal);
    // Taken after the journal is gone, and reported only when something is kept.
    const auto [keptPayments, keptInvoices] = keepJoined(purgeDate);
    if (keptPayments + keptInvoices > 0)
        LogPurgeStep(QStringLiteral("Paliek saistītās apmaksas: %1, rēķini: %2")
                             .arg(keptPayments)
                             .arg(keptInvoices));
    LogPurgeStep(QStringLiteral("Dzēšu apmaksas"));
    {
        // The only statement that also gets the date as DIENA. Its block ends the query before the
        // deletes.
        fb::Query mark(TRN_ATTIRISANA, purge::markLines);
        QVariantMap marked = date;
        marked.insert(QStringLiteral("DIENA"), purgeDate);
        mark.exec(marked);
    }
    run(purge::deleteAllocations);
    run(purge::deletePayments);
    LogPurgeStep(QStringLiteral("Dzēšu izrakstītos rēķinus"));
    run(purge::deleteInvoiceLines);
    run(purge::deleteInvoices);
    LogPurgeStep(QStringLiteral("*********** PROCESS BEIDZIES ***************"));
    // Reached only when every delete succeeded; a throw earlier makes process roll back instead.
    TRN_ATTIRISANA.commitRetaining();
}

} // namespace core
