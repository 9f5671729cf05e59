/*
 * Tests the look-up helpers. loadLookupItems runs a query with bound parameters and makes each row
 * into a key from the first column and a text of the remaining columns joined by a space. The
 * combo-box helpers fill a box without emitting index changes, select an item by key, and read the
 * selected key back as 0 when no keyed item is selected.
 */
#include "core/session/mainformdati.h"
#include "core/ui/lookuplist.h"
#include "tests/support/sessionfixture.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(LookupList, LoadsKeyAndJoinedTextWithBoundValues)
{
    SessionFixture f;
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (501, 'Ozola', 'Ilze')"));
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (502, 'Bērziņš', 'Jānis')"));
    const core::LookupItems items = core::loadLookupItems(
            f.tran(),
            fb::Sql("SELECT ISN, UZVARDS, VARDS FROM N_AGENTS WHERE ISN>=:FROM ORDER BY UZVARDS"),
            {{QStringLiteral("FROM"), 501}});
    ASSERT_EQ(items.size(), 2);
    // FROM = 501 keeps both rows, and ORDER BY UZVARDS puts Bērziņš (ISN 502) first.
    EXPECT_EQ(items[0].isn, 502);
    EXPECT_EQ(items[0].text, QStringLiteral("Bērziņš Jānis"));
    EXPECT_TRUE(core::containsKey(items, 501));
    EXPECT_FALSE(core::containsKey(items, 7));
}

TEST(LookupList, FillsQuietlySelectsByKeyAndReadsZeroForNone)
{
    QComboBox box;
    QSignalSpy changes(&box, &QComboBox::currentIndexChanged);
    const core::LookupItems items{{4, QStringLiteral("Četri")}, {9, QStringLiteral("Deviņi")}};
    // BlankItem::First adds an empty item at index 0 that reads as key 0, so two items give a
    // count of 3.
    core::fillLookup(&box, items, core::BlankItem::First);
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), QString());
    EXPECT_EQ(core::selectedKey(&box), 0);

    core::selectKey(&box, 9);
    EXPECT_EQ(box.currentText(), QStringLiteral("Deviņi"));
    EXPECT_EQ(core::selectedKey(&box), 9);
    core::selectKey(&box, 5); // a key the list lacks leaves nothing selected
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(core::selectedKey(&box), 0);

    // Without the blank option the refill holds just the two items, replacing the earlier three.
    core::fillLookup(&box, items);
    EXPECT_EQ(box.count(), 2);
}
