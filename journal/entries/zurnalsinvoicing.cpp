// The journal window's invoicing commands, in its pop-up menu.
#include "core/session/rights.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsedit.h"
#include "journal/invoices/invoicing.h"
#include "platform/dialogs.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

void To_zurnalsEdit::buildInvoicingMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *name, const QString &caption, void (To_zurnalsEdit::*run)()) {
        QAction *a = m_popup->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(m_mayInvoice);
        connect(a, &QAction::triggered, this, run);
    };
    item("Veidotrinuimklientam1",
         QStringLiteral("Veidot rēķinu - vienam klientam"),
         &To_zurnalsEdit::Veidotrinuimklientam1Click);
    item("Veidotrinuvienamklientamarierakstuatlasi1",
         QStringLiteral("Veidot rēķinu - vienam klientam ar ierakstu atlasi"),
         &To_zurnalsEdit::Veidotrinuvienamklientamarierakstuatlasi1Click);
    item("Veidotrinuvisiematlastajiem1",
         QStringLiteral("Veidot rēķinu - visiem atlasītajiem"),
         &To_zurnalsEdit::Veidotrinuvisiematlastajiem1Click);
    // The window's menu, so also the grid's (which has none of its own).
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_popup->popup(mapToGlobal(pos));
    });
}

void To_zurnalsEdit::Veidotrinuimklientam1Click()
{
    if (!HasRight(m_session, QStringLiteral("09"), 2))
        return;
    const int entry = currentIsn();
    const int client = entry > 0 ? m_dati->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt() : 0;
    core::guarded([&] {
        journal::InvoiceMaker maker(m_session);
        journal::CreateInvoicesForClient(maker, client, m_conditions);
    });
    core::guarded([&] { RefreshJournal(entry, true); });
}

void To_zurnalsEdit::Veidotrinuvienamklientamarierakstuatlasi1Click()
{
    if (!HasRight(m_session, QStringLiteral("09"), 2))
        return;
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        platform::dialogs().message(QStringLiteral("Nav izvēlēti ieraksti, ko iekļaut rēķinā !!!"));
        return;
    }
    QList<int> entries;
    int client = 0;
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const int isnColumn = d.fieldIndex(QStringLiteral("ISN"));
    const int clientColumn = d.fieldIndex(QStringLiteral("ISKLIENTS"));
    for (const QModelIndex &row : rows) {
        entries << d.value(row.row(), isnColumn).toInt();
        client = d.value(row.row(), clientColumn).toInt();
    }
    core::guarded([&] {
        journal::InvoiceMaker maker(m_session);
        journal::CreateInvoicesForClient(maker, client, m_conditions, entries);
    });
    core::guarded([&] { RefreshJournal(0, false); });
}

void To_zurnalsEdit::Veidotrinuvisiematlastajiem1Click()
{
    if (!HasRight(m_session, QStringLiteral("09"), 2))
        return;
    if (!platform::dialogs().question(
                QStringLiteral("Vai tiešām vēlaties veidot rēķinus visiem atlasītajiem ?")))
        return;
    const int entry = currentIsn();
    core::guarded([&] {
        journal::InvoiceMaker maker(m_session);
        for (int client : maker.clients(m_conditions))
            journal::CreateInvoicesForClient(maker, client, m_conditions);
    });
    core::guarded([&] { RefreshJournal(entry, true); });
}
