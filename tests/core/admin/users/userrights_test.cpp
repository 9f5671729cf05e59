/*
 * Tests the pure helpers that edit the rights text (entries of a two-character code, "_" and four
 * T/F flags, one after another), map catalogue captions to codes, split the catalogue into granted
 * and not-granted captions, and join or parse comma lists of employee keys. No database is
 * involved.
 */
#include "core/admin/users/userrights.h"

#include <gtest/gtest.h>

using namespace core;

TEST(RightsString, GrantChangeAndRemoveKeepTheEntryOrder)
{
    struct Case
    {
        const char *what;
        QString before;
        QString code;
        QString flags; // empty: remove
        QString after;
    };
    // Each case either removes a code or stores its flags; existing entries keep their place and a
    // new code is appended at the end.
    const Case cases[] = {
            {"remove first", "05_TTTT08_TFFF", "05", {}, "08_TFFF"},
            {"remove last", "05_TTTT08_TFFF", "08", {}, "05_TTTT"},
            {"remove missing", "05_TTTT", "10", {}, "05_TTTT"},
            {"change in place", "05_TTTT08_TFFF", "08", "TFTF", "05_TTTT08_TFTF"},
            {"append", "05_TTTT08_TFFF", "10", "TFFF", "05_TTTT08_TFFF10_TFFF"},
            {"nothing ticked", {}, "12", flagsText(false, false, false, false), "12_FFFF"},
            {"one code for two captions",
             "18_TFFF",
             rightCodeOf("Serviss-Rēķinu formu redaktors"),
             "TTFF",
             "18_TTFF"},
    };
    for (const Case &c : cases) {
        // An empty flags field selects removeRight, otherwise storeRight.
        const QString after = c.flags.isEmpty() ? removeRight(c.before, c.code)
                                                : storeRight(c.before, c.code, c.flags);
        EXPECT_EQ(after, c.after) << c.what;
    }
    EXPECT_EQ(flagsText(true, false, true, false), QStringLiteral("TFTF"));
    EXPECT_EQ(rightFlagsOf(QStringLiteral("05_TTTT08_TFTF"), QStringLiteral("08")),
              QStringLiteral("TFTF"));
    EXPECT_TRUE(rightFlagsOf(QStringLiteral("05_TTTT"), QStringLiteral("08")).isEmpty());
}

TEST(RightsString, CatalogueSplitsIntoGrantedAndNotGranted)
{
    // The catalogue has 25 captions and neither code 04 nor code 27 appears among them.
    ASSERT_EQ(RightsCatalogue().size(), 25);
    for (const RightEntry &e : RightsCatalogue()) {
        EXPECT_NE(e.code, QStringLiteral("04"));
        EXPECT_NE(e.code, QStringLiteral("27"));
    }
    EXPECT_EQ(rightCodeOf(QStringLiteral("Sar.-Lietotāju grupas")), QStringLiteral("18"));
    EXPECT_EQ(rightCodeOf(QStringLiteral("Nerādīt cenas")), QStringLiteral("17"));
    // A caption matches only whole: a prefix of "Nerādīt cenas" gives no code.
    EXPECT_TRUE(rightCodeOf(QStringLiteral("Nerādīt")).isEmpty());

    const RightLists none = splitCatalogue({});
    EXPECT_TRUE(none.granted.isEmpty());
    EXPECT_EQ(none.notGranted.size(), 25);

    // The code "18" grants both of its captions; sorted as read.
    const RightLists lists = splitCatalogue(QStringLiteral("18_TFFF10_TFFF"));
    EXPECT_EQ(lists.granted,
              (QStringList{QStringLiteral("Dati-Apmaksas"),
                           QStringLiteral("Sar.-Lietotāju grupas"),
                           QStringLiteral("Serviss-Rēķinu formu redaktors")}));
    // 25 captions minus the three granted by codes 10 and 18 leaves 22.
    EXPECT_EQ(lists.notGranted.size(), 22);
    EXPECT_FALSE(lists.notGranted.contains(QStringLiteral("Sar.-Lietotāju grupas")));
    const RightLists removed
            = splitCatalogue(removeRight(QStringLiteral("18_TFFF10_TFFF"),
                                         rightCodeOf(QStringLiteral("Sar.-Lietotāju grupas"))));
    EXPECT_EQ(removed.granted, QStringList{QStringLiteral("Dati-Apmaksas")});
}

TEST(AgentKeys, JoinedWithCommasAndReadBack)
{
    EXPECT_TRUE(joinAgentKeys({}).isEmpty());
    EXPECT_EQ(joinAgentKeys({7, 3}), QStringLiteral("7,3"));
    EXPECT_TRUE(agentKeysIn({}).isEmpty());
    EXPECT_EQ(agentKeysIn(QStringLiteral("7,3")), (QList<int>{7, 3}));
    // Spaces and an empty trailing item are skipped while the text is read back.
    EXPECT_EQ(agentKeysIn(QStringLiteral("7, 3,")), (QList<int>{7, 3}));
}
