/*
 * Logs a user on to one of the databases listed in the registry. load() fills the choices: the
 * last user, the database names with their paths side by side, and the last index. It writes a
 * default entry when the list key is missing. logOn() checks the input, reconnects the session's
 * database, upgrades it, checks the user and password, saves the choices and writes an O_LOGON
 * row. checkUser sets m_oldFormAccepted, and setNewPassword can change the password only while
 * that flag is set. endSession closes the row that recordLogon opened.
 */
#include "core/session/logon.h"

#include "core/procs/logging.h"
#include "core/session/mainformdati.h"
#include "core/session/passwords.h"
#include "database/upgrade.h"
#include "platform/codec.h"
#include "platform/fb/database.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>

namespace core {

namespace {

// This key holds LastUser and LastDBIndex; logOn and closing write them and load reads them.
const QString passwordKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Password");
const QString databasesKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Bazes");
const QString freeReportKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Kovrel");
// The default last user, and the only name that may create the first N_USERS row of an empty
// table.
const QString builtInUser = QStringLiteral("KELDU");
// The log-on dialog's boxes a refusal puts the focus on.
const QString databaseBox = QStringLiteral("cmbDatuBaze");
// The box names are passed in each Refusal so the dialog can focus the box.
const QString userNameBox = QStringLiteral("shLietotajs");
const QString passwordBox = QStringLiteral("Password");

// GNOS holds the scrambled name; the extra length condition makes the match exact (see checkUser).
const fb::Sql selectUser
        = "SELECT ISN, GNOS, PASWORD, IESPEJAS, ISAGENTS, ISAGENTSLIST, REPORT_OUT FROM N_USERS"
          " WHERE GNOS=:GNOS AND OCTET_LENGTH(GNOS)=:GNOS_LENGTH";

// The list sorts its names as the user reads them: Latvian order, case ignored.
void sortNames(QStringList &names)
{
    // The stable sort keeps registry order for names the collator ranks equal, such as names that
    // differ only in case.
    QCollator collator{QLocale(QLocale::Latvian, QLocale::Latvia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
}

bool usersTableEmpty(fb::Transaction &transaction)
{
    // One row is enough to tell whether the table is empty.
    fb::Query q(transaction, "SELECT FIRST 1 ISN FROM N_USERS");
    q.open();
    return q.eof();
}

} // namespace

QString defaultDatabaseName()
{
    return QStringLiteral("GALVENĀ DATU BĀZE");
}

QString defaultDatabasePath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Program Files\\Ostrelm\\Corvantis\\DB\\TOLMERA.GDB");
#else
    // The file scripts/run.sh creates.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Corvantis/DB/TOLMERA.GDB");
#endif
}

QString deriveFreeReportDbPath(const QString &databasePath)
{
    // Both separator kinds count, as platform::isPathSeparator decides.
    const auto lastSeparator = [](const QString &text) {
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            if (platform::isPathSeparator(text.at(i)))
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype cut = lastSeparator(databasePath);
    // The path's own separator is reused, so a path written with "/" gets "/" throughout.
    const QChar separator = cut >= 0 ? databasePath.at(cut) : QChar(u'\\');
    QString folder = cut >= 0 ? databasePath.left(cut) : QString();
    // A file in a drive's root: the folder is the root with its separator.
    if (folder.endsWith(u':'))
        folder += separator;
    // "C:\Data\DB\TOLMERA.GDB" gives parent "C:\Data" and the result
    // "C:\Data\DB_D\TOLMERAFREE.GDB". "C:\X.GDB" gives folder "C:\" and parent "C:", so the result
    // is "C:\DB_D\TOLMERAFREE.GDB".
    const QString parent = folder.left(std::max<qsizetype>(0, lastSeparator(folder)));
    return parent + separator + QStringLiteral("DB_D") + separator
           + QStringLiteral("TOLMERAFREE.GDB");
}

LogonService::LogonService(core::TMainFormDati &session)
    : m_session(session)
{}

void LogonService::load()
{
    platform::Registry registry;
    // Reset first so a repeated load does not append the list twice.
    m_choices = LogonChoices();

    m_choices.lastUser = builtInUser;
    if (registry.openKey(passwordKey, false)) {
        const QString last = registry.readString(QStringLiteral("LastUser")).value_or(QString());
        if (!last.isEmpty())
            m_choices.lastUser = last;
    }

    if (registry.openKey(databasesKey, false)) {
        // Each value name is a database name and its value the path. The names are sorted before
        // appending so that names and paths keep the same index.
        QStringList names = registry.getValueNames();
        sortNames(names);
        for (const QString &name : names) {
            m_choices.databaseNames.append(name);
            m_choices.databasePaths.append(registry.readString(name).value_or(QString()));
        }
    } else {
        // Without the key a default entry is written and used; it is still used when the key
        // cannot be made.
        if (registry.openKey(databasesKey, true))
            registry.writeString(defaultDatabaseName(), defaultDatabasePath());
        m_choices.databaseNames.append(defaultDatabaseName());
        m_choices.databasePaths.append(defaultDatabasePath());
        m_choices.selectedIndex = 0;
    }

    if (registry.openKey(passwordKey, false)) {
        if (const auto index = registry.readInteger(QStringLiteral("LastDBIndex"))) {
            // A stored index outside the list becomes -1, and the step at the end turns that into
            // 0.
            m_choices.selectedIndex
                    = *index >= 0 && *index < m_choices.databaseNames.size() ? *index : -1;
        }
    }

    // A stored folder here takes precedence; logOn derives a path only when this leaves it empty.
    if (registry.openKey(freeReportKey, false))
        m_session.FreeReportDbPath
                = registry.readString(QStringLiteral("Katalogs")).value_or(QString());
    registry.closeKey();

    // With 3 names and a stored index of 5, the index becomes -1 and then 0.
    if (m_choices.selectedIndex < 0 && !m_choices.databaseNames.isEmpty())
        m_choices.selectedIndex = 0;
}

std::optional<Refusal>
LogonService::logOn(int selectedIndex, const QString &userName, const QString &password)
{
    // Cleared first so a flag from an earlier log-on cannot allow setNewPassword after this one
    // fails.
    m_oldFormAccepted = false;
    // The checks run in order: database, empty name, name rules, password rules. The first failure
    // is returned with its box.
    if (selectedIndex < 0 || selectedIndex >= m_choices.databaseNames.size()
        || m_choices.databaseNames.at(selectedIndex).isEmpty())
        return Refusal{QStringLiteral("Nav izvēlēts datu bāzes vārds !!!"), databaseBox};
    if (userName.isEmpty())
        return Refusal{QStringLiteral("Ievadiet korektu lietotāja vārdu !!!"), userNameBox};
    if (auto refusal = userNameRefusal(userName, userNameBox))
        return refusal;
    if (auto refusal = passwordRefusal(password, passwordBox))
        return refusal;

    fb::Database &db = m_session.CORVANTIS_DB;
    try {
        // Disconnecting first lets a second attempt switch to another database.
        db.disconnect();
        db.setPath(m_choices.databasePaths.at(selectedIndex));
        db.connect();
    } catch (const fb::DbError &error) {
        QString message = QStringLiteral("Nevaru atvērt datu bāzi !!!\n") + error.message();
        if (error.heldByAnotherProgram())
            message += QStringLiteral("\nDatu bāzi pašlaik izmanto cita programma. Aizveriet to"
                                      " un mēģiniet vēlreiz.");
        // A connection failure is thrown as UnusableDatabase rather than returned as a Refusal.
        throw UnusableDatabase(message);
    }

    // A database made by an earlier program is brought up to date before anything reads it; one
    // that a newer program has changed, or that could not be brought up to date, is left closed.
    std::optional<QString> unusable;
    try {
        // The free-report dictionary, an empty database: none of the program's tables.
        if (database::upgradeMainDatabase(db).from == 0)
            unusable = database::notMainDatabaseMessage(db.path());
    } catch (const platform::Error &error) {
        unusable = error.message();
    }
    if (unusable) {
        // The session is not left connected to a database it cannot use.
        db.disconnect();
        throw UnusableDatabase(*unusable);
    }

    // The user is looked up only after the upgrade, so N_USERS has the columns selectUser reads.
    if (const auto rejection = checkUser(userName, password))
        return rejection;

    platform::Registry registry;
    // The choices are saved only after the user and password are accepted.
    if (registry.openKey(passwordKey, true)) {
        registry.writeString(QStringLiteral("LastUser"), userName);
        registry.writeInteger(QStringLiteral("LastDBIndex"), selectedIndex);
    }
    registry.closeKey();

    recordLogon();

    if (m_session.FreeReportDbPath.isEmpty())
        m_session.FreeReportDbPath = deriveFreeReportDbPath(db.path());
    // The flag stays set after the prompt so that setNewPassword can run.
    if (m_oldFormAccepted && askNewPassword)
        askNewPassword();
    return std::nullopt;
}

std::optional<Refusal> LogonService::checkUser(const QString &userName, const QString &password)
{
    // The name exactly as typed: a trailing blank is part of it.
    const QByteArray scrambledName = core::ScrambleUserName(platform::toWin1257(userName));
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    fb::Query lookup(tran, selectUser);
    lookup.setParam(QStringLiteral("GNOS"), scrambledName);
    // OCTETS compare as if padded with 0x00: "ANNA<" ends in 0x00 and would find "ANNA".
    lookup.setParam(QStringLiteral("GNOS_LENGTH"), int(scrambledName.size()));
    lookup.open();
    if (lookup.eof()) {
        lookup.close();
        // The built-in user is made only for a new database: where users exist, a missing row
        // must not hand every right to whoever types its name.
        if (userName != builtInUser || !usersTableEmpty(tran))
            return Refusal{QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"),
                           userNameBox};
        // The optional callback runs before the built-in user's row is inserted.
        if (ensureDefaultRows)
            ensureDefaultRows();
        fb::Query insert(tran, "INSERT INTO N_USERS (GNOS, ISUSERGROUP) VALUES (:GNOS, 1)");
        insert.setParam(QStringLiteral("GNOS"), scrambledName);
        insert.exec();
        // The retaining commit keeps the transaction usable, so the same lookup can be reopened
        // and find the new row.
        if (tran.active())
            tran.commitRetaining();
        lookup.open();
        if (lookup.eof())
            return Refusal{QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"),
                           userNameBox};
    }

    // Both current-form and old-form passwords are accepted; only Damaged and Wrong refuse.
    const PasswordCheck check = checkPassword(lookup.field("PASWORD").asString(), password);
    if (check == PasswordCheck::Damaged)
        return Refusal{QStringLiteral("Saglabātā parole ir bojāta, to nevar pārbaudīt."
                                      " Administratoram tā jāiestata no jauna !!!"),
                       passwordBox};
    if (check == PasswordCheck::Wrong)
        return Refusal{QStringLiteral("Nav ievadīta pareiza parole !!!"), passwordBox};

    // The session's user fields are filled only after the password has passed.
    m_session.CurrentUserIsn = lookup.field("ISN").asInt();
    m_session.CurrentAgentIsn = lookup.field("ISAGENTS").asInt();
    m_session.CurrentUserName
            = platform::fromWin1257(core::UnscrambleUserName(lookup.field("GNOS").asBytes()));
    m_session.CurrentUserRights = lookup.field("IESPEJAS").asString();
    m_session.VisibleAgentList = lookup.field("ISAGENTSLIST").asString();
    m_session.ReportOutputFolder = lookup.field("REPORT_OUT").asString();
    // An empty REPORT_OUT falls back to the temporary folder.
    if (m_session.ReportOutputFolder.isEmpty())
        m_session.ReportOutputFolder = platform::tempFolder();
    lookup.close();
    // Read by logOn for the prompt and by setNewPassword as its permission.
    m_oldFormAccepted = check == PasswordCheck::AcceptedByOldForm;
    return std::nullopt;
}

void LogonService::setNewPassword(const QString &password)
{
    // Only in place of an old-form hash that has just let its user in.
    if (!m_oldFormAccepted || m_session.CurrentUserIsn <= 0)
        throw platform::Error(QStringLiteral("Jaunu paroli var iestatīt tikai pēc pieteikšanās"
                                             " ar vecā veida paroli !!!"));
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // The update runs inside a change unit and is committed explicitly; if exec throws, commit is
    // never reached.
    fb::ChangeUnit unit(tran);
    fb::Query update(tran, "UPDATE N_USERS SET PASWORD=:PASWORD WHERE ISN=:ISN");
    update.exec({{QStringLiteral("PASWORD"), storedPassword(password)},
                 {QStringLiteral("ISN"), m_session.CurrentUserIsn}});
    unit.commit();
    // Cleared so the password can be replaced only once per old-form log-on.
    m_oldFormAccepted = false;
}

void LogonService::recordLogon()
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // If the insert fails, LogonIsn stays 0.
    m_session.LogonIsn = 0;
    try {
        // The key of this very row: another workstation may log on at the same moment.
        fb::Query insert(tran,
                         "INSERT INTO O_LOGON (ISUSER, START_TIME) VALUES (:ISUSER,"
                         " :START_TIME) RETURNING ISN");
        insert.exec({{QStringLiteral("ISUSER"), m_session.CurrentUserIsn},
                     {QStringLiteral("START_TIME"), QDateTime::currentDateTime()}});
        // RETURNING gives this row's own key, where reading the newest key could pick up another
        // workstation's row.
        m_session.LogonIsn = insert.field("ISN").asInt();
    } catch (const fb::DbError &error) {
        // A log-on without its record still counts.
        qCWarning(core::lcSession) << "log-on record not written:" << error.message();
    }
    // The commit runs whether or not the insert succeeded.
    if (tran.active())
        tran.commitRetaining();
}

void LogonService::closing(int selectedIndex)
{
    platform::Registry registry;
    // Only the index is saved on closing; the user name is saved by logOn.
    if (registry.openKey(passwordKey, true))
        registry.writeInteger(QStringLiteral("LastDBIndex"), selectedIndex);
    registry.closeKey();
}

void endSession(core::TMainFormDati &session)
{
    // Without a connection there is no row to close.
    if (!session.CORVANTIS_DB.connected())
        return;
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    fb::Query update(tran,
                     "UPDATE O_LOGON SET END_TIME=:END_TIME, LOGOFF='OK' WHERE"
                     " ISN=:ISN");
    // The row is the one recordLogon inserted, found by its returned key.
    update.exec({{QStringLiteral("END_TIME"), QDateTime::currentDateTime()},
                 {QStringLiteral("ISN"), session.LogonIsn}});
    if (tran.active())
        tran.commitRetaining();
}

} // namespace core
