/*
 * Drives both journal windows, the classic one and the new-look one, by keystrokes and mouse
 * clicks, and checks how a duration typed into "Ilgums" or "Rēķinā" is accepted, refused, stored
 * and shown back. JournalWindow holds either window behind the same fields, so each test runs one
 * set of steps once per look. A test calls open first, then startEntry (or the controller's
 * editEntry), then typeInto and clickSave. stored then reads the committed ILGUMS and
 * ILGUMS_REKINA columns. JournalFixture supplies the database rows, and its dialogs member records
 * and answers every message box, which is how refusals and questions are checked.
 */
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsedit.h"
#include "journal/entries/zurnalsnewedit.h"
#include "tests/journal/entries/journalfixture.h"
#include "tests/support/sqltestdoor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

// Durations typed into both journal windows, key by key, saved with the window's own save button.
// ctest runs these under C.UTF-8 and lv_LV.UTF-8.
namespace {

// Owns the window through unique_ptr. The raw pointers point into that window and are valid only
// while it lives, so a JournalWindow must not outlive its fixture's session either.
struct JournalWindow
{
    std::unique_ptr<QWidget> window;
    JournalController *c = nullptr;
    QToolButton *save = nullptr;
    QTableView *grid = nullptr;

    // Looked up by object name on every call, so the same accessor serves both looks.
    QComboBox *duration() const { return window->findChild<QComboBox *>("cmbIlgums"); }
    QLineEdit *invoiced() const { return window->findChild<QLineEdit *>("edIlgumsRekina"); }

    // The window is shown and activated before anything is typed, because QTest key clicks go to
    // the focused widget. A failed wait is only an EXPECT, so the test goes on and later steps
    // fail instead. The current agent is set before RefreshJournal(0, false), in the same order as
    // the fixture's startPricedEntry.
    static JournalWindow open(JournalFixture &f, bool newLook)
    {
        JournalWindow w;
        if (newLook) {
            auto *n = new To_zurnalsNewEdit(f.session, nullptr);
            w.window.reset(n);
            w.c = n->controller();
            w.save = n->findChild<QToolButton *>("catactSave");
            w.grid = n->grid();
        } else {
            auto *classic = new To_zurnalsEdit(f.session, nullptr);
            w.window.reset(classic);
            w.c = classic->controller();
            w.save = classic->findChild<QToolButton *>("btSave");
            w.grid = classic->grid();
        }
        w.window->show();
        w.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
        f.session.CurrentAgentIsn = f.agent;
        w.c->RefreshJournal(0, false);
        return w;
    }

    // Leaves a new entry with a client, service, price and invoice text filled in, so a save can
    // fail only because of what the test types afterwards.
    void startEntry(JournalFixture &f)
    {
        c->newEntry();
        f.chooseClientAndService(*window);
        c->ApplyServicePrice();
        window->findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Konsultācija");
    }

    // Clears the box with select-all and Backspace rather than clear(), so anything that reacts to
    // typing sees every key, as it would from a user.
    static void typeInto(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    // A real mouse click, so a disabled save button does nothing, as it would for a user.
    void clickSave() { QTest::mouseClick(save, Qt::LeftButton); }

    // The list's text of the current entry's column.
    QString listed(const char *field) const
    {
        // The column is found by field name in the controller's column list. An unknown name gives
        // -1, an invalid index and an empty string.
        const QAbstractItemModel *m = grid->model();
        const int column = int(JournalController::columnFields().indexOf(QLatin1String(field)));
        return m->data(m->index(grid->currentIndex().row(), column)).toString();
    }
};

// ILGUMS and ILGUMS_REKINA of the entry, committed: "3/2.5", "3/NULL".
QString stored(JournalFixture &f, int isn)
{
    // Each column is read in its own query of committed data. QString::number ignores the locale
    // and gives the shortest form, so 3.0 becomes "3" and 2.5 becomes "2.5" under both test
    // locales, matching how the tests build their expected strings.
    QStringList out;
    for (const char *column : {"ILGUMS", "ILGUMS_REKINA"}) {
        const QVariant v = f.committed(
                fb::SqlTestDoor::of(QStringLiteral("SELECT %1 FROM O_ZURNALS WHERE ISN=%2")
                                            .arg(QLatin1String(column))
                                            .arg(isn)));
        out << (v.isNull() ? QStringLiteral("NULL") : QString::number(v.toDouble()));
    }
    return out.join(QLatin1Char('/'));
}

// Only the duration is typed, yet both columns are expected to hold it: on a new entry the
// duration reaches "Rēķinā" as well.
TEST(JournalDurations, HoursTypedAsANumberOrHoursAndMinutesAreSavedAndInvoiced)
{
    const struct
    {
        const char *typed;
        double hours;
    } cases[] = {
            {"3", 3},
            {"90", 90},
            {"1.5", 1.5},
            {"2,5", 2.5},
            {"1,5", 1.5},
            {"120:00", 120},
            {"1000000:00", 1000000},
    };
    // A fresh fixture for each look, so the count at the end counts only that look's saves, one
    // per case.
    for (const bool newLook : {false, true}) {
        JournalFixture f;
        JournalWindow w = JournalWindow::open(f, newLook);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(newLook ? "new-look " : "classic ") + c.typed);
            w.startEntry(f);
            // "1.5" and "1,5" must both mean 1.5 hours, whatever the locale.
            JournalWindow::typeInto(w.duration()->lineEdit(), QString::fromLatin1(c.typed));
            w.clickSave();
            ASSERT_EQ(f.dialogs.texts(), QStringList());
            ASSERT_FALSE(w.c->editing());
            const QString hours = QString::number(c.hours);
            EXPECT_EQ(stored(f, w.c->currentIsn()), hours + QLatin1Char('/') + hours);
        }
        EXPECT_EQ(f.count("O_ZURNALS"), int(std::size(cases)));
    }
}

TEST(JournalDurations, ATextThatIsNoDurationIsRefusedNamingTheBox)
{
    // "%1" is filled with the caption of the refused box, so the message names the box.
    const QString hours = "Nekorekta vērtība laukā \"%1\": ilgumam (stundās) jābūt skaitlim no "
                          "-1 000 000 līdz 1 000 000 !!!";
    const struct
    {
        const char *box;
        const char *typed;
        const char *caption;
    } cases[] = {
            {"cmbIlgums", "2 h", "Ilgums"},
            {"cmbIlgums", "1,5,0", "Ilgums"},
            {"cmbIlgums", "1000000:01", "Ilgums"},
            {"edIlgumsRekina", "2h30", "Rēķinā"},
            {"edIlgumsRekina", "1000001", "Rēķinā"},
            // A sign or a fraction belongs to the whole duration, not to hours before ":" or
            // to the minutes.
            {"cmbIlgums", "1:-30", "Ilgums"},
            {"cmbIlgums", "1,5:30", "Ilgums"},
            {"cmbIlgums", "-1:+30", "Ilgums"},
            {"edIlgumsRekina", "1:-30", "Rēķinā"},
            {"edIlgumsRekina", "1,5:30", "Rēķinā"},
            {"edIlgumsRekina", "1:7,5", "Rēķinā"},
    };
    for (const bool newLook : {false, true}) {
        JournalFixture f;
        JournalWindow w = JournalWindow::open(f, newLook);
        w.startEntry(f);
        // A valid "1:00" is typed into the duration first, so a case that puts bad text into
        // "Rēķinā" can only be refused for that box.
        JournalWindow::typeInto(w.duration()->lineEdit(), "1:00");
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(newLook ? "new-look " : "classic ") + c.typed);
            QLineEdit *box = QLatin1String(c.box) == QLatin1String("cmbIlgums")
                                     ? w.duration()->lineEdit()
                                     : w.invoiced();
            // The box's text is restored after each case with setText, so the next case starts
            // from valid boxes.
            const QString before = box->text();
            f.dialogs.clear();
            JournalWindow::typeInto(box, QString::fromLatin1(c.typed));
            w.clickSave();
            // Exactly one message per save: the save stops at the refused box and nothing else is
            // reported.
            EXPECT_EQ(f.dialogs.messages(), QStringList{hours.arg(QString::fromUtf8(c.caption))});
            EXPECT_TRUE(w.c->editing());
            box->setText(before);
        }
        // No refused save may add a row, in either look.
        EXPECT_EQ(f.count("O_ZURNALS"), 0);
    }
}

// A duration keeps its sign: "-h:mm" is minus the whole of it; shown back in whole minutes with
// its sign, in the boxes and in the list, never as "1:60".
TEST(JournalDurations, ASignedDurationIsSavedAndShownWithItsSign)
{
    // "1:75" is 1 + 75/60 = 2.25 hours and is shown as "2:15". For "0,99999", 0.99999 × 60 =
    // 59.9994 minutes, which rounds to 60 and shows as "1:00", never as "0:60".
    const struct
    {
        const char *typed;
        double hours;
        const char *shown;
    } cases[] = {
            {"-0:30", -0.5, "-0:30"},
            {"-1:30", -1.5, "-1:30"},
            {"-1,5", -1.5, "-1:30"},
            {"0,99999", 0.99999, "1:00"},
            {"-0,99999", -0.99999, "-1:00"},
            {"1:75", 2.25, "2:15"},
    };
    for (const bool newLook : {false, true}) {
        JournalFixture f;
        JournalWindow w = JournalWindow::open(f, newLook);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(newLook ? "new-look " : "classic ") + c.typed);
            w.startEntry(f);
            JournalWindow::typeInto(w.duration()->lineEdit(), QString::fromLatin1(c.typed));
            // Typed into both boxes, so "Rēķinā" holds the typed text rather than a copy of the
            // duration.
            JournalWindow::typeInto(w.invoiced(), QString::fromLatin1(c.typed));
            w.clickSave();
            ASSERT_EQ(f.dialogs.texts(), QStringList());
            ASSERT_FALSE(w.c->editing());
            const QString hours = QString::number(c.hours);
            EXPECT_EQ(stored(f, w.c->currentIsn()), hours + QLatin1Char('/') + hours);
            const QString shown = QString::fromLatin1(c.shown);
            // After the save, both boxes and both list columns must show the stored hours in the
            // signed h:mm form.
            EXPECT_EQ(w.duration()->currentText(), shown);
            EXPECT_EQ(w.invoiced()->text(), shown);
            EXPECT_EQ(w.listed("shIlgums"), shown);
            EXPECT_EQ(w.listed("shIlgumsRekina"), shown);
        }
    }
}

// "Rēķinā" holds every duration within the bounds, typed as hours or as "h:mm": on a new entry
// after the duration was copied into it, and on an edit.
TEST(JournalDurations, InvoicedDurationKeepsEveryHourTyped)
{
    // Typing "3" into the duration puts it into "Rēķinā". The assert on "2" checks that typeInto
    // replaced that copy rather than adding to it, and the stored value is "3/2".
    JournalFixture f;
    JournalWindow w = JournalWindow::open(f, false);
    w.startEntry(f);
    JournalWindow::typeInto(w.duration()->lineEdit(), "3");
    JournalWindow::typeInto(w.invoiced(), "2");
    ASSERT_EQ(w.invoiced()->text(), "2");
    w.clickSave();
    ASSERT_EQ(f.dialogs.texts(), QStringList());
    EXPECT_EQ(stored(f, w.c->currentIsn()), "3/2");

    // addEntry always stores 1.5 hours, which is why every edit below expects "1.5/" in front.
    const int isn = f.addEntry(QDate::currentDate().toString("dd.MM.yyyy"), "Darbs");
    const struct
    {
        const char *typed;
        double hours;
    } cases[] = {{"120:00", 120}, {"100:30", 100.5}, {"1000000:00", 1000000}, {"2,5", 2.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The entry is reselected before each editEntry, because each save ends the edit.
        w.c->RefreshJournal(isn, false);
        w.c->editEntry();
        JournalWindow::typeInto(w.invoiced(), QString::fromLatin1(c.typed));
        // The box must keep the text exactly as typed, including "1000000:00", with nothing cut
        // off.
        EXPECT_EQ(w.invoiced()->text(), QString::fromLatin1(c.typed));
        w.clickSave();
        ASSERT_EQ(f.dialogs.texts(), QStringList());
        // "Ilgums" untouched.
        EXPECT_EQ(stored(f, isn), "1.5/" + QString::number(c.hours));
    }
}

// An edit does not copy a new duration into an empty "Rēķinā": the user is asked, No being the
// default, before the entry is saved with nothing to invoice.
TEST(JournalDurations, EditLeavingNothingToInvoiceAsksFirst)
{
    JournalFixture f;
    const int isn = f.addEntry(QDate::currentDate().toString("dd.MM.yyyy"), "Darbs");
    // Both durations are emptied and committed before any window opens, so the edit starts with
    // "Rēķinā" empty.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE O_ZURNALS SET ILGUMS=NULL, ILGUMS_REKINA=NULL WHERE ISN=%1")
                    .arg(isn)));
    f.tran().commitRetaining();
    // The entry open for edit in a window of that look, "3" typed as its duration.
    const auto retyped = [&](bool newLook) {
        JournalWindow w = JournalWindow::open(f, newLook);
        w.c->RefreshJournal(isn, false);
        w.c->editEntry();
        JournalWindow::typeInto(w.duration()->lineEdit(), "3");
        f.dialogs.clear();
        return w;
    };
    for (const bool newLook : {false, true}) {
        SCOPED_TRACE(newLook ? "new-look" : "classic");
        JournalWindow w = retyped(newLook);
        // The answer is queued before the click, because the question is asked during the save.
        f.dialogs.answerNo();
        w.clickSave();
        ASSERT_EQ(
                f.dialogs.questions(),
                QStringList{"Laukā \"Rēķinā\" nav ilguma: ieraksts tiks saglabāts bez rēķinā "
                            "iekļaujamām stundām un rēķinā netiks iekļauts. Vai tomēr saglabāt ?"});
        EXPECT_EQ(f.dialogs.shown().last().defaultButton, platform::DefaultButton::No);
        EXPECT_TRUE(w.c->editing());
        EXPECT_EQ(stored(f, isn), "NULL/NULL");
        // After No, the edit stays open, nothing is saved, and focus is moved to "Rēķinā".
        EXPECT_TRUE(w.invoiced()->hasFocus());
        // Excluded from invoices: nothing to ask.
        w.window->findChild<QCheckBox *>("NEIEKLAUT_REKINA")->setChecked(true);
        w.clickSave();
        EXPECT_EQ(f.dialogs.questions().size(), 1);
        EXPECT_FALSE(w.c->editing());
        EXPECT_EQ(stored(f, isn), "3/NULL");
        // Puts the row back to an empty duration that is not excluded, so the next look starts
        // from the same state; ILGUMS_REKINA is still NULL.
        f.exec(fb::SqlTestDoor::of(
                QStringLiteral("UPDATE O_ZURNALS SET ILGUMS=NULL, NEIEKLAUT_REKINA='F' WHERE "
                               "ISN=%1")
                        .arg(isn)));
        f.tran().commitRetaining();
    }

    // Yes: saved as it stands, with nothing to invoice.
    JournalWindow w = retyped(false);
    f.dialogs.answerYes();
    w.clickSave();
    EXPECT_EQ(f.dialogs.questions().size(), 1);
    EXPECT_EQ(stored(f, isn), "3/NULL");

    // Typed into "Rēķinā" as well: saved with no question.
    w.c->editEntry();
    JournalWindow::typeInto(w.invoiced(), "2,5");
    f.dialogs.clear();
    w.clickSave();
    EXPECT_EQ(f.dialogs.texts(), QStringList());
    EXPECT_EQ(stored(f, isn), "3/2.5");
}

} // namespace
