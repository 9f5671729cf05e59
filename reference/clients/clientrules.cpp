/*
 * Holds the client editor's rules that read N_KLIENTS through the session's transaction, and two
 * text helpers: the delete refusal text and the cut of a typed code. nextClientCode,
 * FindDuplicateRegNr and clientExists each start the transaction if needed before their query.
 */
#include "reference/clients/clientrules.h"

#include "core/procs/lookups.h"
#include "core/procs/numberrules.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

namespace reference {

// The text ends in a blank line so the database's own message can follow it.
QString relatedDataRefusal()
{
    return QStringLiteral(
            "Dzēšana netiks izdarīta, atrasti dati saistītajās tabulās (datu bāzēs) !!!\n\n");
}

QString nextClientCode(core::TMainFormDati &session)
{
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT IDKODS FROM N_KLIENTS where idkods!='' ORDER BY IDKODS");
    // Starting at 1 makes an empty table, or one with no numeric code, give "2". Codes "7", " 12"
    // and "A5" give 12, so "13".
    qint64 largest = 1;
    for (const fb::Query &row : q.rows()) {
        bool ok = false;
        const qint64 n = row.field(0).asString().trimmed().toLongLong(&ok);
        if (ok && n > largest)
            largest = n;
    }
    return QString::number(largest + 1);
}

QString cutClientCode(const QString &code)
{
    // Only the first '=' counts: "12=A=B" becomes "12", and a code without '=' is returned whole.
    const qsizetype at = code.indexOf(QLatin1Char('='));
    return at < 0 ? code : code.left(at);
}

std::optional<QString>
FindDuplicateRegNr(core::TMainFormDati &session, const QString &regNr, int isn)
{
    if (regNr.isEmpty())
        return std::nullopt;
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT GNOS, ISN FROM N_KLIENTS WHERE N_KLIENTS.REGNR =:REGNR AND "
                "N_KLIENTS.ISN != :ISN");
    q.setParam(QStringLiteral("REGNR"), regNr);
    q.setParam(QStringLiteral("ISN"), isn);
    q.open();
    // Only the first row's name is returned, in whatever order the database gives.
    if (q.eof())
        return std::nullopt;
    return q.field(0).asString();
}

bool clientExists(core::TMainFormDati &session, int isn)
{
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(session.CORVANTIS_DB_TRAN, "SELECT COUNT(*) FROM N_KLIENTS WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), isn);
    return q.scalar().toInt() > 0;
}

// The payment days are checked first, so the code lookup runs only when they pass; a null value
// skips the bound check.
std::optional<core::Refusal> checkClientSave(core::TMainFormDati &session,
                                             int isn,
                                             const QVariant &paymentDays,
                                             const QString &code)
{
    // The invoices' due dates count these days from their date.
    if (!paymentDays.isNull()
        && !core::isWithinBounds(core::NumberKind::PaymentDays, paymentDays.toDouble()))
        return core::Refusal{core::numberMessage(core::NumberKind::PaymentDays,
                                                 QStringLiteral("Apmaksas dienas")),
                             QStringLiteral("KONSIGN_DIENAS")};
    if (core::ClientCodeTaken(session, isn, code))
        return core::Refusal{QStringLiteral("Klienta kods nedrīkst atkārtoties (klienta kodā vai "
                                            "klientu struktūrvienību kodā) !!!"),
                             QStringLiteral("IDKODS")};
    return std::nullopt;
}

} // namespace reference
