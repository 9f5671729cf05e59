/*
 * Checks how key filters become SQL text with named parameters, and how such pieces are joined.
 * keyCondition binds each key as the prefix plus a 1-based number. It writes "=" for one included
 * key and IN or NOT IN otherwise. Long lists are split into chunks of 1500 keys. joinConditions
 * glues the non-empty pieces together with " AND ".
 */
#include "core/procs/boundsql.h"
#include "tests/support/sqltestdoor.h"

#include <gtest/gtest.h>

TEST(KeyCondition, TheThreeFormsWithEveryKeyBound)
{
    struct Case
    {
        core::KeyFilter filter;
        QString sql;
    };
    // An empty filter gives no text and no values. One excluded key still gives NOT IN, never
    // "<>".
    const Case cases[] = {
            {{}, ""},
            {{{12}, false}, " ISKLIENTS=:K1 "},
            {{{12, 40}, false}, " ISKLIENTS IN(:K1,:K2) "},
            {{{12}, true}, " ISKLIENTS NOT IN(:K1) "},
            {{{12, 40}, true}, " ISKLIENTS NOT IN(:K1,:K2) "},
    };
    for (const Case &c : cases) {
        const core::BoundSql b = core::keyCondition("ISKLIENTS", c.filter, "K");
        EXPECT_EQ(b.sql, c.sql);
        // Asserting the count first keeps the loop below from reading values that were never
        // bound.
        ASSERT_EQ(b.values.size(), c.filter.keys.size());
        for (int i = 0; i < c.filter.keys.size(); ++i)
            EXPECT_EQ(b.values.value(QStringLiteral("K%1").arg(i + 1)).toInt(), c.filter.keys[i]);
    }
    // With keyListCondition a single key still gives IN rather than "=".
    EXPECT_EQ(core::keyListCondition("N_KLIENTS.ISN", {5}, false, "P").sql,
              " N_KLIENTS.ISN IN(:P1) ");
}

TEST(KeyCondition, LongListsAreSplitWithinTheDatabaseLimit)
{
    QList<int> keys;
    // 3001 keys make two full chunks of 1500 and one chunk holding a single key, so both the inner
    // seam and the tail are checked.
    for (int i = 1; i <= 3001; ++i)
        keys << i;
    const core::BoundSql in = core::keyCondition("ISKLIENTS", {keys, false}, "K");
    EXPECT_TRUE(in.sql.text().startsWith(" ( ISKLIENTS IN(:K1,:K2,"));
    EXPECT_TRUE(in.sql.text().contains(",:K1500) OR ISKLIENTS IN(:K1501,"));
    EXPECT_TRUE(in.sql.text().endsWith(",:K3000) OR ISKLIENTS IN(:K3001) ) "));
    EXPECT_EQ(in.values.size(), 3001);
    EXPECT_EQ(in.values.value("K3001").toInt(), 3001);
    // Excluded chunks are joined with AND, since a key must be outside every chunk. Here 1501 keys
    // split as 1500 and 1.
    const core::BoundSql out = core::keyCondition("ISKLIENTS", {keys.mid(0, 1501), true}, "K");
    EXPECT_TRUE(out.sql.text().startsWith(" ( ISKLIENTS NOT IN(:K1,:K2,"));
    EXPECT_TRUE(out.sql.text().endsWith(",:K1500) AND ISKLIENTS NOT IN(:K1501) ) "));
}

TEST(KeyCondition, JoinedAfterAndSkippingEmptyOnes)
{
    const core::BoundSql joined
            = core::joinConditions({core::keyCondition("A", core::KeyFilter::one(1), "A"),
                                    core::keyCondition("B", {}, "B"),
                                    core::keyCondition("C", {{2, 3}, true}, "C")});
    // Each non-empty piece is prefixed with " AND ", so the result can follow an existing WHERE
    // clause. The empty B piece adds neither text nor values.
    EXPECT_EQ(joined.sql, " AND  A=:A1  AND  C NOT IN(:C1,:C2) ");
    EXPECT_EQ(joined.values.size(), 3);
}
