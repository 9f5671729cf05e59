/*
 * Lets the user tick which users are allowed for a client, kept in the ATLAUTIELIETOTAJI column of
 * the row it is given as a list of names, each ending in a comma. Each show rebuilds the checklist
 * from loadUserNames and ticks the names found in the column; the close button writes the ticked
 * names back and accepts. The dialog keeps references to the session and the row, so both must
 * outlive it.
 */
#include "reference/clients/lietotajuatlase.h"

#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "platform/fb/dataset.h"
#include "reference/clients/clientstore.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TLietotajuAtlasePieKlienta *LietotajuAtlasePieKlienta = nullptr;

namespace {

const QString UsersColumn = QStringLiteral("ATLAUTIELIETOTAJI");

} // namespace

TLietotajuAtlasePieKlienta::TLietotajuAtlasePieKlienta(core::TMainFormDati &session,
                                                       fb::DataSet &row,
                                                       QWidget *owner)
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
    // The list is rebuilt on every show, so it reflects the row's current value even when the same
    // dialog is shown again.
    core::guarded([this] { FormShow(); });
    QDialog::showEvent(e);
}

void TLietotajuAtlasePieKlienta::FormShow()
{
    const QStringList allowed
            = m_row.field(UsersColumn).asString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    chkAtlasAgenti->clear();
    for (const QString &name : reference::loadUserNames(m_session)) {
        auto *item = new QListWidgetItem(name, chkAtlasAgenti);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(allowed.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
}

void TLietotajuAtlasePieKlienta::btCloseClick()
{
    QString value;
    // Each ticked name adds its text and a comma, in list order; with none ticked, an empty string
    // is written.
    for (int i = 0; i < chkAtlasAgenti->count(); ++i)
        if (chkAtlasAgenti->item(i)->checkState() == Qt::Checked)
            value += chkAtlasAgenti->item(i)->text() + QLatin1Char(',');
    // A browsing row is put into edit first; a row in any other state is written as it stands.
    if (m_row.state() == fb::DataSet::State::Browse)
        m_row.edit();
    m_row.setValue(UsersColumn, value);
    accept();
}
