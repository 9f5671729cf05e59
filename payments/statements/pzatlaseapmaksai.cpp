/*
 * Runs the invoice-picking dialog that a statement line falls back to when the matcher cannot
 * settle its invoices alone. pickInvoicesForLine() fills the one shared dialog with the line's
 * purpose, amount and candidate clients, then shows it modally. Choosing a client refills the list
 * of that client's open invoices, checking items keeps the selected sum current, and OK turns the
 * checked items into a key list. Items are fixed-width text, so the sum and keys are read back
 * from character columns, and the helpers that build and parse them must agree on those widths.
 */
#include "payments/statements/pzatlaseapmaksai.h"

#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "core/ui/lookuplist.h"
#include "core/ui/singleinstance.h"
#include "core/ui/toolwindow.h"
#include "platform/fb/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

TPZAtlaseApmaksai *PZAtlaseApmaksai = nullptr;

namespace payments::statements {

QString pickInvoiceItemText(const QDate &date, const QString &numurs, double kopsumma, int isn)
{
    // Columns: date at 0–9, number right-aligned at 11–20, total at 23–29, key from 33.
    // pickItemsSum and pickItemsKeys read at these offsets. Example: 1250.5 fills the total column
    // as 1250.50.
    return QStringLiteral("%1 %2  %3   %4")
            .arg(date.toString(QStringLiteral("dd.MM.yyyy")), 10)
            .arg(numurs.left(10), 10)
            .arg(kopsumma, 7, 'f', 2)
            .arg(QString::number(isn), 6);
}

double pickItemsSum(const QStringList &items)
{
    double sum = 0;
    for (const QString &item : items) {
        bool ok = false;
        // An item whose total column does not parse adds nothing to the sum rather than failing.
        const double total = item.mid(23, 7).trimmed().toDouble(&ok);
        if (ok)
            sum += total;
    }
    return sum;
}

QString pickItemsKeys(const QStringList &items)
{
    QString keys;
    for (const QString &item : items)
        keys += item.mid(33).trimmed() + QLatin1Char('|');
    return keys;
}

PickAnswer
pickInvoicesForLine(core::TMainFormDati &session, const PickRequest &request, QWidget *owner)
{
    TPZAtlaseApmaksai *dialog = core::ensureInstance(PZAtlaseApmaksai, session, owner);
    dialog->shPamatojums->setPlainText(request.pamats);
    dialog->shSumma->setText(core::formatDecimal(request.summa, 2));
    dialog->CandidateClients = request.candidates;
    dialog->FillPickClientList();
    // With no client to show, the dialog is not opened. The answer then carries an empty invoice
    // list, because filling the client list cleared ChosenInvoices.
    if (dialog->cmbKlients->count() > 0)
        dialog->exec();
    // Every way of closing returns here. ChosenInvoices is set only by OK, so it stays empty
    // unless OK was pressed after the last refill.
    return {dialog->shownClient(), dialog->ChosenInvoices};
}

} // namespace payments::statements

using namespace payments::statements;

TPZAtlaseApmaksai::TPZAtlaseApmaksai(core::TMainFormDati &session, QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                      | Qt::WindowCloseButtonHint)
    , cmbKlients(core::named(new QComboBox, "cmbKlients"))
    , cbkVisiKlienti(core::named(new QCheckBox(QStringLiteral("Visi")), "cbkVisiKlienti"))
    , shPamatojums(core::named(new QPlainTextEdit, "shPamatojums"))
    , shSumma(core::named(new QLabel, "shSumma"))
    , shAtlasitaSumma(core::named(new QLabel(core::formatDecimal(0, 2)), "shAtlasitaSumma"))
    , chkPavadzimes(core::named(new QListWidget, "chkPavadzimes"))
    , m_session(session)
{
    setObjectName(QStringLiteral("PZAtlaseApmaksai"));
    setWindowTitle(QStringLiteral("Pavadzīmju atlase apmaksai"));
    cmbKlients->setMaxVisibleItems(20);
    cmbKlients->setMinimumWidth(320);
    shPamatojums->setReadOnly(true);
    shPamatojums->setMaximumHeight(70);
    for (QLabel *bold : {shSumma, shAtlasitaSumma}) {
        QFont f = bold->font();
        f.setBold(true);
        bold->setFont(f);
    }
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    chkPavadzimes->setFont(fixed);
    chkPavadzimes->setMinimumSize(420, 220);
    auto *ok = core::named(new QPushButton(QStringLiteral("OK")), "btOK");

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Klients")), 0, 0);
    grid->addWidget(cmbKlients, 0, 1, 1, 2);
    grid->addWidget(cbkVisiKlienti, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nesaprotamais pamatojuma teksts :")), 1, 0, 1, 4);
    grid->addWidget(shPamatojums, 2, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Summa")), 3, 0);
    grid->addWidget(shSumma, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Atlasītā summa")), 3, 2);
    grid->addWidget(shAtlasitaSumma, 3, 3);
    grid->addWidget(chkPavadzimes, 4, 0, 1, 4);
    grid->addWidget(ok, 5, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // activated fires only on the user's choice, so refilling the combo from code does not trigger
    // an extra invoice refill; FillPickClientList refills the invoices itself.
    connect(cmbKlients, &QComboBox::activated, this, [this] { FillPickInvoiceList(); });
    connect(cbkVisiKlienti, &QCheckBox::clicked, this, [this] { FillPickClientList(); });
    // Recomputes the total from all checked items on each change.
    connect(chkPavadzimes, &QListWidget::itemChanged, this, [this] {
        shAtlasitaSumma->setText(core::formatDecimal(pickItemsSum(markedItems()), 2));
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        ChosenInvoices = pickItemsKeys(markedItems());
        accept();
    });
}

void TPZAtlaseApmaksai::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts from the candidate clients only: a "Visi" left checked by the last
    // showing is cleared and the client list refilled.
    if (cbkVisiKlienti->isChecked()) {
        cbkVisiKlienti->setChecked(false);
        FillPickClientList();
    }
}

void TPZAtlaseApmaksai::FillPickClientList()
{
    core::fillLookup(cmbKlients,
                     pickClientItems(m_session.CORVANTIS_DB_TRAN,
                                     CandidateClients,
                                     cbkVisiKlienti->isChecked()));
    FillPickInvoiceList();
}

int TPZAtlaseApmaksai::shownClient() const
{
    return core::selectedKey(cmbKlients);
}

void TPZAtlaseApmaksai::FillPickInvoiceList()
{
    const QList<PickInvoice> invoices
            = pickOpenInvoices(m_session.CORVANTIS_DB_TRAN, shownClient());
    // Blocks itemChanged while items are added and unchecked, so the selected-sum handler does not
    // run once per row; the sum is reset below instead.
    const QSignalBlocker quiet(chkPavadzimes);
    chkPavadzimes->clear();
    for (const PickInvoice &invoice : invoices) {
        auto *item = new QListWidgetItem(
                pickInvoiceItemText(invoice.datums, invoice.numurs, invoice.kopsumma, invoice.isn),
                chkPavadzimes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // A new list drops any earlier selection.
    ChosenInvoices.clear();
    shAtlasitaSumma->setText(core::formatDecimal(0, 2));
}

QStringList TPZAtlaseApmaksai::markedItems() const
{
    QStringList out;
    for (int i = 0; i < chkPavadzimes->count(); ++i)
        if (chkPavadzimes->item(i)->checkState() == Qt::Checked)
            out << chkPavadzimes->item(i)->text();
    return out;
}
