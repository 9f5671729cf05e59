/*
 * Shows goods and services by group: a tree of groups above a tab widget whose pages hold the list
 * grid, an editor for one service and that service's special prices for single clients. Picking a
 * tree node reopens the list for that group, and a tab switch loads what the page shows;
 * m_switchingPage mutes the tab handler during switches made in code. m_renaming mutes the
 * node-change handler while the tree is changed in code, and while it is set an edit of a node's
 * text is taken as a rename. Saves pass through m_binder (checkInput, store) before
 * reference::saveServiceRecord, and each refusal is shown instead of a result. Window sizes,
 * splitter position and sort order are read in the constructor and written in the destructor.
 */
#include "reference/services/n_prece.h"

#include "core/procs/logging.h"
#include "core/procs/lookups.h"
#include "core/procs/treedrop.h"
#include "core/session/mainformdati.h"
#include "core/ui/editorwindow.h"
#include "core/ui/listwindow.h"
#include "core/ui/lookuplist.h"
#include "core/ui/quicksearch.h"
#include "core/ui/refusals.h"
#include "core/ui/singleinstance.h"
#include "core/ui/treedrag.h"
#include "core/ui/treenodes.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"
#include "platform/registry.h"
#include "reference/services/specialpriceinputs.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

// Global pointer to the window; it starts null and nothing in this file assigns it, since
// pickService reaches the window through its window id.
Tn_prece *n_prece = nullptr;

namespace {

// Key under which readSettings and writeSettings keep the sort order, the window size and the
// height of the group tree.
const QString SettingsKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\PrecesKlasif");
// Grid columns in display order; a click on header section 0 sorts by KODS and on section 1 by
// GNOS, and QStringList::value gives an empty string for any other section.
const QStringList GridFields = {QStringLiteral("KODS"), QStringLiteral("GNOS")};

void message(const QString &text)
{
    platform::dialogs().message(text);
}

// The parent owns the new edit through Qt's parent-child tree, so no caller deletes it.
QLineEdit *lineEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

// Delegates to the main constructor with the session from core::sessionOf().
Tn_prece::Tn_prece(QWidget *owner)
    : Tn_prece(core::sessionOf(), owner)
{}

// m_binder is built from m_editor.data(), so it relies on m_editor being initialised before it.
Tn_prece::Tn_prece(core::TMainFormDati &session, QWidget *owner)
    : ListWindow(session,
                 owner,
                 QStringLiteral("n_prece"),
                 QStringLiteral("Pakalpojumu grupas un pakalpojumi"))
    , m_list(session.CORVANTIS_DB_TRAN)
    , m_specialPrices(session.CORVANTIS_DB_TRAN)
    , m_editor(session, reference::serviceEditorSetup())
    , m_binder(m_editor.data())
{
    setMovesToPreset(false);
    resize(760, 640);
    buildKeyMenu();
    buildToolBar();
    // Must run before buildPages, because listPage takes grid() out of the base layout that
    // setList placed it in.
    buildList();
    // The group panel is built here but joins the layout only in buildSplitter, after Lappuses
    // exists.
    QWidget *groups = groupPanel();
    buildPages();
    buildSplitter(groups);

    // Each helper dialog is created once through ensureInstance and kept for the window's
    // lifetime.
    m_groupDialog = core::ensureInstance(n_prgrupa, session, this);
    m_find = core::ensureInstance(n_preceFind, this);
    m_filter = core::ensureInstance(n_preceFiltrs, this);
    // Default order, in force when readSettings finds no stored key.
    ServiceSortOrder = QStringLiteral("GNOS");
    // Must follow buildSplitter, since readSettings sets the sizes of m_splitter.
    readSettings();
    setColumns(GridFields, {QStringLiteral("Kods"), QStringLiteral("Nosaukums")}, {120, 420});
    keepGridLayout();
    setKeepBelowMainStrip(true);
}

void Tn_prece::promptSearch()
{
    m_find->exec();
    searchFor(m_find->shMeklet->text());
}

// The menu "Taustiņi": the keys of the commands.
void Tn_prece::buildKeyMenu()
{
    auto *menu = new QMenuBar(this);
    QMenu *keys = menu->addMenu(QStringLiteral("Taustiņi"));
    // Each key is a window-wide shortcut, so it works from any child of this window; the returned
    // action lets UpdateCatalogueButtons enable or disable the ones it keeps.
    const auto addKey = [this, keys](const QString &text, QKeySequence key, auto f) {
        QAction *a = keys->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        core::connectGuarded(a, &QAction::triggered, this, f);
        return a;
    };
    m_copyAction = addKey(QStringLiteral("Kopēt pakalpojumu/preci no esošās"), Qt::Key_F5, [this] {
        copyService();
    });
    m_newAction = addKey(
            QStringLiteral("Jauns pakalpojums/prece"), Qt::Key_F6, [this] { newService(); });
    m_deleteAction = addKey(
            QStringLiteral("Dzēst pakalpojumu/preci"), Qt::Key_F8, [this] { deleteService(); });
    addKey(QStringLiteral("Meklēt pakalpojumu/preci"), Qt::Key_F7, [this] { promptSearch(); });
    m_continueAction = addKey(QStringLiteral("Turpināt meklēt"),
                              QKeySequence(Qt::SHIFT | Qt::Key_F7),
                              [this] { continueSearch(); });
    // showListPage cancels any edit in progress, then the quick search field on the list page gets
    // the focus.
    addKey(QStringLiteral("Ātrā meklēšana"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        showListPage();
        searchField()->setFocus();
    });
    // Both record moves go through moveRecord, which also returns to the list page first.
    addKey(QStringLiteral("Nākošais ieraksts"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        moveRecord(true);
    });
    addKey(QStringLiteral("Iepriekšējais ieraksts"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        moveRecord(false);
    });
    layout()->setMenuBar(menu);
}

void Tn_prece::buildToolBar()
{
    addToolButton(Role::New, "NewPrece", "Jauna", "Jauna prece", QStyle::SP_FileIcon);
    addToolButton(Role::Copy,
                  "KopJaunPrece",
                  "Kopēt",
                  "Kopēt datus no tekošās jaunai precei",
                  QStyle::SP_FileDialogNewFolder);
    addToolButton(Role::Delete, "DzestPreci", "Dzēst", "Dzēst preci", QStyle::SP_TrashIcon);
    // Only the filter, search, continue and close buttons are connected in this method.
    QToolButton *filter = addToolButton(
            Role::Other, "Atlasit", "Atlasīt", "Atlasīt preces", QStyle::SP_FileDialogListView);
    m_searchButton = addToolButton(Role::Other,
                                   "spMekletPreci",
                                   "Meklēt",
                                   "Meklēt preci",
                                   QStyle::SP_FileDialogContentsView);
    m_continueButton = addToolButton(
            Role::Other, "spTurpinMekl", "Turpināt", "Turpināt meklēt", QStyle::SP_ArrowForward);
    QToolButton *close = addToolButton(
            Role::Other, "Atlikt", "Aizvērt", "Aizvērt logu", QStyle::SP_DialogCloseButton);
    core::connectGuarded(filter, &QToolButton::clicked, this, [this] { applyFilter(); });
    core::connectGuarded(m_searchButton, &QToolButton::clicked, this, [this] { promptSearch(); });
    core::connectGuarded(
            m_continueButton, &QToolButton::clicked, this, [this] { continueSearch(); });
    // Closing clears the selected ISN first; see closeByButton.
    connect(close, &QToolButton::clicked, this, [this] { closeByButton(); });
    // Continue stays off until a search finds more than one hit.
    setContinueEnabled(false);
}

// The services of the selected group.
void Tn_prece::buildList()
{
    setList(&m_list, QStringLiteral("grdN_PRECE"));
    // Extended selection lets deleteService collect several selected rows along with the current
    // one.
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addQuickSearch(QStringLiteral("Ātrā meklēšana"),
                   QStringLiteral("shAtrArtikuls"),
                   [this](const QString &text) { quickSearch(text); });
    searchField()->setToolTip(QStringLiteral("Artikuls/Nosaukums"));
    // A header click maps the section to its column name through GridFields and reopens the list
    // in that order.
    core::connectGuarded(grid()->horizontalHeader(),
                         &QHeaderView::sectionClicked,
                         this,
                         [this](int section) { sortByColumn(GridFields.value(section)); });
}

// The group tree with its buttons and its menu.
QWidget *Tn_prece::groupPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("GroupTree"));
    // The tree's drops and its F2 key are handled in this window's eventFilter, which checks for
    // TreeView1 as the watched object.
    TreeView1 = core::newDragTree(panel, this);
    auto *buttons = new QVBoxLayout;
    // Each button is appended to m_groupButtons, and UpdateCatalogueButtons enables them by index
    // 0 to 3, so the order of the four calls below matters.
    const auto groupButton
            = [this, panel, buttons](const QString &name, const QString &text, auto f) {
                  auto *b = new QToolButton(panel);
                  b->setObjectName(name);
                  b->setText(text);
                  b->setToolTip(text);
                  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
                  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                  buttons->addWidget(b);
                  core::connectGuarded(b, &QToolButton::clicked, this, f);
                  m_groupButtons << b;
              };
    groupButton(QStringLiteral("NewGrupa"), QStringLiteral("Jauna preču grupa"), [this] {
        newTopGroup();
    });
    groupButton(QStringLiteral("NewApakšgrupa"), QStringLiteral("Jauna grupa zem tekošās"), [this] {
        newSubGroup();
    });
    groupButton(QStringLiteral("EditGrupa"), QStringLiteral("Preču grupas rekvizīti"), [this] {
        groupProperties();
    });
    groupButton(QStringLiteral("DzestGrupu"), QStringLiteral("Dzēst preču grupu"), [this] {
        deleteGroup();
    });
    buttons->addStretch();
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(4, 0, 4, 0);
    line->addWidget(TreeView1, 1);
    line->addLayout(buttons);

    auto *popup = new QMenu(TreeView1);
    QAction *toTop = popup->addAction(QStringLiteral("Pārvietot doto grupu uz pirmo līmeni"));
    core::connectGuarded(toTop, &QAction::triggered, this, [this] { moveGroupToTop(); });
    // The popup opens only when the click lands on a node, so moveGroupToTop always has a node to
    // act on.
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &p) {
        if (TreeView1->itemAt(p))
            popup->exec(TreeView1->viewport()->mapToGlobal(p));
    });
    // A new current node reopens the list for its group and shows the list page, except while
    // m_renaming is set by fillTree, startRename or a tree move.
    core::connectGuarded(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_renaming)
            return;
        RefreshServiceList();
        showListPage();
    });
    // Text changes count as renames only while m_renaming is set, which startRename does before
    // opening the editor.
    core::connectGuarded(
            TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
                if (m_renaming)
                    renameGroup(item);
            });
    // Closing the inline editor clears the flag, so an edit ended without a change does not leave
    // it set and block later list reloads.
    connect(TreeView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        m_renaming = false;
    });
    return panel;
}

// The page "Dati": the editor of one service.
QWidget *Tn_prece::editorPage()
{
    tabDati = new QWidget(this);
    tabDati->setObjectName(QStringLiteral("tabDati"));
    auto *layout = new QVBoxLayout(tabDati);
    layout->addLayout(serviceFields(tabDati));
    layout->addLayout(saveRow(tabDati));
    layout->addStretch();
    return tabDati;
}

// The fields of a service, each bound to its column.
QLayout *Tn_prece::serviceFields(QWidget *page)
{
    auto *gnos = lineEdit(page, QStringLiteral("GNOS"));
    m_group = new QComboBox(page);
    m_group->setObjectName(QStringLiteral("ISPRGRUPA"));
    m_group->setMaxVisibleItems(20);
    auto *price = lineEdit(page, QStringLiteral("PARDCENA1"));
    auto *vat = new QComboBox(page);
    vat->setObjectName(QStringLiteral("NODOKLIS"));
    // The two VAT choices carry the rate as an int in their item data.
    vat->addItem(QStringLiteral("0"), 0);
    vat->addItem(QStringLiteral("21"), 21);
    auto *code = lineEdit(page, QStringLiteral("KODS"));
    auto *count = new QCheckBox(QStringLiteral("Daudzums = skaits"), page);
    count->setObjectName(QStringLiteral("DAUDZUMS_GABALI"));
    auto *kind = new QButtonGroup(page);
    auto *kindLine = new QHBoxLayout;
    for (const QString &text : {QStringLiteral("Pakalpojums"), QStringLiteral("Izdevums")}) {
        auto *b = new QRadioButton(text, page);
        // Each button's id is the count of buttons before it, so the first gets 0 and the second
        // 1; the group as a whole is bound to TIPS.
        kind->addButton(b, kind->buttons().size());
        kindLine->addWidget(b);
    }
    kindLine->addStretch();
    auto *isDefault = new QCheckBox(QStringLiteral("Pakalpojums pēc noklusēšanas"), page);
    isDefault->setObjectName(QStringLiteral("DEF_PRECE"));
    // Enter in the code or price field moves the focus back to the name field.
    for (QLineEdit *e : {code, price})
        connect(e, &QLineEdit::returnPressed, gnos, qOverload<>(&QWidget::setFocus));

    // m_binder ties each control to its column; load() copies the record into the controls and
    // store() copies them back before a save.
    m_binder.bind(gnos, QStringLiteral("GNOS"));
    m_binder.bind(m_group, QStringLiteral("ISPRGRUPA"));
    m_binder.bind(price, QStringLiteral("PARDCENA1"), 2);
    m_binder.bind(vat, QStringLiteral("NODOKLIS"));
    m_binder.bind(code, QStringLiteral("KODS"));
    m_binder.bind(count, QStringLiteral("DAUDZUMS_GABALI"));
    m_binder.bind(kind, QStringLiteral("TIPS"));
    m_binder.bind(isDefault, QStringLiteral("DEF_PRECE"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nosaukums"), gnos);
    form->addRow(QStringLiteral("Pakalpojumu grupa"), m_group);
    form->addRow(QStringLiteral("Cena bez PVN :"), price);
    form->addRow(QStringLiteral("PVN nodoklis"), vat);
    form->addRow(QStringLiteral("Kods"), code);
    form->addRow(QString(), count);
    form->addRow(QStringLiteral("Tips"), kindLine);
    form->addRow(QString(), isDefault);
    return form;
}

QLayout *Tn_prece::saveRow(QWidget *page)
{
    btSaglabat = new QPushButton(QStringLiteral("&Saglabāt"), page);
    btSaglabat->setObjectName(QStringLiteral("btSaglabat"));
    // The focus moves to the button before saving so no field is still being edited while its
    // value is stored; after a good save the grid gets the focus and the saved row is located
    // again.
    core::connectGuarded(btSaglabat, &QPushButton::clicked, this, [this] {
        btSaglabat->setFocus();
        if (SaveService()) {
            grid()->setFocus();
            locateIsn(SavedServiceIsn);
        }
    });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btSaglabat);
    return row;
}

// The page "Pakalpojumi": the grid, taken out of the base layout.
QWidget *Tn_prece::listPage()
{
    tabSaraksts = new QWidget(this);
    tabSaraksts->setObjectName(QStringLiteral("tabSaraksts"));
    auto *listLayout = new QVBoxLayout(tabSaraksts);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // The grid moves from the base window layout into this page; buildList must have run for
    // grid() to be set up.
    layout()->removeWidget(grid());
    listLayout->addWidget(grid());
    return tabSaraksts;
}

// The page "Speciālās cenas": the current service's prices for single clients.
QWidget *Tn_prece::specialPricesPage()
{
    tabSpecCenas = new QWidget(this);
    tabSpecCenas->setObjectName(QStringLiteral("tabSpecCenas"));
    shPrecesNosPieSpecCenas = new QLabel(tabSpecCenas);
    shPrecesNosPieSpecCenas->setObjectName(QStringLiteral("shPrecesNosPieSpecCenas"));
    shPrecesNosPieSpecCenas->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // The select text must be in place before the grid is built on the data set.
    m_specialPrices.setSelectSql(reference::serviceSpecialPricesSql());
    m_specialGrid = reference::specialPriceGrid(tabSpecCenas,
                                                m_specialPrices,
                                                {QStringLiteral("KLIENTS"),
                                                 QStringLiteral("CENA"),
                                                 QStringLiteral("ATLAIDE"),
                                                 QStringLiteral("DAT_NO"),
                                                 QStringLiteral("DAT_LIDZ")},
                                                {QStringLiteral("Klients"),
                                                 QStringLiteral("Cena"),
                                                 QStringLiteral("Atlaide"),
                                                 QStringLiteral("Dat.No"),
                                                 QStringLiteral("Dat.Līdz")},
                                                {220, 70, 60, 80, 80});
    auto *chooseClient = new QPushButton(QStringLiteral("Klients"), tabSpecCenas);
    chooseClient->setObjectName(QStringLiteral("btKlients"));
    shKlientNos = lineEdit(tabSpecCenas, QStringLiteral("shKlientNos"));
    shKlientNos->setReadOnly(true);
    // These inputs give the price or discount value, its kind and the period used by
    // addClientPrice.
    m_priceInputs = new reference::SpecialPriceInputs(tabSpecCenas,
                                                      QStringLiteral("Periods :"),
                                                      QStringLiteral("shCenaAtlaide"),
                                                      QStringLiteral("dtSpecCenaNO"),
                                                      QStringLiteral("dtSpecCenaLIDZ"),
                                                      true);
    m_addClientPrice = new QPushButton(QStringLiteral("Pievienot klienta cenu"), tabSpecCenas);
    m_addClientPrice->setObjectName(QStringLiteral("btPievienotKlientaCenu"));
    m_deleteClientPrice = new QPushButton(QStringLiteral("Dzēst klienta cenu"), tabSpecCenas);
    m_deleteClientPrice->setObjectName(QStringLiteral("btDzestKlientaCenu"));

    auto *page = new QGridLayout(tabSpecCenas);
    page->addWidget(shPrecesNosPieSpecCenas, 0, 0, 1, 2);
    page->addWidget(m_specialGrid, 1, 0);
    auto *side = new QVBoxLayout;
    side->addWidget(chooseClient);
    side->addWidget(shKlientNos);
    side->addWidget(m_priceInputs);
    side->addWidget(m_addClientPrice);
    side->addStretch();
    page->addLayout(side, 1, 1);
    auto *below = new QHBoxLayout;
    below->addWidget(m_deleteClientPrice);
    below->addStretch();
    page->addLayout(below, 2, 0);
    page->setColumnStretch(0, 1);

    core::connectGuarded(
            chooseClient, &QPushButton::clicked, this, [this] { chooseSpecialPriceClient(); });
    core::connectGuarded(
            m_addClientPrice, &QPushButton::clicked, this, [this] { addClientPrice(); });
    core::connectGuarded(
            m_deleteClientPrice, &QPushButton::clicked, this, [this] { deleteClientPrices(); });
    return tabSpecCenas;
}

// The pages below the tree; a switch of page loads what the page shows.
void Tn_prece::buildPages()
{
    // Pages are built editor first, but the tabs are ordered list (0), editor (1) and special
    // prices (2); the handler below and UpdateCatalogueButtons rely on these indexes.
    QWidget *editor = editorPage();
    QWidget *list = listPage();
    Lappuses = new QTabWidget(this);
    Lappuses->setObjectName(QStringLiteral("Lappuses"));
    Lappuses->addTab(list, QStringLiteral("&Pakalpojumi"));
    Lappuses->addTab(editor, QStringLiteral("&Dati"));
    Lappuses->addTab(specialPricesPage(), QStringLiteral("Speciālās cenas"));
    // Switches made in code by showListPage and showEditorPage set m_switchingPage and are skipped
    // here, since those methods load the page themselves.
    core::connectGuarded(Lappuses, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_switchingPage)
            return;
        if (Lappuses->widget(index) == tabSpecCenas) {
            showSpecialPricesPage();
        } else if (index == 1) {
            // Before the editor page loads, the current row's ISN is kept in SavedServiceIsn.
            SavedServiceIsn = currentIsn();
            loadGroupList();
            EditCurrentService();
        } else {
            // Going back to the list drops any unsaved edit and disables saving.
            m_editor.cancel();
            btSaglabat->setEnabled(false);
        }
    });
}

void Tn_prece::buildSplitter(QWidget *groups)
{
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->addWidget(groups);
    m_splitter->addWidget(Lappuses);
    m_splitter->setChildrenCollapsible(false);
    // Starting sizes only; readSettings, which runs later, replaces them.
    m_splitter->setSizes({271, 330});
    // Puts the splitter at index 1 of the base layout with stretch 1; the cast assumes the base
    // layout is a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_splitter, 1);
}

Tn_prece::~Tn_prece()
{
    // Settings are saved each time the window is destroyed.
    writeSettings();
}

void Tn_prece::readSettings()
{
    platform::Registry reg;
    // Opened without creating it, so on a first run nothing is read and the defaults stay.
    if (!reg.openKey(SettingsKey, false))
        return;
    // A missing stored order reaches fromStored as an empty string, and its text() becomes the
    // sort order.
    ServiceSortOrder
            = reference::serviceSortOrders()
                      .fromStored(reg.readString(QStringLiteral("Kartiba")).value_or(QString()))
                      .text();
    // Width is read only when Height exists, and GroupTreeHeight only when both exist, each resize
    // using the size just set.
    const auto h = reg.readInteger(QStringLiteral("Height"));
    if (h) {
        resize(width(), *h);
        if (const auto w = reg.readInteger(QStringLiteral("Width"))) {
            resize(*w, height());
            if (const auto t = reg.readInteger(QStringLiteral("GroupTreeHeight")))
                m_splitter->setSizes({*t, qMax(100, height() - *t)});
        }
    }
    // SplitterH overrides any GroupTreeHeight sizes; the lower pane gets at least 100 pixels, so
    // with a height of 640 a stored 271 gives {271, 369} and a stored 600 gives {600, 100};
    // without it the height is split in half.
    if (const auto s = reg.readInteger(QStringLiteral("SplitterH")))
        m_splitter->setSizes({*s, qMax(100, height() - *s)});
    else
        m_splitter->setSizes({height() / 2, height() / 2});
}

void Tn_prece::writeSettings()
{
    platform::Registry reg;
    // Opened with creation allowed, so the first close creates the key.
    if (!reg.openKey(SettingsKey, true))
        return;
    // The tree's height is stored as both GroupTreeHeight and SplitterH; QList::value gives 0 if
    // the splitter has no panes.
    const int tree = m_splitter->sizes().value(0);
    reg.writeString(QStringLiteral("Kartiba"), ServiceSortOrder);
    reg.writeInteger(QStringLiteral("GroupTreeHeight"), tree);
    reg.writeInteger(QStringLiteral("Height"), height());
    reg.writeInteger(QStringLiteral("Width"), width());
    reg.writeInteger(QStringLiteral("SplitterH"), tree);
}

// Gives 0 when no node is current or the node carries no record, which callers treat as no group.
int Tn_prece::selectedGroup() const
{
    const auto record = core::nodeRecord(TreeView1->currentItem());
    return record ? record->isn : 0;
}

void Tn_prece::refreshList()
{
    RefreshServiceList();
}

// The filter is rebuilt from the filter dialog's fields on every reload, then the list is opened
// for the selected group (0 with no node) in ServiceSortOrder.
void Tn_prece::RefreshServiceList()
{
    ServiceFilter = reference::BuildServiceFilter(m_filter->fields());
    showGroupCaption();
    reference::openServiceList(m_list, selectedGroup(), ServiceFilter, ServiceSortOrder);
}

void Tn_prece::showGroupCaption()
{
    // With no current node the window keeps its previous title.
    if (QTreeWidgetItem *item = TreeView1->currentItem())
        setWindowTitle(QStringLiteral("Grupa : ") + item->text(0));
}

// Finds the service's group, selects that group's node and moves the list to the service; if the
// group is unknown or its node is not in the tree, nothing changes.
void Tn_prece::ShowService(int isn)
{
    const std::optional<int> group = reference::serviceGroupOf(session(), isn);
    if (!group)
        return;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const auto record = core::nodeRecord(*it);
        if (record && record->isn == *group) {
            // Changing the current node fires currentItemChanged, which reopens the list for that
            // group before locateIsn looks for the row.
            if (TreeView1->currentItem() != *it)
                TreeView1->setCurrentItem(*it);
            locateIsn(isn);
            return;
        }
    }
}

void Tn_prece::loadGroupList()
{
    // The selected group key is kept across the refill and chosen again afterwards.
    const int keep = core::selectedKey(m_group);
    core::fillLookup(m_group, reference::serviceGroupItems(session()));
    core::selectKey(m_group, keep);
}

// A fresh record is prepared only when none is being inserted or edited, so changes in progress
// survive a switch between the editor and special price pages.
void Tn_prece::EditCurrentService()
{
    const auto state = m_editor.data().state();
    if (state != fb::DataSet::State::Insert && state != fb::DataSet::State::Edit) {
        const int isn = currentIsn();
        m_editor.prepare(isn);
        // With no current row, prepare(0) starts a blank record and its group is preset to the
        // selected node's group.
        if (isn == 0)
            m_editor.data().setValue(QStringLiteral("ISPRGRUPA"), selectedGroup());
    }
    loadGroupList();
    m_binder.load();
    UpdateCatalogueButtons();
}

// True only while the editor or special price page is shown and the record is in Insert or Edit
// state; acceptPickerCall refuses a picker call on that basis.
bool Tn_prece::hasUnsavedEdit() const
{
    const auto state = m_editor.data().state();
    return (Lappuses->currentWidget() == tabDati || Lappuses->currentWidget() == tabSpecCenas)
           && (state == fb::DataSet::State::Insert || state == fb::DataSet::State::Edit);
}

bool Tn_prece::SaveService()
{
    // A failed input check returns before anything is stored or written.
    if (!m_binder.checkInput())
        return false;
    m_binder.store();
    std::optional<core::Refusal> refusal;
    int key = 0;
    try {
        key = reference::saveServiceRecord(session(), m_editor, &refusal);
    } catch (const fb::StaleRowError &e) {
        message(e.message());
        if (m_editor.prepareAfresh(e))
            m_binder.load();
        return false;
    }
    if (refusal) {
        // The refusal is shown through the binder, and false keeps the editor page open.
        core::showRefusal(*refusal, m_binder);
        return false;
    }
    SavedServiceIsn = key;
    // After a good save the list is reopened, the saved row located and the list page shown, which
    // also cancels the editor's data set.
    RefreshServiceList();
    locateIsn(SavedServiceIsn);
    showListPage();
    btSaglabat->setEnabled(false);
    return true;
}

void Tn_prece::showListPage()
{
    m_editor.cancel();
    // The flag stops the tab handler from running for this switch.
    m_switchingPage = true;
    Lappuses->setCurrentWidget(tabSaraksts);
    m_switchingPage = false;
    btSaglabat->setEnabled(false);
}

void Tn_prece::showEditorPage()
{
    m_switchingPage = true;
    // The editor tab is enabled first, since UpdateCatalogueButtons disables it when no node is
    // current and no record is being inserted.
    Lappuses->setTabEnabled(1, true);
    Lappuses->setCurrentWidget(tabDati);
    m_switchingPage = false;
    // The tab handler is muted here, so the group list, controls and buttons are loaded directly.
    loadGroupList();
    m_binder.load();
    UpdateCatalogueButtons();
    m_binder.control(QStringLiteral("GNOS"))->setFocus();
}

void Tn_prece::newService()
{
    // Key 0 prepares a blank record, preset to the selected group (0 when no node is current).
    m_editor.prepare(0);
    m_editor.data().setValue(QStringLiteral("ISPRGRUPA"), selectedGroup());
    showEditorPage();
}

void Tn_prece::copyService()
{
    const int source = currentIsn();
    // Without a current row there is nothing to copy.
    if (source == 0)
        return;
    // prepare gets the source ISN negated, as against 0 for a blank record and a positive ISN in
    // EditCurrentService.
    m_editor.prepare(-source);
    m_editor.data().setValue(QStringLiteral("ISPRGRUPA"),
                             m_editor.data().field(QStringLiteral("ISPRGRUPA")).value());
    showEditorPage();
}

void Tn_prece::deleteService()
{
    const int current = currentIsn();
    if (current == 0) {
        message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    const QString name = m_list.field(QStringLiteral("GNOS")).asString();
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst ") + name
                                              + QStringLiteral(" (un iezīmētos) )?"),
                                      QStringLiteral("DZĒŠANAS PAZIŅOJUMS")))
        return;
    // The current row comes first, followed by every selected row, so its ISN can appear twice
    // when it is also selected; deleteServices gets the list as built.
    QList<int> keys{current};
    const int isnColumn = m_list.fieldIndex(QStringLiteral("ISN"));
    for (const QModelIndex &row : grid()->selectionModel()->selectedRows())
        keys << m_list.value(row.row(), isnColumn).toInt();
    std::optional<core::Refusal> refusal;
    reference::deleteServices(session(), keys, &refusal);
    if (refusal)
        core::showRefusal(*refusal, this);
    // Also after a refusal: the rows deleted before it must leave the list.
    refreshKeepingRow();
    UpdateCatalogueButtons();
}

void Tn_prece::closeByButton()
{
    // Clearing the selected ISN keeps a later activated() from jumping back to that service.
    setSelectedIsn(0);
    close();
}

void Tn_prece::moveRecord(bool forward)
{
    // The list page is shown first, which cancels any edit, then the data set moves one row.
    showListPage();
    if (forward)
        m_list.next();
    else
        m_list.prior();
}

void Tn_prece::sortByColumn(const QString &column)
{
    // The sort orders give the order for the clicked column, and its text becomes ServiceSortOrder
    // before the list is reopened.
    ServiceSortOrder = reference::serviceSortOrders().click(column).value().order.text();
    RefreshServiceList();
}

void Tn_prece::UpdateCatalogueButtons()
{
    // With only the add right and a non-empty tree, the new-group and new-subgroup buttons are on
    // while properties and delete are off; an empty tree leaves only the new-group button
    // possible.
    const core::RightFlags &r = rights();
    const bool hasTree = TreeView1->topLevelItemCount() > 0;
    m_groupButtons[0]->setEnabled(r.add);
    m_groupButtons[1]->setEnabled(hasTree && r.add);
    m_groupButtons[2]->setEnabled(hasTree && r.edit);
    m_groupButtons[3]->setEnabled(hasTree && r.remove);
    const bool isNew = m_editor.data().state() == fb::DataSet::State::Insert;
    // A new service started with no group chosen keeps its page: the save asks for the group.
    Lappuses->setTabEnabled(1, TreeView1->currentItem() != nullptr || isNew);
    // Special prices need a current node, whatever the record's state.
    Lappuses->setTabEnabled(2, TreeView1->currentItem() != nullptr);
    m_addClientPrice->setEnabled(r.add);
    m_deleteClientPrice->setEnabled(r.remove);
    button(Role::Delete)->setEnabled(r.remove);
    button(Role::New)->setEnabled(r.add);
    button(Role::Copy)->setEnabled(r.add);
    // The menu items follow the buttons they stand for.
    m_deleteAction->setEnabled(r.remove);
    m_newAction->setEnabled(r.add);
    m_copyAction->setEnabled(r.add);
    // Saving needs the editor page plus the edit right, or the add right when the record is new.
    btSaglabat->setEnabled(Lappuses->currentWidget() == tabDati && (r.edit || (r.add && isNew)));
}

void Tn_prece::fillTree()
{
    platform::BusyCursor busy;
    // Searching is blocked while the tree is rebuilt.
    m_searchButton->setEnabled(false);
    m_renaming = true; // no list per node while the tree is filled
    TreeView1->clear();
    try {
        // On failure the flag and the search button are restored before the error is passed on.
        core::addTreeNodes(TreeView1, 0, reference::serviceGroupTree(session(), ServiceFilter));
        // The first top-level node becomes current; since m_renaming is set this does not reopen
        // the list.
        if (TreeView1->topLevelItemCount() > 0)
            TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    } catch (...) {
        m_renaming = false;
        m_searchButton->setEnabled(true);
        throw;
    }
    // Every node is made editable so F2 can rename it in place.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
    m_renaming = false;
    m_searchButton->setEnabled(true);
}

void Tn_prece::beforeActivation()
{
    showListPage();
    // The name field and the group box are painted with the session's colour for required fields.
    core::paintRequired(m_binder.control(QStringLiteral("GNOS")), session().RequiredFieldColor);
    core::paintRequired(m_group, session().RequiredFieldColor);
    // The tree is filled only when it is empty, normally on the first activation.
    if (TreeView1->topLevelItemCount() == 0) {
        ServiceFilter = reference::BuildServiceFilter(m_filter->fields());
        fillTree();
    }
}

void Tn_prece::activated()
{
    ListWindow::activated();
    UpdateCatalogueButtons();
    // LocateIsn is one-shot: the service is shown, kept as the selection and then cleared;
    // otherwise a selection kept from before is shown again.
    if (LocateIsn > 0) {
        ShowService(LocateIsn);
        setSelectedIsn(LocateIsn);
        LocateIsn = 0;
    } else if (selectedIsn() > 0) {
        ShowService(selectedIsn());
    }
}

bool Tn_prece::acceptPickerCall()
{
    // A visible window with an unsaved edit refuses the picker call, so the edit is not lost.
    if (isVisible() && hasUnsavedEdit()) {
        message(QStringLiteral("Preču saraksts jau ir atvērts, lūdzu sākumā aizverat to !!!"));
        return false;
    }
    return true;
}

// ---- search and filter

void Tn_prece::setContinueEnabled(bool on)
{
    // The continue button and its menu item are always switched together, so canContinue can read
    // the button alone.
    m_continueButton->setEnabled(on);
    m_continueAction->setEnabled(on);
}

bool Tn_prece::canContinue() const
{
    return m_continueButton->isEnabled();
}

void Tn_prece::searchFor(const QString &text)
{
    // Empty text does nothing and leaves the previous hits in place.
    if (text.isEmpty())
        return;
    setContinueEnabled(false);
    QList<int> hits;
    {
        platform::BusyCursor busy;
        hits = reference::FindService(session(), text);
    }
    if (hits.isEmpty()) {
        message(QStringLiteral("Nav atrasts !!!"));
        return;
    }
    m_hits = hits;
    // The first hit is shown now, so continuing starts at index 1; with 3 hits, continue shows hit
    // 1, then hit 2 and is then switched off.
    m_nextHit = 1;
    // Continue is offered only when there is more than one hit.
    setContinueEnabled(m_hits.size() > 1);
    ShowService(m_hits.first());
    showListPage();
    grid()->setFocus();
}

void Tn_prece::continueSearch()
{
    // Past the last hit the continue command is simply switched off.
    if (m_nextHit >= m_hits.size()) {
        setContinueEnabled(false);
        return;
    }
    ShowService(m_hits[m_nextHit++]);
    grid()->setFocus();
    setContinueEnabled(m_nextHit < m_hits.size());
}

void Tn_prece::quickSearch(const QString &text)
{
    // Matching runs in three steps: an exact, case-insensitive code match among the loaded rows,
    // then a name prefix match, then a database look-up by code within the selected group.
    if (!m_list.isOpen() || text.isEmpty())
        return;
    const int codeColumn = m_list.fieldIndex(QStringLiteral("KODS"));
    for (int r = 0; r < m_list.recordCount(); ++r)
        if (m_list.text(r, codeColumn).compare(text, Qt::CaseInsensitive) == 0) {
            m_list.moveTo(r);
            return;
        }
    const int row = core::findPrefixRow(
            m_list, m_list.fieldIndex(QStringLiteral("GNOS")), text, Qt::CaseInsensitive);
    if (row >= 0) {
        m_list.moveTo(row);
        return;
    }
    const int group = selectedGroup();
    if (group == 0)
        return;
    // The text without its last character goes to the look-up along with the full text; for "AB12"
    // that is "AB1".
    const QString previous = text.left(text.size() - 1);
    try {
        const int key = reference::quickSearchCode(session(), group, previous, text);
        if (key > 0)
            locateIsn(key);
    } catch (const platform::Error &error) {
        // A failed look-up leaves the list where it was, as a miss does.
        qCWarning(core::lcSearch) << "quick search by code failed:" << error.message();
    }
}

void Tn_prece::applyFilter()
{
    // The dialog's result is not checked; the filter is rebuilt from its fields, the tree refilled
    // and the list reopened for the new first node.
    m_filter->exec();
    ServiceFilter = reference::BuildServiceFilter(m_filter->fields());
    fillTree();
    RefreshServiceList();
    UpdateCatalogueButtons();
}

// ---- group commands

void Tn_prece::RefreshGroupNodeText()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    // The flag is cleared before setText, so the itemChanged it fires is not taken as a rename.
    m_renaming = false;
    item->setText(0, reference::groupName(session(), selectedGroup()));
    showGroupCaption();
}

// The group row is created in the database first, then a top-level node with that key and parent 0
// is added, and the properties dialog opens for it.
void Tn_prece::newTopGroup()
{
    const int key = reference::newTopGroup(session());
    auto *item = new QTreeWidgetItem(QStringList{QStringLiteral("Jauna grupa")});
    core::setNodeRecord(item, {key, 0});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    TreeView1->addTopLevelItem(item);
    // Making the node current reopens the list for the new, still empty group.
    TreeView1->setCurrentItem(item);
    UpdateCatalogueButtons();
    // After the dialog, RefreshGroupNodeText replaces the placeholder text with the stored name.
    groupProperties();
}

void Tn_prece::newSubGroup()
{
    QTreeWidgetItem *parent = TreeView1->currentItem();
    if (!parent)
        return;
    // selectedGroup still gives the parent's ISN both here and below, since the new node is made
    // current only afterwards.
    const int key = reference::newSubGroup(session(), selectedGroup());
    auto *item = new QTreeWidgetItem(QStringList{QStringLiteral("Jauna grupa (Zem esošās)")});
    core::setNodeRecord(item, {key, selectedGroup()});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    parent->addChild(item);
    parent->setExpanded(true);
    TreeView1->setCurrentItem(item);
    groupProperties();
}

void Tn_prece::groupProperties()
{
    if (!TreeView1->currentItem())
        return;
    // The dialog gets the group's ISN and may save only with the edit right; the node text is read
    // back from the database afterwards in any case.
    m_groupDialog->EditIsn = selectedGroup();
    m_groupDialog->MaySave = rights().edit;
    m_groupDialog->exec();
    RefreshGroupNodeText();
}

bool Tn_prece::startRename()
{
    if (!TreeView1->currentItem())
        return false;
    if (!rights().edit) {
        message(QStringLiteral("Jums grupu labošana nav atļauta !!!"));
        return false;
    }
    // The flag is set before the inline editor opens, so the text committed from it reaches
    // renameGroup.
    m_renaming = true;
    TreeView1->editItem(TreeView1->currentItem());
    return true;
}

void Tn_prece::renameGroup(QTreeWidgetItem *item)
{
    // Clearing the flag first makes each rename handle exactly one text change.
    m_renaming = false;
    const auto record = core::nodeRecord(item);
    if (!record)
        return;
    bool found = false;
    // The stored name is read only to check that the group still exists.
    reference::groupName(session(), record->isn, &found);
    if (!found) {
        message(QStringLiteral("Ieraksts nav atrasts !!!"));
        return;
    }
    try {
        reference::renameGroup(session(), record->isn, item->text(0));
    } catch (const fb::CodePageError &e) {
        core::showCodePageRefusal(e, item, reference::groupName(session(), record->isn), this);
        return;
    }
    if (item == TreeView1->currentItem())
        showGroupCaption();
}

void Tn_prece::dropGroupOn(QTreeWidgetItem *target)
{
    // The dragged group is the current node.
    QTreeWidgetItem *dragged = TreeView1->currentItem();
    if (!dragged)
        return;
    const core::TreeMove move{rights().add,
                              QStringLiteral("Jums nav tiesības pārvietot grupas !!!"),
                              core::nodeRecord(dragged),
                              core::nodeRecord(target)};
    // The move is checked against the add right and against the tree's ancestry, which the
    // callback reads through isBelowGroup.
    if (const auto refusal = core::checkTreeMove(move, [this](int under, int above) {
            return reference::isBelowGroup(session(), under, above);
        })) {
        core::showRefusal(*refusal, this);
        return;
    }
    if (!move.dragged || !move.target)
        return;
    const int draggedKey = move.dragged->isn;
    const int targetKey = move.target->isn;
    bool found = false;
    const QString name = reference::groupName(session(), draggedKey, &found);
    if (!found) {
        message(QStringLiteral("Ieraksts nav atrasts !!!"));
        return;
    }
    // The %s in the question is replaced by the target node's text.
    if (!platform::dialogs().question(
                QStringLiteral("Vai tiešām vēlaties pārvietot ") + name
                + QStringLiteral(" zem %s ?").replace(QStringLiteral("%s"), target->text(0))))
        return;
    // The database is updated first; the flag then mutes the node-change handlers while the node
    // moves and gets its new parent key.
    reference::setGroupParent(session(), draggedKey, targetKey);
    m_renaming = true;
    core::moveNode(TreeView1, dragged, target);
    core::setNodeRecord(dragged, {draggedKey, targetKey});
    m_renaming = false;
}

void Tn_prece::moveGroupToTop()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    if (!rights().add) {
        message(QStringLiteral("Jums nav tiesības pārvietot grupu !!!"));
        return;
    }
    if (!platform::dialogs().question(
                QStringLiteral("Vai tiešām vēlaties pārvietot šo grupu uz pirmo līmeni ?"),
                QStringLiteral("Grupas pārvietošana")))
        return;
    const int key = selectedGroup();
    // Parent 0 makes the group a top-level group, both in the database and in the node's record.
    reference::setGroupParent(session(), key, 0);
    m_renaming = true;
    core::moveNode(TreeView1, item, nullptr, 0);
    core::setNodeRecord(item, {key, 0});
    m_renaming = false;
    message(QStringLiteral("Pārvietošana notikusi"));
}

void Tn_prece::deleteGroup()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    const int key = selectedGroup();
    // The database check can refuse the delete before any question is asked.
    if (const auto refusal = reference::checkGroupDelete(session(), key)) {
        core::showRefusal(*refusal, this);
        return;
    }
    const QString name = item->text(0).trimmed();
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst ") + name
                                              + QStringLiteral(" ?"),
                                      QStringLiteral("DZĒŠANAS PAZIŅOJUMS")))
        return;
    // The trimmed node text is passed along with the key.
    if (const auto refusal = reference::deleteGroup(session(), key, name)) {
        core::showRefusal(*refusal, this);
        return;
    }
    // Deleting the item removes it from the tree, which makes another node current and reopens the
    // list for it.
    delete item;
    UpdateCatalogueButtons();
}

bool Tn_prece::eventFilter(QObject *watched, QEvent *e)
{
    // Events that arrive before the tree exists go straight to the base class.
    if (!TreeView1)
        return ListWindow::eventFilter(watched, e);
    // Drops on the tree are handled here and consumed; the drop runs inside core::guarded.
    if (core::filterTreeDrop(TreeView1, watched, e, [this](QTreeWidgetItem *target) {
            core::guarded([this, target] { dropGroupOn(target); });
        }))
        return true;
    // F2 on the tree is consumed even when startRename refuses.
    if (watched == TreeView1 && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        startRename();
        return true;
    }
    return ListWindow::eventFilter(watched, e);
}

// ---- special prices

int Tn_prece::editedServiceIsn() const
{
    // Gives 0 unless the editor's record is in Edit state, so a record being inserted cannot get
    // special prices yet.
    const fb::DataSet &d = m_editor.data();
    if (d.state() != fb::DataSet::State::Edit)
        return 0;
    return d.field(QStringLiteral("ISN")).asInt();
}

void Tn_prece::showSpecialPricesPage()
{
    // The editor record is prepared first, so the prices and the caption follow the current
    // service.
    EditCurrentService();
    RefreshServiceSpecialPrices();
    const fb::DataSet &d = m_editor.data();
    // The caption is the service's name and code, separated by a space.
    shPrecesNosPieSpecCenas->setText(d.field(QStringLiteral("GNOS")).asString() + QLatin1Char(' ')
                                     + d.field(QStringLiteral("KODS")).asString());
    m_priceInputs->resetPeriod();
}

void Tn_prece::RefreshServiceSpecialPrices()
{
    // A reload also forgets the chosen client, so each new price needs a fresh choice.
    SpecialPriceClientIsn = 0;
    shKlientNos->clear();
    m_specialPrices.close();
    // With no service in Edit state the parameter is 0.
    m_specialPrices.setParam(QStringLiteral("ISPRECE"), editedServiceIsn());
    m_specialPrices.open();
}

void Tn_prece::chooseSpecialPriceClient()
{
    // The picker starts at the current client; std::max turns any negative result into 0, meaning
    // no client.
    SpecialPriceClientIsn = std::max(
            0, core::pickIsn(core::windows::n_klientsSaraksts, this, SpecialPriceClientIsn));
    shKlientNos->setText(SpecialPriceClientIsn > 0 ? core::LookupText(session(),
                                                                      QStringLiteral("N_KLIENTS"),
                                                                      SpecialPriceClientIsn,
                                                                      QStringLiteral("GNOS"))
                                                   : QString());
    m_priceInputs->resetPeriod();
}

void Tn_prece::addClientPrice()
{
    // Without the add right the button does nothing and gives no message.
    if (!rights().add)
        return;
    const int service = editedServiceIsn();
    if (service == 0) {
        message(QStringLiteral("Sākumā jāievada dati par preci !!!"));
        return;
    }
    if (SpecialPriceClientIsn == 0) {
        message(QStringLiteral("Nav izvēlēts klients/nodaļa !!!"));
        return;
    }
    // An empty value ends the add with no message from this method.
    const std::optional<double> value = m_priceInputs->readValue();
    if (!value)
        return;
    reference::AddSpecialPrice(session(),
                               service,
                               SpecialPriceClientIsn,
                               m_priceInputs->to->date(),
                               m_priceInputs->from->date(),
                               m_priceInputs->kind(),
                               *value);
    // The reload shows the new price and clears the chosen client.
    RefreshServiceSpecialPrices();
}

void Tn_prece::deleteClientPrices()
{
    if (!rights().remove)
        return;
    // The helper deletes the grid's selected prices and calls back to reload the list.
    reference::deleteSelectedSpecialPrices(
            session(), m_specialGrid, m_specialPrices, [this] { RefreshServiceSpecialPrices(); });
}

// Opens the service window as a picker through its window id, starting at current, and returns the
// ISN that pickLocated gives back.
int pickService(QWidget *caller, int current)
{
    return core::pickLocated(core::windows::n_prece, caller, current);
}
