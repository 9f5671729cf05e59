/*
 * Holds the rules of the journal entry form, run against the session's database transaction: a
 * service's price with the client's VAT exemption and special price, resolving the typed client to
 * a key, checking an entry before it is saved, and saving or deleting it with an audit record.
 * ValidateJournalEntry runs its checks in a fixed order, with entryClient, belongsTo and
 * checkEntryNumbers among them, and returns the first refusal together with the control to focus.
 * It also hands back the resolved client key through its out parameter. saveEntry writes the row
 * and its audit record in one change unit. deleteEntry rereads the row under lock before deciding
 * whether it may go.
 */
#include "journal/entries/entrylogic.h"

#include "core/procs/agentlist.h"
#include "core/procs/audit.h"
#include "core/procs/dates.h"
#include "core/procs/lockedchange.h"
#include "core/procs/lockeddays.h"
#include "core/procs/lookups.h"
#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/session/mainformdati.h"
#include "platform/fb/dataset.h"

namespace journal {

// RDB$DATABASE has exactly one row, so the LEFT JOINs give one row even when the service, the
// client or any special price is missing.
ServicePrice loadServicePrice(
        core::TMainFormDati &session, int service, int client, const QDate &day, double discount)
{
    // One statement: the service, the client's VAT exemption and the special price of the day,
    // the one whose period holds it (an empty bound is open) and starts latest, the first by key
    // among those that start alike.
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT P.NODOKLIS, P.PARDCENA1, P.DAUDZUMS_GABALI, P.TIPS, K.NAVPVNNOD, S.ISN, "
                "S.FLAG, S.CENA, S.ATLAIDE FROM RDB$DATABASE "
                "LEFT JOIN N_PRECE P ON P.ISN=:ISPRECE "
                "LEFT JOIN N_KLIENTS K ON K.ISN=:ISKLIENTS "
                "LEFT JOIN O_SPECCENAS S ON S.ISN=(SELECT FIRST 1 X.ISN FROM O_SPECCENAS X "
                "WHERE X.ISPRECE=:ISPRECE AND X.ISKLIENTS=:ISKLIENTS AND (X.DAT_NO IS NULL OR "
                "CAST(X.DAT_NO AS DATE)<=:DIENA) AND (X.DAT_LIDZ IS NULL OR "
                "CAST(X.DAT_LIDZ AS DATE)>=:DIENA) ORDER BY X.DAT_NO DESC NULLS LAST, X.ISN)");
    // ISPRECE and ISKLIENTS each appear twice in the statement and are set once, by name.
    q.setParam(QStringLiteral("ISPRECE"), service);
    q.setParam(QStringLiteral("ISKLIENTS"), client);
    q.setParam(QStringLiteral("DIENA"), day);
    q.open();
    ServicePrice out;
    out.price.discount = discount;
    PriceEntry::Service s;
    s.vat = q.field(0).asDouble();
    s.price = q.field(1).asDouble();
    // Flags are true only for "T"; any other value, empty included, is false.
    out.counted = q.field(2).asString() == QLatin1String("T");
    out.kind = q.field(3).asInt();
    const bool exempt = q.field(4).asString() == QLatin1String("T");
    std::optional<PriceEntry::Special> special;
    // A special price is passed on only when the joined S.ISN is positive, that is, when a special
    // price row was found.
    if (q.field(5).asInt() > 0)
        special = PriceEntry::Special{
                q.field(6).asInt(), q.field(7).asDouble(), q.field(8).asDouble()};
    out.price.apply(s, exempt, special);
    return out;
}

// Returns a client key, 0 for none, or -1 when the name is ambiguous. The order is: the held
// client if the text matches its text or name, then an exact item text, then the item names, and
// only when no item has that name, the database. For example, two items named "Ozols" with
// different texts and a text of "Ozols" give -1.
int entryClient(core::TMainFormDati &session,
                const ClientItems &items,
                const QString &text,
                int held)
{
    if (text.trimmed().isEmpty())
        return 0;
    if (held > 0) {
        const ClientItem *item = reference::findClient(items, held);
        // A client added since the box was filled is not among its items.
        const QString name
                = item ? item->name
                       : core::LookupText(
                               session, QStringLiteral("N_KLIENTS"), held, QStringLiteral("GNOS"));
        // The empty-name guard means a held key that the lookup cannot find never matches.
        if ((item && text == item->text) || (!name.isEmpty() && text == name))
            return held;
    }
    // Matches on the item text come before names, and the first match wins.
    for (const ClientItem &item : items)
        if (item.text == text)
            return item.isn;
    QList<int> named;
    for (const ClientItem &item : items)
        if (item.name == text)
            named << item.isn;
    if (named.isEmpty()) {
        fb::Query q(session.CORVANTIS_DB_TRAN, "SELECT ISN FROM N_KLIENTS WHERE GNOS=:GNOS");
        q.setParam(QStringLiteral("GNOS"), text);
        for (const fb::Query &row : q.rows())
            named << row.field(0).asInt();
    }
    // More than one key with the same name is refused rather than one of them picked.
    if (named.size() > 1)
        return -1;
    return named.isEmpty() ? 0 : named.first();
}

// The first row with DEF_PRECE='T', or 0 when there is none.
int defaultService(core::TMainFormDati &session)
{
    fb::Query q(session.CORVANTIS_DB_TRAN, "SELECT ISN FROM N_PRECE WHERE DEF_PRECE='T'");
    q.open();
    return q.eof() ? 0 : q.field(0).asInt();
}

// Key 1 passes for any client without a query. Any other key must exist and carry the same
// ISKLIENTS, and a missing row gives false.
static bool belongsTo(core::TMainFormDati &session, const fb::Sql &table, int key, int client)
{
    if (key == 1)
        return true;
    fb::Query q(session.CORVANTIS_DB_TRAN,
                fb::Sql("SELECT ISKLIENTS FROM %1 WHERE ISN=:ISN").arg(table));
    q.setParam(QStringLiteral("ISN"), key);
    q.open();
    return !q.eof() && q.field(0).asInt() == client;
}

// The order of the checks decides which control is focused first. client is written before the
// later checks, so it holds the resolved key, or -1 or 0, even when a later check refuses.
std::optional<core::Refusal> ValidateJournalEntry(core::TMainFormDati &session,
                                                  const EntryInput &e,
                                                  int &client,
                                                  const QDate &storedDay)
{
    auto refuse = [](const char *message, const char *control) {
        return std::optional<core::Refusal>(
                core::Refusal{QString::fromUtf8(message), QString::fromLatin1(control)});
    };
    // An invalid day and a day before firstEntryDay are both treated as no date.
    if (!e.day.isValid() || e.day < core::firstEntryDay())
        return refuse("Nav ievadīts datums !!!", "dtDatums");
    if (e.service == 0)
        return refuse("Nav ievadīts pakalpojums !!!", "ISPRECE");
    if (e.agent == 0)
        return refuse("Nav ievadīts darbinieks !!!", "ISAGENTS");
    const core::VisibleAgents visible = core::parseVisibleAgentList(session.VisibleAgentList);
    // An agent outside the visible list is refused unless the list covers all agents.
    if (!visible.all && !visible.keys.contains(e.agent))
        return refuse("Jums nav tiesību reģistrēt darbu uz šo darbinieku !!!", "ISAGENTS");
    client = entryClient(session, e.clients, e.clientText, e.heldClient);
    if (client < 0)
        return refuse("Klienti ar šādu nosaukumu ir vairāki, izvēlieties klientu sarakstā "
                      "vai ar pogu \"Klients\" !!!",
                      "cmbKlients");
    if (client == 0)
        return refuse("Nav ievadīts klients !!!", "cmbKlients");
    // A contract or case of another client is refused like a missing one.
    if (e.contract == 0 || !belongsTo(session, "N_LIGUMS", e.contract, client))
        return refuse("Nav ievadīts līgums !!!", "ISLIGUMS");
    if (e.caseKey == 0 || !belongsTo(session, "N_LIETA", e.caseKey, client))
        return refuse("Nav ievadīta lieta !!!", "ISLIETA");
    if (e.description.isEmpty())
        return refuse("Nav ievadīts darba apraksts !!!", "TXT_REKINA");
    // An empty control name focuses nothing.
    if (!core::IsDayOpen(session, e.day))
        return refuse("Datums ir bloķēts, labošanu izdarīt nedrīkst !!!", "");
    // An invalid storedDay skips this check. A valid one must also lie in an open day, so an entry
    // on a locked day cannot be moved out of it.
    if (storedDay.isValid() && !core::IsDayOpen(session, storedDay))
        return core::Refusal{core::lockedStoredDayMessage(storedDay), QString()};
    return checkEntryNumbers(e);
}

// Colons are removed first, so an empty mask such as " : " becomes "  " and counts as blank.
bool isBlankDuration(QString text)
{
    text.remove(QLatin1Char(':'));
    return text.trimmed().isEmpty();
}

// Quantities are checked for counted services and hours otherwise. A blank duration counts as 0
// and is not refused.
std::optional<core::Refusal> checkEntryNumbers(const EntryInput &e)
{
    auto refuse = [](const QString &message, const char *control) {
        return std::optional<core::Refusal>(core::Refusal{message, QString::fromLatin1(control)});
    };
    const core::NumberKind hoursKind
            = e.counted ? core::NumberKind::Quantity : core::NumberKind::Hours;
    // Empty is none; anything else a number of the kind within its bounds.
    auto duration = [&](const QString &text) -> std::optional<double> {
        if (isBlankDuration(text))
            return 0.0;
        const auto v = parseDuration(text);
        if (v && core::isWithinBounds(hoursKind, *v))
            return v;
        return std::nullopt;
    };
    // Only the validity of the duration matters; its value is not used further.
    if (!duration(e.duration))
        return refuse(core::numberMessage(hoursKind, e.durationCaption), "cmbIlgums");
    const auto invoiced = duration(e.invoicedDuration);
    if (!invoiced)
        return refuse(core::numberMessage(hoursKind, QStringLiteral("Rēķinā")), "edIlgumsRekina");
    if (!e.price)
        return refuse(core::noNumberMessage(QStringLiteral("Takse")), "CENA");
    if (!core::isMoneyAmount(*e.price))
        return refuse(core::moneyRangeMessage(), "CENA");
    if (!e.vat || !core::isWithinBounds(core::NumberKind::VatRate, *e.vat))
        return refuse(core::numberMessage(core::NumberKind::VatRate, QStringLiteral("PVN")),
                      "NODOKLIS");
    if (!e.discount || !core::isWithinBounds(core::NumberKind::Discount, *e.discount))
        return refuse(core::numberMessage(core::NumberKind::Discount, QStringLiteral("Atlaide(%)")),
                      "ATLAIDE");
    // Both the plain product and the sum after VAT and discount must be within derived-sum bounds.
    // A blank invoiced duration gives 0 for both.
    if (!core::isDerivedSum(*e.price * *invoiced)
        || !core::isDerivedSum(entrySum(*e.price, *invoiced, *e.vat, *e.discount)))
        return refuse(core::derivedSumMessage(QStringLiteral("Summa")), "edIlgumsRekina");
    return std::nullopt;
}

// True for an entry that is not excluded, has a nonzero duration and has no invoiced duration.
// Unparseable text counts as 0 here, since checkEntryNumbers refuses it separately.
bool lacksInvoicedDuration(const EntryInput &e, bool excluded)
{
    auto hours = [](const QString &text) {
        return isBlankDuration(text) ? 0.0 : parseDuration(text).value_or(0.0);
    };
    return !excluded && hours(e.duration) != 0.0 && hours(e.invoicedDuration) == 0.0;
}

// The wording speaks of a quantity for counted services and of hours otherwise.
QString noInvoicedDurationQuestion(bool counted)
{
    return counted ? QStringLiteral("Laukā \"Rēķinā\" nav daudzuma: ieraksts tiks saglabāts bez "
                                    "rēķinā iekļaujamā daudzuma un rēķinā netiks iekļauts. Vai "
                                    "tomēr saglabāt ?")
                   : QStringLiteral("Laukā \"Rēķinā\" nav ilguma: ieraksts tiks saglabāts bez "
                                    "rēķinā iekļaujamām stundām un rēķinā netiks iekļauts. Vai "
                                    "tomēr saglabāt ?");
}

// Returns the entry's key. For an append it is read after post; for an edit it is read before
// post. The audit record, J for an append and L for an edit, is written in the same change unit as
// the row, and both are committed together.
int saveEntry(core::TMainFormDati &session, fb::DataSet &data, const QString &clientName)
{
    // The state is read before post, which ends the insert.
    const bool appending = data.state() == fb::DataSet::State::Insert;
    const QDateTime day = data.field(QStringLiteral("DATUMS")).asDateTime();
    int isn = 0;
    {
        fb::ChangeUnit unit(session.CORVANTIS_DB_TRAN);
        if (!appending)
            isn = data.field(QStringLiteral("ISN")).asInt();
        data.post();
        if (appending)
            isn = data.field(QStringLiteral("ISN")).asInt();
        core::LogIBOperation(session,
                             appending ? QStringLiteral("J") : QStringLiteral("L"),
                             clientName,
                             QStringLiteral("O_ZURNALS"),
                             &data,
                             QString(),
                             isn,
                             day);
        unit.commit();
    }
    return isn;
}

// Returns an empty string on success, otherwise the message that explains the refusal.
QString deleteEntry(core::TMainFormDati &session, const fb::DataSet &data)
{
    const int isn = data.field(QStringLiteral("ISN")).asInt();
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    // The list may be old: another workstation may have invoiced or deleted the entry since.
    core::LockedChange change(tran,
                              fb::Sql("SELECT ISPAVOUTDT, REKINS_IZRAKSTITS, DATUMS FROM "
                                      "O_ZURNALS WHERE ISN=:ISN WITH LOCK"),
                              isn);
    fb::Query &read = change.row();
    // The row is already gone.
    if (read.eof())
        return QStringLiteral("Nav datu, ko dzēst !!!");
    // A positive ISPAVOUTDT or REKINS_IZRAKSTITS = "T" means the entry has been invoiced.
    if (read.field(0).asInt() >= 1 || read.field(1).asString() == QLatin1String("T"))
        return QStringLiteral("Šim ierakstam ir izveidots rēķins, dzēst nedrīkst !!!");
    // The day is taken from the locked row, not from the possibly old list, and goes into the
    // audit record.
    const QDateTime day = read.field(2).asDateTime();
    // The read is closed before the delete runs in the same transaction.
    read.close();
    core::LogIBOperation(session,
                         QStringLiteral("D"),
                         data.field(QStringLiteral("KLIENTS")).asString(),
                         QStringLiteral("O_ZURNALS"),
                         &data,
                         QString(),
                         isn,
                         day);
    fb::Query del(tran, "DELETE FROM O_ZURNALS WHERE ISN=:ISN");
    del.setParam(QStringLiteral("ISN"), isn);
    del.exec();
    // Only this path commits. Every refusal returns before it.
    change.commit();
    return QString();
}

} // namespace journal
