/*
 * The main window builds its menus and tool bar from the rows of mainMenuCommands, then FormCreate
 * sizes it as a strip across the top of the screen, prepares the session and applies the rights.
 * Every action calls runCommand with its own row, which opens a registered window, a free report
 * or the invoice-form editor, or closes or minimises the window. m_items pairs each action with
 * its right code; ApplyMenuRights disables all coded actions and re-enables those the session
 * allows. The archive timer is started on the first show and ticks each second through
 * ArchiveTimerLogic.
 */
#include "app/corvantismain.h"

#include "app/mainwindowlogic.h"
#include "app/startup.h"
#include "core/procs/indexstatistics.h"
#include "core/procs/logging.h"
#include "core/session/mainformdati.h"
#include "core/ui/gridlayout.h"
#include "core/ui/invoiceformeditor.h"
#include "core/ui/placement.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "journal/invoices/invoicedraftreport.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "reports/kovrelmain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSizePolicy>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// Set by the constructor; the destructor clears it only if it still points at the window being
// destroyed.
TCorvantisMain *CorvantisMain = nullptr;

namespace {

// The free-report items in menu order: root dictionary table and title.
struct FreeReport
{
    const char *rootTable;
    const char *title;
};
// The order must match the five slots of lastFreeReports: openFreeReport stores each window at the
// index of its entry here.
const FreeReport freeReports[] = {{"D_ZURNALS", "Žurnāla ieraksti"},
                                  {"D_PAVOUT_DT", "Rēķini"},
                                  {"D_APMAKS_DT", "Apmaksas"},
                                  {"D_LIGUMS", "Līgumi"},
                                  {"D_LIETA", "Lietas"}};

constexpr int toolBarHeight = 60;

// Captions and right codes in the command table are UTF-8 bytes; reading them as Latin-1 would
// garble the Latvian letters.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

void closeStartForm()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("StartForm") && w->isVisible())
            w->hide();
    }
}

QString TCorvantisMain::designCaption()
{
    return QStringLiteral("Corvantis ver 1.00.39.16");
}

TCorvantisMain::TCorvantisMain(const QString &databaseName, QWidget *owner)
    : QMainWindow(owner)
{
    CorvantisMain = this;
    core::setMainStrip(this);
    setObjectName(QStringLiteral("CorvantisMain"));
    setWindowTitle(designCaption());
    // Ticks every second once started, but it is started only on the first show and only when
    // archiveTimerWanted is true.
    ArhivaLaiks = new QTimer(this);
    ArhivaLaiks->setObjectName(QStringLiteral("ArhivaLaiks"));
    ArhivaLaiks->setInterval(1000);
    connect(ArhivaLaiks, &QTimer::timeout, this, &TCorvantisMain::ArhivaLaiksTimer);
    statisticsTimer = new QTimer(this);
    statisticsTimer->setObjectName(QStringLiteral("statisticsTimer"));
    // 10 * 60 * 1000 ms is ten minutes; the timer is started only after FormCreate succeeds, and a
    // tick does nothing while there is no session.
    statisticsTimer->setInterval(10 * 60 * 1000);
    connect(statisticsTimer, &QTimer::timeout, this, [] {
        if (core::MainFormDati)
            core::refreshStatisticsOfTheDay(*core::MainFormDati);
    });
    // The menu must exist before FormCreate: the window's height uses the menu bar's size hint,
    // and ApplyMenuRights and the journal check look up the actions built here.
    buildMenuAndToolBar();
    FormCreate(databaseName);
}

TCorvantisMain::~TCorvantisMain()
{
    if (CorvantisMain == this) {
        CorvantisMain = nullptr;
        core::setMainStrip(nullptr);
    }
}

void TCorvantisMain::FormCreate(const QString &databaseName)
{
    // Stays false when any step below throws: the error is shown, and the timers, the day locking,
    // the rights and the journal are all skipped.
    StartupComplete = false;
    try {
        if (!core::MainFormDati)
            throw platform::Error(QStringLiteral("No session"));
        core::MainFormDati->RequiredFieldColor = QColor(192, 220, 192);

        // A strip across the top of the screen; nothing in it grows.
        const QRect screenRect
                = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
        // The height is the menu bar's hint plus the 60-pixel tool bar; on a 1920-wide screen with
        // a 22-pixel menu bar, the window is 1920 by 82.
        setFixedSize(screenRect.width(), menuBar()->sizeHint().height() + toolBarHeight);
        move(screenRect.left(), screenRect.top());

        setWindowTitle(designCaption() + QStringLiteral("     Lietotājs : ")
                       + core::MainFormDati->CurrentUserName + QStringLiteral("     Datu bāze: ")
                       + databaseName);
        // Loads the system settings and creates the default rows when the case row with ISN 1 is
        // missing.
        app::MainWindowLogic(*core::MainFormDati).prepareSession();
        platform::setApplicationTitle(windowTitle());
    } catch (const std::exception &e) {
        platform::showError(e);
        return;
    }
    StartupComplete = true;
    statisticsTimer->start();
    // Runs after StartupComplete is set, so a database error here does not undo the start-up;
    // AutoLockOldDays logs fb::DbError and goes on.
    AutoLockOldDays();
    ApplyMenuRights();

    // The journal opens maximised at start only when the tool button's action is still enabled
    // after the rights and "AtvertLogu" is non-zero; a missing key or value leaves it closed.
    QAction *journalButton = findChild<QAction *>(QStringLiteral("spDarbibuZurnals"));
    if (journalButton && journalButton->isEnabled()) {
        platform::Registry reg;
        if (reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit"), false)
            && reg.readInteger(QStringLiteral("AtvertLogu")).value_or(0) != 0)
            ShowJournal(true);
    }
}

QMenu *TCorvantisMain::menuFor(app::MenuPlace place)
{
    using app::MenuPlace;
    // Each menu is made once and cached by place. A submenu first makes its parent through
    // recursion (Lists makes Data, FreeReports makes Reports), so the menu bar's menus appear in
    // the order they are first asked for.
    if (QMenu *made = m_menus.value(int(place)))
        return made;
    QMenu *menu = nullptr;
    switch (place) {
    case MenuPlace::Lists:
        menu = menuFor(MenuPlace::Data)->addMenu(QStringLiteral("Saraksti"));
        break;
    case MenuPlace::Data:
        menu = menuBar()->addMenu(QStringLiteral("Dati"));
        break;
    case MenuPlace::Reports:
        menu = menuBar()->addMenu(QStringLiteral("Atskaites"));
        break;
    case MenuPlace::FreeReports:
        menu = menuFor(MenuPlace::Reports)->addMenu(u8("&Brīvās formas atskaites"));
        break;
    case MenuPlace::Service:
        menu = menuBar()->addMenu(QStringLiteral("Serviss"));
        break;
    case MenuPlace::ToolBar:
    case MenuPlace::ToolBarEnd:
        // Tool bar rows go through addToolButton instead; these places have no menu.
        return nullptr;
    }
    m_menus.insert(int(place), menu);
    return menu;
}

void TCorvantisMain::buildMenuAndToolBar()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    bar->setFixedHeight(toolBarHeight);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar);
    // The spacer pair is added only once, before the first ToolBarEnd row; the table lists those
    // rows last, so both right-end buttons follow it.
    bool endReached = false;

    for (const app::MenuCommand &command : app::mainMenuCommands()) {
        const bool onToolBar = command.place == app::MenuPlace::ToolBar
                               || command.place == app::MenuPlace::ToolBarEnd;
        // A separator gets no action and no m_items entry, so the rights never touch it.
        if (command.action == app::MenuAction::Separator) {
            menuFor(command.place)
                    ->addSeparator()
                    ->setObjectName(QString::fromLatin1(command.component));
            continue;
        }
        if (command.place == app::MenuPlace::ToolBarEnd && !endReached) {
            endReached = true;
            // ToolButton2 a fixed gap, ToolButton1 the rest: "Samazināt" and "Beigt darbu" stand
            // at the right end whatever the screen's width.
            auto *gap = new QWidget(bar);
            gap->setObjectName(QStringLiteral("ToolButton2"));
            gap->setFixedWidth(50);
            bar->addWidget(gap);
            auto *stretch = new QWidget(bar);
            stretch->setObjectName(QStringLiteral("ToolButton1"));
            stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            bar->addWidget(stretch);
        }
        auto *action = new QAction(u8(command.caption), this);
        action->setObjectName(QString::fromLatin1(command.component));
        if (command.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut)));
        // The captured reference points into the function-local static list returned by
        // mainMenuCommands.
        connect(action, &QAction::triggered, this, [this, &command] { runCommand(command); });
        // Every action except a separator is recorded with its right code, which is empty when the
        // row has none, for ApplyMenuRights.
        m_items.append({action, command.rightCode ? u8(command.rightCode) : QString()});
        if (onToolBar) {
            addToolButton(bar, action, command);
        } else {
            menuFor(command.place)->addAction(action);
            // A hidden row still has its action, shortcut and rights entry; it is only not shown.
            if (command.hidden)
                action->setVisible(false);
        }
    }
}

void TCorvantisMain::addToolButton(QToolBar *bar, QAction *action, const app::MenuCommand &command)
{
    bar->addAction(action);
    action->setIcon(style()->standardIcon(command.icon));
    // widgetForAction returns the button only after addAction has put the action on the bar, hence
    // the order.
    QWidget *button = bar->widgetForAction(action);
    button->setObjectName(QString::fromLatin1(command.component));
    // The designed widths, widened where the font's caption would not fit.
    button->setFixedSize(qMax(command.width, button->sizeHint().width()), toolBarHeight - 1);
}

void TCorvantisMain::ApplyMenuRights()
{
    if (!core::MainFormDati)
        return;
    const app::MainWindowLogic logic(*core::MainFormDati);
    // The built-in user keeps every action enabled, including those with the "none" code.
    if (logic.isBuiltInUser())
        return;
    DisableRightMenus();
    // Each distinct code is collected once, so commandAllowed asks the session once per code
    // however many actions share it; r::Zurnals, for example, sits on three rows.
    QStringList codes;
    for (const MenuItem &item : std::as_const(m_items)) {
        if (!item.rightCode.isEmpty() && !codes.contains(item.rightCode))
            codes.append(item.rightCode);
    }
    for (const QString &code : std::as_const(codes)) {
        if (logic.commandAllowed(code))
            EnableMenusForRight(code);
    }
}

void TCorvantisMain::DisableRightMenus()
{
    for (const MenuItem &item : std::as_const(m_items)) {
        if (!item.rightCode.isEmpty())
            item.action->setEnabled(false);
    }
}

void TCorvantisMain::EnableMenusForRight(const QString &code)
{
    // The "none" code is never enabled here, even when commandAllowed grants it, so those actions
    // stay disabled for everyone but the built-in user.
    if (code == QLatin1String(app::NoRightCode))
        return;
    for (const MenuItem &item : std::as_const(m_items)) {
        if (item.rightCode == code)
            item.action->setEnabled(true);
    }
}

void TCorvantisMain::AutoLockOldDays()
{
    // A day that cannot be locked now is locked at a later start.
    try {
        // When lockOldDays is unset, nothing happens; exceptions other than fb::DbError reach the
        // caller.
        const auto &lock = app::startupProcedures().lockOldDays;
        if (lock && core::MainFormDati)
            lock(*core::MainFormDati);
    } catch (const fb::DbError &error) {
        qCWarning(core::lcDays) << "old days not locked at start:" << error.message();
    }
}

void TCorvantisMain::UpdateArchiveTimer()
{
    // Called only on the first show, so a later change of the setting takes effect only through
    // another call.
    if (app::archiveTimerWanted())
        ArhivaLaiks->start();
    else
        ArhivaLaiks->stop();
}

void TCorvantisMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // ActivatedOnce keeps later shows, such as a restore after minimising, from evaluating the
    // archive timer again.
    if (!ActivatedOnce) {
        UpdateArchiveTimer();
        ActivatedOnce = true;
    }
}

void TCorvantisMain::ArhivaLaiksTimer()
{
    // The result is ignored; tick's own checks keep further ticks from starting another archive
    // while this one's message boxes run their event loop.
    m_archive.tick(QDateTime::currentDateTime(), [this] { startArchive(); });
}

void TCorvantisMain::startArchive()
{
    closeStartForm();
    try {
        // The archive window, made once and left hidden; it makes the archive and shows its
        // closing message before it returns.
        QWidget *archive = core::windowRegistry().ensure(core::windows::Arhivesana, this);
        // The slot is called by name only when the window has it, and nothing happens otherwise;
        // DirectConnection runs it within this call, so startArchive returns after the archive.
        if (archive && archive->metaObject()->indexOfMethod("btArhivetClick()") >= 0)
            QMetaObject::invokeMethod(archive, "btArhivetClick", Qt::DirectConnection);
    } catch (const std::exception &e) {
        platform::showError(e);
    }
}

void TCorvantisMain::ShowJournal(bool maximized)
{
    closeStartForm();
    const QString name = core::windows::o_zurnalsEdit;
    try {
        // The maximised state is set on the window from ensure before show is called on it.
        QWidget *journal = core::windowRegistry().ensure(name, this);
        if (!journal)
            return;
        if (maximized)
            journal->setWindowState(journal->windowState() | Qt::WindowMaximized);
    } catch (const std::exception &e) {
        platform::showError(e);
        return;
    }
    core::windowRegistry().show(name, this);
}

void TCorvantisMain::openWindow(const QString &instanceName, const QVariantMap &properties)
{
    closeStartForm();
    core::windowRegistry().show(instanceName, this, properties);
}

void TCorvantisMain::runCommand(const app::MenuCommand &command)
{
    using app::MenuAction;
    switch (command.action) {
    case MenuAction::OpenWindow: {
        QVariantMap properties;
        if (command.table) {
            // One list window for several tables: the item sets the table and drops a picker's
            // earlier choice.
            properties.insert(QStringLiteral("TableName"), QString::fromLatin1(command.table));
            properties.insert(QStringLiteral("SelectedIsn"), 0);
        }
        openWindow(command.window, properties);
        break;
    }
    case MenuAction::OpenWindowOnDatabase:
        openWindow(command.window,
                   {{QStringLiteral("DatabasePath"), core::MainFormDati->CORVANTIS_DB.path()}});
        break;
    case MenuAction::FreeReport:
        openFreeReport(command.table);
        break;
    case MenuAction::ResetLayouts:
        closeStartForm();
        core::resetSavedLayouts();
        break;
    case MenuAction::InvoiceForms:
        openInvoiceFormEditor();
        break;
    case MenuAction::Close:
        close();
        break;
    case MenuAction::Minimize:
        closeStartForm();
        showMinimized();
        break;
    case MenuAction::Separator:
        break;
    }
}

void TCorvantisMain::openFreeReport(const char *rootTable)
{
    closeStartForm();
    // The lookup compares root tables as C strings; a table that is not in freeReports opens
    // nothing.
    const auto item = std::find_if(
            std::begin(freeReports), std::end(freeReports), [rootTable](const FreeReport &r) {
                return qstrcmp(r.rootTable, rootTable) == 0;
            });
    if (item == std::end(freeReports))
        return;
    try {
        auto *window = new reports::TKovrelMain(QString::fromLatin1(item->rootTable),
                                                core::MainFormDati->CORVANTIS_DB.path(),
                                                core::MainFormDati->FreeReportDbPath,
                                                u8(item->title),
                                                this);
        // The entry's index in freeReports is its slot. An earlier window of the same item stays
        // open but is no longer recorded, and the QPointer clears itself when a window is deleted.
        lastFreeReports[size_t(item - std::begin(freeReports))] = window;
        window->show();
        window->raise();
        window->activateWindow();
    } catch (const std::exception &e) {
        platform::showError(e);
    }
}

void TCorvantisMain::openInvoiceFormEditor()
{
    closeStartForm();
    try {
        core::openInvoiceFormEditor(journal::sampleInvoiceQuery());
    } catch (const std::exception &e) {
        platform::showError(e);
    }
}
