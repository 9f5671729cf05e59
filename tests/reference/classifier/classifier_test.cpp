/*
 * Tests the reference classifier and its record editors on a session database. It covers how the
 * visible agent list becomes a bound SQL condition, which rows each table lists, the order of
 * delete refusals, and when an audit record is written. It also covers what editors save and
 * stamp, how a stale editor is refused and refreshed, and how text outside Windows-1257 is
 * refused. ReferenceFixture adds the default rows to SessionFixture's database and a helper for
 * inserting agents. keysOf runs a BoundSql and collects its ISN column in result order.
 */
#include "core/procs/agentlist.h"
#include "core/procs/defaultrows.h"
#include "core/ui/recordeditor.h"
#include "reference/classifier/classifier.h"
#include "reference/classifier/editorsetups.h"
#include "reference/classifier/n_agentsedit.h"
#include "reference/classifier/n_bankaedit.h"
#include "reference/clients/klientedit.h"
#include "reference/departments/n_nodalaedit.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/typing.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct ReferenceFixture : SessionFixture
{
    ReferenceFixture()
    {
        // Committed so the default rows are visible to other connections from the start of each
        // test.
        core::EnsureDefaultRows(session);
        tran().commitRetaining();
    }
    // Inserts one agent with the given key, surname and first name.
    void agent(int isn, const QString &surname, const QString &name)
    {
        exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (:I, :U, :V)"),
             {{QStringLiteral("I"), isn},
              {QStringLiteral("U"), surname},
              {QStringLiteral("V"), name}});
    }
};

// Runs sql with its bound values in the fixture's transaction and returns the ISN of each row, in
// result order.
QList<int> keysOf(SessionFixture &f, const core::BoundSql &sql)
{
    QList<int> keys;
    fb::Query q(f.tran(), sql.sql);
    q.setParams(sql.values);
    for (const fb::Query &row : q.rows()) {
        keys << row.field(QStringLiteral("ISN")).asInt();
    }
    return keys;
}

// Dereferences the lookup, so name must be a table the classifier knows; an unknown name gives a
// null pointer.
const reference::ClassifierTable &table(const char *name)
{
    return *reference::Classifier::table(QString::fromLatin1(name));
}

} // namespace

TEST(VisibleAgentList, WholeNumbersOnly)
{
    struct Case
    {
        const char *list;
        const char *condition;
        QList<int> keys;
    };
    // An empty or blank list gives no condition, and spaces and a trailing comma are ignored.
    // Items that are not whole numbers are dropped, so "3,7);DROP TABLE N_AGENTS" keeps only 3.
    // When nothing is left, the condition is AND 1=0, which lists no rows.
    const Case cases[] = {
            {"", "", {}},
            {"  ", "", {}},
            {"3,7", " AND N_AGENTS.ISN IN(:REDZAMS1,:REDZAMS2) ", {3, 7}},
            {" 3 , 7 ,", " AND N_AGENTS.ISN IN(:REDZAMS1,:REDZAMS2) ", {3, 7}},
            {"3,7);DROP TABLE N_AGENTS", " AND N_AGENTS.ISN IN(:REDZAMS1) ", {3}},
            {"x", " AND 1=0 ", {}},
            {"1.5, 2x", " AND 1=0 ", {}},
    };
    for (const Case &c : cases) {
        const core::BoundSql b = core::visibleAgentsCondition(
                core::parseVisibleAgentList(QString::fromLatin1(c.list)));
        EXPECT_EQ(b.sql, QString::fromLatin1(c.condition)) << c.list;
        QList<int> keys;
        // Values are named REDZAMS1, REDZAMS2 and so on, in list order.
        for (int i = 1; i <= b.values.size(); ++i)
            keys << b.values.value(QStringLiteral("REDZAMS%1").arg(i)).toInt();
        EXPECT_EQ(keys, c.keys) << c.list;
    }
}

TEST(Classifier, EmployeesFollowTheVisibleListAndNeverThePlaceholder)
{
    ReferenceFixture f;
    // Agents 2 to 8 get surnames Uzv8 down to Uzv2, so a list sorted by surname shows higher keys
    // first.
    for (int i = 2; i <= 8; ++i)
        f.agent(i, QStringLiteral("Uzv%1").arg(10 - i), QStringLiteral("V"));
    reference::Classifier c(f.session);
    const struct
    {
        const char *list;
        QList<int> keys;
    } cases[] = {{"3,7", {7, 3}}, {"", {8, 7, 6, 5, 4, 3, 2}}, {"x", {}}, {"1,3", {3}}};
    for (const auto &k : cases) {
        f.session.VisibleAgentList = QString::fromLatin1(k.list);
        EXPECT_EQ(keysOf(f, c.listSql(table("N_AGENTS"))), k.keys) << k.list;
    }
    // Key 1 is absent from every classifier table's list, whatever the visible list holds.
    for (const reference::ClassifierTable &t : reference::Classifier::tables())
        EXPECT_FALSE(keysOf(f, c.listSql(t)).contains(1)) << t.name.text().toStdString();
    // N_KLIENTS is not a classifier table, and the lookup is case-sensitive.
    EXPECT_EQ(reference::Classifier::table(QStringLiteral("N_KLIENTS")), nullptr);
    EXPECT_EQ(reference::Classifier::table(QStringLiteral("n_banka")), nullptr);
}

TEST(Classifier, DeleteRefusalsInOrderAndTheAuditOnlyForADoneDelete)
{
    ReferenceFixture f;
    testsupport::RecordingDialogs dialogs;
    reference::Classifier c(f.session);
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS) VALUES (5, 'Banka')"));
    // Twelve clients, keys 11 to 22, all on bank 5. Their names use two-digit numbers, so they
    // sort 01 to 12.
    for (int i = 1; i <= 12; ++i)
        f.exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS, ISBANKA) VALUES (:I, :G, 5)"),
               {{QStringLiteral("I"), i + 10},
                {QStringLiteral("G"),
                 QStringLiteral("Klients %1").arg(i, 2, 10, QLatin1Char('0'))}});
    f.exec(fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (2, 'Grupa')"));
    // Client 11 references group 2, while group 3 stays unreferenced.
    f.exec(fb::Sql("UPDATE N_KLIENTS SET ISKLGRUPA=2 WHERE ISN=11"));
    f.exec(fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (3, 'Tukša')"));
    f.tran().commitRetaining();

    // Key 0 is refused with the no-data message before any question.
    EXPECT_FALSE(c.deleteRow(table("N_KLGRUPA"), 0, QString()));
    // Key 1 is refused as a system parameter.
    EXPECT_FALSE(c.deleteRow(table("N_KLGRUPA"), 1, QStringLiteral("Nav noteikts")));
    // mayEdit(1) refuses and shows its own message; mayEdit(2) allows editing and shows none.
    EXPECT_FALSE(reference::Classifier::mayEdit(1));
    EXPECT_TRUE(reference::Classifier::mayEdit(2));
    // The bank refusal lists only the first ten of its twelve clients.
    QString bank = QStringLiteral(
            "Dzēst nevar, šī banka piesaistīta pie sekojošiem klientiem (parāda pirmos 10):\n");
    for (int i = 1; i <= 10; ++i)
        bank += QStringLiteral("Klients %1\n").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_FALSE(c.deleteRow(table("N_BANKA"), 5, QStringLiteral("Banka")));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Nav datu, ko dzēst !!!"),
                           QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!"),
                           QStringLiteral("Tas ir sistēmas parametrs, labot nedrīkst !!!"),
                           bank}));
    // None of these refusals asked a question first.
    EXPECT_TRUE(dialogs.questions().isEmpty());
    dialogs.clear();

    // A referenced group: the question with an empty caption, Yes, the database's refusal.
    dialogs.answerYes();
    // Group 2 passes the classifier's own checks, so the user is asked. After Yes, the database
    // refuses on the client foreign key.
    EXPECT_FALSE(c.deleteRow(table("N_KLGRUPA"), 2, QStringLiteral("Grupa")));
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Vai tiešām vēlaties dzēst Grupa ?"));
    EXPECT_EQ(dialogs.shown()[0].caption, QString());
    const QString refusal = dialogs.shown()[1].text;
    EXPECT_TRUE(refusal.startsWith(
            QStringLiteral("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \n\n")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("FK_N_KLIENTS_KLGRUPA"))) << refusal.toStdString();

    // A bank saved afterwards commits no "D" of the refused delete.
    core::RecordEditor bankEditor(f.session, reference::bankaEditorSetup());
    bankEditor.prepare(5);
    bankEditor.save();
    // Only the bank save's "L" record is written.
    EXPECT_EQ(f.audit(), QStringList{QStringLiteral("L|Banka|N_BANKA|5|NULL")});

    // No leaves the empty group in place. Asking again and answering Yes deletes it and writes the
    // "D" record.
    dialogs.answerNo();
    EXPECT_FALSE(c.deleteRow(table("N_KLGRUPA"), 3, QStringLiteral("Tukša")));
    dialogs.answerYes();
    EXPECT_TRUE(c.deleteRow(table("N_KLGRUPA"), 3, QStringLiteral("Tukša")));
    EXPECT_EQ(f.audit().value(1), QStringLiteral("D|Tukša|N_KLGRUPA|3|NULL"));
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_KLGRUPA WHERE ISN=3")).toInt(), 0);
    // An agent's row name joins surname and first name with one space.
    EXPECT_EQ(reference::Classifier::rowName(table("N_AGENTS"), {}, "Bergs", "Jānis"),
              QStringLiteral("Bergs Jānis"));
}

TEST(ReferenceEditors, SavesAuditTheRightNameAndKeepNulls)
{
    ReferenceFixture f;
    // The generator stands at 20, so the new agent's key is 21.
    f.exec(fb::Sql("SET GENERATOR N_AGENTSGEN TO 20"));
    core::RecordEditor agents(f.session, reference::agentsEditorSetup());
    agents.prepare(0);
    agents.data().setValue(QStringLiteral("UZVARDS"), QStringLiteral("Bergs"));
    agents.data().setValue(QStringLiteral("VARDS"), QStringLiteral("Jānis Aleksandrs Pēteris"));
    agents.data().setValue(QStringLiteral("AMATS"), QStringLiteral("jurists"));
    EXPECT_EQ(agents.save(), 21);
    // The first name, cut to the twenty characters the audit keeps.
    EXPECT_EQ(f.audit(), QStringList{QStringLiteral("J|Jānis Aleksandrs Pēt|N_AGENTS|21|NULL")});

    f.exec(fb::Sql("INSERT INTO N_APMVEIDS (ISN, GNOS, TIPS) VALUES (4, 'Kase', 1)"));
    f.exec(fb::Sql("SET GENERATOR N_APMVEIDSGEN TO 30"));
    f.tran().commitRetaining();
    core::RecordEditor pay(f.session, reference::apmveidsEditorSetup());
    // A negative key asks for a copy of row 4, which gets the next generator value, 31.
    EXPECT_EQ(pay.prepare(-4), 31);
    // Committed before the user closes the editor, so another workstation sees it.
    EXPECT_EQ(f.committed(fb::Sql("SELECT GNOS || '/' || TIPS FROM N_APMVEIDS WHERE ISN=31"))
                      .toString(),
              QStringLiteral("Kase/1"));
    // A new record with only GNOS set: TIPS must be stored as NULL, not given a value.
    pay.prepare(0);
    pay.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Cits"));
    const int isn = pay.save();
    EXPECT_TRUE(f.scalar(fb::Sql("SELECT TIPS FROM N_APMVEIDS WHERE ISN=:I"),
                         {{QStringLiteral("I"), isn}})
                        .isNull());
}

TEST(ReferenceEditors, UserGroupStampsThePreparationMoment)
{
    ReferenceFixture f;
    f.session.CurrentUserIsn = 3;
    core::RecordEditor groups(f.session, reference::usergroupEditorSetup(f.session));
    const QDateTime before = QDateTime::currentDateTime();
    groups.prepare(0);
    // The creation stamp is taken when the record is prepared.
    const QDateTime prepared = groups.data().field(QStringLiteral("IEVDAT_NEW")).asDateTime();
    // The pause makes a save-time stamp differ from the preparation stamp.
    QThread::msleep(30);
    groups.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Juristi"));
    const int isn = groups.save();
    fb::Query q(f.tran(),
                fb::Sql("SELECT ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT FROM "
                        "N_USERGROUP WHERE ISN=:I"));
    q.setParam(QStringLiteral("I"), isn);
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 3);
    EXPECT_EQ(q.field(1).asInt(), 3);
    // Both the creation and edit stamps equal the preparation moment, not the save time, and both
    // users are the current user, 3.
    EXPECT_EQ(q.field(2).asDateTime(), prepared);
    EXPECT_EQ(q.field(3).asDateTime(), prepared);
    // The one-millisecond allowance covers rounding of the stored timestamp.
    EXPECT_GE(prepared, before.addMSecs(-1));
    EXPECT_LT(prepared.msecsTo(QDateTime::currentDateTime()), 20000);
    EXPECT_EQ(f.audit(), QStringList{QStringLiteral("J|Juristi|N_USERGROUP|%1|NULL").arg(isn)});

    // Saved unchanged by another user: the edit stamps are the changes.
    f.session.CurrentUserIsn = 4;
    // The pause makes the new edit stamp differ from the old one.
    QThread::msleep(20);
    groups.prepare(isn);
    groups.save();
    const QString changes = f.audit().value(1);
    EXPECT_TRUE(changes.startsWith(QStringLiteral("L|Juristi|N_USERGROUP|")));
    EXPECT_TRUE(changes.contains(QStringLiteral("IEVDAT_EDIT:"))) << changes.toStdString();
    // The edit user moves from 3 to 4. The creation stamp is unchanged, so it is not listed.
    EXPECT_TRUE(changes.contains(QStringLiteral("ISUSER_EDIT:3->4"))) << changes.toStdString();
    EXPECT_FALSE(changes.contains(QStringLiteral("IEVDAT_NEW"))) << changes.toStdString();
}

TEST(ReferenceEditors, StaleEditorWritesNothingAndShowsTheOtherWorkstationsChange)
{
    ReferenceFixture f;
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS, KODS) VALUES (7, 'Banka', 'B1')"));
    f.tran().commitRetaining();
    // A second session with its own connection to the same database file.
    core::TMainFormDati other;
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();

    core::RecordEditor here(f.session, reference::bankaEditorSetup());
    core::RecordEditor there(other, reference::bankaEditorSetup());
    here.prepare(7);
    there.prepare(7);
    there.data().setValue(QStringLiteral("KODS"), QStringLiteral("B2"));
    // The other session changes KODS and commits it.
    there.save();
    // The audit count before the stale save, to show the refused save adds none.
    const int audits = f.count(QStringLiteral("O_OPERACIJAS"));
    here.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Jaunā banka"));
    try {
        here.save();
        ADD_FAILURE() << "a stale editor saved";
    } catch (const fb::StaleRowError &e) {
        EXPECT_FALSE(e.deleted());
        // fields lists the columns the other save changed (KODS), not the one this editor changed
        // (GNOS).
        EXPECT_TRUE(e.fields().contains(QStringLiteral("KODS")));
        EXPECT_FALSE(e.fields().contains(QStringLiteral("GNOS")));
        EXPECT_EQ(f.committed(fb::Sql("SELECT GNOS || '/' || KODS FROM N_BANKA WHERE ISN=7"))
                          .toString(),
                  QStringLiteral("Banka/B2"));
        // Nothing of the refused save stays: no audit record either.
        EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), audits);
        // prepareAfresh reloads the row and keeps this editor's change; it returns true because
        // the row still exists.
        ASSERT_TRUE(here.prepareAfresh(e));
    }
    EXPECT_EQ(here.data().field(QStringLiteral("KODS")).asString(), QStringLiteral("B2"));
    EXPECT_EQ(here.data().field(QStringLiteral("GNOS")).asString(), QStringLiteral("Jaunā banka"));
    here.save();
    EXPECT_EQ(
            f.committed(fb::Sql("SELECT GNOS || '/' || KODS FROM N_BANKA WHERE ISN=7")).toString(),
            QStringLiteral("Jaunā banka/B2"));

    // Deleted meanwhile: the save says so instead of writing to no row.
    here.prepare(7);
    // The row is deleted and committed on another connection after this editor prepared it.
    f.commitElsewhere(fb::Sql("DELETE FROM N_BANKA WHERE ISN=7"));
    here.data().setValue(QStringLiteral("KODS"), QStringLiteral("B3"));
    try {
        here.save();
        ADD_FAILURE() << "a deleted record was saved";
    } catch (const fb::StaleRowError &e) {
        EXPECT_TRUE(e.deleted());
        // With the row gone, prepareAfresh returns false.
        EXPECT_FALSE(here.prepareAfresh(e));
    }
}

// Every editor over the kit refuses typed text the database's code page cannot hold, naming the
// box as its label shows it and the characters; nothing is saved and the editor stays open.
TEST(ReferenceEditors, TextTheDatabaseCannotHoldIsRefusedNamingTheBox)
{
    // Each case gives the table, a factory for its editor window, the object name of the text box
    // and the typed text. It also gives the label caption and the characters expected in the
    // message: each character the code page lacks appears once, in order of first appearance,
    // separated by spaces.
    const struct
    {
        const char *table;
        std::function<core::EditorWindow *(core::TMainFormDati &)> make;
        const char *box;
        QString typed;
        QString caption;
        QString chars;
    } cases[] = {
            {"N_KLIENTS",
             [](auto &s) { return new Tn_klientEdit(s, nullptr); },
             "GNOS",
             QStringLiteral("ООО Ромашка"),
             QStringLiteral("Nosaukums"),
             QStringLiteral("О Р о м а ш к")},
            {"N_AGENTS",
             [](auto &s) { return new Tn_agentsEdit(s, nullptr); },
             "UZVARDS",
             QStringLiteral("Петров"),
             QStringLiteral("Uzvārds"),
             QStringLiteral("П е т р о в")},
            {"N_BANKA",
             [](auto &s) { return new Tn_bankaEdit(s, nullptr); },
             "GNOS",
             QStringLiteral("Τράπεζα"),
             QStringLiteral("Nosaukums"),
             QStringLiteral("Τ ρ ά π ε ζ α")},
            {"N_NODALA",
             [](auto &s) { return new Tn_nodalaEdit(s, nullptr); },
             "GNOS",
             QStringLiteral("Nodaļa №1"),
             QStringLiteral("Nosaukums"),
             QStringLiteral("№")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // A fresh database and dialog recorder for each case.
        ReferenceFixture f;
        testsupport::RecordingDialogs dialogs;
        const int before = f.count(QString::fromLatin1(c.table));
        std::unique_ptr<core::EditorWindow> w(c.make(f.session));
        // Key 0 opens the editor on a new record.
        w->setEditIsn(0);
        w->show();
        auto *box = w->findChild<QLineEdit *>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        testsupport::typeText(box, c.typed);
        // The save is refused with exactly one message naming the caption and the characters.
        EXPECT_FALSE(w->saveRecord());
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("Laukā \"%1\" ir rakstzīmes, kuru nav Baltijas kodu "
                                             "tabulā (Windows-1257): %2 !!!")
                                      .arg(c.caption, c.chars)});
        // The editor stays open, the box keeps the typed text, and the table has no new row.
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(box->text(), c.typed);
        EXPECT_EQ(f.count(QString::fromLatin1(c.table)), before);
    }
}
