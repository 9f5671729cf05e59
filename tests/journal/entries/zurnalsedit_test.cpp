/*
 * Tests the classic journal window, To_zurnalsEdit, and where noted its new-look counterpart,
 * against a fixture database: list columns, filters and saved order, pricing and saving entries,
 * refusing bad input, document links, leaving an edit, changes made by other connections, and
 * invoicing runs. JournalFixture supplies the session, client, service and agent keys and helpers
 * that insert rows and read committed values. Its dialog recorder stands in for every message box:
 * it keeps each message and question shown and gives preset Yes or No answers. The window's
 * current rows live in the dataset o_zurnalsDati->O_ZURNALS, so tests read recNo and field values
 * there to find rows and check what the window has put into its record.
 */
#include "core/procs/defaultrows.h"
#include "journal/documents/doclinksbox.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/journalrules.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsedit.h"
#include "journal/entries/zurnalsfiltrs.h"
#include "journal/entries/zurnalsnewedit.h"
#include "platform/fb/datasetmodel.h"
#include "platform/opener.h"
#include "platform/registry.h"
#include "tests/journal/entries/journalfixture.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/desktopstandin.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/tempregistry.h"
#include "tests/support/typing.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Two entries are listed, one plain and one tied to an invoice line, and calculated columns are
// checked on each; which row comes first is not assumed.
TEST(JournalList, ListsEntriesWithCalculatedColumnsAndInvoiceNumber)
{
    const testsupport::DefaultLocale english(QLocale::c());
    JournalFixture f;
    // The 150-character description checks that the list's text column is cut to 100 characters.
    const int plain = f.addEntry("14.03.2023", QString(150, QChar('x')));
    const int billed = f.addEntry("15.03.2023", "Rēķinā", "T");
    // An invoice header numbered R-57 for the fixture client, with one line for the fixture
    // service; the billed entry is then pointed at that line.
    const int hd = f.insert(fb::SqlTestDoor::of(
            QStringLiteral("INSERT INTO O_PAVOUT_HD (ISKLIENTS, DATUMS, NUMURS) "
                           "VALUES (%1, '2023-03-14', 'R-57') RETURNING ISN")
                    .arg(f.client)));
    const int dt = f.insert(fb::SqlTestDoor::of(
            QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE) VALUES "
                           "(%1, %2) RETURNING ISN")
                    .arg(hd)
                    .arg(f.service)));
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE O_ZURNALS SET ISPAVOUTDT=%1 WHERE ISN=%2").arg(dt).arg(billed)));
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(0, false);
    // Only two entries exist, so the row that is not r is 1 - r, whichever order the list uses.
    ASSERT_EQ(w.grid()->model()->rowCount(), 2);
    ASSERT_TRUE(o_zurnalsDati->O_ZURNALS.locate("ISN", plain));
    const int r = o_zurnalsDati->O_ZURNALS.recNo();
    EXPECT_EQ(f.cell(w, r, "shTxtRekina").size(), 100);
    EXPECT_EQ(f.cell(w, r, "shIlgums"), "1:30");
    EXPECT_EQ(f.cell(w, r, "DATUMS"), "14.03.2023");
    EXPECT_EQ(f.cell(w, r, "Fio"), "Ozols Pēteris");
    // The fixture service costs 80.00 at 21 % VAT: 80 × 1.5 hours = 120.00, and 120 × 1.21 =
    // 145.20.
    EXPECT_EQ(f.cell(w, r, "ShSumma"), "145.20");
    EXPECT_EQ(f.cell(w, r, "RekinaNr"), "");
    // The invoice number column joins the header's number and date, here R-57 and 14.03.2023; the
    // plain entry has no invoice line and shows nothing.
    EXPECT_EQ(f.cell(w, 1 - r, "RekinaNr"), "R-57-14.03.2023");
    EXPECT_TRUE(o_zurnalsDati->invoiced(1 - r));

    // A user who may not see prices: " - " for services, no invoice numbers.
    f.session.CurrentUserRights = QStringLiteral("08_TTTT,17_TTTT");
    // A second window is built after the rights change, and RefreshJournal(billed, ...) puts the
    // dataset on the billed entry, so recNo gives that entry's row.
    To_zurnalsEdit hidden(f.session, nullptr);
    hidden.RefreshJournal(billed, false);
    const int hr = o_zurnalsDati->O_ZURNALS.recNo();
    EXPECT_EQ(f.cell(hidden, hr, "ShCena"), " - ");
    EXPECT_EQ(f.cell(hidden, hr, "RekinaNr"), "");
}

// On a Latvian machine the journal's list and its entry panel show amounts and counted
// quantities with a decimal comma, as the catalogue's boxes do.
TEST(ScreenNumbers, JournalListAndPanelShowTheLatvianDecimalComma)
{
    const testsupport::DefaultLocale latvian(QLocale(QLocale::Latvian, QLocale::Latvia));
    JournalFixture f;
    const int timed = f.addEntry("14.03.2023", "Konsultācija");
    const int counted = f.addEntry("15.03.2023", "Kopijas");
    // A service sold by the piece; the second entry is moved onto it so one row is timed and one
    // counted.
    const int copies = f.addService(f.group, QStringLiteral("Kopijas"), 21, 0.5);
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_PRECE SET DAUDZUMS_GABALI='T' WHERE ISN=%1").arg(copies)));
    f.exec(fb::SqlTestDoor::of(QStringLiteral("UPDATE O_ZURNALS SET ISPRECE=%1 WHERE ISN=%2")
                                       .arg(copies)
                                       .arg(counted)));
    f.tran().commitRetaining();
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(timed, false);
    const int r = o_zurnalsDati->O_ZURNALS.recNo();
    EXPECT_EQ(f.cell(w, r, "shIlgums"), "1:30");
    EXPECT_EQ(f.cell(w, r, "ShCena"), "80,00");
    EXPECT_EQ(f.cell(w, r, "ShSumma"), "145,20");
    EXPECT_EQ(w.findChild<QLineEdit *>("CENA")->text(), "80,00");
    EXPECT_EQ(w.findChild<QLineEdit *>("shSumma")->text(), "145,20");
    // The counted entry keeps the duration 1:30 the fixture gave it, which a counted service shows
    // as the quantity 1,50 rather than as hours and minutes.
    EXPECT_EQ(f.cell(w, 1 - r, "shIlgums"), "1,50");
}

TEST(JournalList, DescriptionFilterIsBoundAndFindsCapitals)
{
    JournalFixture f;
    f.addEntry("01.02.2024", "Sarakste ar O'BRIEN");
    f.addEntry("02.02.2024", "Cits darbs");
    To_zurnalsEdit w(f.session, nullptr);
    // The filter text holds an apostrophe and is lower case; the match on "O'BRIEN" shows it is
    // matched without regard to case, and an empty message list shows no query error was reported.
    w.filtrs()->findChild<QLineEdit *>("edDarbaApraksts")->setText("o'brien");
    w.RefreshJournal(0, false);
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
}

TEST(JournalList, SavedOrderKeptAndForeignOrderIgnored)
{
    JournalFixture f;
    f.addEntry("01.02.2024", "a");
    {
        To_zurnalsEdit w(f.session, nullptr);
        // Sorting twice on the same column turns the order to descending, surname first and then
        // first name.
        w.sortBy("Fio");
        w.sortBy("Fio");
        EXPECT_EQ(w.orderText(), "N_AGENTS.UZVARDS DESC, N_AGENTS.VARDS DESC");
    }
    {
        To_zurnalsEdit w(f.session, nullptr);
        // A new window starts with the order the previous one left in the registry.
        EXPECT_EQ(w.orderText(), "N_AGENTS.UZVARDS DESC, N_AGENTS.VARDS DESC");
    }
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit", false));
    // The saved order under the window's registry key is replaced with text that is not one of the
    // window's own orders; the next window drops it and still lists the entry.
    reg.writeString("Kartiba", "(SELECT 1 FROM RDB$DATABASE)");
    reg.closeKey();
    To_zurnalsEdit w(f.session, nullptr);
    EXPECT_EQ(w.orderText(), "");
    w.RefreshJournal(0, false);
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);
}

TEST(JournalList, SavedEntryOutsideThePeriodMovesIt)
{
    JournalFixture f;
    const int isn = f.addEntry("05.05.2024", "a");
    To_zurnalsEdit w(f.session, nullptr);
    w.filtrs()->setPeriod({2024, 1, 1}, {2024, 1, 31});
    // With the second argument true, an entry dated outside the filter's January period makes the
    // window tell the user, move the period's start to the entry's day and select the entry.
    w.RefreshJournal(isn, true);
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{"Esošais filtrs tiek pārlikts uz darbības datumu !!!"});
    EXPECT_EQ(w.filtrs()->filter().from, QDate(2024, 5, 5));
    EXPECT_EQ(w.currentIsn(), isn);
}

TEST(JournalList, DeleteRefusalsAndAudit)
{
    JournalFixture f;
    // The third argument marks the entry as invoiced, which is what makes its delete refused.
    const int billed = f.addEntry("01.02.2024", "a", "T");
    const int plain = f.addEntry("02.02.2024", "b");
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(billed, false);
    w.deleteEntry();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{"Šim ierakstam ir izveidots rēķins, dzēst nedrīkst !!!"});
    f.dialogs.clear();
    w.RefreshJournal(plain, false);
    // The delete asks for confirmation first; the recorder answers Yes.
    f.dialogs.answerYes();
    w.deleteEntry();
    EXPECT_EQ(f.count("O_ZURNALS"), 1);
    EXPECT_EQ(f.audit().size(), 1);
    // One audit record is written for the delete, starting with a kind letter, the client's name
    // and the table.
    EXPECT_TRUE(f.audit().first().startsWith("D|O'BRIEN SIA|O_ZURNALS"));
    // Read through the committed view, so the delete was committed and not merely posted.
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_ZURNALS").toInt(), 1);
}

} // namespace

namespace {

TEST(JournalEntry, AddedPricedSavedEditedKeepsInvoicing)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    JournalFixture f;
    f.session.CurrentAgentIsn = f.agent;
    // A special price of 70 with no dates for the fixture client and service, so it applies on any
    // day and replaces the service's 80.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("INSERT INTO O_SPECCENAS (ISPRECE, ISKLIENTS, CENA, ATLAIDE, FLAG) "
                           "VALUES (%1, %2, 70, 0, 1)")
                    .arg(f.service)
                    .arg(f.client)));
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(0, false);
    w.newEntry();
    f.chooseClientAndService(w);
    // Applies the special price to the entry before its duration is set.
    w.ApplyServicePrice();
    auto *duration = w.findChild<QComboBox *>("cmbIlgums");
    duration->setEditText("1:30");
    Q_EMIT duration->lineEdit()->editingFinished();
    EXPECT_EQ(w.findChild<QLineEdit *>("CENA")->text(), "70.00");
    // 70 × 1.5 hours = 105.00, and with 21 % VAT 105 × 1.21 = 127.05.
    EXPECT_EQ(w.findChild<QLineEdit *>("shSumma")->text(), "127.05");
    // The checks in order: no description yet.
    ASSERT_FALSE(w.saveEntry());
    EXPECT_EQ(f.dialogs.messages().last(), "Nav ievadīts darba apraksts !!!");
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Konsultācija");
    ASSERT_TRUE(w.saveEntry());
    const int isn = w.currentIsn();
    ASSERT_GT(isn, 0);
    // The stored price times the invoiced hours is 105, so the database holds the price without
    // VAT.
    EXPECT_EQ(f.committed(fb::SqlTestDoor::of(
                                  QStringLiteral(
                                          "SELECT CENA*ILGUMS_REKINA FROM O_ZURNALS WHERE ISN=%1")
                                          .arg(isn)))
                      .toDouble(),
              105.0);
    EXPECT_TRUE(f.audit().last().startsWith("J|O'BRIEN SIA|O_ZURNALS"));

    // Invoiced on another workstation meanwhile: the edit keeps the mark.
    w.editEntry();
    {
        // A separate connection with the same parameters commits the invoiced mark while the
        // window is still editing the entry.
        fb::Database other(f.session.CORVANTIS_DB.params());
        other.connect();
        fb::Transaction t(other);
        fb::Query q(
                t,
                fb::SqlTestDoor::of(
                        QStringLiteral("UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='T' WHERE ISN=%1")
                                .arg(isn)));
        q.exec();
        t.commit();
    }
    // Committing while keeping the transaction open lets the session see the other connection's
    // change before saving.
    f.session.CORVANTIS_DB_TRAN.commitRetaining();
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Labots");
    ASSERT_TRUE(w.saveEntry());
    EXPECT_EQ(f.committed(fb::SqlTestDoor::of(
                                  QStringLiteral(
                                          "SELECT REKINS_IZRAKSTITS || TXT_REKINA FROM O_ZURNALS "
                                          "WHERE ISN=%1")
                                          .arg(isn)))
                      .toString(),
              "TLabots");
    EXPECT_TRUE(f.audit().last().startsWith("L|O'BRIEN SIA|O_ZURNALS"));
}

TEST(JournalEntry, PriceWithMoreDecimalsThanShownIsStoredAsItIs)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    JournalFixture f;
    // A price with three decimals and no VAT, so the sum is price times hours alone.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_PRECE SET PARDCENA1=2.675, NODOKLIS=0 WHERE ISN=%1")
                    .arg(f.service)));
    To_zurnalsEdit w(f.session, nullptr);
    f.startPricedEntry(w);
    auto *duration = w.findChild<QComboBox *>("cmbIlgums");
    duration->setEditText("10:00");
    Q_EMIT duration->lineEdit()->editingFinished();
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Konsultācija");
    // 2.675 × 10 hours = 26.75.
    EXPECT_EQ(w.findChild<QLineEdit *>("shSumma")->text(), "26.75");
    ASSERT_TRUE(w.saveEntry());
    const int isn = w.currentIsn();
    const fb::Sql invoiced = fb::SqlTestDoor::of(
            QStringLiteral("SELECT CENA*ILGUMS_REKINA FROM O_ZURNALS WHERE ISN=%1").arg(isn));
    // The stored price is 2.675, not the two-decimal value the price box shows, since 10 × 2.675
    // gives 26.75.
    EXPECT_DOUBLE_EQ(f.committed(invoiced).toDouble(), 26.75);

    // An edit that leaves the price box alone keeps it; a typed price is stored as typed.
    const struct
    {
        const char *typed; // null: the box is left as shown
        double total;
    } edits[] = {{nullptr, 26.75}, {"2.125", 21.25}, {nullptr, 21.25}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.typed ? e.typed : "as shown");
        w.editEntry();
        if (e.typed)
            w.findChild<QLineEdit *>("CENA")->setText(QString::fromLatin1(e.typed));
        ASSERT_TRUE(w.saveEntry());
        EXPECT_DOUBLE_EQ(f.committed(invoiced).toDouble(), e.total);
    }
}

TEST(JournalEntry, PriceThatIsNoAmountIsRefused)
{
    JournalFixture f;
    To_zurnalsEdit w(f.session, nullptr);
    f.startPricedEntry(w);
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Konsultācija");
    auto *price = w.findChild<QLineEdit *>("CENA");
    // Each is out of the amount range: 1e308 and thirty nines are far above 9 999 999 999 999,99,
    // and -10000000000000 is just below its negative.
    for (const QString &typed : {QStringLiteral("1e308"),
                                 QString(30, QLatin1Char('9')),
                                 QStringLiteral("-10000000000000")}) {
        f.dialogs.clear();
        price->setText(typed);
        EXPECT_FALSE(w.saveEntry()) << typed.toStdString();
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{"Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz "
                              "9 999 999 999 999,99 !!!"});
    }
    // None of the refused saves wrote an entry.
    EXPECT_EQ(f.count("O_ZURNALS"), 0);
    // The largest price is taken while the entry's sum, VAT included, stays an amount.
    w.findChild<QLineEdit *>("NODOKLIS")->setText("0");
    price->setText("9999999999999.99");
    // 9999999999999.99 itself is inside the range and is saved.
    EXPECT_TRUE(w.saveEntry());
}

TEST(JournalEntry, NumbersOfEveryKindAreRefusedNamingTheBoxWhenNoNumberOrOutOfBounds)
{
    JournalFixture f;
    To_zurnalsEdit w(f.session, nullptr);
    f.startPricedEntry(w);
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Konsultācija");
    auto *duration = w.findChild<QComboBox *>("cmbIlgums");
    duration->setEditText("10:00");
    Q_EMIT duration->lineEdit()->editingFinished();
    ASSERT_EQ(w.findChild<QLineEdit *>("edIlgumsRekina")->text(), "10:00");
    // cmbIlgums is a combo box, not a line edit, so the lookup by name fails and its own line edit
    // is used.
    auto boxOf = [&](const char *name) -> QLineEdit * {
        if (auto *e = w.findChild<QLineEdit *>(name))
            return e;
        return duration->lineEdit();
    };
    // Each box has its own message, naming the box and its bounds; a bad price has one of its own,
    // and an out-of-range sum another.
    const QString vat = "Nekorekta vērtība laukā \"PVN\": PVN likmei (%) jābūt skaitlim no 0 līdz "
                        "100 !!!";
    const QString discount = "Nekorekta vērtība laukā \"Atlaide(%)\": procentiem jābūt skaitlim no "
                             "-100 līdz 1000 !!!";
    const QString hours = "Nekorekta vērtība laukā \"Ilgums\": ilgumam (stundās) jābūt skaitlim no "
                          "-1 000 000 līdz 1 000 000 !!!";
    const QString sum = "Summa nav pieļaujama: tai jābūt no -9 999 999 999 999,99 līdz "
                        "9 999 999 999 999,99 !!!";
    const struct
    {
        const char *box;
        const char *typed;
        QString message;
    } cases[] = {
            {"NODOKLIS", "0x10", vat},
            {"NODOKLIS", "1e400", vat},
            {"NODOKLIS", "nan", vat},
            {"NODOKLIS", "1e13", vat},
            {"NODOKLIS", "100.01", vat},
            {"NODOKLIS", "-1", vat},
            {"ATLAIDE", "0x10", discount},
            {"ATLAIDE", "1e400", discount},
            {"ATLAIDE", "1e30", discount},
            {"ATLAIDE", "-100,5", discount},
            {"ATLAIDE", "1000.01", discount},
            {"cmbIlgums", "abc", hours},
            {"cmbIlgums", "1e300", hours},
            {"cmbIlgums", "1:x", hours},
            {"cmbIlgums", "1000001", hours},
            {"CENA", "abc", "Nekorekta vērtība laukā \"Takse\": jābūt skaitlim !!!"},
            {"CENA", "9999999999999.99", sum}, // times the ten hours to invoice
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        QLineEdit *box = boxOf(c.box);
        // Each case starts from the box's earlier text and puts it back afterwards, so only one
        // value is wrong at each save.
        const QString before = box->text();
        f.dialogs.clear();
        box->clear();
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        EXPECT_FALSE(w.saveEntry());
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.message});
        box->setText(before);
    }
    // No case in the list got an entry written.
    EXPECT_EQ(f.count("O_ZURNALS"), 0);

    // The bounds themselves are taken.
    for (const auto &[box, typed] : {std::pair{"NODOKLIS", "100"}, {"ATLAIDE", "-100"}}) {
        // Typed key by key, as a user types, after the box is cleared.
        boxOf(box)->clear();
        QTest::keyClicks(boxOf(box), QString::fromLatin1(typed));
    }
    ASSERT_TRUE(w.saveEntry());
    // The bounds themselves are stored as typed: VAT 100 and discount -100.
    EXPECT_DOUBLE_EQ(f.committed(fb::Sql("SELECT NODOKLIS FROM O_ZURNALS")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(f.committed(fb::Sql("SELECT ATLAIDE FROM O_ZURNALS")).toDouble(), -100);
}

TEST(JournalEntry, ChecksInOrder)
{
    JournalFixture f;
    f.exec("UPDATE N_PRECE SET DEF_PRECE='T' WHERE 1=0");
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(0, false);
    w.newEntry();
    // A date before 2000 counts as no date; moving to 1 January 2000 passes that check and the
    // next refusal is for the missing service.
    w.findChild<QDateEdit *>("dtDatums")->setDate({1999, 12, 31});
    EXPECT_FALSE(w.saveEntry());
    w.findChild<QDateEdit *>("dtDatums")->setDate({2000, 1, 1});
    EXPECT_FALSE(w.saveEntry());
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Nav ievadīts datums !!!", "Nav ievadīts pakalpojums !!!"}));
}

// A linked document reaches the desktop's handler without the database user and password.
TEST(JournalDocuments, ALinkOpensWithoutTheDatabaseSecrets)
{
    JournalFixture f;
    const int isn = f.addEntry("01.02.2024", "a");
    QTemporaryDir dir;
    const QString doc = dir.filePath("līgums.pdf");
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    f.exec(fb::SqlTestDoor::of(
                   QStringLiteral("UPDATE O_ZURNALS SET DOC_LINKI=:L WHERE ISN=%1").arg(isn)),
           {{"L", doc + "|"}});
    // Puts the database secrets where the opened call could carry them, so their absence from that
    // call can be checked.
    testsupport::SecretsInEnvironment secrets;
    // Stands in for the desktop's opener and records the call made to it; the default program is
    // set so there is something to open with.
    testsupport::DesktopStandIn desktop({.defaultProgram = QStringLiteral("viewer.desktop")});
    To_zurnalsEdit w(f.session, nullptr);
    w.show();
    w.RefreshJournal(isn, false);
    QListWidget *list = w.findChild<QListWidget *>("lstDokLinki");
    ASSERT_EQ(list->count(), 1);
    // Clicks the first link's row so it is selected before the open button is pressed.
    QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(w.findChild<QPushButton *>("btOpenFile"), Qt::LeftButton);
    const QString call = desktop.openCall();
    // The call's first argument is the document path, followed by a newline.
    EXPECT_TRUE(call.startsWith("arg=" + doc + "\n")) << call.toStdString();
    secrets.expectNoneIn(call);
    // The document opened without any dialog.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}

// A path is added only as it can be kept whole: one the database's code page cannot hold would
// name no file, one holding "|" (the links' separator) would come back as two links; a path
// typed with a combining mark is kept composed.
TEST(JournalDocuments, APathIsAddedOnlyAsItCanBeKeptWhole)
{
    const struct
    {
        QString typed;
        // An empty refusal means the path is expected to be added and stored.
        QString refusal; // empty: added
        QString stored;
    } cases[] = {
            {QStringLiteral("/dok/Договор.pdf"),
             QStringLiteral("Laukā \"Pievienotie dokumenti\" ir rakstzīmes, kuru nav Baltijas kodu "
                            "tabulā (Windows-1257): Д о г в р !!!"),
             {}},
            {QStringLiteral("/dok/A|B līgums.pdf"),
             QStringLiteral("Faila linkā nedrīkst būt rakstzīme \"|\": ar to atdala linkus !!!\n"
                            "/dok/A|B līgums.pdf"),
             {}},
            {QStringLiteral("/dok/Ba\u0304rta.pdf"), {}, QStringLiteral("/dok/Bārta.pdf|")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case gets its own fixture and window, so no link or message carries over.
        JournalFixture f;
        To_zurnalsEdit w(f.session, nullptr);
        w.show();
        f.startPricedEntry(w);
        auto *path = w.findChild<QLineEdit *>("edLinks");
        testsupport::typeText(path, c.typed);
        QTest::mouseClick(w.findChild<QPushButton *>("btAddLink"), Qt::LeftButton);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(f.dialogs.messages(), QStringList{c.refusal});
            EXPECT_EQ(w.linksBox()->list()->count(), 0);
            // A refused path stays in the box as typed, and the list stays empty.
            EXPECT_EQ(path->text(), c.typed);
            continue;
        }
        EXPECT_EQ(f.dialogs.messages(), QStringList());
        auto *duration = w.findChild<QComboBox *>("cmbIlgums");
        duration->setEditText("1:00");
        Q_EMIT duration->lineEdit()->editingFinished();
        w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Darbs");
        ASSERT_TRUE(w.saveEntry()) << f.dialogs.messages().join("\n").toStdString();
        // Stored with the separator after it; the decomposed a plus combining macron comes back as
        // the single composed ā.
        EXPECT_EQ(f.scalar(fb::Sql("SELECT DOC_LINKI FROM O_ZURNALS")).toString(), c.stored);
    }
}

TEST(JournalDocuments, LinksSplitStoredAndOpenedSafely)
{
    JournalFixture f;
    const int isn = f.addEntry("01.02.2024", "a");
    QTemporaryDir dir;
    const QString doc = dir.filePath("ligums.pdf");
    const QString script = dir.filePath("run.sh");
    // A document and a shell script, each written so it is a real, non-empty file.
    for (const QString &p : {doc, script}) {
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    f.exec(fb::SqlTestDoor::of(
                   QStringLiteral("UPDATE O_ZURNALS SET DOC_LINKI=:L WHERE ISN=%1").arg(isn)),
           {{"L", doc + "|" + script + "|" + dir.filePath("missing.pdf") + "|tail"}});
    QStringList opened;
    // Replaces the document opener with one that records paths and reports success, so nothing is
    // really opened.
    platform::setDocumentOpener([&](const QString &p) {
        opened << p;
        return true;
    });
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(isn, false);
    DocLinksBox *box = w.linksBox();
    // Three links are listed; "tail", with no separator after it, is not one of them.
    ASSERT_EQ(box->list()->count(), 3);
    // Adding a link outside edit mode is refused with the first of the three messages.
    box->addLink();
    for (int i = 0; i < 3; ++i) {
        box->list()->setCurrentRow(i);
        box->openLink();
    }
    // Puts the default opener back so later tests are not recorded.
    platform::setDocumentOpener({});
    // Only the document reached the opener: the script was refused and the missing file reported,
    // in that order.
    EXPECT_EQ(opened, QStringList{doc});
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Ierakstam jābūt labošanas režīmā !!!",
                           "Šo failu atvērt nedrīkst !!!\n" + script,
                           "Fails nav atrasts !!!\n" + dir.filePath("missing.pdf")}));
    w.editEntry();
    box->list()->setCurrentRow(1);
    box->deleteLink();
    // Deleting the script's row leaves the other two links each followed by a separator, and
    // "tail" is gone.
    EXPECT_EQ(box->links(), doc + "|" + dir.filePath("missing.pdf") + "|");
}

TEST(JournalEntry, EnteringTheListAsksBeforeDroppingAnEdit)
{
    JournalFixture f;
    const int isn = f.addEntry("01.02.2024", "Pirms");
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(isn, false);
    w.editEntry();
    auto *text = w.findChild<QPlainTextEdit *>("TXT_REKINA");
    text->setPlainText("Labots");
    // No: the edit goes on with its input.
    f.dialogs.answerNo();
    // A focus change caused by a mouse click into the list is what makes the window ask before
    // dropping the edit.
    QFocusEvent byMouse(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(w.grid(), &byMouse);
    EXPECT_EQ(f.dialogs.questions(), QStringList{"Vai atcelt datu labošanu ?"});
    EXPECT_TRUE(w.editing());
    EXPECT_EQ(text->toPlainText(), "Labots");
    // The focus a closing message box gives back asks nothing.
    QFocusEvent byWindow(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // The focus a window gives back as it becomes active again asks nothing; the question count
    // stays at one.
    QCoreApplication::sendEvent(w.grid(), &byWindow);
    EXPECT_EQ(f.dialogs.questions().size(), 1);
    // Yes: the input is dropped, the stored entry shown again.
    f.dialogs.answerYes();
    QCoreApplication::sendEvent(w.grid(), &byMouse);
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(text->toPlainText(), "Pirms");
    // Out of edit mode, the New button is enabled again.
    EXPECT_TRUE(w.findChild<QToolButton *>("btNew")->isEnabled());
    EXPECT_EQ(f.committed(fb::SqlTestDoor::of(
                                  QStringLiteral("SELECT TXT_REKINA FROM O_ZURNALS WHERE ISN=%1")
                                          .arg(isn)))
                      .toString(),
              "Pirms");
}

// Entries saved in the new-look window, by the user's way there.
void saveInNewLookWindow(JournalFixture &f, To_zurnalsNewEdit &w, const QStringList &texts)
{
    // Drives the new-look window through its controller's actions as a user would: new, choose
    // client and service, type the text, save. A save left open fails the test at that text.
    JournalController *c = w.controller();
    c->RefreshJournal(0, false);
    for (const QString &text : texts) {
        c->actNew->trigger();
        f.chooseClientAndService(w);
        QTest::keyClicks(w.findChild<QPlainTextEdit *>("TXT_REKINA"), text);
        c->actSave->trigger();
        ASSERT_FALSE(c->editing()) << text.toStdString();
    }
}

// The list's description column for every row, sorted so the comparison does not depend on the
// list's order.
QStringList listedTexts(JournalFixture &f, To_zurnalsEdit &w)
{
    QStringList texts;
    for (int row = 0; row < w.grid()->model()->rowCount(); ++row)
        texts << f.cell(w, row, "shTxtRekina");
    texts.sort();
    return texts;
}

// Clicks the middle of a row's first cell, as a user would select that row.
void clickRow(QTableView *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Closed in the middle of a refused new entry, the window asks first; shown again after
// entries were saved elsewhere, it browses the list as it is now.
TEST(JournalEntry, ClosingAsksBeforeDroppingAnEntryAndShowsTheListAfresh)
{
    JournalFixture f;
    f.session.CurrentAgentIsn = f.agent;
    To_zurnalsEdit w(f.session, nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto button = [&](const char *name) {
        return w.findChild<QToolButton *>(name);
    };
    auto *duration = w.findChild<QComboBox *>("cmbIlgums");
    auto *text = w.findChild<QPlainTextEdit *>("TXT_REKINA");
    QTest::mouseClick(button("btNew"), Qt::LeftButton);
    ASSERT_TRUE(w.editing());
    f.chooseClientAndService(w);
    QTest::keyClicks(text, "Melnraksts");
    // A duration that is no number, so the save is refused with one message and the entry stays
    // open.
    QTest::keyClicks(duration->lineEdit(), "abc");
    QTest::mouseClick(button("btSave"), Qt::LeftButton);
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    ASSERT_TRUE(w.editing());

    // "Nē": open as it was.
    f.dialogs.answerNo();
    // The close button with No: the window stays open in edit with everything typed.
    QTest::mouseClick(button("btClose"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.questions(), QStringList{"Vai atcelt datu labošanu ?"});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.editing());
    EXPECT_EQ(duration->currentText(), "abc");
    EXPECT_EQ(text->toPlainText(), "Melnraksts");
    // "Jā" (the close box this time): the entry is dropped.
    f.dialogs.answerYes();
    // Closing through close(), answered Yes, hides the window and ends the edit; two questions
    // have been asked in all.
    w.close();
    EXPECT_EQ(f.dialogs.questions().size(), 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.editing());

    // A second, new-look window saves two entries while the first is hidden.
    To_zurnalsNewEdit other(f.session, nullptr);
    saveInNewLookWindow(f, other, {"Pirmais", "Otrais"});
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_ZURNALS").toInt(), 2);

    // Shown again, the window is out of edit, the refused duration is gone and the list holds the
    // two entries saved elsewhere.
    w.show();
    EXPECT_FALSE(w.editing());
    EXPECT_TRUE(button("btNew")->isEnabled());
    EXPECT_FALSE(button("btSave")->isEnabled());
    EXPECT_NE(duration->currentText(), "abc");
    EXPECT_EQ(listedTexts(f, w), (QStringList{"Otrais", "Pirmais"}));
    // The grid takes a click on a row at once.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Clicking each row shows its text in the panel at once.
    for (int row : {1, 0}) {
        clickRow(w.grid(), row);
        EXPECT_EQ(text->toPlainText(), f.cell(w, row, "shTxtRekina"));
    }
    // The row clicks asked no more questions and showed no more messages.
    EXPECT_EQ(f.dialogs.questions().size(), 2);
    EXPECT_EQ(f.dialogs.messages().size(), 1);
}

// Back from another window in the middle of an entry, the entry is kept and the list not read;
// entering the list asks, and "Jā" shows the list as it is now.
TEST(JournalEntry, AListPassedByWhileEditingIsReadWhenTheEditingEnds)
{
    JournalFixture f;
    f.session.CurrentAgentIsn = f.agent;
    // The existing entry is dated today.
    f.addEntry(QDate::currentDate().toString("dd.MM.yyyy"), "Vecais");
    To_zurnalsEdit w(f.session, nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *text = w.findChild<QPlainTextEdit *>("TXT_REKINA");
    QTest::mouseClick(w.findChild<QToolButton *>("btNew"), Qt::LeftButton);
    QTest::keyClicks(text, "Melnraksts");

    To_zurnalsNewEdit other(f.session, nullptr);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Another window saves a new entry while this one is in the middle of its own new entry.
    saveInNewLookWindow(f, other, {"Jaunais"});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.editing());
    EXPECT_EQ(text->toPlainText(), "Melnraksts");
    // Back in this window, the list is not read again: it holds the old entry and the row being
    // added, whose text cell is empty, and not the other window's entry.
    EXPECT_EQ(listedTexts(f, w), (QStringList{"", "Vecais"}));

    f.dialogs.answerYes();
    // Clicking into the list asks whether to drop the edit; Yes ends it and reads the list again,
    // now with the other window's entry.
    clickRow(w.grid(), 0);
    EXPECT_EQ(f.dialogs.questions(), QStringList{"Vai atcelt datu labošanu ?"});
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(listedTexts(f, w), (QStringList{"Jaunais", "Vecais"}));
    EXPECT_EQ(text->toPlainText(), f.cell(w, 0, "shTxtRekina"));
}

TEST(JournalEntry, FailedDeleteLeavesEntryAndAuditAndSaysWhy)
{
    JournalFixture f;
    const int isn = f.addEntry("01.02.2024", "a");
    // A trigger that divides by zero makes every delete from O_ZURNALS fail in the database.
    f.exec("CREATE TRIGGER TEST_NODEL FOR O_ZURNALS BEFORE DELETE AS DECLARE X INTEGER; "
           "BEGIN X = 1 / 0; END");
    f.tran().commitRetaining();
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(isn, false);
    f.dialogs.answerYes();
    w.deleteEntry();
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    const QString message = f.dialogs.messages().first();
    // The message carries the database's error text in brackets after the fixed opening.
    EXPECT_TRUE(message.startsWith("Izdzēst neizdevās !!! \n\n (")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(")")) << message.toStdString();
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_ZURNALS").toInt(), 1);
    EXPECT_TRUE(f.audit().isEmpty());
    // The failed delete leaves the entry in place, writes no audit record and keeps the same entry
    // selected.
    EXPECT_EQ(w.currentIsn(), isn);
}

TEST(JournalEntry, TimeBasedDurationsFillTheInvoicedDuration)
{
    JournalFixture f;
    f.session.CurrentAgentIsn = f.agent;
    // The fixture service is made the default, so a new entry starts with it chosen.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_PRECE SET DEF_PRECE='T' WHERE ISN=%1").arg(f.service)));
    f.tran().commitRetaining();
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(0, false);
    w.newEntry();
    auto *duration = w.findChild<QComboBox *>("cmbIlgums");
    auto *invoiced = w.findChild<QLineEdit *>("edIlgumsRekina");
    // The duration list's items run up to 9:45.
    EXPECT_EQ(duration->count(), 39);
    EXPECT_EQ(duration->itemText(38), "9:45");
    // No mask: "Rēķinā" holds any number of hours.
    EXPECT_TRUE(invoiced->inputMask().isEmpty());
    // "2" is two hours and, as "2:30", fills "Rēķinā" on a new entry.
    duration->setEditText("2");
    Q_EMIT duration->lineEdit()->editingFinished();
    EXPECT_EQ(invoiced->text(), "2");
    // A bare number is taken as whole hours, so "2" stores 2.0 in both duration fields.
    EXPECT_DOUBLE_EQ(o_zurnalsDati->O_ZURNALS.field("ILGUMS").asDouble(), 2.0);
    EXPECT_DOUBLE_EQ(o_zurnalsDati->O_ZURNALS.field("ILGUMS_REKINA").asDouble(), 2.0);
    duration->setEditText("2:30");
    Q_EMIT duration->lineEdit()->editingFinished();
    EXPECT_EQ(invoiced->text(), "2:30");
    // 2:30 is 2 hours and 30 minutes, stored as 2.5.
    EXPECT_DOUBLE_EQ(o_zurnalsDati->O_ZURNALS.field("ILGUMS_REKINA").asDouble(), 2.5);
    invoiced->setText("1:75");
    // Minutes past 59 are still counted: 1:75 is 1 hour and 75 minutes, 1 + 75/60 = 2.25.
    EXPECT_DOUBLE_EQ(o_zurnalsDati->O_ZURNALS.field("ILGUMS_REKINA").asDouble(), 2.25);
}

// Choosing a counted service on a new entry: "Rēķinā" holds the quantity and the sum is
// priced at once, with no mask's ":" left over.
TEST(JournalEntry, CountedServiceInvoicesItsQuantityAtOnce)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    JournalFixture f;
    f.session.CurrentAgentIsn = f.agent;
    // A second service, set to be counted by the piece just after it is added.
    const int counted = f.addService(f.group, QStringLiteral("Kopijas"), 0, 0.5);
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_PRECE SET DAUDZUMS_GABALI='T' WHERE ISN=%1").arg(counted)));
    f.tran().commitRetaining();
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(0, false);
    w.newEntry();
    f.chooseClientAndService(w);
    auto *services = w.findChild<QComboBox *>("ISPRECE");
    auto *invoiced = w.findChild<QLineEdit *>("edIlgumsRekina");
    auto *duration = w.findChild<QComboBox *>("cmbIlgums");
    auto *sum = w.findChild<QLineEdit *>("shSumma");
    EXPECT_EQ(invoiced->text(), "");
    const int index = services->findData(counted);
    ASSERT_GE(index, 0);
    services->setCurrentIndex(index);
    // Setting the index alone does not act on the choice; the activated signal is what a user's
    // pick sends.
    Q_EMIT services->activated(index);
    EXPECT_EQ(w.findChild<QLabel *>("shIlgumsTXT")->text(), "Daudzums");
    EXPECT_TRUE(invoiced->inputMask().isEmpty());
    EXPECT_FALSE(invoiced->text().contains(':')) << invoiced->text().toStdString();
    // The quantity starts at 1, read with the same parser the journal uses for durations.
    EXPECT_DOUBLE_EQ(journal::parseDuration(invoiced->text()).value_or(-1), 1.0);
    // With quantity 1 the sum is 0.50, and the twelve typed next give 6.00, twelve times as much.
    EXPECT_EQ(sum->text(), "0.50");

    // The quantity typed: "Rēķinā" and the sum follow as it is left.
    duration->lineEdit()->selectAll();
    QTest::keyClicks(duration->lineEdit(), "12");
    Q_EMIT duration->lineEdit()->editingFinished();
    EXPECT_EQ(invoiced->text(), "12");
    EXPECT_EQ(sum->text(), "6.00");
}

TEST(JournalEntry, TypingInTheClientBoxKeepsMatchingClientsOnly)
{
    JournalFixture f;
    // One more client with language EN, then two with no language, one NULL and one empty.
    f.insert("INSERT INTO N_KLIENTS (GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) "
             "VALUES ('Bērziņš', 'EN', 1, 1, 1) RETURNING ISN");
    // Clients without a language.
    f.insert("INSERT INTO N_KLIENTS (GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) "
             "VALUES ('Ozoliņa', NULL, 1, 1, 1) RETURNING ISN");
    f.insert("INSERT INTO N_KLIENTS (GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) "
             "VALUES ('Ozoliņš', '', 1, 1, 1) RETURNING ISN");
    f.tran().commitRetaining();
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(0, false);
    w.newEntry();
    auto *box = w.findChild<QComboBox *>("cmbKlients");
    const int all = box->count();
    // Matching is on any part of the shown text without regard to case, so "brien" finds O'BRIEN.
    box->setEditText("brien");
    EXPECT_EQ(box->currentText(), "brien");
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), "O'BRIEN SIA (LV)");
    // The bracketed language is part of the shown text, so "(en)" finds the client with language
    // EN.
    box->setEditText("(en)");
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), "Bērziņš (EN)");
    // A client without a language shows its name alone, no empty brackets.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), "ozoli");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Ozoliņa");
    EXPECT_EQ(box->itemText(1), "Ozoliņš");
    // Reloading the client list brings back every client.
    w.LoadClientList();
    EXPECT_EQ(box->count(), all);
}

} // namespace

TEST(JournalEntry, StaleEntryIsNotSavedOverAnotherWorkstationsChange)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    JournalFixture f;
    const int isn = f.addEntry(QDate::currentDate().toString("dd.MM.yyyy"), "Pirmais");
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(isn, false);
    ASSERT_EQ(w.currentIsn(), isn);
    w.editEntry();
    // Another connection commits a new price for the entry while this window edits it.
    f.commitElsewhere(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE O_ZURNALS SET CENA=95 WHERE ISN=%1").arg(isn)));
    w.findChild<QPlainTextEdit *>("TXT_REKINA")->setPlainText("Labots");
    // The save is refused because the stored row changed since the edit began, and the stored
    // entry is left as the other connection wrote it.
    EXPECT_FALSE(w.saveEntry());
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{"Šo ierakstu pa to laiku ir mainījusi cita darbstacija, tāpēc izmaiņas "
                          "netika saglabātas. Ieraksts parādīts no jauna; pārbaudiet to un "
                          "saglabājiet vēlreiz."});
    const fb::Sql stored = fb::SqlTestDoor::of(
            QStringLiteral("SELECT CAST(CENA AS INTEGER) || '/' || TXT_REKINA FROM O_ZURNALS "
                           "WHERE ISN=%1")
                    .arg(isn));
    EXPECT_EQ(f.committed(stored).toString(), "95/Pirmais");
    // Edited afresh: the other workstation's price, the text typed here.
    EXPECT_EQ(w.findChild<QPlainTextEdit *>("TXT_REKINA")->toPlainText(), "Labots");
    // Shown again, the entry has the other connection's price 95 and keeps the text typed here, so
    // a second save writes both.
    EXPECT_EQ(w.findChild<QLineEdit *>("CENA")->text(), "95.00");
    ASSERT_TRUE(w.saveEntry());
    EXPECT_EQ(f.committed(stored).toString(), "95/Labots");
}

// The connection is lost once the entry is written, while its audit record is: the save fails as
// a whole, the window stays in edit with what was typed, and the next save writes it.
TEST(JournalEntry, AConnectionLostInTheMiddleOfASaveLeavesTheEntryToSaveAgain)
{
    JournalFixture f;
    const int isn = f.addEntry(QDate::currentDate().toString("dd.MM.yyyy"), "Pirmais");
    To_zurnalsEdit w(f.session, nullptr);
    w.show();
    w.RefreshJournal(isn, false);
    w.editEntry();
    auto *text = w.findChild<QPlainTextEdit *>("TXT_REKINA");
    auto *save = w.findChild<QAction *>("actSave");
    ASSERT_TRUE(text && save && save->isEnabled());
    text->selectAll();
    QTest::keyClicks(text, "Labots");
    // The session's own connection, which the test cuts in the middle of the save.
    const qint64 id = f.connectionId();
    fb::DataSet &d = o_zurnalsDati->O_ZURNALS;
    bool cut = false;
    // The dataset goes back to browsing once the entry is posted; the first time it does, the
    // connection is cut, before the audit record is written.
    QObject::connect(&d, &fb::DataSet::rowChanged, [&] {
        if (!cut && d.state() == fb::DataSet::State::Browse) {
            cut = true;
            f.cutConnection(id);
        }
    });
    // The first save fails: one message, the stored text unchanged and the dataset back in edit
    // with what was typed.
    save->trigger();
    ASSERT_TRUE(cut);
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith("Savienojums ar datu bāzi ir zudis."))
            << f.dialogs.messages()[0].toStdString();
    const fb::Sql stored = fb::SqlTestDoor::of(
            QStringLiteral("SELECT TXT_REKINA FROM O_ZURNALS WHERE ISN=%1").arg(isn));
    EXPECT_EQ(f.committed(stored).toString(), "Pirmais");
    EXPECT_EQ(d.state(), fb::DataSet::State::Edit);
    EXPECT_EQ(text->toPlainText(), "Labots");

    // The second save writes the entry with no further message.
    save->trigger();
    EXPECT_EQ(f.dialogs.messages().size(), 1) << f.dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(d.state(), fb::DataSet::State::Browse);
    EXPECT_EQ(f.committed(stored).toString(), "Labots");
    // And it is edited and saved again without a word about another workstation.
    w.editEntry();
    text->selectAll();
    QTest::keyClicks(text, "Velreiz");
    save->trigger();
    // A later edit and save also pass without being taken for a change by another workstation.
    EXPECT_EQ(f.dialogs.messages().size(), 1) << f.dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(f.committed(stored).toString(), "Velreiz");
}

// Shown uninvoiced in a list read before another workstation invoiced (or deleted) the entry:
// the delete reads it afresh and refuses.
TEST(JournalList, AnEntryInvoicedOrDeletedElsewhereIsNotDeletedFromAnOldList)
{
    const struct
    {
        const char *elsewhere;
        const char *message;
    } cases[] = {
            {"UPDATE O_ZURNALS SET REKINS_IZRAKSTITS='T' WHERE ISN=:I",
             "Šim ierakstam ir izveidots rēķins, dzēst nedrīkst !!!"},
            {"DELETE FROM O_ZURNALS WHERE ISN=:I", "Nav datu, ko dzēst !!!"},
    };
    for (const auto &c : cases) {
        JournalFixture f;
        const int isn = f.addEntry("02.02.2024", "b");
        To_zurnalsEdit w(f.session, nullptr);
        w.RefreshJournal(isn, false);
        ASSERT_EQ(w.currentIsn(), isn);
        // The change commits on another connection after the window has read the list.
        f.commitElsewhere(fb::SqlTestDoor::of(QString::fromUtf8(c.elsewhere)), {{"I", isn}});
        f.dialogs.answerYes();
        QAction *remove = w.findChild<QAction *>("actDelete");
        ASSERT_TRUE(remove && remove->isEnabled());
        remove->trigger();
        EXPECT_EQ(f.dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.elsewhere;
        // The entry is invoiced in the first case and gone in the second, and no audit record is
        // written in either.
        EXPECT_EQ(f
                          .committed(fb::SqlTestDoor::of(
                                  QStringLiteral("SELECT COUNT(*) FROM O_ZURNALS WHERE ISN=%1 AND "
                                                 "REKINS_IZRAKSTITS='T'")
                                          .arg(isn)))
                          .toInt(),
                  QByteArray(c.elsewhere).startsWith("UPDATE") ? 1 : 0)
                << c.elsewhere;
        EXPECT_TRUE(f.audit().isEmpty()) << c.elsewhere;
    }
}

// "Veidot rēķinu - visiem atlasītajiem" over three clients, the middle one with payment days no
// due date can take (stored before they were bounded): the others are invoiced, and one message
// at the end names the client left out and why, in Latvian.
TEST(JournalInvoicing, ARunOverManyClientsGoesOnPastOneThatFails)
{
    JournalFixture f;
    // Adds a client with the given payment days, a case for it and one uninvoiced entry of 2 hours
    // at 50, then commits.
    const auto clientWithEntry = [&f](const QString &name, const QVariant &days) {
        const int client = testsupport::addClient(f.tran(), {.name = name, .paymentDays = days});
        const int caseKey = f.insert(
                fb::SqlTestDoor::of(QStringLiteral("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, "
                                                   "GNOS) VALUES (%1, %2, 'L') RETURNING ISN")
                                            .arg(client)
                                            .arg(f.agent)));
        testsupport::addEntry(f.tran(),
                              {.client = client,
                               .caseKey = caseKey,
                               .contract = f.ligums,
                               .agent = f.agent,
                               .service = f.service,
                               .day = {2024, 2, 1},
                               .text = QStringLiteral("Darbs"),
                               .hours = 2,
                               .price = 50,
                               .vat = 21,
                               .discount = 0,
                               .invoiced = QStringLiteral("F")});
        f.tran().commitRetaining();
        return client;
    };
    const int first = clientWithEntry(QStringLiteral("Alfa SIA"), 14);
    // Payment days far beyond the 0 to 36 500 the invoicing accepts.
    const int bad = clientWithEntry(QStringLiteral("Beta SIA"), 3000000);
    // No payment days at all; this client is still invoiced.
    const int last = clientWithEntry(QStringLiteral("Gamma SIA"), QVariant());
    To_zurnalsEdit w(f.session, nullptr);
    w.RefreshJournal(0, false);
    ASSERT_EQ(w.grid()->model()->rowCount(), 3);

    f.dialogs.answerYes();
    // Invoices every listed entry after one confirmation; the bad client is reported in a single
    // message at the end.
    w.invoiceAllSelectedAction()->trigger();

    EXPECT_EQ(f.dialogs.questions(),
              QStringList{"Vai tiešām vēlaties veidot rēķinus visiem atlasītajiem ?"});
    EXPECT_EQ(
            f.dialogs.messages(),
            QStringList{"Rēķini netika izveidoti šiem klientiem (1):\n\nBeta SIA: Klientam \"Beta "
                        "SIA\" rēķins netiek veidots: apmaksas dienas (3000000) nav "
                        "pieļaujamas, tām jābūt no 0 līdz 36 500. Labojiet klienta "
                        "rekvizītus !!!"});
    // One invoice each for the first and last client, none for the bad one.
    for (const auto &[client, invoices] :
         {std::pair{first, 1}, std::pair{bad, 0}, std::pair{last, 1}})
        EXPECT_EQ(f.count("O_PAVOUT_HD", QStringLiteral("ISKLIENTS=%1").arg(client)), invoices)
                << client;
    EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS='T'"), 2);
    // Only the first client's invoice falls due 14 days after its date.
    EXPECT_EQ(f.count("O_PAVOUT_HD", "APMAKS_LIDZ = DATUMS + 14"), 1);
}

// Text the database's code page cannot hold is refused in both journal windows before any other
// check, naming the box and the characters; the entry stays open with what was typed.
TEST(JournalEntry, TextTheDatabaseCannotHoldIsRefusedNamingTheBox)
{
    const struct
    {
        bool newLook;
        const char *box;
        QString typed;
        QString message;
    } cases[] = {
            {false,
             "TXT_REKINA",
             "Консультация",
             "Laukā \"Darba apraksts\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
             "(Windows-1257): К о н с у л ь т а ц и я !!!"},
            {true,
             "TXT_REKINA",
             "Tikšanās ✓",
             "Laukā \"Darba apraksts\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
             "(Windows-1257): ✓ !!!"},
            {false,
             "cmbKlients",
             "Ωmega",
             "Laukā \"Klients\" ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257): Ω "
             "!!!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        JournalFixture f;
        f.session.CurrentAgentIsn = f.agent;
        // Owns whichever window the case builds; the controller pointer is taken before ownership
        // moves and is used to drive both windows alike.
        std::unique_ptr<QWidget> w;
        JournalController *controller = nullptr;
        if (c.newLook) {
            auto *n = new To_zurnalsNewEdit(f.session, nullptr);
            controller = n->controller();
            w.reset(n);
        } else {
            auto *o = new To_zurnalsEdit(f.session, nullptr);
            controller = o->controller();
            w.reset(o);
        }
        const int before = f.count("O_ZURNALS");
        controller->RefreshJournal(0, false);
        controller->actNew->trigger();
        f.chooseClientAndService(*w);
        testsupport::typeText(w->findChild<QPlainTextEdit *>("TXT_REKINA"), "Konsultācija");
        auto *box = w->findChild<QWidget *>(c.box);
        ASSERT_NE(box, nullptr);
        // A combo box's text is typed into its line edit, cleared first of the client already
        // chosen.
        if (auto *combo = qobject_cast<QComboBox *>(box)) {
            combo->lineEdit()->clear();
            testsupport::typeText(combo->lineEdit(), c.typed);
        } else {
            testsupport::typeText(box, c.typed);
        }
        controller->actSave->trigger();
        EXPECT_EQ(f.dialogs.messages(), QStringList{c.message});
        // The refused save leaves the entry open and writes nothing.
        EXPECT_TRUE(controller->editing());
        EXPECT_EQ(f.count("O_ZURNALS"), before);
    }
}
