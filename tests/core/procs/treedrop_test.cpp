/*
 * Checks checkTreeMove, the single rule for dropping a dragged tree node onto a target, against a
 * fixed parent map. The ancestor walk it is given counts its calls, so each case also shows
 * whether the walk ran.
 */
#include "core/procs/treedrop.h"

#include <QMap>

#include <gtest/gtest.h>

#include <optional>

namespace {

// 1 > 2 > 3 and 4 at the top, as their parents' keys.
const QMap<int, int> parents{{1, 0}, {2, 1}, {3, 2}, {4, 0}};

// Climbs from the target's parent until key 0, which QMap::value also returns for an unknown key;
// for target 3 and dragged 1 it meets 2, then 1.
bool isUnder(int target, int dragged)
{
    for (int key = parents.value(target); key != 0; key = parents.value(key))
        if (key == dragged)
            return true;
    return false;
}

std::optional<core::TreeNodeRecord> node(int key)
{
    if (key == 0)
        return std::nullopt;
    return core::TreeNodeRecord{key, parents.value(key)};
}

} // namespace

// Both trees' windows move a node by this one rule; the walk runs only when the cheaper checks
// let the move through.
TEST(TreeMove, RefusesWithoutTheRightOntoItselfAndUnderItsOwnSubTree)
{
    const char *const noRight = "Jums nav tiesības pārvietot grupas !!!";
    const char *const self = "Pašu zem sevis pārvietot nedrīkst !!!";
    const char *const below = "Pārvietot zem sava apakšzara nedrīkst !!!";
    // The checks run in order. Without the right, every move is refused, even with missing nodes.
    // A missing node lets the move through, and dropping a node onto itself is refused. Only after
    // that does the walk run, once. No refusal names a field.
    const struct
    {
        bool mayMove;
        int dragged, target; // 0: no such node
        const char *message; // empty: the move may go on
        bool walked;
    } cases[] = {
            {false, 2, 4, noRight, false},
            {false, 0, 0, noRight, false},
            {false, 2, 2, noRight, false},
            {true, 2, 0, "", false},
            {true, 0, 4, "", false},
            {true, 2, 2, self, false},
            {true, 1, 3, below, true},
            {true, 2, 3, below, true},
            {true, 3, 1, "", true},
            {true, 2, 4, "", true},
            {true, 4, 3, "", true},
    };
    for (const auto &c : cases) {
        int walks = 0;
        const auto refusal = core::checkTreeMove(
                {c.mayMove, QString::fromUtf8(noRight), node(c.dragged), node(c.target)},
                [&walks](int target, int dragged) {
                    ++walks;
                    return isUnder(target, dragged);
                });
        const QString where = QStringLiteral("%1 onto %2").arg(c.dragged).arg(c.target);
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message))
                << where.toStdString();
        EXPECT_EQ(refusal ? refusal->field : QString(), QString()) << where.toStdString();
        EXPECT_EQ(walks, c.walked ? 1 : 0) << where.toStdString();
    }
}
