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
    FreeReportFixture f;
    testsupport::TestDatabaseFile bare(QStringLiteral("bare-dictionary"), createBareDictionary);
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

    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    dati->connectDictionary(bare.path());
    FreeReportBuilder b(QStringLiteral("D_ZURNALS"), f.dialogs);
    b.LoadDictionary(
            "D_ZURNALS",
            [&](const QString &t) { return dati->readDictionary(t); },
            [&](const QString &n) { return dati->checkName(n); });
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
    EXPECT_EQ(b.AllFields().size(), 15u) << "hidden rows are read too, each dictionary once";
    EXPECT_EQ(b.AllFields()[1]->FIELD_NAME, "O_ZURNALS.DATUMS") << "upper-cased";
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{"Radušās problēmas ar sākuma datu ielasīšanu - tabula D_AGENTS !!! "
                           "Datu bāzē nav lauka N_AGENTS.NAV_TADA"}));

    // A table the dictionary database lacks, and a name that is none.
    f.dialogs.clear();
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
    EXPECT_TRUE(missing.treeEmpty());
}

TEST(FreeReportDictionary, ExpressionsAndLookUpsAreChecked)
{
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
            {"1", "Lauks nav derīgs: 1"},
    };
    for (const auto &c : cases) {
        const auto refusal = checkFieldExpression(QString::fromUtf8(c.expression), catalogue);
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message))
                << c.expression;
        EXPECT_EQ(refusal ? refusal->field : QString(), QString()) << c.expression;
    }

    const auto l = parseLookup("X-N_KLGRUPA-GNOS-ISN\r\n");
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->table, "N_KLGRUPA");
    EXPECT_EQ(l->listColumn, "GNOS");
    EXPECT_EQ(l->keyColumn, "ISN");
    EXPECT_FALSE(parseLookup("X-N_KLGRUPA-GNOS FROM N_USERS--ISN").has_value());
    EXPECT_EQ(listValues("T;F;"), (QStringList{"T", "F"}));
}

TEST(FreeReportDictionary, EveryOfferedFieldOfEachRootRunsOnAFreshDatabase)
{
    FreeReportFixture f;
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
        f.dialogs.clear();
    }
}

TEST(FreeReportDictionary, TheReportConnectionOnlyReads)
{
    FreeReportFixture f;
    std::shared_ptr<TKovrelDati> dati = KovrelDati();
    dati->connectMain(f.main.path());
    dati->KovrelTRN.startIfNeeded();
    fb::Query q(dati->KovrelTRN, "INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (9, 'X')");
    EXPECT_THROW(q.exec(), platform::Error);
    EXPECT_EQ(dati->KovrelMainDati.dialect(), 1);
}
