/*
 * Tests the journal selection dialog (To_zurnalsFiltrs) and the invoice selection dialog
 * (To_pavoutFiltrs) on a JournalFixture session. The tests check what the lookup boxes list and
 * that a choice survives a hide and show while the lists reload. They also cover the quick-period
 * menu, which settings one dialog instance passes to the next, and the invoice client box that has
 * no empty entry.
 */
#include "journal/entries/zurnalsfiltrs.h"
#include "journal/invoices/pavoutfiltrs.h"
#include "tests/journal/entries/journalfixture.h"
#include "tests/support/child.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::child;

namespace {

// Item texts in index order, so a whole combo box can be checked against one QStringList; an empty
// box gives an empty list.
QStringList texts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TEST(JournalSelection, LookupsLeaveOutTheNoneRecordAndKeepTheChoiceOnReshow)
{
    JournalFixture f;
    To_zurnalsFiltrs d(f.session);
    d.show();
    auto *clients = child<QComboBox>(d, "cmbN_KLIENTS");
    EXPECT_EQ(texts(clients), QStringList({"", "O'BRIEN SIA"}));
    EXPECT_EQ(texts(child<QComboBox>(d, "cmbN_AGENTS")), QStringList({"", "Ozols Pēteris"}));
    EXPECT_EQ(texts(child<QComboBox>(d, "cmbN_ATBILDIGAIS")), QStringList({"", "Ozols Pēteris"}));
    EXPECT_EQ(texts(child<QComboBox>(d, "cmbN_PRGRUPA")), QStringList({"", "Konsultācijas"}));

    // Index 1 is the fixture's client; index 0, the empty entry, stands for no choice and gives 0
    // in the filter.
    clients->setCurrentIndex(1);
    child<QComboBox>(d, "cmbN_AGENTS")->setCurrentIndex(1);
    // A client that sorts first comes in before the next showing; the choices stay.
    f.insert("INSERT INTO N_KLIENTS (GNOS, VALODA, ISAGENTS, ISBANKA, ISKLGRUPA) "
             "VALUES ('Alfa SIA', 'LV', 1, 1, 1) RETURNING ISN");
    d.hide();
    d.show();
    // Showing again reloads the list, so 'Alfa SIA' takes index 1, yet the filter still reports
    // f.client: the choice follows the record, not the index it had.
    EXPECT_EQ(texts(clients), QStringList({"", "Alfa SIA", "O'BRIEN SIA"}));
    EXPECT_EQ(d.filter().client, f.client);
    EXPECT_EQ(d.filter().agent, f.agent);

    // Clearing the client sends its box back to the empty entry and leaves the agent choice alone.
    child<QToolButton>(d, "btDelN_KLIENTS")->click();
    EXPECT_EQ(clients->currentIndex(), 0);
    EXPECT_EQ(d.filter().client, 0);
    EXPECT_EQ(d.filter().agent, f.agent);
}

TEST(JournalSelection, QuickPeriodOnTheDialogsOwnMenu)
{
    JournalFixture f;
    To_zurnalsFiltrs d(f.session);
    auto *popup = child<QMenu>(d, "popQuicPeriods");
    // Asserted first so that at(0) below is in range.
    ASSERT_EQ(popup->actions().size(), 11);
    popup->actions().at(0)->trigger(); // "Šodien"
    EXPECT_EQ(d.filter().from, QDate::currentDate());
    EXPECT_EQ(d.filter().to, QDate::currentDate());
}

// What each dialog keeps in the registry comes back in the next one; the client does not.
TEST(JournalSelection, ChoicesKeptFromRunToRun)
{
    JournalFixture f;
    {
        To_zurnalsFiltrs d(f.session);
        // With nothing stored yet, the period is open-ended: 1900-01-01 to 3000-01-01.
        EXPECT_EQ(d.filter().from, QDate(1900, 1, 1));
        EXPECT_EQ(d.filter().to, QDate(3000, 1, 1));
        d.setPeriod({2024, 2, 1}, {2024, 2, 29});
        To_pavoutFiltrs p(f.session);
        p.setPeriod({2024, 3, 1}, {2024, 3, 31});
        child<QDateEdit>(p, "dtRekinaDatumsNo")->setDate({2024, 1, 1});
        child<QDateEdit>(p, "dtRekinaDatumsLidz")->setDate({2024, 1, 31});
        child<QLineEdit>(p, "edNrPavadz")->setText("R-'7");
        // The third radio button reads back below as paid == 2.
        p.findChildren<QRadioButton *>().at(2)->setChecked(true);
        p.show();
        child<QComboBox>(p, "cmbN_KLIENTS")->setCurrentIndex(0);
        EXPECT_EQ(p.filter().client, f.client);
    }
    To_zurnalsFiltrs d(f.session);
    EXPECT_EQ(d.filter().from, QDate(2024, 2, 1));
    EXPECT_EQ(d.filter().to, QDate(2024, 2, 29));
    To_pavoutFiltrs p(f.session);
    const journal::InvoiceFilter kept = p.filter();
    EXPECT_EQ(kept.from, QDate(2024, 3, 1));
    EXPECT_EQ(kept.to, QDate(2024, 3, 31));
    // The apostrophe in the number comes back unchanged.
    EXPECT_EQ(kept.number, "R-'7");
    EXPECT_EQ(kept.paid, 2);
    EXPECT_EQ(kept.client, 0);
    EXPECT_EQ(p.servicePeriodStart(), QDate(2024, 1, 1));
    EXPECT_EQ(p.servicePeriodEnd(), QDate(2024, 1, 31));
}

// The invoice dialog's client box has no empty entry: none chosen is no selection at all.
TEST(InvoiceSelection, ClientBoxWithoutEmptyEntry)
{
    JournalFixture f;
    To_pavoutFiltrs p(f.session);
    p.show();
    auto *clients = child<QComboBox>(p, "cmbN_KLIENTS");
    EXPECT_EQ(texts(clients), QStringList({"O'BRIEN SIA"}));
    // With no empty entry, "none chosen" is index -1 rather than an item.
    EXPECT_EQ(clients->currentIndex(), -1);
    clients->setCurrentIndex(0);
    p.hide();
    p.show();
    EXPECT_EQ(p.filter().client, f.client);
    // Clearing returns the box to -1, and the filter gives client 0.
    child<QToolButton>(p, "btDelKlients")->click();
    EXPECT_EQ(clients->currentIndex(), -1);
    EXPECT_EQ(p.filter().client, 0);
}

} // namespace
