#include "core/procs/sortorders.h"
#include "tests/support/sqltestdoor.h"

#include <gtest/gtest.h>

using core::SortOrder;
using core::SortOrders;

namespace {

// A list whose titles turn round on a second click, and one with orders only it sets itself
// and no order for other titles.
const SortOrders people{.rows = {{"NAME", "P.SURNAME, P.NAME"}, {"DATE", "P.DATE"}},
                        .fallback = "",
                        .otherFields = "P.DATE",
                        .reversible = true};
const SortOrders bills{.rows = {{"DATE", "B.DATE DESCENDING", true},
                                {"SUM", "B.TOTAL"},
                                {"TOTAL", "B.TOTAL"},
                                {"", " B.ISN "}},
                       .fallback = " B.NUMBER "};

} // namespace

TEST(SortOrders, StoredTextsBecomeOnlyTheListsOwnOrders)
{
    struct Case
    {
        const SortOrders &orders;
        const char *stored, *used;
    };
    const Case cases[] = {
            {people, "P.SURNAME, P.NAME", "P.SURNAME, P.NAME"},
            {people, "P.SURNAME DESC, P.NAME DESC", "P.SURNAME DESC, P.NAME DESC"},
            {people, "P.DATE DESC", "P.DATE DESC"},
            {people, "P.SURNAME DESC", ""}, // half of a turned order
            {people, "P.SURNAME, P.NAME DESC", ""},
            {people, "p.date", ""},  // the text as written, not another case
            {people, "P.DATE ", ""}, // nor with a space more
            {people, "1; DROP TABLE P", ""},
            {people, "P.DATE, (SELECT 1 FROM RDB$DATABASE)", ""},
            {people, "NAME", ""}, // a field is no order
            {bills, "B.DATE DESCENDING", "B.DATE DESCENDING"},
            {bills, " B.ISN ", " B.ISN "}, // set by the list itself, kept as it wrote it
            {bills, "B.ISN", " B.NUMBER "},
            {bills, "B.DATE DESCENDING DESC", " B.NUMBER "}, // only a reversible list turns round
            {bills, "", " B.NUMBER "},
            {bills, " B.NUMBER ", " B.NUMBER "},
            {bills, "B.TOTAL; DELETE FROM B", " B.NUMBER "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.orders.fromStored(c.stored), c.used) << c.stored;
        EXPECT_EQ(c.orders.allows(c.stored), QString(c.stored) == c.used) << c.stored;
    }
}

TEST(SortOrders, ClicksGiveTheTablesOrdersAndTurnRound)
{
    struct Step
    {
        const char *field, *order;
        bool descending;
    };
    // One user's clicks in a row, each from where the one before left the list.
    const Step steps[] = {
            {"DATE", "P.DATE DESC", true}, // the list starts on the date, so this turns it round
            {"DATE", "P.DATE", false},
            {"NAME", "P.SURNAME, P.NAME", false},
            {"NAME", "P.SURNAME DESC, P.NAME DESC", true},
            {"NAME", "P.SURNAME, P.NAME", false},
            {"DATE", "P.DATE", false},
            {"COUNT", "P.DATE", false}, // another title sorts by date
            {"COUNT", "P.DATE DESC", true},
            {"", "P.DATE", false},
    };
    SortOrder now;
    for (const Step &s : steps) {
        const std::optional<SortOrder> next = people.click(s.field, now);
        ASSERT_TRUE(next) << s.field;
        EXPECT_EQ(next->field, s.field);
        EXPECT_EQ(next->order, s.order) << s.field;
        EXPECT_EQ(next->descending, s.descending) << s.field;
        now = *next;
    }
    // A stored order gives no clicked field: the next click starts afresh.
    EXPECT_EQ(people.click("NAME", {"", "P.SURNAME DESC, P.NAME DESC", false})->order,
              "P.SURNAME, P.NAME");

    EXPECT_EQ(bills.click("SUM")->order, "B.TOTAL");
    EXPECT_EQ(bills.click("TOTAL")->order, "B.TOTAL");
    EXPECT_TRUE(bills.click("DATE")->descending);
    EXPECT_EQ(bills.click("DATE", *bills.click("DATE"))->order, "B.DATE DESCENDING");
    for (const char *nothing : {"NUMBER", "", "B.TOTAL"})
        EXPECT_FALSE(bills.click(nothing)) << nothing;
}
