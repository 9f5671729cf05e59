#include "core/procs/defaultrows.h"
#include "core/procs/lockeddays.h"
#include "platform/fb/database.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of each dated table on a day that the test then locks, and one of each on today.
struct DatedRows : SessionFixture
{
    explicit DatedRows(const QDate &locked)
        : locked(locked)
    {
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        exec("UPDATE OR INSERT INTO N_ISI (ISN) VALUES (10) MATCHING (ISN)");
        exec("INSERT INTO N_KLIENTS (ISN, GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (5, 'Egle "
             "SIA', 1, 1, 1)");
        exec("INSERT INTO N_APMVEIDS (ISN, GNOS) VALUES (5, 'Banka')");
        exec("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (5, 'Darbs')");
        exec("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (5, 5, 'Konsultācija')");
        for (const auto &[key, day] : {std::pair{101, locked}, std::pair{102, today}}) {
            const QVariantMap p{{"K", key}, {"D", day}};
            exec("INSERT INTO O_ZURNALS (ISN, DATUMS, TXT_REKINA) VALUES (:K, :D, 'Darbs')", p);
            exec("INSERT INTO O_PAVOUT_HD (ISN, DATUMS, NUMURS) VALUES (:K, :D, 'RK' || :K)", p);
            exec("INSERT INTO O_PAVOUT_DT (ISN, ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS) VALUES "
                 "(:K, :K, 5, 100, 1)",
                 p);
            exec("INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA) "
                 "VALUES (:K, 5, 5, :D, 'M' || :K, 121)",
                 p);
            exec("INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, SUMMA, DATUMS) VALUES "
                 "(:K, :K, :K, 121, :D)",
                 p);
            // Empty ones, which only their day keeps.
            exec("INSERT INTO O_PAVOUT_HD (ISN, DATUMS, NUMURS) VALUES (:K + 10, :D, 'T' || :K)",
                 p);
            exec("INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS) VALUES "
                 "(:K + 10, 5, 5, :D, 'T' || :K)",
                 p);
        }
        tran().commitRetaining();
    }

    const QDate locked;
    const QDate today = QDate::currentDate();
};

enum class Lock { DayRow, LastDays };

// Locks the fixture's day by its row in O_DIENAS, or by the number of last days open.
void lock(DatedRows &f, Lock how)
{
    if (how == Lock::DayRow)
        f.exec("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :D, 'T')", {{"D", f.locked}});
    else
        f.exec("UPDATE N_ISI SET BLOKDIENAS = 10");
    f.tran().commitRetaining();
}

const QDate oldDay = QDate::currentDate().addDays(-40);

// What the database gives back for `sql`: empty when it was written, else the refusal's text
// (any other error's text is wrong all the same). Undone either way.
QString writeOf(DatedRows &f, const fb::Sql &sql, const QVariantMap &p = {})
{
    fb::ChangeUnit unit(f.tran());
    try {
        f.exec(sql, p);
    } catch (const fb::DbError &e) {
        return e.lockedDayRefused() == f.locked && e.isRefusal() ? e.message()
                                                                 : "other: " + e.message();
    }
    return QString();
}

} // namespace

// Every write of a dated row passes the database's check, whatever statement makes it: a row of
// a locked day is neither added, changed, moved nor deleted, an invoice line being of its
// invoice's day and an allocation of the later day of its payment and its invoice. What a later
// day's work writes into an old row (an invoice made, a payment taken, an advance spent) passes.
TEST(LockedDayWrites, ThePlainStatementsOfEveryDatedTable)
{
    const QString refused = QStringLiteral("Datums %1 ir bloķēts, labošanu izdarīt nedrīkst !!!")
                                    .arg(oldDay.toString("dd.MM.yyyy"));
    struct Case
    {
        const char *sql;
        bool refused;
    };
    const Case cases[] = {
            {"INSERT INTO O_ZURNALS (DATUMS) VALUES (:OLD)", true},
            {"INSERT INTO O_ZURNALS (DATUMS) VALUES (:OLDNOON)", true}, // the day counts
            {"UPDATE O_ZURNALS SET TXT_REKINA = 'Cits' WHERE ISN = 101", true},
            {"UPDATE O_ZURNALS SET ILGUMS = 2 WHERE ISN = 101", true},
            {"UPDATE O_ZURNALS SET DATUMS = :TODAY WHERE ISN = 101", true},
            {"UPDATE O_ZURNALS SET DATUMS = :OLD WHERE ISN = 102", true},
            {"DELETE FROM O_ZURNALS WHERE ISN = 101", true},
            {"UPDATE O_ZURNALS SET REKINS_IZRAKSTITS = 'T', ISPAVOUTDT = 102 WHERE ISN = 101",
             false},
            {"UPDATE O_ZURNALS SET TXT_REKINA = 'Darbs' WHERE ISN = 101", false}, // as it is
            {"INSERT INTO O_PAVOUT_HD (DATUMS, NUMURS) VALUES (:OLD, 'X')", true},
            {"UPDATE O_PAVOUT_HD SET NUMURS = 'RK9' WHERE ISN = 101", true},
            {"UPDATE O_PAVOUT_HD SET DATUMS = :TODAY WHERE ISN = 101", true},
            {"DELETE FROM O_PAVOUT_HD WHERE ISN = 111", true},
            {"UPDATE O_PAVOUT_HD SET APMAKS_SUM = 0, APMAKS_NR = NULL WHERE ISN = 101", false},
            {"UPDATE O_PAVOUT_HD SET AVANSS = 10 WHERE ISN = 101", false},
            {"INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS) VALUES (101, 5, 1, 1)",
             true},
            {"UPDATE O_PAVOUT_DT SET DAUDZUMS = 2.6 WHERE ISN = 101", true},
            {"UPDATE O_PAVOUT_DT SET ISPAVOUTHD = 101 WHERE ISN = 102", true},
            {"UPDATE O_PAVOUT_DT SET ISPAVOUTHD = 102 WHERE ISN = 101", true},
            {"DELETE FROM O_PAVOUT_DT WHERE ISN = 101", true},
            {"INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS) VALUES (5, 5, "
             ":OLD, 'X')",
             true},
            {"UPDATE O_APMAKS_HD SET SUMMA = 100 WHERE ISN = 101", true},
            {"UPDATE O_APMAKS_HD SET SUMMA = 0, PARPALIKUMS = 121 WHERE ISN = 101", false},
            {"UPDATE O_APMAKS_HD SET DATUMS = :TODAY WHERE ISN = 101", true},
            {"DELETE FROM O_APMAKS_HD WHERE ISN = 111", true},
            {"UPDATE O_APMAKS_HD SET IZRAKSTA_RINDA = 'R1' WHERE ISN = 101", false},
            {"INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (101, 101, 1)", true},
            {"DELETE FROM O_APMAKS_DT WHERE ISN = 101", true},
            {"UPDATE O_APMAKS_DT SET ISAPMAKSHD = 101, ISPAVOUTHD = 101 WHERE ISN = 102", true},
            {"UPDATE O_APMAKS_DT SET ISPAVOUTHD = 101 WHERE ISN = 102", false},
            // Today's payment pays an old invoice, and today's work is written.
            {"INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (102, 101, 1)", false},
            // An old advance spent on a new invoice.
            {"INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (101, 102, 1)", false},
            {"INSERT INTO O_ZURNALS (DATUMS) VALUES (:TODAY)", false},
            {"DELETE FROM O_APMAKS_DT WHERE ISN = 102", false},
    };
    for (const Lock how : {Lock::DayRow, Lock::LastDays}) {
        DatedRows f(oldDay);
        lock(f, how);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(writeOf(f,
                              fb::SqlTestDoor::of(QString::fromUtf8(c.sql)),
                              {{"OLD", f.locked},
                               {"OLDNOON", QDateTime(f.locked, QTime(14, 30))},
                               {"TODAY", f.today}}),
                      c.refused ? refused : QString())
                    << (how == Lock::DayRow ? "day row" : "last days");
        }
    }
}

// The number of last days open is read once a transaction: a commit retaining of a changed
// number takes it at once, and an opened day takes its writes again.
TEST(LockedDayWrites, TheLastDaysChangedOrADayOpenedCountAtTheNextTransaction)
{
    DatedRows f(oldDay);
    lock(f, Lock::LastDays);
    const fb::Sql insert("INSERT INTO O_ZURNALS (DATUMS) VALUES (:OLD)");
    ASSERT_FALSE(writeOf(f, insert, {{"OLD", f.locked}}).isEmpty());
    f.exec("UPDATE N_ISI SET BLOKDIENAS = 41");
    f.tran().commitRetaining();
    EXPECT_EQ(writeOf(f, insert, {{"OLD", f.locked}}), QString());
    f.exec("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, :D, 'T')", {{"D", f.locked}});
    EXPECT_FALSE(writeOf(f, insert, {{"OLD", f.locked}}).isEmpty());
    f.exec("UPDATE O_DIENAS SET FLAG = 'F'");
    EXPECT_EQ(writeOf(f, insert, {{"OLD", f.locked}}), QString());
}

// A purge and a merge may change the rows of locked days, and only while they run: the same
// transaction refuses them again afterwards, also after a commit retaining.
TEST(LockedDayWrites, OnlyWhileAPurgeOrAMergeRunsAreLockedDaysWritten)
{
    for (const Lock how : {Lock::DayRow, Lock::LastDays}) {
        DatedRows f(oldDay);
        lock(f, how);
        {
            const core::LockedDaysAllowed allowed(f.tran());
            f.exec("UPDATE O_ZURNALS SET ISKLIENTS = 5 WHERE ISN = 101");
            f.exec("DELETE FROM O_APMAKS_DT WHERE ISN = 101");
        }
        EXPECT_EQ(f.count("O_ZURNALS", "ISN = 101 AND ISKLIENTS = 5"), 1);
        EXPECT_EQ(f.count("O_APMAKS_DT", "ISN = 101"), 0);
        EXPECT_FALSE(writeOf(f, "DELETE FROM O_ZURNALS WHERE ISN = 101").isEmpty());
        f.tran().commitRetaining();
        EXPECT_FALSE(writeOf(f, "DELETE FROM O_PAVOUT_HD WHERE ISN = 111").isEmpty());
    }
}
