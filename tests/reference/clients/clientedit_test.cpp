/*
 * Exercises the client, case and contract editors on a ClientsFixture database. The tests cover
 * new-client defaults, the order of save checks, copies opened with a negative key, audit rows,
 * the next-code proposal and rights on the save button. They also cover typed number boxes and
 * their bounds, and saves refused when another connection changed the row. Editors are shown
 * through a local open() that sets EditIsn between hide and show, without the list's modal loop;
 * only the new-case check goes through a modal window, on a zero-delay timer. Results are read
 * back through the fixture's SQL helpers, and the fixture's dialogs record messages and answer
 * questions.
 */
#include "core/procs/textutil.h"
#include "reference/clients/clientrules.h"
#include "reference/clients/klientedit.h"
#include "reference/clients/klientssaraksts.h"
#include "reference/clients/lietaedit.h"
#include "reference/clients/ligumsedit.h"
#include "tests/reference/clients/clientsfixture.h"
#include "tests/support/sqltestdoor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The template keyword is needed because findChild is called on an object of the dependent type W;
// a name that is not found yields null.
template<typename W>
QLineEdit *edit(W &w, const char *name)
{
    return w.template findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Shows the editor on EditIsn, as the list does, without its modal loop.
void open(core::EditorWindow &w, int editIsn)
{
    // Qt's show() does nothing on a widget that is already visible, so hiding first makes each
    // call show the editor anew for the new key. Key 0 opens a new record, and a negative key
    // opens a copy of that record.
    w.hide();
    w.setEditIsn(editIsn);
    w.show();
}

// The column name is spliced into the SQL text and must be a column of N_KLIENTS; the key is bound
// as :I, and a NULL column comes back as a null QVariant.
QVariant column(ClientsFixture &f, int isn, const QString &name)
{
    return f.scalar(fb::Sql("SELECT ") + name + QStringLiteral(" FROM N_KLIENTS WHERE ISN=:I"),
                    {{QStringLiteral("I"), isn}});
}

} // namespace

TEST(ClientEditor, NewClientDefaultsAndTheSaveChecksNameCodeThenRegistrationNumber)
{
    ClientsFixture f;
    // An existing client with code K1 and registration number 4000 sets up the duplicate checks
    // below.
    const int other
            = f.addClient(QStringLiteral("Cits"), QStringLiteral("K1"), QStringLiteral("4000"));
    Q_UNUSED(other);
    Tn_klientEdit w(f.session, nullptr);
    open(w, 0);
    const fb::DataSet &d = w.editor().data();
    // A new client starts with key 1 in the bank, group and agent fields, 'F' in NAVPVNNOD, 'LV'
    // in VALODA, today's midnight as IEVDAT_NEW, and on the first page.
    EXPECT_EQ(d.field(QStringLiteral("ISBANKA")).asInt(), 1);
    EXPECT_EQ(d.field(QStringLiteral("ISKLGRUPA")).asInt(), 1);
    EXPECT_EQ(d.field(QStringLiteral("ISAGENTS")).asInt(), 1);
    EXPECT_EQ(d.field(QStringLiteral("NAVPVNNOD")).asString(), QStringLiteral("F"));
    EXPECT_EQ(d.field(QStringLiteral("VALODA")).asString(), QStringLiteral("LV"));
    EXPECT_EQ(d.field(QStringLiteral("IEVDAT_NEW")).value().toDateTime(),
              QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(w.pages()->currentIndex(), 0);

    const int before = f.count(QStringLiteral("N_KLIENTS"));
    // The checks run in order and stop at the first failure: no name, then the repeated code K1,
    // then the repeated registration number 4000. The last one is a question, and answerNo refuses
    // the save.
    EXPECT_FALSE(w.saveRecord());
    edit(w, "GNOS")->setText(QStringLiteral("Jauns"));
    edit(w, "IDKODS")->setText(QStringLiteral("K1"));
    EXPECT_FALSE(w.saveRecord());
    edit(w, "IDKODS")->setText(QStringLiteral("K2"));
    edit(w, "REGNR")->setText(QStringLiteral("4000"));
    f.dialogs.answerNo();
    EXPECT_FALSE(w.saveRecord());
    EXPECT_EQ(f.dialogs.texts(),
              (QStringList{QStringLiteral("Nav ievadīts klienta nosaukums !!!"),
                           QStringLiteral("Klienta kods nedrīkst atkārtoties (klienta kodā vai "
                                          "klientu struktūrvienību kodā) !!!"),
                           QStringLiteral("Atkārtojās reģistrācijas numuri ar klientu Cits\nVai "
                                          "saglabāt ?")}));
    // Three refusals leave no row and no 'J' audit.
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS")), before);
    EXPECT_TRUE(f.audit(QStringLiteral("J"), QStringLiteral("N_KLIENTS")).isEmpty());

    f.dialogs.answerYes();
    // Answering yes to the same question lets the save through: the new key is above 1, and one
    // 'J' audit row for N_KLIENTS holds 'Jauns|'.
    EXPECT_TRUE(w.saveRecord());
    const int isn = w.editIsn();
    EXPECT_GT(isn, 1);
    EXPECT_EQ(column(f, isn, QStringLiteral("IDKODS")).toString(), QStringLiteral("K2"));
    EXPECT_EQ(f.audit(QStringLiteral("J"), QStringLiteral("N_KLIENTS")),
              QStringList{QStringLiteral("Jauns|")});
}

TEST(ClientEditor, PrefilledCopyKeepsTheCodeAndIsRefusedUntilItChanges)
{
    ClientsFixture f;
    const int source
            = f.addClient(QStringLiteral("Avots"), QStringLiteral("77"), QStringLiteral("1"));
    Tn_klientEdit w(f.session, nullptr);
    // A negative EditIsn opens a copy of that client: the fields come from the source, but editIsn
    // reads 0 and the ISN box stays empty until the save.
    open(w, -source);
    EXPECT_EQ(w.editIsn(), 0);
    EXPECT_EQ(edit(w, "GNOS")->text(), QStringLiteral("Avots"));
    EXPECT_EQ(edit(w, "IDKODS")->text(), QStringLiteral("77"));
    EXPECT_TRUE(edit(w, "ISN")->text().isEmpty());
    // The copied code 77 belongs to the source, so the save is refused as a repeated code.
    EXPECT_FALSE(w.saveRecord());
    EXPECT_TRUE(f.dialogs.messages().value(0).startsWith(QStringLiteral("Klienta kods nedrīkst")));
    // An empty code box is stored as NULL, and the copy gets a key of its own.
    edit(w, "IDKODS")->clear();
    f.dialogs.answerYes(); // the same registration number
    EXPECT_TRUE(w.saveRecord());
    EXPECT_NE(w.editIsn(), source);
    EXPECT_EQ(column(f, w.editIsn(), QStringLiteral("GNOS")).toString(), QStringLiteral("Avots"));
    EXPECT_TRUE(column(f, w.editIsn(), QStringLiteral("IDKODS")).isNull());
}

TEST(ClientEditor, ChangedResponsibleEmployeeIsAuditedInTheSameSave)
{
    ClientsFixture f;
    const int three = f.addAgent(QStringLiteral("Trešais"));
    const int five = f.addAgent(QStringLiteral("Piektais"));
    const int isn = f.addClient(QStringLiteral("Klients"), QString(), QString(), three);
    Tn_klientEdit w(f.session, nullptr);
    open(w, isn);
    // LoadedAgentIsn keeps the agent the card was loaded with, three here, so the save can tell
    // whether it changed.
    EXPECT_EQ(w.LoadedAgentIsn, three);
    auto *agents = w.findChild<QComboBox *>(QStringLiteral("ISAGENTS"));
    // The agent is chosen by its key in the combo's item data, not by its text.
    agents->setCurrentIndex(agents->findData(five));
    EXPECT_TRUE(w.saveRecord());
    // One save writes two 'L' audit rows: one for the client with its name, and one for 'N_KLIENTS
    // AĢENTI' with the old and new agent keys.
    EXPECT_EQ(f.audit(QStringLiteral("L"), QStringLiteral("N_KLIENTS")),
              QStringList{QStringLiteral("Klients|")});
    EXPECT_EQ(f.audit(QStringLiteral("L"), QStringLiteral("N_KLIENTS AĢENTI")),
              QStringList{QStringLiteral("Klients|Old=%1 New=%2").arg(three).arg(five)});
    EXPECT_EQ(column(f, isn, QStringLiteral("ISAGENTS")).toInt(), five);

    // Unchanged employee: one "L" only.
    open(w, isn);
    EXPECT_TRUE(w.saveRecord());
    EXPECT_EQ(f.audit(QStringLiteral("L"), QStringLiteral("N_KLIENTS AĢENTI")).size(), 1);
    EXPECT_EQ(f.audit(QStringLiteral("L"), QStringLiteral("N_KLIENTS")).size(), 2);
}

TEST(ClientEditor, ClientDeletedMeanwhileIsNotSavedAgainAsANewOne)
{
    ClientsFixture f;
    const int isn = f.addClient(QStringLiteral("Pazudis"));
    Tn_klientEdit w(f.session, nullptr);
    open(w, isn);
    // The row is deleted and committed behind the open editor.
    f.exec(fb::Sql("DELETE FROM N_KLIENTS WHERE ISN=:I"), {{QStringLiteral("I"), isn}});
    f.tran().commitRetaining();
    edit(w, "GNOS")->setText(QStringLiteral("Pazudis 2"));
    // The save finds no row. It says "Ieraksts nav atrasts !!!", closes the editor and does not
    // insert the card as a new client.
    EXPECT_FALSE(w.saveRecord());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Ieraksts nav atrasts !!!")});
    EXPECT_EQ(f.count(QStringLiteral("N_KLIENTS"), QStringLiteral("GNOS LIKE 'Pazudis%'")), 0);

    // Opened after the delete: the same message, and the editor closes.
    f.dialogs.clear();
    open(w, isn);
    // qWait runs queued events, so a close that happens after show() has returned is seen by the
    // checks.
    QTest::qWait(10);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Ieraksts nav atrasts !!!")});
}

TEST(ClientEditor, NextCodeAndTheCodeCutAtTheEqualsSign)
{
    struct Case
    {
        QStringList codes;
        QString proposed;
    };
    // Worked cases: " 15 " is trimmed to 15, so the largest of 7 and 15 plus one gives 16, and
    // 'A12' counts for nothing. With no numeric code the proposal is 2. 9000000000 is past the
    // 32-bit range and still gives 9000000001. Twenty nines are more than a 64-bit integer holds,
    // so that code is skipped and 4 gives 5.
    const Case cases[] = {
            {{QStringLiteral("7"), QStringLiteral("A12"), QStringLiteral(" 15 ")},
             QStringLiteral("16")},
            {{QStringLiteral("A12")}, QStringLiteral("2")},
            {{}, QStringLiteral("2")},
            {{QStringLiteral("9000000000")}, QStringLiteral("9000000001")},
            {{QStringLiteral("99999999999999999999"), QStringLiteral("4")}, QStringLiteral("5")},
    };
    for (const Case &c : cases) {
        // A fresh fixture per case, so only that case's codes exist.
        ClientsFixture f;
        for (const QString &code : c.codes)
            f.addClient(QStringLiteral("K ") + code, code);
        EXPECT_EQ(reference::nextClientCode(f.session), c.proposed)
                << c.codes.join(',').toStdString();
    }
    ClientsFixture f;
    Tn_klientEdit w(f.session, nullptr);
    open(w, 0);
    edit(w, "IDKODS")->setFocus();
    // On editingFinished the text from '=' on is dropped, so '123=Rīga' becomes '123'.
    edit(w, "IDKODS")->setText(QStringLiteral("123=Rīga"));
    Q_EMIT edit(w, "IDKODS")->editingFinished();
    EXPECT_EQ(edit(w, "IDKODS")->text(), QStringLiteral("123"));
    // This fixture has no numeric client codes, so btNextCode fills in 2.
    w.findChild<QPushButton *>(QStringLiteral("btNextCode"))->click();
    EXPECT_EQ(edit(w, "IDKODS")->text(), QStringLiteral("2"));
}

TEST(ClientEditor, SaveFollowsTheEditAndNewFlags)
{
    ClientsFixture f;
    const int isn = f.addClient(QStringLiteral("Esošs"));
    // With '02_TFTF' the save button is on for a new card and for a copy but off for an existing
    // client. With '02_TTFF' it is on for the existing client and still on for a new card.
    f.session.CurrentUserRights = QStringLiteral("02_TFTF");
    Tn_klientEdit w(f.session, nullptr);
    open(w, 0);
    EXPECT_TRUE(w.saveButton()->isEnabled());
    open(w, -isn);
    EXPECT_TRUE(w.saveButton()->isEnabled());
    open(w, isn);
    EXPECT_FALSE(w.saveButton()->isEnabled());
    f.session.CurrentUserRights = QStringLiteral("02_TTFF");
    open(w, isn);
    EXPECT_TRUE(w.saveButton()->isEnabled());
    open(w, 0);
    EXPECT_TRUE(w.saveButton()->isEnabled());
}

TEST(CaseAndContract, NewOnesNeedASavedClientAndStartFromItsData)
{
    ClientsFixture f;
    const int agent = f.addAgent(QStringLiteral("Atbildīgais"));
    const int isn = f.addClient(QStringLiteral("Ar lietām"), QString(), QString(), agent);
    Tn_klientEdit w(f.session, nullptr);
    // Key 0 means an unsaved client, so new case and new contract only say the client must be
    // saved first, and the case editor is not shown.
    open(w, 0);
    w.pages()->setCurrentIndex(1);
    w.newCase();
    w.newContract();
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{QStringLiteral("Sālumā jāsaglabā klienta dati, pēc tam varēs "
                                          "pievienot jaunu lietu !!!"),
                           QStringLiteral("Sālumā jāsaglabā klienta dati, pēc tam varēs "
                                          "pievienot jaunu līgumu !!!")}));
    EXPECT_EQ(w.caseEditor()->isVisible(), false);

    f.dialogs.clear();
    // For a saved client with no cases or contracts, editing a case and deleting a contract each
    // report there is nothing.
    open(w, isn);
    w.pages()->setCurrentIndex(1);
    w.editCase();
    w.deleteContract();
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{QStringLiteral("Nav izvēlēta lieta, kuru labot !!!"),
                           QStringLiteral("Nav datu, ko dzēst !!!")}));

    // A new case through the modal protocol: the client's employee, then 0 is refused.
    f.dialogs.clear();
    // Queued before newCase, which blocks in the case editor's modal loop; the timer runs inside
    // it. The case starts with the client's key and agent. Index -1 leaves no agent and is
    // refused, while key 1 is accepted.
    QTimer::singleShot(0, [&] {
        Tn_lietaEdit *c = w.caseEditor();
        EXPECT_EQ(c->editor().data().field(QStringLiteral("ISAGENTS")).asInt(), agent);
        EXPECT_EQ(c->editor().data().field(QStringLiteral("ISKLIENTS")).asInt(), isn);
        edit(*c, "GNOS")->setText(QStringLiteral("Tiesvedība"));
        c->findChild<QComboBox *>(QStringLiteral("ISAGENTS"))->setCurrentIndex(-1);
        EXPECT_FALSE(c->saveRecord());
        auto *agents = c->findChild<QComboBox *>(QStringLiteral("ISAGENTS"));
        agents->setCurrentIndex(agents->findData(1));
        EXPECT_TRUE(c->saveRecord());
    });
    w.newCase();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Nav ievadīts lietas atbildīgais !!!")});
    // After the modal closes there is one case, one 'J' audit row, and the case grid stands on the
    // new case.
    ASSERT_EQ(w.cases().recordCount(), 1);
    EXPECT_EQ(f.audit(QStringLiteral("J"), QStringLiteral("N_LIETA")),
              QStringList{QStringLiteral("Tiesvedība|")});
    auto *caseGrid = w.findChild<QTableView *>(QStringLiteral("grdLietas"));
    EXPECT_EQ(caseGrid->currentIndex().row(), 0);

    // A case with the placeholder employee is a case too; deleting it asks and audits.
    f.dialogs.answerYes();
    // answerYes confirms the delete, and the 'D' audit row holds the case name on both sides of
    // the bar.
    w.deleteCase();
    EXPECT_EQ(w.cases().recordCount(), 0);
    EXPECT_EQ(f.audit(QStringLiteral("D"), QStringLiteral("N_LIETA")),
              QStringList{QStringLiteral("Tiesvedība|Tiesvedība")});
}

TEST(CaseAndContract, ContractNumberIsUniqueAndTheDateHasNoTime)
{
    ClientsFixture f;
    const int isn = f.addClient(QStringLiteral("Līgumslēdzējs"));
    Tn_ligumsEdit c(f.session, nullptr);
    c.ClientIsn = isn;
    open(c, 0);
    // A new contract opens with a number already filled in and today's date.
    EXPECT_FALSE(edit(c, "NUMURS")->text().isEmpty());
    EXPECT_EQ(c.datePicker()->date(), QDate::currentDate());
    edit(c, "GNOS")->setText(QStringLiteral("Pakalpojumi"));
    // '000' is refused as a number already in use; clearing it gives the second message, no number
    // at all.
    edit(c, "NUMURS")->setText(QStringLiteral("000"));
    EXPECT_FALSE(c.saveRecord());
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Līguma numurs nedrīkst atkārtoties !!!")});
    edit(c, "NUMURS")->clear();
    EXPECT_FALSE(c.saveRecord());
    EXPECT_EQ(f.dialogs.messages().value(1), QStringLiteral("Nav ievadīts līguma numurs !!!"));

    edit(c, "NUMURS")->setText(QStringLiteral("L-1"));
    // The picked date is stored with 00:00 as its time.
    c.datePicker()->setDate(QDate(2026, 3, 9));
    EXPECT_TRUE(c.saveRecord());
    const int key = c.editIsn();
    EXPECT_EQ(f.scalar(fb::Sql("SELECT DATUMS FROM N_LIGUMS WHERE ISN=:I"),
                       {{QStringLiteral("I"), key}})
                      .toDateTime(),
              QDateTime(QDate(2026, 3, 9), QTime(0, 0)));

    // Saved again unchanged: its own number does not count.
    open(c, key);
    EXPECT_EQ(c.datePicker()->date(), QDate(2026, 3, 9));
    EXPECT_TRUE(c.saveRecord());
    // The unchanged resave adds exactly one 'L' audit row.
    EXPECT_EQ(f.audit(QStringLiteral("L"), QStringLiteral("N_LIGUMS")).size(), 1);

    // Another client's contract cannot take it.
    const int other = f.addClient(QStringLiteral("Otrs"));
    // A new contract of another client with 'L-1' is refused, so contract numbers must differ
    // across clients too, and N_LIGUMS still holds two rows.
    c.ClientIsn = other;
    open(c, 0);
    edit(c, "GNOS")->setText(QStringLiteral("Cits"));
    edit(c, "NUMURS")->setText(QStringLiteral("L-1"));
    EXPECT_FALSE(c.saveRecord());
    EXPECT_EQ(f.count(QStringLiteral("N_LIGUMS")), 2);
}

TEST(ClientEditor, BankListIsReadAgainWhenOpenedAndClearButtonsPutThePlaceholderBack)
{
    ClientsFixture f;
    const int isn = f.addClient(QStringLiteral("Klients"));
    Tn_klientEdit w(f.session, nullptr);
    open(w, isn);
    auto *banks = w.findChild<QComboBox *>(QStringLiteral("ISBANKA"));
    // The count is taken before a bank is added; pressing on the combo reads the list again,
    // giving one more entry while the selection stays on key 1.
    const int before = banks->count();
    f.exec(fb::Sql("INSERT INTO N_BANKA (GNOS) VALUES ('Jauna banka')"));
    f.tran().commitRetaining();
    QTest::mousePress(banks, Qt::LeftButton);
    EXPECT_EQ(banks->count(), before + 1);
    EXPECT_EQ(banks->currentData().toInt(), 1);
    banks->setCurrentIndex(banks->findText(QStringLiteral("Jauna banka")));
    // After another bank is chosen, ClearISBANKA puts key 1 back.
    w.findChild<QToolButton *>(QStringLiteral("ClearISBANKA"))->click();
    EXPECT_EQ(banks->currentData().toInt(), 1);
}

// Every number box of the client and contract editors, typed into as the user types: decimals
// with either point where the column takes them, and a refusal naming the box, with nothing
// written, for what the column cannot hold.
TEST(NumberBoxes, TypedNumbersAreStoredAsTypedOrRefusedNamingTheBox)
{
    ClientsFixture f;
    const int client = f.addClient(QStringLiteral("Skaitļi"));
    const QString days = QStringLiteral("Nekorekta vērtība laukā \"Apmaksas dienas\": jābūt "
                                        "veselam skaitlim no -2147483648 līdz 2147483647 !!!");
    const QString sumNoNumber
            = QStringLiteral("Nekorekta vērtība laukā \"Fiksētā summa\": jābūt skaitlim !!!");
    const QString hoursNoNumber
            = QStringLiteral("Nekorekta vērtība laukā \"Fiksētāis laiks (h)\": jābūt skaitlim !!!");
    // Worked bounds: 99999999999999 and 10000000000000 both exceed 9 999 999 999 999,99 and get
    // the range message. '1e3' is 1000 as a sum but refused as days, ',5' is 0.5 only in decimal
    // boxes, leading zeros in '0000000000030' still give 30, and 99999999999 exceeds 2147483647.
    const struct
    {
        const char *box; // object name = column
        const char *typed;
        double stored;   // when saved
        QString refusal; // else
    } cases[] = {
            {"FIX_SUMMA", "12.50", 12.5, {}},
            {"FIX_SUMMA", "12,50", 12.5, {}},
            {"FIX_SUMMA", "1000.5", 1000.5, {}},
            {"FIX_SUMMA", "-3", -3, {}},
            {"FIX_STUNDAS", "12.50", 12.5, {}},
            {"FIX_STUNDAS", "12,50", 12.5, {}},
            {"FIX_STUNDAS", "1000.5", 1000.5, {}},
            {"FIX_SUMMA",
             "99999999999999",
             0,
             QStringLiteral("Laukā \"Fiksētā summa\": Nekorekta summa: tai jābūt no "
                            "-9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!")},
            // Every key is kept: the whole text is the number, or no number at all.
            {"FIX_SUMMA", "1 234,50", 0, sumNoNumber},
            {"FIX_SUMMA", "1.234,50", 0, sumNoNumber},
            {"FIX_SUMMA", "12,5.0", 0, sumNoNumber},
            {"FIX_SUMMA", "1e3", 1000, {}},
            {"FIX_SUMMA", "+5", 5, {}},
            {"FIX_SUMMA", ",5", 0.5, {}},
            {"FIX_SUMMA",
             "10000000000000",
             0,
             QStringLiteral("Laukā \"Fiksētā summa\": Nekorekta summa: tai jābūt no "
                            "-9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!")},
            {"FIX_STUNDAS", "1.234,50", 0, hoursNoNumber},
            {"FIX_STUNDAS", ",5", 0.5, {}},
            {"KONSIGN_DIENAS", "30", 30, {}},
            {"KONSIGN_DIENAS", "99999999999", 0, days},
            {"KONSIGN_DIENAS", "30,5", 0, days},
            {"KONSIGN_DIENAS", "0000000000030", 30, {}},
            {"KONSIGN_DIENAS", "1234567890123456789", 0, days},
            {"KONSIGN_DIENAS", "1 234,50", 0, days},
            {"KONSIGN_DIENAS", "1.234,50", 0, days},
            {"KONSIGN_DIENAS", "12,5.0", 0, days},
            {"KONSIGN_DIENAS", "1e3", 0, days},
            {"KONSIGN_DIENAS", "+5", 5, {}},
            {"KONSIGN_DIENAS", ",5", 0, days},
            {"KONSIGN_DIENAS", "10000000000000", 0, days},
    };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.box);
        SCOPED_TRACE(column.toStdString() + " " + c.typed);
        f.dialogs.clear();
        // Boxes named FIX_ are on the contract editor, which opens a new contract each round (key
        // 0); the others are on the client editor, opened on the existing client.
        const bool contract = column.startsWith(QLatin1String("FIX_"));
        // Both editors are built fresh each round, but only the one w points at is shown and
        // saved.
        Tn_ligumsEdit contractEditor(f.session, nullptr);
        Tn_klientEdit clientEditor(f.session, nullptr);
        core::EditorWindow *w = &clientEditor;
        QString table = QStringLiteral("N_KLIENTS");
        int key = client;
        if (contract) {
            contractEditor.ClientIsn = client;
            w = &contractEditor;
            table = QStringLiteral("N_LIGUMS");
            key = 0;
        }
        open(*w, key);
        if (contract) {
            edit(*w, "GNOS")->setText(QStringLiteral("Līgums"));
            // The number is 'N-' plus the current contract count, which grows with each saved
            // contract, so the number-uniqueness check does not refuse the save.
            edit(*w, "NUMURS")->setText(QStringLiteral("N-") + QString::number(f.count(table)));
        }
        QLineEdit *box = edit(*w, c.box);
        box->clear();
        // keyClicks types each character through the box's input filter, and the next check
        // requires the box to have kept all of them.
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));
        const int before = f.count(table);
        // A refusal must show exactly that one message and leave the row count unchanged.
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(w->saveRecord());
            EXPECT_EQ(f.dialogs.messages(), QStringList{c.refusal});
            EXPECT_EQ(f.count(table), before);
            continue;
        }
        ASSERT_TRUE(w->saveRecord()) << f.dialogs.messages().join('|').toStdString();
        const int saved = contract ? w->editIsn() : client;
        EXPECT_DOUBLE_EQ(
                f.scalar(fb::SqlTestDoor::of(QStringLiteral("SELECT %1 FROM %2 WHERE ISN=:I")
                                                     .arg(column, table)),
                         {{QStringLiteral("I"), saved}})
                        .toDouble(),
                c.stored);
        // Shown again with the box's decimals.
        open(*w, saved);
        if (contract)
            EXPECT_EQ(box->text(), core::formatDecimal(c.stored, 2));
        else
            EXPECT_EQ(box->text(), QString::number(c.stored));
    }
}

TEST(NumberBoxes, TextThatIsNoNumberIsRefusedBeforeTheDatabaseSeesIt)
{
    ClientsFixture f;
    const int client = f.addClient(QStringLiteral("Burti"));
    Tn_klientEdit w(f.session, nullptr);
    open(w, client);
    // Put there as a paste past the box's filter would.
    for (const QString &text : {QStringLiteral("abc"), QStringLiteral("12.5")}) {
        f.dialogs.clear();
        edit(w, "KONSIGN_DIENAS")->setText(text);
        EXPECT_FALSE(w.saveRecord());
        EXPECT_EQ(
                f.dialogs.messages(),
                QStringList{QStringLiteral("Nekorekta vērtība laukā \"Apmaksas dienas\": jābūt "
                                           "veselam skaitlim no -2147483648 līdz 2147483647 !!!")});
    }
    // Neither attempt wrote anything: the days column is still NULL.
    EXPECT_TRUE(column(f, client, QStringLiteral("KONSIGN_DIENAS")).isNull());
    const int contracts = f.count(QStringLiteral("N_LIGUMS"));
    Tn_ligumsEdit c(f.session, nullptr);
    c.ClientIsn = client;
    open(c, 0);
    edit(c, "GNOS")->setText(QStringLiteral("Līgums"));
    // '1h' in the hours box is refused as no number, and no contract row is added.
    edit(c, "FIX_STUNDAS")->setText(QStringLiteral("1h"));
    f.dialogs.clear();
    EXPECT_FALSE(c.saveRecord());
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral(
                      "Nekorekta vērtība laukā \"Fiksētāis laiks (h)\": jābūt skaitlim !!!")});
    EXPECT_EQ(f.count(QStringLiteral("N_LIGUMS")), contracts);
}

TEST(ClientEditor, StaleCardIsNotSavedOverAnotherWorkstationsChange)
{
    ClientsFixture f;
    const int isn = f.addClient(QStringLiteral("Vecais"));
    Tn_klientEdit w(f.session, nullptr);
    open(w, isn);
    // Another workstation saves a new phone while the card is open here.
    f.commitElsewhere(fb::Sql("UPDATE N_KLIENTS SET TELEFONS='222' WHERE ISN=:I"),
                      {{QStringLiteral("I"), isn}});
    QLineEdit *name = edit(w, "GNOS");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Jaunais"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btSave")), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.texts(),
              QStringList{QStringLiteral("Šo ierakstu pa to laiku ir mainījusi cita darbstacija, "
                                         "tāpēc izmaiņas netika saglabātas. Ieraksts parādīts no "
                                         "jauna; pārbaudiet to un saglabājiet vēlreiz.")});
    // The committed row keeps the name 'Vecais' with the other side's phone '222', and no 'L'
    // audit was written.
    EXPECT_EQ(f.committed(fb::Sql("SELECT GNOS || '/' || TELEFONS FROM N_KLIENTS WHERE ISN=")
                          + QString::number(isn))
                      .toString(),
              QStringLiteral("Vecais/222"));
    EXPECT_TRUE(f.audit(QStringLiteral("L"), QStringLiteral("N_KLIENTS")).isEmpty());
    // Shown afresh: the other phone, the name typed here.
    EXPECT_EQ(edit(w, "TELEFONS")->text(), QStringLiteral("222"));
    EXPECT_EQ(name->text(), QStringLiteral("Jaunais"));

    // A second press saves 'Jaunais/222' with no new message.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btSave")), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.texts().size(), 1);
    EXPECT_EQ(f.committed(fb::Sql("SELECT GNOS || '/' || TELEFONS FROM N_KLIENTS WHERE ISN=")
                          + QString::number(isn))
                      .toString(),
              QStringLiteral("Jaunais/222"));

    // The same field changed on both: the other workstation's value is shown, not the typed one.
    open(w, isn);
    // When both sides changed GNOS, the reload shows 'Cits', the typed 'Trešais' is lost, and
    // saveRecord returns false.
    f.commitElsewhere(fb::Sql("UPDATE N_KLIENTS SET GNOS='Cits' WHERE ISN=:I"),
                      {{QStringLiteral("I"), isn}});
    name->setText(QStringLiteral("Trešais"));
    EXPECT_FALSE(w.saveRecord());
    EXPECT_EQ(name->text(), QStringLiteral("Cits"));
    EXPECT_EQ(f.committed(fb::Sql("SELECT GNOS FROM N_KLIENTS WHERE ISN=") + QString::number(isn))
                      .toString(),
              QStringLiteral("Cits"));
}

// Payment days give an invoice's due date: as many as a date cannot take are refused at the
// save, naming the box, before invoicing fails on them.
TEST(ClientEditor, PaymentDaysAreBounded)
{
    ClientsFixture f;
    const int client = f.addClient(QStringLiteral("Dienas"));
    const struct
    {
        const char *typed;
        QVariant stored; // invalid: refused
    } cases[] = {{"36500", 36500}, {"0", 0}, {"36501", {}}, {"3000000", {}}, {"-1", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        f.dialogs.clear();
        // A new editor for each case, opened on the same client.
        Tn_klientEdit w(f.session, nullptr);
        open(w, client);
        QLineEdit *box = edit(w, "KONSIGN_DIENAS");
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        // The stored value before the attempt, which a refused save must leave unchanged.
        const QVariant before = column(f, client, QStringLiteral("KONSIGN_DIENAS"));
        if (c.stored.isValid()) {
            ASSERT_TRUE(w.saveRecord()) << f.dialogs.messages().join('|').toStdString();
            EXPECT_EQ(column(f, client, QStringLiteral("KONSIGN_DIENAS")).toInt(),
                      c.stored.toInt());
            continue;
        }
        EXPECT_FALSE(w.saveRecord());
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{"Nekorekta vērtība laukā \"Apmaksas dienas\": jābūt veselam "
                              "skaitlim no 0 līdz 36 500 !!!"});
        EXPECT_EQ(column(f, client, QStringLiteral("KONSIGN_DIENAS")), before);
    }
}
