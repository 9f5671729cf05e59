#include "core/procs/importclaim.h"

#include "core/session/mainformdati.h"
#include "platform/error.h"
#include "platform/fb/error.h"

#include <QElapsedTimer>
#include <QThread>

namespace core {

namespace {

QString tableOf(ImportedList list)
{
    switch (list) {
    case ImportedList::Agents:
        return QStringLiteral("N_AGENTS");
    case ImportedList::Clients:
        return QStringLiteral("N_KLIENTS");
    case ImportedList::Cases:
        return QStringLiteral("N_LIETA");
    case ImportedList::Contracts:
        return QStringLiteral("N_LIGUMS");
    case ImportedList::Journal:
        return QStringLiteral("O_ZURNALS");
    }
    return QString();
}

} // namespace

QString waitingForImportText()
{
    return QStringLiteral("Gaida citas darbstacijas importu...");
}

ImportClaim::ImportClaim(TMainFormDati &session,
                         ImportedList list,
                         int waitSeconds,
                         const std::function<void()> &onWait)
    : ImportClaim(session, QStringList{tableOf(list)}, waitSeconds, onWait)
{}

ImportClaim::ImportClaim(TMainFormDati &session,
                         QStringList names,
                         int waitSeconds,
                         const std::function<void()> &onWait)
    : m_tran(session.CORVANTIS_DB)
{
    names.sort();
    names.removeDuplicates();
    if (tryClaim(names))
        return;
    m_waited = true;
    // From here each try waits on the holder's lock for a second. Only a request that waits
    // makes the embedded engine look whether the holder's process still lives: one that merely
    // asks would find the claim of a program that died held until every program on the file
    // had ended.
    m_tran.setParams(fb::TransactionParams::waitingAtMost(1));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (onWait)
            onWait();
        if (waited.elapsed() >= qint64(waitSeconds) * 1000)
            throw platform::Error(
                    QStringLiteral("Šo sarakstu pašlaik importē cita darbstacija. Mēģiniet "
                                   "vēlreiz, kad tā būs beigusi."));
        QElapsedTimer attempt;
        attempt.start();
        if (tryClaim(names))
            return;
        // A try refused without its wait is not repeated at once.
        if (attempt.elapsed() < 100)
            QThread::msleep(100);
    }
}

ImportClaim::~ImportClaim()
{
    try {
        release();
    } catch (const fb::DbError &) {
        // A lost connection took the claim with it.
    }
}

bool ImportClaim::tryClaim(const QStringList &names)
{
    try {
        fb::Query claim(m_tran, "INSERT INTO O_IMPORTI (SARAKSTS) VALUES (:SARAKSTS)");
        for (const QString &name : names)
            claim.exec({{QStringLiteral("SARAKSTS"), name}});
        return true;
    } catch (const fb::DbError &e) {
        if (m_tran.active())
            m_tran.rollback();
        if (e.lockConflict() || e.duplicateKey())
            return false;
        throw;
    }
}

void ImportClaim::release()
{
    if (m_tran.active())
        m_tran.rollback();
}

} // namespace core
