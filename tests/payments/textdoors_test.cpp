/*
 * Drives each screen that saves typed text (two tree renames, the pay dialog, the users window and
 * the statement import grid) through a table of Door entries. Each entry's lambda types into the
 * real widget, saves as a user would, and reads back what the database or the window's line holds.
 * The main test runs every door twice, each time on a fresh PaymentsFixture. The first run uses
 * text outside Windows-1257 and expects exactly one refusal and nothing stored. The second uses an
 * "a" followed by a combining macron and expects the precomposed letter stored and no message. A
 * second test checks that the statement grid reports a cut to the field's length.
 */
#include "core/admin/users/lietotajutiesibas.h"
#include "core/admin/users/userstore.h"
#include "payments/received/apmaksatrekinu.h"
#include "payments/statements/importsnobankam.h"
#include "reference/departments/n_nodala.h"
#include "reference/services/n_prece.h"
#include "tests/payments/received/paymentsfixture.h"
#include "tests/support/child.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/typing.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::child;

namespace {

// Builds the refusal expected from the code-page check, with %1 as the box's label and %2 as the
// offending characters. The expected lists name each character once, separated by spaces and
// without the ASCII ones: "C:\Отчёты" expects "О т ч ё ы", with the second т dropped. An invisible
// joiner is expected as "U+200D".
QString codePageMessage(const QString &box, const QString &chars)
{
    return QStringLiteral("Laukā \"%1\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
                          "(Windows-1257): %2 !!!")
            .arg(box, chars);
}

// Types `text` into the label of the tree's selected node, as a rename in place, and ends it.
void renameInPlace(QTreeWidget *tree, const QString &text)
{
    // The in-place editor is found as a QLineEdit child of the viewport. A failed ASSERT returns
    // only from this helper, so the caller goes on with the failure recorded.
    auto *label = tree->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(label, nullptr);
    // The editor opens holding the old name, so it is cleared to make the committed text exactly
    // what was typed.
    label->clear();
    testsupport::typeText(label, text);
    QTest::keyClick(label, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
}

// Searches every level for an exact match in column 0 and returns null when nothing matches;
// setCurrentItem then receives that null as is.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &name)
{
    const auto found = tree->findItems(name, Qt::MatchRecursive | Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// A row's text as stored.
QVariant stored(PaymentsFixture &f, const char *sql, int isn)
{
    return f.scalar(fb::SqlTestDoor::of(QString::fromLatin1(sql)), {{QStringLiteral("I"), isn}});
}

// One screen that writes typed text. The name labels the SCOPED_TRACE, unfit and message are the
// input and expected refusal for the first run, and typeAndSave drives the real widgets.
struct Door
{
    const char *name;
    QString unfit;   // text the code page cannot hold
    QString message; // its refusal, naming the box
    // Types `text` into the door's box and saves as a user does; answers what is stored after.
    std::function<QVariant(PaymentsFixture &, const QString &text)> typeAndSave;
};

} // namespace

// Every door that writes typed text keeps the code page's rule: text it cannot hold is refused
// naming the box and the characters, and nothing is stored (no substitutes); a letter typed as
// "a" and a combining macron is stored as the "ā" the code page holds.
TEST(TextDoors, TextTheCodePageCannotHoldIsRefusedNamingTheBoxAndComposedTextIsStored)
{
    const Door doors[] = {
            {"departments tree, rename in place",
             QStringLiteral("Отдел"),
             codePageMessage(QStringLiteral("Nosaukums"), QStringLiteral("О т д е л")),
             [](PaymentsFixture &f, const QString &text) {
                 // The new department is committed with commitRetaining before the window is
                 // built, so the window's own reads can see it while the fixture's transaction
                 // stays usable.
                 const int isn = f.insert(
                         fb::Sql("INSERT INTO N_NODALA (ISPARENT, GNOS) VALUES (0, 'Arhīvs') "
                                 "RETURNING ISN"));
                 f.tran().commitRetaining();
                 n_nodalaSaraksts = new Tn_nodalaSaraksts(nullptr);
                 // w owns the window and deletes it when the lambda returns. The global
                 // n_nodalaSaraksts holds the same window meanwhile and is set back to null before
                 // that deletion, so it is never left pointing at a freed window.
                 const std::unique_ptr<Tn_nodalaSaraksts> w(n_nodalaSaraksts);
                 w->show();
                 w->TreeView1->setCurrentItem(node(w->TreeView1, QStringLiteral("Arhīvs")));
                 // startRename must open the editor that renameInPlace then looks up under the
                 // viewport.
                 EXPECT_TRUE(w->startRename());
                 renameInPlace(w->TreeView1, text);
                 // The tree label is normalized to form C before the comparison, so a label still
                 // holding the decomposed "a" plus macron matches a stored "ā".
                 const QVariant name = stored(f, "SELECT GNOS FROM N_NODALA WHERE ISN=:I", isn);
                 // The tree shows what is stored.
                 EXPECT_EQ(w->TreeView1->currentItem()->text(0).normalized(
                                   QString::NormalizationForm_C),
                           name.toString());
                 n_nodalaSaraksts = nullptr;
                 return name;
             }},
            {"service-groups tree, rename in place",
             QStringLiteral("Услуги ✓"),
             codePageMessage(QStringLiteral("Nosaukums"), QStringLiteral("У с л у г и ✓")),
             [](PaymentsFixture &f, const QString &text) {
                 const int isn = f.addServiceGroup(QStringLiteral("Citi"));
                 f.tran().commitRetaining();
                 // This window is a stack object taking the session, so unlike the departments
                 // window no global has to be set or cleared.
                 Tn_prece w(f.session, nullptr);
                 w.show();
                 w.TreeView1->setCurrentItem(node(w.TreeView1, QStringLiteral("Citi")));
                 EXPECT_TRUE(w.startRename());
                 renameInPlace(w.TreeView1, text);
                 const QVariant name = stored(f, "SELECT GNOS FROM N_PRGRUPA WHERE ISN=:I", isn);
                 EXPECT_EQ(w.TreeView1->currentItem()->text(0).normalized(
                                   QString::NormalizationForm_C),
                           name.toString());
                 return name;
             }},
            {"pay dialog, \"Apmaksas dokuments\"",
             QStringLiteral("Dok\u200D1"),
             codePageMessage(QStringLiteral("Apmaksas dokuments"), QStringLiteral("U+200D")),
             [](PaymentsFixture &f, const QString &text) {
                 const int inv = f.addInvoice(f.client, "01.02.2024", "R-1", 100);
                 TApmaksatRekinu dialog(f.session);
                 dialog.setInvoice(inv);
                 auto *box = child<QLineEdit>(&dialog, "shApmaksDok");
                 box->clear();
                 testsupport::typeText(box, text);
                 QTest::mouseClick(child<QPushButton>(&dialog, "btApmaksat"), Qt::LeftButton);
                 // A refused number leaves the dialog open and nothing paid.
                 EXPECT_EQ(dialog.paid(), f.count("O_APMAKS_HD", "NUMURS='Bārta'") == 1);
                 // Paying and accepting must go together. The composed run must close the dialog
                 // as Accepted with one O_APMAKS_HD row numbered "Bārta"; the refused run must do
                 // neither.
                 EXPECT_EQ(dialog.result() == QDialog::Accepted, dialog.paid());
                 // The invoice's APMAKS_NR is returned, so the loop can check that no unfit text
                 // reached the invoice.
                 return stored(f, "SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", inv);
             }},
            {"users window, \"Atskaišu XLS failu katalogs\"",
             QStringLiteral("C:\\Отчёты"),
             codePageMessage(QStringLiteral("Atskaišu XLS failu katalogs"),
                             QStringLiteral("О т ч ё ы")),
             [](PaymentsFixture &f, const QString &text) {
                 // Group 92 is created first because addUser takes it as the new user's group.
                 f.exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (92, 'Juristi')"));
                 core::UserInput in;
                 in.name = QStringLiteral("ANNA");
                 in.agent = 1;
                 const int isn = core::UserStore(f.session).addUser(92, in);
                 f.tran().commitRetaining();
                 core::TLietotajuTiesibas w(f.session, nullptr);
                 // Checked so that the save below is known to act on ANNA, whose REPORT_OUT is
                 // read back.
                 EXPECT_EQ(child<QLineEdit>(&w, "EdLietotajs")->text(), QStringLiteral("ANNA"));
                 auto *folder = child<QLineEdit>(&w, "edReportOut");
                 folder->clear();
                 testsupport::typeText(folder, text);
                 QTest::mouseClick(child<QPushButton>(&w, "btSaveUser"), Qt::LeftButton);
                 return stored(f, "SELECT REPORT_OUT FROM N_USERS WHERE ISN=:I", isn);
             }},
            {"statement import grid, \"NUMURS\"",
             QStringLiteral("Счёт-1"),
             codePageMessage(QStringLiteral("NUMURS"), QStringLiteral("С ч ё т")),
             [](PaymentsFixture &f, const QString &text) {
                 TImportsNoBankam window(f.session, nullptr);
                 payments::statements::StatementLine line;
                 line.numurs = QStringLiteral("NTRY-1");
                 line.summa = 50;
                 window.setLines({line});
                 auto *grid = window.findChild<QTableView *>("grdApmaksas");
                 // Column 1 is the NUMURS cell. Its editor is built straight from the view's
                 // delegate and owned here, so it is freed when the lambda returns.
                 const QModelIndex index = grid->model()->index(0, 1);
                 QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(index);
                 std::unique_ptr<QWidget> editor(
                         delegate->createEditor(grid->viewport(), {}, index));
                 auto *box = qobject_cast<QLineEdit *>(editor.get());
                 EXPECT_NE(box, nullptr);
                 // Without an editor the door returns a null QVariant, which the loop's checks
                 // then judge.
                 if (!box)
                     return QVariant();
                 box->clear();
                 testsupport::typeText(box, text);
                 // setModelData is where the typed text is checked; a refused text leaves the
                 // line's numurs as "NTRY-1".
                 delegate->setModelData(box, grid->model(), index);
                 // The line keeps what it had; what the save writes is the line's.
                 const QString numurs = window.lines().front().line.numurs;
                 // An unchanged "NTRY-1" is returned as a null QVariant, so the loop sees nothing
                 // stored, as with the other doors; any other value is returned as it is.
                 return numurs == QLatin1String("NTRY-1") ? QVariant() : QVariant(numurs);
             }},
    };
    // Each door gets two separate fixtures, so messages, counts and transaction state from the
    // refusal run cannot carry into the composed run.
    for (const Door &door : doors) {
        SCOPED_TRACE(door.name);
        {
            PaymentsFixture f;
            f.session.CurrentUserRights = QStringLiteral("00_TTTT04_TTTT10_TTTT");
            const QVariant kept = door.typeAndSave(f, door.unfit);
            // Exactly one message, the door's own: a second warning fails this check, and so does
            // a silent refusal.
            EXPECT_EQ(f.dialogs.messages(), QStringList{door.message});
            EXPECT_NE(kept.toString(), door.unfit);
            EXPECT_FALSE(kept.toString().contains(QChar(0x1A)));
            // A refused save may leave no unit of work open in the fixture's transaction.
            EXPECT_EQ(f.tran().openUnits(), 0);
        }
        {
            PaymentsFixture f;
            f.session.CurrentUserRights = QStringLiteral("00_TTTT04_TTTT10_TTTT");
            // An "a" followed by U+0304, the combining macron; the door must store the single
            // letter "Bārta" holds.
            const QVariant kept = door.typeAndSave(f, QStringLiteral("Ba\u0304rta"));
            EXPECT_EQ(f.dialogs.messages(), QStringList());
            EXPECT_EQ(kept.toString(), QStringLiteral("Bārta"));
        }
    }
}

// A text cell of the statement grid longer than its field is cut to it with a word, never in
// silence.
TEST(TextDoors, AStatementCellCutToItsLengthSaysSo)
{
    PaymentsFixture f;
    TImportsNoBankam window(f.session, nullptr);
    window.setLines({payments::statements::StatementLine{}});
    auto *grid = window.findChild<QTableView *>("grdApmaksas");
    const QModelIndex index = grid->model()->index(0, 1);
    QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(index);
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), {}, index));
    auto *box = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(box, nullptr);
    // The 24 typed characters go into a field whose message gives it 20, so the expected text
    // keeps the first 20, "RF18-0000-1111-2222-", and reports the cut once.
    QTest::keyClicks(box, QStringLiteral("RF18-0000-1111-2222-3333"));
    delegate->setModelData(box, grid->model(), index);
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Laukā \"NUMURS\" ietilpst 20 rakstzīmes, tāpēc teksts "
                                         "saīsināts: RF18-0000-1111-2222- !!!")});
    EXPECT_EQ(window.lines().front().line.numurs, QStringLiteral("RF18-0000-1111-2222-"));
}
