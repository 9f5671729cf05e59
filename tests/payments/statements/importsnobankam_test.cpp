/*
 * Tests the bank statement import window, which takes statement lines either from setLines or from
 * ISO camt XML files picked through the file dialog. It shows those lines in the grid grdApmaksas,
 * lets the client, payment type and amount be edited there, and writes payments when btApmaksat is
 * pressed. Each test builds a PaymentsFixture whose recording dialogs answer file prompts,
 * questions and messages; some tests swap in subclasses that watch the progress dialog or answer
 * with the default button. Outcomes are checked through the recorded texts and the fixture's paid,
 * scalar and committed queries. The file also builds camt.053 and camt.054 documents in memory.
 */
#include "app/menuwindows.h"
#include "core/ui/lookuplist.h"
#include "core/ui/numberfield.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "payments/received/apmaksdati.h"
#include "payments/received/apmaksedit.h"
#include "payments/statements/importsnobankam.h"
#include "tests/payments/received/paymentsfixture.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/writtenfile.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// A line of Ozols's payment matched to its client and to one invoice.
payments::statements::StatementLine matchedLine(const PaymentsFixture &f, int invoice, double summa)
{
    // The date, number and payer here are the ones the refusal messages quote back, for example
    // "Datums: 10.04.2024 Numurs: NTRY-2" once the number is changed.
    payments::statements::StatementLine line;
    line.datums = QDate(2024, 4, 10);
    line.numurs = "NTRY-1";
    line.klients = "OZOLS SIA";
    line.summa = summa;
    // Client and invoice keys are lists in which every key ends in "|", so one match reads
    // "<key>|" and two read "<a>|<b>|".
    line.isKlientLine = QString::number(f.client) + "|";
    line.isRekini = QString::number(invoice) + "|";
    return line;
}

} // namespace

// Goes through the payments window's action to the global ImportsNoBankam window, then saves one
// line of 50 against an invoice of 30.
TEST(ImportWindow, OpenedFromThePaymentsWindowAndSavesItsLines)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    // The registry is emptied and the menu windows are registered so the action can build the
    // import window; it is emptied again at the end so no later test finds this window.
    core::windowRegistry().clear();
    registerMainMenuWindows();
    To_apmaksEdit payments(f.session, nullptr);
    // The global points at a window on this stack and is reset to null before that window goes out
    // of scope.
    o_apmaksEdit = &payments;
    QAction *item = payments.findChild<QAction *>("ApmaksuImports");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_NE(ImportsNoBankam, nullptr);
    EXPECT_TRUE(ImportsNoBankam->isVisible());

    auto *types = ImportsNoBankam->findChild<QComboBox *>("cmbApmVeidi");
    // Choosing the bank as the default type is what makes column 9 show "Banka" for a line that
    // has no type of its own.
    types->setCurrentIndex(types->findData(f.bank));
    const payments::statements::StatementLine line = matchedLine(f, a, 50);
    ImportsNoBankam->setLines({line});
    auto *grid = ImportsNoBankam->findChild<QTableView *>("grdApmaksas");
    auto *m = grid->model();
    // Column 4 renders the line's client key list as names, each followed by ";". Column 2 shows
    // the amount in the C locale set above.
    EXPECT_EQ(m->data(m->index(0, 4)).toString(), "Ozols SIA;");
    EXPECT_EQ(m->data(m->index(0, 9)).toString(), "Banka");
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "50.00");

    // The slot is called directly; the other tests click the button instead.
    ImportsNoBankam->btApmaksatClick();
    EXPECT_FALSE(ImportsNoBankam->isVisible());
    EXPECT_EQ(
            f.dialogs.messages(),
            QStringList("Saglabātas apmaksas: 1 no 1\nIzlaistas (jau ievadītas): 0\nAtteiktas: 0"));
    // Of the 50, 30 closes the invoice and the remaining 20 is kept as PARPALIKUMS on the single
    // header.
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_EQ(f.scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD").toDouble(), 20);
    EXPECT_EQ(payments.dati()->O_APMAKS_HD.recordCount(), 1);
    // The list still holds its one line after a save that hid the window.
    EXPECT_EQ(ImportsNoBankam->lines().size(), 1u);

    // Without the right to add payments the item stays off.
    f.session.CurrentUserRights = QStringLiteral("10_TTFT");
    To_apmaksEdit reader(f.session, nullptr);
    EXPECT_FALSE(reader.findChild<QAction *>("ApmaksuImports")->isEnabled());
    // The test owns the global window and deletes it before clearing the registry.
    delete ImportsNoBankam;
    o_apmaksEdit = nullptr;
    core::windowRegistry().clear();
}

namespace {

// Answers as the recording dialogs do, and notes the window's progress while a message waits.
class ProgressWatchingDialogs : public testsupport::RecordingDialogs
{
public:
    // Set by the test to the import window. While it is null, no progress is looked up.
    QWidget *window = nullptr;
    QStringList progressSeen;

protected:
    void
    showMessage(const QString &text, const QString &caption, platform::DialogIcon icon) override
    {
        // If a dlgProgress is still a child when a message appears, its "label value/max" is
        // noted, so an empty list proves that every message came after the progress was removed.
        if (auto *p = window ? window->findChild<QProgressDialog *>("dlgProgress") : nullptr)
            progressSeen << QStringLiteral("%1 %2/%3")
                                    .arg(p->labelText())
                                    .arg(p->value())
                                    .arg(p->maximum());
        // The message is still recorded by the base class, so messages() also lists it.
        RecordingDialogs::showMessage(text, caption, icon);
    }
};

} // namespace

// One message for a save, after the progress is gone: the line refused mid-save is named in it.
// A list none of whose lines has a payment type is said once, naming the boxes, before anything
// is written, however many lines it has.
TEST(ImportWindow, ASaveSaysOneMessage)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 100);
    ProgressWatchingDialogs dialogs; // in place of the fixture's while it lives
    TImportsNoBankam window(f.session, nullptr);
    dialogs.window = &window;
    window.show();
    auto *types = window.findChild<QComboBox *>("cmbApmVeidi");
    types->setCurrentIndex(types->findData(f.bank));
    const payments::statements::StatementLine line = matchedLine(f, a, 20);
    // This copy has no client and no invoices, so the save refuses it while the matched line goes
    // through.
    payments::statements::StatementLine unknown = line;
    unknown.numurs = "NTRY-2";
    unknown.klients = "KĻAVA SIA";
    unknown.isKlientLine.clear();
    unknown.isRekini.clear();
    window.setLines({line, unknown});
    QTest::mouseClick(window.findChild<QPushButton *>("btApmaksat"), Qt::LeftButton);
    EXPECT_EQ(dialogs.progressSeen, QStringList()) << "no message while the progress is up";
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(
            "Apmaksu izdarīt neizdevās !!!\nKlients : KĻAVA SIA Datums: 10.04.2024 Numurs: NTRY-2"))
            << dialogs.messages()[0].toStdString();
    EXPECT_EQ(window.findChild<QProgressDialog *>("dlgProgress"), nullptr) << "gone at the end";
    // Only the matched line's 20 is paid and exactly one header is committed.
    EXPECT_DOUBLE_EQ(f.paid(a), 20);
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 1);

    // 2,000 lines read with no default payment type.
    dialogs.clear();
    // Index 0 means no default type. 2000 such lines must give one message before anything is
    // written, and the window and list must stay as they were.
    types->setCurrentIndex(0);
    window.setLines(std::vector<payments::statements::StatementLine>(2000, line));
    QTest::mouseClick(window.findChild<QPushButton *>("btApmaksat"), Qt::LeftButton);
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.messages(),
              QStringList("Nevienai rindai nav izvēlēts apmaksas veids, nekas nav saglabāts !!!\n"
                          "Izvēlieties to rindām kolonnā \"Apmaksas veids\" vai izvēlieties "
                          "\"Noklusētais apmaksas veids :\" un nolasiet failu vēlreiz."));
    // The count is still the one header from the first save.
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.lines().size(), 2000u);
}

// A payment type added elsewhere while the window is open is offered when the user comes back to
// it; the chosen one stays chosen.
TEST(ImportWindow, APaymentTypeAddedMeanwhileIsOffered)
{
    PaymentsFixture f;
    TImportsNoBankam window(f.session, nullptr);
    QWidget elsewhere;
    window.show();
    auto *types = window.findChild<QComboBox *>("cmbApmVeidi");
    types->setCurrentIndex(types->findData(f.bank));
    // A new type is inserted and committed. The combo has not reloaded yet, so the key is not
    // found.
    const int added = f.insert("INSERT INTO N_APMVEIDS (GNOS) VALUES ('Karte') RETURNING ISN");
    f.tran().commitRetaining();
    EXPECT_EQ(types->findData(added), -1);
    // Activating another window and then the import window again makes the combo reload. Each wait
    // gives up after 2000 ms.
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, 2000));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    EXPECT_GE(types->findData(added), 0);
    // Reloading keeps the bank as the chosen type.
    EXPECT_EQ(core::selectedKey(types), f.bank);
}

namespace {

// Answers every question with its default button, as a user pressing Enter does.
class DefaultAnswers : public testsupport::RecordingDialogs
{
protected:
    bool askQuestion(const QString &text,
                     const QString &caption,
                     platform::DefaultButton defaultButton) override
    {
        // Sets the recorded answer to Yes exactly when the default button is Yes, then lets the
        // base class record the question.
        answer(defaultButton == platform::DefaultButton::Yes);
        return RecordingDialogs::askQuestion(text, caption, defaultButton);
    }
};

// The import window shown with the bank payment type chosen, every question answered with its
// default button.
struct ShownImport
{
    explicit ShownImport(PaymentsFixture &f)
        : window(f.session, nullptr)
    {
        // Shown first, then the bank is chosen as the default type, as a user would do.
        window.show();
        auto *types = window.findChild<QComboBox *>("cmbApmVeidi");
        types->setCurrentIndex(types->findData(f.bank));
    }

    // "ISO - XML" reading `path`.
    void read(const QString &path)
    {
        // The file dialog's answer is queued before the click that asks for it.
        dialogs.answerFile(path);
        QTest::mouseClick(window.findChild<QPushButton *>("btISO"), Qt::LeftButton);
    }
    void press(const char *button)
    {
        QTest::mouseClick(window.findChild<QPushButton *>(button), Qt::LeftButton);
    }

    // Members are built in declaration order, so these dialogs take over from the fixture's before
    // the window exists, and are destroyed after it.
    DefaultAnswers dialogs; // in place of the fixture's while it lives
    TImportsNoBankam window;
};

// Text put verbatim into one camt entry: amount with a dot decimal, day as yyyy-mm-dd, and purpose
// as the unstructured remittance text.
struct Entry
{
    const char *ref;
    const char *amount;
    const char *day;
    const char *payer;
    const char *iban;
    const char *purpose;
};

// Builds a camt.053.001.02 statement holding one credit entry per Entry. The values are inserted
// without escaping, so they must hold no XML markup characters.
QByteArray camt(std::initializer_list<Entry> entries)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                     "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">\n"
                     "<BkToCstmrStmt><Stmt>\n";
    // The six-argument arg replaces %1 to %6 in one pass, so a value that itself contains "%2" is
    // not substituted again.
    for (const Entry &e : entries)
        xml += QStringLiteral("<Ntry><NtryRef>%1</NtryRef><Amt Ccy=\"EUR\">%2</Amt>"
                              "<CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>%3</Dt></BookgDt>"
                              "<NtryDtls><TxDtls><RltdPties><Dbtr><Nm>%4</Nm></Dbtr>"
                              "<DbtrAcct><Id><IBAN>%5</IBAN></Id></DbtrAcct></RltdPties>"
                              "<RmtInf><Ustrd>%6</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n")
                       .arg(QString::fromUtf8(e.ref),
                            QString::fromUtf8(e.amount),
                            QString::fromUtf8(e.day),
                            QString::fromUtf8(e.payer),
                            QString::fromUtf8(e.iban),
                            QString::fromUtf8(e.purpose))
                       .toUtf8();
    return xml + "</Stmt></BkToCstmrStmt></Document>\n";
}

} // namespace

// A save that refused a line, then the same file read and saved again pressing Enter at every
// question: the lines saved before are asked about once and kept out, even one paid to a client
// that shares its account with another, and only the refused line is written.
TEST(ImportWindow, AStatementSavedAgainEntersOnlyWhatIsNew)
{
    // Three lines: one whose account two clients share, one matched to Ozols, and one from an
    // account no client has yet.
    PaymentsFixture f;
    const int ozols = f.addInvoice(f.client, "01.02.2024", "RK-8", 30);
    const int alfa = f.addClient(QStringLiteral("Alfa SIA"));
    const int beta = f.addClient(QStringLiteral("Beta SIA"));
    const int shared = f.addInvoice(beta, "01.02.2024", "RK-7", 40);
    // Alfa and Beta get the same account, so the KOP-1 line matches both and keeps both keys.
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_KLIENTS SET BANKAS_KONTS='LV10KOPIGS0000000001' WHERE ISN IN "
                           "(%1, %2)")
                    .arg(alfa)
                    .arg(beta)));
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_KLIENTS SET BANKAS_KONTS='LV20OZOLS00000000002' WHERE ISN=%1")
                    .arg(f.client)));
    f.tran().commitRetaining();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("izraksts.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // KOP-1 pays 40 toward RK-7, Beta's invoice. OZ-2 pays 30 toward Ozols's RK-8. NEZ-3 is a 20
    // advance from Kļava's account.
    file.write(camt(
            {{"KOP-1", "40.00", "2024-04-10", "Alfa un Beta", "LV10KOPIGS0000000001", "RK-7"},
             {"OZ-2", "30.00", "2024-04-10", "Ozols SIA", "LV20OZOLS00000000002", "RK-8"},
             {"NEZ-3", "20.00", "2024-04-11", "Kļava SIA", "LV30KLAVA00000000003", "avanss"}}));
    file.close();

    ShownImport shown(f);
    DefaultAnswers &dialogs = shown.dialogs;
    TImportsNoBankam &window = shown.window;
    auto *save = window.findChild<QPushButton *>("btApmaksat");
    shown.read(path);
    ASSERT_EQ(window.lines().size(), 3u);
    // The shared account yields both candidate clients, in the form "alfa|beta|".
    EXPECT_EQ(window.lines()[0].line.isKlientLine, QStringLiteral("%1|%2|").arg(alfa).arg(beta));

    // Kļava is no client yet: its line is refused, named in the one message, and stays, the
    // window with it.
    QTest::mouseClick(save, Qt::LeftButton);
    // Two of three are saved and one is refused; its reason is given in this same message,
    // together with a note that refused lines stay in the list.
    EXPECT_EQ(
            dialogs.messages(),
            QStringList("Saglabātas apmaksas: 2 no 3\nIzlaistas (jau ievadītas): 0\nAtteiktas: 1\n"
                        "Apmaksu izdarīt neizdevās !!!\nKlients : Kļava SIA Datums: 11.04.2024 "
                        "Numurs: NEZ-3 Summa: "
                        + core::moneyText(20)
                        + " — Nav izvēlēts klients !!!\nAtteiktās rindas palika sarakstā: tās "
                          "var labot un saglabāt vēlreiz."));
    EXPECT_TRUE(window.isVisible());
    // Saved lines leave the list and only the refused NEZ-3 remains.
    ASSERT_EQ(window.lines().size(), 1u);
    EXPECT_EQ(window.lines()[0].line.numurs, "NEZ-3");
    EXPECT_DOUBLE_EQ(f.paid(shared), 40);
    EXPECT_DOUBLE_EQ(f.paid(ozols), 30);

    // The client is added and the same file read and saved again.
    const int klava = f.addClient(QStringLiteral("Kļava SIA"));
    f.exec(fb::SqlTestDoor::of(
            QStringLiteral("UPDATE N_KLIENTS SET BANKAS_KONTS='LV30KLAVA00000000003' WHERE ISN=%1")
                    .arg(klava)));
    f.tran().commitRetaining();
    dialogs.clear();
    shown.read(path);
    ASSERT_EQ(window.lines().size(), 3u);
    QTest::mouseClick(save, Qt::LeftButton);
    // The two lines saved before (40 + 30 = 70) are asked about in one question. Its default
    // answer leaves them out.
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].endsWith("Jau ievadītas rindas: 2, summa kopā: "
                                                + core::moneyText(70)
                                                + "\nVai tiešām vēlaties dublēt ?"))
            << dialogs.questions()[0].toStdString();
    EXPECT_EQ(dialogs.messages(),
              QStringList("Saglabātas apmaksas: 1 no 3\nIzlaistas (jau ievadītas): 2\n"
                          "Atteiktas: 0"));
    EXPECT_FALSE(window.isVisible());
    // 40 + 30 from the first save plus Kļava's 20 gives 90, and the invoices stay paid exactly
    // once.
    EXPECT_DOUBLE_EQ(f.committed("SELECT SUM(SUMMA + PARPALIKUMS) FROM O_APMAKS_HD").toDouble(),
                     90);
    EXPECT_DOUBLE_EQ(f.paid(shared), 40);
    EXPECT_DOUBLE_EQ(f.paid(ozols), 30);
    EXPECT_EQ(f.brokenInvariants(), "");
}

// Pressing delete with no lines gives a message and no confirmation question, and the window stays
// open.
TEST(ImportWindow, DeleteOnAnEmptyListSaysSo)
{
    PaymentsFixture f;
    TImportsNoBankam window(f.session, nullptr);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>("btDzest"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages(), QStringList{"Nav datu, ko dzēst !!!"});
    EXPECT_TRUE(f.dialogs.questions().isEmpty());
    EXPECT_TRUE(window.isVisible());
}

TEST(ImportWindow, BothReadersAskForTheStatementFileAlike)
{
    PaymentsFixture f;
    QTemporaryDir dir;
    TImportsNoBankam window(f.session, nullptr);
    // Both readers are clicked with a path that does not exist. Only the file request they make is
    // compared here.
    for (const char *reader : {"btISO", "btFidaVista"}) {
        f.dialogs.clear();
        // A file that is not there: asked for, then refused.
        f.dialogs.answerFile(dir.filePath(QStringLiteral("nav.xml")));
        window.findChild<QPushButton *>(reader)->click();
        ASSERT_FALSE(f.dialogs.shown().isEmpty()) << reader;
        // The first thing shown is the file request, whose caption, filter and extension must be
        // the same for both buttons.
        const platform::FileDialogRequest asked = f.dialogs.shown().first().file;
        EXPECT_EQ(asked.caption, QStringLiteral("Kur atrodas ISO formāta xml fails ?")) << reader;
        EXPECT_EQ(asked.filter, QStringLiteral("XML faili|*.XML")) << reader;
        EXPECT_EQ(asked.defaultExtension, QStringLiteral("XML")) << reader;
    }
}

// The database is read while the file is: a file refused half-way leaves an empty list and a
// connection the next read uses as before.
TEST(ImportWindow, ReadsAFileAfterABrokenOne)
{
    PaymentsFixture f;
    QTemporaryDir dir;
    QFile good(QStringLiteral(CORVANTIS_SOURCE_DIR
                              "/tests/data/bank-statements/camt053-credit-batch.xml"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    const QString goodPath = dir.filePath(QStringLiteral("labs.xml"));
    const QString brokenPath = dir.filePath(QStringLiteral("bojats.xml"));
    for (const auto &[path, content] :
         {std::pair(goodPath, bytes), std::pair(brokenPath, bytes.left(bytes.size() / 2))}) {
        // Each QFile closes when it is destroyed at the end of its iteration, before the window
        // reads it.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    TImportsNoBankam window(f.session, nullptr);
    auto *button = window.findChild<QPushButton *>("btISO");
    f.dialogs.answerFile(goodPath);
    button->click();
    // The sample statement gives three lines.
    ASSERT_EQ(window.lines().size(), 3u);

    f.dialogs.clear();
    f.dialogs.answerFile(brokenPath);
    button->click();
    // A broken file empties the list and gives a single message beginning with the damaged-file
    // text.
    EXPECT_TRUE(window.lines().empty());
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages().first().startsWith(
            QStringLiteral("Konta izraksta fails ir bojāts !!!")))
            << f.dialogs.messages().first().toStdString();

    // The same window, with its same connection, reads the good file again in full.
    f.dialogs.answerFile(goodPath);
    button->click();
    EXPECT_EQ(window.lines().size(), 3u);
}

TEST(ImportWindow, GridEditorsOfferClientsAndTypesAndWriteTheChosenKey)
{
    PaymentsFixture f;
    TImportsNoBankam window(f.session, nullptr);
    payments::statements::StatementLine line;
    line.isKlientLine = QString::number(f.client) + "|";
    // With no default type, the line's own type starts at 0, which the type case expects to see as
    // shown.
    window.findChild<QComboBox *>("cmbApmVeidi")->setCurrentIndex(0); // no default type
    window.setLines({line});
    auto *grid = window.findChild<QTableView *>("grdApmaksas");
    // Column 4 edits the client through cmbKlients and starts on the line's client. Column 9 edits
    // the type through cmbApmVeidi2 and starts on nothing.
    const struct
    {
        int column;
        const char *editor;
        int shown; // the line's key, selected when the editor opens (0: none)
        int chosen;
        const char *chosenText;
    } cases[] = {{4, "cmbKlients", f.client, f.other, "Bērzs AS;"},
                 {9, "cmbApmVeidi2", 0, f.cash, "Kase"}};
    for (const auto &c : cases) {
        const QModelIndex index = grid->model()->index(0, c.column);
        QAbstractItemDelegate *delegate = grid->itemDelegateForColumn(c.column);
        std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), {}, index));
        auto *box = qobject_cast<QComboBox *>(editor.get());
        ASSERT_NE(box, nullptr) << c.editor;
        EXPECT_EQ(box->objectName(), QString::fromLatin1(c.editor));
        delegate->setEditorData(box, index);
        // A combo with no selection counts as key 0, so "none" and key 0 are compared alike.
        EXPECT_EQ(box->currentIndex() < 0 ? 0 : box->currentData().toInt(), c.shown) << c.editor;
        box->setCurrentIndex(box->findData(c.chosen));
        // The chosen key goes to EditRole, while the display shows its name; client names end in
        // ";".
        delegate->setModelData(box, grid->model(), index);
        EXPECT_EQ(grid->model()->data(index, Qt::EditRole).toInt(), c.chosen) << c.editor;
        EXPECT_EQ(grid->model()->data(index).toString(), QString::fromUtf8(c.chosenText));
    }
    // Choosing a client replaces the whole key list with the single "<other>|", and the chosen
    // type is kept in the line's type.
    EXPECT_EQ(window.lines().front().line.isKlientLine, QString::number(f.other) + "|");
    EXPECT_EQ(window.lines().front().type, f.cash);
}

TEST(ImportWindow, TypedSumThatIsNoAmountIsRefusedNamingTheColumn)
{
    PaymentsFixture f;
    TImportsNoBankam window(f.session, nullptr);
    payments::statements::StatementLine line;
    line.summa = 50;
    window.setLines({line});
    auto *grid = window.findChild<QTableView *>("grdApmaksas");
    const QModelIndex index = grid->model()->index(0, 2);
    // The limits are ±9 999 999 999 999,99, written with Latvian grouping and a comma.
    const QString range = QStringLiteral("Laukā \"SUMMA\": Nekorekta summa: tai jābūt no "
                                         "-9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!");
    const struct
    {
        const char *typed;
        QString message; // empty: taken
        double summa;
    } cases[] = {
            {"nan", range, 50},
            {"1e308", range, 50},
            {"abc", QStringLiteral("Nekorekta vērtība laukā \"SUMMA\": jābūt skaitlim !!!"), 50},
            {"12,50", {}, 12.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        f.dialogs.clear();
        QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(index);
        std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), {}, index));
        auto *box = qobject_cast<QLineEdit *>(editor.get());
        ASSERT_NE(box, nullptr);
        // The editor is cleared so that only the typed text is parsed.
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        delegate->setModelData(box, grid->model(), index);
        EXPECT_EQ(f.dialogs.messages(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_DOUBLE_EQ(window.lines().front().line.summa, c.summa);
    }
}

// An amount the file wrote as no amount is refused at the save naming it; an amount typed in its
// place is saved.
TEST(ImportWindow, ATypedSumTakesThePlaceOfWhatTheFileWrote)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 100);
    TImportsNoBankam window(f.session, nullptr);
    auto *types = window.findChild<QComboBox *>("cmbApmVeidi");
    types->setCurrentIndex(types->findData(f.bank));
    // The amount is 0 and the file's text is "5,00". The save refuses the line, quoting that text,
    // and pays nothing.
    payments::statements::StatementLine line = matchedLine(f, a, 0);
    line.summaText = QStringLiteral("5,00");
    window.setLines({line});
    auto *save = window.findChild<QPushButton *>("btApmaksat");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].contains(
            "summa 5,00 nav pozitīvs vesels centu skaits, nekas nav saglabāts"))
            << f.dialogs.messages()[0].toStdString();
    EXPECT_DOUBLE_EQ(f.paid(a), 0);

    f.dialogs.clear();
    window.show();
    auto *grid = window.findChild<QTableView *>("grdApmaksas");
    const QModelIndex index = grid->model()->index(0, 2);
    QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(index);
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), {}, index));
    auto *box = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(box, nullptr);
    box->clear();
    // Typing the same text in column 2 sets the amount itself, so the next save pays 5.
    QTest::keyClicks(box, QStringLiteral("5,00"));
    delegate->setModelData(box, grid->model(), index);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.paid(a), 5);
}

// Under a real (virtual) X display, two top-level windows: another window of the program holds
// the focus when the import window's save ends; its message opens above the import window, and
// active, so that it is never hidden behind it.
TEST(ImportWindowOnScreen, TheMessageOpensAboveTheWindowThatAskedAndActive)
{
    // Needs the X platform, because it checks real window stacking and activation.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "run under a virtual X display (ImportWindow.UnderVirtualDisplay)";
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 100);
    // This second top-level window is made active before the save, so the message must still land
    // above the import window.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Apmaksas"));
    other.resize(400, 300);
    other.show();
    TImportsNoBankam window(f.session, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *types = window.findChild<QComboBox *>("cmbApmVeidi");
    types->setCurrentIndex(types->findData(f.bank));
    payments::statements::StatementLine unknown = matchedLine(f, a, 20);
    unknown.isKlientLine.clear();
    unknown.isRekini.clear();
    // One matched line and one with no client, so the message reads "1 no 2".
    window.setLines({matchedLine(f, a, 20), unknown});
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));

    // With the recording dialogs taken out, a real QMessageBox is shown; the returned pointer is
    // restored once the box is closed.
    platform::Dialogs *recording = platform::setDialogs(nullptr);
    QWindow *owner = nullptr;
    QWindow *shown = nullptr;
    QWindow *onTop = nullptr;
    bool active = false;
    QString text;
    QTimer poll;
    poll.setInterval(20);
    // The click blocks inside the box's modal loop, where this 20 ms timer still fires. It notes
    // the text, the box's transient parent, whether the box becomes active within 5000 ms and
    // which window lies at its centre, and then presses Ok.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        text = box->text();
        shown = box->windowHandle();
        owner = shown->transientParent();
        active = QTest::qWaitForWindowActive(box, 5000);
        onTop = QGuiApplication::topLevelAt(box->frameGeometry().center());
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    window.findChild<QPushButton *>("btApmaksat")->click();
    platform::setDialogs(recording);
    EXPECT_TRUE(text.startsWith("Saglabātas apmaksas: 1 no 2")) << text.toStdString();
    // The box belongs to the import window, not to the window that held the focus.
    EXPECT_EQ(owner, window.windowHandle());
    EXPECT_TRUE(active);
    EXPECT_EQ(onTop, shown);
    EXPECT_DOUBLE_EQ(f.paid(a), 20);
}

namespace {

// A payer's transfer of 100,00 on 10.04.2024 under the bank's reference `ref`, with the payer's
// EndToEndId "1", as a statement (camt.053) or a notification (camt.054) gives it.
QByteArray transfers(const QList<QByteArray> &refs, bool notification)
{
    // The flag picks the namespace and the outer and inner elements: camt.054 notification or
    // camt.053 statement.
    const QByteArray kind = notification ? "054.001.08" : "053.001.02";
    const QByteArray outer = notification ? "BkToCstmrDbtCdtNtfctn" : "BkToCstmrStmt";
    const QByteArray inner = notification ? "Ntfctn" : "Stmt";
    QByteArray xml = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt." + kind + "\"><"
                     + outer + "><" + inner
                     + "><Acct><Id><IBAN>LV00OFIS0000000000001</IBAN></Id></Acct>";
    // Every entry has the same amount, day, payer, account and EndToEndId "1"; only the bank
    // reference differs.
    for (const QByteArray &ref : refs)
        xml += "<Ntry><Amt Ccy=\"EUR\">100.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>"
               "2024-04-10</Dt></BookgDt><AcctSvcrRef>"
               + ref
               + "</AcctSvcrRef><NtryDtls><TxDtls><Refs><EndToEndId>1</EndToEndId></Refs>"
                 "<RltdPties><Dbtr><Nm>Ozols SIA</Nm></Dbtr><DbtrAcct><Id><IBAN>"
                 "LV20OZOLS00000000002</IBAN></Id></DbtrAcct></RltdPties></TxDtls></NtryDtls>"
                 "</Ntry>";
    return xml + "</" + inner + "></" + outer + "></Document>";
}

} // namespace

// A notification answers for one line of the statement, whichever lines the office removes from
// the list: the statement of two transfers of one payer, one of them notified and saved before,
// saved with either line removed books the other as new.
TEST(ImportWindow, ANotificationAnswersForOneLineWhicheverIsRemoved)
{
    // Each pass removes a different row and starts from a new fixture.
    for (const int removedRow : {0, 1}) {
        SCOPED_TRACE(removedRow);
        PaymentsFixture f;
        f.exec(fb::SqlTestDoor::of(
                QStringLiteral(
                        "UPDATE N_KLIENTS SET BANKAS_KONTS='LV20OZOLS00000000002' WHERE ISN=%1")
                        .arg(f.client)));
        f.tran().commitRetaining();
        QTemporaryDir dir;
        // The notification N-A is saved first and books one header of 100.
        const QString notified = testsupport::writtenFile(
                dir, QStringLiteral("pazinojums.xml"), transfers({"N-A"}, true));
        const QString stated = testsupport::writtenFile(
                dir, QStringLiteral("izraksts.xml"), transfers({"S-A", "S-B"}, false));

        ShownImport shown(f);
        DefaultAnswers &dialogs = shown.dialogs;
        TImportsNoBankam &window = shown.window;
        shown.read(notified);
        shown.press("btApmaksat");
        ASSERT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 1);

        window.show();
        dialogs.clear();
        // Both statement lines describe the same kind of transfer as the notification. After
        // either one is deleted, the other is saved as new, with no duplicate question.
        shown.read(stated);
        ASSERT_EQ(window.lines().size(), 2u);
        auto *grid = window.findChild<QTableView *>("grdApmaksas");
        grid->setCurrentIndex(grid->model()->index(removedRow, 0));
        shown.press("btDzest");
        ASSERT_EQ(window.lines().size(), 1u);
        shown.press("btApmaksat");
        // The only question is the delete confirmation. The total of 200 is the 100 notified plus
        // the 100 just saved.
        EXPECT_EQ(dialogs.questions(), QStringList(" Vai tiešam velāties dzēst šo ierakstu ?"));
        EXPECT_EQ(dialogs.messages(),
                  QStringList("Saglabātas apmaksas: 1 no 1\nIzlaistas (jau ievadītas): 0\n"
                              "Atteiktas: 0"));
        EXPECT_DOUBLE_EQ(f.committed("SELECT SUM(SUMMA + PARPALIKUMS) FROM O_APMAKS_HD").toDouble(),
                         200);
    }
}
