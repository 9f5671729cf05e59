/*
 * Checks core::PeriodLocking against the O_DIENAS day rows, whose FLAG is T for a locked day and F
 * for an open one. It covers the year and month lists, making rows for a year or a month, flagging
 * single days and whole months with one O_OPERACIJAS record per day, the month marks and the
 * BLOKDIENAS setting. The helpers read back what is stored, per day or through a second connection
 * for what is committed, and core::IsDayOpen confirms that a flag takes effect. Each test starts
 * from a fresh SessionFixture.
 */
#include "core/admin/periods/periodlocking.h"
#include "core/procs/lockeddays.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

// Flags of the month's days as stored, "-" for a day without a row, "n" for NULL.
QString monthFlags(SessionFixture &f, int year, int month)
{
    QString out;
    const QDate first(year, month, 1);
    // One character per calendar day, so February 2024 gives 29 and a missing row still holds its
    // place.
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        fb::Query q(f.tran(), fb::Sql("SELECT FLAG FROM O_DIENAS WHERE DATUMS=:D"));
        q.setParam(QStringLiteral("D"), QDate(year, month, d));
        q.open();
        if (q.eof())
            out += QLatin1Char('-');
        else if (q.field(QStringLiteral("FLAG")).isNull())
            out += QLatin1Char('n');
        else
            out += q.field(QStringLiteral("FLAG")).asString();
    }
    return out;
}

struct DayAudit
{
    QString action, number, table;
    QDate day;
    QVariant key;
};

QList<DayAudit> audits(SessionFixture &f)
{
    // Ordered by date, so when one record is written per day, index i of a month's records is day
    // i + 1.
    QList<DayAudit> out;
    fb::Query q(f.tran(),
                fb::Sql("SELECT TAUSTINS, NUMURS, BAZE, DATUMS, ISN_BAZE FROM O_OPERACIJAS"
                        " ORDER BY DATUMS"));
    for (const fb::Query &row : q.rows())
        out.append({row.field(QStringLiteral("TAUSTINS")).asString(),
                    row.field(QStringLiteral("NUMURS")).asString(),
                    row.field(QStringLiteral("BAZE")).asString(),
                    row.field(QStringLiteral("DATUMS")).asDate(),
                    row.field(QStringLiteral("ISN_BAZE")).value()});
    return out;
}

void addDay(SessionFixture &f, const QDate &day, const QVariant &flag)
{
    // A null QVariant flag stores NULL, which the day list still treats as open.
    f.exec(fb::Sql("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :DATUMS, :FLAG)"),
           {{"DATUMS", day}, {"FLAG", flag}});
}

// What another workstation sees.
QString committedFlags(SessionFixture &f, int year, int month)
{
    // Unlike monthFlags, a day without a row adds nothing here, so the length counts committed
    // rows.
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction tran(other);
    fb::Query q(tran,
                fb::Sql("SELECT FLAG FROM O_DIENAS WHERE DATUMS BETWEEN :A AND :B"
                        " ORDER BY DATUMS"));
    const QDate first(year, month, 1);
    q.setParams({{"A", first}, {"B", QDate(year, month, first.daysInMonth())}});
    QString out;
    for (const fb::Query &row : q.rows())
        out += row.field(0).asString();
    return out;
}

} // namespace

TEST(PeriodLocking, YearListFollowsToday)
{
    // The list runs from 1995 to the year after today's: for 2 May 2031 it ends at 2032 and holds
    // 38 years.
    const QList<int> y2031 = core::PeriodLocking::years(QDate(2031, 5, 2));
    EXPECT_EQ(y2031.first(), 1995);
    EXPECT_EQ(y2031.last(), 2032);
    EXPECT_EQ(y2031.size(), 2032 - 1995 + 1);
    EXPECT_EQ(core::PeriodLocking::years(QDate(2019, 1, 1)).last(), 2020);
    EXPECT_EQ(core::PeriodLocking::monthNames(),
              QStringList({"Janvāris",
                           "Februāris",
                           "Marts",
                           "Aprīlis",
                           "Maijs",
                           "Jūnijs",
                           "Jūlijs",
                           "Augusts",
                           "Septembris",
                           "Oktobris",
                           "Novembris",
                           "Decembris"}));
}

TEST(PeriodLocking, YearRowsAreMadeOnceAndKeepTheirFlags)
{
    SessionFixture f;
    addDay(f, QDate(2031, 2, 10), QStringLiteral("T"));
    f.tran().commitRetaining();
    core::PeriodLocking logic(f.session);
    logic.ensureYearRows(2031);
    // The second call adds nothing. 2031 gets 365 rows, and the existing T on 10 February is kept
    // while the other days are made with F.
    logic.ensureYearRows(2031);
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 365);
    EXPECT_EQ(monthFlags(f, 2031, 2), QStringLiteral("FFFFFFFFFTFFFFFFFFFFFFFFFFFF"));
    // Committed, so the lock at start of any workstation finds them.
    EXPECT_EQ(committedFlags(f, 2031, 2).size(), 28);

    logic.ensureYearRows(2032); // a leap year
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 365 + 366);
}

TEST(PeriodLocking, FillDayListMakesMissingRowsOnly)
{
    SessionFixture f;
    addDay(f, QDate(2024, 4, 3), QStringLiteral("T"));
    addDay(f, QDate(2024, 4, 4), QVariant());
    core::PeriodLocking logic(f.session);
    // Rows are made for the 28 missing April days. Days are numbered from 1, and only the 3rd, the
    // T row, is locked.
    const QList<core::PeriodLocking::Day> days = logic.dayList(2024, 4);
    ASSERT_EQ(days.size(), 30); // no 31 April
    for (int i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].day, i + 1);
        EXPECT_EQ(days[i].locked, i == 2) << i;
    }
    // A second call makes no further rows.
    logic.dayList(2024, 4);
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 30);
    // The NULL flag is left as it is: the day is open all the same.
    EXPECT_EQ(monthFlags(f, 2024, 4), QStringLiteral("FFTn") + QString(26, QLatin1Char('F')));
}

TEST(PeriodLocking, MarkingAndUnmarkingAMonth)
{
    SessionFixture f;
    addDay(f, QDate(2024, 3, 5), QStringLiteral("T"));
    f.tran().commitRetaining();
    core::PeriodLocking logic(f.session);

    // Locks the month, then opens it again; the audit table is emptied each round so only that
    // round's records are counted.
    for (const bool locked : {true, false}) {
        const QString flag = locked ? QStringLiteral("T") : QStringLiteral("F");
        f.exec(fb::Sql("DELETE FROM O_OPERACIJAS"));
        logic.setMonthFlag(2024, 3, locked);

        EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 31);
        EXPECT_EQ(monthFlags(f, 2024, 3), QString(31, flag[0]));
        EXPECT_EQ(committedFlags(f, 2024, 3), QString(31, flag[0]));
        EXPECT_EQ(core::IsDayOpen(f.session, QDate(2024, 3, 17)), !locked);

        const QList<DayAudit> records = audits(f);
        // 31 records even though 5 March already held T: every day is recorded, whether or not its
        // flag changed.
        ASSERT_EQ(records.size(), 31);
        for (int i = 0; i < 31; ++i) {
            // Each record holds action J, the new flag as the number, table O_DIENAS, the day's
            // date and key 0.
            EXPECT_EQ(records[i].action, QStringLiteral("J"));
            EXPECT_EQ(records[i].number, flag);
            EXPECT_EQ(records[i].table, QStringLiteral("O_DIENAS"));
            EXPECT_EQ(records[i].day, QDate(2024, 3, i + 1));
            EXPECT_EQ(records[i].key.toInt(), 0);
        }
    }
    // The neighbouring months are not touched.
    EXPECT_EQ(monthFlags(f, 2024, 2), QString(29, QLatin1Char('-')));
    EXPECT_EQ(monthFlags(f, 2024, 4), QString(30, QLatin1Char('-')));
}

TEST(PeriodLocking, MonthLengths)
{
    struct Case
    {
        int year, month, days;
    };
    // 2000 is a leap year as a multiple of 400; 2100 is not, being a multiple of 100 only.
    const Case cases[]
            = {{2024, 2, 29}, {2023, 2, 28}, {2000, 2, 29}, {2100, 2, 28}, {2024, 4, 30}};
    for (const Case &c : cases) {
        SessionFixture f;
        core::PeriodLocking logic(f.session);
        logic.setMonthFlag(c.year, c.month, true);
        EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), c.days) << c.year << "-" << c.month;
        EXPECT_EQ(f.count(QStringLiteral("O_DIENAS"), QStringLiteral("FLAG='T'")), c.days);
        EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), c.days);
        // The indexes past the month's end form no date and change nothing.
        EXPECT_FALSE(logic.setDayFlag(c.year, c.month, c.days, false));
        EXPECT_FALSE(logic.setDayFlag(c.year, c.month, 30, false));
        EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), c.days);
        EXPECT_EQ(f.count(QStringLiteral("O_DIENAS"), QStringLiteral("FLAG='T'")), c.days);
    }
}

TEST(PeriodLocking, SetDayFlag)
{
    SessionFixture f;
    core::PeriodLocking logic(f.session);
    // A day without a row gets one, so that locking it takes effect.
    EXPECT_TRUE(logic.setDayFlag(2024, 6, 9, true));
    EXPECT_FALSE(core::IsDayOpen(f.session, QDate(2024, 6, 10)));
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 1);
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS"),
                      QStringLiteral("TAUSTINS='J' AND NUMURS='T' AND DATUMS='10.06.2024'")),
              1);

    // Another workstation holds the row: the change fails and leaves no audit record.
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction otherTran(other);
    fb::Query hold(otherTran, fb::Sql("UPDATE O_DIENAS SET FLAG='T' WHERE DATUMS=:D"));
    hold.exec({{"D", QDate(2024, 6, 10)}});
    EXPECT_FALSE(logic.setDayFlag(2024, 6, 9, false));
    otherTran.rollback();
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), 1);
    EXPECT_FALSE(core::IsDayOpen(f.session, QDate(2024, 6, 10)));
    // Once the other transaction has rolled back, the same call succeeds and is recorded.
    EXPECT_TRUE(logic.setDayFlag(2024, 6, 9, false));
    EXPECT_TRUE(core::IsDayOpen(f.session, QDate(2024, 6, 10)));
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), 2);
}

TEST(PeriodLocking, MonthMarkOnlyWhenEveryDayIsLocked)
{
    SessionFixture f;
    const int year = 2024;
    // Per month: the flag of each day, "-" without a row, "n" NULL.
    const QString T29(29, QLatin1Char('T')), T30(30, QLatin1Char('T')), T31(31, QLatin1Char('T'));
    // Months after June are empty strings, so they get no rows and no mark.
    const QString months[12] = {
            T31,                                // January: all locked
            QStringLiteral("F") + T29.left(28), // February: one open day
            QString(),                          // March: no rows
            T30.left(29) + QStringLiteral("n"), // April: one NULL flag
            T30 + QStringLiteral("-"),          // May: the 31st has no row
            T30,                                // June: all locked
    };
    for (int m = 1; m <= 12; ++m)
        for (int d = 0; d < months[m - 1].size(); ++d)
            if (months[m - 1][d] != QLatin1Char('-'))
                addDay(f,
                       QDate(year, m, d + 1),
                       months[m - 1][d] == QLatin1Char('n') ? QVariant()
                                                            : QVariant(QString(months[m - 1][d])));
    core::PeriodLocking logic(f.session);
    const std::array<bool, 12> marks = logic.monthChecks(year);
    // Only January and June are marked: an F, a missing day row, a NULL flag or no rows at all
    // each keep a month unmarked.
    const bool expected[12] = {true, false, false, false, false, true};
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(marks[size_t(m)], expected[m]) << "month " << m + 1;
    const std::array<bool, 12> none{};
    // A year without any rows marks no month.
    EXPECT_EQ(logic.monthChecks(2023), none);
}

TEST(PeriodLocking, BlockDays)
{
    struct Case
    {
        QString text;
        int stored;
    };
    // Surrounding spaces are trimmed. Anything else that is not a whole number in range, including
    // empty text, trailing letters, a fraction or a value too large, stores 0.
    const Case cases[] = {{"7", 7},
                          {" 12 ", 12},
                          {"0", 0},
                          {"", 0},
                          {"abc", 0},
                          {"7x", 0},
                          {"1.5", 0},
                          {"99999999999", 0}};
    SessionFixture f;
    f.session.LoadSystemSettings();
    core::PeriodLocking logic(f.session);
    EXPECT_EQ(logic.blockDays(), 0); // NULL
    for (const Case &c : cases) {
        // Reset to 3 before each case, so a stored 0 shows that the call wrote it.
        f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=3"));
        f.tran().commitRetaining();
        logic.storeBlockDays(c.text);
        EXPECT_EQ(logic.blockDays(), c.stored) << c.text.toStdString();
        // Read through another connection: storeBlockDays commits what it stores.
        fb::Database other(f.session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction otherTran(other);
        fb::Query q(otherTran, fb::Sql("SELECT BLOKDIENAS FROM N_ISI"));
        EXPECT_EQ(q.scalar().toInt(), c.stored) << "committed: " << c.text.toStdString();
    }
}
