// Reading the dictionaries into the tree, and the delivered dictionary over a fresh database.
#include "tests/reports/free/freereportfixture.h"
#include "tests/support/sqltestdoor.h"

#include "reports/free/kovreldati.h"
#include "reports/free/reportsql.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace reports;

using namespace freereporttest;
using namespace freereport;

namespace {

// Builds one INSERT into a dictionary table. The first QString::arg call fills %1 to %7 in order,
// so klasf lands in CALL_KLASF (%6) and mast in FIELD_MAST (%7). The second call fills FIELD_NUM.
// FIELD_LEN and FIELD_DEC are always 10 and 0, and the text is wrapped as an fb::Sql.
fb::Sql row(const char *table,
            const char *desc,
            const char *name,
            const char *type,
            const char *rela,
            const char *mast,
            int num,
            const char *klasf = "")
{
    return fb::SqlTestDoor::of(
            QStringLiteral(
                    "INSERT INTO %1 (FIELD_DESC, FIELD_NAME, FIELD_TYPE, FILE_RELA, "
                    "CALL_KLASF, FIELD_LEN, "
                    "FIELD_DEC, FIELD_MAST, FIELD_NUM) VALUES ('%2', '%3', '%4', '%5', '%6', "
                    "10, 0, '%7', %8)")
                    .arg(QLatin1String(table),
                         QString::fromUtf8(desc),
                         QLatin1String(name),
                         QLatin1String(type),
                         QLatin1String(rela),
                         QLatin1String(klasf),
                         QLatin1String(mast))
                    .arg(num));
}

// The tree as "caption" lines, children indented, "[ ]" for a check box.
QStringList treeLines(const FreeReportBuilder &b)
{
    QStringList out;
    // Walks the nodes in treeOrder. A node with any parent gets the same two-space indent whatever
    // its depth, and a nonzero state marks a node shown with a check box.
    for (int n : b.treeOrder()) {
        const TreeNode &node = b.nodes()[size_t(n)];
        out << QString(node.parent >= 0 ? "  " : "") + (node.state ? "[ ] " : "")
                        + node.field->FIELD_DESC;
    }
    return out;
}

} // namespace

TEST(FreeReportDictionary, FixtureTreeHeadingsAndMissingTables)
{
    // The fixture gives the main database and the dialogs whose messages are read back. The bare
    // dictionary database is filled row by row below.
    FreeReportFixture f;
    testsupport::TestDatabaseFile bare(QStringLiteral("bare-dictionary"), createBareDictionary);
    // Rows with an empty FIELD_MAST, such as Slēpts and the relation fields, give no tree line
    // below, although they are still read and counted.
    execute(bare.path(),
            {row("D_ZURNALS", "Ieraksts", "d_zurnals", "", "", "T", 0),
             row("D_ZURNALS", "Datums", "o_zurnals.datums", "D", "", "T", 1),
             row("D_ZURNALS", "Slēpts", "O_ZURNALS.ILGUMS", "N", "", "", 2),
             row("D_ZURNALS", "Klients", "O_ZURNALS.ISKLIENTS", "N", "N_KLIENTS.ISN", "", 3),
             row("D_ZURNALS", "Lieta", "O_ZURNALS.ISLIETA", "N", "N_LIETA.ISN", "", 4),
             row("D_ZURNALS", "Cits", "O_ZURNALS.ISAGENTS", "N", "N_AGENTS.ISN", "", 5),
             // The client's fields come before its heading: they stand at the top level.
             row("D_KLIENTS", "Nosaukums", "N_KLIENTS.GNOS", "C", "", "T", 1),
             row("D_KLIENTS", "Klients", "D_KLIENTS", "", "", "T", 0),
             row("D_KLIENTS", "Kods", "N_KLIENTS.REGNR", "C", "", "T", 2),
             row("D_KLIENTS", "Grupa", "N_KLIENTS.ISKLGRUPA", "N", "N_KLGRUPA.ISN", "", 3),
             row("D_LIETA", "Lieta", "D_LIETA", "", "", "T", 0),
             row("D_LIETA", "Lietas nosaukums", "N_LIETA.GNOS", "C", "", "T", 1),
             row("D_LIETA", "Lietas klients", "N_LIETA.ISKLIENTS", "N", "N_KLIENTS.ISN", "", 2),
             row("D_KLGRUPA", "Grupa", "D_KLGRUPA", "", "", "T", 0),
             row("D_KLGRUPA", "Grupas nosaukums", "N_KLGRUPA.GNOS", "C", "", "T", 1)});
    // D_AGENTS exists but names a column the main database lacks.
    execute(bare.path(), {row("D_AGENTS", "Vārds", "N_AGENTS.NAV_TADA", "C", "", "T", 1)});

    // The dictionary rows come from the bare database, while the names in them are checked through
    // nameChecks against the main database that dati is also connected to.
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    dati->connectDictionary(bare.path());
    FreeReportBuilder b(QStringLiteral("D_ZURNALS"), f.dialogs);
    b.LoadDictionary(
            "D_ZURNALS",
            [&](const QString &t) { return dati->readDictionary(t); },
            dati->nameChecks());
    // The expected order puts D_KLGRUPA, reached through the client's Grupa relation, before
    // D_LIETA. D_AGENTS adds no heading because its only row is refused. Nosaukums stays at the
    // top level because its row was inserted before its dictionary's heading row.
    EXPECT_EQ(treeLines(b),
              (QStringList{"Ieraksts",
                           "  [ ] Datums",
                           "[ ] Nosaukums",
                           "Klients",
                           "  [ ] Kods",
                           "Grupa",
                           "  [ ] Grupas nosaukums",
                           "Lieta",
                           "  [ ] Lietas nosaukums"}));
    // The 6 + 4 + 3 + 2 rows of D_ZURNALS, D_KLIENTS, D_LIETA and D_KLGRUPA make 15. D_KLIENTS is
    // related from both D_ZURNALS and D_LIETA but counts once, and D_AGENTS's refused row adds
    // none.
    EXPECT_EQ(b.AllFields().size(), 15u) << "hidden rows are read too, each dictionary once";
    EXPECT_EQ(b.AllFields()[1]->FIELD_NAME, "O_ZURNALS.DATUMS") << "upper-cased";
    // One message is shown per refused dictionary: the shared prefix names the table, and the
    // reason follows the marks.
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{"Radušās problēmas ar sākuma datu ielasīšanu - tabula D_AGENTS !!! "
                           "Datu bāzē nav lauka N_AGENTS.NAV_TADA"}));

    // A table the dictionary database lacks, and a name that is none.
    f.dialogs.clear();
    // No name checks are passed here, so both refusals come from reading alone. The first is the
    // database's own error for D_X, matched only by its prefix. The second is a fixed refusal of
    // the name "D_X; DROP" itself.
    FreeReportBuilder missing(QStringLiteral("D_X"), f.dialogs);
    missing.LoadDictionary("D_X", [&](const QString &t) { return dati->readDictionary(t); }, {});
    missing.LoadDictionary(
            "D_X; DROP", [&](const QString &t) { return dati->readDictionary(t); }, {});
    ASSERT_EQ(f.dialogs.messages().size(), 2);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith(
            "Radušās problēmas ar sākuma datu ielasīšanu - tabula D_X !!! "));
    EXPECT_EQ(f.dialogs.messages()[1],
              "Radušās problēmas ar sākuma datu ielasīšanu - tabula D_X; DROP !!! Nederīgs tabulas "
              "nosaukums");
    // Neither failed read leaves any node in the tree.
    EXPECT_TRUE(missing.treeEmpty());
}

TEST(FreeReportDictionary, ExpressionsAndLookUpsAreChecked)
{
    // The catalogue is the set of TABLE.COLUMN names that exist. In these cases an expression
    // passes when all its names are in the set. It is refused for a semicolon, a comment marker, a
    // quoted string or a bare number, and an unknown name gets its own message.
    const QSet<QString> catalogue = {"O_ZURNALS.CENA", "O_ZURNALS.ILGUMS"};
    const struct
    {
        const char *expression;
        const char *message; // empty: it may go into a statement
    } cases[] = {
            {"O_ZURNALS.CENA", ""},
            {"O_ZURNALS.CENA*O_ZURNALS.ILGUMS", ""},
            {"ROUND(O_ZURNALS.CENA, 2)", ""},
            {"O_ZURNALS.CENA; DELETE FROM N_USERS",
             "Lauks nav derīgs: O_ZURNALS.CENA; DELETE FROM N_USERS"},
            {"O_ZURNALS.CENA -- x", "Lauks nav derīgs: O_ZURNALS.CENA -- x"},
            {"'A'", "Lauks nav derīgs: 'A'"},
            {"N_USERS.PAROLE", "Datu bāzē nav lauka N_USERS.PAROLE"},
            {"O_ZURNALS.CENA /* */", "Lauks nav derīgs: O_ZURNALS.CENA /* */"},
            // A comment would hide the rest of the statement, though its words pass alone.
            {"O_ZURNALS.CENA--1", "Lauks nav derīgs: O_ZURNALS.CENA--1"},
            {"O_ZURNALS.CENA/*2", "Lauks nav derīgs: O_ZURNALS.CENA/*2"},
            {"O_ZURNALS.CENA*/O_ZURNALS.ILGUMS",
             "Lauks nav derīgs: O_ZURNALS.CENA*/O_ZURNALS.ILGUMS"},
            {"1", "Lauks nav derīgs: 1"},
    };
    for (const auto &c : cases) {
        // The refusal is optional and carries both a message and a field. The field stays empty in
        // every case here, so all the text is in the message.
        const auto refusal = checkFieldExpression(QString::fromUtf8(c.expression), catalogue);
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message))
                << c.expression;
        EXPECT_EQ(refusal ? refusal->field : QString(), QString()) << c.expression;
    }

    // A look-up reads as X-TABLE-LIST-KEY, and the trailing CR LF is not kept in the key column. A
    // part that holds spaces makes the whole text no look-up.
    const auto l = parseLookup("X-N_KLGRUPA-GNOS-ISN\r\n");
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->table, "N_KLGRUPA");
    EXPECT_EQ(l->listColumn, "GNOS");
    EXPECT_EQ(l->keyColumn, "ISN");
    EXPECT_FALSE(parseLookup("X-N_KLGRUPA-GNOS FROM N_USERS--ISN").has_value());
    // The values are split on ';', and the empty piece after the last one is dropped.
    EXPECT_EQ(listValues("T;F;"), (QStringList{"T", "F"}));
}

TEST(FreeReportDictionary, FunctionsAreFirebirdsOwnAndKeywordsNone)
{
    // A name before an opening bracket must be one of Firebird's built-in functions. COALESCE,
    // ROUND and SUM pass, while keywords, a user function and an RDB$ routine are refused with the
    // offending word named in brackets.
    const QSet<QString> catalogue = {"O_ZURNALS.CENA", "O_ZURNALS.ISKLIENTS", "N_KLIENTS.ISN"};
    const struct
    {
        const char *expression;
        const char *message; // empty: it may go into a statement
    } cases[] = {
            {"COALESCE(O_ZURNALS.CENA, 0)", ""},
            {"ROUND (O_ZURNALS.CENA*1.21, 2)", ""},
            {"SUM(O_ZURNALS.CENA)", ""},
            {"(O_ZURNALS.CENA+1)*2", ""},
            // The relation that untied the join and the user's filter.
            {"N_KLIENTS.ISN OR(N_KLIENTS.ISN IN(N_KLIENTS.ISN))",
             "Lauks nav derīgs: N_KLIENTS.ISN OR(N_KLIENTS.ISN IN(N_KLIENTS.ISN)) (OR nav "
             "Firebird funkcija)"},
            {"IN(N_KLIENTS.ISN)", "Lauks nav derīgs: IN(N_KLIENTS.ISN) (IN nav Firebird funkcija)"},
            {"N_KLIENTS.ISN AND(O_ZURNALS.CENA)",
             "Lauks nav derīgs: N_KLIENTS.ISN AND(O_ZURNALS.CENA) (AND nav Firebird funkcija)"},
            {"NOT(O_ZURNALS.CENA)",
             "Lauks nav derīgs: NOT(O_ZURNALS.CENA) (NOT nav Firebird funkcija)"},
            {"EXISTS(O_ZURNALS.CENA)",
             "Lauks nav derīgs: EXISTS(O_ZURNALS.CENA) (EXISTS nav Firebird funkcija)"},
            {"SELECT(O_ZURNALS.CENA)",
             "Lauks nav derīgs: SELECT(O_ZURNALS.CENA) (SELECT nav Firebird funkcija)"},
            {"MANA_FUNKCIJA(O_ZURNALS.CENA)",
             "Lauks nav derīgs: MANA_FUNKCIJA(O_ZURNALS.CENA) (MANA_FUNKCIJA nav Firebird "
             "funkcija)"},
            {"RDB$SET_CONTEXT(O_ZURNALS.CENA, 1, 2)",
             "Lauks nav derīgs: RDB$SET_CONTEXT(O_ZURNALS.CENA, 1, 2) (RDB$SET_CONTEXT nav "
             "Firebird funkcija)"},
            // Brackets close, and only what they opened.
            {"(O_ZURNALS.CENA", "Lauks nav derīgs: (O_ZURNALS.CENA"},
            {"O_ZURNALS.CENA)", "Lauks nav derīgs: O_ZURNALS.CENA)"},
            {"O_ZURNALS.CENA)+(1", "Lauks nav derīgs: O_ZURNALS.CENA)+(1"},
    };
    for (const auto &c : cases) {
        // The last bracket case has as many ')' as '(', yet it is still refused, because its ')'
        // comes before any '(' it could close.
        const auto refusal = checkFieldExpression(QString::fromUtf8(c.expression), catalogue);
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message))
                << c.expression;
    }
    // UPPER is built in. GEN_ID, though Firebird's own, is kept off the list, and OR is no
    // function at all.
    EXPECT_TRUE(isFirebirdFunction("UPPER"));
    EXPECT_FALSE(isFirebirdFunction("GEN_ID")) << "it moves a generator";
    EXPECT_FALSE(isFirebirdFunction("OR"));
}

TEST(FreeReportDictionary, PasswordHashesAreNeverNamed)
{
    // N_USERS.PASWORD is in the catalogue, so its refusal, bare or inside UPPER or a sum, comes
    // from the password rule and not from being unknown.
    const QSet<QString> catalogue = {"N_USERS.GNOS", "N_USERS.PASWORD", "V_LIETOTAJI.P"};
    for (const char *expression :
         {"N_USERS.PASWORD", "UPPER(N_USERS.PASWORD)", "N_USERS.GNOS+N_USERS.PASWORD"}) {
        const auto refusal = checkFieldExpression(QString::fromUtf8(expression), catalogue);
        EXPECT_EQ(refusal ? refusal->message : QString(),
                  "Lietotāju paroles atskaitēs nerāda: " + QString::fromUtf8(expression));
    }
    EXPECT_FALSE(checkFieldExpression("N_USERS.GNOS", catalogue).has_value());
    // The third argument names further columns that count as password columns, here a view's
    // column.
    const auto view = checkFieldExpression("V_LIETOTAJI.P", catalogue, {"V_LIETOTAJI.P"});
    EXPECT_EQ(view ? view->message : QString(),
              "Lietotāju paroles atskaitēs nerāda: V_LIETOTAJI.P");
}

namespace {

// Reads a dictionary of a bare dictionary database into a new builder over the fixture's main
// database; the messages it showed.
QStringList load(FreeReportFixture &f,
                 const testsupport::TestDatabaseFile &dictionary,
                 const QString &root,
                 FieldList *fields = nullptr)
{
    // Clearing first means only this load's messages are returned. The builder lives only inside
    // this call, so fields gets a copy of its list before the builder goes.
    f.dialogs.clear();
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    dati->connectDictionary(dictionary.path());
    FreeReportBuilder b(root, f.dialogs);
    b.LoadDictionary(
            root, [&](const QString &t) { return dati->readDictionary(t); }, dati->nameChecks());
    if (fields)
        *fields = b.AllFields();
    return f.dialogs.messages();
}

} // namespace

TEST(FreeReportDictionary, ARelationIsOneColumnOfTheDatabase)
{
    FreeReportFixture f;
    testsupport::TestDatabaseFile bare(QStringLiteral("bare-dictionary"), createBareDictionary);
    const struct
    {
        const char *relation;
        const char *message;
    } cases[] = {
            {"N_KLIENTS.ISN OR(N_KLIENTS.ISN IN(N_KLIENTS.ISN))",
             "Lauka O_ZURNALS.ISKLIENTS saite nav derīga: N_KLIENTS.ISN OR(N_KLIENTS.ISN "
             "IN(N_KLIENTS.ISN))"},
            {"N_KLIENTS.ISN+0", "Lauka O_ZURNALS.ISKLIENTS saite nav derīga: N_KLIENTS.ISN+0"},
            {"UPPER(N_KLIENTS.ISN)",
             "Lauka O_ZURNALS.ISKLIENTS saite nav derīga: UPPER(N_KLIENTS.ISN)"},
            {"N_USERS.PASWORD", "Lietotāju paroles atskaitēs nerāda: N_USERS.PASWORD"},
    };
    // A relation must be a single column. An OR chain, arithmetic or a function around the column
    // is refused with a message naming the field that holds it, and a password column gets the
    // password message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relation);
        // The bare database is shared by all the cases, so D_ZURNALS is emptied before each case's
        // rows go in.
        execute(bare.path(),
                {"DELETE FROM D_ZURNALS",
                 row("D_ZURNALS", "Ieraksts", "D_ZURNALS", "", "", "T", 0),
                 row("D_ZURNALS", "Datums", "O_ZURNALS.DATUMS", "D", "", "T", 1),
                 row("D_ZURNALS", "Klients", "O_ZURNALS.ISKLIENTS", "N", c.relation, "", 2),
                 row("D_ZURNALS", "Cena", "O_ZURNALS.CENA", "N", "", "T", 3)});
        FieldList fields;
        EXPECT_EQ(load(f, bare, "D_ZURNALS", &fields),
                  QStringList{"Radušās problēmas ar sākuma datu ielasīšanu - tabula D_ZURNALS !!! "
                              + QString::fromUtf8(c.message)});
        // Reading stops at the refused row: the heading and Datums stay, while Klients and the
        // later Cena are not added.
        ASSERT_EQ(fields.size(), 2u) << "what was read before the entry stays";
        EXPECT_EQ(fields.back()->FIELD_NAME, "O_ZURNALS.DATUMS");
    }
}

TEST(FreeReportDictionary, LookUpsAreHeldToTheCatalogue)
{
    FreeReportFixture f;
    testsupport::TestDatabaseFile bare(QStringLiteral("bare-dictionary"), createBareDictionary);
    const struct
    {
        const char *lookup;
        const char *message; // empty: it loads
    } cases[] = {
            {"X-N_KLGRUPA-GNOS-ISN", ""},
            {"X-N_KLGRUPA-NAV_TADA-ISN",
             "Lauka N_KLGRUPA.GNOS izvēles saraksts nav derīgs: Datu bāzē nav lauka "
             "N_KLGRUPA.NAV_TADA"},
            {"X-N_KLGRUPA-GNOS-NAV_TADA",
             "Lauka N_KLGRUPA.GNOS izvēles saraksts nav derīgs: Datu bāzē nav lauka "
             "N_KLGRUPA.NAV_TADA"},
            {"X-N_NAV_TADA-GNOS-ISN",
             "Lauka N_KLGRUPA.GNOS izvēles saraksts nav derīgs: Datu bāzē nav lauka "
             "N_NAV_TADA.GNOS"},
            {"X-N_USERS-PASWORD-ISN",
             "Lauka N_KLGRUPA.GNOS izvēles saraksts nav derīgs: Lietotāju paroles atskaitēs "
             "nerāda: N_USERS.PASWORD"},
            {"X-N_USERS-GNOS-PASWORD",
             "Lauka N_KLGRUPA.GNOS izvēles saraksts nav derīgs: Lietotāju paroles atskaitēs "
             "nerāda: N_USERS.PASWORD"},
            // A list of values, and a text that names no look-up, ask the database nothing.
            {"A-B;C", ""},
            {"X-n_klgrupa-gnos-isn", ""},
    };
    // CALL_KLASF of the group-name row holds the look-up. Its table with the list column and with
    // the key column are each checked as TABLE.COLUMN against the main database, and the message
    // names the first name that fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lookup);
        execute(bare.path(),
                {"DELETE FROM D_KLGRUPA",
                 row("D_KLGRUPA", "Grupa", "D_KLGRUPA", "", "", "T", 0),
                 row("D_KLGRUPA", "Nosaukums", "N_KLGRUPA.GNOS", "C", "", "T", 1, c.lookup)});
        const QStringList messages = load(f, bare, "D_KLGRUPA");
        // An empty expected message means the load shows nothing at all.
        if (QByteArray(c.message).isEmpty())
            EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        else
            EXPECT_EQ(messages,
                      QStringList{"Radušās problēmas ar sākuma datu ielasīšanu - tabula D_KLGRUPA "
                                  "!!! "
                                  + QString::fromUtf8(c.message)});
    }
}

TEST(FreeReportDictionary, NoPasswordHashReachesAReportOrALookUp)
{
    // Both views and the computed column read PASWORD. The expected messages refuse every listed
    // name, even V_LIETOTAJI.VARDS, which takes GNOS, and V_VARDI.VARDS built over it.
    FreeReportFixture f;
    // What an office may have made of the hashes: a view, one over it, a computed column.
    for (const char *ddl :
         {"CREATE VIEW V_LIETOTAJI (VARDS, P) AS SELECT GNOS, PASWORD FROM N_USERS",
          "CREATE VIEW V_VARDI (VARDS) AS SELECT VARDS FROM V_LIETOTAJI",
          "ALTER TABLE N_KLGRUPA ADD PAROLE COMPUTED BY ((SELECT FIRST 1 PASWORD FROM N_USERS))"})
        execute(f.main.path(), {fb::SqlTestDoor::of(QString::fromLatin1(ddl))});
    // A user row is inserted so that the allowed look-up at the end has exactly one row to return.
    execute(f.main.path(),
            {"INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Visi')",
             "INSERT INTO N_USERS (ISN, GNOS, PASWORD, ISUSERGROUP) VALUES (1, 'KELDU', "
             "'$argon2id$v=19$x', 1)"});
    testsupport::TestDatabaseFile bare(QStringLiteral("bare-dictionary"), createBareDictionary);
    for (const char *name : {"N_USERS.PASWORD",
                             "LOWER(N_USERS.PASWORD)",
                             "V_LIETOTAJI.P",
                             "V_LIETOTAJI.VARDS",
                             "V_VARDI.VARDS",
                             "N_KLGRUPA.PAROLE"}) {
        SCOPED_TRACE(name);
        execute(bare.path(),
                {"DELETE FROM D_KLGRUPA",
                 row("D_KLGRUPA", "Grupa", "D_KLGRUPA", "", "", "T", 0),
                 row("D_KLGRUPA", "Nosaukums", "N_KLGRUPA.GNOS", "C", "", "T", 1),
                 row("D_KLGRUPA", "Parole", name, "C", "", "T", 2)});
        FieldList fields;
        EXPECT_EQ(load(f, bare, "D_KLGRUPA", &fields),
                  QStringList{"Radušās problēmas ar sākuma datu ielasīšanu - tabula D_KLGRUPA "
                              "!!! Lietotāju paroles atskaitēs nerāda: "
                              + QString::fromUtf8(name)});
        // The heading and Nosaukums stay, and the refused Parole row is not added.
        EXPECT_EQ(fields.size(), 2u);
    }
    // The users' names are no secret.
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    EXPECT_FALSE(dati->checkName("N_USERS.GNOS").has_value());
    EXPECT_FALSE(dati->checkName("N_KLGRUPA.GNOS").has_value());

    // A look-up refuses them whoever asks.
    for (const Lookup &l : {Lookup{"N_USERS", "PASWORD", "ISN"},
                            Lookup{"N_USERS", "GNOS", "PASWORD"},
                            Lookup{"V_LIETOTAJI", "VARDS", "P"}}) {
        SCOPED_TRACE((l.table + "-" + l.listColumn + "-" + l.keyColumn).toStdString());
        // lookupValues reports a refusal by throwing platform::Error, so reaching the next line
        // means values were read.
        try {
            dati->lookupValues(l);
            ADD_FAILURE() << "read";
        } catch (const platform::Error &e) {
            EXPECT_TRUE(e.message().startsWith("Lietotāju paroles atskaitēs nerāda: "))
                    << e.message().toStdString();
        }
    }
    // The same table, read through allowed columns, returns the one user inserted above.
    const core::LookupItems names = dati->lookupValues({"N_USERS", "GNOS", "ISN"});
    ASSERT_EQ(names.size(), 1u);
}

// A heading (FIELD_NUM 0, no relation) names a dictionary; it is a caption of the tree and never
// a field, so no name of one reaches a filter or a statement.
TEST(FreeReportDictionary, AHeadingNamesADictionaryAndIsNeverAField)
{
    FreeReportFixture f;
    testsupport::TestDatabaseFile bare(QStringLiteral("bare-dictionary"), createBareDictionary);
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    dati->connectDictionary(bare.path());
    const struct
    {
        const char *heading;
        const char *message; // empty: it loads
    } cases[] = {
            {"D_KLGRUPA", ""},
            {"D_KLIENTS", ""},
            {"PASWORD", "Virsraksts PASWORD nav vārdnīcas tabula"},
            {"N_USERS", "Virsraksts N_USERS nav vārdnīcas tabula"},
            {"N_USERS.PASWORD", "Lauks nav derīgs: N_USERS.PASWORD"},
    };
    // A heading must name a dictionary table. D_KLGRUPA and D_KLIENTS pass, a bare column or the
    // users' table is refused as a heading, and a dotted name is refused as a field.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading);
        // In each case the field row is inserted before the heading row.
        execute(bare.path(),
                {"DELETE FROM D_KLGRUPA",
                 row("D_KLGRUPA", "Nosaukums", "N_KLGRUPA.GNOS", "C", "", "T", 1),
                 row("D_KLGRUPA", "Grupa", c.heading, "", "", "T", 0)});
        f.dialogs.clear();
        FreeReportBuilder b(QStringLiteral("D_KLGRUPA"), f.dialogs);
        b.LoadDictionary(
                "D_KLGRUPA",
                [&](const QString &t) { return dati->readDictionary(t); },
                dati->nameChecks());
        if (*c.message) {
            EXPECT_EQ(f.dialogs.messages(),
                      QStringList{"Radušās problēmas ar sākuma datu ielasīšanu - tabula D_KLGRUPA "
                                  "!!! "
                                  + QString::fromUtf8(c.message)});
            continue;
        }
        EXPECT_TRUE(f.dialogs.messages().isEmpty())
                << f.dialogs.messages().join("\n").toStdString();
        // Two nodes, the heading and the field, are built, and only the field is offered to the
        // filter combo.
        ASSERT_EQ(b.nodes().size(), 2u);
        ASSERT_EQ(b.comboFields().size(), 1u) << "the filter offers the field alone";
        EXPECT_EQ(b.comboFields()[0]->FIELD_NAME, "N_KLGRUPA.GNOS");
        // Nor does a definition file make a filter row of it.
        b.LoadDefinition(
                {"/* SAKUMS=D_KLGRUPA */",
                 "SELECT N_KLGRUPA.GNOS",
                 "  FROM N_KLGRUPA",
                 "  WHERE " + QString::fromUtf8(c.heading) + " > 'A'  AND  N_KLGRUPA.GNOS = 'B'"});
        ASSERT_EQ(b.filter().size(), 2u);
        EXPECT_EQ(b.filter()[0].field->FIELD_NAME, "N_KLGRUPA.GNOS");
    }
}

TEST(FreeReportDictionary, EveryOfferedFieldOfEachRootRunsOnAFreshDatabase)
{
    FreeReportFixture f;
    // For each root, the window opens with no message, and every check-box node is put into the
    // lists. The sums and the first sort and group entries are then checked, and the statement for
    // both sum modes runs on the report transaction. It must give one column per offered field.
    for (const char *root : {"D_ZURNALS", "D_PAVOUT_DT", "D_APMAKS_DT", "D_LIGUMS", "D_LIETA"}) {
        SCOPED_TRACE(root);
        auto w = f.window(QLatin1String(root));
        EXPECT_TRUE(f.dialogs.messages().isEmpty())
                << f.dialogs.messages().join("\n").toStdString();
        int offered = 0;
        for (const TreeNode &n : w->builder().nodes())
            if (n.state != 0) {
                w->builder().ToggleFieldInLists(*n.field);
                ++offered;
            }
        EXPECT_GT(offered, 5);
        // Summed and grouped as well, so the aggregate form runs too.
        for (auto &e : w->builder().choices().sum)
            e.checked = true;
        for (auto *list : {&w->builder().choices().sort, &w->builder().choices().group})
            if (!list->empty())
                list->front().checked = true;
        for (int mode : {0, 1}) {
            w->builder().choices().sumMode = mode;
            const BuiltReport r = buildReport(w->builder().choices(), w->builder().AllFields());
            ASSERT_TRUE(r.error.isEmpty());
            fb::Query q(w->dati().KovrelTRN, r.run.sql);
            w->dati().KovrelTRN.startIfNeeded();
            EXPECT_NO_THROW(q.open()) << r.run.sql.text().toStdString();
            EXPECT_EQ(q.fieldCount(), offered);
        }
        // Cleared so that the next root's check sees only its own messages.
        f.dialogs.clear();
    }
}

TEST(FreeReportDictionary, TheReportConnectionOnlyReads)
{
    FreeReportFixture f;
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    dati->KovrelTRN.startIfNeeded();
    // The test expects an INSERT through the report transaction to throw platform::Error, and the
    // main connection to use SQL dialect 1.
    fb::Query q(dati->KovrelTRN, "INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (9, 'X')");
    EXPECT_THROW(q.exec(), platform::Error);
    EXPECT_EQ(dati->KovrelMainDati.dialect(), 1);
}
