/*
 * Keeps the users table for the users window on the session's shared transaction. Lookups fill the
 * window's lists. Each write opens a change unit on that transaction and commits only after its
 * checks pass. Names are stored scrambled and encoded as Windows-1257, so every read unscrambles
 * through readUser and every write or name search scrambles the trimmed name first. Saving,
 * changing rights and deleting re-read the row under a lock, and they refuse any step that would
 * leave no user with the users' right, which anotherAdministrator checks while locking the other
 * holders.
 */
#include "core/admin/users/userstore.h"

#include "core/session/mainformdati.h"
#include "core/session/passwords.h"
#include "core/session/rights.h"
#include "platform/codec.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace core {

namespace {

// Ends with a space so a WHERE clause can be appended directly; every reader uses these columns,
// so readUser finds the same fields each time.
const fb::Sql userColumns
        = "SELECT ISN, ISAGENTS, GNOS, PASWORD, IESPEJAS, ISUSERGROUP, ISAGENTSLIST, REPORT_OUT"
          " FROM N_USERS ";

const QString nameTakenText = QStringLiteral("Šāds lietotājs jau ir reģistrēts sistēmā !!!");
// The users window's boxes a refusal puts the focus on.
const QString nameBox = QStringLiteral("EdLietotajs");
const QString passwordBox = QStringLiteral("EdParole");
const QString agentBox = QStringLiteral("cmbAgents");

// Whoever holds the users' right can open "Lietotāju tiesības"; without one, nobody can.
bool administers(const QString &name, const QString &rights)
{
    // The name is passed along with the rights, so a user can count as a holder by name as well as
    // by a rights entry.
    return core::rightGranted(name, rights, QLatin1String(core::rights::LietotajuTiesibas), 0);
}

QString lastAdministrator(const QString &what)
{
    // Puts the refused action in front of one shared explanation, so the rename, rights and delete
    // refusals read alike.
    return what
           + QStringLiteral(": tas ir vienīgais lietotājs ar tiesībām \"Serviss-Lietotāju "
                            "tiesības\", bez tām neviens nevarēs pārvaldīt lietotājus.\nVispirms "
                            "piešķiriet tās citam lietotājam.");
}

// A refused add or save: nothing written, key 0.
int refuse(std::optional<Refusal> *out, Refusal refusal)
{
    // With a null pointer the refusal is dropped and the caller sees only the 0.
    if (out)
        *out = std::move(refusal);
    return 0;
}

UserRecord readUser(const fb::Query &row)
{
    UserRecord user;
    user.isn = row.field("ISN").asInt();
    // A NULL partner leaves agent unset rather than 0, and saveUser compares it in that form.
    if (!row.field("ISAGENTS").isNull())
        user.agent = row.field("ISAGENTS").asInt();
    // The stored bytes are unscrambled first and then decoded from Windows-1257; the write paths
    // encode first and then scramble.
    user.name = platform::fromWin1257(core::UnscrambleUserName(row.field("GNOS").asBytes()));
    user.password = row.field("PASWORD").asString();
    user.rights = row.field("IESPEJAS").asString();
    user.group = row.field("ISUSERGROUP").asInt();
    user.agentList = row.field("ISAGENTSLIST").asString();
    user.reportOut = row.field("REPORT_OUT").asString();
    return user;
}

QVariant keyOrNull(const std::optional<int> &key)
{
    // An unset key is written as SQL NULL, not as 0.
    return key ? QVariant(*key) : QVariant();
}

QVariant textOrNull(const QString &text)
{
    // Empty text is written as NULL rather than as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

UserStore::UserStore(core::TMainFormDati &session)
    : m_session(session)
{}

LookupItems UserStore::groups() const
{
    return loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                           "SELECT ISN, GNOS FROM N_USERGROUP ORDER BY GNOS");
}

LookupItems UserStore::agents() const
{
    LookupItems out;
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                "SELECT ISN, VARDS, UZVARDS FROM N_AGENTS ORDER BY UZVARDS, VARDS");
    // Shown text is surname, a space and first name, cut to 40 characters: "Bērziņa" and "Anna"
    // give "Bērziņa Anna".
    for (const fb::Query &row : q.rows()) {
        const QString shown = row.field("UZVARDS").asString() + QLatin1Char(' ')
                              + row.field("VARDS").asString();
        out.push_back({row.field("ISN").asInt(), shown.left(40)});
    }
    return out;
}

LookupItems UserStore::allAgents() const
{
    return loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                           "SELECT ISN, UZVARDS, VARDS FROM N_AGENTS "
                           "ORDER BY UZVARDS, VARDS");
}

QList<UserRecord> UserStore::users(int group) const
{
    QList<UserRecord> out;
    fb::Query q(m_session.CORVANTIS_DB_TRAN, userColumns + "WHERE ISUSERGROUP=:ISUSERGROUP");
    q.setParam(QStringLiteral("ISUSERGROUP"), group);
    for (const fb::Query &row : q.rows())
        out << readUser(row);
    // Sorted here rather than in SQL because GNOS holds scrambled bytes; the collation works on
    // the unscrambled names, and stable_sort keeps query order for names that compare equal.
    QCollator collator{QLocale(QLocale::Latvian, QLocale::Latvia)};
    std::stable_sort(out.begin(), out.end(), [&](const UserRecord &a, const UserRecord &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

std::optional<UserRecord> UserStore::user(int isn) const
{
    fb::Query q(m_session.CORVANTIS_DB_TRAN, userColumns + "WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), isn);
    q.open();
    // No row for that key gives an empty result rather than a default record.
    if (q.eof())
        return std::nullopt;
    return readUser(q);
}

std::optional<UserRecord> UserStore::nameHolder(const QString &name, int exceptIsn) const
{
    fb::Query q(m_session.CORVANTIS_DB_TRAN, userColumns + "WHERE GNOS=:GNOS AND ISN<>:ISN");
    // The name is scrambled exactly as it is stored, so the database compares stored bytes;
    // exceptIsn leaves out the user being saved, and addUser passes 0.
    q.setParam(QStringLiteral("GNOS"), core::ScrambleUserName(platform::toWin1257(name)));
    q.setParam(QStringLiteral("ISN"), exceptIsn);
    q.open();
    if (q.eof())
        return std::nullopt;
    // Only the first matching row is read.
    return readUser(q);
}

Refusal UserStore::nameTaken(const QString &name, const UserRecord &holder)
{
    Refusal out{nameTakenText, nameBox};
    // A holder whose unscrambled name differs from the typed one clashes only in the stored bytes,
    // so the message says which user the name cannot be told apart from.
    if (holder.name != name)
        out.message += QStringLiteral("\nDatu bāzē vārds \"%1\" nav atšķirams no lietotāja \"%2\".")
                               .arg(name, holder.name);
    return out;
}

std::optional<Refusal> UserStore::refusedInput(const UserInput &input, bool forSave)
{
    // Checks run in this order and the first failure wins: name rules, matching confirmation,
    // password rules, then a chosen partner on save.
    if (auto refusal = userNameRefusal(input.name, nameBox))
        return refusal;
    if (input.password != input.confirmation)
        return Refusal{QStringLiteral("Paroles nesakrīt !!!"), passwordBox};
    if (auto refusal = passwordRefusal(input.password, passwordBox))
        return refusal;
    // addUser checks the partner itself before calling this, so this test only acts on saves.
    if (forSave && !input.agent)
        return Refusal{QStringLiteral("Datus izmainīt neizdevās !!!\nJāizvēlas partneris vai "
                                      "darbinieks !!!"),
                       agentBox};
    return std::nullopt;
}

int UserStore::addUser(int group, const UserInput &input, std::optional<Refusal> *refusal)
{
    const QString name = input.name.trimmed();
    // The partner is checked before anything else, so a blank name without a partner still gets
    // this refusal.
    if (!input.agent)
        return refuse(refusal,
                      {QStringLiteral("Jāizvēlas partneris vai darbinieks !!!"), agentBox});
    // A blank name returns 0 and sets no refusal.
    if (name.isEmpty())
        return 0;
    if (auto refused = refusedInput(input, false))
        return refuse(refusal, std::move(*refused));
    // The clash is checked before the change unit opens, so a clashing name is never inserted.
    if (const auto holder = nameHolder(name, 0))
        return refuse(refusal, nameTaken(name, *holder));

    const QString stored = storedPassword(input.password);
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    fb::ChangeUnit unit(tran);
    fb::Query insert(tran,
                     "INSERT INTO N_USERS (ISN, ISAGENTS, GNOS, PASWORD, IESPEJAS,"
                     " ISUSERGROUP, ISAGENTSLIST, REPORT_OUT) VALUES (NULL,"
                     " :ISAGENTS, :GNOS, :PASWORD, NULL, :ISUSERGROUP,"
                     " :ISAGENTSLIST, NULL) RETURNING ISN");
    insert.exec({{QStringLiteral("ISAGENTS"), keyOrNull(input.agent)},
                 {QStringLiteral("GNOS"), core::ScrambleUserName(platform::toWin1257(name))},
                 {QStringLiteral("PASWORD"), stored},
                 {QStringLiteral("ISUSERGROUP"), group},
                 {QStringLiteral("ISAGENTSLIST"), textOrNull(input.agentList)}});
    const int isn = insert.field("ISN").asInt();
    // The key is read before the commit; if exec throws, the commit is never reached and the
    // exception goes to the caller.
    unit.commit();
    return isn;
}

int UserStore::saveUser(const UserRecord &asRead,
                        const UserInput &input,
                        std::optional<Refusal> *refusal)
{
    const int isn = asRead.isn;
    const QString name = input.name.trimmed();
    // A blank name returns 0 with no refusal, as in addUser.
    if (name.isEmpty())
        return 0;
    if (auto refused = refusedInput(input, true))
        return refuse(refusal, std::move(*refused));
    // An unlocked existence check; the locked re-read inside the change unit repeats it.
    if (!user(isn))
        return refuse(refusal, {QStringLiteral("Lietotājs nav atrasts !!!"), {}});
    if (const auto holder = nameHolder(name, isn))
        return refuse(refusal, nameTaken(name, *holder));

    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    try {
        fb::ChangeUnit unit(tran);
        // What this save writes back must still be stored as the window read it (a typed
        // password is new whatever was stored: the log-on may have rehashed it meanwhile).
        const std::optional<UserRecord> stored = lockedUser(isn);
        // A row gone since it was read is thrown with true and no columns; changed columns are
        // thrown with false and their names below.
        if (!stored)
            throw fb::StaleRowError(true, {});
        // Only the columns this save overwrites are compared. IESPEJAS is written by changeRights,
        // and a typed password replaces whatever is stored, so neither is compared.
        QStringList changed;
        if (stored->name != asRead.name)
            changed << QStringLiteral("GNOS");
        if (stored->agent != asRead.agent)
            changed << QStringLiteral("ISAGENTS");
        if (stored->agentList != asRead.agentList)
            changed << QStringLiteral("ISAGENTSLIST");
        if (stored->reportOut != asRead.reportOut)
            changed << QStringLiteral("REPORT_OUT");
        // Any difference aborts before writing; for example, a partner changed on another
        // workstation gives the list "ISAGENTS".
        if (!changed.isEmpty())
            throw fb::StaleRowError(false, changed);
        // The built-in user holds every right by its name.
        if (administers(stored->name, stored->rights) && !administers(name, stored->rights)
            && !anotherAdministrator(isn))
            return refuse(refusal,
                          {lastAdministrator(QStringLiteral("Lietotāju nevar pārdēvēt")), nameBox});
        // Both boxes empty keep the stored password; a typed one is always hashed anew.
        const fb::Sql passwordPart
                = input.password.isEmpty() ? fb::Sql() : fb::Sql(", PASWORD=:PASWORD");
        // The rename refusal above returns before the commit, so nothing is written. The SET list
        // always rewrites name, partner, agent list and report output from the boxes, which is why
        // the stale check must pass first.
        fb::Query update(tran,
                         "UPDATE N_USERS SET GNOS=:GNOS, ISAGENTS=:ISAGENTS,"
                         " ISAGENTSLIST=:ISAGENTSLIST, REPORT_OUT=:REPORT_OUT"
                                 + passwordPart + " WHERE ISN=:ISN");
        QVariantMap values{
                {QStringLiteral("GNOS"), core::ScrambleUserName(platform::toWin1257(name))},
                {QStringLiteral("ISAGENTS"), keyOrNull(input.agent)},
                {QStringLiteral("ISAGENTSLIST"), textOrNull(input.agentList)},
                {QStringLiteral("REPORT_OUT"), textOrNull(input.reportOut)},
                {QStringLiteral("ISN"), isn}};
        // PASWORD is bound only when the statement contains it, and storedPassword runs on every
        // save with a typed password.
        if (!input.password.isEmpty())
            values.insert(QStringLiteral("PASWORD"), storedPassword(input.password));
        update.exec(values);
        unit.commit();
    } catch (const fb::StaleRowError &) {
        // Stale rows pass through unchanged so the caller can reload the user.
        throw;
    } catch (const fb::CodePageError &) {
        throw; // the window names its box
    } catch (const std::exception &e) {
        // Any other failure becomes a refusal carrying the exception's text and no box; the commit
        // was not reached.
        return refuse(
                refusal,
                {QStringLiteral("Datus izmainīt neizdevās !!!\n") + QString::fromUtf8(e.what()),
                 {}});
    }
    return isn;
}

std::optional<UserRecord> UserStore::lockedUser(int isn) const
{
    // WITH LOCK makes the read lock the row, so another transaction writing the same user
    // conflicts with this one instead of interleaving.
    fb::Query q(m_session.CORVANTIS_DB_TRAN, userColumns + "WHERE ISN=:ISN WITH LOCK");
    q.setParam(QStringLiteral("ISN"), isn);
    q.open();
    if (q.eof())
        return std::nullopt;
    return readUser(q);
}

bool UserStore::anotherAdministrator(int isn) const
{
    // CONTAINING finds a superset (it ignores case); the rule itself picks the holders.
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                userColumns + "WHERE GNOS=:BUILTIN OR IESPEJAS CONTAINING :ENTRY WITH LOCK");
    // Selects the built-in user by its scrambled name, or any row whose rights contain the users'
    // right code followed by "_T", which is its view flag set.
    q.setParams({{QStringLiteral("BUILTIN"),
                  core::ScrambleUserName(platform::toWin1257(QStringLiteral("KELDU")))},
                 {QStringLiteral("ENTRY"),
                  QLatin1String(core::rights::LietotajuTiesibas) + QStringLiteral("_T")}});
    for (const fb::Query &row : q.rows()) {
        const UserRecord user = readUser(row);
        // The rows found are a wider set than the rule, so each is rechecked with administers, and
        // the user being changed is skipped.
        if (user.isn != isn && administers(user.name, user.rights))
            return true;
    }
    return false;
}

QString UserStore::changeRights(int isn,
                                const std::function<QString(const QString &)> &change,
                                std::optional<Refusal> *refusal)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // Opened before the locked read, so the read, the last-administrator check and the update
    // share one change unit.
    fb::ChangeUnit unit(tran);
    // The change goes onto the rights as stored now, so another administrator's meanwhile stay.
    const std::optional<UserRecord> stored = lockedUser(isn);
    if (!stored)
        throw fb::StaleRowError(true, {});
    // The check compares the user's holder status before and after the change; only a loss of the
    // users' right leads to asking for another holder.
    const QString rights = change(stored->rights);
    if (administers(stored->name, stored->rights) && !administers(stored->name, rights)
        && !anotherAdministrator(isn)) {
        // On refusal nothing is updated, and the stored rights are returned unchanged.
        refuse(refusal, {lastAdministrator(QStringLiteral("Šīs tiesības nevar atņemt")), {}});
        return stored->rights;
    }
    fb::Query update(tran, "UPDATE N_USERS SET IESPEJAS=:IESPEJAS WHERE ISN=:ISN");
    // Rights that end up empty are stored as NULL.
    update.exec({{QStringLiteral("IESPEJAS"), textOrNull(rights)}, {QStringLiteral("ISN"), isn}});
    unit.commit();
    return rights;
}

QString UserStore::setRights(int isn, const QString &rights, std::optional<Refusal> *refusal)
{
    // Replaces the whole string whatever is stored, but still goes through the last-administrator
    // check in changeRights.
    return changeRights(
            isn, [&rights](const QString &) { return rights; }, refusal);
}

std::optional<Refusal> UserStore::deleteUser(int isn)
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    fb::ChangeUnit unit(tran);
    // A missing row skips the check, and the DELETE then removes nothing.
    const std::optional<UserRecord> stored = lockedUser(isn);
    if (stored && administers(stored->name, stored->rights) && !anotherAdministrator(isn))
        return Refusal{lastAdministrator(QStringLiteral("Lietotāju nevar dzēst")), {}};
    fb::Query remove(tran, "DELETE FROM N_USERS WHERE ISN=:ISN");
    remove.exec({{QStringLiteral("ISN"), isn}});
    unit.commit();
    return std::nullopt;
}

} // namespace core
