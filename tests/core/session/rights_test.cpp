/*
 * Checks HasRight against a session made current through the global MainFormDati pointer, whose
 * user name and rights string are read on each call. A rights string is a run of entries, each a
 * two-character code, an underscore and four T/F flags indexed 0 to 3.
 */
#include "core/session/mainformdati.h"
#include "core/session/rights.h"

#include <gtest/gtest.h>

TEST(Rights, HasRightReadsTheSessionsUserAndRights)
{
    struct Case
    {
        const char *user, *rights, *code;
        int flag;
        bool expected;
    };
    // In "08_TFTF10_TTTT", code "08" with flag 2 reads the third letter, T, and flag 1 reads an F.
    // A flag past its entry, a cut entry or a letter other than T gives false. The built-in user
    // holds every code except 17, whatever the rights string says.
    const Case cases[] = {
            {"ANNA", "08_TFTF10_TTTT", "08", 2, true},
            {"ANNA", "08_TFTF10_TTTT", "08", 1, false},
            {"ANNA", "08_TFTF10_TTTT", "08", 0, true},
            {"ANNA", "08_TFTF10_TTTT", "10", 3, true},
            {"ANNA", "08_TFTF10_TTTT", "11", 0, false},
            {"ANNA", "08_TFFF13_FTTT", "13", 0, false},
            {"ANNA", "08_TFFF13_FTTT", "13", 1, true},
            {"ANNA", "08_TFFF13_FTTT", "13", 3, true},
            {"ANNA", "", "08", 0, false},
            {"ANNA", "", "17", 0, false},
            {"ANNA", "17_TFFF", "17", 0, true},
            {"ANNA", "17_TFFF", "17", 1, false},
            {"ANNA", "08_TF", "08", 2, false}, // a cut entry: past the end
            {"ANNA", "08_TxTT", "08", 1, false},
            {"ANNA", "08_TTTT", "08", 4, false}, // no fifth flag
            {"ANNA", "08_TTTT10_TTTT", "08", 7, false},
            {"ANNA", "08_TTTT", "08", -1, false},
            {"ANNA", "08_TTTT", "8", 0, false},
            {"KELDU", "", "04", 0, true},
            {"KELDU", "", "27", 2, true},
            {"KELDU", "", "99", 3, true},
            {"KELDU", "17_TTTT", "17", 0, false},
            {"KELDU", "", "17", 3, false},
            {"keldu", "", "04", 0, false}, // the built-in name is case-sensitive
            {"", "", "00", 0, false},
    };
    core::TMainFormDati session;
    core::MainFormDati = &session;
    for (const Case &c : cases) {
        session.CurrentUserName = QString::fromUtf8(c.user);
        session.CurrentUserRights = QString::fromUtf8(c.rights);
        EXPECT_EQ(core::HasRight(QString::fromUtf8(c.code), c.flag), c.expected)
                << c.user << " " << c.rights << " " << c.code << " " << c.flag;
    }
    // With no current session every query answers false. The pointer is cleared so it never
    // outlives the local session.
    core::MainFormDati = nullptr;
    EXPECT_FALSE(core::HasRight(QStringLiteral("08"), 0));
}
