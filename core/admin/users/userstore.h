#pragma once

#include "core/procs/lookupitems.h"
#include "core/procs/refusal.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace core {
class TMainFormDati;
}

namespace core {

// A row of N_USERS as the users window shows it; the name unscrambled.
struct UserRecord
{
    int isn = 0;
    QString name;
    QString password; // the stored text: hash, ":" and salt, or empty
    QString rights;
    int group = 0;
    std::optional<int> agent;
    QString agentList;
    QString reportOut;
};

// What the user boxes hold when "Pievienot" or "Saglabāt" is pressed.
struct UserInput
{
    QString name;
    QString password;
    QString confirmation;
    std::optional<int> agent;
    QString agentList;
    QString reportOut;
};

// N_USERS for the users window, over the session's shared transaction. Every write commits
// retaining; nothing is audited.
class UserStore
{
public:
    explicit UserStore(core::TMainFormDati &session);

    LookupItems groups() const; // by name, the placeholder included
    LookupItems agents() const; // "UZVARDS VARDS" cut to 40, by surname and name
    // Every employee as "UZVARDS VARDS", uncut, the placeholder and blocked ones too.
    LookupItems allAgents() const;
    QList<UserRecord> users(int group) const; // sorted by name
    std::optional<UserRecord> user(int isn) const;

    // An add or a save: the key of the row written, or 0 with `refusal` set (its field the users
    // window's box); 0 and no refusal for an empty name.
    int addUser(int group, const UserInput &input, std::optional<Refusal> *refusal = nullptr);
    // The save of the user `asRead` as the window read it: refused with fb::StaleRowError, and
    // nothing written, when another workstation changed (or deleted) what this save writes.
    int saveUser(const UserRecord &asRead,
                 const UserInput &input,
                 std::optional<Refusal> *refusal = nullptr);
    // Applies `change` to the user's rights as stored now (read under a lock) and answers what
    // was written; fb::StaleRowError when the user is gone. Refused, and the stored rights
    // answered, when it takes the users' right from its last holder.
    QString changeRights(int isn,
                         const std::function<QString(const QString &)> &change,
                         std::optional<Refusal> *refusal = nullptr);
    // All the rights at once (pasted from another user).
    QString setRights(int isn, const QString &rights, std::optional<Refusal> *refusal = nullptr);
    // Refused, nothing deleted, for the last holder of the users' right.
    [[nodiscard]] std::optional<Refusal> deleteUser(int isn);

private:
    // A user other than `exceptIsn` whose stored name the database takes as `name`'s (OCTETS
    // compare as if padded with zero bytes, so a name scrambled with trailing zeros clashes).
    std::optional<UserRecord> lockedUser(int isn) const;
    std::optional<UserRecord> nameHolder(const QString &name, int exceptIsn) const;
    // Whether a user other than `isn` holds the users' right; the holders are locked, so two
    // administrators cannot each take it from the other at once.
    bool anotherAdministrator(int isn) const;
    static std::optional<Refusal> refusedInput(const UserInput &input, bool forSave);
    static Refusal nameTaken(const QString &name, const UserRecord &holder);

    core::TMainFormDati &m_session;
};

} // namespace core
