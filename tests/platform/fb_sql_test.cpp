// The doors into a statement's text that refuse at run time: a name must be the catalogue's or
// one of a fixed list, under one identifier rule. What the compiler refuses is planted in
// tests/scripts/checks_test.cpp.

#include "platform/fb/database.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

using testsupport::TestConnection;

TEST(SqlNames, OneRuleForEveryNameThatReachesAStatement)
{
    // Each name and whether it passes: upper case ASCII letters, digits, '_' and '$' after a
    // leading letter, at most 31 characters. Empty text, lower case, a leading digit or '_',
    // blanks, punctuation, quotes, non-ASCII letters, reserved words and the RDB$, MON$ and SEC$
    // system names are refused, while A$B_9 shows that '$' inside a user's name is allowed.
    const struct
    {
        const char *name;
        bool plain;
    } cases[] = {
            {"GNOS", true},
            {"N_KLIENTS", true},
            {"A$B_9", true},
            {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", true}, // 31 characters
            {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", false},
            {"", false},
            {"gnos", false}, // the schema's names are upper case
            {"Gnos", false},
            {"9GNOS", false},
            {"_GNOS", false},
            {"GNOS ", false},
            {"GNOS;DROP", false},
            {"N_KLIENTS.GNOS", false},
            {"\"GNOS\"", false},
            {"ĀBOLS", false},
            // Reserved words read as something else where a name stands.
            {"NULL", false},
            {"CURRENT_USER", false},
            {"CURRENT_TIMESTAMP", false},
            {"USER", false},
            {"SELECT", false},
            {"TRUE", false},
            {"ROW_COUNT", false},
            // The system's names.
            {"RDB$DB_KEY", false},
            {"RDB$RELATIONS", false},
            {"MON$ATTACHMENTS", false},
            {"SEC$USERS", false},
    };
    // fromUtf8 makes ĀBOLS reach the check as a real non-ASCII letter; a failure streams the name
    // that broke.
    for (const auto &c : cases)
        EXPECT_EQ(fb::isPlainName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

// listed returns the list's own entry when the text equals one exactly, and nothing otherwise.
TEST(SqlNames, AChoiceMadeAtRunTimePicksOnlyAListedName)
{
    const QList<fb::Sql> columns{"GNOS", "ISN", "DATUMS"};
    // Asserted first, because the next line dereferences the result.
    ASSERT_TRUE(fb::Sql::listed(QStringLiteral("ISN"), columns));
    EXPECT_EQ(fb::Sql::listed(QStringLiteral("ISN"), columns)->text(), QStringLiteral("ISN"));
    // Matching is exact: no case folding, no trimming, no lists of names, and reserved words or
    // system names are refused even though they look like names.
    for (const char *refused : {"",
                                "isn",
                                "ISN ",
                                "KOPSUMMA",
                                "NULL",
                                "CURRENT_USER",
                                "RDB$DB_KEY",
                                "GNOS, ISN",
                                "ISN; DELETE FROM N_KLIENTS"})
        EXPECT_FALSE(fb::Sql::listed(QString::fromUtf8(refused), columns)) << refused;
}

TEST(SqlNames, TheCatalogueNamesOnlyTheDatabasesOwnTablesAndColumns)
{
    TestConnection c;
    c.tran.executeImmediate("CREATE TABLE N_KLIENTS (ISN INTEGER NOT NULL, GNOS VARCHAR(20))");
    c.tran.executeImmediate("CREATE TABLE N_LIETA (ISN INTEGER NOT NULL, NUMURS VARCHAR(20))");
    // The tables are committed before the catalogue is asked about them.
    c.tran.commit();

    // table answers only for a table in the catalogue and returns the catalogue's spelling rather
    // than the caller's text.
    const std::optional<fb::Sql> table = fb::Sql::table(c.tran, QStringLiteral("N_KLIENTS"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->text(), QStringLiteral("N_KLIENTS"));
    // Unquoted names are the same in any case: the catalogue's own spelling is taken.
    ASSERT_TRUE(fb::Sql::table(c.tran, QStringLiteral("n_klients")));
    EXPECT_EQ(fb::Sql::table(c.tran, QStringLiteral("n_klients"))->text(),
              QStringLiteral("N_KLIENTS"));
    // Refused: an unknown table, reserved words, system tables, a name with text after it, and a
    // quoted name.
    for (const char *refused : {"",
                                "N_LIGUMS",
                                "NULL",
                                "CURRENT_USER",
                                "RDB$DATABASE",
                                "RDB$RELATIONS",
                                "MON$ATTACHMENTS",
                                "N_KLIENTS WHERE 1=1",
                                "N_KLIENTS; DROP TABLE N_KLIENTS",
                                "\"N_KLIENTS\""})
        EXPECT_FALSE(fb::Sql::table(c.tran, QString::fromUtf8(refused))) << refused;

    // column is looked up within the given table, with the same case folding and the catalogue's
    // spelling returned.
    ASSERT_TRUE(fb::Sql::column(c.tran, *table, QStringLiteral("gnos")));
    EXPECT_EQ(fb::Sql::column(c.tran, *table, QStringLiteral("gnos"))->text(),
              QStringLiteral("GNOS"));
    EXPECT_TRUE(fb::Sql::column(c.tran, *table, QStringLiteral("ISN")));
    // System columns such as RDB$DB_KEY and RDB$RECORD_VERSION, literals, reserved words and
    // expressions are all refused.
    for (const char *refused : {"",
                                "DATUMS",
                                "NULL",
                                "CURRENT_USER",
                                "CURRENT_TIMESTAMP",
                                "USER",
                                "RDB$DB_KEY",
                                "RDB$RECORD_VERSION",
                                "1",
                                "GNOS=GNOS",
                                "ISN OR 1=1"})
        EXPECT_FALSE(fb::Sql::column(c.tran, *table, QString::fromUtf8(refused))) << refused;
    // A column of the catalogue, but of another table.
    EXPECT_FALSE(fb::Sql::column(c.tran, *table, QStringLiteral("NUMURS")));
    // A string literal converts to fb::Sql, so a table can also be named directly.
    EXPECT_TRUE(fb::Sql::column(c.tran, "N_LIETA", QStringLiteral("NUMURS")));
}

TEST(SqlNames, TheCatalogueNamesATablesActiveIndexesAsTheEngineMadeThem)
{
    TestConnection c;
    // PRIMARY KEY and UNIQUE each make an index whose name the engine picks.
    c.tran.executeImmediate("CREATE TABLE N_KLIENTS (ISN INTEGER NOT NULL PRIMARY KEY, GNOS "
                            "VARCHAR(20), REGNR VARCHAR(20) UNIQUE)");
    // REFERENCES makes a foreign key index on ISKLIENTS, also named by the engine.
    c.tran.executeImmediate("CREATE TABLE O_ZURNALS (ISN INTEGER NOT NULL, ISKLIENTS INTEGER "
                            "REFERENCES N_KLIENTS, DATUMS DATE)");
    c.tran.executeImmediate("CREATE INDEX IX_ZURNALS_DATUMS ON O_ZURNALS (DATUMS)");
    c.tran.executeImmediate("CREATE INDEX IX_ZURNALS_VECS ON O_ZURNALS (ISN)");
    c.tran.commit();
    // Deactivated only after the index is committed, so it exists in the catalogue yet must not be
    // listed.
    c.tran.executeImmediate("ALTER INDEX IX_ZURNALS_VECS INACTIVE");
    c.tran.commit();

    // Collects the texts of the index names returned for a table.
    const auto names = [&](const fb::Sql &table) {
        QStringList out;
        for (const fb::Sql &name : fb::Sql::indexes(c.tran, table))
            out << name.text();
        return out;
    };
    // The constraints' indexes bear the engine's names; an inactive index has no statistics.
    const QStringList journal = names("O_ZURNALS");
    // O_ZURNALS lists two: the named DATUMS index and the foreign key's index; IX_ZURNALS_VECS is
    // left out because it is inactive.
    ASSERT_EQ(journal.size(), 2) << journal.join(u' ').toStdString();
    EXPECT_EQ(journal.at(0), QStringLiteral("IX_ZURNALS_DATUMS"));
    EXPECT_TRUE(journal.at(1).startsWith(QStringLiteral("RDB$FOREIGN")))
            << journal.at(1).toStdString();
    const QStringList clients = names("N_KLIENTS");
    ASSERT_EQ(clients.size(), 2);
    // Of the two N_KLIENTS indexes, one is the primary key's (RDB$PRIMARY and a number) and one
    // the unique constraint's (RDB$ and a number alone).
    EXPECT_EQ(clients.filter(QRegularExpression(QStringLiteral("^RDB\\$PRIMARY[0-9]+$"))).size(),
              1);
    EXPECT_EQ(clients.filter(QRegularExpression(QStringLiteral("^RDB\\$[0-9]+$"))).size(), 1);
    // The system's tables, and text that is no table of the catalogue, name nothing.
    EXPECT_TRUE(names("RDB$RELATIONS").isEmpty());
    // SqlTestDoor::of builds an Sql from any text; even then indexes gives nothing for text that
    // is not a table.
    EXPECT_TRUE(names(fb::SqlTestDoor::of(QStringLiteral("O_ZURNALS WHERE 1=1"))).isEmpty());
    EXPECT_TRUE(names("N_LIGUMS").isEmpty());
}

TEST(SqlText, TheOperationsTheProgramNeeds)
{
    // number takes signed values, the largest quint64 and qsizetype alike.
    EXPECT_EQ(fb::Sql::number(-42), "-42");
    EXPECT_EQ(fb::Sql::number(std::numeric_limits<quint64>::max()), "18446744073709551615");
    EXPECT_EQ(fb::Sql::number(qsizetype(1500)), "1500");

    const fb::Sql create = "CREATE TABLE X (A INTEGER)";
    // after returns what follows the first occurrence of the text anywhere in the statement, for
    // example " (A INTEGER)" after "X", and nothing when the text does not occur.
    ASSERT_TRUE(create.after("CREATE "));
    EXPECT_EQ(*create.after("CREATE "), "TABLE X (A INTEGER)");
    EXPECT_EQ(*create.after("X"), " (A INTEGER)");
    EXPECT_FALSE(create.after("ALTER "));

    // Splitting ignores the ';' inside a quoted string, follows SET TERM so the trigger's inner
    // semicolons stay in its body, drops the SET TERM lines and the terminators, and so yields two
    // statements.
    const fb::Sql script = "CREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
                           "SET TERM ^ ;\n"
                           "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'a'; END^\n"
                           "SET TERM ; ^\n";
    const QList<fb::Sql> statements = script.statements();
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(statements[0], "CREATE TABLE A (X VARCHAR(5) DEFAULT ';')");
    EXPECT_EQ(statements[1], "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'a'; END");
}
