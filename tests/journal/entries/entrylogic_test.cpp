#include "core/procs/lookups.h"
#include "journal/entries/entrylogic.h"
#include "tests/journal/entries/journalfixture.h"

#include <gtest/gtest.h>

namespace {

// What the entry panel reads, without a window: the client box's list, the service a new entry
// starts with and the day of an entry the period hides.
TEST(EntryStore, ClientListDefaultServiceAndEntryDay)
{
    JournalFixture f;
    f.insert("INSERT INTO N_KLIENTS (GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) "
             "VALUES ('Bērziņš', 'EN', 1, 1, 1) RETURNING ISN");
    const QStringList clients = journal::clientItems(f.session);
    EXPECT_TRUE(clients.indexOf("Bērziņš (EN)") >= 0);
    EXPECT_LT(clients.indexOf("Bērziņš (EN)"), clients.indexOf("O'BRIEN SIA (LV)"));

    f.exec("UPDATE N_PRECE SET DEF_PRECE='F'");
    EXPECT_EQ(journal::defaultService(f.session), 0);
    f.exec(QStringLiteral("UPDATE N_PRECE SET DEF_PRECE='T' WHERE ISN=%1").arg(f.service));
    EXPECT_EQ(journal::defaultService(f.session), f.service);

    const int isn = f.addEntry("03.02.2023", "Sarakste");
    EXPECT_EQ(core::recordDate(f.session, core::DatedRecord::JournalEntry, isn), QDate(2023, 2, 3));
    EXPECT_EQ(core::recordDate(f.session, core::DatedRecord::JournalEntry, isn + 1000),
              std::nullopt);
}

} // namespace
