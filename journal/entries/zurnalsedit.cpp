/*
 * Builds the classic journal window around a JournalController, which does the work. The window
 * lays out the menus, toolbar buttons bound to the controller's actions, the controller's entry
 * panel beside a document-links box, and the controller's grid with an invoicing pop-up menu. The
 * constructor builds the window first, then has the controller read its settings and update the
 * buttons. Closing first asks the controller to leave editing and is refused while an entry stays
 * in edit. The remaining public methods pass their calls straight to the controller.
 */
#include "journal/entries/zurnalsedit.h"

#include "core/session/mainformdati.h"
#include "journal/documents/doclinksbox.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsdrafts.h"
#include "journal/entries/zurnalsfiltrs.h"
#include "journal/entries/zurnalsinvoicing.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Starts null; nothing in this file assigns it.
To_zurnalsEdit *o_zurnalsEdit = nullptr;

QStringList To_zurnalsEdit::columnFields()
{
    return JournalController::columnFields();
}

// Uses the session returned by core::sessionOf().
To_zurnalsEdit::To_zurnalsEdit(QWidget *owner)
    : To_zurnalsEdit(core::sessionOf(), owner)
{}

To_zurnalsEdit::To_zurnalsEdit(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("o_zurnalsEdit"), QStringLiteral("Darbību žurnāls"))
    , m_controller(new JournalController(session, this))
{
    build();
    m_controller->readSettings();
    m_controller->UpdateJournalButtons();
    setKeepBelowMainStrip(true);
}

To_zurnalsEdit::~To_zurnalsEdit() = default;

void To_zurnalsEdit::build()
{
    JournalController &c = *m_controller;
    auto *layout = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    QMenu *reports = menu->addMenu(QStringLiteral("Atskaites"));
    m_allClients = reports->addAction(QStringLiteral("Rēķina projekts - visiem klientiem"));
    m_allClients->setObjectName(QStringLiteral("Rinaprojektsvisiemklientiem1"));
    // The item stays hidden, but enableDrafts still sets whether it is enabled.
    m_allClients->setVisible(false);
    connect(m_allClients,
            &QAction::triggered,
            this,
            &To_zurnalsEdit::Rinaprojektsvisiemklientiem1Click);
    QMenu *params = menu->addMenu(QStringLiteral("Parametri"));
    params->addAction(c.actOpenAtStart);
    layout->setMenuBar(menu);

    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &name, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    // As the button's default action, the action gives the button its text, icon and enabled
    // state, and a click on the button triggers the action.
    auto command = [&](const QString &name,
                       QAction *action,
                       const QString &caption,
                       QStyle::StandardPixmap icon) {
        action->setText(caption);
        action->setIcon(style()->standardIcon(icon));
        button(name, icon)->setDefaultAction(action);
    };
    // The "&" marks the letter used as the keyboard mnemonic.
    command(QStringLiteral("btNew"), c.actNew, QStringLiteral("&Jauns"), QStyle::SP_FileIcon);
    command(QStringLiteral("btEdit"),
            c.actEdit,
            QStringLiteral("&Labot"),
            QStyle::SP_FileDialogDetailedView);
    command(QStringLiteral("btDelete"),
            c.actDelete,
            QStringLiteral("&Dzēst"),
            QStyle::SP_TrashIcon);
    command(QStringLiteral("btSave"),
            c.actSave,
            QStringLiteral("Sa&glabāt"),
            QStyle::SP_DialogSaveButton);
    QToolButton *filter = button(QStringLiteral("btFiltrs"), QStyle::SP_FileDialogContentsView);
    filter->setText(QStringLiteral("Atlasīt/Periods..."));
    auto *quick = new QMenu(filter);
    quick->setObjectName(QStringLiteral("popQuicPeriods"));
    c.addQuickPeriods(quick);
    filter->setMenu(quick);
    // A click on the button itself runs the filter dialog (connected below), and its arrow opens
    // the quick periods.
    filter->setPopupMode(QToolButton::MenuButtonPopup);
    m_draft = button(QStringLiteral("btRekinaProjekts"), QStyle::SP_FileDialogInfoView);
    m_draft->setText(QStringLiteral("Rēķina projekts"));
    m_draft->setEnabled(!c.hidesPrices());
    // The button is no QAction, so it is enabled directly above and passed here as null. Only the
    // menu item is handled here.
    journal::enableDrafts(c, nullptr, m_allClients);
    connect(m_draft, &QToolButton::clicked, this, &To_zurnalsEdit::btRekinaProjektsClick);
    QToolButton *close = button(QStringLiteral("btClose"), QStyle::SP_DialogCloseButton);
    close->setText(QStringLiteral("A&izvērt"));
    bar->addStretch();
    layout->addLayout(bar);

    auto *row = new QHBoxLayout;
    row->addWidget(c.panel(), 1);
    // The box asks the controller about editing each time it needs to know, so it follows the
    // controller's current state.
    m_links = new DocLinksBox([this] { return m_controller->editing(); }, this);
    row->addWidget(m_links);
    layout->addLayout(row);
    // The controller writes DOC_LINKI into the box through the first function and reads it back
    // through the second.
    c.setDocLinks([this](const QString &links) { m_links->setLinks(links); },
                  [this] { return m_links->links(); });
    layout->addWidget(c.grid(), 1);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_invoiceOne = m_popup->addAction(QStringLiteral("Veidot rēķinu - vienam klientam"));
    m_invoiceOnePicked = m_popup->addAction(
            QStringLiteral("Veidot rēķinu - vienam klientam ar ierakstu atlasi"));
    m_invoiceAll = m_popup->addAction(QStringLiteral("Veidot rēķinu - visiem atlasītajiem"));
    journal::wireInvoicing(c, m_invoiceOne, m_invoiceOnePicked, m_invoiceAll);
    c.grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c.grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position arrives in the viewport's coordinates, so it is mapped from the viewport to
        // place the menu under the click.
        m_popup->popup(m_controller->grid()->viewport()->mapToGlobal(at));
    });

    connect(filter, &QToolButton::clicked, this, [this] { m_controller->runFilterDialog(); });
    // Closing goes through closeEvent, so an entry in edit keeps the window open.
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    resize(1200, 700);
}

void To_zurnalsEdit::activated()
{
    m_controller->windowActivated();
}

void To_zurnalsEdit::closeEvent(QCloseEvent *e)
{
    // Hidden while an entry is edited, the window would come back in the middle of it.
    bool stay = false;
    // If leaveEditing throws, the error goes to the standard box, stay stays false and the editing
    // check below decides.
    core::guarded([&] { stay = !m_controller->leaveEditing(); });
    // Even when leaveEditing succeeds, the window stays open while the controller still reports an
    // entry in edit.
    if (stay || m_controller->editing()) {
        e->ignore();
        return;
    }
    ToolWindow::closeEvent(e);
}

void To_zurnalsEdit::Veidotrinuimklientam1Click()
{
    journal::invoiceCurrentClient(*m_controller);
}

void To_zurnalsEdit::Veidotrinuvienamklientamarierakstuatlasi1Click()
{
    journal::invoiceChosenEntries(*m_controller);
}

void To_zurnalsEdit::Veidotrinuvisiematlastajiem1Click()
{
    journal::invoiceAllSelected(*m_controller);
}

// This and the methods that follow pass their calls to the controller unchanged.
void To_zurnalsEdit::RefreshJournal(int isn, bool move)
{
    m_controller->RefreshJournal(isn, move);
}
void To_zurnalsEdit::sortBy(const QString &field)
{
    m_controller->sortBy(field);
}
void To_zurnalsEdit::UpdateJournalButtons()
{
    m_controller->UpdateJournalButtons();
}
void To_zurnalsEdit::deleteEntry()
{
    m_controller->deleteEntry();
}
void To_zurnalsEdit::newEntry()
{
    m_controller->newEntry();
}
void To_zurnalsEdit::editEntry()
{
    m_controller->editEntry();
}
bool To_zurnalsEdit::saveEntry()
{
    return m_controller->saveEntry();
}
void To_zurnalsEdit::ApplyServicePrice()
{
    m_controller->ApplyServicePrice();
}
void To_zurnalsEdit::ShowEntrySum()
{
    m_controller->ShowEntrySum();
}
void To_zurnalsEdit::ShowPriceControls(int kind)
{
    m_controller->ShowPriceControls(kind);
}
void To_zurnalsEdit::LoadClientList()
{
    m_controller->LoadClientList();
}
void To_zurnalsEdit::DefaultContractAndCase()
{
    m_controller->DefaultContractAndCase();
}
bool To_zurnalsEdit::editing() const
{
    return m_controller->editing();
}
int To_zurnalsEdit::currentIsn() const
{
    return m_controller->currentIsn();
}
QString To_zurnalsEdit::orderText() const
{
    return m_controller->orderText();
}
QTableView *To_zurnalsEdit::grid() const
{
    return m_controller->grid();
}
To_zurnalsDati *To_zurnalsEdit::dati() const
{
    return m_controller->dati();
}
To_zurnalsFiltrs *To_zurnalsEdit::filtrs() const
{
    return m_controller->filtrs();
}

const core::BoundSql &To_zurnalsEdit::selectionConditions() const
{
    return m_controller->selectionConditions();
}

void To_zurnalsEdit::btRekinaProjektsClick()
{
    // Document drafts or report layout drafts, chosen by the session's InvoiceDocFormat.
    journal::makeClassicInvoiceDraft(*m_controller);
}

void To_zurnalsEdit::Rinaprojektsvisiemklientiem1Click()
{
    journal::makeInvoiceDraftsForAllClients(*m_controller);
}
