#include "reference/clients/clientextras.h"

#include "core/procs/lookups.h"
#include "core/session/mainformdati.h"
#include "core/session/passwords.h"
#include "core/ui/toolwindow.h"
#include "platform/codec.h"
#include "platform/dialogs.h"
#include "platform/fb/dataset.h"
#include "reference/clients/clientrules.h"
#include "reference/clients/papildkonti.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TLietotajuAtlasePieKlienta *LietotajuAtlasePieKlienta = nullptr;
TPapildkonti *Papildkonti = nullptr;

namespace {

const QString UsersColumn = QStringLiteral("ATLAUTIELIETOTAJI");
const QString AccountsColumn = QStringLiteral("PAPILDKONTI");

void writeColumn(fb::DataSet &row, const QString &column, const QString &value)
{
    if (row.state() == fb::DataSet::State::Browse)
        row.edit();
    row.setValue(column, value);
}

} // namespace

TLietotajuAtlasePieKlienta::TLietotajuAtlasePieKlienta(QWidget *owner,
                                                       TMainFormDati &session,
                                                       fb::DataSet &row)
    : QDialog(owner)
    , m_session(session)
    , m_row(row)
{
    setObjectName(QStringLiteral("LietotajuAtlasePieKlienta"));
    setWindowTitle(QStringLiteral("Iespējamo lietotāju atlase"));
    auto *v = new QVBoxLayout(this);
    chkAtlasAgenti = new QListWidget(this);
    chkAtlasAgenti->setObjectName(QStringLiteral("chkAtlasAgenti"));
    v->addWidget(chkAtlasAgenti, 1);
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(btClose);
    v->addLayout(h);
    setFixedSize(285, 366);
    connect(btClose, &QPushButton::clicked, this, [this] { btCloseClick(); });
}

void TLietotajuAtlasePieKlienta::showEvent(QShowEvent *e)
{
    core::guarded([this] { FormShow(); });
    QDialog::showEvent(e);
}

void TLietotajuAtlasePieKlienta::FormShow()
{
    const QStringList allowed
            = m_row.field(UsersColumn).asString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    chkAtlasAgenti->clear();
    m_session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                QStringLiteral("SELECT GNOS FROM N_USERS ORDER BY GNOS "));
    for (const fb::Query &user : q.rows()) {
        const QString name = platform::fromWin1257(UnscrambleUserName(user.field(0).asBytes()));
        auto *item = new QListWidgetItem(name, chkAtlasAgenti);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(allowed.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
}

void TLietotajuAtlasePieKlienta::btCloseClick()
{
    QString value;
    for (int i = 0; i < chkAtlasAgenti->count(); ++i)
        if (chkAtlasAgenti->item(i)->checkState() == Qt::Checked)
            value += chkAtlasAgenti->item(i)->text() + QLatin1Char(',');
    writeColumn(m_row, UsersColumn, value);
    accept();
}

TPapildkonti::TPapildkonti(QWidget *owner, TMainFormDati &session, fb::DataSet &row)
    : QDialog(owner)
    , m_session(session)
    , m_row(row)
{
    setObjectName(QStringLiteral("Papildkonti"));
    setWindowTitle(QStringLiteral("Papildus bankas un to konti"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *g = new QGridLayout(this);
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
    connect(btPievienotAdresi, &QPushButton::clicked, this, [this] {
        core::guarded([this] { btPievienotAdresiClick(); });
    });
    connect(btDzestAdresi, &QPushButton::clicked, this, [this] {
        core::guarded([this] { btDzestAdresiClick(); });
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TPapildkonti::showEvent(QShowEvent *e)
{
    core::guarded([this] { FormActivate(); });
    QDialog::showEvent(e);
}

QString TPapildkonti::text() const
{
    return m_row.field(AccountsColumn).asString();
}

void TPapildkonti::setText(const QString &value)
{
    writeColumn(m_row, AccountsColumn, value);
}

void TPapildkonti::FormActivate()
{
    FillAccountList();
    reference::SelectKey(cmbN_BANKA, 1);
}

void TPapildkonti::FillAccountList()
{
    reference::FillKeyCombo(
            cmbN_BANKA, m_session, QStringLiteral("SELECT ISN, GNOS FROM N_BANKA ORDER BY GNOS"));
    shKontiList->clear();
    edKonts->clear();
    for (const reference::ExtraAccount &entry : reference::ExtraAccountEntries(text())) {
        const QString bank = entry.bankKey != 0 ? LookupText(m_session,
                                                             QStringLiteral("N_BANKA"),
                                                             entry.bankKey,
                                                             QStringLiteral("GNOS"))
                                                : QString();
        shKontiList->addItem(reference::ExtraAccountLine(bank, entry.account));
    }
}

void TPapildkonti::btPievienotAdresiClick()
{
    platform::Dialogs &d = platform::dialogs();
    if (cmbN_BANKA->currentIndex() < 0 || !cmbN_BANKA->currentData().isValid()) {
        d.message(QStringLiteral("Nav izvēlēta banka !!!"));
        cmbN_BANKA->setFocus();
        return;
    }
    const QString account = edKonts->text();
    if (account.isEmpty()) {
        d.message(QStringLiteral("Nav ievadīts konts !!!"));
        edKonts->setFocus();
        return;
    }
    if (!reference::IsStorableExtraAccount(account)) {
        d.message(QStringLiteral("Nav korekts konts !!!"));
        edKonts->setFocus();
        return;
    }
    const int bank = cmbN_BANKA->currentData().toInt();
    setText(reference::AddExtraAccount(text(), bank, account));
    FillAccountList();
    reference::SelectKey(cmbN_BANKA, bank);
}

void TPapildkonti::btDzestAdresiClick()
{
    const int line = shKontiList->currentRow();
    if (line < 0 || shKontiList->item(line)->text().trimmed().isEmpty()) {
        platform::dialogs().message(QStringLiteral("Nav datu ko dzēst !!!"));
        return;
    }
    setText(reference::RemoveExtraAccount(text(), line));
    FillAccountList();
}
