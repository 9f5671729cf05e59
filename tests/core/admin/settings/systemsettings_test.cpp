/*
 * Tests SystemSettings, the editor of the single N_ISI row, against a seeded session database. The
 * fixture loads system settings, adds product rows, sets several N_ISI columns and commits with
 * retaining. otherExec and committed each open a separate connection, to play another workstation
 * and to read committed values. The tests cover save reloading session fields, the counter kept
 * unless changed here, rights gating save, open discarding edits or creating a missing row, and a
 * failed save leaving the row editable.
 */
#include "core/admin/settings/systemsettings.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

struct SettingsFixture : SessionFixture
{
    SettingsFixture()
    {
        // With this rights string, the saves in the tests that keep it succeed.
        session.CurrentUserRights = QStringLiteral("12_TTFF");
        session.LoadSystemSettings();
        exec(fb::Sql("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
        exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (1, 1, 'Nav "
                     "noteikts')"));
        exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (5, 1, 'Atlaide')"));
        // The counter starts at 20. HOST_OUT, ISUSER_NEW and IEVDAT_NEW later show that unshown
        // columns survive a save.
        exec(fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=20, BLOKDIENAS=4, HOST_OUT='smtp.lv',"
                     " ISUSER_NEW=3, IEVDAT_NEW='01.02.2020 10:11:12'"));
        // commitRetaining makes the seed visible to other connections while the fixture's
        // transaction stays usable.
        tran().commitRetaining();
    }

    // Another workstation's change, committed.
    void otherExec(const fb::Sql &sql)
    {
        fb::Database other(session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction otherTran(other);
        fb::Query q(otherTran, sql);
        q.exec();
        otherTran.commit();
    }

    // Each call connects anew and returns the column's single value from N_ISI.
    QVariant committed(const QString &column)
    {
        fb::Database other(session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction otherTran(other);
        fb::Query q(otherTran, fb::Sql("SELECT ") + column + QStringLiteral(" FROM N_ISI"));
        return q.scalar();
    }
};

} // namespace

TEST(SystemSettings, SaveWritesTheRowAndReloadsTheSettings)
{
    SettingsFixture f;
    core::SystemSettings s(f.session);
    s.open();
    // open leaves the row already in Edit, with no separate edit step.
    EXPECT_EQ(s.row().state(), fb::DataSet::State::Edit);
    // Both seeded products are offered; the test expects Atlaide, ISN 5, first.
    ASSERT_EQ(s.services().size(), 2);
    EXPECT_EQ(s.services().first().text, QStringLiteral("Atlaide"));
    EXPECT_EQ(s.services().first().isn, 5);

    s.setValue(QStringLiteral("ORGNOS"), QStringLiteral("Birojs \"Ēna\""));
    s.setValue(QStringLiteral("REG_NR"), QStringLiteral("40003"));
    s.setValue(QStringLiteral("FORMATS_QR2_DOC"), 1);
    s.setValue(QStringLiteral("ISATLAIDE"), 5);
    // BLOKDIENAS is the period-locking window's, whatever this window holds.
    s.setValue(QStringLiteral("BLOKDIENAS"), 99);
    // Another workstation's value lands after open, and the committed result is that 8, not this
    // window's 99 or the seeded 4.
    f.otherExec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=8"));
    ASSERT_TRUE(s.save());

    // At once, without a new start.
    EXPECT_EQ(f.session.InvoiceDocFormat, 1);
    EXPECT_EQ(f.session.OrganisationName, QStringLiteral("Birojs \"Ēna\""));
    EXPECT_EQ(f.session.OrganisationRegNo, QStringLiteral("40003"));
    EXPECT_EQ(f.session.DiscountServiceIsn, 5);

    EXPECT_EQ(f.committed(QStringLiteral("ORGNOS")).toString(), QStringLiteral("Birojs \"Ēna\""));
    EXPECT_EQ(f.committed(QStringLiteral("FORMATS_QR2_DOC")).toInt(), 1);
    EXPECT_EQ(f.committed(QStringLiteral("BLOKDIENAS")).toInt(), 8);
    // Columns no control shows are written back as read.
    EXPECT_EQ(f.committed(QStringLiteral("HOST_OUT")).toString(), QStringLiteral("smtp.lv"));
    EXPECT_EQ(f.committed(QStringLiteral("ISUSER_NEW")).toInt(), 3);
    EXPECT_EQ(f.committed(QStringLiteral("IEVDAT_NEW")).toDateTime(),
              QDateTime(QDate(2020, 2, 1), QTime(10, 11, 12)));
    // A save writes no row to O_OPERACIJAS.
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), 0);
}

TEST(SystemSettings, CounterKeptUnlessChangedHere)
{
    {
        // Invoicing from the journal advanced the counter while the window was open.
        SettingsFixture f;
        core::SystemSettings s(f.session);
        s.open();
        f.otherExec(fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=27"));
        s.setValue(QStringLiteral("ORGADR"), QStringLiteral("Rīga"));
        ASSERT_TRUE(s.save());
        EXPECT_EQ(f.committed(QStringLiteral("PAVNR_COUNTER")).toInt(), 27);
        EXPECT_EQ(f.committed(QStringLiteral("ORGADR")).toString(), QStringLiteral("Rīga"));
        // The next showing shows the stored counter.
        s.open();
        EXPECT_EQ(s.value(QStringLiteral("PAVNR_COUNTER")).toInt(), 27);
    }
    {
        // Setting it to the value it had read changes nothing either.
        SettingsFixture f;
        core::SystemSettings s(f.session);
        s.open();
        f.otherExec(fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=27"));
        // 20 is the value open read, so it counts as no change and the other workstation's 27
        // stays.
        s.setValue(QStringLiteral("PAVNR_COUNTER"), 20);
        ASSERT_TRUE(s.save());
        EXPECT_EQ(f.committed(QStringLiteral("PAVNR_COUNTER")).toInt(), 27);
    }
    {
        // A counter typed here is the user's choice.
        SettingsFixture f;
        core::SystemSettings s(f.session);
        s.open();
        f.otherExec(fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=27"));
        s.setValue(QStringLiteral("PAVNR_COUNTER"), 100);
        ASSERT_TRUE(s.save());
        EXPECT_EQ(f.committed(QStringLiteral("PAVNR_COUNTER")).toInt(), 100);
    }
}

TEST(SystemSettings, SaveNeedsTheEditFlag)
{
    struct Case
    {
        const char *user;
        const char *rights;
        bool saves;
    };
    // Expected outcomes per user and rights string. An empty string saves for one user and not for
    // the other.
    const Case cases[] = {{"ANNA", "12_TFFF", false},
                          {"ANNA", "", false},
                          {"ANNA", "12_FTFF", true},
                          {"ANNA", "11_TTTT12_TTTT", true},
                          {"KELDU", "", true}};
    for (const Case &c : cases) {
        SettingsFixture f;
        f.session.CurrentUserName = QString::fromLatin1(c.user);
        f.session.CurrentUserRights = QString::fromLatin1(c.rights);
        core::SystemSettings s(f.session);
        // canSave, asked before open, must agree with what save then does.
        EXPECT_EQ(s.canSave(), c.saves) << c.user << " " << c.rights;
        s.open();
        s.setValue(QStringLiteral("ORGNOS"), QStringLiteral("Cits"));
        EXPECT_EQ(s.save(), c.saves);
        EXPECT_EQ(f.committed(QStringLiteral("ORGNOS")).toString(),
                  c.saves ? QStringLiteral("Cits") : QStringLiteral("OSTRELM"));
        EXPECT_EQ(f.session.OrganisationName,
                  c.saves ? QStringLiteral("Cits") : QStringLiteral("OSTRELM"));
    }
}

TEST(SystemSettings, OpenDropsUnsavedChangesAndMakesAMissingRow)
{
    SettingsFixture f;
    core::SystemSettings s(f.session);
    s.open();
    s.setValue(QStringLiteral("ORGNOS"), QStringLiteral("Nesaglabāts"));
    // A second open drops the unsaved ORGNOS.
    s.open();
    EXPECT_EQ(s.value(QStringLiteral("ORGNOS")).toString(), QStringLiteral("OSTRELM"));

    f.exec(fb::Sql("DELETE FROM N_ISI"));
    // With the row deleted, open inserts a new one with ISN 10.
    s.open();
    EXPECT_EQ(s.value(QStringLiteral("ISN")).toInt(), 10);
    EXPECT_EQ(f.count(QStringLiteral("N_ISI")), 1);
}

TEST(SystemSettings, FailedSaveKeepsTheRowInEdit)
{
    SettingsFixture f;
    core::SystemSettings s(f.session);
    s.open();
    // Another workstation holds the row uncommitted: the shared transaction does not wait.
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction otherTran(other);
    fb::Query hold(otherTran, fb::Sql("UPDATE N_ISI SET ORGADR='x'"));
    hold.exec();
    s.setValue(QStringLiteral("ORGNOS"), QStringLiteral("Cits"));
    // The held lock makes save throw DbError instead of waiting. The row stays in Edit and the
    // session is not reloaded.
    EXPECT_THROW(s.save(), fb::DbError);
    EXPECT_EQ(s.row().state(), fb::DataSet::State::Edit);
    EXPECT_EQ(f.session.OrganisationName, QStringLiteral("OSTRELM"));
    otherTran.rollback();
    // After the other transaction rolls back, the same pending change saves.
    EXPECT_TRUE(s.save());
    EXPECT_EQ(f.committed(QStringLiteral("ORGNOS")).toString(), QStringLiteral("Cits"));
}
