/*
 * Tests the service catalogue's store functions against a test database: saving through a record
 * editor, deleting services and groups, building the group tree with and without a filter,
 * searching, group commands and the list's sort orders. Each case seeds rows with the fixture's
 * addGroup and addService, which commit at once. It then calls a store function with the fixture's
 * session and checks what comes back: refusal messages, returned keys, and rows read back through
 * count, scalar or audit. Refusals arrive as optional core::Refusal values, and an empty optional
 * means the action went through.
 */
#include "core/ui/recordeditor.h"
#include "reference/services/servicestore.h"
#include "tests/reference/services/servicesfixture.h"
#include "tests/support/sqltestdoor.h"

#include <gtest/gtest.h>

using namespace reference;

namespace {

// The tree as one line per node in flat order, depth shown by leading dots.
QStringList shape(const core::TreeNodes &nodes)
{
    QStringList out;
    // A level-0 node gets no dots, so top groups appear as bare text, and L9 at level 8 shows as
    // eight dots. The tests compare whole lists, so node order matters as much as the text.
    for (const core::TreeNode &node : nodes)
        out << QString(node.level, QLatin1Char('.')) + node.text;
    return out;
}

// Combines gtest's fixture with ServicesFixture, so each test gets its own ServicesFixture
// instance with its session, rights and seeding helpers.
struct ServiceCatalogueTest : ::testing::Test, ServicesFixture
{
    // Wraps saveServiceRecord so a test can check the refusal inline. A non-empty result means the
    // save was refused, and the key is written out only when a pointer is given.
    std::optional<core::Refusal> save(core::RecordEditor &e, int *key = nullptr)
    {
        std::optional<core::Refusal> refusal;
        // saveServiceRecord reports a refusal through the pointer. Its returned key is copied even
        // on refusal, so callers read the key only after a falsy result.
        const int k = saveServiceRecord(session, e, &refusal);
        if (key)
            *key = k;
        return refusal;
    }
};

} // namespace

TEST_F(ServiceCatalogueTest, SaveRefusesInOrderAndKeepsCodesUnique)
{
    const int g = addGroup(QStringLiteral("Konsultācijas"));
    addService(g, QStringLiteral("Esošais"), QStringLiteral("A1"));
    core::RecordEditor e(session, serviceEditorSetup());
    // prepare(0) opens the editor on a new record. The refusals then come one at a time in a fixed
    // order: name, group, duplicate code.
    e.prepare(0);
    EXPECT_EQ(save(e)->message, QStringLiteral("Obligāti jāievada preces nosaukums !!!"));
    e.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Jauns"));
    // The group check fires only once a name is present, which shows it runs after the name check.
    EXPECT_EQ(save(e)->message, QStringLiteral("Obligāti jāizvēlās preces grupa !!!"));
    e.data().setValue(QStringLiteral("ISPRGRUPA"), g);
    // The code is typed with spaces around an existing code. The later read of KODS shows the save
    // trims the field in the editor before comparing, so " A1 " clashes with A1.
    e.data().setValue(QStringLiteral("KODS"), QStringLiteral(" A1 "));
    EXPECT_EQ(save(e)->message, QStringLiteral("Kods nedrīkst atkārtoties !!!"));
    EXPECT_EQ(e.data().field(QStringLiteral("KODS")).asString(), QStringLiteral("A1"));
    // Lower-case a1 saves beside A1, so the uniqueness check treats codes that differ in case as
    // different.
    e.data().setValue(QStringLiteral("KODS"), QStringLiteral("a1"));
    int key = 0;
    EXPECT_FALSE(save(e, &key));
    EXPECT_GT(key, 1);
    // The insert stamps the creating user with the session's user key, which the fixture sets to
    // 1, and also fills the edit date.
    EXPECT_EQ(
            scalar(fb::SqlTestDoor::of(
                           QStringLiteral("SELECT ISUSER_NEW FROM N_PRECE WHERE ISN=%1").arg(key)))
                    .toInt(),
            1);
    EXPECT_FALSE(
            scalar(fb::SqlTestDoor::of(
                           QStringLiteral("SELECT IEVDAT_EDIT FROM N_PRECE WHERE ISN=%1").arg(key)))
                    .isNull());

    // Empty codes repeat.
    for (int i = 0; i < 2; ++i) {
        // Each pass starts a fresh record. A whitespace-only code counts as blank after trimming,
        // so neither of the two saves is refused as a duplicate.
        e.prepare(0);
        e.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Bez koda %1").arg(i));
        e.data().setValue(QStringLiteral("ISPRGRUPA"), g);
        e.data().setValue(QStringLiteral("KODS"), QStringLiteral("  "));
        EXPECT_FALSE(save(e));
    }
}

TEST_F(ServiceCatalogueTest, OneDefaultServiceAndEditListsChangedFields)
{
    const int g = addGroup(QStringLiteral("G"));
    const int first = addService(g, QStringLiteral("Pirmais"), QString(), 10);
    // The default flag is set with raw SQL, outside the editor, so only the second service passes
    // through the save rules.
    exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_PRECE SET DEF_PRECE='T' WHERE ISN=%1").arg(first)));
    tran().commitRetaining();
    const int second = addService(g, QStringLiteral("Otrais"));
    core::RecordEditor e(session, serviceEditorSetup());
    e.prepare(second);
    e.data().setValue(QStringLiteral("DEF_PRECE"), QStringLiteral("T"));
    // Setting the flag on a second service is refused, and the message names the service that
    // already holds it.
    const auto refusal = save(e);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message,
              QStringLiteral("Pazīmi 'Pakalpojums pēc noklusēšanas' nedrīkst likt vairākām "
                             "precēm !!!\nAtkārtojas pie :'Pirmais'"));

    // The first service is reopened and only its price changes, which saves. The audit then
    // records the change as FIELD:old->new, here 10 to 12.
    e.prepare(first);
    e.data().setValue(QStringLiteral("PARDCENA1"), 12.0);
    EXPECT_FALSE(save(e));
    const QStringList log = audit();
    ASSERT_FALSE(log.isEmpty());
    // An audit line begins with an action letter, the record name, the table and the key. This
    // edit writes L.
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("L|Pirmais|N_PRECE|%1|").arg(first)));
    EXPECT_TRUE(log.last().contains(QStringLiteral("PARDCENA1:10->12")))
            << log.last().toStdString();
}

TEST_F(ServiceCatalogueTest, DeleteStopsAtTheRefusedRowWithoutItsAudit)
{
    const int g = addGroup(QStringLiteral("G"));
    const int a = addService(g, QStringLiteral("A"));
    const int b = addService(g, QStringLiteral("B"));
    const int c = addService(g, QStringLiteral("C"));
    // A special-price row that points at B makes the database refuse B's deletion.
    exec(fb::SqlTestDoor::of(
            QStringLiteral("INSERT INTO O_SPECCENAS (ISPRECE, ISKLIENTS, CENA) VALUES (%1, 1, 5)")
                    .arg(b)));
    tran().commitRetaining();
    std::optional<core::Refusal> refusal;
    // deleteServices walks the keys in the given order and returns only the keys it deleted. A
    // goes, B is refused, and C is never tried.
    EXPECT_EQ(deleteServices(session, {a, b, c}, &refusal), QList<int>{a});
    ASSERT_TRUE(refusal);
    // The refusal is a fixed prefix followed by the database's own error text, so the remainder is
    // checked only by length.
    EXPECT_TRUE(refusal->message.startsWith(
            QStringLiteral("Dzšaana netiks izdarīta, atrasti dati saistītajās tabulās (datu "
                           "bāzēs) !!!\n\n")));
    EXPECT_GT(refusal->message.size(), 80) << "the database's text follows";
    tran().commitRetaining();
    // After committing, B and C both still exist.
    EXPECT_EQ(count(QStringLiteral("N_PRECE"), QStringLiteral("ISN IN (%1,%2)").arg(b).arg(c)), 2);
    // Only A's deletion is audited with action D. B's failed attempt leaves no audit row.
    EXPECT_EQ(count(QStringLiteral("O_OPERACIJAS"), QStringLiteral("TAUSTINS='D'")), 1);
}

// A group with sub-groups is refused before the question, one holding services by the database;
// either way it stays, without an audit record.
TEST_F(ServiceCatalogueTest, GroupDeleteRefusesSubGroupsAndServices)
{
    const int top = addGroup(QStringLiteral("Augša"));
    const int holding = addGroup(QStringLiteral("Ar pakalpojumu"), top);
    addService(holding, QStringLiteral("Pakalpojums"));
    const int empty = addGroup(QStringLiteral("Tukša"));
    // Each case pairs a group with the expected checkGroupDelete message and the expected
    // deleteGroup refusal. An empty string means no refusal.
    const struct
    {
        int group;
        const char *check; // empty: let through
        // The expected deleteGroup refusal; it is empty when the group is actually removed.
        const char *deleted;
    } cases[] = {
            {top, "Dzēst nedrīkst, dotajai grupai ir apakšgrupas !!!", ""},
            {holding,
             "",
             "Dzēšana netiks izdarīta, atrasti dati saistītajās tabulās (datu bāzēs) !!!"},
            {empty, "", ""},
    };
    for (const auto &c : cases) {
        // When the pre-question check refuses, deleteGroup is not called for that group.
        const auto check = checkGroupDelete(session, c.group);
        EXPECT_EQ(check ? check->message : QString(), QString::fromUtf8(c.check)) << c.group;
        if (check)
            continue;
        const auto refusal = deleteGroup(session, c.group, QStringLiteral("G"));
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.deleted)) << c.group;
        // The group row survives exactly when a refusal came back.
        EXPECT_EQ(count(QStringLiteral("N_PRGRUPA"), QStringLiteral("ISN=%1").arg(c.group)),
                  refusal ? 1 : 0);
    }
    // Only the empty group's deletion is audited, so the D count is one.
    EXPECT_EQ(count(QStringLiteral("O_OPERACIJAS"), QStringLiteral("TAUSTINS='D'")), 1);
}

TEST_F(ServiceCatalogueTest, TreeShowsNineLevelsNullParentsFirstAndNoPlaceholder)
{
    int parent = addGroup(QStringLiteral("L1"));
    // Builds a chain L1 to L10, each group the child of the one before, so the chain is ten levels
    // deep.
    for (int level = 2; level <= 10; ++level)
        parent = addGroup(QStringLiteral("L%1").arg(level), parent);
    // These groups get a NULL parent, unlike the fixture's default parent of 0.
    addGroup(QStringLiteral("A nulle"), QVariant());
    addGroup(QStringLiteral("B nulle"), QVariant());
    const core::TreeNodes nodes = serviceGroupTree(session, {});
    const QStringList s = shape(nodes);
    // The NULL-parent groups come before L1, whose parent is 0.
    EXPECT_EQ(s.mid(0, 3), (QStringList{"A nulle", "B nulle", "L1"}));
    // L9 at level 8 is the deepest level shown. L10 is cut off and appears nowhere in the joined
    // text.
    EXPECT_TRUE(s.contains(QStringLiteral("........L9")));
    EXPECT_FALSE(s.join(',').contains(QStringLiteral("L10")));
    // The placeholder group from the fixture's default rows is left out of the tree.
    EXPECT_FALSE(s.contains(QStringLiteral("Nav noteikts")));
    // A group below level nine still counts as a sub-group.
    const int nine = nodes[size_t(s.indexOf(QStringLiteral("........L9")))].record.isn;
    EXPECT_TRUE(groupHasSubGroups(session, nine));
}

TEST_F(ServiceCatalogueTest, FilteredTreePlacesChildrenReadBeforeTheirParent)
{
    const int child = addGroup(QStringLiteral("Bērns"));
    const int parent = addGroup(QStringLiteral("Vecāks"));
    setGroupParent(session, child, parent); // the child has the lower key
    const int other = addGroup(QStringLiteral("Cits"));
    // Only this service matches the filter below. The other group's service, with code XY, does
    // not.
    addService(child, QStringLiteral("Līgums par %"), QStringLiteral("AB12"));
    addService(other, QStringLiteral("Cita lieta"), QStringLiteral("XY"));
    // The child was read first because it has the lower key, yet its parent is listed above it.
    // The unmatched group drops out entirely.
    EXPECT_EQ(
            shape(serviceGroupTree(
                    session,
                    BuildServiceFilter({QStringLiteral("AB"), {}, {}, QStringLiteral("LĪGUMS")}))),
            (QStringList{"Vecāks", ".Bērns"}));

    // A quote is only text; "%" and "_" typed keep their meaning.
    EXPECT_TRUE(serviceGroupTree(session, BuildServiceFilter({{}, {}, {}, QStringLiteral("'")}))
                        .empty());
    EXPECT_EQ(shape(serviceGroupTree(session,
                                     BuildServiceFilter({{}, QStringLiteral("_2"), {}, {}}))),
              (QStringList{"Vecāks", ".Bērns"}));
}

TEST_F(ServiceCatalogueTest, SearchFindsCodeNameAndContainsInKeyOrder)
{
    const int g = addGroup(QStringLiteral("G"));
    const int code = addService(g, QStringLiteral("Pirmā"), QStringLiteral("ABCDEFGHIJKLMNOP"));
    const int contains = addService(g, QStringLiteral("Cita ŠĶIRŠANĀS lieta"));
    const int starts = addService(g, QStringLiteral("šķiršanās"));
    addService(g, QStringLiteral("O'Brien"));
    // A 17-character lower-case query still finds the 16-character code. The code match ignores
    // case, and the extra trailing character does not prevent the match.
    EXPECT_EQ(FindService(session, QStringLiteral("abcdefghijklmnopQ")), QList<int>{code});
    // Both the name that contains the text and the name that starts with it come back, in key
    // order, with case folded for Latvian letters too.
    EXPECT_EQ(FindService(session, QStringLiteral("Šķiršan")), (QList<int>{contains, starts}));
    // A quote in the query matches O'Brien instead of breaking the SQL.
    EXPECT_EQ(FindService(session, QStringLiteral("o'b")).size(), 1);
    EXPECT_TRUE(FindService(session, QStringLiteral("nekas")).isEmpty());
}

TEST_F(ServiceCatalogueTest, QuickSearchCodeQueriesStayInTheGroup)
{
    const int g = addGroup(QStringLiteral("G"));
    const int h = addGroup(QStringLiteral("H"));
    addService(h, QStringLiteral("Citā grupā"), QStringLiteral("Z7"));
    const int seven = addService(g, QStringLiteral("Septiņi"), QStringLiteral("AB7"));
    const int lower = addService(g, QStringLiteral("Mazie"), QStringLiteral("kx1"));
    // Z7 also ends in 7 but sits in group h, so only AB7 from group g is found.
    EXPECT_EQ(quickSearchCode(session, g, QStringLiteral("*"), QStringLiteral("*7")), seven);
    // Upper-case KX finds kx1.
    EXPECT_EQ(quickSearchCode(session, g, QStringLiteral("K"), QStringLiteral("KX")), lower);
    // Z exists only in group h, so the result is 0, meaning not found.
    EXPECT_EQ(quickSearchCode(session, g, QStringLiteral(""), QStringLiteral("Z")), 0);
}

TEST_F(ServiceCatalogueTest, GroupCommandsStampAuditAndRefuseCycles)
{
    // newTopGroup stamps the creating user. A group made by newSubGroup leaves ISUSER_NEW NULL but
    // sets ISPARENT to the given group.
    const int top = newTopGroup(session);
    const int sub = newSubGroup(session, top);
    EXPECT_EQ(scalar(fb::SqlTestDoor::of(
                             QStringLiteral("SELECT ISUSER_NEW FROM N_PRGRUPA WHERE ISN=%1")
                                     .arg(top)))
                      .toInt(),
              1);
    EXPECT_TRUE(scalar(fb::SqlTestDoor::of(
                               QStringLiteral("SELECT ISUSER_NEW FROM N_PRGRUPA WHERE ISN=%1")
                                       .arg(sub)))
                        .isNull());
    EXPECT_EQ(
            scalar(fb::SqlTestDoor::of(
                           QStringLiteral("SELECT ISPARENT FROM N_PRGRUPA WHERE ISN=%1").arg(sub)))
                    .toInt(),
            top);
    const int grandchild = newSubGroup(session, sub);
    // isBelowGroup(a, b) asks whether a lies somewhere under b. It holds here across two levels
    // and fails the other way round.
    EXPECT_TRUE(isBelowGroup(session, grandchild, top));
    EXPECT_FALSE(isBelowGroup(session, top, grandchild));
    // A cycle in the data ends the walk.
    const int x = addGroup(QStringLiteral("X"));
    const int y = addGroup(QStringLiteral("Y"), x);
    // x and y now point at each other. The walk up from y never reaches top and returns false
    // instead of looping.
    setGroupParent(session, x, y);
    EXPECT_FALSE(isBelowGroup(session, y, top));

    // An empty name is stored as given and read back empty.
    renameGroup(session, sub, QString());
    EXPECT_EQ(groupName(session, sub), QString());
    addService(grandchild, QStringLiteral("Tur"));
    // A group that holds a service is refused by the database, and no D audit row is written.
    const auto refused = deleteGroup(session, grandchild, QStringLiteral("G"));
    EXPECT_EQ(refused ? refused->message : QString(),
              QStringLiteral("Dzēšana netiks izdarīta, atrasti dati saistītajās tabulās (datu "
                             "bāzēs) !!!"));
    EXPECT_EQ(count(QStringLiteral("O_OPERACIJAS"), QStringLiteral("TAUSTINS='D'")), 0);
    // Each of the three new-group commands leaves exactly one audit line of this form.
    EXPECT_EQ(audit().filter(QStringLiteral("J|Jauna grupa")).size(), 3);
}

TEST(ServiceSortOrder, OnlyKnownOrdersAreKept)
{
    const core::SortOrders &orders = serviceSortOrders();
    // fromStored keeps a stored order only when it equals a known one exactly, spaces included.
    // Anything else, the empty string included, falls back to GNOS.
    EXPECT_EQ(orders.fromStored(QStringLiteral(" KODS ")), QStringLiteral(" KODS "));
    EXPECT_EQ(orders.fromStored(QStringLiteral(" PARDCENA1 ")), QStringLiteral(" PARDCENA1 "));
    EXPECT_EQ(orders.fromStored(QString()), QStringLiteral("GNOS"));
    EXPECT_EQ(orders.fromStored(QStringLiteral("1; DROP TABLE N_PRECE")), QStringLiteral("GNOS"));
    // A click on NODOKLIS yields the name order with its surrounding spaces, not a NODOKLIS order.
    EXPECT_EQ(orders.click(QStringLiteral("NODOKLIS"))->order, QStringLiteral(" GNOS "));

    // The list's select takes only the table's orders, whatever it is given.
    ServiceFilterFields fields;
    fields.nameContains = QStringLiteral("A'1");
    const ServiceFilter filter = BuildServiceFilter(fields);
    // The filter's typed text never appears in the SQL, so it travels as a parameter.
    const QString byName = serviceListSql(filter, QStringLiteral("GNOS")).text();
    EXPECT_TRUE(byName.endsWith(QStringLiteral(" ORDER BY GNOS"))) << byName.toStdString();
    EXPECT_FALSE(byName.contains(QStringLiteral("A'1")));
    // Unknown, qualified, empty and differently cased orders all produce the same SQL as GNOS.
    for (const char *bad : {"1; DROP TABLE N_PRECE", "N_PRECE.ISN", "", " gnos "})
        EXPECT_EQ(serviceListSql(filter, QString::fromLatin1(bad)).text(), byName) << bad;
    // A known order is appended exactly as stored, so " KODS " leaves two spaces after ORDER BY.
    EXPECT_TRUE(serviceListSql(filter, QStringLiteral(" KODS "))
                        .text()
                        .endsWith(QStringLiteral(" ORDER BY  KODS ")));
}
