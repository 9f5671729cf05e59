/*
 * Checks that SelectionDialog::placeLookup lays each look-up on the next grid row as a label, a
 * combo box and a clear button in columns 0 to 2, advancing the row counter it is given.
 * TwoLookups puts the dialog's period row at row 0 and two look-ups from row 1 on. The test then
 * reads the grid cell by cell and checks the texts, the object names and the box sizing.
 */
#include "core/ui/selectiondialog.h"
#include "tests/support/sessionfixture.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Two look-ups laid out below a row of the dialog's own, as the lists' dialogs lay theirs.
class TwoLookups : public core::SelectionDialog
{
public:
    explicit TwoLookups(core::TMainFormDati &session)
        : SelectionDialog(session,
                          QStringLiteral("twoLookups"),
                          QStringLiteral("Atlase"),
                          QStringLiteral("Software\\Test\\twoLookups"),
                          nullptr)
    {
        grid = new QGridLayout(this);
        grid->addLayout(periodRow(), 0, 1);
        // Look-ups start below the period row. placeLookup advances this counter, so two calls
        // leave it at 3.
        row = 1;
        // The returned box is the one placed in column 1, which the test compares by pointer.
        first = placeLookup(
                grid,
                row,
                lookup(QStringLiteral("cmbA"), QStringLiteral("btDelA"), core::BlankItem::First),
                QStringLiteral("Pirmais"));
        second = placeLookup(
                grid,
                row,
                lookup(QStringLiteral("cmbB"), QStringLiteral("btDelB"), core::BlankItem::No),
                QStringLiteral("Otrais"));
    }

    QGridLayout *grid;
    int row;
    QComboBox *first;
    QComboBox *second;
};

// Returns the widget at a grid cell, or null when the cell is empty or holds a layout. A missing
// widget then fails the ASSERT instead of crashing.
QWidget *at(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

} // namespace

// Each look-up takes a row of its own: label, box, "X"; the next goes below it.
TEST(SelectionDialogLookups, EachTakesItsOwnRowOfLabelBoxAndClearButton)
{
    SessionFixture f;
    TwoLookups d(f.session);
    EXPECT_EQ(d.row, 3);
    const struct
    {
        int row;
        const char *label, *box, *clear;
    } rows[] = {{1, "Pirmais", "cmbA", "btDelA"}, {2, "Otrais", "cmbB", "btDelB"}};
    for (const auto &r : rows) {
        auto *label = qobject_cast<QLabel *>(at(d.grid, r.row, 0));
        auto *box = qobject_cast<QComboBox *>(at(d.grid, r.row, 1));
        auto *clear = qobject_cast<QToolButton *>(at(d.grid, r.row, 2));
        // ASSERT leaves the test here, because the lines below dereference all three pointers.
        ASSERT_TRUE(label && box && clear) << r.row;
        EXPECT_EQ(label->text(), QString::fromUtf8(r.label));
        EXPECT_EQ(box->objectName(), QLatin1String(r.box));
        EXPECT_EQ(clear->objectName(), QLatin1String(r.clear));
        EXPECT_EQ(box->maxVisibleItems(), 30);
        EXPECT_EQ(box->minimumWidth(), 280);
    }
    EXPECT_EQ(at(d.grid, 1, 1), d.first);
    EXPECT_EQ(at(d.grid, 2, 1), d.second);
}
