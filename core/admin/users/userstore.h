#pragma once

#include "core/procs/lookupitems.h"

#include <QList>
#include <QString>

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

// The answer to an add or a save: the row written (isn), or the message to show and the box to
// focus; neither for an empty name.
struct UserOutcome
{
    enum class Focus { None, Name, Agent, Password };
    int isn = 0;
    QString message;
    Focus focus = Focus::None;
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

    UserOutcome addUser(int group, const UserInput &input);
    UserOutcome saveUser(int isn, const UserInput &input);
    void setRights(int isn, const QString &rights);
    void deleteUser(int isn);

private:
    // A user other than `exceptIsn` whose stored name the database takes as `name`'s (OCTETS
    // compare as if padded with zero bytes, so a name scrambled with trailing zeros clashes).
    std::optional<UserRecord> nameHolder(const QString &name, int exceptIsn) const;
    static std::optional<UserOutcome> refusedInput(const UserInput &input, bool forSave);
    UserOutcome nameTaken(const QString &name, const UserRecord &holder) const;

    core::TMainFormDati &m_session;
};

} // namespace core
