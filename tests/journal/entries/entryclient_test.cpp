/*
 * Drives both journal windows, the classic one and the new look, through their shared
 * JournalController to check that an entry is stored under the client the user chose.
 * EntryClientFixture extends JournalFixture with rights, a default service, two namesake clients
 * and a name holding brackets, each with its own contract and case. It also registers the client
 * list window that the picker opens and removes it again on destruction. Each test opens a window,
 * triggers the controller's actions, fills the panel with simulated keys, then reads the stored
 * row through stored() and compares it with expected(). The dialog texts the fixture collects must
 * stay empty for accepted saves, and they are cleared between windows.
 */
#include "core/procs/lookups.h"
#include "core/session/rights.h"
#include "core/ui/singleinstance.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsedit.h"
#include "journal/entries/zurnalsnewedit.h"
#include "reference/clients/klientssaraksts.h"
#include "tests/journal/entries/journalfixture.h"
#include "tests/support/lockeddayedits.h"
#include "tests/support/officerows.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// How a test picks the client: by typing in the box or by choosing in the client list window.
enum class How { Box, Picker };

// Keys of one client and of the contract and case that addWork made for it.
struct Work
{
    int client = 0, contract = 0, caseKey = 0;
};

// The journal windows over clients that share a name or hold " (" in theirs; each client has a
// contract and a case of its own, the service is the default one.
struct EntryClientFixture : JournalFixture
{
    // With plainAlfa false, the client named exactly "SIA Alfa" is not added. A case can then show
    // whether a client whose name is the start of "SIA Alfa (Rīga)" changes the outcome.
    EntryClientFixture(bool plainAlfa = true)
    {
        session.CurrentUserRights = QStringLiteral("02_TTTT,08_TTTT,09_TTTT");
        session.CurrentAgentIsn = agent;
        // Marks the fixture's service as the default, so a new entry starts with it without the
        // test choosing one.
        exec(fb::SqlTestDoor::of(
                QStringLiteral("UPDATE N_PRECE SET DEF_PRECE='T' WHERE ISN=%1").arg(service)));
        janis1 = addWork(QStringLiteral("Jānis Bērziņš"), QStringLiteral("40003001"));
        janis2 = addWork(QStringLiteral("Jānis Bērziņš"), QStringLiteral("40003002"));
        alfaRiga = addWork(QStringLiteral("SIA Alfa (Rīga)"), QStringLiteral("40003003"));
        if (plainAlfa)
            addWork(QStringLiteral("SIA Alfa"), QStringLiteral("40003004"));
        // Commits all clients, contracts and cases at once, keeping the transaction open for later
        // inserts.
        tran().commitRetaining();
        // The picker button reaches the client list through this registration. The destructor
        // clears it before deleting the window, so the registry is not left pointing at a deleted
        // object.
        core::registerSingleInstance<Tn_klientsSaraksts>(
                core::windows::n_klientsSaraksts,
                n_klientsSaraksts,
                QString::fromLatin1(core::rights::Klienti));
    }
    ~EntryClientFixture()
    {
        core::windowRegistry().registerWindow(core::windows::n_klientsSaraksts, {});
        delete n_klientsSaraksts;
    }

    // Adds a client with language LV and the given registration number, then a contract dated
    // 2024-01-01 numbered by that registration number, then a case named after the client for the
    // fixture's agent. Nothing is committed here; the constructor commits once after all calls.
    Work addWork(const QString &name, const QString &regNr)
    {
        Work w;
        w.client = testsupport::addClient(
                tran(), {.name = name, .language = QStringLiteral("LV"), .regNr = regNr});
        w.contract = insert(fb::Sql("INSERT INTO N_LIGUMS (ISKLIENTS, DATUMS, GNOS, NUMURS) "
                                    "VALUES (:K, '2024-01-01', 'L', :N) RETURNING ISN"),
                            {{"K", w.client}, {"N", regNr}});
        w.caseKey = insert(fb::Sql("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) VALUES "
                                   "(:K, :A, :N) RETURNING ISN"),
                           {{"K", w.client}, {"A", agent}, {"N", name}});
        return w;
    }

    // Stores a 1.5-hour entry for the work on the given day and commits it, so a window opened
    // afterwards can load it.
    int addWorkEntry(const Work &w, const QDate &day)
    {
        const int isn = testsupport::addEntry(tran(),
                                              {.client = w.client,
                                               .caseKey = w.caseKey,
                                               .contract = w.contract,
                                               .agent = agent,
                                               .service = service,
                                               .day = day,
                                               .text = QStringLiteral("Darbs"),
                                               .hours = 1.5,
                                               .price = 80,
                                               .vat = 21,
                                               .discount = 0});
        tran().commitRetaining();
        return isn;
    }

    // The entry's client, contract, case and day as stored.
    QString stored(int isn)
    {
        // Joining the columns with '|' lets one string comparison check all four, with the day in
        // the form the database prints a timestamp.
        return committed(fb::SqlTestDoor::of(
                                 QStringLiteral("SELECT ISKLIENTS || '|' || ISLIGUMS || '|' || "
                                                "ISLIETA || '|' || DATUMS FROM O_ZURNALS WHERE "
                                                "ISN=%1")
                                         .arg(isn)))
                .toString();
    }
    // Builds the same form as stored(). For client 12, contract 3, case 7 and day "2024-05-03" it
    // gives "12|3|7|2024-05-03 00:00:00.0000", so a stored day must carry no time of day.
    static QString expected(const Work &w, const QString &day)
    {
        return QStringLiteral("%1|%2|%3|%4 00:00:00.0000")
                .arg(w.client)
                .arg(w.contract)
                .arg(w.caseKey)
                .arg(day);
    }
    // The newest key is taken as the entry just saved, which holds while each save adds exactly
    // one entry.
    int lastEntry() { return committed(fb::Sql("SELECT MAX(ISN) FROM O_ZURNALS")).toInt(); }

    // Filled by the constructor. The tests reach them through member pointers.
    Work janis1, janis2, alfaRiga;
};

// Both journal windows run on one controller; each is worked through its own.
std::unique_ptr<QWidget> openWindow(int kind, core::TMainFormDati &session)
{
    // Kind 0 makes the classic window and any other value the new look. The window has no parent,
    // so the unique_ptr alone owns and deletes it.
    std::unique_ptr<QWidget> w;
    if (kind == 0)
        w = std::make_unique<To_zurnalsEdit>(session, nullptr);
    else
        w = std::make_unique<To_zurnalsNewEdit>(session, nullptr);
    w->show();
    return w;
}

JournalController &controllerOf(QWidget *w)
{
    auto *c = w->findChild<JournalController *>();
    EXPECT_NE(c, nullptr);
    return *c;
}

// Types `typed` into the client box and goes down its list to the item of `client`.
void chooseInBox(JournalController &c, const QString &typed, const QString &itemText)
{
    // Selecting all first makes the typed text replace whatever the box shows.
    QComboBox *box = c.panel()->client();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), typed);
    // The item is looked up in the list as it stands after typing. Down is then pressed index + 1
    // times, for example three times for the item at index 2. A missing item ends only this
    // helper, through ASSERT.
    const int index = box->findText(itemText);
    ASSERT_GE(index, 0) << itemText.toStdString();
    for (int i = 0; i <= index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// The client list opened by "Klients", the client found and picked with Enter.
void chooseWithPicker(JournalController &c, int client)
{
    // Queued before the click, so it runs from the event loop once the list has been opened. Enter
    // on the grid takes the client that locateIsn moved to.
    QTimer::singleShot(0, [client] {
        n_klientsSaraksts->locateIsn(client);
        QTest::keyClick(n_klientsSaraksts->grid(), Qt::Key_Return);
    });
    c.panel()->pickClientButton()->click();
}

void typeDescription(JournalController &c, const QString &text)
{
    QTest::keyClicks(c.panel()->text(), text);
}

} // namespace

// A new entry is stored under the client chosen, by the box or the picker: the second of two
// namesakes, a client whose name holds " (" whether or not a client holds the name before it.
TEST(EntryClient, ANewEntryIsStoredUnderTheClientChosenInBothWindows)
{
    // Each row names the Work to expect through a member pointer, because a fresh fixture is built
    // for each row.
    const struct
    {
        const char *what;
        How how;
        bool plainAlfa;
        QString typed;
        QString item;
        Work EntryClientFixture::*client;
    } cases[] = {
            {"second namesake in the box",
             How::Box,
             true,
             "nis b",
             "Jānis Bērziņš (LV), reģ. nr. 40003002",
             &EntryClientFixture::janis2},
            {"second namesake picked", How::Picker, true, {}, {}, &EntryClientFixture::janis2},
            {"a name with brackets alone",
             How::Box,
             false,
             "alfa",
             "SIA Alfa (Rīga) (LV)",
             &EntryClientFixture::alfaRiga},
            {"a name with brackets beside the name before them",
             How::Box,
             true,
             "alfa (",
             "SIA Alfa (Rīga) (LV)",
             &EntryClientFixture::alfaRiga},
            {"a name with brackets picked",
             How::Picker,
             true,
             {},
             {},
             &EntryClientFixture::alfaRiga},
    };
    for (const auto &c : cases) {
        // Built per row, since plainAlfa changes which clients exist.
        EntryClientFixture f(c.plainAlfa);
        const Work &chosen = f.*c.client;
        // Both windows run against the same fixture, so each save adds one more entry and
        // lastEntry() finds it.
        for (int kind : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (kind == 0 ? " (classic)" : " (new look)"));
            auto w = openWindow(kind, f.session);
            JournalController &j = controllerOf(w.get());
            j.actNew->trigger();
            if (c.how == How::Box)
                chooseInBox(j, c.typed, c.item);
            else
                chooseWithPicker(j, chosen.client);
            typeDescription(j, QStringLiteral("Sarakste ar tiesu"));
            j.actSave->trigger();
            EXPECT_EQ(f.dialogs.texts(), QStringList());
            const int isn = f.lastEntry();
            // A new entry is dated today, so the expected day is read from the clock after the
            // save.
            EXPECT_EQ(f.stored(isn),
                      EntryClientFixture::expected(chosen,
                                                   QDate::currentDate().toString("yyyy-MM-dd")));
            const QString name = core::LookupText(
                    f.session, QStringLiteral("N_KLIENTS"), chosen.client, QStringLiteral("GNOS"));
            // The audit record's first two '|' fields must be "J" and the chosen client's name as
            // looked up.
            EXPECT_EQ(f.audit().last().section('|', 0, 1), QStringLiteral("J|") + name);
            // Cleared so the next window's check sees only its own dialogs.
            f.dialogs.clear();
        }
    }
}

// An edit of the description alone leaves the entry with its client, contract and case: the
// box shows the second namesake told apart, the bracketed name whole.
TEST(EntryClient, EditingOnlyTheDescriptionKeepsTheClientInBothWindows)
{
    EntryClientFixture f;
    // One fixture serves both clients. Each client gets one entry on 3 May 2024, which both
    // windows then edit in turn.
    for (Work EntryClientFixture::*client :
         {&EntryClientFixture::janis2, &EntryClientFixture::alfaRiga}) {
        const Work &w = f.*client;
        const int isn = f.addWorkEntry(w, QDate(2024, 5, 3));
        for (int kind : {0, 1}) {
            SCOPED_TRACE(kind == 0 ? "classic" : "new look");
            auto window = openWindow(kind, f.session);
            JournalController &j = controllerOf(window.get());
            // Loads the journal positioned on the entry, so actEdit edits that entry.
            j.RefreshJournal(isn, false);
            ASSERT_EQ(j.currentIsn(), isn);
            j.actEdit->trigger();
            // The namesake is shown in its told-apart form, while the bracketed name is shown
            // bare, without the language suffix its list item has.
            EXPECT_EQ(j.panel()->client()->currentText(),
                      client == &EntryClientFixture::janis2
                              ? QStringLiteral("Jānis Bērziņš (LV), reģ. nr. 40003002")
                              : QStringLiteral("SIA Alfa (Rīga)"));
            // The text is appended to the description. Client, contract, case and day must come
            // back unchanged.
            typeDescription(j, QStringLiteral(" un sarakste"));
            j.actSave->trigger();
            EXPECT_EQ(f.dialogs.texts(), QStringList());
            EXPECT_EQ(f.stored(isn), EntryClientFixture::expected(w, "2024-05-03"));
            f.dialogs.clear();
        }
    }
}

// An entry of a locked day is neither changed nor moved out of it; one of an open day may move
// to another open day but not into a locked one.
TEST(LockedDay, AnEntryOfALockedDayIsNeitherChangedNorMoved)
{
    struct Case
    {
        QString what;
        QDate day;
        testsupport::LockedDayEdit edit;
    };
    QList<Case> cases;
    // Each edit from lockedDayEdits starts from an entry on the locked day, 2 February 2024. The
    // two rows added after them start from 6 February, an open day. Their fields hold the day to
    // type, whether another box changes, and the message expected.
    for (const auto &edit : testsupport::lockedDayEdits({2024, 2, 2}, "05022024"))
        cases.append({edit.what, {2024, 2, 2}, edit});
    cases.append({"moved in",
                  {2024, 2, 6},
                  {"", "02022024", false, "Datums ir bloķēts, labošanu izdarīt nedrīkst !!!"}});
    cases.append({"moved between open days", {2024, 2, 6}, {"", "05022024", true, {}}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        EntryClientFixture f;
        // The entry is there before its day is locked.
        const int isn = f.addWorkEntry(f.janis2, c.day);
        // Locks 2 February only after the entry is stored, so the entry sits on a day that is now
        // locked.
        f.exec("INSERT INTO O_DIENAS (ISN, DATUMS, FLAG) VALUES (1, '2024-02-02', 'T')");
        // Kept so that a refused save can be shown to leave the row exactly as it was.
        const QString before = f.stored(isn);
        auto window = openWindow(0, f.session);
        JournalController &j = controllerOf(window.get());
        j.RefreshJournal(isn, false);
        j.actEdit->trigger();
        // An empty newDay leaves the date as it was loaded.
        if (!c.edit.newDay.isEmpty())
            testsupport::typeDate(j.panel()->date(), c.edit.newDay);
        if (c.edit.otherChange) {
            // The other change replaces the invoiced duration with 2:00.
            j.panel()->invoicedDuration()->selectAll();
            QTest::keyClicks(j.panel()->invoicedDuration(), "2:00");
        }
        j.actSave->trigger();
        if (c.edit.message.isEmpty()) {
            EXPECT_EQ(f.dialogs.texts(), QStringList());
            // Every accepted edit ends on 5 February, the open day the edits move to.
            EXPECT_EQ(f.stored(isn), EntryClientFixture::expected(f.janis2, "2024-02-05"));
        } else {
            EXPECT_EQ(f.dialogs.messages(), QStringList{c.edit.message});
            EXPECT_EQ(f.stored(isn), before);
            // A refused save leaves the window in edit mode.
            EXPECT_TRUE(j.editing());
        }
    }
}
