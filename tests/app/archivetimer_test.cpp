/*
 * Tests the archive timer's decision logic against a temporary registry. archiveTimerWanted reads
 * the AutoArhivs switch, and ArchiveTimerLogic::tick decides, at a given moment, whether to run
 * its start callback. Each test writes the Arhivs key through setArchive, then calls tick with a
 * fixed moment and a counting callback, and checks both the returned flag and how often the
 * callback ran. The last test calls tick from inside the callback: ticks that arrive while an
 * archive runs are refused, and a run that leaves NextLaiks in the past blocks further starts
 * until retryPauseSeconds have passed.
 */
#include "app/archivetimer.h"
#include "platform/registry.h"
#include "tests/support/tempregistry.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString arhivs = QStringLiteral("Software\\OSTRELM\\Corvantis\\Arhivs");

// An empty optional leaves that value unwritten, so a test can make the key with neither value,
// one or both; openKey gets true so the key is created when absent.
void setArchive(std::optional<int> autoArhivs, std::optional<QDateTime> next)
{
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(arhivs, true));
    if (autoArhivs)
        reg.writeInteger(QStringLiteral("AutoArhivs"), *autoArhivs);
    if (next)
        reg.writeDateTime(QStringLiteral("NextLaiks"), *next);
}

// Every case is placed relative to this one moment, so the outcome does not depend on the clock.
const QDateTime now(QDate(2024, 5, 10), QTime(22, 0));

} // namespace

TEST(ArchiveTimer, WantedOnlyWhenSwitchedOn)
{
    testsupport::TempRegistry registry;
    EXPECT_FALSE(app::archiveTimerWanted()); // no key
    setArchive(std::nullopt, std::nullopt);
    EXPECT_FALSE(app::archiveTimerWanted());
    for (int value : {0, 1, 2}) {
        setArchive(value, std::nullopt);
        // Only a positive switch counts: 0 gives false, while 1 and 2 both give true.
        EXPECT_EQ(app::archiveTimerWanted(), value > 0) << value;
    }
}

TEST(ArchiveTimer, StartsWhenDueAndSwitchedOnForTheDailyArchive)
{
    struct Case
    {
        std::optional<int> autoArhivs;
        std::optional<QDateTime> next;
        bool starts;
    };
    // Only AutoArhivs equal to 1 with NextLaiks strictly before now starts: a due time equal to
    // now does not, and 2 is wanted by the timer but does not start this daily archive.
    const Case cases[] = {
            {1, now.addSecs(-1), true},
            {1, std::nullopt, true}, // never archived: due since 1900
            {1, now, false},
            {1, now.addSecs(3600), false},
            {2, now.addDays(-3), false},
            {0, now.addDays(-3), false},
            {std::nullopt, now.addDays(-3), false},
    };
    for (const Case &c : cases) {
        testsupport::TempRegistry registry;
        setArchive(c.autoArhivs, c.next);
        app::ArchiveTimerLogic logic;
        int started = 0;
        EXPECT_EQ(logic.tick(now, [&] { ++started; }), c.starts);
        EXPECT_EQ(started, c.starts ? 1 : 0);
    }
    // No key at all: nothing.
    testsupport::TempRegistry registry;
    app::ArchiveTimerLogic logic;
    EXPECT_FALSE(logic.tick(now, [] { FAIL(); }));
}

TEST(ArchiveTimer, NoSecondArchiveWhileOneRunsAndAFailedOneWaits)
{
    testsupport::TempRegistry registry;
    setArchive(1, now.addDays(-1));
    app::ArchiveTimerLogic logic;
    int started = 0;
    // The archive's closing message runs its own event loop, where ticks go on arriving.
    const bool first = logic.tick(now, [&] {
        ++started;
        EXPECT_TRUE(logic.running());
        EXPECT_FALSE(logic.tick(now.addSecs(1), [&] { ++started; }));
        EXPECT_FALSE(logic.tick(now.addSecs(2), [&] { ++started; }));
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(logic.running());
    EXPECT_EQ(started, 1);

    // It failed ("NextLaiks" still in the past): not tried at every tick.
    EXPECT_FALSE(logic.tick(now.addSecs(3), [&] { ++started; }));
    // Retries are timed from the first start at now: with a pause of N seconds, a tick at now+N-1
    // is still refused and one at now+N starts again.
    EXPECT_FALSE(logic.tick(now.addSecs(app::ArchiveTimerLogic::retryPauseSeconds - 1),
                            [&] { ++started; }));
    EXPECT_TRUE(
            logic.tick(now.addSecs(app::ArchiveTimerLogic::retryPauseSeconds), [&] { ++started; }));
    EXPECT_EQ(started, 2);
}
