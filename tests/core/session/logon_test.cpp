/*
 * Tests LogonService: how load() builds the list of databases, the selected position and the last
 * user from the registry, and how logOn(index, user, password) checks the name and stored
 * password, opens and checks the chosen database, fills the TMainFormDati session and writes
 * O_LOGON rows. Each test builds a session and a service over it, calls load() before logOn(), and
 * then inspects either the returned rejection (a message plus the field to focus) or the
 * UnusableDatabase exception thrown for a database that cannot be used. The Logon fixture lists
 * one database under a scratch registry. The askNewPassword and ensureDefaultRows hooks let tests
 * answer the re-hash prompt and count the default-row step. Results are checked on the session's
 * fields and by querying the database directly.
 */
#include "core/session/logon.h"
#include "tests/support/sqltestdoor.h"

#include "core/session/mainformdati.h"
#include "database/upgrade.h"
#include "platform/paths.h"
#include "tests/support/logonfixture.h"
#include "tests/support/privateserver.h"

#include <QDir>
#include <QTemporaryDir>

using core::LogonService;

namespace {

// Rejection texts are compared exactly, so any change to the service's wording must be made here
// too.
const QString unknownUser = QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!");
const QString wrongPassword = QStringLiteral("Nav ievadīta pareiza parole !!!");
const QString damagedPassword = QStringLiteral("Saglabātā parole ir bojāta, to nevar pārbaudīt. "
                                               "Administratoram tā jāiestata no jauna !!!");
const QString nameOutsideCodePage = QStringLiteral(
        "Lietotāja vārdā ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257) !!!");
const QString passwordOutsideCodePage
        = QStringLiteral("Parolē ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257) !!!");

// Opens the key without creating it (false), so a missing key gives an invalid QVariant. A value
// stored as an integer comes back as int, so it compares equal to QVariant(1). Anything else is
// read as a string, with an empty string when it cannot be read.
QVariant readValue(const QString &key, const QString &name)
{
    platform::Registry registry;
    if (!registry.openKey(key, false))
        return QVariant();
    if (registry.getDataType(name) == platform::RegistryDataType::Integer)
        return *registry.readInteger(name);
    return registry.readString(name).value_or(QString());
}

// The message of the database the log-on refuses to use (thrown for a box), or nothing when it
// goes on without.
std::optional<QString> unusableDatabase(core::LogonService &logon,
                                        int index,
                                        const QString &user,
                                        const QString &password = {})
{
    // Only UnusableDatabase is caught. A rejection returned by logOn is dropped, so nullopt means
    // either success or an ordinary rejection, and any other exception escapes and fails the test.
    try {
        logon.logOn(index, user, password);
    } catch (const core::UnusableDatabase &error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

// No registry entries exist yet, so load() must fall back to one default database under the data
// folder and write it into the Bazes key.
TEST(LogonChoices, FirstStartListsTheDefaultDatabaseAndCreatesTheKey)
{
    testsupport::TempRegistry registry;
    QTemporaryDir data;
    const QByteArray formerData = qgetenv("XDG_DATA_HOME");
    // The default path is read during load(), so the variable can be put back before the checks.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    core::TMainFormDati session;
    LogonService logon(session);
    logon.load();
    qputenv("XDG_DATA_HOME", formerData);

    const QString path = data.path() + QStringLiteral("/Corvantis/DB/TOLMERA.GDB");
    EXPECT_EQ(logon.choices().databaseNames, QStringList{QStringLiteral("GALVENĀ DATU BĀZE")});
    EXPECT_EQ(logon.choices().databasePaths, QStringList{path});
    EXPECT_EQ(logon.choices().selectedIndex, 0);
    EXPECT_EQ(logon.choices().lastUser, QStringLiteral("KELDU"));
    EXPECT_EQ(readValue(QStringLiteral("Software\\OSTRELM\\Corvantis\\Bazes"),
                        QStringLiteral("GALVENĀ DATU BĀZE")),
              QVariant(path));
    // Only load() ran, with no log-on, so nothing has filled the free-report path yet.
    EXPECT_TRUE(session.FreeReportDbPath.isEmpty());
}

// A LastDBIndex stored as an integer within 0..3 is used as is; past the end, negative or stored
// as a string it falls back to 0. A missing or empty LastUser falls back to KELDU. Example: index
// 3 selects the fourth sorted name, "Cēsis".
TEST(LogonChoices, SortedListRememberedPositionAndUser)
{
    struct Case
    {
        const char *what;
        QVariant lastIndex; // invalid: no value
        QVariant lastUser;
        int selected;
        QString user;
    };
    // Each case runs against its own scratch registry, so remembered values cannot leak from one
    // case into the next.
    const Case cases[] = {
            {"nothing remembered", {}, {}, 0, QStringLiteral("KELDU")},
            {"second entry", 1, QStringLiteral("ANNA"), 1, QStringLiteral("ANNA")},
            {"last entry", 3, QString(), 3, QStringLiteral("KELDU")},
            {"past the end", 7, {}, 0, QStringLiteral("KELDU")},
            {"negative", -1, {}, 0, QStringLiteral("KELDU")},
            {"unreadable", QStringLiteral("2"), {}, 0, QStringLiteral("KELDU")},
    };
    for (const Case &c : cases) {
        testsupport::TempRegistry registry;
        {
            platform::Registry r;
            ASSERT_TRUE(r.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Bazes"), true));
            r.writeString(QStringLiteral("Bauska"), QStringLiteral("b.gdb"));
            r.writeString(QStringLiteral("alūksne"), QStringLiteral("a.gdb"));
            r.writeString(QStringLiteral("Cēsis"), QStringLiteral("c.gdb"));
            r.writeString(QStringLiteral("Ārzemes"), QStringLiteral("ar.gdb"));
            // openKey moves the Registry object's current key, so after this the remembered values
            // go under Password while the databases stay under Bazes.
            if (c.lastIndex.isValid() || c.lastUser.isValid()) {
                ASSERT_TRUE(
                        r.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Password"), true));
            }
            // The "unreadable" case stores "2" as a string, which proves a string-typed index is
            // ignored rather than converted.
            if (c.lastIndex.typeId() == QMetaType::Int)
                r.writeInteger(QStringLiteral("LastDBIndex"), c.lastIndex.toInt());
            else if (c.lastIndex.isValid())
                r.writeString(QStringLiteral("LastDBIndex"), c.lastIndex.toString());
            if (c.lastUser.isValid())
                r.writeString(QStringLiteral("LastUser"), c.lastUser.toString());
        }
        core::TMainFormDati session;
        LogonService logon(session);
        logon.load();
        // The order ignores case and sorts Ā beside A ("alūksne", "Ārzemes", "Bauska", "Cēsis"),
        // and each path stays paired with its name.
        EXPECT_EQ(logon.choices().databaseNames,
                  (QStringList{QStringLiteral("alūksne"),
                               QStringLiteral("Ārzemes"),
                               QStringLiteral("Bauska"),
                               QStringLiteral("Cēsis")}))
                << c.what;
        EXPECT_EQ(logon.choices().databasePaths,
                  (QStringList{QStringLiteral("a.gdb"),
                               QStringLiteral("ar.gdb"),
                               QStringLiteral("b.gdb"),
                               QStringLiteral("c.gdb")}))
                << c.what;
        EXPECT_EQ(logon.choices().selectedIndex, c.selected) << c.what;
        EXPECT_EQ(logon.choices().lastUser, c.user) << c.what;
    }
}

// The Bazes key exists but holds no values, so the list is empty and nothing is selected (-1).
TEST(LogonChoices, AnEmptyListSelectsNothing)
{
    testsupport::TempRegistry registry;
    platform::Registry r;
    ASSERT_TRUE(r.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Bazes"), true));
    core::TMainFormDati session;
    LogonService logon(session);
    logon.load();
    EXPECT_TRUE(logon.choices().databaseNames.isEmpty());
    EXPECT_EQ(logon.choices().selectedIndex, -1);
    // An index of -1 gives an ordinary rejection aimed at the database combo box; it does not
    // throw.
    const auto rejection = logon.logOn(-1, QStringLiteral("KELDU"), QString());
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->message, QStringLiteral("Nav izvēlēts datu bāzes vārds !!!"));
    EXPECT_EQ(rejection->field, QStringLiteral("cmbDatuBaze"));
}

// The derived path climbs to the folder above the database's folder and adds DB_D and
// TOLMERAFREE.GDB, keeping any server prefix before the colon and the separator style in use.
// Example: "D:\Data\Office\DB\TOLMERA.GDB" climbs to "D:\Data\Office". A file already at a root
// stays at that root, and a bare file name gives a path that starts with a separator.
TEST(LogonChoices, FreeReportDatabaseDerivedFromTheDatabasePath)
{
    const struct
    {
        QString database;
        QString dictionary;
    } cases[] = {
            {QStringLiteral("D:\\Data\\Office\\DB\\TOLMERA.GDB"),
             QStringLiteral("D:\\Data\\Office\\DB_D\\TOLMERAFREE.GDB")},
            {QStringLiteral("srv:D:\\DB\\TOLMERA.GDB"),
             QStringLiteral("srv:D:\\DB_D\\TOLMERAFREE.GDB")},
            {QStringLiteral("D:\\TOLMERA.GDB"), QStringLiteral("D:\\DB_D\\TOLMERAFREE.GDB")},
            {QStringLiteral("TOLMERA.GDB"), QStringLiteral("\\DB_D\\TOLMERAFREE.GDB")},
            {QStringLiteral("/home/anna/.local/share/Corvantis/DB/TOLMERA.GDB"),
             QStringLiteral("/home/anna/.local/share/Corvantis/DB_D/TOLMERAFREE.GDB")},
            {QStringLiteral("srv/3050:/var/lib/db/TOLMERA.GDB"),
             QStringLiteral("srv/3050:/var/lib/DB_D/TOLMERAFREE.GDB")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::deriveFreeReportDbPath(c.database), c.dictionary)
                << c.database.toStdString();
}

// Every test in this fixture starts with "Birojs" listed at the fixture's database file.
class Logon : public LogonFixture
{
protected:
    Logon() { listDatabase(QStringLiteral("Birojs"), file.path()); }

    // The stand-in for the placeholder rows: the user group the built-in user points to.
    void countPlaceholderRuns(LogonService &logon, core::TMainFormDati &session)
    {
        // Replaces the default-row step with a counter that also inserts user group ISN 1, which
        // the built-in user's ISUSERGROUP refers to. It runs in the session's transaction, so it
        // needs logOn to have opened CORVANTIS_DB_TRAN first.
        logon.ensureDefaultRows = [this, &session] {
            ++placeholderRuns;
            fb::Query q(session.CORVANTIS_DB_TRAN,
                        fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav"
                                " noteikts')"));
            q.exec();
        };
    }

    int placeholderRuns = 0;
};

// Each user holds a different stored PASWORD form: old-form hashes made by HashPassword with a
// two-character salt, an empty string, NULL, plain text, a hash with an extra character, 32 hex
// digits, the form made by storedPassword, and an argon2id string whose cost is too high.
TEST_F(Logon, PasswordsAndUserNames)
{
    addUserGroup();
    addUser(QStringLiteral("ANNA"),
            core::HashPassword(QStringLiteral("slepens"), QStringLiteral("k7")));
    addUser(QStringLiteral("BRUNO"), QString());
    addUser(QStringLiteral("CIRIS"), QVariant());
    // DACE's stored value is plain text, so it is reported as damaged even when the typed password
    // matches it.
    addUser(QStringLiteral("DACE"), QStringLiteral("slepens"));
    addUser(QStringLiteral("EVA"),
            core::HashPassword(QStringLiteral("slepens"), QStringLiteral("k7")) + QLatin1Char('x'));
    addUser(QStringLiteral("FILIPS"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    addUser(QStringLiteral("ĢIRTS"),
            core::HashPassword(QStringLiteral("ābols"), QStringLiteral("Žz")));
    // A hash made from characters the code page lacks (each became the same byte).
    addUser(QStringLiteral("HANS"),
            core::HashPassword(QStringLiteral("пароль"), QStringLiteral("k7")));
    addUser(QStringLiteral("INGA"), core::storedPassword(QStringLiteral("slepens")));
    // Costs of four gigabytes: never computed.
    addUser(QStringLiteral("JURIS"),
            QStringLiteral("$argon2id$v=19$m=4194304,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                           "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaA"));

    // Cases run in order and share the database. ANNA's first, successful case re-hashes her
    // password, and the later "sleXXXX" case depends on that.
    struct Case
    {
        QString user;
        QString password;
        QString message; // empty: logged on
        const char *field;
    };
    // Empty and NULL passwords (BRUNO, CIRIS) let in any typed password. Names must match exactly:
    // no trimming and no change of case. Characters outside Windows-1257 are refused before any
    // comparison, whether they are in the name or in the password.
    const Case cases[] = {
            {QStringLiteral("ANNA"), QStringLiteral("slepens"), {}, {}},
            {QStringLiteral("ANNA"), QStringLiteral("parole"), wrongPassword, "Password"},
            {QStringLiteral("ANNA"), QString(), wrongPassword, "Password"},
            {QStringLiteral("BRUNO"), QStringLiteral("anything"), {}, {}},
            {QStringLiteral("CIRIS"), QString(), {}, {}},
            // Stored values that are not a hash with a two-character salt are never accepted,
            // and no typed password is to blame.
            {QStringLiteral("DACE"), QStringLiteral("slepens"), damagedPassword, "Password"},
            {QStringLiteral("EVA"), QStringLiteral("slepens"), damagedPassword, "Password"},
            {QStringLiteral("FILIPS"), QString(), damagedPassword, "Password"},
            {QStringLiteral("JURIS"), QStringLiteral("slepens"), damagedPassword, "Password"},
            {QStringLiteral("ĢIRTS"), QStringLiteral("ābols"), {}, {}},
            {QStringLiteral("INGA"), QStringLiteral("slepens"), {}, {}},
            // The old form lets these in: of "k7slepens" it digests "k7sl" and half of "e".
            {QStringLiteral("INGA"), QStringLiteral("slepenz"), wrongPassword, "Password"},
            {QStringLiteral("INGA"), QStringLiteral("sleXXXX"), wrongPassword, "Password"},
            {QStringLiteral("INGA"), QString(), wrongPassword, "Password"},
            // The old form would let this in ("k7sl" and half of "e"), but at ANNA's first
            // log-on she set her password anew.
            {QStringLiteral("ANNA"), QStringLiteral("sleXXXX"), wrongPassword, "Password"},
            {QStringLiteral("ZIGIS"), QString(), unknownUser, "shLietotajs"},
            {QStringLiteral("ANNA "), QStringLiteral("slepens"), unknownUser, "shLietotajs"},
            {QStringLiteral("anna"), QStringLiteral("slepens"), unknownUser, "shLietotajs"},
            // Its scrambled form is ANNA's with a 0x00 byte more.
            {QStringLiteral("ANNA<"), QStringLiteral("slepens"), unknownUser, "shLietotajs"},
            {QStringLiteral("HANS"),
             QStringLiteral("汉字汉字汉字"),
             passwordOutsideCodePage,
             "Password"},
            {QStringLiteral("HANS"), QStringLiteral("пароль"), passwordOutsideCodePage, "Password"},
            {QStringLiteral("ИРИНА"), QString(), nameOutsideCodePage, "shLietotajs"},
            // Users exist but none is the built-in one: its name gives nothing.
            {QStringLiteral("KELDU"), QString(), unknownUser, "shLietotajs"},
            {QString(),
             QString(),
             QStringLiteral("Ievadiet korektu lietotāja vārdu !!!"),
             "shLietotajs"},
    };
    // Each case gets a new session and service. The hook answers the re-hash prompt with the typed
    // password, so an old-form success is stored in the new form.
    for (const Case &c : cases) {
        core::TMainFormDati session;
        LogonService logon(session);
        countPlaceholderRuns(logon, session);
        // Asked for a new one, the user types the same password again.
        logon.askNewPassword = [&logon, &c] {
            logon.setNewPassword(c.password);
        };
        logon.load();
        // A successful log-on adds exactly one log-on row and a refused one adds none. rowsBefore
        // is read after load() so that only logOn is measured.
        const int rowsBefore = logonRows();
        const auto rejection = logon.logOn(0, c.user, c.password);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(rejection)
                    << c.user.toStdString() << ": " << rejection->message.toStdString();
            EXPECT_EQ(session.CurrentUserName, c.user);
            EXPECT_EQ(logonRows(), rowsBefore + 1) << c.user.toStdString();
        } else {
            EXPECT_TRUE(rejection) << c.user.toStdString() << " / " << c.password.toStdString();
            // Stops here so the checks below never dereference an empty optional.
            if (!rejection)
                continue;
            EXPECT_EQ(rejection->message, c.message) << c.user.toStdString();
            EXPECT_EQ(rejection->field, QLatin1String(c.field)) << c.user.toStdString();
            EXPECT_EQ(session.CurrentUserIsn, 0);
            EXPECT_EQ(session.LogonIsn, 0);
            EXPECT_EQ(logonRows(), rowsBefore) << c.user.toStdString();
        }
    }
    {
        // A name too long for its column is refused, never cut down to another user's name.
        core::TMainFormDati session;
        LogonService logon(session);
        logon.load();
        // A 65540-character name fails in the database itself with fb::DbError, not with a
        // rejection, and leaves the session without a user.
        EXPECT_THROW(logon.logOn(0,
                                 QStringLiteral("ANNA") + QString(65536, u'x'),
                                 QStringLiteral("slepens")),
                     fb::DbError);
        EXPECT_EQ(session.CurrentUserIsn, 0);
    }
    // Users existed throughout, so the default-row step never ran. The row count stays at the ten
    // users added, so no built-in user was created and no row was duplicated. No path showed a
    // dialog.
    EXPECT_EQ(placeholderRuns, 0);
    EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM N_USERS")).toInt(), 10);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Traces one user's stored password through a run of log-ons. `asked` counts prompts: only log-ons
// accepted by the old form prompt, and declining keeps the old value.
TEST_F(Logon, AnOldFormLogOnStoresOnlyTheNewPasswordTheUserSets)
{
    addUserGroup();
    const int anna = addUser(QStringLiteral("ANNA"),
                             core::HashPassword(QStringLiteral("slepens"), QStringLiteral("k7")));
    const int bruno = addUser(QStringLiteral("BRUNO"), QString());
    // The ISN is an integer from addUser, so building the query text with arg() stays within known
    // values.
    const auto stored = [this](int isn) {
        return scalar(fb::SqlTestDoor::of(
                              QStringLiteral("SELECT PASWORD FROM N_USERS WHERE ISN=%1").arg(isn)))
                .toString();
    };
    const QString old = stored(anna);
    // A log-on; `newPassword` is what the user sets when asked (nothing: declined).
    int asked = 0;
    // Each call uses a new session and service, and so its own connection. The fixture's
    // connection reading the new value therefore shows that it was committed.
    const auto logOn = [&asked](const QString &user,
                                const QString &password,
                                const std::optional<QString> &newPassword = std::nullopt) {
        core::TMainFormDati session;
        LogonService logon(session);
        logon.askNewPassword = [&] {
            ++asked;
            if (newPassword)
                logon.setNewPassword(*newPassword);
        };
        logon.load();
        return !logon.logOn(0, user, password).has_value();
    };
    // A refused password changes nothing and asks nothing.
    EXPECT_FALSE(logOn(QStringLiteral("ANNA"), QStringLiteral("parole")));
    EXPECT_EQ(asked, 0);

    // The second half mistyped: let in by the old form, which cannot prove it, so what was typed
    // is never stored. Declined, the stored value stays and the right password still works.
    ASSERT_TRUE(logOn(QStringLiteral("ANNA"), QStringLiteral("slepenz")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stored(anna), old);
    ASSERT_TRUE(logOn(QStringLiteral("ANNA"), QStringLiteral("slepens")));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(stored(anna), old);

    // The new password set when asked is what is stored, committed: another connection reads it.
    ASSERT_TRUE(logOn(QStringLiteral("ANNA"), QStringLiteral("slepenz"), QStringLiteral("jauna")));
    const QString replaced = stored(anna);
    EXPECT_TRUE(replaced.startsWith(QStringLiteral("$argon2id$"))) << replaced.toStdString();
    EXPECT_FALSE(logOn(QStringLiteral("ANNA"), QStringLiteral("slepens")));
    EXPECT_FALSE(logOn(QStringLiteral("ANNA"), QStringLiteral("slepenz")));
    ASSERT_TRUE(logOn(QStringLiteral("ANNA"), QStringLiteral("jauna")));
    EXPECT_EQ(stored(anna), replaced);
    EXPECT_EQ(asked, 3);
    {
        // A password proved whole replaces nothing through this road.
        core::TMainFormDati session;
        LogonService logon(session);
        logon.load();
        ASSERT_FALSE(logon.logOn(0, QStringLiteral("ANNA"), QStringLiteral("jauna")));
        // After a log-on proved by the new form, setNewPassword outside the prompt throws
        // platform::Error and the stored value stays.
        EXPECT_THROW(logon.setNewPassword(QStringLiteral("cita")), platform::Error);
        EXPECT_EQ(stored(anna), replaced);
    }
    // No password stays none, and nobody is asked.
    ASSERT_TRUE(logOn(QStringLiteral("BRUNO"), QString()));
    EXPECT_TRUE(stored(bruno).isEmpty());
    EXPECT_EQ(asked, 3);
}

// With N_USERS empty, KELDU is let in with any password. The default-row step runs once, and a
// user row with NULL password, group 1 and no rights is created.
TEST_F(Logon, BuiltInUserIsMadeOnlyInAnEmptyUsersTable)
{
    // The session outlives the first service (destroyed at the end of the block), so its user
    // fields are still readable afterwards.
    core::TMainFormDati session;
    {
        LogonService logon(session);
        countPlaceholderRuns(logon, session);
        logon.load();
        ASSERT_FALSE(logon.logOn(0, QStringLiteral("KELDU"), QStringLiteral("whatever")));
    }
    EXPECT_EQ(placeholderRuns, 1);
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("KELDU"));
    EXPECT_TRUE(session.CurrentUserRights.isEmpty());
    EXPECT_EQ(session.CurrentUserIsn, scalar(fb::Sql("SELECT ISN FROM N_USERS")).toInt());
    EXPECT_TRUE(scalar(fb::Sql("SELECT PASWORD FROM N_USERS")).isNull());
    EXPECT_EQ(scalar(fb::Sql("SELECT ISUSERGROUP FROM N_USERS")).toInt(), 1);

    // The row has no password: any password logs on again, and nothing is made twice.
    core::TMainFormDati again;
    LogonService logon(again);
    countPlaceholderRuns(logon, again);
    logon.load();
    EXPECT_FALSE(logon.logOn(0, QStringLiteral("KELDU"), QStringLiteral("other")));
    EXPECT_EQ(placeholderRuns, 1);
    EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM N_USERS")).toInt(), 1);
    // Another name in the new database is still unknown.
    const auto rejection = logon.logOn(0, QStringLiteral("ANNA"), QString());
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->message, unknownUser);
}

// Column values given to addUser become session fields. The Katalogs registry value, when present,
// is used as the free-report path instead of the derived one.
TEST_F(Logon, SessionValuesAndRememberedChoices)
{
    addUserGroup();
    const int anna = addUser(QStringLiteral("ANNA"),
                             QString(),
                             {{QStringLiteral("IESPEJAS"), QStringLiteral("08_TFTF10_TTTT")},
                              {QStringLiteral("ISAGENTSLIST"), QStringLiteral("3,4")},
                              {QStringLiteral("REPORT_OUT"), QStringLiteral("/srv/atskaites/")}});
    addUser(QStringLiteral("BRUNO"), QString());
    {
        platform::Registry r;
        ASSERT_TRUE(r.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Kovrel"), true));
        r.writeString(QStringLiteral("Katalogs"), QStringLiteral("srv:E:\\Vardnica\\FREE.GDB"));
    }
    // "Arhīvs" sorts before "Birojs", which moves the fixture's database to index 1.
    listDatabase(QStringLiteral("Arhīvs"), QStringLiteral("/nowhere/ARHIVS.GDB"));

    core::TMainFormDati session;
    LogonService logon(session);
    logon.load();
    ASSERT_EQ(logon.choices().databaseNames.at(1), QStringLiteral("Birojs"));
    ASSERT_FALSE(logon.logOn(1, QStringLiteral("ANNA"), QString()));
    EXPECT_EQ(session.CurrentUserIsn, anna);
    EXPECT_EQ(session.CurrentAgentIsn, 0);
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("ANNA"));
    EXPECT_EQ(session.CurrentUserRights, QStringLiteral("08_TFTF10_TTTT"));
    EXPECT_EQ(session.VisibleAgentList, QStringLiteral("3,4"));
    EXPECT_EQ(session.ReportOutputFolder, QStringLiteral("/srv/atskaites/"));
    EXPECT_EQ(session.FreeReportDbPath, QStringLiteral("srv:E:\\Vardnica\\FREE.GDB"));
    EXPECT_EQ(session.CORVANTIS_DB.path(), file.path());
    EXPECT_TRUE(session.CORVANTIS_DB.connected());
    const QString passwordKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Password");
    // After a successful log-on the user is remembered, and the position is stored as an integer,
    // which is why it compares equal to QVariant(1).
    EXPECT_EQ(readValue(passwordKey, QStringLiteral("LastUser")), QVariant(QStringLiteral("ANNA")));
    EXPECT_EQ(readValue(passwordKey, QStringLiteral("LastDBIndex")), QVariant(1));

    // Without REPORT_OUT the temporary folder; without "Katalogs" the folder beside the database's.
    testsupport::TempRegistry fresh;
    listDatabase(QStringLiteral("Birojs"), file.path());
    core::TMainFormDati other;
    LogonService second(other);
    second.load();
    ASSERT_FALSE(second.logOn(0, QStringLiteral("BRUNO"), QString()));
    // With no REPORT_OUT value the folder is the temporary folder with a trailing slash.
    EXPECT_EQ(other.ReportOutputFolder, QDir::tempPath() + QLatin1Char('/'));
    QDir parent(file.folder());
    parent.cdUp();
    EXPECT_EQ(other.FreeReportDbPath, parent.path() + QStringLiteral("/DB_D/TOLMERAFREE.GDB"));
}

// The listed file does not exist. The message's first line is fixed and Firebird's text follows
// it. The explanation about another program is absent, because it appears only when a holder is
// detected.
TEST_F(Logon, DatabaseThatCannotBeOpened)
{
    listDatabase(QStringLiteral("Arhīvs"), file.folder() + QStringLiteral("/missing/ARHIVS.GDB"));
    core::TMainFormDati session;
    LogonService logon(session);
    logon.load();
    ASSERT_EQ(logon.choices().databaseNames.at(0), QStringLiteral("Arhīvs"));
    const auto message = unusableDatabase(logon, 0, QStringLiteral("KELDU"));
    ASSERT_TRUE(message);
    // The system's text on a line of its own, Firebird's after it.
    EXPECT_EQ(message->section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Nevaru atvērt datu bāzi !!!"));
    EXPECT_GT(message->size(), QStringLiteral("Nevaru atvērt datu bāzi !!!\n").size());
    EXPECT_FALSE(message->contains(QStringLiteral("cita programma")));
    EXPECT_FALSE(session.CORVANTIS_DB.connected());
    // Nothing is remembered of a failed attempt.
    EXPECT_FALSE(readValue(QStringLiteral("Software\\OSTRELM\\Corvantis\\Password"),
                           QStringLiteral("LastUser"))
                         .isValid());
}

// OtherProgramHolding keeps the file open, so Firebird's error includes "already opened". The
// service then adds its explanation as the last line.
TEST_F(Logon, ADatabaseAnotherProgramHoldsIsExplained)
{
    testsupport::TestDatabaseFile held(QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase);
    listDatabase(QStringLiteral("Birojs"), held.path());
    const testsupport::OtherProgramHolding other(held.path());
    core::TMainFormDati session;
    LogonService logon(session);
    logon.load();
    const auto message = unusableDatabase(logon, 0, QStringLiteral("KELDU"));
    ASSERT_TRUE(message);
    const QStringList lines = message->split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2) << message->toStdString();
    // The system's text with Firebird's, then the reason in plain words on a line of its own.
    EXPECT_EQ(lines.first(), QStringLiteral("Nevaru atvērt datu bāzi !!!"));
    EXPECT_TRUE(message->contains(QLatin1String("already opened")));
    EXPECT_EQ(lines.last(),
              QStringLiteral("Datu bāzi pašlaik izmanto cita programma. Aizveriet to un"
                             " mēģiniet vēlreiz."));
    EXPECT_FALSE(session.CORVANTIS_DB.connected());
}

// An office's Firebird server in Super mode holds the file for itself alone: the log-on names it
// and says to open the database through it, in Latvian only.
TEST_F(Logon, ADatabaseASuperServerHoldsIsToBeOpenedThroughIt)
{
    // Skips rather than fails on machines without a Firebird server binary.
    if (!testsupport::PrivateServer::installed())
        GTEST_SKIP() << "no Firebird server installed (/usr/sbin/firebird)";
    testsupport::TestDatabaseFile held(QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase);
    listDatabase(QStringLiteral("Birojs"), held.path());
    const testsupport::PrivateServer server(testsupport::PrivateServer::Mode::Super);
    ASSERT_TRUE(server.failure.isEmpty()) << server.failure.toStdString();
    // Connecting through the Super server makes the server hold the file, so the direct open by
    // the log-on fails.
    fb::Database remote(server.params(held.path()));
    remote.connect();
    core::TMainFormDati session;
    LogonService logon(session);
    logon.load();
    const auto message = unusableDatabase(logon, 0, QStringLiteral("KELDU"));
    ASSERT_TRUE(message);
    // The database path fills both %1 places, including the example address, and %2 is the
    // server's process id.
    EXPECT_EQ(*message,
              QStringLiteral("Nevaru atvērt datu bāzi !!!\nDatu bāzi %1 ir atvēris Firebird "
                             "serveris (process %2). Kamēr tas to lieto, citas programmas to "
                             "tieši atvērt nevar. Strādājiet ar to caur serveri: datu bāzes ceļam "
                             "priekšā norādiet servera adresi, piemēram, 127.0.0.1:%1.")
                      .arg(held.path())
                      .arg(server.pid()));
    EXPECT_FALSE(session.CORVANTIS_DB.connected());
}

// Two databases: "Agrākā" (an earlier schema) sorts to index 0, and the fixture's file is index 1.
// The fixture's file is stamped one version past the current one through adminTran.
TEST_F(Logon, AnEarlierDatabaseIsBroughtUpToDateANewerOneRefused)
{
    testsupport::TestDatabaseFile first(QStringLiteral("first"),
                                        testsupport::createFirstSchemaDatabase);
    listDatabase(QStringLiteral("Agrākā"), first.path()); // listed first
    {
        // The user is inserted directly with a scrambled name and an old-form hash, in the
        // Windows-1257 connection settings, to match how the earlier schema stores them.
        fb::Database db(
                fb::ConnectionParams::withSettings(first.path(), QStringLiteral("WIN1257_LV")));
        db.connect();
        fb::Transaction t(db);
        fb::Query group(t, fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'G')"));
        group.exec();
        fb::Query user(t,
                       fb::Sql("INSERT INTO N_USERS (GNOS, PASWORD, ISUSERGROUP) VALUES"
                               " (:GNOS, :PASWORD, 1)"));
        user.exec({{QStringLiteral("GNOS"), core::ScrambleUserName("ANNA")},
                   {QStringLiteral("PASWORD"),
                    core::HashPassword(QStringLiteral("slepens"), QStringLiteral("k7"))}});
        t.commit();
    }
    const int newer = database::currentSchemaVersion() + 1;
    testsupport::markSchemaVersion(adminTran, newer);

    core::TMainFormDati session;
    LogonService logon(session);
    countPlaceholderRuns(logon, session);
    logon.load();
    const auto refused = unusableDatabase(logon, 1, QStringLiteral("KELDU"));
    ASSERT_TRUE(refused);
    // The message gives the database's version and the highest version this program knows, here
    // newer and newer - 1.
    EXPECT_EQ(*refused,
              QStringLiteral("Datu bāzi ir mainījusi jaunāka programmas versija (datu bāzes"
                             " versija %1, šī programma pazīst versijas līdz %2). Lietojiet"
                             " jaunāko programmas versiju !!!")
                      .arg(newer)
                      .arg(newer - 1));
    // A refused newer database is left untouched: no connection, no default rows, no users and no
    // log-on rows.
    EXPECT_FALSE(session.CORVANTIS_DB.connected());
    EXPECT_EQ(placeholderRuns, 0);
    EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM N_USERS")).toInt(), 0);
    EXPECT_EQ(logonRows(), 0);

    // The earlier database: brought up to date, then its user logs on with the old-form hash.
    ASSERT_FALSE(logon.logOn(0, QStringLiteral("ANNA"), QStringLiteral("slepens")));
    fb::Query version(session.CORVANTIS_DB_TRAN, fb::Sql("SELECT VERSIJA FROM SHEMAS_VERSIJA"));
    EXPECT_EQ(version.scalar().toInt(), database::currentSchemaVersion());
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("ANNA"));
    EXPECT_GT(session.LogonIsn, 0);
}

// Each case redefines the SHEMAS_VERSIJA view to return a malformed stamp. A text value, NULL, no
// row, a fraction and a value too large each give their own first line, and a view that fails when
// read (1 / 0) gives a separate message.
TEST_F(Logon, AGarbledStampOrAnotherKindOfDatabaseRefusesTheLogOn)
{
    const QString heading
            = QStringLiteral("Datu bāzes versiju nevar noteikt: skatā SHEMAS_VERSIJA ");
    const QString tail = QStringLiteral(". Datu bāze nav mainīta !!!");
    struct Case
    {
        const char *select;
        QString message; // its first line
    };
    const Case cases[] = {
            {"SELECT 'abc' FROM RDB$DATABASE",
             heading + QStringLiteral("versija \"abc\" nav vesels skaitlis") + tail},
            {"SELECT CAST(NULL AS INTEGER) FROM RDB$DATABASE",
             heading + QStringLiteral("versija ir tukša (NULL)") + tail},
            {"SELECT 2 FROM RDB$DATABASE WHERE 1 = 0",
             heading + QStringLiteral("nav neviena ieraksta") + tail},
            {"SELECT 1.6 FROM RDB$DATABASE",
             heading + QStringLiteral("versija \"1.6\" nav vesels skaitlis") + tail},
            {"SELECT 99999999999 FROM RDB$DATABASE",
             heading + QStringLiteral("versija 99999999999 nav derīga") + tail},
            {"SELECT 1 / 0 FROM RDB$DATABASE",
             QStringLiteral("Datu bāzes versiju nevar noteikt: skatu SHEMAS_VERSIJA nevar nolasīt. "
                            "Datu bāze nav mainīta !!!")},
    };
    addUserGroup();
    addUser(QStringLiteral("ANNA"), QString());
    for (const Case &c : cases) {
        // CREATE OR ALTER replaces the view in place, so each case sees only its own definition.
        exec(fb::Sql("CREATE OR ALTER VIEW SHEMAS_VERSIJA (VERSIJA) AS ")
             + QLatin1String(c.select));
        core::TMainFormDati session;
        LogonService logon(session);
        logon.load();
        const auto message = unusableDatabase(logon, 0, QStringLiteral("ANNA"));
        ASSERT_TRUE(message) << c.select;
        EXPECT_EQ(message->section(QLatin1Char('\n'), 0, 0), c.message) << c.select;
        EXPECT_FALSE(session.CORVANTIS_DB.connected());
        // No log-on row is written for any malformed stamp, because the check happens before the
        // log-on is recorded.
        EXPECT_EQ(logonRows(), 0);
    }

    // The free-report dictionary and an empty database have none of the program's tables.
    testsupport::TestDatabaseFile dictionary(QStringLiteral("dictionary"),
                                             testsupport::createDictionarySchemaDatabase);
    testsupport::TestDatabaseFile empty(QStringLiteral("empty"), testsupport::createEmptyDatabase);
    // Listing under the name "Birojs" again makes index 0 point at each path in turn, as the
    // expected message with that path shows.
    for (const QString &path : {dictionary.path(), empty.path()}) {
        listDatabase(QStringLiteral("Birojs"), path);
        core::TMainFormDati session;
        LogonService logon(session);
        logon.load();
        const auto message = unusableDatabase(logon, 0, QStringLiteral("KELDU"));
        ASSERT_TRUE(message) << path.toStdString();
        EXPECT_EQ(*message,
                  QStringLiteral("Tā nav programmas datu bāze (nav tabulas N_USERS): ") + path);
        EXPECT_FALSE(session.CORVANTIS_DB.connected());
    }
}

// Two sessions log on to the same database at the same time. Each must get its own O_LOGON row,
// and ending one session must close only its own row.
TEST_F(Logon, EachSessionCompletesItsOwnLogonRecord)
{
    addUserGroup();
    const int anna = addUser(QStringLiteral("ANNA"), QString());
    const int bruno = addUser(QStringLiteral("BRUNO"), QString());

    core::TMainFormDati first;
    LogonService firstLogon(first);
    firstLogon.load();
    ASSERT_FALSE(firstLogon.logOn(0, QStringLiteral("ANNA"), QString()));
    // A second workstation logs on to the same database before the first ends.
    core::TMainFormDati second;
    LogonService secondLogon(second);
    secondLogon.load();
    ASSERT_FALSE(secondLogon.logOn(0, QStringLiteral("BRUNO"), QString()));
    ASSERT_NE(first.LogonIsn, 0);
    ASSERT_NE(first.LogonIsn, second.LogonIsn);

    // Commits adminTran after each read, so the next read starts in a new transaction instead of
    // reusing one transaction's view.
    const auto row = [this](int isn) {
        fb::Query q(adminTran,
                    fb::Sql("SELECT ISUSER, START_TIME, END_TIME, LOGOFF FROM O_LOGON"
                            " WHERE ISN=:ISN"));
        q.setParam(QStringLiteral("ISN"), isn);
        q.open();
        EXPECT_FALSE(q.eof()) << isn;
        const QVariantList values{q.field("ISUSER").value(),
                                  q.field("START_TIME").value(),
                                  q.field("END_TIME").value(),
                                  q.field("LOGOFF").value()};
        q.close();
        adminTran.commit();
        return values;
    };
    QVariantList a = row(first.LogonIsn);
    EXPECT_EQ(a.at(0).toInt(), anna);
    EXPECT_TRUE(a.at(1).toDateTime().isValid());
    // Before endSession the row has a start time but no END_TIME or LOGOFF.
    EXPECT_TRUE(a.at(2).isNull());
    EXPECT_TRUE(a.at(3).isNull());

    // endSession fills END_TIME, no earlier than START_TIME, and sets LOGOFF to "OK" on the first
    // row only; the second session's row stays open.
    core::endSession(first);
    a = row(first.LogonIsn);
    EXPECT_GE(a.at(2).toDateTime(), a.at(1).toDateTime());
    EXPECT_EQ(a.at(3).toString(), QStringLiteral("OK"));
    const QVariantList b = row(second.LogonIsn);
    EXPECT_EQ(b.at(0).toInt(), bruno);
    EXPECT_TRUE(b.at(2).isNull());
    EXPECT_TRUE(b.at(3).isNull());
    EXPECT_EQ(logonRows(), 2);
}
