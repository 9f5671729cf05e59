#include "core/admin/purge/datuattirisana.h"
#include "tests/core/admin/archive/backupfixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::child;
using testsupport::saveShot;

TEST(DatuAttirisanaWindow, ProcessShowsEveryStepAndAsksForACopyFile)
{
    SessionFixture s;
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir work;
    s.session.ReportOutputFolder = work.path();
    core::TDatuAttirisana window(s.session);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Datu samazināšana"));
    window.setProperty("DatabasePath", s.file.path());
    EXPECT_EQ(child<QLineEdit>(window, "edArhPrepare")->text(),
              QStringLiteral("/usr/bin/gbak -g -v"));
    EXPECT_EQ(child<QLineEdit>(window, "edArhRestore")->text(),
              QStringLiteral("/usr/bin/gbak -R -v"));
    window.show();
    QApplication::setActiveWindow(&window);

    QTest::mouseClick(child<QPushButton>(window, "btProcess"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Nav izvēlēts datu kopijas fails !!!")});
    EXPECT_TRUE(child<QLineEdit>(window, "edKopijasFails")->hasFocus());

    dialogs.clear();
    child<QLineEdit>(window, "edKopijasFails")->setText(work.filePath("Kopija.gdb"));
    QTest::mouseClick(child<QPushButton>(window, "btProcess"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
    auto *status = child<QListWidget>(window, "lbStatus");
    ASSERT_EQ(status->count(), 7);
    EXPECT_EQ(status->currentRow(), 6);
    EXPECT_EQ(status->item(6)->text(),
              QStringLiteral("*********** PROCESS BEIDZIES ***************"));
    EXPECT_TRUE(QFile::exists(work.filePath("Kopija.gdb")));
    saveShot(window, "datuattirisana");
}
