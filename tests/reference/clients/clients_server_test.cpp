// Two workstations on one database through the Firebird server.
#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "reference/clients/klientedit.h"
#include "reference/clients/ligumsedit.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/serverworkstation.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each workstation connects to the given database file with the same fixed login and rights
// strings, so two of them act as two users of one database.
struct Workstation : testsupport::ServerWorkstation
{
    explicit Workstation(const QString &path)
        : ServerWorkstation(path, QStringLiteral("ANNA"), QStringLiteral("02_TTTT"))
    {}
    // The window takes this workstation's session; the global follows for the shell's helpers.
    template<typename W>
    std::unique_ptr<W> make()
    {
        core::MainFormDati = &session;
        return std::make_unique<W>(session, nullptr);
    }
};

struct TwoWorkstations
{
    // Workstation a seeds the default rows and one client with its agent, bank and group flags
    // set, then commits retaining, so b's transaction can see that row.
    TwoWorkstations()
    {
        core::MainFormDati = &a.session;
        a.session.CORVANTIS_DB_TRAN.startIfNeeded();
        core::EnsureDefaultRows(a.session);
        fb::Query q(a.session.CORVANTIS_DB_TRAN,
                    fb::Sql("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) "
                            "VALUES ('Kopējais', 1, 1, 1) RETURNING ISN"));
        q.exec();
        client = q.field(0).asInt();
        a.session.CORVANTIS_DB_TRAN.commitRetaining();
    }
    // Clears the global so that no later test reaches a session destroyed along with this object.
    ~TwoWorkstations() { core::MainFormDati = nullptr; }

    // Members are built in declaration order, so the database file exists before a and b open it,
    // and it is destroyed only after both are gone.
    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    Workstation a{file.path()};
    Workstation b{file.path()};
    testsupport::RecordingDialogs dialogs;
    // ISN returned by the constructor's insert; stays 0 only if construction fails.
    int client = 0;
};

// Hiding first turns the following show into a real hidden-to-visible change, even when the window
// is already open on another record.
void open(core::EditorWindow &w, int editIsn)
{
    w.hide();
    w.setEditIsn(editIsn);
    w.show();
}

} // namespace

// While b holds an uncommitted update of the same client, a's save fails but keeps the card open
// in Edit state. After b commits, the save is refused once more and shows b's phone. The third
// save then writes both values and leaves one audit row.
TEST(ClientsServer, SaveAgainstAnUncommittedChangeFailsAndWorksOnceItCommits)
{
    REQUIRE_SERVER();
    TwoWorkstations t;
    auto editor = t.a.make<Tn_klientEdit>();
    open(*editor, t.client);
    editor->findChild<QLineEdit *>(QStringLiteral("GNOS"))->setText(QStringLiteral("No A"));

    // b's update stays uncommitted, so its hold on the client row lasts through a's first save.
    t.b.session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query other(t.b.session.CORVANTIS_DB_TRAN,
                    fb::Sql("UPDATE N_KLIENTS SET TELEFONS='123' WHERE ISN=:I"));
    other.exec({{QStringLiteral("I"), t.client}});

    EXPECT_FALSE(editor->saveRecord());
    ASSERT_EQ(t.dialogs.messages().size(), 1);
    const QString shown = t.dialogs.messages()[0];
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Korekti saglabāt neizdevās !!!")))
            << shown.toStdString();
    // Either conflict text passes, because the test only needs the server's refusal to reach the
    // message.
    EXPECT_TRUE(shown.contains(QStringLiteral("lock conflict"), Qt::CaseInsensitive)
                || shown.contains(QStringLiteral("update conflict"), Qt::CaseInsensitive))
            << shown.toStdString();
    EXPECT_TRUE(editor->isVisible());
    // The data set stays in Edit, so the name typed here survives the failed save.
    EXPECT_EQ(editor->editor().data().state(), fb::DataSet::State::Edit);

    t.b.session.CORVANTIS_DB_TRAN.commit();
    // Committed now, the other phone is not written over: the card says so and shows it, with
    // the name typed here; the next save keeps both.
    EXPECT_FALSE(editor->saveRecord());
    ASSERT_EQ(t.dialogs.messages().size(), 2);
    EXPECT_TRUE(t.dialogs.messages()[1].contains(QStringLiteral("cita darbstacija")));
    EXPECT_EQ(editor->findChild<QLineEdit *>(QStringLiteral("TELEFONS"))->text(),
              QStringLiteral("123"));
    EXPECT_TRUE(editor->saveRecord());
    // The commit above ended b's transaction, so b starts a new one before reading.
    t.b.session.CORVANTIS_DB_TRAN.startIfNeeded();
    EXPECT_EQ(t.b.scalar(fb::Sql("SELECT GNOS || '/' || TELEFONS FROM N_KLIENTS WHERE ISN=")
                         + QString::number(t.client))
                      .toString(),
              QStringLiteral("No A/123"));
    // Three saves ran, but only the successful one left a committed 'L' audit row.
    EXPECT_EQ(t.b.scalar(fb::Sql("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS='L' AND "
                                 "BAZE='N_KLIENTS'"))
                      .toInt(),
              1);
}

// Two new-contract cards for the same client propose the same non-empty number. The first save
// wins, and the second is refused with the duplicate-number message while its card stays open.
TEST(ClientsServer, BothProposeOneContractNumberAndTheSecondSaveIsRefused)
{
    REQUIRE_SERVER();
    TwoWorkstations t;
    auto first = t.a.make<Tn_ligumsEdit>();
    auto second = t.b.make<Tn_ligumsEdit>();
    // ClientIsn is set before opening with edit ISN 0, which opens a new contract rather than an
    // existing one.
    first->ClientIsn = t.client;
    second->ClientIsn = t.client;
    open(*first, 0);
    open(*second, 0);
    QLineEdit *number1 = first->findChild<QLineEdit *>(QStringLiteral("NUMURS"));
    QLineEdit *number2 = second->findChild<QLineEdit *>(QStringLiteral("NUMURS"));
    EXPECT_EQ(number1->text(), number2->text());
    EXPECT_FALSE(number1->text().isEmpty());

    first->findChild<QLineEdit *>(QStringLiteral("GNOS"))->setText(QStringLiteral("Pirmais"));
    second->findChild<QLineEdit *>(QStringLiteral("GNOS"))->setText(QStringLiteral("Otrais"));
    EXPECT_TRUE(first->saveRecord());
    EXPECT_FALSE(second->saveRecord());
    EXPECT_EQ(t.dialogs.messages(),
              QStringList{QStringLiteral("Līguma numurs nedrīkst atkārtoties !!!")});
    EXPECT_TRUE(second->isVisible());
    // One contract row was added by the successful save; the refused save left none.
    EXPECT_EQ(t.b.scalar(fb::Sql("SELECT COUNT(*) FROM N_LIGUMS WHERE ISN > 1")).toInt(), 1);
}
