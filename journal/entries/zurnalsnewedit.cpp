/*
 * Builds the journal tool window around a JournalController it creates as its child. The window
 * has a menu bar, a blue title strip, a collapsible side menu of tool buttons, and the
 * controller's panel and grid. The constructor reads the controller's settings before build(),
 * because the buttons, panel and grid come from the controller, and loads the journal only once
 * the layout is complete. The side buttons share the controller's actions, so any enabling the
 * controller does shows on them. A click on the title's menu image reaches eventFilter(), which
 * toggles the side menu, and starting a new entry collapses it through the controller's callback.
 */
#include "journal/entries/zurnalsnewedit.h"

#include "core/session/mainformdati.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsdrafts.h"
#include "journal/entries/zurnalsinvoicing.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

To_zurnalsNewEdit *o_zurnalsNewEdit = nullptr;

namespace {

// When open, the panel is 120 pixels wide for 110-pixel buttons; when closed, the panel and each
// button are 25 pixels wide.
constexpr int kOpenWidth = 120;
constexpr int kClosedWidth = 25;

// The three-bar menu image.
QPixmap menuImage()
{
    // A 32 by 32 transparent image with three white bars, each 22 wide and 3 high, at y 8, 15 and
    // 22, starting at x 5 so that 5 pixels stay free on each side.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int y : {8, 15, 22})
        painter.drawRoundedRect(QRectF(5, y, 22, 3), 1.5, 1.5);
    return p;
}

} // namespace

To_zurnalsNewEdit::To_zurnalsNewEdit(QWidget *owner)
    : To_zurnalsNewEdit(core::sessionOf(), owner)
{}

To_zurnalsNewEdit::To_zurnalsNewEdit(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("o_zurnalsNewEdit"), QStringLiteral("Darbību žurnāls"))
    , m_controller(new JournalController(session, this))
{
    // Order matters: first the settings, then the layout, which takes the controller's actions,
    // panel and grid, then the button states.
    m_controller->readSettings();
    build();
    // Starting a new entry collapses the side menu to its 25-pixel strip.
    m_controller->setBeforeNewEntry([this] { setSideMenuOpen(false); });
    m_controller->UpdateJournalButtons();
    setKeepBelowMainStrip(true);
    core::guarded([this] { m_controller->RefreshJournal(0, false); });
}

To_zurnalsNewEdit::~To_zurnalsNewEdit() = default;

QTableView *To_zurnalsNewEdit::grid() const
{
    return m_controller->grid();
}

QWidget *To_zurnalsNewEdit::sideMenu() const
{
    return m_side;
}

QWidget *To_zurnalsNewEdit::buildTitle()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("pnlToolbar"));
    // A 37-pixel strip in the same blue (20, 100, 190) that the side buttons take on hover.
    bar->setFixedHeight(37);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(20, 100, 190));
    bar->setPalette(pal);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 2, 8, 2);
    m_menuImage = new QLabel(bar);
    m_menuImage->setObjectName(QStringLiteral("imgMenu"));
    m_menuImage->setFixedSize(32, 32);
    m_menuImage->setPixmap(menuImage());
    m_menuImage->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so this filter sends the image's events to eventFilter(),
    // where a left-button release toggles the side menu.
    m_menuImage->installEventFilter(this);
    row->addWidget(m_menuImage);
    auto *title = new QLabel(QStringLiteral("Darbību žurnāls"), bar);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(16);
    font.setBold(true);
    title->setFont(font);
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(tp);
    row->addWidget(title);
    row->addStretch();
    return bar;
}

QWidget *To_zurnalsNewEdit::buildSideMenu()
{
    JournalController &c = *m_controller;
    // m_side is created first because setSideMenuOpen(), called at the end of this method, sizes
    // it and every button in m_sideButtons.
    m_side = new QFrame(this);
    m_side->setObjectName(QStringLiteral("SV"));
    m_side->setAutoFillBackground(true);
    QPalette pal = m_side->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    m_side->setPalette(pal);
    m_side->setStyleSheet(QStringLiteral(
            "QToolButton { color: white; border: none; text-align: left; padding-left: 4px; }"
            "QToolButton:hover, QToolButton:pressed { background: rgb(20, 100, 190); }"
            "QToolButton:disabled { color: rgb(200, 200, 200); }"));
    auto *column = new QVBoxLayout(m_side);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);

    // These three actions belong to the window and the rest to the controller; build() needs
    // actRekinaProjekts to exist once this method returns.
    actFiltrs = new QAction(this);
    actFiltrs->setObjectName(QStringLiteral("actFiltrs"));
    actRekinaProjekts = new QAction(this);
    actRekinaProjekts->setObjectName(QStringLiteral("actRekinaProjekts"));
    actClose = new QAction(this);
    actClose->setObjectName(QStringLiteral("actClose"));
    const struct
    {
        QAction *action;
        const char *caption;
        QStyle::StandardPixmap icon;
    } items[] = {
            {c.actNew, "Jauns", QStyle::SP_FileIcon},
            {c.actEdit, "Labot", QStyle::SP_FileDialogDetailedView},
            {c.actDelete, "Dzēst", QStyle::SP_TrashIcon},
            {c.actSave, "Saglabāt", QStyle::SP_DialogSaveButton},
            {actFiltrs, "Altasīt/Perids", QStyle::SP_FileDialogContentsView},
            {actRekinaProjekts, "Rēķina projekts", QStyle::SP_FileDialogInfoView},
            {actClose, "Aizvērt", QStyle::SP_DialogCloseButton},
    };
    // Each button gets the object name "cat" plus its action's name, such as catactFiltrs, and
    // through setDefaultAction it shows the action's text, icon and enabled state.
    for (const auto &item : items) {
        item.action->setText(QString::fromUtf8(item.caption));
        item.action->setIcon(style()->standardIcon(item.icon));
        auto *b = new QToolButton(m_side);
        b->setObjectName(QStringLiteral("cat") + item.action->objectName());
        b->setDefaultAction(item.action);
        b->setFixedSize(110, 40);
        column->addWidget(b, 0, Qt::AlignLeft);
        m_sideButtons << b;
    }
    column->addStretch();

    m_quick = new QMenu(this);
    m_quick->setObjectName(QStringLiteral("popQuicPeriods"));
    c.addQuickPeriods(m_quick);
    // The quick periods menu opens on the panel and on each button. A button with its own context
    // menu policy takes the request itself, so each needs its own connection, mapping the point
    // from its own widget.
    m_side->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_side, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_quick->popup(m_side->mapToGlobal(at));
    });
    for (QToolButton *b : std::as_const(m_sideButtons)) {
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint &at) {
            m_quick->popup(b->mapToGlobal(at));
        });
    }
    connect(actFiltrs, &QAction::triggered, this, [this] { m_controller->runFilterDialog(); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    // The menu starts open, in line with m_open's initial true.
    setSideMenuOpen(true);
    return m_side;
}

void To_zurnalsNewEdit::setSideMenuOpen(bool open)
{
    // m_open is set before the widgets change, so toggleSideMenu() always flips from the state
    // last applied.
    m_open = open;
    m_side->setFixedWidth(open ? kOpenWidth : kClosedWidth);
    for (QToolButton *b : std::as_const(m_sideButtons)) {
        // Open, the captions alone fit the buttons; closed, the images alone.
        b->setToolButtonStyle(open ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        b->setFixedSize(open ? 110 : kClosedWidth, 40);
    }
}

void To_zurnalsNewEdit::build()
{
    JournalController &c = *m_controller;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *menu = new QMenuBar(this);
    QMenu *reports = menu->addMenu(QStringLiteral("Atskaites"));
    // The all-clients draft item starts hidden and is handed to journal::enableDrafts() below,
    // together with actRekinaProjekts.
    allClientsDraftAction
            = reports->addAction(QStringLiteral("Rēķina projekts - visiem klientiem"));
    allClientsDraftAction->setObjectName(QStringLiteral("Rinaprojektsvisiemklientiem1"));
    allClientsDraftAction->setVisible(false);
    connect(allClientsDraftAction,
            &QAction::triggered,
            this,
            &To_zurnalsNewEdit::Rinaprojektsvisiemklientiem1Click);
    QMenu *params = menu->addMenu(QStringLiteral("Parametri"));
    params->addAction(c.actOpenAtStart);
    outer->setMenuBar(menu);
    outer->addWidget(buildTitle());

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    // buildSideMenu() must run before enableDrafts() and the connect below, because it creates
    // actRekinaProjekts.
    body->addWidget(buildSideMenu());
    journal::enableDrafts(c, actRekinaProjekts, allClientsDraftAction);
    connect(actRekinaProjekts,
            &QAction::triggered,
            this,
            &To_zurnalsNewEdit::actRekinaProjektsExecute);
    // Under the controller's panel the grid takes the remaining height (stretch 1), and this
    // column takes the width left beside the side menu.
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("Panel1"));
    auto *panel = new QVBoxLayout(main);
    panel->addWidget(c.panel());
    panel->addWidget(c.grid(), 1);
    body->addWidget(main, 1);
    outer->addLayout(body, 1);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    invoiceOneClientAction = m_popup->addAction(QStringLiteral("Veidot rēķinu - vienam klientam"));
    invoiceAllSelectedAction
            = m_popup->addAction(QStringLiteral("Veidot rēķinu - visiem atlasītajiem"));
    // The nullptr leaves out the chosen-entries command, since wireInvoicing() skips null actions,
    // so this popup offers two invoicing items.
    journal::wireInvoicing(
            *m_controller, invoiceOneClientAction, nullptr, invoiceAllSelectedAction);
    c.grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the point in its viewport's coordinates, so the viewport, not the
    // grid, maps it to the screen.
    connect(c.grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_popup->popup(m_controller->grid()->viewport()->mapToGlobal(at));
    });
    resize(1200, 700);
}

bool To_zurnalsNewEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the menu image is consumed; every other event goes on to
    // ToolWindow's filter.
    if (watched == m_menuImage && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        toggleSideMenu();
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

void To_zurnalsNewEdit::activated()
{
    // Activation of the window is passed on to the controller.
    m_controller->windowActivated();
}

void To_zurnalsNewEdit::actRekinaProjektsExecute()
{
    // Both draft commands only forward to journal functions, passing the controller.
    journal::MakeInvoiceDraftDocuments(*m_controller);
}

void To_zurnalsNewEdit::Rinaprojektsvisiemklientiem1Click()
{
    journal::makeInvoiceDraftsForAllClients(*m_controller);
}
