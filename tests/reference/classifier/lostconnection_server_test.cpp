// A workstation whose connection the server ends: the save says so once, the next one works.
#include "reference/classifier/n_bankaedit.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(LostConnectionServer, TheSaveSaysItOnceAndTheNextSaveConnectsAgain)
{
    REQUIRE_SERVER();
    testsupport::TestDatabaseFile file(QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase);
    testsupport::ServerWorkstation a(file.path(), QStringLiteral("KELDU"), QString());
    testsupport::ServerWorkstation admin(file.path(), QStringLiteral("KELDU"), QString());
    const int bank = a.insert(QStringLiteral(
            "INSERT INTO N_BANKA (GNOS, KODS) VALUES ('Banka', 'B1') RETURNING ISN"));
    a.session.CORVANTIS_DB_TRAN.commitRetaining();
    const qint64 id
            = a.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();

    testsupport::RecordingDialogs dialogs;
    Tn_bankaEdit editor(a.session, nullptr);
    editor.setEditIsn(bank);
    editor.show();
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("GNOS"));
    auto *save = editor.findChild<QPushButton *>(QStringLiteral("SaglabatN_PRGRUP"));
    ASSERT_TRUE(name && save);
    EXPECT_EQ(name->text(), QStringLiteral("Banka"));

    // The server ends this workstation's connection.
    fb::Query cut(admin.session.CORVANTIS_DB_TRAN,
                  QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    admin.session.CORVANTIS_DB_TRAN.startIfNeeded();
    cut.exec({{"ID", id}});
    admin.session.CORVANTIS_DB_TRAN.commit();

    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Jauna banka"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(
            dialogs.messages()[0].startsWith(QStringLiteral("Savienojums ar datu bāzi ir zudis.")))
            << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Jauna banka"));

    // Pressed again: connected anew and saved, nothing more said.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT GNOS FROM N_BANKA WHERE ISN = %1").arg(bank))
                      .toString(),
              QStringLiteral("Jauna banka"));
}

// The connection ends after the row is written and before the commit: the save says so, the
// window stays in edit with what was typed, and the next save writes it on a new connection.
TEST(LostConnectionServer, LostAfterTheRowIsWrittenTheNextSaveWritesWhatWasTyped)
{
    REQUIRE_SERVER();
    testsupport::TestDatabaseFile file(QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase);
    testsupport::ServerWorkstation a(file.path(), QStringLiteral("KELDU"), QString());
    testsupport::ServerWorkstation admin(file.path(), QStringLiteral("KELDU"), QString());
    const int bank = a.insert(QStringLiteral(
            "INSERT INTO N_BANKA (GNOS, KODS) VALUES ('Banka', 'B1') RETURNING ISN"));
    a.session.CORVANTIS_DB_TRAN.commitRetaining();
    const qint64 id
            = a.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();

    testsupport::RecordingDialogs dialogs;
    Tn_bankaEdit editor(a.session, nullptr);
    editor.setEditIsn(bank);
    editor.show();
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("GNOS"));
    auto *save = editor.findChild<QPushButton *>(QStringLiteral("SaglabatN_PRGRUP"));
    ASSERT_TRUE(name && save);
    fb::DataSet &data = editor.editor().data();
    bool cut = false;
    QObject::connect(&data, &fb::DataSet::rowChanged, [&] {
        if (cut || data.state() != fb::DataSet::State::Browse)
            return;
        cut = true;
        admin.session.CORVANTIS_DB_TRAN.startIfNeeded();
        fb::Query(admin.session.CORVANTIS_DB_TRAN,
                  QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"))
                .exec({{"ID", id}});
        admin.session.CORVANTIS_DB_TRAN.commit();
    });

    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Jauna banka"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(cut);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(
            dialogs.messages()[0].startsWith(QStringLiteral("Savienojums ar datu bāzi ir zudis.")))
            << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Jauna banka"));
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT GNOS FROM N_BANKA WHERE ISN = %1").arg(bank))
                      .toString(),
              QStringLiteral("Banka"));

    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT GNOS FROM N_BANKA WHERE ISN = %1").arg(bank))
                      .toString(),
              QStringLiteral("Jauna banka"));
}
