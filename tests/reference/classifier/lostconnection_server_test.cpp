// A workstation whose connection the server ends: the save says so once, the next one works.
#include "reference/classifier/n_bankaedit.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/sqltestdoor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Bank "Banka" open in its editor on workstation `a`; `admin`, a second workstation, can end a's
// connection.
struct BankOnServer
{
    BankOnServer()
    {
        editor.setEditIsn(bank);
        editor.show();
        name = editor.findChild<QLineEdit *>(QStringLiteral("GNOS"));
        save = editor.findChild<QPushButton *>(QStringLiteral("SaglabatN_PRGRUP"));
    }

    // "Banka", committed for the others to see.
    int addBank()
    {
        const int isn = a.insert(
                fb::Sql("INSERT INTO N_BANKA (GNOS, KODS) VALUES ('Banka', 'B1') RETURNING ISN"));
        a.session.CORVANTIS_DB_TRAN.commitRetaining();
        return isn;
    }
    // The server ends a's connection.
    void cut()
    {
        admin.session.CORVANTIS_DB_TRAN.startIfNeeded();
        fb::Query(admin.session.CORVANTIS_DB_TRAN,
                  fb::Sql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"))
                .exec({{"ID", connection}});
        admin.session.CORVANTIS_DB_TRAN.commit();
    }
    // The bank's name as stored, read by the other workstation.
    QString stored()
    {
        return admin
                .scalar(fb::SqlTestDoor::of(
                        QStringLiteral("SELECT GNOS FROM N_BANKA WHERE ISN = %1").arg(bank)))
                .toString();
    }

    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    testsupport::ServerWorkstation a{file.path(), QStringLiteral("KELDU"), QString()};
    testsupport::ServerWorkstation admin{file.path(), QStringLiteral("KELDU"), QString()};
    const int bank = addBank();
    const qint64 connection
            = a.scalar(fb::Sql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
    testsupport::RecordingDialogs dialogs;
    Tn_bankaEdit editor{a.session, nullptr};
    QLineEdit *name = nullptr;
    QPushButton *save = nullptr;
};

// The lost connection said once, with the typed name kept in the window still open.
void expectLostOnce(BankOnServer &b)
{
    ASSERT_EQ(b.dialogs.messages().size(), 1);
    EXPECT_TRUE(b.dialogs.messages()[0].startsWith(
            QStringLiteral("Savienojums ar datu bāzi ir zudis.")))
            << b.dialogs.messages()[0].toStdString();
    EXPECT_TRUE(b.editor.isVisible());
    EXPECT_EQ(b.name->text(), QStringLiteral("Jauna banka"));
}

} // namespace

TEST(LostConnectionServer, TheSaveSaysItOnceAndTheNextSaveConnectsAgain)
{
    REQUIRE_SERVER();
    BankOnServer b;
    ASSERT_TRUE(b.name && b.save);
    EXPECT_EQ(b.name->text(), QStringLiteral("Banka"));

    b.cut();
    b.name->selectAll();
    QTest::keyClicks(b.name, QStringLiteral("Jauna banka"));
    QTest::mouseClick(b.save, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(expectLostOnce(b));

    // Pressed again: connected anew and saved, nothing more said.
    QTest::mouseClick(b.save, Qt::LeftButton);
    EXPECT_EQ(b.dialogs.messages().size(), 1) << b.dialogs.messages().join(u'\n').toStdString();
    EXPECT_FALSE(b.editor.isVisible());
    EXPECT_EQ(b.stored(), QStringLiteral("Jauna banka"));
}

// The connection ends after the row is written and before the commit: the save says so, the
// window stays in edit with what was typed, and the next save writes it on a new connection.
TEST(LostConnectionServer, LostAfterTheRowIsWrittenTheNextSaveWritesWhatWasTyped)
{
    REQUIRE_SERVER();
    BankOnServer b;
    ASSERT_TRUE(b.name && b.save);
    fb::DataSet &data = b.editor.editor().data();
    bool cut = false;
    QObject::connect(&data, &fb::DataSet::rowChanged, [&] {
        if (cut || data.state() != fb::DataSet::State::Browse)
            return;
        cut = true;
        b.cut();
    });

    b.name->selectAll();
    QTest::keyClicks(b.name, QStringLiteral("Jauna banka"));
    QTest::mouseClick(b.save, Qt::LeftButton);
    ASSERT_TRUE(cut);
    ASSERT_NO_FATAL_FAILURE(expectLostOnce(b));
    EXPECT_EQ(b.stored(), QStringLiteral("Banka"));

    QTest::mouseClick(b.save, Qt::LeftButton);
    EXPECT_EQ(b.dialogs.messages().size(), 1) << b.dialogs.messages().join(u'\n').toStdString();
    EXPECT_FALSE(b.editor.isVisible());
    EXPECT_EQ(b.stored(), QStringLiteral("Jauna banka"));
}
