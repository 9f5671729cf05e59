/*
 * Tests the invoice pick list and the dialog that shows it. pickInvoiceItemText lays out one row
 * in fixed columns, and pickItemsKeys and pickItemsSum read the keys and totals back out of those
 * rows, so both the dialog's choice and its running sum come from the row text. CandidateCondition
 * turns client keys into a bound SQL clause. pickInvoicesForLine shows the global dialog
 * PZAtlaseApmaksai and returns a PickAnswer once the dialog is closed, so the checks and the click
 * that closes it are queued on a zero-delay timer that fires while the dialog is up.
 */
#include "payments/statements/pzatlaseapmaksai.h"
#include "tests/support/defaultlocale.h"

#include "tests/payments/statements/statementfixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sqltestdoor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

using namespace payments::statements;

// Row layout, traced from the cases: the date as dd.MM.yyyy; a blank and the number right-aligned
// in ten places, cut to its first ten ("R-12345678901" gives "R-12345678"); two blanks and the
// total with two decimals, right-aligned in seven; then the key right-aligned in nine.
TEST(PickInvoiceItems, FixedColumnsTheirSumAndKeys)
{
    const struct
    {
        QDate date;
        const char *numurs;
        double total;
        int isn;
        const char *text;
    } cases[] = {{{2024, 3, 5}, "R-1", 100, 7, "05.03.2024        R-1   100.00        7"},
                 {{2024, 3, 5},
                  "R-12345678901",
                  50.5,
                  123456,
                  "05.03.2024 R-12345678    50.50   123456"},
                 // Wider than seven: the key moves one place right but is still read.
                 {{2024, 3, 5}, "R-2", 10000, 8, "05.03.2024        R-2  10000.00        8"}};
    QStringList items;
    for (const auto &c : cases) {
        EXPECT_EQ(pickInvoiceItemText(c.date, QString::fromUtf8(c.numurs), c.total, c.isn),
                  QString::fromUtf8(c.text));
        items << QString::fromUtf8(c.text);
    }
    // Keys are read from the end of each row and joined with a '|' after each, in row order; the
    // third row's key is found although its wide total shifted it.
    EXPECT_EQ(pickItemsKeys(items), QStringLiteral("7|123456|8|"));
    // Totals are read back from the row text: 100.00 + 50.50 gives 150.5 for the first two rows.
    EXPECT_DOUBLE_EQ(pickItemsSum(items.mid(0, 2)), 150.5);
    EXPECT_DOUBLE_EQ(pickItemsSum(items), 150.5 + 10000.0); // "10000.0" of "10000.00"
    // Parameters are numbered from 1 in list order (KANDIDATS1 for 5, KANDIDATS2 for 7) and ORed
    // inside one bracket behind AND, so the clause can be appended to a WHERE.
    const core::BoundSql candidates = CandidateCondition({5, 7});
    EXPECT_EQ(candidates.sql, QStringLiteral(" AND ( ISN=:KANDIDATS1 OR  ISN=:KANDIDATS2 ) "));
    EXPECT_EQ(candidates.values,
              QVariantMap({{QStringLiteral("KANDIDATS1"), 5}, {QStringLiteral("KANDIDATS2"), 7}}));
}

TEST(PZAtlaseApmaksai, CandidatesByNameAllClientsAndTheMarkedInvoices)
{
    // Amounts are compared as the C locale shows them; the Latvian comma is tested on its own.
    const testsupport::DefaultLocale english(QLocale::c());
    StatementFixture f;
    testsupport::RecordingDialogs dialogs;
    const int zeta = f.client({{"GNOS", "Zeta"}});
    const int alfa = f.client({{"GNOS", "Alfa"}});
    // Beta is no candidate and has no invoice.
    f.client({{"GNOS", "Beta"}});
    const int z1 = f.invoice(zeta, "Z1", 100);
    const int a1 = f.invoice(alfa, "A1", 100, 0, QStringLiteral("2024-01-01"));
    const int a2 = f.invoice(alfa, "A2", 50.5, 0, QStringLiteral("2024-02-01"));
    f.invoice(alfa, "A3", 20, 20); // paid: not offered
    f.exec(fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_SUM=0 WHERE ISN=:K"),
           {{QStringLiteral("K"), a2}}); // a paid sum of 0 and none at all are both open

    // The request names Zeta before Alfa, yet the dialog offers only these two and shows Alfa,
    // whose open invoices are the ones listed.
    PickRequest request;
    request.candidates = {zeta, alfa};
    request.pamats = QStringLiteral("par pakalpojumiem");
    request.summa = 150.5;
    QTimer::singleShot(0, [&] {
        TPZAtlaseApmaksai *d = PZAtlaseApmaksai;
        auto closed = qScopeGuard([d] { d->close(); }); // even when a check below fails
        EXPECT_EQ(d->cmbKlients->count(), 2);
        EXPECT_EQ(d->cmbKlients->currentText(), QStringLiteral("Alfa"));
        ASSERT_EQ(d->chkPavadzimes->count(), 2); // newest first
        EXPECT_TRUE(d->chkPavadzimes->item(0)->text().endsWith(QString::number(a2)));
        // "Visi": every client but the placeholder.
        d->cbkVisiKlienti->click();
        EXPECT_EQ(d->cmbKlients->count(), f.count(QStringLiteral("N_KLIENTS"), "ISN>1"));
        d->cbkVisiKlienti->click();
        d->chkPavadzimes->item(0)->setCheckState(Qt::Checked);
        d->chkPavadzimes->item(1)->setCheckState(Qt::Checked);
        // The two checked rows add up to 100 + 50.5, shown with two decimals as the C locale
        // writes them.
        EXPECT_EQ(d->shAtlasitaSumma->text(), QStringLiteral("150.50"));
        d->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    // After OK the chosen keys come in list order, newest first: a2 then a1.
    PickAnswer answer = pickInvoicesForLine(f.session, request, nullptr);
    EXPECT_EQ(answer.client, alfa);
    EXPECT_EQ(answer.chosenInvoices, QString::number(a2) + u'|' + QString::number(a1) + u'|');
    // The dialog still exists after the call and shows the request's purpose.
    EXPECT_EQ(PZAtlaseApmaksai->shPamatojums->toPlainText(), QStringLiteral("par pakalpojumiem"));

    // Closed without OK: the client shown, no invoices.
    request.candidates = {zeta};
    // Only Zeta is a candidate now, and closing without OK still reports it as the client.
    QTimer::singleShot(0, [] { PZAtlaseApmaksai->close(); });
    answer = pickInvoicesForLine(f.session, request, nullptr);
    EXPECT_EQ(answer.client, zeta);
    EXPECT_TRUE(answer.chosenInvoices.isEmpty());
    Q_UNUSED(z1);
    // The test deletes the global dialog itself once both calls are done.
    delete PZAtlaseApmaksai;
}
