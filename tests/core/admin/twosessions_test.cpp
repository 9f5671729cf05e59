#include "app/mainwindowlogic.h"
#include "core/admin/periods/periodlocking.h"
#include "core/admin/settings/systemsettings.h"
#include "core/procs/lockeddays.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

// A second workstation in the same process: its own connection, shared transaction, user and
// rights on the fixture's database. The global session stays the fixture's.
struct SecondWorkstation
{
    SecondWorkstation(SessionFixture &f, const QString &user, const QString &rights)
    {
        session.CORVANTIS_DB.setPath(f.file.path());
        session.CORVANTIS_DB.connect();
        session.CurrentUserName = user;
        session.CurrentUserRights = rights;
    }
    core::TMainFormDati session;
};

// Who changed which day: "user action day" per audit record, oldest first.
QStringList dayAudits(SessionFixture &f)
{
    QStringList out;
    fb::Query q(f.tran(),
                fb::Sql("SELECT IEVKODS, TAUSTINS, NUMURS, DATUMS FROM O_OPERACIJAS"
                        " WHERE BAZE='O_DIENAS' ORDER BY DATUMS, IEVKODS"));
    for (const fb::Query &row : q.rows())
        out << QStringLiteral("%1 %2%3 %4")
                        .arg(row.field(QStringLiteral("IEVKODS")).asString(),
                             row.field(QStringLiteral("TAUSTINS")).asString(),
                             row.field(QStringLiteral("NUMURS")).asString(),
                             row.field(QStringLiteral("DATUMS")).asDate().toString(Qt::ISODate));
    return out;
}

} // namespace

TEST(TwoSessions, PeriodLockingWorksInEachSessionUnderItsOwnUser)
{
    SessionFixture f; // ANNA, the global session
    f.session.CurrentUserRights = QStringLiteral("15_TTTT");
    SecondWorkstation other(f, QStringLiteral("JANIS"), QStringLiteral("15_TTTT"));

    core::PeriodLocking anna(f.session);
    core::PeriodLocking janis(other.session);
    anna.dayList(2030, 3);
    ASSERT_TRUE(anna.setDayFlag(2030, 3, 4, true));
    // Committed by the first: the second sees the lock and the rows, and makes no second row.
    EXPECT_TRUE(janis.dayList(2030, 3).at(4).locked);
    ASSERT_TRUE(janis.setDayFlag(2030, 3, 4, false));
    ASSERT_TRUE(janis.setDayFlag(2030, 3, 9, true));
    EXPECT_FALSE(anna.dayList(2030, 3).at(4).locked);
    EXPECT_TRUE(anna.dayList(2030, 3).at(9).locked);
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS"),
                      QStringLiteral("DATUMS BETWEEN '2030-03-01' AND '2030-03-31'")),
              31);
    EXPECT_EQ(dayAudits(f),
              QStringList({QStringLiteral("ANNA JT 2030-03-05"),
                           QStringLiteral("JANIS JF 2030-03-05"),
                           QStringLiteral("JANIS JT 2030-03-10")}));
    // The days locked by either are closed for both.
    for (core::TMainFormDati *session : {&f.session, &other.session}) {
        EXPECT_FALSE(core::IsDayOpen(*session, QDate(2030, 3, 10)));
        EXPECT_TRUE(core::IsDayOpen(*session, QDate(2030, 3, 5)));
    }
}

TEST(TwoSessions, SettingsAndMenuRightsFollowEachSessionsUser)
{
    SessionFixture f;
    f.session.CurrentUserRights = QStringLiteral("12_TTFF");
    f.session.LoadSystemSettings();
    f.tran().commitRetaining();
    SecondWorkstation other(f, QStringLiteral("JANIS"), QStringLiteral("12_TFFF15_TFFF"));

    core::SystemSettings anna(f.session);
    core::SystemSettings janis(other.session);
    EXPECT_TRUE(anna.canSave());
    EXPECT_FALSE(janis.canSave());
    const app::MainWindowLogic annaMenu(f.session), janisMenu(other.session);
    EXPECT_FALSE(annaMenu.commandAllowed(QStringLiteral("15")));
    EXPECT_TRUE(janisMenu.commandAllowed(QStringLiteral("15")));

    janis.open();
    janis.setValue(QStringLiteral("ORGNOS"), QStringLiteral("Jāņa birojs"));
    EXPECT_FALSE(janis.save());

    anna.open();
    anna.setValue(QStringLiteral("ORGNOS"), QStringLiteral("Annas birojs"));
    ASSERT_TRUE(anna.save());
    EXPECT_EQ(f.session.OrganisationName, QStringLiteral("Annas birojs"));
    // The second session reads the saved row when it opens the settings again; its own loaded
    // settings change only when it loads them.
    EXPECT_TRUE(other.session.OrganisationName.isEmpty());
    janis.open();
    EXPECT_EQ(janis.value(QStringLiteral("ORGNOS")).toString(), QStringLiteral("Annas birojs"));
    other.session.LoadSystemSettings();
    EXPECT_EQ(other.session.OrganisationName, QStringLiteral("Annas birojs"));
}

TEST(TwoSessions, EachMainWindowPreparesItsOwnSession)
{
    SessionFixture f;
    SecondWorkstation other(f, QStringLiteral("JANIS"), QString());
    app::MainWindowLogic(f.session).prepareSession();
    // Committed at once: the second workstation finds the placeholders and makes none.
    app::MainWindowLogic(other.session).prepareSession();
    EXPECT_EQ(other.session.OrganisationName, QStringLiteral("OSTRELM"));
    for (const char *table : {"N_LIETA", "N_KLIENTS", "N_PRECE"})
        EXPECT_EQ(f.count(QString::fromLatin1(table), QStringLiteral("ISN = 1")), 1) << table;
    EXPECT_EQ(f.count(QStringLiteral("N_ISI")), 1);
}
