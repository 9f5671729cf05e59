/*
 * Builds the main window: a fixed strip across the top of the screen holding the menu bar and a
 * toolbar. Every item is an action that carries a two-digit right code. After construction,
 * FormCreate loads the office settings and creates the placeholder reference rows when row 1 of
 * N_LIETA is missing. It then locks old days and enables only the items whose view flag the user's
 * rights string grants. Handlers open registered windows by instance name, classifiers by table,
 * or free-report windows. A one-second timer feeds ticks to the archive scheduler.
 */
#include "core/shell/corvantismain.h"

#include "core/shell/startup.h"

#include "core/procs/defaultrows.h"
#include "core/shell/gridlayout.h"
#include "core/shell/invoiceformeditor.h"
#include "core/procs/lockeddays.h"
#include "core/session/mainformdati.h"
#include "core/shell/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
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

#include <stdexcept>

// The constructor sets this, and the destructor clears it only while it still points at that
// instance.
TCorvantisMain *CorvantisMain = nullptr;

namespace {

// The free-report items in menu order: root dictionary table and title.
struct FreeReport
{
    const char *rootTable;
    const char *title;
};
// Indexed by openFreeReport: the five free-report handlers pass 0 to 4 in this order.
const FreeReport freeReports[] = {{"D_ZURNALS", "Žurnāla ieraksti"},
                                  {"D_PAVOUT_DT", "Rēķini"},
                                  {"D_APMAKS_DT", "Apmaksas"},
                                  {"D_LIGUMS", "Līgumi"},
                                  {"D_LIETA", "Lietas"}};

// No rights entry can yield this four-character code, and EnableMenusForRight ignores it too. An
// item carrying it is therefore enabled only for KELDU.
const QString noRightCode = QStringLiteral("none");
// The toolbar height in pixels. The window's height and every button's height are derived from it.
constexpr int toolBarHeight = 60;

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Hides every visible top-level widget named StartForm, without closing it. The window-opening
// handlers call this first.
void CloseStartForm()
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
    setObjectName(QStringLiteral("CorvantisMain"));
    setWindowTitle(designCaption());
    ArhivaLaiks = new QTimer(this);
    ArhivaLaiks->setObjectName(QStringLiteral("ArhivaLaiks"));
    // The timer is only started by UpdateArchiveTimer, on the first show.
    ArhivaLaiks->setInterval(1000);
    connect(ArhivaLaiks, &QTimer::timeout, this, &TCorvantisMain::ArhivaLaiksTimer);
    buildMenu();
    buildToolBar();
    // FormCreate comes last because it needs the menu and toolbar actions already built, both to
    // apply rights and to find spDarbibuZurnals.
    FormCreate(databaseName);
}

TCorvantisMain::~TCorvantisMain()
{
    if (CorvantisMain == this)
        CorvantisMain = nullptr;
}

void TCorvantisMain::FormCreate(const QString &databaseName)
{
    // This stays false when a start-up step throws. In that case the old-day locking, the rights
    // pass and the journal are all skipped.
    StartupComplete = false;
    try {
        if (!MainFormDati)
            throw std::runtime_error("No session");
        MainFormDati->RequiredFieldColor = QColor(192, 220, 192);

        // A strip across the top of the screen; nothing in it grows.
        const QRect screenRect
                = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
        // The window takes the screen's width and the menu bar's height plus the toolbar's.
        // setFixedSize keeps it from being resized.
        setFixedSize(screenRect.width(), menuBar()->sizeHint().height() + toolBarHeight);
        move(screenRect.left(), screenRect.top());

        setWindowTitle(designCaption() + QStringLiteral("     Lietotājs : ")
                       + MainFormDati->CurrentUserName + QStringLiteral("     Datu bāze: ")
                       + databaseName);
        MainFormDati->LoadSystemSettings();
        platform::setApplicationTitle(windowTitle());

        fb::Transaction &tran = MainFormDati->CORVANTIS_DB_TRAN;
        fb::Query caseRow(tran, QStringLiteral("SELECT ISN FROM N_LIETA WHERE ISN=1"));
        caseRow.open();
        // A missing row, or a row whose ISN reads as 0, both count as missing placeholders.
        const bool placeholdersMissing = caseRow.eof() || caseRow.field("ISN").asInt() == 0;
        caseRow.close();
        if (placeholdersMissing) {
            // When no ensureDefaultRows procedure is registered, only the commit runs.
            if (const auto &ensure = core::startupProcedures().ensureDefaultRows)
                ensure();
            // Other workstations see them only once committed, and a later full rollback of the
            // shared transaction must not take them away.
            tran.commitRetaining();
        }
    } catch (const std::exception &e) {
        // After the message, the window stays as it was built, with every action still enabled.
        core::showStandardError(e);
        return;
    }
    StartupComplete = true;
    // Runs before ApplyMenuRights, and its database errors stop inside it.
    AutoLockOldDays();
    ApplyMenuRights();

    QAction *journalButton = findChild<QAction *>(QStringLiteral("spDarbibuZurnals"));
    // The journal opens maximised at start only if its toolbar action is still enabled after the
    // rights pass and the registry value AtvertLogu is non-zero. A missing key or value counts as
    // 0.
    if (journalButton && journalButton->isEnabled()) {
        platform::Registry reg;
        if (reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit"), false)
            && reg.readInteger(QStringLiteral("AtvertLogu")).value_or(0) != 0)
            ShowJournal(true);
    }
}

QAction *TCorvantisMain::addItem(QWidget *menu,
                                 const char *component,
                                 const QString &caption,
                                 const QString &rightCode,
                                 void (TCorvantisMain::*handler)())
{
    // Every item, from the menu or the toolbar, is recorded in m_items with its right code so the
    // rights pass can reach it. An empty code means no right governs the item.
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(component));
    connect(action, &QAction::triggered, this, handler);
    menu->addAction(action);
    m_items.append({action, rightCode});
    return action;
}

void TCorvantisMain::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *dati = bar->addMenu(QStringLiteral("Dati"));
    QMenu *saraksti = dati->addMenu(QStringLiteral("Saraksti"));
    addItem(saraksti,
            "Pakalpojumiunpakalpojumugrupas1",
            u8("Pakalpojumi"),
            QStringLiteral("00"),
            &TCorvantisMain::Pakalpojumiunpakalpojumugrupas1Click);
    addItem(saraksti,
            "Klienti1",
            u8("Klienti"),
            QStringLiteral("02"),
            &TCorvantisMain::Klienti1Click);
    addItem(saraksti,
            "Klientugrupas1",
            u8("Klientu grupas"),
            QStringLiteral("03"),
            &TCorvantisMain::Klientugrupas1Click);
    // Governed by right 04 but hidden, so it stays out of sight whatever rights the user has.
    addItem(saraksti,
            "Nodaas1",
            u8("Struktūrvienības/Nodaļas"),
            QStringLiteral("04"),
            &TCorvantisMain::Nodaas1Click)
            ->setVisible(false);
    addItem(saraksti,
            "Personls1",
            u8("Partneri/darbinieki"),
            QStringLiteral("05"),
            &TCorvantisMain::Personls1Click);
    addItem(saraksti, "Bankas1", u8("Bankas"), QStringLiteral("06"), &TCorvantisMain::Bankas1Click);
    addItem(saraksti,
            "Apmaksuveidi1",
            u8("Apmaksu veidi"),
            QStringLiteral("07"),
            &TCorvantisMain::Apmaksuveidi1Click);
    addItem(saraksti,
            "Lietotjugrupas1",
            u8("Lietotāju grupas"),
            QStringLiteral("18"),
            &TCorvantisMain::Lietotjugrupas1Click);
    // This item, the next one and the spDarbibuZurnals button all carry right 08, so a single
    // rights entry enables all three.
    addItem(dati,
            "mnDarbibuZurnals",
            u8("Darbību žurnāls"),
            QStringLiteral("08"),
            &TCorvantisMain::spDarbibuZurnalsClick);
    addItem(dati,
            "OpercijuurnlsJaunaisizskats1",
            u8("Operāciju žurnāls - Jaunais izskats"),
            QStringLiteral("08"),
            &TCorvantisMain::OpercijuurnlsJaunaisizskats1Click);
    addItem(dati, "Rini1", u8("Rēķini"), QStringLiteral("09"), &TCorvantisMain::spRekiniClick);
    addItem(dati,
            "Apmaksas1",
            u8("Apmaksas"),
            QStringLiteral("10"),
            &TCorvantisMain::spApmaksasClick);
    dati->addSeparator()->setObjectName(QStringLiteral("N1"));
    // The empty right code means quitting is never disabled.
    addItem(dati, "Beigtdarbu1", u8("Beigt darbu"), QString(), &TCorvantisMain::Beigtdarbu1Click)
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *atskaites = bar->addMenu(QStringLiteral("Atskaites"));
    addItem(atskaites,
            "Atskaitesnodatiem1",
            u8("Atskaites no datiem"),
            QStringLiteral("11"),
            &TCorvantisMain::Atskaitesnodatiem1Click);
    QMenu *brivas = atskaites->addMenu(u8("&Brīvās formas atskaites"));
    addItem(brivas,
            "urnlaatskaites1",
            u8("Žurnāla atskaites"),
            QStringLiteral("19"),
            &TCorvantisMain::urnlaatskaites1Click);
    addItem(brivas,
            "Rinuatskaites1",
            u8("Rēķinu atskaites"),
            QStringLiteral("20"),
            &TCorvantisMain::Rinuatskaites1Click);
    addItem(brivas,
            "Apmaksuatskaites1",
            u8("Apmaksu atskaites"),
            QStringLiteral("21"),
            &TCorvantisMain::Apmaksuatskaites1Click);
    addItem(brivas,
            "Lgumuatskaites1",
            u8("Līgumu atskaites"),
            QStringLiteral("22"),
            &TCorvantisMain::Lgumuatskaites1Click);
    addItem(brivas,
            "Lietuatskaites1",
            u8("Lietu atskaites"),
            QStringLiteral("23"),
            &TCorvantisMain::Lietuatskaites1Click);

    QMenu *serviss = bar->addMenu(QStringLiteral("Serviss"));
    addItem(serviss,
            "Sistmasiestdana1",
            u8("Sistēmas iestatīšana"),
            QStringLiteral("12"),
            &TCorvantisMain::Sistmasiestdana1Click);
    addItem(serviss,
            "Lietotjutiesbas1",
            u8("Lietotāju tiesības"),
            QStringLiteral("13"),
            &TCorvantisMain::Lietotjutiesbas1Click);
    addItem(serviss,
            "Datuarhvafailaveidoana1",
            u8("Datu arhīva faila veidošana"),
            QStringLiteral("14"),
            &TCorvantisMain::Datuarhvafailaveidoana1Click);
    addItem(serviss,
            "Periodubloana1",
            u8("Periodu bloķēšana"),
            QStringLiteral("15"),
            &TCorvantisMain::Periodubloana1Click);
    addItem(serviss,
            "Saglabtoaiuplatumudzanalogos1",
            u8("Saglabāto aiļu platumu dzēšana logos"),
            QString(),
            &TCorvantisMain::Saglabtoaiuplatumudzanalogos1Click);
    addItem(serviss,
            "Preupakalpojumuunklientumaia1",
            u8("Preču/pakalpojumu un klientu maiņa"),
            QStringLiteral("24"),
            &TCorvantisMain::Preupakalpojumuunklientumaia1Click);
    addItem(serviss,
            "ImportsnoXLS1",
            u8("Imports no XLS failiem"),
            QStringLiteral("16"),
            &TCorvantisMain::ImportsnoXLS1Click);
    // Carries noRightCode, so only KELDU sees this item enabled.
    addItem(serviss,
            "Rinuformuredaktors1",
            u8("Rēķinu formu redaktors"),
            noRightCode,
            &TCorvantisMain::Rinuformuredaktors1Click);
    addItem(serviss,
            "Datukopanaarattranu1",
            u8("Datu kopēšana ar attīrīšanu"),
            QStringLiteral("25"),
            &TCorvantisMain::Datukopanaarattranu1Click);
}

void TCorvantisMain::buildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    bar->setFixedHeight(toolBarHeight);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar);

    struct Button
    {
        const char *component;
        const char *caption;
        QStyle::StandardPixmap icon;
        QString rightCode;
        void (TCorvantisMain::*handler)();
        int width;
    };
    const Button left[] = {
            {"spDarbibuZurnals",
             "Darbību žurnāls",
             QStyle::SP_FileDialogDetailedView,
             QStringLiteral("08"),
             &TCorvantisMain::spDarbibuZurnalsClick,
             108},
            {"spRekini",
             "Rēķini",
             QStyle::SP_FileIcon,
             QStringLiteral("09"),
             &TCorvantisMain::spRekiniClick,
             108},
            {"spApmaksas",
             "Apmaksas",
             QStyle::SP_DialogApplyButton,
             QStringLiteral("10"),
             &TCorvantisMain::spApmaksasClick,
             108},
    };
    const Button right[] = {
            {"spMimimizet",
             "Samazināt",
             QStyle::SP_ArrowDown,
             QString(),
             &TCorvantisMain::spMimimizetClick,
             71},
            {"spClose",
             "Beigt darbu",
             QStyle::SP_DialogCloseButton,
             QString(),
             &TCorvantisMain::spCloseClick,
             71},
    };
    // A generic lambda, so it accepts both arrays. Each button's action joins m_items just as a
    // menu item does.
    auto addButtons = [&](const auto &buttons) {
        for (const Button &b : buttons) {
            QAction *action = addItem(bar, b.component, u8(b.caption), b.rightCode, b.handler);
            action->setIcon(style()->standardIcon(b.icon));
            QWidget *button = bar->widgetForAction(action);
            button->setObjectName(QString::fromLatin1(b.component));
            // The designed widths, widened where the font's caption would not fit.
            button->setFixedSize(qMax(b.width, button->sizeHint().width()), toolBarHeight - 1);
        }
    };
    addButtons(left);
    // ToolButton2 a fixed gap, ToolButton1 the rest: "Samazināt" and "Beigt darbu" stand at the
    // right end whatever the screen's width.
    auto *gap = new QWidget(bar);
    gap->setObjectName(QStringLiteral("ToolButton2"));
    gap->setFixedWidth(50);
    bar->addWidget(gap);
    auto *stretch = new QWidget(bar);
    stretch->setObjectName(QStringLiteral("ToolButton1"));
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(stretch);
    addButtons(right);
}

void TCorvantisMain::ApplyMenuRights()
{
    // KELDU keeps every item enabled. Anyone else starts with every governed item disabled, and
    // gets back those whose view flag is "T".
    if (!MainFormDati || MainFormDati->CurrentUserName == QLatin1String("KELDU"))
        return;
    DisableRightMenus();
    QString rest = MainFormDati->CurrentUserRights;
    // Example: "09_TFFF10_FFFF" enables 09 and moves on to "10_FFFF". That leaves 10 disabled,
    // then no "_" remains and the loop stops.
    for (;;) {
        const qsizetype bar = rest.indexOf(QLatin1Char('_'));
        if (bar < 0)
            break;
        // rest.left(2) is the code only when the "_" stands at index 2, as in a well-formed entry.
        if (bar + 1 < rest.size() && rest.at(bar + 1) == QLatin1Char('T'))
            EnableMenusForRight(rest.left(2));
        // Entries are seven characters, "cc_VENT": the next one starts past this one's flags.
        rest = rest.mid(bar + 5);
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
    // noRightCode never enables anything.
    if (code == noRightCode)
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
        // Only fb::DbError is swallowed; any other exception leaves FormCreate.
        if (const auto &lock = core::startupProcedures().lockOldDays)
            lock();
    } catch (const fb::DbError &) {
    }
}

void TCorvantisMain::UpdateArchiveTimer()
{
    // archiveTimerWanted decides whether the timer runs.
    if (core::archiveTimerWanted())
        ArhivaLaiks->start();
    else
        ArhivaLaiks->stop();
}

void TCorvantisMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // ActivatedOnce keeps later shows, such as restoring the window from minimised, from touching
    // the timer.
    if (!ActivatedOnce) {
        UpdateArchiveTimer();
        ActivatedOnce = true;
    }
}

void TCorvantisMain::ArhivaLaiksTimer()
{
    // m_archive decides on each tick whether an archive is due, and calls startArchive when it is.
    m_archive.tick(QDateTime::currentDateTime(), [this] { startArchive(); });
}

void TCorvantisMain::startArchive()
{
    CloseStartForm();
    try {
        // The archive window, made once and left hidden; it makes the archive and shows its
        // closing message before it returns.
        QWidget *archive = core::windowRegistry().ensure(QStringLiteral("Arhivesana"), this);
        // The slot is called by name only if the window has it, so a window without it is just
        // created and left hidden.
        if (archive && archive->metaObject()->indexOfMethod("btArhivetClick()") >= 0)
            QMetaObject::invokeMethod(archive, "btArhivetClick", Qt::DirectConnection);
    } catch (const std::exception &e) {
        core::showStandardError(e);
    }
}

void TCorvantisMain::ShowJournal(bool maximized)
{
    CloseStartForm();
    const QString name = QStringLiteral("o_zurnalsEdit");
    try {
        QWidget *journal = core::windowRegistry().ensure(name, this);
        // A null result from ensure ends the call without showing anything.
        if (!journal)
            return;
        // Maximising is set before the window is shown. A plain click leaves the window's state as
        // it was.
        if (maximized)
            journal->setWindowState(journal->windowState() | Qt::WindowMaximized);
    } catch (const std::exception &e) {
        core::showStandardError(e);
        return;
    }
    // Showing happens outside the try, so an exception from show reaches the caller.
    core::windowRegistry().show(name, this);
}

void TCorvantisMain::openWindow(const QString &instanceName, const QVariantMap &properties)
{
    CloseStartForm();
    core::windowRegistry().show(instanceName, this, properties);
}

void TCorvantisMain::openClassifier(const QString &table)
{
    // Every classifier item shares the Klasifikators window, which is told its table through the
    // TableName property.
    openWindow(QStringLiteral("Klasifikators"),
               {{QStringLiteral("TableName"), table}, {QStringLiteral("SelectedIsn"), 0}});
}

void TCorvantisMain::openFreeReport(int item)
{
    CloseStartForm();
    // item must be 0 to 4; only the five report handlers call this.
    const FreeReport &report = freeReports[item];
    try {
        // Each click makes a new report window from the open database's path and the session's
        // free-report dictionary path.
        auto *window = new TKovrelMain(this,
                                       QString::fromLatin1(report.rootTable),
                                       MainFormDati->CORVANTIS_DB.path(),
                                       MainFormDati->FreeReportDbPath,
                                       u8(report.title));
        // Only the newest window for each item is kept here.
        lastFreeReports[size_t(item)] = window;
        window->show();
        window->raise();
        window->activateWindow();
    } catch (const std::exception &e) {
        core::showStandardError(e);
    }
}

void TCorvantisMain::Pakalpojumiunpakalpojumugrupas1Click()
{
    openWindow(QStringLiteral("n_prece"));
}

void TCorvantisMain::Klienti1Click()
{
    openWindow(QStringLiteral("n_klientsSaraksts"));
}

void TCorvantisMain::Klientugrupas1Click()
{
    openClassifier(QStringLiteral("N_KLGRUPA"));
}

void TCorvantisMain::Nodaas1Click()
{
    openWindow(QStringLiteral("n_nodalaSaraksts"));
}

void TCorvantisMain::Personls1Click()
{
    openClassifier(QStringLiteral("N_AGENTS"));
}

void TCorvantisMain::Bankas1Click()
{
    openClassifier(QStringLiteral("N_BANKA"));
}

void TCorvantisMain::Apmaksuveidi1Click()
{
    openClassifier(QStringLiteral("N_APMVEIDS"));
}

void TCorvantisMain::Lietotjugrupas1Click()
{
    openClassifier(QStringLiteral("N_USERGROUP"));
}

void TCorvantisMain::spDarbibuZurnalsClick()
{
    ShowJournal(false);
}

void TCorvantisMain::OpercijuurnlsJaunaisizskats1Click()
{
    openWindow(QStringLiteral("o_zurnalsNewEdit"));
}

void TCorvantisMain::spRekiniClick()
{
    openWindow(QStringLiteral("o_pavoutEdit"));
}

void TCorvantisMain::spApmaksasClick()
{
    openWindow(QStringLiteral("o_apmaksEdit"));
}

void TCorvantisMain::Atskaitesnodatiem1Click()
{
    openWindow(QStringLiteral("Atskaites"));
}

void TCorvantisMain::urnlaatskaites1Click()
{
    openFreeReport(0);
}

void TCorvantisMain::Rinuatskaites1Click()
{
    openFreeReport(1);
}

void TCorvantisMain::Apmaksuatskaites1Click()
{
    openFreeReport(2);
}

void TCorvantisMain::Lgumuatskaites1Click()
{
    openFreeReport(3);
}

void TCorvantisMain::Lietuatskaites1Click()
{
    openFreeReport(4);
}

void TCorvantisMain::Sistmasiestdana1Click()
{
    openWindow(QStringLiteral("SistemasIestatijumi"));
}

void TCorvantisMain::Lietotjutiesbas1Click()
{
    openWindow(QStringLiteral("LietotajuTiesibas"));
}

void TCorvantisMain::Datuarhvafailaveidoana1Click()
{
    openWindow(QStringLiteral("Arhivesana"));
}

void TCorvantisMain::Periodubloana1Click()
{
    openWindow(QStringLiteral("AtlautasDienas"));
}

void TCorvantisMain::Saglabtoaiuplatumudzanalogos1Click()
{
    CloseStartForm();
    // Resets the saved column widths, and needs no right.
    core::ResetSavedLayouts();
}

void TCorvantisMain::Preupakalpojumuunklientumaia1Click()
{
    openWindow(QStringLiteral("PreceKlientMaina"));
}

void TCorvantisMain::ImportsnoXLS1Click()
{
    openWindow(QStringLiteral("ImportsNoXLS"));
}

void TCorvantisMain::Rinuformuredaktors1Click()
{
    CloseStartForm();
    try {
        core::OpenInvoiceFormEditor();
    } catch (const std::exception &e) {
        core::showStandardError(e);
    }
}

void TCorvantisMain::Datukopanaarattranu1Click()
{
    // The window receives the open database's path as its DatabasePath property.
    openWindow(QStringLiteral("DatuAttirisana"),
               {{QStringLiteral("DatabasePath"), MainFormDati->CORVANTIS_DB.path()}});
}

void TCorvantisMain::Beigtdarbu1Click()
{
    // Both quit commands only close the main window.
    close();
}

void TCorvantisMain::spCloseClick()
{
    close();
}

void TCorvantisMain::spMimimizetClick()
{
    CloseStartForm();
    showMinimized();
}
