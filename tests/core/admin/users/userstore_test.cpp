/*
 * Tests UserStore, which adds, saves, deletes and lists rows in N_USERS, against a database listed
 * for log-on as the program's start would do. Each result is checked through a real LogonService
 * log-on made on a separate TMainFormDati, so the stored name, password hash and rights are the
 * ones a log-on reads. Failing calls return 0 or a Refusal carrying a message and the widget name
 * to focus. An empty message means nothing was refused.
 */
#include "core/admin/users/userstore.h"
#include "tests/support/sqltestdoor.h"

#include "core/admin/users/userrights.h"
#include "core/session/logon.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "tests/support/logonfixture.h"

using core::UserInput;
using core::UserStore;

namespace {

// Refusal text for a name that another user already has, in any group.
const QString nameTaken = QStringLiteral("Šāds lietotājs jau ir reģistrēts sistēmā !!!");

// A database with groups and employees, an administrator's session on it, and log-ons as the
// program's start would make them.
class UserStoreTest : public LogonFixture
{
protected:
    UserStoreTest()
    {
        // Lists the fixture's database under a name so the log-on's database 0 is this file.
        listDatabase(QStringLiteral("Birojs"), file.path());
        exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
        exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (2, 'Juristi')"));
        exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (5, 'Ozols', 'Jānis')"));
        exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (6, 'Bērziņa', 'Anna')"));
        session.CORVANTIS_DB.setPath(file.path());
        session.CORVANTIS_DB.connect();
    }

    // The confirmation is always the password, so a mismatch must be set by hand; the employee
    // defaults to ISN 5.
    static UserInput
    typed(const QString &name, const QString &password, std::optional<int> agent = 5)
    {
        UserInput in;
        in.name = name;
        in.password = password;
        in.confirmation = password;
        in.agent = agent;
        return in;
    }

    // The log-on's answer for a name and password: empty when it logs on.
    QString logOn(const QString &name, const QString &password, QString *rights = nullptr)
    {
        // A fresh session, so a log-on never changes the user or rights of the store's session.
        core::TMainFormDati other;
        core::LogonService logon(other);
        logon.load();
        const auto rejection = logon.logOn(0, name, password);
        if (rights)
            *rights = other.CurrentUserRights;
        // An empty string means the log-on was accepted.
        return rejection ? rejection->message : QString();
    }

    QVariant stored(const QString &column, int isn)
    {
        return scalar(fb::Sql("SELECT ") + column + QStringLiteral(" FROM N_USERS WHERE ISN=")
                      + QString::number(isn));
    }

    core::TMainFormDati session;
};

} // namespace

TEST_F(UserStoreTest, AddedUserLogsOnWithItsPasswordAndRights)
{
    UserStore store(session);
    std::optional<core::Refusal> refusal;
    const int added = store.addUser(
            2, typed(QStringLiteral("JĀNIS"), QStringLiteral("Slepens1")), &refusal);
    ASSERT_FALSE(refusal) << refusal->message.toStdString();
    ASSERT_GT(added, 0);
    // GNOS holds the name scrambled from its Windows-1257 bytes, not the plain text.
    EXPECT_EQ(stored(QStringLiteral("GNOS"), added).toByteArray(),
              core::ScrambleUserName(platform::toWin1257(QStringLiteral("JĀNIS"))));
    EXPECT_TRUE(stored(QStringLiteral("PASWORD"), added)
                        .toString()
                        .startsWith(QStringLiteral("$argon2id$")));
    // A new user has NULL rights until setRights stores some.
    EXPECT_TRUE(stored(QStringLiteral("IESPEJAS"), added).isNull());

    // Storing code 10 with only the view flag into an empty text gives "10_TFFF".
    QString rights = core::storeRight(
            {}, QStringLiteral("10"), core::flagsText(true, false, false, false));
    store.setRights(added, rights);
    QString loggedRights;
    EXPECT_EQ(logOn(QStringLiteral("JĀNIS"), QStringLiteral("Slepens1"), &loggedRights), QString());
    EXPECT_EQ(loggedRights, QStringLiteral("10_TFFF"));
    // Flag 0 (view) is granted and flag 1 is not.
    EXPECT_TRUE(core::rightGranted(QStringLiteral("JĀNIS"), loggedRights, QStringLiteral("10"), 0));
    EXPECT_FALSE(
            core::rightGranted(QStringLiteral("JĀNIS"), loggedRights, QStringLiteral("10"), 1));
    // The whole password counts, its last character too.
    for (const QString &wrong : {QStringLiteral("slepens1"), QStringLiteral("Slepens2")})
        EXPECT_EQ(logOn(QStringLiteral("JĀNIS"), wrong),
                  QStringLiteral("Nav ievadīta pareiza parole !!!"));

    // Renamed, with the password boxes empty: the old name fails, the password stays.
    UserInput rename = typed(QStringLiteral("ANNA"), {});
    // Empty password boxes on a save keep the stored hash, so only the name changes.
    EXPECT_EQ(store.saveUser(*store.user(added), rename, &refusal), added);
    EXPECT_FALSE(refusal) << refusal->message.toStdString();
    EXPECT_EQ(logOn(QStringLiteral("JĀNIS"), QStringLiteral("Slepens1")),
              QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"));
    EXPECT_EQ(logOn(QStringLiteral("ANNA"), QStringLiteral("Slepens1")), QString());
}

TEST_F(UserStoreTest, PasswordsAreAlwaysHashedAndKeptWhenBothBoxesAreEmpty)
{
    UserStore store(session);
    // Adding with both boxes empty still stores a hash, that of the empty password.
    const int isn = store.addUser(1, typed(QStringLiteral("EVA"), {}));
    ASSERT_GT(isn, 0);
    // "Pievienot" with both boxes empty stores the empty password's hash.
    EXPECT_TRUE(stored(QStringLiteral("PASWORD"), isn)
                        .toString()
                        .startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(logOn(QStringLiteral("EVA"), {}), QString());
    EXPECT_EQ(logOn(QStringLiteral("EVA"), QStringLiteral("x")),
              QStringLiteral("Nav ievadīta pareiza parole !!!"));

    // A hash of the old form logs on until the password is next set, which replaces it.
    exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_USERS SET PASWORD='%1' WHERE ISN=%2")
                    .arg(core::HashPassword(QStringLiteral("vecā"), QStringLiteral("A1")))
                    .arg(isn)));
    // A hash in the older HashPassword form is still accepted at log-on.
    EXPECT_EQ(logOn(QStringLiteral("EVA"), QStringLiteral("vecā")), QString());

    // A text in the form of a stored password is hashed like any other.
    EXPECT_EQ(store.saveUser(*store.user(isn),
                             typed(QStringLiteral("EVA"), QStringLiteral("abc:XY"))),
              isn);
    // The new password replaced the old-form hash with an Argon2id one, so "vecā" stops working.
    const QString hashed = stored(QStringLiteral("PASWORD"), isn).toString();
    EXPECT_NE(hashed, QStringLiteral("abc:XY"));
    EXPECT_EQ(logOn(QStringLiteral("EVA"), QStringLiteral("abc:XY")), QString());
    EXPECT_TRUE(hashed.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(logOn(QStringLiteral("EVA"), QStringLiteral("vecā")),
              QStringLiteral("Nav ievadīta pareiza parole !!!"));

    // Saving with empty boxes leaves the hash byte for byte the same.
    EXPECT_EQ(store.saveUser(*store.user(isn), typed(QStringLiteral("EVA"), {})), isn);
    EXPECT_EQ(stored(QStringLiteral("PASWORD"), isn).toString(), hashed);

    UserInput mismatch = typed(QStringLiteral("EVA"), QStringLiteral("viens"));
    mismatch.confirmation = QStringLiteral("divi");
    UserInput newMismatch = mismatch;
    newMismatch.name = QStringLiteral("IVO");
    std::optional<core::Refusal> saveRefused, addRefused;
    // A mismatch refuses both save and add with 0 and points focus at EdParole. No row is added
    // and the stored hash is untouched.
    EXPECT_EQ(store.saveUser(*store.user(isn), mismatch, &saveRefused), 0);
    EXPECT_EQ(store.addUser(1, newMismatch, &addRefused), 0);
    const core::Refusal mismatched{QStringLiteral("Paroles nesakrīt !!!"),
                                   QStringLiteral("EdParole")};
    EXPECT_EQ(saveRefused, mismatched);
    EXPECT_EQ(addRefused, mismatched);
    EXPECT_FALSE(scalar(fb::Sql("SELECT COUNT(*) FROM N_USERS WHERE ISN<>") + QString::number(isn))
                         .toInt());
    EXPECT_EQ(stored(QStringLiteral("PASWORD"), isn).toString(), hashed);
}

TEST_F(UserStoreTest, RefusalsAndTheirMessages)
{
    UserStore store(session);
    const int anna = store.addUser(2, typed(QStringLiteral("ANNA"), QStringLiteral("x")));
    const int bruno = store.addUser(1, typed(QStringLiteral("BRUNO"), QStringLiteral("x")));
    ASSERT_GT(anna, 0);
    ASSERT_GT(bruno, 0);
    // The refused calls below must leave this count unchanged.
    const int usersBefore = scalar(fb::Sql("SELECT COUNT(*) FROM N_USERS")).toInt();

    struct Case
    {
        const char *what;
        bool save;
        UserInput input;
        QString message;
        const char *focus;
    };
    // An empty or blank name is refused with 0 but with no message and no field. " ANNA " is
    // trimmed and clashes with ANNA of group 2. A name the database cannot tell apart from an
    // existing one gets a second line naming both.
    const Case cases[] = {
            {"add without employee",
             false,
             typed(QStringLiteral("CIRIS"), {}, std::nullopt),
             QStringLiteral("Jāizvēlas partneris vai darbinieks !!!"),
             "cmbAgents"},
            {"add a name of another group",
             false,
             typed(QStringLiteral(" ANNA "), {}),
             nameTaken,
             "EdLietotajs"},
            {"add an empty name", false, typed(QStringLiteral("   "), {}), {}, ""},
            {"add a name the code page lacks",
             false,
             typed(QStringLiteral("ИРИНА"), {}),
             QStringLiteral("Lietotāja vārdā ir rakstzīmes, kuru nav Baltijas kodu tabulā"
                            " (Windows-1257) !!!"),
             "EdLietotajs"},
            {"add a name the database takes as ANNA",
             false,
             typed(QStringLiteral("ANNA<"), {}),
             nameTaken
                     + QStringLiteral("\nDatu bāzē vārds \"ANNA<\" nav atšķirams no lietotāja"
                                      " \"ANNA\"."),
             "EdLietotajs"},
            {"save to another user's name",
             true,
             typed(QStringLiteral("ANNA"), {}),
             nameTaken,
             "EdLietotajs"},
            {"save without employee",
             true,
             typed(QStringLiteral("BRUNO"), {}, std::nullopt),
             QStringLiteral("Datus izmainīt neizdevās !!!\nJāizvēlas partneris vai darbinieks !!!"),
             "cmbAgents"},
            {"save an empty name", true, typed(QString(), {}), {}, ""},
    };
    for (const Case &c : cases) {
        std::optional<core::Refusal> out;
        EXPECT_EQ(c.save ? store.saveUser(*store.user(bruno), c.input, &out)
                         : store.addUser(1, c.input, &out),
                  0)
                << c.what;
        // value_or(Refusal{}) turns "no refusal" into an empty message and field, so a missing
        // refusal fails the check.
        EXPECT_EQ(out.value_or(core::Refusal{}).message, c.message) << c.what;
        EXPECT_EQ(out.value_or(core::Refusal{}).field, QLatin1String(c.focus)) << c.what;
    }
    EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM N_USERS")).toInt(), usersBefore);
    // BRUNO keeps his name and employee after the refused saves.
    EXPECT_EQ(store.user(bruno)->name, QStringLiteral("BRUNO"));
    EXPECT_EQ(store.user(bruno)->agent, 5);

    // A user with a log-on history can be deleted.
    EXPECT_EQ(logOn(QStringLiteral("BRUNO"), QStringLiteral("x")), QString());
    // deleteUser returns a refusal only when it refuses; empty here.
    EXPECT_FALSE(store.deleteUser(bruno));
    EXPECT_FALSE(store.user(bruno));
    EXPECT_EQ(logOn(QStringLiteral("BRUNO"), QStringLiteral("x")),
              QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"));
}

TEST_F(UserStoreTest, ListsOfGroupsEmployeesAndUsers)
{
    UserStore store(session);
    // Groups come sorted by name, so "Juristi" precedes "Nav noteikts".
    const auto groups = store.groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].text, QStringLiteral("Juristi"));
    EXPECT_EQ(groups[1].text, QStringLiteral("Nav noteikts"));
    const auto agents = store.agents();
    ASSERT_EQ(agents.size(), 2);
    // Employees are sorted by "surname first name", so ISN 6 comes first.
    EXPECT_EQ(agents[0].text, QStringLiteral("Bērziņa Anna"));
    EXPECT_EQ(agents[0].isn, 6);

    UserInput zane = typed(QStringLiteral("ZANE"), {});
    zane.agentList = QStringLiteral("6,5");
    zane.reportOut = QStringLiteral("/tmp/atskaites");
    const int z = store.addUser(2, zane);
    store.addUser(2, typed(QStringLiteral("ĀRIJA"), {}));
    store.addUser(1, typed(QStringLiteral("ALFS"), {}));
    // Only group 2's users, sorted by name; ALFS of group 1 is left out.
    const auto users = store.users(2);
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].name, QStringLiteral("ĀRIJA"));
    EXPECT_EQ(users[1].name, QStringLiteral("ZANE"));
    EXPECT_EQ(users[1].agentList, QStringLiteral("6,5"));
    // "Pievienot" sets no report folder; "Saglabāt" does.
    EXPECT_TRUE(users[1].reportOut.isEmpty());
    EXPECT_EQ(store.saveUser(*store.user(z), zane), z);
    EXPECT_EQ(store.user(z)->reportOut, QStringLiteral("/tmp/atskaites"));
}

// Whoever holds the users' right (13, view) can open the users window; the last holder (the
// built-in user by its name) is neither deleted, nor renamed, nor has the right taken away.
TEST_F(UserStoreTest, TheLastHolderOfTheUsersRightStays)
{
    using Users = std::map<QString, QString>; // name -> rights
    using Act = std::function<std::optional<core::Refusal>(UserStore &, std::map<QString, int> &)>;
    // Wraps deleteUser so every case's action returns an optional Refusal.
    const auto deleting = [](const char *name) -> Act {
        return [name](UserStore &store, std::map<QString, int> &isn) {
            return store.deleteUser(isn.at(QString::fromLatin1(name)));
        };
    };
    const auto rightsOf = [](const char *name, const QString &rights) -> Act {
        return [name, rights](UserStore &store, std::map<QString, int> &isn) {
            std::optional<core::Refusal> refusal;
            // setRights reports a refusal through its out-parameter.
            store.setRights(isn.at(QString::fromLatin1(name)), rights, &refusal);
            return refusal;
        };
    };
    const auto tail = QStringLiteral(": tas ir vienīgais lietotājs ar tiesībām \"Serviss-Lietotāju "
                                     "tiesības\", bez tām neviens nevarēs pārvaldīt lietotājus."
                                     "\nVispirms piešķiriet tās citam lietotājam.");
    const QString noDelete = QStringLiteral("Lietotāju nevar dzēst") + tail;
    const QString noTaking = QStringLiteral("Šīs tiesības nevar atņemt") + tail;
    struct Case
    {
        const char *what;
        Users users;
        Act act;
        QString refused; // empty: done
    };
    // KELDU counts as a holder by its name even with empty rights. In the view-flag case BRUNO has
    // code 13 without view, so ANNA is still the only holder.
    const Case cases[] = {
            {"the only holder deleted",
             {{"ANNA", "10_TTTT13_TFFF"}, {"BRUNO", "10_TFFF"}},
             deleting("ANNA"),
             noDelete},
            {"the only holder's right removed",
             {{"ANNA", "10_TTTT13_TFFF"}, {"BRUNO", "10_TFFF"}},
             rightsOf("ANNA", "10_TTTT"),
             noTaking},
            {"the only holder's view flag taken off",
             {{"ANNA", "13_TFFF"}, {"BRUNO", "13_FTTT"}},
             rightsOf("ANNA", "13_FTTT"),
             noTaking},
            {"the built-in user deleted while nobody else holds the right",
             {{"KELDU", ""}, {"BRUNO", "10_TFFF"}},
             deleting("KELDU"),
             noDelete},
            {"the built-in user renamed while nobody else holds the right",
             {{"KELDU", ""}, {"BRUNO", "10_TFFF"}},
             [](UserStore &store, std::map<QString, int> &isn) {
                 std::optional<core::Refusal> refusal;
                 store.saveUser(*store.user(isn.at("KELDU")), typed("KELDIS", {}), &refusal);
                 return refusal;
             },
             QStringLiteral("Lietotāju nevar pārdēvēt") + tail},
            {"the built-in user deleted while another holds the right",
             {{"KELDU", ""}, {"ANNA", "13_TFFF"}},
             deleting("KELDU"),
             {}},
            {"the right taken from one of two holders",
             {{"ANNA", "13_TTTT"}, {"BRUNO", "13_TFFF"}},
             rightsOf("ANNA", "10_TFFF"),
             {}},
            {"another right of the only holder changed",
             {{"ANNA", "10_TTTT13_TFFF"}},
             rightsOf("ANNA", "10_FFFF13_TFFF"),
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no users, so the holders are exactly the case's users.
        exec(fb::Sql("DELETE FROM N_USERS"));
        UserStore store(session);
        std::map<QString, int> isn;
        for (const auto &[name, rights] : c.users) {
            // All go to group 1, so users(1) below sees every user of the case.
            isn[name] = store.addUser(1, typed(name, {}));
            store.setRights(isn[name], rights);
        }
        // Names with their rights, used to tell whether the action changed anything.
        const auto snapshot = [&] {
            QStringList rows;
            for (const core::UserRecord &user : store.users(1))
                rows << user.name + u'=' + user.rights;
            return rows;
        };
        const QStringList before = snapshot();
        const std::optional<core::Refusal> refusal = c.act(store, isn);
        EXPECT_EQ(refusal.value_or(core::Refusal{}).message, c.refused);
        // A done action must change the snapshot, while a refused one must leave it exactly as
        // before.
        if (c.refused.isEmpty())
            EXPECT_NE(snapshot(), before);
        else
            EXPECT_EQ(snapshot(), before);
    }
}
