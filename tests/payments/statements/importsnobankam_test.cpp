#include "app/menuwindows.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "payments/received/apmaksdati.h"
#include "payments/received/apmaksedit.h"
#include "payments/statements/importsnobankam.h"
#include "tests/payments/received/paymentsfixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// A line of Ozols's payment matched to its client and to one invoice.
payments::statements::StatementLine matchedLine(const PaymentsFixture &f, int invoice, double summa)
{
    payments::statements::StatementLine line;
    line.datums = QDate(2024, 4, 10);
    line.numurs = "NTRY-1";
    line.klients = "OZOLS SIA";
    line.summa = summa;
    line.isKlientLine = QString::number(f.client) + "|";
    line.isRekini = QString::number(invoice) + "|";
    return line;
}

} // namespace

TEST(ImportWindow, OpenedFromThePaymentsWindowAndSavesItsLines)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 30);
    core::windowRegistry().clear();
    RegisterMainMenuWindows();
    To_apmaksEdit payments(nullptr, f.session);
    o_apmaksEdit = &payments;
    QAction *item = payments.findChild<QAction *>("ApmaksuImports");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_NE(ImportsNoBankam, nullptr);
    EXPECT_TRUE(ImportsNoBankam->isVisible());

    auto *types = ImportsNoBankam->findChild<QComboBox *>("cmbApmVeidi");
    types->setCurrentIndex(types->findData(f.bank));
    const payments::statements::StatementLine line = matchedLine(f, a, 50);
    ImportsNoBankam->setLines({line});
    auto *grid = ImportsNoBankam->findChild<QTableView *>("grdApmaksas");
    auto *m = grid->model();
    EXPECT_EQ(m->data(m->index(0, 4)).toString(), "Ozols SIA;");
    EXPECT_EQ(m->data(m->index(0, 9)).toString(), "Banka");
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "50.00");

    ImportsNoBankam->btApmaksatClick();
    EXPECT_FALSE(ImportsNoBankam->isVisible());
    EXPECT_DOUBLE_EQ(f.paid(a), 30);
    EXPECT_EQ(f.scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD").toDouble(), 20);
    EXPECT_EQ(payments.dati()->O_APMAKS_HD.recordCount(), 1);
    EXPECT_EQ(ImportsNoBankam->lines().size(), 1u);

    // Without the right to add payments the item stays off.
    f.session.CurrentUserRights = QStringLiteral("10_TTFT");
    To_apmaksEdit reader(nullptr, f.session);
    EXPECT_FALSE(reader.findChild<QAction *>("ApmaksuImports")->isEnabled());
    delete ImportsNoBankam;
    o_apmaksEdit = nullptr;
    core::windowRegistry().clear();
}

namespace {

// Answers as the recording dialogs do, and notes the window's progress while a question waits.
class ProgressWatchingDialogs : public testsupport::RecordingDialogs
{
public:
    QWidget *window = nullptr;
    QStringList progressSeen;

protected:
    bool askQuestion(const QString &text,
                     const QString &caption,
                     platform::DefaultButton defaultButton) override
    {
        if (auto *p = window ? window->findChild<QProgressDialog *>("dlgProgress") : nullptr)
            progressSeen << QStringLiteral("%1 %2/%3")
                                    .arg(p->labelText())
                                    .arg(p->value())
                                    .arg(p->maximum());
        return RecordingDialogs::askQuestion(text, caption, defaultButton);
    }
};

} // namespace

TEST(ImportWindow, SavingShowsTheCountOfLinesSaved)
{
    PaymentsFixture f;
    const int a = f.addInvoice(f.client, "01.02.2024", "A", 100);
    ProgressWatchingDialogs dialogs; // in place of the fixture's while it lives
    TImportsNoBankam window(nullptr, f.session);
    dialogs.window = &window;
    window.show();
    auto *types = window.findChild<QComboBox *>("cmbApmVeidi");
    types->setCurrentIndex(types->findData(f.bank));
    const payments::statements::StatementLine line = matchedLine(f, a, 20);
    // The second line looks already entered once the first is written: asked mid-save.
    window.setLines({line, line});
    dialogs.answerNo();
    QTest::mouseClick(window.findChild<QPushButton *>("btApmaksat"), Qt::LeftButton);
    EXPECT_EQ(dialogs.progressSeen, QStringList({"Saglabātas apmaksas: 1 no 2 1/2"}));
    EXPECT_EQ(window.findChild<QProgressDialog *>("dlgProgress"), nullptr) << "gone at the end";
    EXPECT_DOUBLE_EQ(f.paid(a), 20);
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 1);
}

TEST(ImportWindow, DeleteAndSaveOnAnEmptyListSaySo)
{
    PaymentsFixture f;
    TImportsNoBankam window(nullptr, f.session);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>("btDzest"), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QPushButton *>("btApmaksat"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({"Nav datu, ko dzēst !!!",
                           "Sarakstā nav neviena maksājuma, nekas nav saglabāts !!!"}));
    // Nothing was done: the window stays for a statement to be read.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(f.committed("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 0);
}

TEST(ImportWindow, BothReadersAskForTheStatementFileAlike)
{
    PaymentsFixture f;
    QTemporaryDir dir;
    TImportsNoBankam window(nullptr, f.session);
    for (const char *reader : {"btISO", "btFidaVista"}) {
        f.dialogs.clear();
        // A file that is not there: asked for, then refused.
        f.dialogs.answerFile(dir.filePath(QStringLiteral("nav.xml")));
        window.findChild<QPushButton *>(reader)->click();
        ASSERT_FALSE(f.dialogs.shown().isEmpty()) << reader;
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
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    TImportsNoBankam window(nullptr, f.session);
    auto *button = window.findChild<QPushButton *>("btISO");
    f.dialogs.answerFile(goodPath);
    button->click();
    ASSERT_EQ(window.lines().size(), 3u);

    f.dialogs.clear();
    f.dialogs.answerFile(brokenPath);
    button->click();
    EXPECT_TRUE(window.lines().empty());
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages().first().startsWith(
            QStringLiteral("Konta izraksta fails ir bojāts !!!")))
            << f.dialogs.messages().first().toStdString();

    f.dialogs.answerFile(goodPath);
    button->click();
    EXPECT_EQ(window.lines().size(), 3u);
}

TEST(ImportWindow, GridEditorsOfferClientsAndTypesAndWriteTheChosenKey)
{
    PaymentsFixture f;
    TImportsNoBankam window(nullptr, f.session);
    payments::statements::StatementLine line;
    line.isKlientLine = QString::number(f.client) + "|";
    window.findChild<QComboBox *>("cmbApmVeidi")->setCurrentIndex(0); // no default type
    window.setLines({line});
    auto *grid = window.findChild<QTableView *>("grdApmaksas");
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
        EXPECT_EQ(box->currentIndex() < 0 ? 0 : box->currentData().toInt(), c.shown) << c.editor;
        box->setCurrentIndex(box->findData(c.chosen));
        delegate->setModelData(box, grid->model(), index);
        EXPECT_EQ(grid->model()->data(index, Qt::EditRole).toInt(), c.chosen) << c.editor;
        EXPECT_EQ(grid->model()->data(index).toString(), QString::fromUtf8(c.chosenText));
    }
    EXPECT_EQ(window.lines().front().line.isKlientLine, QString::number(f.other) + "|");
    EXPECT_EQ(window.lines().front().type, f.cash);
}

TEST(ImportWindow, TypedSumThatIsNoAmountIsRefusedNamingTheColumn)
{
    PaymentsFixture f;
    TImportsNoBankam window(nullptr, f.session);
    payments::statements::StatementLine line;
    line.summa = 50;
    window.setLines({line});
    auto *grid = window.findChild<QTableView *>("grdApmaksas");
    const QModelIndex index = grid->model()->index(0, 2);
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
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        delegate->setModelData(box, grid->model(), index);
        EXPECT_EQ(f.dialogs.messages(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_DOUBLE_EQ(window.lines().front().line.summa, c.summa);
    }
}
