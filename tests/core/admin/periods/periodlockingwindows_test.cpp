/*
 * Tests the two administration windows, TAtlautasDienas and TSistemasIestatijumi, by finding their
 * child widgets by object name, driving them with QTest, and checking both the widgets and what
 * was committed to the database. Every fixture builds a SessionFixture with the system settings
 * loaded and a RecordingDialogs, so message boxes are recorded and their texts can be asserted
 * rather than shown. committedSetting reads N_ISI over a second connection, which is how a test
 * tells a number stored at close from one only typed into the window. The concurrency cases either
 * hold the N_ISI row from another open transaction or commit a change elsewhere. They then check
 * the message shown, whether the window stays open, and which value ends up stored.
 */
#include "app/menuwindows.h"
#include "core/admin/periods/atlautasdienas.h"
#include "core/admin/settings/sistemasiestatijumi.h"
#include "core/procs/lockeddays.h"
#include "tests/support/child.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using testsupport::child;

namespace {

// Opens its own connection and transaction on the session's database parameters, so changes still
// uncommitted in the fixture's transaction are not seen; returns the scalar value of the named
// N_ISI column.
QVariant committedSetting(SessionFixture &f, const QString &column)
{
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction tran(other);
    fb::Query q(tran, fb::Sql("SELECT ") + column + QStringLiteral(" FROM N_ISI"));
    return q.scalar();
}

// Renders each row's check state as 'X' when checked and '.' otherwise; a fully locked February
// gives 28 X's, and unchecking one day puts a '.' at that day's index.
QString checks(QListWidget *list)
{
    QString out;
    for (int i = 0; i < list->count(); ++i)
        out += list->item(i)->checkState() == Qt::Checked ? QLatin1Char('X') : QLatin1Char('.');
    return out;
}

// A session on the main schema with the system settings loaded, the dialogs recorded.
struct SettingsSession : ::testing::Test
{
    // Loaded in the constructor, so the session's system settings are in place before any test
    // builds a window.
    SettingsSession() { f.session.LoadSystemSettings(); }
    SessionFixture f;
    // Records dialogs instead of showing them; tests read texts(), messages() or questions() to
    // check what would have been shown.
    testsupport::RecordingDialogs dialogs;
};
using PeriodLockingWindow = SettingsSession;

// The same for a user who may view and change the settings.
struct SystemSettingsWindow : SettingsSession
{
    // Set after the base constructor has loaded the settings; a test may still replace it, as
    // SaveNeedsTheEditFlag does.
    SystemSettingsWindow() { f.session.CurrentUserRights = QStringLiteral("12_TTFF"); }
};

} // namespace

TEST_F(PeriodLockingWindow, ListsFollowTheYearAndTheStoredFlags)
{
    // The window is given 2 May 2031; the checks below expect 2031 as the current year and the
    // first month, not May, as the current month.
    core::TAtlautasDienas w(f.session, nullptr, QDate(2031, 5, 2));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Atļautās/Neatļautās dienas"));
    auto *gadi = child<QListWidget>(&w, "Gadi");
    auto *menesi = child<QListWidget>(&w, "Menesi");
    auto *dienas = child<QListWidget>(&w, "Dienas");
    ASSERT_TRUE(gadi && menesi && dienas);
    child<QLineEdit>(&w, "shDienas");
    child<QPushButton>(&w, "BitBtn1");

    EXPECT_EQ(gadi->item(0)->text(), QStringLiteral("1995"));
    // The year list is checked to run from 1995 to 2032, one year past the given 2031.
    EXPECT_EQ(gadi->item(gadi->count() - 1)->text(), QStringLiteral("2032"));
    EXPECT_EQ(gadi->currentItem()->text(), QStringLiteral("2031"));
    EXPECT_EQ(menesi->currentItem()->text(), QStringLiteral("Janvāris"));
    // The shown year's days have their rows, so the lock at start can lock them.
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 365);
    // 2031 is not a leap year, so the 365 day rows above cover it; January, the current month,
    // lists its 31 days starting at "1".
    EXPECT_EQ(dienas->count(), 31);
    EXPECT_EQ(dienas->item(0)->text(), QStringLiteral("1"));

    // Marking February locks its days and shows its mark.
    menesi->item(1)->setCheckState(Qt::Checked);
    // Checking a month's box also makes it the current row, so the day list switches to February's
    // 28 days, all shown locked.
    EXPECT_EQ(menesi->currentRow(), 1);
    EXPECT_EQ(checks(dienas), QString(28, QLatin1Char('X')));
    EXPECT_EQ(checks(menesi), QStringLiteral(".X.........."));
    EXPECT_FALSE(core::IsDayOpen(f.session, QDate(2031, 2, 14)));
    // The count matches the 28 February days just locked.
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), 28);

    // Opening one day of it takes the month's mark away.
    dienas->item(13)->setCheckState(Qt::Unchecked);
    // Row 13 is the 14th day, the same date IsDayOpen is asked about, and unchecking it clears
    // February's month mark.
    EXPECT_TRUE(core::IsDayOpen(f.session, QDate(2031, 2, 14)));
    EXPECT_EQ(checks(menesi), QStringLiteral("............"));
    EXPECT_EQ(dienas->currentRow(), 13);
    EXPECT_EQ(checks(dienas),
              QString(13, QLatin1Char('X')) + QStringLiteral(".") + QString(14, QLatin1Char('X')));

    // Another year: its rows are made, its month marks shown.
    gadi->setCurrentRow(gadi->count() - 1);
    // The last year row is 2032, a leap year, so its 366 rows are added to 2031's 365, and its
    // February shows 29 days below.
    EXPECT_EQ(f.count(QStringLiteral("O_DIENAS")), 365 + 366);
    menesi->setCurrentRow(1);
    EXPECT_EQ(dienas->count(), 29);
    // No dialog was raised in any of the steps above.
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// The month list is as wide as its longest name with its check box, and tall enough for all
// twelve: nothing of it is cut off or scrolled.
TEST_F(PeriodLockingWindow, EveryMonthShowsWhole)
{
    core::TAtlautasDienas w(f.session, nullptr, QDate(2031, 5, 2));
    auto *menesi = child<QListWidget>(&w, "Menesi");
    ASSERT_NE(menesi, nullptr);
    ASSERT_EQ(menesi->count(), 12);
    // maximumViewportSize is the room the viewport has without scroll bars; the widest row's
    // column hint and the sum of all twelve row hints must both fit inside it.
    const QSize room = menesi->maximumViewportSize();
    EXPECT_LE(menesi->sizeHintForColumn(0), room.width());
    int height = 0;
    for (int row = 0; row < menesi->count(); ++row)
        height += menesi->sizeHintForRow(row);
    EXPECT_LE(height, room.height());
}

TEST_F(PeriodLockingWindow, BlockDaysShownAndWrittenAtClose)
{
    // Committed before the window is built, so the first showing must display 4.
    f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=4"));
    f.tran().commitRetaining();
    core::TAtlautasDienas w(f.session, nullptr, QDate(2024, 3, 10));
    auto *edit = child<QLineEdit>(&w, "shDienas");
    auto *close = child<QPushButton>(&w, "BitBtn1");
    ASSERT_TRUE(edit && close);

    struct Case
    {
        QString typed;
        int stored;
    };
    // Each case is typed and then closed. Text that is not a number, and empty text, both store 0,
    // and the stored value is what the next showing must display (shown takes c.stored).
    const Case cases[] = {{"12", 12}, {"abc", 0}, {"", 0}, {"7", 7}};
    int shown = 4;
    for (const Case &c : cases) {
        // Each pass shows the window again, because the close button hides it.
        w.show();
        EXPECT_EQ(edit->text(), QString::number(shown));
        edit->selectAll();
        // Delete after selectAll empties the field, so keyClicks types the case's text alone; the
        // empty case leaves the field blank.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, c.typed);
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(committedSetting(f, QStringLiteral("BLOKDIENAS")).toInt(), c.stored)
                << c.typed.toStdString();
        shown = c.stored;
    }
    // The close box stores it as well; a value changed elsewhere shows at the next showing.
    w.show();
    edit->setText(QStringLiteral("30"));
    // Closing through close() rather than the button must store the number as well.
    w.close();
    EXPECT_EQ(committedSetting(f, QStringLiteral("BLOKDIENAS")).toInt(), 30);
    // Set after the close without a commit; the next showing still displays 2, so each showing
    // reads the number again.
    f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=2"));
    w.show();
    EXPECT_EQ(edit->text(), QStringLiteral("2"));

    // A return to the window shows the stored number again, but keeps one being typed.
    QWidget other;
    other.show();
    // Activates another window and then this one, waiting for each, so the window really goes
    // through a deactivation and reactivation.
    auto switchBack = [&] {
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    };
    f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=9"));
    switchBack();
    // The field was untouched, so reactivation replaces it with the 9 written meanwhile.
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
    edit->selectAll();
    // Typing 5 makes this an edit in progress, so the 6 written later is not shown on
    // reactivation, and the close stores 5.
    QTest::keyClicks(edit, QStringLiteral("5"));
    f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=6"));
    switchBack();
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    w.close();
    EXPECT_EQ(committedSetting(f, QStringLiteral("BLOKDIENAS")).toInt(), 5);
}

// Closing writes back only a number changed here, never the one read over another's change.
TEST_F(PeriodLockingWindow, CloseKeepsANumberChangedElsewhere)
{
    f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=4"));
    f.tran().commitRetaining();
    core::TAtlautasDienas w(f.session, nullptr, QDate(2024, 3, 10));
    w.show();
    ASSERT_EQ(child<QLineEdit>(&w, "shDienas")->text(), QStringLiteral("4"));
    // Committed on another connection while the window still shows 4; nothing is typed, so the
    // close must leave the 8 in place.
    f.commitElsewhere(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=8"));
    QTest::mouseClick(child<QPushButton>(&w, "BitBtn1"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(committedSetting(f, QStringLiteral("BLOKDIENAS")).toInt(), 8);
}

// A number that cannot be stored at close is said, and the window stays open holding it until a
// later close stores it: while another workstation's invoicing holds the settings row, and after
// the connection is lost.
TEST_F(PeriodLockingWindow, NumberNotStoredAtCloseIsSaidAndKept)
{
    f.exec(fb::Sql("UPDATE N_ISI SET BLOKDIENAS=20"));
    f.tran().commitRetaining();
    core::TAtlautasDienas w(f.session, nullptr, QDate(2024, 3, 10));
    auto *edit = child<QLineEdit>(&w, "shDienas");
    auto *close = child<QPushButton>(&w, "BitBtn1");
    ASSERT_TRUE(edit && close);
    // Shows the window and types over the whole field, leaving the typed text as its only content.
    auto type = [&](const QString &typed) {
        w.show();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    };

    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    // This transaction updates the N_ISI row and stays open, holding that row while the window
    // tries to write its number at close.
    fb::Transaction invoicing(other);
    fb::Query(invoicing, fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=5")).exec();
    type(QStringLiteral("7"));
    QTest::mouseClick(close, Qt::LeftButton);
    // Exactly one message is recorded, starting with the not-stored text followed by the reason
    // for a row held elsewhere; the window stays open with 7 still typed.
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString held = dialogs.messages().first();
    EXPECT_TRUE(held.startsWith(QStringLiteral("Atļauto pēdējo dienu skaits nav saglabāts.\n"
                                               "Šo ierakstu pašlaik maina cita darbstacija.")))
            << held.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    // A return to the window keeps what is typed.
    w.reactivate();
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_EQ(committedSetting(f, QStringLiteral("BLOKDIENAS")).toInt(), 20);
    // Once the holding transaction commits, the same close stores 7 with no new message, and the
    // other transaction's PAVNR_COUNTER of 5 survives the window's write.
    invoicing.commit();
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(committedSetting(f, QStringLiteral("BLOKDIENAS")).toInt(), 7);
    EXPECT_EQ(committedSetting(f, QStringLiteral("PAVNR_COUNTER")).toInt(), 5);

    type(QStringLiteral("9"));
    // Cuts the session's own connection, so this close fails with the lost-connection message; the
    // next close at the end still stores 9 without any further message.
    f.cutConnection(f.connectionId());
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 2);
    const QString lost = dialogs.messages().last();
    EXPECT_TRUE(lost.startsWith(QStringLiteral("Atļauto pēdējo dienu skaits nav saglabāts.\n"
                                               "Savienojums ar datu bāzi ir zudis.")))
            << lost.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(committedSetting(f, QStringLiteral("BLOKDIENAS")).toInt(), 9);
}

TEST_F(PeriodLockingWindow, OpenedOnceAndOnlyWithTheRight)
{
    // Called before the show functions are used on the owner widget.
    registerMainMenuWindows();
    auto owner = std::make_unique<QWidget>();
    // With this rights string, neither show call makes a window and both globals stay null.
    f.session.CurrentUserRights = QStringLiteral("12_FTTT15_FTTT");
    core::showPeriodLocking(owner.get());
    core::showSystemSettings(owner.get());
    EXPECT_EQ(core::AtlautasDienas, nullptr);
    EXPECT_EQ(core::SistemasIestatijumi, nullptr);

    f.session.CurrentUserRights = QStringLiteral("12_TFFF15_TFFF");
    core::showPeriodLocking(owner.get());
    core::showSystemSettings(owner.get());
    ASSERT_NE(core::AtlautasDienas, nullptr);
    ASSERT_NE(core::SistemasIestatijumi, nullptr);
    // Held so the later show calls can be checked to reuse these same objects.
    core::TAtlautasDienas *locking = core::AtlautasDienas;
    core::TSistemasIestatijumi *settings = core::SistemasIestatijumi;
    EXPECT_EQ(locking->parentWidget(), owner.get());
    EXPECT_TRUE(locking->isVisible());
    EXPECT_TRUE(settings->isVisible());
    locking->close();
    settings->close();
    core::showPeriodLocking(owner.get());
    core::showSystemSettings(owner.get());
    // Showing after a close brings back the same instance, kept in the global, instead of making a
    // new one.
    EXPECT_EQ(core::AtlautasDienas, locking);
    EXPECT_EQ(core::SistemasIestatijumi, settings);
    EXPECT_TRUE(locking->isVisible());
    // Gone with their owner.
    owner.reset();
    // Destroying the owner destroys both windows, and the globals are reset to null instead of
    // being left pointing at them.
    EXPECT_EQ(core::AtlautasDienas, nullptr);
    EXPECT_EQ(core::SistemasIestatijumi, nullptr);
}

TEST_F(SystemSettingsWindow, SaveNeedsTheEditFlag)
{
    // With this rights string the save button is disabled, so the click does nothing: the window
    // stays open and ORGNOS keeps its stored value.
    f.session.CurrentUserRights = QStringLiteral("12_TFFF");
    core::TSistemasIestatijumi w(f.session, nullptr);
    w.show();
    auto *save = child<QPushButton>(&w, "btSave");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    child<QLineEdit>(&w, "ORGNOS")->setText(QStringLiteral("Cits"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(committedSetting(f, QStringLiteral("ORGNOS")).toString(), QStringLiteral("OSTRELM"));
}

TEST_F(SystemSettingsWindow, SaveTakesEffectAtOnceAndCloseDropsChanges)
{
    // A product group and two products give the ISATLAIDE combo its entries; ISATLAIDE=1 selects
    // product 1 and FORMATS_QR2_DOC=0 selects the QR2 radio button.
    f.exec(fb::Sql("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
    f.exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (1, 1, 'Nav noteikts')"));
    f.exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS) VALUES (5, 1, 'Atlaide')"));
    f.exec(fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=20, FORMATS_QR2_DOC=0, ISATLAIDE=1"));
    f.tran().commitRetaining();
    core::TSistemasIestatijumi w(f.session, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sistēmas iestatījumi"));
    w.show();
    auto *orgnos = child<QLineEdit>(&w, "ORGNOS");
    auto *counter = child<QLineEdit>(&w, "PAVNR_COUNTER");
    auto *discount = child<QComboBox>(&w, "ISATLAIDE");
    auto *doc = child<QRadioButton>(&w, "FORMATS_QR2_DOC_DOC");
    auto *qr2 = child<QRadioButton>(&w, "FORMATS_QR2_DOC_QR2");
    ASSERT_TRUE(orgnos && counter && discount && doc && qr2);
    EXPECT_EQ(orgnos->text(), QStringLiteral("OSTRELM"));
    EXPECT_EQ(counter->text(), QStringLiteral("20"));
    EXPECT_EQ(discount->currentText(), QStringLiteral("Nav noteikts"));
    EXPECT_TRUE(qr2->isChecked());
    EXPECT_EQ(orgnos->maxLength(), 250);

    // Closed without saving: the next showing shows the stored values.
    orgnos->setText(QStringLiteral("Nesaglabāts"));
    // btClose hides the window without saving; the next showing reloads the stored values,
    // dropping the text typed above.
    QTest::mouseClick(child<QPushButton>(&w, "btClose"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    w.show();
    EXPECT_EQ(orgnos->text(), QStringLiteral("OSTRELM"));

    // Meanwhile invoicing from the journal advanced the counter.
    f.exec(fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=31"));
    f.tran().commitRetaining();
    orgnos->setText(QStringLiteral("Birojs"));
    doc->click();
    discount->setCurrentIndex(discount->findText(QStringLiteral("Atlaide")));
    QTest::mouseClick(child<QPushButton>(&w, "btSave"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("|").toStdString();
    // A save takes effect on the session at once: the doc radio gives format 1, the org name is
    // copied, and the discount combo's "Atlaide" gives product ISN 5.
    EXPECT_EQ(f.session.InvoiceDocFormat, 1);
    EXPECT_EQ(f.session.OrganisationName, QStringLiteral("Birojs"));
    EXPECT_EQ(f.session.DiscountServiceIsn, 5);
    EXPECT_EQ(committedSetting(f, QStringLiteral("PAVNR_COUNTER")).toInt(), 31);

    // A counter typed here is written.
    w.show();
    // The new showing reads 31 again, so a counter typed here is an edit and the next save writes
    // it.
    EXPECT_EQ(counter->text(), QStringLiteral("31"));
    counter->setText(QStringLiteral("40"));
    QTest::mouseClick(child<QPushButton>(&w, "btSave"), Qt::LeftButton);
    EXPECT_EQ(committedSetting(f, QStringLiteral("PAVNR_COUNTER")).toInt(), 40);
    EXPECT_EQ(committedSetting(f, QStringLiteral("ORGNOS")).toString(), QStringLiteral("Birojs"));
}

TEST_F(SystemSettingsWindow, FailedSaveIsShownAndTheWindowStays)
{
    core::TSistemasIestatijumi w(f.session, nullptr);
    w.show();
    fb::Database other(f.session.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction otherTran(other);
    // This transaction updates ORGADR and stays open, holding the N_ISI row, so the save fails
    // with the database's concurrent-update error shown as a message while the window stays open.
    fb::Query hold(otherTran, fb::Sql("UPDATE N_ISI SET ORGADR='x'"));
    hold.exec();
    auto *orgnos = child<QLineEdit>(&w, "ORGNOS");
    orgnos->setText(QStringLiteral("Birojs"));
    QTest::mouseClick(child<QPushButton>(&w, "btSave"), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("concurrent update")))
            << dialogs.messages().first().toStdString();
    // The rollback frees the row, so a second save of the same typed value succeeds and closes the
    // window.
    otherTran.rollback();
    QTest::mouseClick(child<QPushButton>(&w, "btSave"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(committedSetting(f, QStringLiteral("ORGNOS")).toString(), QStringLiteral("Birojs"));
}

TEST_F(SystemSettingsWindow, StaleSaveKeepsAnotherWorkstationsBankAccount)
{
    f.exec(fb::Sql("UPDATE N_ISI SET BANKKONTS='LV01', ORGADR='Rīga'"));
    f.tran().commitRetaining();
    core::TSistemasIestatijumi w(f.session, nullptr);
    w.show();
    // The bank account is committed elsewhere after the window read LV01, so the window's copy of
    // the record is stale when it saves.
    f.commitElsewhere(fb::Sql("UPDATE N_ISI SET BANKKONTS='LV99'"));
    auto *address = child<QLineEdit>(&w, "ORGADR");
    auto *account = child<QLineEdit>(&w, "BANKKONTS");
    address->selectAll();
    QTest::keyClicks(address, QStringLiteral("Cesis"));
    QTest::mouseClick(child<QPushButton>(&w, "btSave"), Qt::LeftButton);
    // The stale save writes nothing, neither the account nor the address, and shows this single
    // message; the window reads the record again but keeps the address typed here.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Šo ierakstu pa to laiku ir mainījusi cita darbstacija, "
                                         "tāpēc izmaiņas netika saglabātas. Ieraksts parādīts no "
                                         "jauna; pārbaudiet to un saglabājiet vēlreiz.")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(committedSetting(f, QStringLiteral("BANKKONTS")).toString(), QStringLiteral("LV99"));
    EXPECT_EQ(committedSetting(f, QStringLiteral("ORGADR")).toString(), QStringLiteral("Rīga"));
    // Shown afresh: the other workstation's account, the address typed here.
    EXPECT_EQ(account->text(), QStringLiteral("LV99"));
    EXPECT_EQ(address->text(), QStringLiteral("Cesis"));
    // The second save starts from the fresh read, so it stores the typed address and keeps LV99;
    // the message count stays at one.
    QTest::mouseClick(child<QPushButton>(&w, "btSave"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(committedSetting(f, QStringLiteral("BANKKONTS")).toString(), QStringLiteral("LV99"));
    EXPECT_EQ(committedSetting(f, QStringLiteral("ORGADR")).toString(), QStringLiteral("Cesis"));
}

// A window made on a session reads and writes that session's database, whichever session the
// program holds as its own.
TEST(AdministrationWindows, WorkOnTheSessionTheyAreGiven)
{
    // This fixture's session is the one the windows are given; its database gets its own ORGNOS
    // and BLOKDIENAS.
    SessionFixture given;
    given.session.CurrentUserRights = QStringLiteral("12_TTFF");
    given.session.LoadSystemSettings();
    given.exec(fb::Sql("UPDATE N_ISI SET ORGNOS='Otrs birojs', BLOKDIENAS=3"));
    given.tran().commitRetaining();
    SessionFixture global;
    global.session.LoadSystemSettings();
    testsupport::RecordingDialogs dialogs;
    // The program's global session is the second fixture's, not the one the windows are given.
    ASSERT_EQ(core::MainFormDati, &global.session);

    core::TSistemasIestatijumi settings(given.session, nullptr);
    settings.show();
    auto *orgnos = child<QLineEdit>(&settings, "ORGNOS");
    ASSERT_TRUE(orgnos);
    EXPECT_EQ(orgnos->text(), QStringLiteral("Otrs birojs"));
    orgnos->selectAll();
    QTest::keyClicks(orgnos, QStringLiteral("Birojs"));
    QTest::mouseClick(child<QPushButton>(&settings, "btSave"), Qt::LeftButton);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(committedSetting(given, QStringLiteral("ORGNOS")).toString(),
              QStringLiteral("Birojs"));
    // The global session's database still holds the fixture value, so the save went only to the
    // given session.
    EXPECT_EQ(committedSetting(global, QStringLiteral("ORGNOS")).toString(),
              QStringLiteral("OSTRELM"));

    core::TAtlautasDienas locking(given.session, nullptr, QDate(2031, 5, 2));
    locking.show();
    EXPECT_EQ(child<QLineEdit>(&locking, "shDienas")->text(), QStringLiteral("3"));
    // The day rows for 2031 are made only in the given session's database.
    EXPECT_EQ(given.count(QStringLiteral("O_DIENAS")), 365);
    EXPECT_EQ(global.count(QStringLiteral("O_DIENAS")), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("|").toStdString();
}
