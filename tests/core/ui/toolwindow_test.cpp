/*
 * Tests the shared window machinery: ToolWindow's activation and reload counting, showModal,
 * single-instance registration with a rights check, RightFlags, placeBelowStrip, quick search,
 * connectGuarded and the date box. Probe is a minimal ToolWindow that counts its reload calls.
 * activate raises a window and waits up to two seconds for it to become active, so the activation
 * checks need a window system that grants focus. Each test drives real widgets through QTest and
 * compares counts or returned values.
 */
#include "core/session/mainformdati.h"
#include "core/ui/placement.h"
#include "core/ui/quicksearch.h"
#include "core/ui/rightflags.h"
#include "core/ui/singleinstance.h"
#include "core/ui/toolwindow.h"
#include "core/ui/windowregistry.h"
#include "platform/fb/dataset.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class Probe : public core::ToolWindow
{
public:
    explicit Probe(QWidget *owner = nullptr)
        : ToolWindow(owner, QStringLiteral("Probe"), QStringLiteral("Zonde"))
    {
        resize(200, 100);
    }
    // Incremented by reload. The tests expect one reload per showing and none on a plain
    // activation.
    int reloads = 0;

protected:
    void reload() override { ++reloads; }
};

Probe *ProbeWindow = nullptr;

bool activate(QWidget *w)
{
    w->activateWindow();
    // Returns false if the window is not active within 2000 ms, which fails the caller's ASSERT.
    return QTest::qWaitForWindowActive(w, 2000);
}

} // namespace

TEST(ToolWindow, ActivationAtShowAndSwitchButNotOnReturnFromItsModalWindow)
{
    Probe probe;
    QWidget other;
    other.resize(100, 100);
    other.show();
    probe.show();
    EXPECT_EQ(probe.windowTitle(), QStringLiteral("Zonde"));
    // Showing reloads once and counts as the first activation.
    EXPECT_EQ(probe.reloads, 1);
    EXPECT_EQ(probe.activationCount(), 1);
    ASSERT_TRUE(activate(&probe));
    EXPECT_EQ(probe.activationCount(), 1) << "the showing's own activation";

    // A modal window of its own (an editor, a message box) closes: no activation.
    QDialog dialog(&probe);
    QTimer::singleShot(50, &dialog, &QDialog::accept);
    // exec runs a nested loop until the timer accepts the dialog 50 ms later.
    dialog.exec();
    ASSERT_TRUE(activate(&probe));
    EXPECT_EQ(probe.activationCount(), 1);

    QWidget modalTool(&probe, Qt::Window);
    QTimer::singleShot(50, &modalTool, &QWidget::hide);
    // showModal returns once the tool window hides, and leaves it non-modal again.
    core::showModal(&modalTool);
    EXPECT_FALSE(modalTool.isVisible());
    EXPECT_EQ(modalTool.windowModality(), Qt::NonModal);
    ASSERT_TRUE(activate(&probe));
    EXPECT_EQ(probe.activationCount(), 1);

    // A switch from another window of the program is one.
    ASSERT_TRUE(activate(&other));
    ASSERT_TRUE(activate(&probe));
    // Coming back from another window of the program counts as an activation but does not reload;
    // reloads follow showings only.
    EXPECT_EQ(probe.activationCount(), 2);
    EXPECT_EQ(probe.reloads, 1);

    probe.hide();
    probe.show();
    // Hiding and showing again reloads a second time and counts a third activation.
    EXPECT_EQ(probe.reloads, 2);
    EXPECT_EQ(probe.activationCount(), 3);
}

TEST(ToolWindow, SingleInstanceRegistrationKeepsTheGlobalAndChecksTheRight)
{
    SessionFixture f;
    f.session.CurrentUserRights = QStringLiteral("09_TFFF00_FFFF");
    core::registerSingleInstance<Probe>(
            QStringLiteral("ProbeWindow"), ProbeWindow, QStringLiteral("09"));
    QWidget owner;
    QWidget *w = core::windowRegistry().show(QStringLiteral("ProbeWindow"), &owner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w, ProbeWindow);
    EXPECT_EQ(w->parentWidget(), &owner);
    // ensure returns the existing window instead of creating another.
    EXPECT_EQ(core::windowRegistry().ensure(QStringLiteral("ProbeWindow"), &owner), w);
    delete w;
    EXPECT_EQ(ProbeWindow, nullptr);

    // Without the view flag the menu opens nothing.
    f.session.CurrentUserRights = QStringLiteral("09_FTTT");
    // With F as the first letter, show returns null and creates no window.
    EXPECT_EQ(core::windowRegistry().show(QStringLiteral("ProbeWindow"), &owner), nullptr);
    EXPECT_EQ(ProbeWindow, nullptr);
    core::windowRegistry().registerWindow(QStringLiteral("ProbeWindow"), {});
}

TEST(ToolWindow, RightFlagsFollowTheCode)
{
    SessionFixture f;
    f.session.CurrentUserRights = QStringLiteral("06_TTFT");
    const core::RightFlags r = core::RightFlags::read(f.session, QStringLiteral("06"));
    EXPECT_TRUE(r.edit);
    EXPECT_FALSE(r.add);
    EXPECT_TRUE(r.remove);
    // A code absent from the rights string gives no edit right.
    EXPECT_FALSE(core::RightFlags::read(f.session, QStringLiteral("07")).edit);
}

TEST(Placement, BelowTheStripWhenAboveItOrAtTheMaximum)
{
    // The strip covers the top 80 pixels and the work area is 740 high, so the tallest frame below
    // the strip is 660.
    const QRect strip(0, 0, 1024, 80);
    const QRect work(0, 0, 1024, 740);
    struct Case
    {
        QRect frame;
        QSize maximum;
        bool moves;
    };
    // A frame moves to (0, 80) when its top is inside the strip (top below 80) or when it already
    // has the maximum size. Matching only the width is not enough.
    const Case cases[] = {
            {QRect(0, 0, 300, 200), QSize(5000, 5000), true},      // top 0
            {QRect(100, 79, 300, 200), QSize(5000, 5000), true},   // one pixel under the strip
            {QRect(100, 80, 300, 200), QSize(5000, 5000), false},  // just below it
            {QRect(100, 300, 1024, 660), QSize(1024, 660), true},  // at its maximum size
            {QRect(100, 300, 1024, 600), QSize(1024, 660), false}, // only as wide
    };
    for (const Case &c : cases) {
        const core::Placement p = core::placeBelowStrip(c.frame, c.maximum, strip, work);
        EXPECT_EQ(p.moveTo.has_value(), c.moves) << c.frame.top() << " " << c.frame.height();
        if (c.moves) {
            EXPECT_EQ(*p.moveTo, QPoint(0, 80));
        }
        // In every case the maximum is the work area's width by its height less the strip's
        // bottom: 1024 by 660.
        EXPECT_EQ(p.maximum, QSize(1024, 660));
    }
    // Without a work area there is no maximum.
    EXPECT_FALSE(core::placeBelowStrip(QRect(5, 200, 10, 10), {}, strip, std::nullopt).maximum);
}

TEST(QuickSearch, PrefixInListOrderCaseSensitiveEnterAndBackspace)
{
    SessionFixture f;
    // Inserted in this order, so ORDER BY ISN gives rows 0 to 4 as bergs, Avots, Bērziņš,
    // Bergmanis, Bergs.
    for (const char *name : {"bergs", "Avots", "Bērziņš", "Bergmanis", "Bergs"})
        f.exec(fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (GEN_ID(N_KLGRUPAGEN, 1), "
                       ":G)"),
               {{QStringLiteral("G"), QString::fromUtf8(name)}});
    fb::DataSet d(f.tran());
    d.setSelectSql(fb::Sql("SELECT ISN, GNOS FROM N_KLGRUPA ORDER BY ISN"));
    d.open();
    const int gnos = d.fieldIndex(QStringLiteral("GNOS"));
    // The first row in list order whose GNOS starts with Ber, matched case-sensitively, is row 3
    // (Bergmanis), not bergs at row 0.
    EXPECT_EQ(core::findPrefixRow(d, gnos, QStringLiteral("Ber")), 3);
    EXPECT_EQ(core::findPrefixRow(d, gnos, QStringLiteral("ber")), 0);
    // Ē counts as a different letter from e, so Bē matches only Bērziņš.
    EXPECT_EQ(core::findPrefixRow(d, gnos, QStringLiteral("Bē")), 2);
    EXPECT_EQ(core::findPrefixRow(d, gnos, QStringLiteral("X")), -1);
    // Empty text finds nothing rather than row 0.
    EXPECT_EQ(core::findPrefixRow(d, gnos, QString()), -1);

    QLineEdit field;
    QStringList searched;
    int enters = 0;
    core::QuickSearch quick(
            &field, [&](const QString &t) { searched << t; }, [&] { ++enters; });
    QTest::keyClicks(&field, QStringLiteral("Ber"));
    // The callback gets the whole field text after each keystroke.
    EXPECT_EQ(searched, (QStringList{"B", "Be", "Ber"}));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(field.text(), QStringLiteral("Ber"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    // Backspace is reported as the old text plus a backspace character, while the field itself
    // loses one letter; that text matches no row.
    EXPECT_EQ(searched.last(), QStringLiteral("Ber\b"));
    EXPECT_EQ(field.text(), QStringLiteral("Be"));
    EXPECT_EQ(core::findPrefixRow(d, gnos, searched.last()), -1);
    QTest::keyClick(&field, Qt::Key_Left);
    // Cursor keys change no text, so no search is reported.
    EXPECT_EQ(searched.size(), 4);
}

TEST(ToolWindow, GuardedConnectionShowsTheErrorAndPassesTheArguments)
{
    testsupport::RecordingDialogs dialogs;
    QLineEdit edit;
    QStringList seen;
    // The throwing slot's error is shown as a dialog instead of escaping the signal emission, so
    // the second connection still runs.
    core::connectGuarded(&edit, &QLineEdit::textChanged, &edit, [&](const QString &text) {
        seen << text;
        throw platform::Error(QStringLiteral("Kļūda ar ") + text);
    });
    // A slot that takes none of the signal's arguments.
    core::connectGuarded(
            &edit, &QLineEdit::textChanged, &edit, [&] { seen << QStringLiteral("-"); });
    edit.setText(QStringLiteral("a"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("-")}));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Kļūda ar a")});
}

// The calendar of every date box names months and days in Latvian whatever the machine's
// locale (the tests run under C.UTF-8 and lv_LV); the date is typed and shown in digits.
TEST(DateEdit, CalendarInLatvianOnAnyLocaleDateInDigits)
{
    QWidget window;
    QDateEdit *edit = core::dateEdit(QStringLiteral("DATUMS"), &window);
    window.show();
    edit->setFocus();
    edit->setSelectedSection(QDateTimeEdit::DaySection);
    // Only digits are typed; the day, month and year sections take 15, 12 and 2024 in turn.
    QTest::keyClicks(edit, QStringLiteral("15122024"));
    EXPECT_EQ(edit->date(), QDate(2024, 12, 15));
    EXPECT_EQ(edit->text(), QStringLiteral("15.12.2024"));

    // The arrow at the box's right end opens the calendar.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
    QCalendarWidget *calendar = edit->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("decembris"));
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QStringList heads;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        heads << days->model()->index(0, c).data().toString();
    const QLocale latvian(QLocale::Latvian, QLocale::Latvia);
    EXPECT_TRUE(heads.contains(latvian.dayName(1, QLocale::ShortFormat)))
            << heads.join(' ').toStdString();
    EXPECT_FALSE(heads.contains(QStringLiteral("Mon")));
    // Hides the calendar popup so it does not stay open after the test.
    calendar->window()->hide();
}
