#include "core/procs/lockeddays.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

void addDay(SessionFixture &f, const QDate &day, const QVariant &flag)
{
    f.exec(fb::Sql("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :DATUMS, :FLAG)"),
           {{"DATUMS", day}, {"FLAG", flag}});
}

} // namespace

TEST(LockedDays, IsDayOpen)
{
    SessionFixture f;
    addDay(f, QDate(2024, 3, 4), QStringLiteral("T"));
    addDay(f, QDate(2024, 3, 5), QStringLiteral("F"));
    addDay(f, QDate(2024, 3, 6), QVariant());
    struct Case
    {
        QDateTime when;
        bool open;
    };
    const Case cases[] = {
            {QDateTime(QDate(2024, 3, 4), QTime(0, 0)), false},
            {QDateTime(QDate(2024, 3, 4), QTime(14, 30, 5)), false}, // the date part counts
            {QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59)), false},
            {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), true},
            {QDateTime(QDate(2024, 3, 5), QTime(9, 0)), true},
            {QDateTime(QDate(2024, 3, 6), QTime(0, 0)), true}, // NULL flag
            {QDateTime(QDate(2024, 3, 7), QTime(0, 0)), true}, // no row
    };
    for (const Case &c : cases) {
        EXPECT_EQ(core::IsDayOpen(f.session, c.when.date()), c.open)
                << c.when.toString().toStdString();
    }
    // Rows are never added by the check.
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 3);
}

// With "Atļauto pēdējo dienu skaits" = N only the last N days are open: an older day is closed
// whether it has a row or not, an opened row included, and last year's days too.
TEST(LockedDays, DaysOlderThanTheLastNAreClosedRowOrNoRow)
{
    const QDate today(2027, 3, 1);
    struct Case
    {
        QVariant blokdienas;
        QDate day;
        bool open;
    };
    const Case cases[] = {
            {30, QDate(2027, 1, 15), false},  // no row
            {30, QDate(2025, 12, 10), false}, // last year, no row
            {30, QDate(2027, 1, 30), false},  // a row opened by hand
            {30, QDate(2027, 1, 31), true},   // the first of the last 30 days
            {30, QDate(2027, 2, 5), false},   // a locked row among them stays locked
            {30, QDate(2027, 3, 1), true},
            {1, QDate(2027, 2, 28), false},
            {0, QDate(2027, 1, 15), true},
            {QVariant(), QDate(2025, 12, 10), true},
            {100000000, QDate(2025, 12, 10), true}, // before any date
    };
    for (const Case &c : cases) {
        SessionFixture f;
        f.session.LoadSystemSettings();
        f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS = :N"), {{"N", c.blokdienas}});
        addDay(f, QDate(2027, 1, 30), QStringLiteral("F"));
        addDay(f, QDate(2027, 2, 5), QStringLiteral("T"));
        EXPECT_EQ(core::IsDayOpen(f.session, c.day, today), c.open)
                << c.blokdienas.toString().toStdString() << " "
                << c.day.toString("dd.MM.yyyy").toStdString();
    }
}

TEST(LockedDays, IsDayOpenLetsDatabaseErrorsThrough)
{
    SessionFixture f;
    f.session.CORVANTIS_DB.disconnect();
    EXPECT_THROW(core::IsDayOpen(f.session, QDate(2024, 3, 4)), fb::DbError);
}

TEST(LockedDays, LockOldDaysAtStart)
{
    const QDate today(2024, 3, 10);
    struct Case
    {
        QVariant blokdienas;
        QString expected; // flags of 1 to 10 March
    };
    const Case cases[] = {
            {7, QStringLiteral("TTTFTFFFF-")}, // up to and including 3 March
            {1, QStringLiteral("TTTTTTTTT-")}, // today is kept
            {0, QStringLiteral("FFFFTFFFF-")},
            {-3, QStringLiteral("FFFFTFFFF-")},
            {QVariant(), QStringLiteral("FFFFTFFFF-")},
            {100000000, QStringLiteral("FFFFTFFFF-")}, // before any date
    };
    for (const Case &c : cases) {
        SessionFixture f;
        f.session.LoadSystemSettings();
        f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS = :N"), {{"N", c.blokdienas}});
        // 10 March has no row: the lock passes it by.
        for (int d = 1; d <= 9; ++d)
            addDay(f, QDate(2024, 3, d), d == 5 ? QStringLiteral("T") : QStringLiteral("F"));
        f.tran().commitRetaining();
        core::lockOldDays(f.session, today);
        // Committed: another connection sees it.
        fb::Database other(f.session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction otherTran(other);
        QString flags;
        for (int d = 1; d <= 10; ++d) {
            fb::Query q(otherTran, fb::Sql("SELECT FLAG FROM O_DIENAS WHERE DATUMS = :D"));
            q.setParam(QStringLiteral("D"), QDate(2024, 3, d));
            q.open();
            flags += q.eof() ? QStringLiteral("-") : q.field(0).asString();
        }
        EXPECT_EQ(flags, c.expected) << c.blokdienas.toString().toStdString();
        EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 9);
    }
}

TEST(LockedDays, LockOldDaysIgnoresFailures)
{
    {
        SessionFixture f; // no settings row
        EXPECT_NO_THROW(core::lockOldDays(f.session, QDate(2024, 3, 10)));
        f.session.CORVANTIS_DB.disconnect();
        EXPECT_NO_THROW(core::lockOldDays(f.session, QDate(2024, 3, 10)));
    }
}
