/*
 * Checks that every reference table gets one placeholder row with key 1. The tests cover an empty
 * database, a table already holding rows, a placeholder blocked by a foreign key, and table names
 * off the list. EnsureDefaultRows fills all eleven tables, and EnsureDefaultRow fills one. A
 * failed insert is shown as a dialog message and does not throw. Unknown names throw fb::DbError
 * before any write.
 */
#include "core/procs/defaultrows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

const char *const referenceTables[] = {"N_USERGROUP",
                                       "N_AGENTS",
                                       "N_BANKA",
                                       "N_APMVEIDS",
                                       "N_KLGRUPA",
                                       "N_KLIENTS",
                                       "N_PRGRUPA",
                                       "N_PRECE",
                                       "N_NODALA",
                                       "N_LIETA",
                                       "N_LIGUMS"};

} // namespace

TEST(DefaultRows, EmptyDatabaseGetsElevenPlaceholdersOnce)
{
    SessionFixture f;
    // Captures what would be shown to the user, so a test can check that nothing or exactly one
    // message appeared.
    testsupport::RecordingDialogs dialogs;
    core::EnsureDefaultRows(f.session);
    for (const char *t : referenceTables) {
        const QString table = QString::fromLatin1(t);
        EXPECT_EQ(f.count(table), 1) << t;
        EXPECT_EQ(f.count(table, QStringLiteral("ISN = 1")), 1) << t;
        // N_AGENTS stores the placeholder in its name columns instead of GNOS, so it is checked
        // separately below.
        if (table != QLatin1String("N_AGENTS")) {
            EXPECT_EQ(f.count(table, QStringLiteral("ISN = 1 AND GNOS = 'Nav noteikts'")), 1) << t;
        }
    }
    EXPECT_EQ(f.count(QStringLiteral("N_AGENTS"),
                      QStringLiteral("UZVARDS = 'Nav' AND VARDS = 'noteikts'"
                                     " AND AMATS = 'Nav noteikts'")),
              1);
    // The dependent placeholders point at key 1 of their parent tables. This is why a missing
    // parent row blocks them, as the failed-insert test shows.
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE"), QStringLiteral("ISPRGRUPA = 1")), 1);
    EXPECT_EQ(f.count(QStringLiteral("N_LIETA"), QStringLiteral("ISKLIENTS = 1 AND ISAGENTS = 1")),
              1);
    EXPECT_EQ(f.count(QStringLiteral("N_LIGUMS"),
                      QStringLiteral("ISKLIENTS = 1 AND DATUMS = '01.01.1900' AND NUMURS = '000'")),
              1);
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // A second run writes nothing: not even a generator value is drawn.
    const int bankGen = f.scalar(fb::Sql("SELECT GEN_ID(N_BANKAGEN, 0) FROM RDB$DATABASE")).toInt();
    core::EnsureDefaultRows(f.session);
    for (const char *t : referenceTables)
        EXPECT_EQ(f.count(QString::fromLatin1(t)), 1) << t;
    EXPECT_EQ(f.scalar(fb::Sql("SELECT GEN_ID(N_BANKAGEN, 0) FROM RDB$DATABASE")).toInt(), bankGen);
}

TEST(DefaultRows, OnlyTheInsertedRowBecomesKeyOne)
{
    SessionFixture f;
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS) VALUES (5, 'Swedbank')"));
    // A real record that happens to carry the placeholder's name, with a higher key.
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS) VALUES (50, 'Nav noteikts')"));
    // The database gives the new row key 11, so it has to be renumbered.
    f.scalar(fb::Sql("SELECT GEN_ID(N_BANKAGEN, 10) FROM RDB$DATABASE"));
    // Matching the placeholder's name is not enough: the row keyed 50 is left alone and a new row
    // is inserted.
    core::EnsureDefaultRow(f.session, QStringLiteral("N_BANKA"));
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA")), 3);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN = 11")), 0);
    EXPECT_EQ(
            f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN = 1 AND GNOS = 'Nav noteikts'")),
            1);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN = 50")), 1);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA"), QStringLiteral("ISN = 5 AND GNOS = 'Swedbank'")),
              1);
}

TEST(DefaultRows, FailedInsertIsShownAndRenumbersNothing)
{
    SessionFixture f;
    testsupport::RecordingDialogs dialogs;
    // No service group 1, so the service placeholder cannot be inserted.
    f.exec(fb::Sql("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (5, 'Grupa')"));
    f.exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (9, 5, 'Nav noteikts')"));
    // The foreign-key failure is reported rather than thrown. The message carries the constraint
    // name.
    EXPECT_NO_THROW(core::EnsureDefaultRow(f.session, QStringLiteral("N_PRECE")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("FK_N_PRECE_PRGRUPA")))
            << dialogs.messages()[0].toStdString();
    // The rejected insert leaves only row 9, unrenumbered.
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE")), 1);
    EXPECT_EQ(f.count(QStringLiteral("N_PRECE"), QStringLiteral("ISN = 9")), 1);
}

TEST(DefaultRows, OnlyReferenceTablesAreAccepted)
{
    SessionFixture f;
    // The list includes a name with SQL appended and an empty name. Each must raise before
    // anything reaches the database.
    for (const char *t : {"N_USERS", "O_OPERACIJAS", "N_BANKA (GNOS) VALUES ('x'); --", ""})
        EXPECT_THROW(core::EnsureDefaultRow(f.session, QString::fromLatin1(t)), fb::DbError) << t;
    EXPECT_EQ(f.count(QStringLiteral("N_USERS")), 0);
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA")), 0);
}
