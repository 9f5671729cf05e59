/*
 * Runs the client list window: a menu bar, tool buttons, a tab bar of letter filters and a grid
 * over a dataset whose SQL comes from the chosen letter filter and sort order. The selected tab
 * and sort order are read from the registry when the window is built and written back when it
 * closes. New, copy and edit all reuse one client editor and then reload the list, trying to keep
 * or move to the affected client. Search first looks through the loaded rows and then asks the
 * database for matching keys, which "continue" steps through. Clients can also be imported from an
 * XLS file.
 */
#include "reference/clients/klientssaraksts.h"

#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/progress.h"
#include "core/ui/recordeditor.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/datasetmodel.h"
#include "platform/fb/error.h"
#include "platform/registry.h"
#include "reference/clients/clientrules.h"
#include "reference/clients/datecolumn.h"
#include "reference/clients/import/clientimport.h"
#include "reference/clients/klientedit.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

Tn_klientsSaraksts *n_klientsSaraksts = nullptr;

namespace {

// Registry key that holds the selected letter tab ("Burts") and the sort order ("Kartiba").
const QString SettingsKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\Klienti");
// Field order of the grid columns; sortByColumn maps a clicked header index back through this
// list, so it must match the column order given to setColumns.
const QStringList GridFields = {QStringLiteral("GNOS"),
                                QStringLiteral("JURIDADRESE"),
                                QStringLiteral("REGNR"),
                                QStringLiteral("VALODA"),
                                QStringLiteral("AgentsFIO"),
                                QStringLiteral("IEVDAT_NEW"),
                                QStringLiteral("IEVDAT_EDIT")};

} // namespace

// The search, continue and import actions are kept as members so setContinueEnabled and
// beforeActivation can switch them later.
void Tn_klientsSaraksts::buildMenuBar()
{
    auto *menu = new QMenuBar(this);
    QMenu *keys = menu->addMenu(QStringLiteral("Taustiņi"));
    m_searchAction = keys->addAction(QStringLiteral("Meklēt klientu"));
    m_searchAction->setShortcut(Qt::Key_F7);
    m_continueAction = keys->addAction(QStringLiteral("Turpināt meklēt klientu"));
    m_continueAction->setShortcut(Qt::SHIFT | Qt::Key_F7);
    QMenu *reports = menu->addMenu(QStringLiteral("Atskaites"));
    QAction *templates = reports->addAction(QStringLiteral("Atskaites no šablona"));
    QMenu *imports = menu->addMenu(QStringLiteral("Datu imports"));
    m_importAction = imports->addAction(QStringLiteral("Klientu imports no XLS faila"));
    m_importAction->setObjectName(QStringLiteral("KlientuimportsnoXLSfaila1"));
    layout()->setMenuBar(menu);

    core::connectGuarded(m_searchAction, &QAction::triggered, this, [this] { askAndSearch(); });
    core::connectGuarded(m_continueAction, &QAction::triggered, this, [this] { continueSearch(); });
    core::connectGuarded(templates, &QAction::triggered, this, [this] { templateCommand(); });
    core::connectGuarded(m_importAction, &QAction::triggered, this, [this] {
        KlientuimportsnoXLSfaila1Click();
    });
}

// Only edit, search and continue are connected here; the other buttons are set up through their
// Role.
void Tn_klientsSaraksts::buildToolButtons()
{
    addToolButton(Role::New, "NewKlients", "Jauns", "Jauns klients", QStyle::SP_FileIcon);
    addToolButton(Role::Copy,
                  "KopJaunKlients",
                  "Kopēt",
                  "Kopēt datus no tekošā jaunam klientam",
                  QStyle::SP_FileDialogNewFolder);
    QToolButton *edit = addToolButton(Role::Other,
                                      "EditN_KLIENT",
                                      "Labot",
                                      "Klienta rekvizīti",
                                      QStyle::SP_FileDialogDetailedView);
    addToolButton(Role::Delete, "Dzest", "Dzēst", "Dzēst klientu", QStyle::SP_TrashIcon);
    QToolButton *search = addToolButton(Role::Other,
                                        "spMekletKlientu",
                                        "Meklēt",
                                        "Meklēt klientu",
                                        QStyle::SP_FileDialogContentsView);
    // Kept as a member because canContinue reads its enabled state.
    m_continueButton = addToolButton(Role::Other,
                                     "spTurpinMekl",
                                     "Turpināt",
                                     "Turpināt meklēt klientu",
                                     QStyle::SP_ArrowForward);
    addToolButton(Role::Close, "Atlikt", "Aizvērt", "Aizvērt logu", QStyle::SP_DialogCloseButton);
    core::connectGuarded(edit, &QToolButton::clicked, this, [this] { editClicked(); });
    core::connectGuarded(search, &QToolButton::clicked, this, [this] { askAndSearch(); });
    core::connectGuarded(
            m_continueButton, &QToolButton::clicked, this, [this] { continueSearch(); });
}

// The static_cast relies on the window's layout being a QVBoxLayout; the tab bar goes in at
// position 1, so the layout must already hold an item before it.
void Tn_klientsSaraksts::buildLetterTabs()
{
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("Burti"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 26px; padding: 2px 0; }"
                                         "QTabBar::tab:selected { font-weight: bold; "
                                         "background: palette(highlight); "
                                         "color: palette(highlighted-text); }"));
    for (int t = 0; t < reference::ClientLetterTabCount; ++t)
        m_tabs->addTab(reference::clientLetterCaption(t));
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_tabs);
}

void Tn_klientsSaraksts::buildGrid()
{
    setList(&m_list, QStringLiteral("grdSaraksts"));
    // Shows the responsible agent as surname, a space, then first name; for surname A and name B
    // the cell reads "A B".
    model()->setCalculated(QStringLiteral("AgentsFIO"), [this](int row) {
        return m_list.text(row, m_list.fieldIndex(QStringLiteral("UZVARDS"))) + QLatin1Char(' ')
               + m_list.text(row, m_list.fieldIndex(QStringLiteral("VARDS")));
    });
    // date is captured by value, so each of the two columns keeps reading its own field after the
    // initializer list is gone. An invalid or null date gives an empty cell, and a valid one is
    // shown as day.month.year.
    for (const QString &date : {QStringLiteral("IEVDAT_NEW"), QStringLiteral("IEVDAT_EDIT")})
        model()->setCalculated(date, [this, date](int row) {
            return m_list.value(row, m_list.fieldIndex(date))
                    .toDate()
                    .toString(QStringLiteral("dd.MM.yyyy"));
        });
    setColumns(GridFields,
               {QStringLiteral("Nosaukums"),
                QStringLiteral("Jurid.adrese"),
                QStringLiteral("Reg.Nr"),
                QStringLiteral("Valoda"),
                QStringLiteral("Atbildīgais"),
                QStringLiteral("Reģistrēts"),
                QStringLiteral("Labots")},
               {290,
                218,
                100,
                40,
                120,
                reference::dateColumnWidth(grid(), 72),
                reference::dateColumnWidth(grid(), 72)});
    // Header clicks drive sorting through sortByColumn rather than through the view's own sorting.
    grid()->horizontalHeader()->setSectionsClickable(true);
    core::connectGuarded(grid()->horizontalHeader(),
                         &QHeaderView::sectionClicked,
                         this,
                         [this](int column) { sortByColumn(column); });
    addQuickSearch(QStringLiteral("Ātrā meklēšana"),
                   QStringLiteral("shKlienti"),
                   [this](const QString &text) { core::guarded([&] { quickSearch(text); }); });
}

Tn_klientsSaraksts::Tn_klientsSaraksts(QWidget *owner)
    : Tn_klientsSaraksts(core::sessionOf(), owner)
{}

// The list dataset runs on the session's CORVANTIS_DB_TRAN transaction, which refreshList starts
// when it is needed.
Tn_klientsSaraksts::Tn_klientsSaraksts(core::TMainFormDati &session, QWidget *owner)
    : ListWindow(
            session, owner, QStringLiteral("n_klientsSaraksts"), QStringLiteral("Klientu saraksts"))
    , m_list(session.CORVANTIS_DB_TRAN)
{
    setMovesToPreset(false);
    setPickClosesOnlyWhenModal(true);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The builders run in this order because buildLetterTabs inserts into the layout at a fixed
    // position.
    buildMenuBar();
    buildToolButtons();
    buildLetterTabs();
    buildGrid();

    m_find = new Tn_klientsFind(this);

    // If the key is missing, the tab stays 0 and the sort order is empty; fromStored then turns
    // whatever was stored into one of the known orders.
    platform::Registry reg;
    int tab = 0;
    if (reg.openKey(SettingsKey, false)) {
        tab = reg.readInteger(QStringLiteral("Burts")).value_or(0);
        ClientSortOrder = reg.readString(QStringLiteral("Kartiba")).value_or(QString());
    }
    ClientSortOrder = reference::clientSortOrders().fromStored(ClientSortOrder).text();
    // A stored tab out of range, for example one larger than the tab count, falls back to the
    // first tab.
    if (tab < 0 || tab >= reference::ClientLetterTabCount)
        tab = 0;
    // The index is set before currentChanged is connected, so restoring the tab does not reload
    // the list during construction; the filter is assigned directly instead.
    m_tabs->setCurrentIndex(tab);
    ClientLetterFilter = reference::clientLetterChoice(tab);
    core::connectGuarded(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        ClientLetterFilter = reference::clientLetterChoice(index);
        RefreshClientList();
    });
    // Continue stays off until a search finds a match.
    setContinueEnabled(false);
    setFixedSize(1032, 510);
}

Tn_klientsSaraksts::~Tn_klientsSaraksts() = default;

// Created once on first use, parented to this window, and shared by new, copy and edit.
Tn_klientEdit *Tn_klientsSaraksts::clientEditor()
{
    if (!m_editor)
        m_editor = new Tn_klientEdit(session(), this);
    return m_editor;
}

QWidget *Tn_klientsSaraksts::editorWindow()
{
    return clientEditor();
}

// The SQL is rebuilt on every refresh from the current letter filter and sort order. On a database
// error the list is left closed and the message is shown, so callers must check isOpen.
void Tn_klientsSaraksts::refreshList()
{
    m_list.close();
    ClientSortOrder = reference::clientSortOrders().fromStored(ClientSortOrder).text();
    m_list.setSelectSql(reference::clientListSql(ClientLetterFilter, ClientSortOrder));
    try {
        session().CORVANTIS_DB_TRAN.startIfNeeded();
        m_list.open();
    } catch (const fb::DbError &e) {
        m_list.close();
        core::ShowFunctionError(QStringLiteral("KlientuSaraksts"),
                                e.message(),
                                [](const QString &t) { platform::dialogs().message(t); });
    }
}

// The current key is read before the reload, because reopening the dataset loses the position. If
// that client is gone, or nothing was selected (key 0), the cursor moves to the first row.
void Tn_klientsSaraksts::RefreshClientList()
{
    const int key = currentIsn();
    refreshList();
    if (!m_list.isOpen() || m_list.isEmpty())
        return;
    if (key == 0 || !locateIsn(key))
        m_list.first();
}

int Tn_klientsSaraksts::selectedTab() const
{
    return m_tabs->currentIndex();
}

// Choosing the tab that is already selected emits no currentChanged, so the filter and refresh are
// applied here; any other tab is refreshed by the currentChanged handler.
void Tn_klientsSaraksts::selectTab(int tab)
{
    if (tab == m_tabs->currentIndex()) {
        ClientLetterFilter = reference::clientLetterChoice(tab);
        RefreshClientList();
        return;
    }
    m_tabs->setCurrentIndex(tab);
}

// A column outside GridFields gives an empty field name to click.
void Tn_klientsSaraksts::sortByColumn(int column)
{
    ClientSortOrder
            = reference::clientSortOrders().click(GridFields.value(column)).value().order.text();
    RefreshClientList();
}

// Key 1 is refused with a message; every other key is allowed, including 0.
bool Tn_klientsSaraksts::mayEdit(int isn)
{
    if (isn == 1) {
        platform::dialogs().message(
                QStringLiteral("Šis ir sistēmas parametrs, labot nedrīkst !!!"));
        return false;
    }
    return true;
}

void Tn_klientsSaraksts::newClicked()
{
    // Key 0 asks the editor for a new client; a positive key returned after saving moves the list
    // to it, and otherwise the list stays where RefreshClientList left it.
    const int key = core::runEditor(clientEditor(), 0);
    RefreshClientList();
    if (key > 0)
        locateIsn(key);
    grid()->setFocus();
}

void Tn_klientsSaraksts::copyClicked()
{
    // The negated current key asks for a pre-filled copy; with no current row currentIsn is 0, so
    // -0 opens a plain new client.
    const int key = core::runEditor(clientEditor(), -currentIsn());
    RefreshClientList();
    if (key > 0)
        locateIsn(key);
    grid()->setFocus();
}

void Tn_klientsSaraksts::editClicked()
{
    const int isn = currentIsn();
    if (!mayEdit(isn))
        return;
    // The editor's result is ignored: the list is reloaded either way and stays on the edited
    // client if it still passes the filter.
    core::runEditor(clientEditor(), isn);
    RefreshClientList();
    grid()->setFocus();
}

void Tn_klientsSaraksts::deleteClicked()
{
    const int isn = currentIsn();
    if (isn == 0) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    if (isn == 1) {
        platform::dialogs().message(
                QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!"));
        return;
    }
    // The GNOS name and the related-data refusal text go to the confirmation, which also writes
    // the audit record; the list is reloaded only when it reports a deletion.
    const QString name = m_list.field(QStringLiteral("GNOS")).asString();
    if (core::confirmDeleteWithAudit(
                session(), "N_KLIENTS", isn, name, reference::relatedDataRefusal()))
        RefreshClientList();
}

bool Tn_klientsSaraksts::canContinue() const
{
    return m_continueButton->isEnabled();
}

// Keeps the tool button and the Shift+F7 action in step, so canContinue can read the button alone.
void Tn_klientsSaraksts::setContinueEnabled(bool on)
{
    m_continueButton->setEnabled(on);
    m_continueAction->setEnabled(on);
}

// A match can be missing from the loaded list when the letter filter hides it; then the former row
// is restored if it is still in range, and the message tells the first tab apart from a letter
// tab.
void Tn_klientsSaraksts::showAfterContinue(int key, int formerRow)
{
    if (locateIsn(key)) {
        setContinueEnabled(true);
        return;
    }
    if (formerRow >= 0 && formerRow < m_list.recordCount())
        m_list.moveTo(formerRow);
    platform::dialogs().message(selectedTab() == 0
                                        ? QStringLiteral("Nav atrasts !!!")
                                        : QStringLiteral("Nav atrasts tekošajā burtā !!!"));
}

void Tn_klientsSaraksts::askAndSearch()
{
    setContinueEnabled(false);
    m_find->exec();
    // The dialog's result is not checked; empty text searches nothing.
    searchFor(m_find->shMeklet->text());
}

void Tn_klientsSaraksts::searchFor(const QString &text)
{
    setContinueEnabled(false);
    // Recorded before any move so a failed lookup can put the cursor back.
    const int formerRow = m_list.isOpen() ? m_list.recNo() : -1;
    if (!text.isEmpty() && m_list.isOpen()) {
        // The loaded rows are searched first; only on a miss is the database queried for all
        // matching keys, which fill m_matches for later continues.
        const int row = reference::findClientRow(m_list, text);
        if (row >= 0) {
            m_list.moveTo(row);
        } else {
            bool ok = true;
            try {
                m_matches.reset(reference::clientsContaining(session(), text));
            } catch (const fb::DbError &e) {
                ok = false;
                // On a database error the matches are cleared, so current() is 0 and continue
                // stays off.
                m_matches.reset({});
                platform::dialogs().message(QStringLiteral("Meklēšanā kļūda :") + e.message());
            }
            if (ok && m_matches.current() > 0)
                showAfterContinue(m_matches.current(), formerRow);
        }
    }
    grid()->setFocus();
}

void Tn_klientsSaraksts::continueSearch()
{
    setContinueEnabled(false);
    // current() is read before advance; 0 means no search has stored a match, and nothing is
    // shown.
    const int noted = m_matches.current();
    const int formerRow = m_list.recNo();
    const int key = m_matches.advance();
    if (noted != 0)
        showAfterContinue(key, formerRow);
}

void Tn_klientsSaraksts::quickSearch(const QString &text)
{
    // Backspace and other control keys search nothing.
    if (text.isEmpty() || !text.back().isPrint())
        return;
    const int tab = selectedTab();
    // A first letter that the selected tab does not admit switches to tab 0, whose refresh reloads
    // the list before the lookup below.
    if (tab != 0 && !reference::clientLetterChoice(tab).admits(text.left(1).toUpper()))
        selectTab(0);
    if (!m_list.isOpen())
        return;
    // Matching in the loaded rows starts from row 0; on a miss, the first matching key from the
    // database is located if the list holds it.
    const int row = reference::findClientRow(m_list, text, 0);
    if (row >= 0) {
        m_list.moveTo(row);
        return;
    }
    const int key = reference::firstClientContaining(session(), text);
    if (key > 0)
        locateIsn(key);
}

void Tn_klientsSaraksts::templateCommand()
{
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Izvēlaties šablonu");
    request.initialPath = QDir(QDir::currentPath()).filePath(QStringLiteral("Ligums.doc"));
    request.filter = QStringLiteral("Word dokumenti|*.docx;*.doc");
    request.defaultExtension = QStringLiteral("docx");
    // A cancelled dialog returns an empty path and nothing happens; the only check on the chosen
    // file is that it exists.
    const QString path = platform::dialogs().openFile(request);
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path))
        platform::dialogs().message(QStringLiteral("DOC Fails nav atrodams !!!"));
}

void Tn_klientsSaraksts::beforeActivation()
{
    // Import is enabled only with level 2 of the Klienti right.
    m_importAction->setEnabled(
            core::HasRight(session(), QString::fromLatin1(core::rights::Klienti), 2));
}

void Tn_klientsSaraksts::KlientuimportsnoXLSfaila1Click()
{
    // Adding clients is what the import does: the same right as "Jauns".
    if (!core::HasRight(session(), QString::fromLatin1(core::rights::Klienti), 2))
        return;
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Kur atrodas Klientu EXCEL fails ?");
    request.filter = QStringLiteral("XLS faili|*.XLS");
    request.defaultExtension = QStringLiteral("XLS");
    const QString path = platform::dialogs().openFile(request);
    if (path.isEmpty())
        return;
    {
        // The busy cursor, importer and progress live in this block, so they are gone before the
        // final refresh.
        platform::BusyCursor busy;
        reference::ClientSheetImport import(session());
        core::RunProgress progress(this, QStringLiteral("Apstrādātas rindas: %1 no %2"));
        import.onProgress = progress.counter();
        import.onWait = progress.waitingForImport();
        try {
            import.run(path);
        } catch (...) {
            // Rows imported before a failure are already in the database, so the list is reloaded
            // before the exception passes on.
            RefreshClientList();
            throw;
        }
    }
    RefreshClientList();
}

void Tn_klientsSaraksts::writeSettings()
{
    platform::Registry reg;
    // The key is created if needed; if it cannot be opened, the settings are not saved.
    if (!reg.openKey(SettingsKey, true))
        return;
    reg.writeInteger(QStringLiteral("Burts"), selectedTab());
    reg.writeString(QStringLiteral("Kartiba"), ClientSortOrder);
}

void Tn_klientsSaraksts::closeEvent(QCloseEvent *e)
{
    // Settings are saved before the base class handles the close.
    writeSettings();
    ListWindow::closeEvent(e);
}
