/*
 * Tests drive the data-purge window through its real widgets with QTest clicks and keystrokes.
 * Each test builds a session over a fixture database, a temporary registry and a temporary work
 * directory. The first test uses RecordingDialogs so that any message is captured instead of
 * shown. The second test answers the real modal question box from a zero-delay timer, because the
 * click that opens the box does not return until the box closes.
 */
#include "core/admin/purge/datuattirisana.h"
#include "tests/core/admin/archive/backupfixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::child;
using testsupport::saveShot;

// Process with an empty copy-file box only complains and moves focus there. With a file named, it
// runs to the end, leaves seven status lines and creates the file.
TEST(DatuAttirisanaWindow, ProcessShowsEveryStepAndAsksForACopyFile)
{
    SessionFixture s;
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir work;
    // Each test points the report output folder at its own temporary directory.
    s.session.ReportOutputFolder = work.path();
    core::TDatuAttirisana window(s.session);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Datu samazināšana"));
    // The database path is set as a dynamic property before the first Process click.
    window.setProperty("DatabasePath", s.file.path());
    EXPECT_EQ(child<QLineEdit>(window, "edArhPrepare")->text(),
              QStringLiteral("/usr/bin/gbak -g -v"));
    EXPECT_EQ(child<QLineEdit>(window, "edArhRestore")->text(),
              QStringLiteral("/usr/bin/gbak -R -v"));
    window.show();
    // hasFocus only reports true inside the active window, so the focus check below depends on
    // this call.
    QApplication::setActiveWindow(&window);

    QTest::mouseClick(child<QPushButton>(window, "btProcess"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Nav izvēlēts datu kopijas fails !!!")});
    EXPECT_TRUE(child<QLineEdit>(window, "edKopijasFails")->hasFocus());

    // Clearing the recorded dialogs means the next check sees only what the second click raised.
    dialogs.clear();
    child<QLineEdit>(window, "edKopijasFails")->setText(work.filePath("Kopija.gdb"));
    QTest::mouseClick(child<QPushButton>(window, "btProcess"), Qt::LeftButton);
    // If a dialog did appear, the recorded texts are printed on failure.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
    auto *status = child<QListWidget>(window, "lbStatus");
    // This is an ASSERT, because item(6) below would be null with fewer than seven rows.
    ASSERT_EQ(status->count(), 7);
    // The list is left on its last row, index 6 of 7.
    EXPECT_EQ(status->currentRow(), 6);
    EXPECT_EQ(status->item(6)->text(),
              QStringLiteral("*********** PROCESS BEIDZIES ***************"));
    EXPECT_TRUE(QFile::exists(work.filePath("Kopija.gdb")));
    // Saves a screenshot of the finished window under the given name.
    saveShot(window, "datuattirisana");
}

// The copy file of an earlier purge: Enter on the question keeps it and does nothing; "Yes" makes
// the copy in a new file, which the window then shows.
TEST(DatuAttirisanaWindow, AnExistingCopyFileIsNeverTakenForTheCopy)
{
    SessionFixture s;
    testsupport::TempRegistry registry;
    QTemporaryDir work;
    s.session.ReportOutputFolder = work.path();
    const QString earlier = work.filePath("Kopija.gdb");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier copy");
    }
    core::TDatuAttirisana window(s.session);
    window.setProperty("DatabasePath", s.file.path());
    window.show();
    QApplication::setActiveWindow(&window);
    auto *box = child<QLineEdit>(window, "edKopijasFails");
    auto *status = child<QListWidget>(window, "lbStatus");
    box->clear();
    // The path is typed key by key after clearing, so the box ends up holding exactly that path.
    QTest::keyClicks(box, earlier);

    // The real question box, answered as a person answers it.
    QString asked;
    // The click blocks inside the box's own event loop, so the queued lambda runs there and finds
    // the box through activeModalWidget. Return presses the default button; otherwise Yes is
    // clicked.
    const auto answer = [&asked](bool enter) {
        QTimer::singleShot(0, [&asked, enter] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!question) {
                ADD_FAILURE() << "no question shown";
                return;
            }
            asked = question->text();
            if (enter)
                QTest::keyClick(question, Qt::Key_Return);
            else
                question->button(QMessageBox::Yes)->click();
        });
    };
    answer(true);
    QTest::mouseClick(child<QPushButton>(window, "btProcess"), Qt::LeftButton);
    EXPECT_TRUE(
            asked.startsWith(QStringLiteral("Šāds datu kopijas fails jau eksistē:\n") + earlier))
            << asked.toStdString();
    // After the Return answer nothing ran, the box is unchanged and the directory still holds only
    // the earlier file.
    EXPECT_EQ(status->count(), 0);
    EXPECT_EQ(box->text(), earlier);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{"Kopija.gdb"});

    asked.clear();
    answer(false);
    QTest::mouseClick(child<QPushButton>(window, "btProcess"), Qt::LeftButton);
    // The new name inserts today's date as eight digits, year then month then day, between the
    // base name and the extension.
    const QString fresh
            = work.filePath("Kopija_" + QDate::currentDate().toString("yyyyMMdd") + ".gdb");
    EXPECT_TRUE(asked.contains(fresh)) << asked.toStdString();
    ASSERT_GT(status->count(), 0);
    EXPECT_EQ(status->item(status->count() - 1)->text(),
              QStringLiteral("*********** PROCESS BEIDZIES ***************"));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(box->text(), fresh);
    // The earlier file's bytes are unchanged after the second run.
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("an earlier copy"));
}
