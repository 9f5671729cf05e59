#pragma once

#include "core/procs/refusal.h"
#include "platform/error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace core {
class TMainFormDati;
}

namespace core {

// A database the log-on cannot use: it cannot be opened, or it is none of the program's, or of a
// newer version. The log-on dialog shows it in a box, its other refusals in the status bar.
class UnusableDatabase : public platform::Error
{
public:
    using platform::Error::Error;
};

// The database list of the log-on dialog and the choices remembered in the registry.
struct LogonChoices
{
    QString lastUser;          // "KELDU" when none is remembered
    QStringList databaseNames; // display names, sorted as the list shows them
    QStringList databasePaths; // entry for entry
    int selectedIndex = -1;    // -1 only for an empty list
};

// "GALVENĀ DATU BĀZE": the database a first start offers.
QString defaultDatabaseName();
QString defaultDatabasePath();

// The free-report dictionary beside the database's folder: "D:\\Office\\DB\\TOLMERA.GDB" gives
// "D:\\Office\\DB_D\\TOLMERAFREE.GDB"; the path's own separator is kept.
QString deriveFreeReportDbPath(const QString &databasePath);

// The log-on: the registry side of the dialog and the check of a user against N_USERS, which fills
// the session. No widgets here; TPasswordDlg maps its controls to it.
class LogonService
{
public:
    explicit LogonService(core::TMainFormDati &session);

    // Placeholder rows of the reference tables, run before the built-in user of a new database is
    // created (its user group is the placeholder row).
    std::function<void()> ensureDefaultRows;
    // Asked once the old form of the stored password has let the user in: it proves only half of
    // salt and password, so nothing made from the typed one is stored. The user may set a new
    // password through setNewPassword; until then the stored value stays.
    std::function<void()> askNewPassword;

    // Reads the database list, the last user and position and the dictionary path ("Katalogs");
    // creates the list with the default database when it is missing.
    void load();
    const LogonChoices &choices() const { return m_choices; }

    // Connects to the chosen database, checks the user and the password, fills the session,
    // remembers the choices and writes the O_LOGON row. Nothing on success, else the refusal (its
    // field the dialog's cmbDatuBaze, shLietotajs or Password). A database it cannot use is
    // thrown as UnusableDatabase, left closed; database errors after the connection is open are
    // thrown as fb::DbError.
    std::optional<Refusal>
    logOn(int selectedIndex, const QString &userName, const QString &password);

    // Stores the new password (its Argon2id string) of the user the old form has just let in,
    // committed at once. Refused at any other time; a refusal, the database's too, is thrown
    // (platform::Error) with the stored value unchanged.
    void setNewPassword(const QString &password);

    // The dialog closes (after a log-on or without one).
    void closing(int selectedIndex);

private:
    std::optional<Refusal> checkUser(const QString &userName, const QString &password);
    void recordLogon();

    core::TMainFormDati &m_session;
    LogonChoices m_choices;
    bool m_oldFormAccepted = false;
};

// The end of a session that logged on: its O_LOGON row gets END_TIME and LOGOFF "OK".
void endSession(core::TMainFormDati &session);

} // namespace core
