/*
 * Edits the extra bank accounts stored as one text in the PAPILDKONTI column of a row the caller
 * owns, reading and writing that text through text() and setText(). Each time the dialog is shown
 * it reloads the banks into the combo box and rebuilds the visible list from the stored text.
 * Adding or deleting an entry rewrites the whole text through the reference helpers and then
 * rebuilds the list, so the list always mirrors the text. The dialog never posts the row; it only
 * leaves it in an edited state.
 */
#include "reference/clients/papildkonti.h"

#include "core/session/mainformdati.h"
#include "core/ui/lookuplist.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "platform/dialogs.h"
#include "platform/fb/dataset.h"
#include "reference/clients/clientextras.h"
#include "reference/clients/clientstore.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

TPapildkonti *Papildkonti = nullptr;

namespace {

const QString AccountsColumn = QStringLiteral("PAPILDKONTI");

// The bank's name from the list just loaded; empty for no bank or one deleted meanwhile.
QString bankName(const core::LookupItems &banks, int key)
{
    // The key != 0 test keeps a zero key from matching any bank, whatever its isn; an unknown key
    // also gives an empty name, and the line is still shown.
    for (const core::LookupItem &bank : banks)
        if (key != 0 && bank.isn == key)
            return bank.text;
    return QString();
}

} // namespace

TPapildkonti::TPapildkonti(core::TMainFormDati &session, fb::DataSet &row, QWidget *owner)
    : QDialog(owner)
    , m_session(session)
    , m_row(row)
{
    setObjectName(QStringLiteral("Papildkonti"));
    setWindowTitle(QStringLiteral("Papildus bankas un to konti"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *g = new QGridLayout(this);
    // The typewriter style hint asks for a fixed-pitch font even where Courier New is absent; the
    // header and the list share it so that padded columns can line up.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    auto *header
            = new QLabel(QStringLiteral("Banka").leftJustified(31) + QStringLiteral("Konts"), this);
    header->setFont(fixed);
    g->addWidget(header, 0, 0, 1, 4);
    shKontiList = new QListWidget(this);
    shKontiList->setObjectName(QStringLiteral("shKontiList"));
    shKontiList->setFont(fixed);
    g->addWidget(shKontiList, 1, 0, 1, 4);
    g->setRowStretch(1, 1);
    cmbN_BANKA = new QComboBox(this);
    cmbN_BANKA->setObjectName(QStringLiteral("cmbN_BANKA"));
    cmbN_BANKA->setMaxVisibleItems(15);
    edKonts = new QLineEdit(this);
    edKonts->setObjectName(QStringLiteral("edKonts"));
    g->addWidget(new QLabel(QStringLiteral("Banka"), this), 2, 0);
    g->addWidget(cmbN_BANKA, 2, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Konts"), this), 3, 0);
    g->addWidget(edKonts, 3, 1, 1, 3);
    btPievienotAdresi = new QPushButton(QStringLiteral("Pievienot"), this);
    btPievienotAdresi->setObjectName(QStringLiteral("btPievienotAdresi"));
    btDzestAdresi = new QPushButton(QStringLiteral("Dzēst"), this);
    btDzestAdresi->setObjectName(QStringLiteral("btDzestAdresi"));
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    g->addWidget(btPievienotAdresi, 4, 1);
    g->addWidget(btDzestAdresi, 4, 2);
    g->addWidget(btClose, 4, 3);
    resize(445, 294);
    // Only the two editing buttons go through core::connectGuarded; Close simply accepts the
    // dialog.
    core::connectGuarded(
            btPievienotAdresi, &QPushButton::clicked, this, [this] { btPievienotAdresiClick(); });
    core::connectGuarded(
            btDzestAdresi, &QPushButton::clicked, this, [this] { btDzestAdresiClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TPapildkonti::showEvent(QShowEvent *e)
{
    // FormActivate runs before the base show on every showing, so each opening starts from the
    // row's current text and the current bank list.
    core::guarded([this] { FormActivate(); });
    QDialog::showEvent(e);
}

QString TPapildkonti::text() const
{
    return m_row.field(AccountsColumn).asString();
}

void TPapildkonti::setText(const QString &value)
{
    // Only Browse triggers edit(); a row in any other state, such as an insert in progress, is
    // written as it stands.
    if (m_row.state() == fb::DataSet::State::Browse)
        m_row.edit();
    m_row.setValue(AccountsColumn, value);
}

void TPapildkonti::FormActivate()
{
    FillAccountList();
    // After each refill the combo box is preset to the entry keyed 1.
    core::selectKey(cmbN_BANKA, 1);
}

void TPapildkonti::FillAccountList()
{
    // The banks are read again on each fill, and the same list feeds both the combo box and the
    // bank names in the list lines.
    const core::LookupItems banks = reference::loadBanks(m_session);
    core::fillLookup(cmbN_BANKA, banks);
    shKontiList->clear();
    // The account field is cleared on every refill, so after a successful add the typed account is
    // gone.
    edKonts->clear();
    for (const reference::ExtraAccount &entry : reference::extraAccountEntries(text()))
        shKontiList->addItem(
                reference::extraAccountLine(bankName(banks, entry.bankKey), entry.account));
}

void TPapildkonti::btPievienotAdresiClick()
{
    // An empty combo box (index -1) or an item without data gives no bank, and checkExtraAccount
    // then decides the refusal.
    const std::optional<int> chosen
            = cmbN_BANKA->currentIndex() < 0 || !cmbN_BANKA->currentData().isValid()
                      ? std::nullopt
                      : std::optional(cmbN_BANKA->currentData().toInt());
    const QString account = edKonts->text();
    if (const auto refusal = reference::checkExtraAccount(chosen, account)) {
        core::showRefusal(*refusal, this);
        return;
    }
    // A second check on the typed text; when it fails nothing is written.
    if (!core::checkTypedText(this))
        return;
    const int bank = *chosen;
    setText(reference::addExtraAccount(text(), bank, account));
    FillAccountList();
    // FillAccountList refilled the combo box, so the bank just used is selected again for the next
    // entry.
    core::selectKey(cmbN_BANKA, bank);
}

void TPapildkonti::btDzestAdresiClick()
{
    const int line = shKontiList->currentRow();
    // A negative row means nothing is selected; a line that is blank after trimming is refused the
    // same way.
    if (line < 0 || shKontiList->item(line)->text().trimmed().isEmpty()) {
        platform::dialogs().message(QStringLiteral("Nav datu ko dzēst !!!"));
        return;
    }
    // The list row is passed as the entry index, which holds because FillAccountList adds one line
    // per entry in order.
    setText(reference::removeExtraAccount(text(), line));
    FillAccountList();
}
