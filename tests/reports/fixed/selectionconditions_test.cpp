/*
 * Checks how BuildListCondition turns a pick list's keys, names and marked row indices into a
 * KeySelection, and how SelectionConditions keeps one per list. Each selection goes to a setter
 * (setClients, setAgents, setGroups), which fills that list's key filter and caption fields. The
 * tests read those fields back to fix when the filter lists the marked keys, when it lists the
 * unmarked ones instead, and when it stays empty.
 */
#include "reports/fixed/selectionconditions.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Row i gets key 10+i, so a key never equals its row index. For example, row 7 gives 17.
QList<int> keysOf(int n)
{
    QList<int> keys;
    for (int i = 0; i < n; ++i)
        keys << 10 + i;
    return keys;
}

// Each name has a space on both sides, and the expected captions hold them without it, so the
// caption trims each name.
QStringList namesOf(int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral(" Klients %1 ").arg(i);
    return names;
}

} // namespace

TEST(BuildListCondition, MarksGiveTheThreeFormsAndCaptions)
{
    struct Case
    {
        const char *what;
        bool opened;
        int rows;
        QList<int> marks;
        core::KeyFilter filter;
        QString caption;
    };
    // Ten rows with six marked leave rows 1, 4, 7 and 8 unmarked, so the filter lists keys 11, 14,
    // 17 and 18 with its flag true, and the caption starts "Nav :". Five of ten is no majority, so
    // the marked keys are kept in marking order. All marked or no rows gives an empty filter.
    // Nothing marked or a list never opened also gives an empty caption.
    const QList<Case> cases{
            {"ten, six marked: the four unmarked excluded",
             true,
             10,
             {0, 2, 3, 5, 6, 9},
             {{11, 14, 17, 18}, true},
             "Nav :,Klients 1,Klients 4,Klients 7,Klients 8"},
            {"ten, five marked, in the order marked",
             true,
             10,
             {7, 1, 2, 3, 4},
             {{17, 11, 12, 13, 14}, false},
             "Klients 7,Klients 1,Klients 2,Klients 3,Klients 4"},
            {"three, two marked", true, 3, {0, 2}, {{11}, true}, "Nav :,Klients 1"},
            {"two, one marked", true, 2, {1}, {{11}, false}, "Klients 1"},
            {"all marked", true, 4, {0, 1, 2, 3}, {}, "Atlasīti visi"},
            {"one row, marked", true, 1, {0}, {}, "Atlasīti visi"},
            {"empty table", true, 0, {}, {}, "Atlasīti visi"},
            {"none marked", true, 5, {}, {}, ""},
            {"never shown", false, 5, {1, 2}, {}, ""},
    };
    for (const Case &c : cases) {
        const KeySelection s
                = BuildListCondition(c.opened, keysOf(c.rows), namesOf(c.rows), c.marks);
        SelectionConditions fields;
        fields.setClients(s);
        EXPECT_EQ(fields.Clients, c.filter) << c.what;
        EXPECT_EQ(fields.ClientCaption, c.caption) << c.what;
    }
}

TEST(BuildListCondition, EachListGivesItsOwnChoice)
{
    SelectionConditions fields;
    fields.setClients(BuildListCondition(true, {12, 40}, {"A", "B"}, {0}));
    EXPECT_EQ(fields.Clients, core::KeyFilter::one(12));
    fields.setAgents(BuildListCondition(true, {3, 4, 5}, {"Bērziņš Jānis", "B", "C"}, {1, 0, 2}));
    EXPECT_EQ(fields.AgentCaption, "Atlasīti visi");
    EXPECT_TRUE(fields.Agents.isEmpty());
    fields.setAgents(BuildListCondition(true, {3, 4, 5}, {"Bērziņš Jānis", "B", "C"}, {0}));
    EXPECT_EQ(fields.Agents, core::KeyFilter::one(3));
    EXPECT_EQ(fields.AgentCaption, "Bērziņš Jānis");
    // With two of three marked, the unmarked key 9 is listed with the flag true. The clients'
    // filter set earlier is left as it was.
    fields.setGroups(BuildListCondition(true, {7, 8, 9}, {"X", "Y", "Z"}, {0, 1}));
    EXPECT_EQ(fields.Groups, core::KeyFilter({{9}, true}));
    EXPECT_EQ(fields.Clients, core::KeyFilter::one(12));
}

TEST(BuildListCondition, LongCaptionIsCutButEveryKeyKept)
{
    const int n = 200;
    QList<int> marks;
    for (int i = 0; i < 60; ++i)
        marks << i;
    const KeySelection s = BuildListCondition(true, keysOf(n), namesOf(n), marks);
    // With 200 rows and the first 60 marked, fewer than half are marked, so keys 10..69 are all
    // kept while the joined caption is cut to 250 characters.
    EXPECT_EQ(s.caption.size(), 250);
    EXPECT_EQ(s.keys.size(), 60);
    EXPECT_EQ(s.keys.last(), 69);
}
