// Two workstations on one database through the Firebird server.
#include "app/menuwindows.h"
#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "core/ui/editorwindow.h"
#include "core/ui/recordeditor.h"
#include "core/ui/windowregistry.h"
#include "reference/classifier/editorsetups.h"
#include "reference/classifier/klasifikators.h"
#include "reference/classifier/n_apmveidsedit.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Skips the test when no server is configured. It is a macro because GTEST_SKIP has to return from
// the test body itself.
#define REQUIRE_SERVER()                                                                           \
    if (testsupport::testServer().isEmpty())                                                       \
    GTEST_SKIP() << "no Firebird server: CORVANTIS_TEST_SERVER is not set"

// Opens a session on the database at path through the test server with the WIN1257_LV character
// set, then sets the user name the session records.
std::unique_ptr<core::TMainFormDati> workstation(const QString &path, const QString &user)
{
    auto s = std::make_unique<core::TMainFormDati>();
    s->CORVANTIS_DB.setParams(fb::ConnectionParams::withSettings(
            testsupport::testServer() + QLatin1Char(':') + path, QStringLiteral("WIN1257_LV")));
    s->CORVANTIS_DB.connect();
    s->CurrentUserName = user;
    return s;
}

// Reads sql on a new connection and transaction, so it sees only what has been committed, not s's
// open work.
QVariant committed(core::TMainFormDati &s, const fb::Sql &sql)
{
    fb::Database other(s.CORVANTIS_DB.params());
    other.connect();
    fb::Transaction t(other);
    fb::Query q(t, sql);
    return q.scalar();
}

// Creates a fresh main-schema database and two sessions on it under the same user. a becomes the
// global MainFormDati, and the default rows are inserted and committed through it.
struct ServerFixture
{
    ServerFixture()
    {
        a = workstation(file.path(), QStringLiteral("KELDU"));
        b = workstation(file.path(), QStringLiteral("KELDU"));
        core::MainFormDati = a.get();
        core::EnsureDefaultRows(*a);
        a->CORVANTIS_DB_TRAN.commitRetaining();
    }
    // Deletes the classifier window a test opened, clears the window registry and unsets the
    // global session.
    ~ServerFixture()
    {
        delete Klasifikators;
        core::windowRegistry().clear();
        core::MainFormDati = nullptr;
    }
    // Declared before a and b, so it is created first and destroyed after both sessions.
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    std::unique_ptr<core::TMainFormDati> a, b;
};

} // namespace

TEST(ClassifierServer, CopyWhileTheOtherInsertsGetsItsOwnKeyAndTheListStandsOnIt)
{
    REQUIRE_SERVER();
    ServerFixture f;
    testsupport::RecordingDialogs dialogs;
    fb::Query ins(f.a->CORVANTIS_DB_TRAN,
                  fb::Sql("INSERT INTO N_APMVEIDS (GNOS, TIPS) VALUES ('Kase', 1) RETURNING ISN"));
    ins.exec();
    const int source = ins.field(QStringLiteral("ISN")).asInt();
    // Committed so that b and the classifier window can see the source row.
    f.a->CORVANTIS_DB_TRAN.commitRetaining();

    // The other workstation inserts, not yet committed, while this one copies.
    core::RecordEditor other(*f.b, reference::apmveidsEditorSetup());
    // prepare(0) starts a new record. After post its ISN is known while b's transaction stays
    // open.
    other.prepare(0);
    other.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Cits"));
    other.data().post();
    const int otherKey = other.data().field(QStringLiteral("ISN")).asInt();

    registerMainMenuWindows();
    core::windowRegistry().show(QStringLiteral("Klasifikators"),
                                nullptr,
                                {{QStringLiteral("TableName"), QStringLiteral("N_APMVEIDS")},
                                 {QStringLiteral("SelectedIsn"), source}});
    ASSERT_EQ(Klasifikators->currentIsn(), source);
    int copy = 0;
    // Queued before the click. It runs inside the event loop the click enters, records the key the
    // copy received and presses Atlikt to close the editor.
    QTimer::singleShot(0, Klasifikators, [&] {
        copy = n_apmveidsEdit->editIsn();
        n_apmveidsEdit->findChild<QPushButton *>(QStringLiteral("Atlikt"))->click();
    });
    Klasifikators->findChild<QToolButton *>(QStringLiteral("btKope"))->click();
    // The copy's key differs from the source's and from the key b holds uncommitted.
    EXPECT_NE(copy, 0);
    EXPECT_NE(copy, otherKey);
    EXPECT_NE(copy, source);
    EXPECT_EQ(Klasifikators->currentIsn(), copy);
    EXPECT_EQ(Klasifikators->selectedIsn(), copy);
    // Committed at once: the other workstation sees it.
    EXPECT_EQ(committed(*f.b,
                        fb::SqlTestDoor::of(
                                QStringLiteral("SELECT GNOS || TIPS FROM N_APMVEIDS WHERE ISN=%1")
                                        .arg(copy)))
                      .toString(),
              QStringLiteral("Kase1"));
    // Ends b's pending insert.
    f.b->CORVANTIS_DB_TRAN.commit();
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST(ClassifierServer, DeleteRefusedOnTheOthersLockLeavesNoAuditForALaterSave)
{
    REQUIRE_SERVER();
    ServerFixture f;
    testsupport::RecordingDialogs dialogs;
    fb::Query ins(f.a->CORVANTIS_DB_TRAN,
                  fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (5, 'Grupa')"));
    ins.exec();
    fb::Query bank(f.a->CORVANTIS_DB_TRAN,
                   fb::Sql("INSERT INTO N_BANKA (ISN, GNOS) VALUES (6, 'Banka')"));
    bank.exec();
    f.a->CORVANTIS_DB_TRAN.commitRetaining();

    // The other workstation edits the group and has not saved yet.
    core::RecordEditor other(*f.b, reference::klgrupaEditorSetup());
    // b changes group 5 and posts without committing, so it holds a lock on that row.
    other.prepare(5);
    other.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Grupa B"));
    other.data().post();

    registerMainMenuWindows();
    core::windowRegistry().show(QStringLiteral("Klasifikators"),
                                nullptr,
                                {{QStringLiteral("TableName"), QStringLiteral("N_KLGRUPA")},
                                 {QStringLiteral("SelectedIsn"), 5}});
    // Answers Yes to the delete question; the delete then fails on b's lock.
    dialogs.answerYes();
    Klasifikators->findChild<QToolButton *>(QStringLiteral("Dzest"))->click();
    // The lock failure is shown once, under the related-records prefix, with the server's conflict
    // text appended.
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString prefix
            = QStringLiteral("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \n\n");
    EXPECT_TRUE(dialogs.messages()[0].startsWith(prefix));
    EXPECT_TRUE(dialogs.messages()[0].contains(
            QStringLiteral("update conflicts with concurrent update")))
            << dialogs.messages()[0].toStdString();
    // The refused delete leaves the selection on group 5.
    EXPECT_EQ(Klasifikators->currentIsn(), 5);

    // The next save on this workstation commits no "D".
    core::RecordEditor banks(*f.a, reference::bankaEditorSetup());
    banks.prepare(6);
    // Saving the bank commits a's transaction, which must hold nothing left over from the refused
    // delete.
    banks.save();
    f.b->CORVANTIS_DB_TRAN.commit();
    // No "D" audit record, one "L" for the bank save, and b's change to the group committed.
    EXPECT_EQ(committed(*f.a, fb::Sql("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS='D'"))
                      .toInt(),
              0);
    EXPECT_EQ(committed(*f.a, fb::Sql("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS='L'"))
                      .toInt(),
              1);
    EXPECT_EQ(committed(*f.a, fb::Sql("SELECT GNOS FROM N_KLGRUPA WHERE ISN=5")).toString(),
              QStringLiteral("Grupa B"));
}
