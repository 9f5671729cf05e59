/*
 * Runs the free-form report builder window: the constructor builds every widget and loads saved
 * settings, and the first activation connects both databases and loads the field dictionary into
 * the tree. Every choice lives in m_builder; ticking fields, lists and filter cells changes it,
 * and refreshLists and refreshFilterGrid then redraw the widgets from it, with m_refreshing muting
 * the change signals those redraws raise. controlsToChoices must run before anything reads the
 * settings-page values: saving, loading, building or closing. Making a report builds its SQL,
 * shows the shared browse window, then exports to XLSX or CSV or previews a printed document, as
 * the settings say.
 */
#include "reports/kovrelmain.h"

#include "core/session/mainformdati.h"
#include "core/ui/lookuplist.h"
#include "core/ui/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/report/preview.h"
#include "reports/free/kovreldati.h"
#include "reports/free/kovrelprn.h"
#include "reports/free/sqlbrow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

using namespace freereport;

namespace {

// Passed to BuildReportSql as the definition path when the report is made, so making a report
// needs no file dialog.
const QString TempDefinition = QStringLiteral("W_TmpBrivAtsk.BRV");
// Filter in the "description|pattern" form, used by definitionRequest for both the open and the
// save dialog.
const QString DefinitionFilter = QStringLiteral("Brīvās atskaites|*.BRV");
// Item-data role holding a tree item's index into m_builder.nodes(); fillTree sets it, and
// treeItem, toggleTreeItem and refreshLists read it back.
constexpr int NodeRole = Qt::UserRole + 1;

// Builds a flat auto-raise tool button with the style's standard icon at 24x24 and the hint as its
// tooltip; the caller lays it out and connects it.
QToolButton *
speedButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    return b;
}

// Builds one radio button per item in a new vertical layout of the box, each with its item index
// as id, so checkedId() gives 0 for the first item and 1 for the second; these ids are the numbers
// controlsToChoices stores. Checking the first button means the group never reports -1. items must
// not be empty, since button(0) is dereferenced.
QButtonGroup *radioGroup(QGroupBox *box, const char *name, const QStringList &items)
{
    auto *group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

// Fills the tab with a single list in a vertical layout; its items become checkable only when
// refreshLists sets that flag on each one.
QListWidget *checkList(QWidget *tab, const char *name)
{
    auto *list = new QListWidget(tab);
    list->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(list);
    return list;
}

} // namespace

// The window is fixed-size, with only a title, system menu, minimise and close; the dictionary is
// not read here but on the first activation.
TKovrelMain::TKovrelMain(const QString &rootTable,
                         const QString &mainDbPath,
                         const QString &dictionaryDbPath,
                         const QString &title,
                         QWidget *owner)
    : QWidget(owner,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint)
    , m_rootTable(rootTable)
    , m_mainDbPath(mainDbPath)
    , m_dictionaryDbPath(dictionaryDbPath)
    , m_dati(KovrelDati())
    , m_builder(rootTable, platform::dialogs())
{
    setObjectName(QStringLiteral("KovrelMain"));
    setWindowTitle(QStringLiteral("Brīvās formas atskaites - ") + title);
    // output calls showPreview only when it is set; here it shows the document modally, zoomed to
    // page width.
    showPreview = [](const report::Document &doc, QWidget *parent) {
        report::ReportPreview::showModal(doc, report::ReportPreview::Zoom::PageWidth, parent);
    };

    // layOut must come after the three builders because it places their widgets; refreshLists
    // needs the tabs and tree to exist.
    buildColumnList();
    buildButtons();
    buildChoiceTabs();
    layOut();

    // Settings are read before choicesToControls so the pages open with the saved values, not the
    // defaults set while building.
    m_builder.readSettings();
    choicesToControls();
    refreshLists();
    IzvelesLappuses->setCurrentWidget(LaukuIzvele);
    setFixedSize(1100, 600);
    // Centres the window on the primary screen's free area after the fixed size is set, so rect()
    // already has its final size; nothing moves when there is no primary screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Runs before QWidget destroys the child widgets, so the controls can still be read; edits made
// since the last save or build are written with the settings.
TKovrelMain::~TKovrelMain()
{
    controlsToChoices();
    m_builder.writeSettings();
}

// The column list on the left.
void TKovrelMain::buildColumnList()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Atlasītās atskaites ailes (Atskaites saturs)"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    lstAtlasesEkrans = new QListWidget(GroupBox1);
    lstAtlasesEkrans->setObjectName(QStringLiteral("lstAtlasesEkrans"));
    // InternalMove lets the user drag columns, but eventFilter takes the drop on the viewport so
    // the builder, not the list, does the move.
    lstAtlasesEkrans->setDragDropMode(QAbstractItemView::InternalMove);
    lstAtlasesEkrans->viewport()->setAcceptDrops(true);
    lstAtlasesEkrans->viewport()->installEventFilter(this);
    (new QVBoxLayout(GroupBox1))->addWidget(lstAtlasesEkrans);
}

// The speed buttons over the column list.
void TKovrelMain::buildButtons()
{
    btAtskaite = speedButton(
            this, "btAtskaite", QStringLiteral("Atskaites veidošana"), QStyle::SP_MediaPlay);
    btGrafiks = speedButton(this,
                            "btGrafiks",
                            QStringLiteral("Atskaites veidošana grafiska veidā"),
                            QStyle::SP_FileDialogDetailedView);
    // Made and laid out like the others but hidden, and its click is never connected.
    btGrafiks->hide();
    btOpen = speedButton(this,
                         "btOpen",
                         QStringLiteral("Lasīt no atskaišu saraksta"),
                         QStyle::SP_DialogOpenButton);
    btSave = speedButton(this,
                         "btSave",
                         QStringLiteral("Saglabāt atskaiti sarakstā"),
                         QStyle::SP_DialogSaveButton);
    btClose = speedButton(this,
                          "btClose",
                          QStringLiteral("Aizvērt brīvo atskaišu veidotāju"),
                          QStyle::SP_DialogCloseButton);
    connect(btAtskaite, &QToolButton::clicked, this, &TKovrelMain::MakeAtskaite);
    connect(btOpen, &QToolButton::clicked, this, &TKovrelMain::LoadFromSQL);
    connect(btSave, &QToolButton::clicked, this, &TKovrelMain::btSaveClick);
    connect(btClose, &QToolButton::clicked, this, &QWidget::close);
}

// The choice pages: fields, sort, sums, groups, filter and settings.
void TKovrelMain::buildChoiceTabs()
{
    IzvelesLappuses = new QTabWidget(this);
    IzvelesLappuses->setObjectName(QStringLiteral("IzvelesLappuses"));
    buildFieldTab();
    buildListTabs();
    // These two pages are returned by their builders, while the others are stored inside
    // buildFieldTab and buildListTabs.
    Atlase = buildFilterTab();
    Iestadit = buildSettingsTab();
    IzvelesLappuses->addTab(LaukuIzvele, QStringLiteral("Lauku izvēle ..."));
    IzvelesLappuses->addTab(Kartot, QStringLiteral("Kārtot pēc ..."));
    IzvelesLappuses->addTab(Summet, QStringLiteral("Sumēt laukus ..."));
    IzvelesLappuses->addTab(Grupet, QStringLiteral("Grupēt pēc ..."));
    IzvelesLappuses->addTab(Atlase, QStringLiteral("Filtrs-atlase ..."));
    IzvelesLappuses->addTab(Iestadit, QStringLiteral("Brīvo atskaišu iestādīšana"));
}

// The dictionary's tree, whose ticked fields are the report's columns.
void TKovrelMain::buildFieldTab()
{
    LaukuIzvele = new QWidget;
    LaukuIzvele->setObjectName(QStringLiteral("LaukuIzvele"));
    trLauki = new QTreeWidget(LaukuIzvele);
    trLauki->setObjectName(QStringLiteral("trLauki"));
    trLauki->setHeaderHidden(true);
    (new QVBoxLayout(LaukuIzvele))->addWidget(trLauki);
    // itemChanged also fires for setCheckState and setText calls made by fillTree and
    // refreshLists; m_refreshing is set during those calls, so only user clicks reach
    // toggleTreeItem.
    connect(trLauki, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_refreshing)
            toggleTreeItem(item);
    });
}

// The ticked lists of the sort, sum and group pages.
void TKovrelMain::buildListTabs()
{
    Kartot = new QWidget;
    Kartot->setObjectName(QStringLiteral("Kartot"));
    chklstKartotPec = checkList(Kartot, "chklstKartotPec");
    Summet = new QWidget;
    Summet->setObjectName(QStringLiteral("Summet"));
    chklstSumet = checkList(Summet, "chklstSumet");
    Grupet = new QWidget;
    Grupet->setObjectName(QStringLiteral("Grupet"));
    chklstGrupet = checkList(Grupet, "chklstGrupet");
    // All three lists share listTicked, which works out its target list from item->listWidget().
    for (QListWidget *l : {chklstKartotPec, chklstSumet, chklstGrupet})
        connect(l, &QListWidget::itemChanged, this, &TKovrelMain::listTicked);
}

// The buttons over the column list on the left, the pages on the right.
void TKovrelMain::layOut()
{
    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {btAtskaite, btGrafiks, btOpen, btSave, btClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(buttons);
    left->addWidget(GroupBox1);
    auto *layout = new QHBoxLayout(this);
    // The column list takes one part of the width and the pages three.
    layout->addLayout(left, 1);
    layout->addWidget(IzvelesLappuses, 3);
}

QWidget *TKovrelMain::buildFilterTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("Atlase"));
    // The grid is built first because buildFilterEditors parents its editors to the grid's
    // viewport.
    buildFilterGrid(tab);
    StatusBar1 = new QStatusBar(tab);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    buildFilterEditors();
    buildFilterButtons(tab);
    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {IevetotJaunuFiltru, DzestFiltru, VaiFiltru, IekavaFiltrs})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(buttons);
    layout->addWidget(FiltraTikls);
    layout->addWidget(StatusBar1);
    return tab;
}

void TKovrelMain::buildFilterGrid(QWidget *tab)
{
    // The grid is read-only and starts with one row; refreshFilterGrid later sets the row count
    // from m_builder.filter(), and cells are edited only through the editors laid over them.
    FiltraTikls = new QTableWidget(1, 3, tab);
    FiltraTikls->setObjectName(QStringLiteral("FiltraTikls"));
    FiltraTikls->setHorizontalHeaderLabels({QStringLiteral("Atskaites lauks"),
                                            QStringLiteral("Izteiksme"),
                                            QStringLiteral("Piemērs")});
    FiltraTikls->setColumnWidth(0, 215);
    FiltraTikls->setColumnWidth(1, 151);
    FiltraTikls->setColumnWidth(2, 351);
    FiltraTikls->verticalHeader()->setDefaultSectionSize(24);
    FiltraTikls->verticalHeader()->hide();
    FiltraTikls->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FiltraTikls->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(FiltraTikls, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // cellClicked gives (row, column), but FiltraTiklsSelectCell takes (column, row), hence
        // the swap.
        FiltraTiklsSelectCell(column, row);
    });
}

// The editors that stand over the grid's cell being edited, hidden until a cell is chosen.
void TKovrelMain::buildFilterEditors()
{
    // Parenting to the viewport puts the editors in the same coordinates as visualRect, so
    // placeEditor can use a cell's rect as it is.
    QWidget *cells = FiltraTikls->viewport();
    cboLauks = new QComboBox(cells);
    cboLauks->setObjectName(QStringLiteral("cboLauks"));
    cboLauks->setMaxVisibleItems(20);
    cboIzteksme = new QComboBox(cells);
    cboIzteksme->setObjectName(QStringLiteral("cboIzteksme"));
    cboPiemers = new QComboBox(cells);
    cboPiemers->setObjectName(QStringLiteral("cboPiemers"));
    cboPiemers->setEditable(true);
    cboPiemers->setMaxVisibleItems(12);
    edPiemers = new QLineEdit(cells);
    edPiemers->setObjectName(QStringLiteral("edPiemers"));
    DBLPiemers = new QComboBox(cells);
    DBLPiemers->setObjectName(QStringLiteral("DBLPiemers"));
    DBLPiemers->setMaxVisibleItems(20);
    hideFilterEditors();

    // Each cboLauks item's data is its index into comboFields (set in fillTree), which stays right
    // after the combo is sorted by text; both the grid row and that index are range-checked before
    // the field and its shown text are copied into the row.
    connect(cboLauks, &QComboBox::activated, this, [this](int index) {
        const int row = FiltraTikls->currentRow();
        const int field = cboLauks->itemData(index).toInt();
        if (row < 0 || row >= int(m_builder.filter().size()) || field < 0
            || field >= int(m_builder.comboFields().size()))
            return;
        FilterRow &r = m_builder.filter()[size_t(row)];
        r.field = *m_builder.comboFields()[size_t(field)];
        r.cells[0] = cboLauks->itemText(index);
        refreshFilterGrid();
    });
    // The chosen operator text is stored in the row's middle cell; there is no separate operator
    // field.
    connect(cboIzteksme, &QComboBox::activated, this, [this](int index) {
        const int row = FiltraTikls->currentRow();
        if (row < 0 || row >= int(m_builder.filter().size()))
            return;
        m_builder.filter()[size_t(row)].cells[1] = cboIzteksme->itemText(index);
        refreshFilterGrid();
    });
    connect(cboPiemers, &QComboBox::activated, this, [this](int index) {
        setFilterValue(cboPiemers->itemText(index));
    });
    // The editingFinished emitted when a hidden editor loses focus is ignored, so its old text is
    // not written into whatever row is now current.
    connect(cboPiemers->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (cboPiemers->isVisible())
            setFilterValue(cboPiemers->currentText());
    });
    connect(edPiemers, &QLineEdit::editingFinished, this, [this] {
        if (edPiemers->isVisible())
            setFilterValue(edPiemers->text());
    });
    // All three value editors end in setFilterValue, which writes the third cell of the current
    // row.
    connect(DBLPiemers, &QComboBox::activated, this, [this](int index) {
        setFilterValue(DBLPiemers->itemText(index));
    });
}

void TKovrelMain::buildFilterButtons(QWidget *tab)
{
    IevetotJaunuFiltru = speedButton(tab,
                                     "IevetotJaunuFiltru",
                                     QStringLiteral("Ievietot jaunu rindiņu filtra izteiksmē"),
                                     QStyle::SP_FileDialogNewFolder);
    DzestFiltru = speedButton(
            tab, "DzestFiltru", QStringLiteral("Dzēst izveidoto filtru"), QStyle::SP_TrashIcon);
    VaiFiltru = speedButton(
            tab, "VaiFiltru", QStringLiteral("'VAI' izteiksme filtrā"), QStyle::SP_ArrowRight);
    IekavaFiltrs = speedButton(tab,
                               "IekavaFiltrs",
                               QStringLiteral("Atverošā vai aizverošā iekava"),
                               QStyle::SP_ArrowBack);
    VaiFiltru->setText(QStringLiteral("VAI"));
    IekavaFiltrs->setText(QStringLiteral("( )"));
    // These two buttons show their text labels instead of an icon.
    for (QToolButton *b : {VaiFiltru, IekavaFiltrs})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(IevetotJaunuFiltru, &QToolButton::clicked, this, &TKovrelMain::IevetotJaunuFiltruClick);
    connect(DzestFiltru, &QToolButton::clicked, this, &TKovrelMain::DzestFiltruClick);
    connect(VaiFiltru, &QToolButton::clicked, this, &TKovrelMain::VaiFiltruClick);
    connect(IekavaFiltrs, &QToolButton::clicked, this, &TKovrelMain::IekavaFiltrsClick);
}

QWidget *TKovrelMain::buildSettingsTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("Iestadit"));
    auto *sumBox = new QGroupBox(QStringLiteral("Summēšanas nosacījumi :"), tab);
    // Ids 0 and 1 become ReportChoices::sumMode through controlsToChoices.
    SummesanaFlag = radioGroup(sumBox,
                               "SummesanaFlag",
                               {QStringLiteral("Summēt iekšējās rindas"),
                                QStringLiteral("Summēt tikai redzamās rindas")});
    SummesanaStarpsumma
            = new QCheckBox(QStringLiteral("Summēšanas rezultātus parādīt ar starpsummu"), tab);
    SummesanaStarpsumma->setObjectName(QStringLiteral("SummesanaStarpsumma"));

    auto *titleBox = new QGroupBox(QStringLiteral("Atskaites virsraksts"), tab);
    auto *titles = new QVBoxLayout(titleBox);
    auto edit = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Virsraksts1 = edit(titleBox, "Virsraksts1");
    Virsraksts2 = edit(titleBox, "Virsraksts2");
    Virsraksts3 = edit(titleBox, "Virsraksts3");
    for (QLineEdit *e : {Virsraksts1, Virsraksts2, Virsraksts3})
        titles->addWidget(e);
    auto *signBox = new QGroupBox(QStringLiteral("Atskaites paraksts"), tab);
    Paraksts1 = edit(signBox, "Paraksts1");
    (new QVBoxLayout(signBox))->addWidget(Paraksts1);

    auto *outBox = new QGroupBox(QStringLiteral("Atskaites eksports failā"), tab);
    // Ids 0, 1 and 2 become settings().output; output() exports XLSX for 1 and CSV for 2, and
    // prints for anything else.
    rdOutputFile = radioGroup(outBox,
                              "rdOutputFile",
                              {QStringLiteral("Atskaiti neveidot eksporta failā"),
                               QStringLiteral("Atskaiti veidot XLSX eksporta failā"),
                               QStringLiteral("Atskaiti veidot CSV eksporta failā")});
    NameDBF = edit(outBox, "NameDBF");
    // The placeholder text stays only until choicesToControls loads the saved name in the
    // constructor.
    NameDBF->setText(QStringLiteral("NameDBF"));
    outBox->layout()->addWidget(NameDBF);
    // idClicked passes the button id, so rdOutputFileClick rewrites the file name for the newly
    // chosen output.
    connect(rdOutputFile, &QButtonGroup::idClicked, this, &TKovrelMain::rdOutputFileClick);

    // A free-text edit: its text is stored unparsed in choices.decimals and only printedDecimals
    // turns it into a number.
    shDecimalSk = edit(tab, "shDecimalSk");
    auto *decimals = new QLabel(QStringLiteral("Decimālzīmju skaits :"), tab);
    auto *pageBox = new QGroupBox(QStringLiteral("Lapas formāts :"), tab);
    shLapasFormats = radioGroup(pageBox,
                                "shLapasFormats",
                                {QStringLiteral("Horizontāls"), QStringLiteral("Vertikāls")});

    auto *grid = new QGridLayout(tab);
    grid->addWidget(sumBox, 0, 0);
    grid->addWidget(SummesanaStarpsumma, 1, 0);
    grid->addWidget(titleBox, 2, 0);
    grid->addWidget(signBox, 3, 0);
    grid->addWidget(outBox, 0, 1, 2, 1);
    auto *dec = new QHBoxLayout;
    dec->addWidget(decimals);
    dec->addWidget(shDecimalSk);
    grid->addLayout(dec, 2, 1, Qt::AlignTop);
    grid->addWidget(pageBox, 3, 1);
    // The empty stretching row below the pages keeps all the groups packed at the top.
    grid->setRowStretch(4, 1);
    return tab;
}

// While the tree is empty and no load is running, each activation queues firstActivation through a
// zero timer, so the load runs from the event loop after this event returns; a failed connection
// is retried on a later activation.
bool TKovrelMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_builder.treeEmpty() && !m_loading)
        QTimer::singleShot(0, this, &TKovrelMain::firstActivation);
    return QWidget::event(event);
}

// Several activations can queue timers before the first one runs, so the condition is checked
// again here. m_loading stays set until half a second after the outcome, so activations in that
// gap start nothing.
void TKovrelMain::firstActivation()
{
    if (!m_builder.treeEmpty() || m_loading)
        return;
    m_loading = true;
    // An error box closing re-activates the window; that alone starts no new try.
    const auto settle = [this] {
        QTimer::singleShot(500, this, [this] { m_loading = false; });
    };
    try {
        m_dati->connectMain(m_mainDbPath);
        m_dati->connectDictionary(m_dictionaryDbPath);
    } catch (const std::exception &e) {
        core::showStandardError(e);
        settle();
        return;
    }
    TKovrelDati &dati = *m_dati;
    // The reader lambda holds dati by reference; m_dati owns it for the life of this window, so
    // the reference stays valid during the load.
    m_builder.LoadDictionary(
            m_rootTable,
            [&dati](const QString &table) { return dati.readDictionary(table); },
            dati.nameChecks());
    fillTree();
    settle();
}

// Rebuilds the tree in treeOrder, which must put each parent before its children, because
// items[node.parent] is read when a child is made. Node state 0 gets no checkbox, 2 a ticked one
// and any other value an empty one. m_refreshing keeps the itemChanged signals from reaching
// toggleTreeItem.
void TKovrelMain::fillTree()
{
    m_refreshing = true;
    trLauki->clear();
    cboLauks->clear();
    const auto &nodes = m_builder.nodes();
    std::vector<QTreeWidgetItem *> items(nodes.size(), nullptr);
    for (int n : m_builder.treeOrder()) {
        const TreeNode &node = nodes[size_t(n)];
        QTreeWidgetItem *item = node.parent >= 0 ? new QTreeWidgetItem(items[size_t(node.parent)])
                                                 : new QTreeWidgetItem(trLauki);
        item->setText(0, node.field->FIELD_DESC);
        item->setData(0, NodeRole, n);
        if (node.state != 0) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, node.state == 2 ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        items[size_t(n)] = item;
    }
    trLauki->expandAll();
    const FieldList &combo = m_builder.comboFields();
    for (size_t i = 0; i < combo.size(); ++i)
        cboLauks->addItem(combo[i]->FIELD_DESC, int(i));
    cboLauks->model()->sort(0);
    m_refreshing = false;
}

// Linear search for the item whose NodeRole data equals findNode's index; returns null when no
// item carries it.
QTreeWidgetItem *TKovrelMain::treeItem(const QString &fieldName) const
{
    const int node = m_builder.findNode(fieldName);
    for (QTreeWidgetItemIterator it(trLauki); *it; ++it)
        if ((*it)->data(0, NodeRole).toInt() == node)
            return *it;
    return nullptr;
}

// The builder decides what a toggle changes; refreshLists then redraws every list and re-syncs
// every tree checkbox, including any others the toggle changed.
void TKovrelMain::toggleTreeItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_builder.toggleNode(item->data(0, NodeRole).toInt());
    refreshLists();
}

// Works because refreshLists adds one item per entry in order, so the row equals the entry index;
// only the checked flag is stored, and rows past the entry list are ignored.
void TKovrelMain::listTicked(QListWidgetItem *item)
{
    if (m_refreshing || !item)
        return;
    ReportChoices &c = m_builder.choices();
    EntryList *list = item->listWidget() == chklstKartotPec ? &c.sort
                      : item->listWidget() == chklstSumet   ? &c.sum
                                                            : &c.group;
    const int row = item->listWidget()->row(item);
    if (row >= 0 && row < int(list->size()))
        (*list)[size_t(row)].checked = item->checkState() == Qt::Checked;
}

void TKovrelMain::refreshLists()
{
    m_refreshing = true;
    const ReportChoices &c = m_builder.choices();
    const int current = lstAtlasesEkrans->currentRow();
    lstAtlasesEkrans->clear();
    for (const ListEntry &e : c.columns)
        lstAtlasesEkrans->addItem(e.text);
    // Keeps the selected row, clamped to the new count: with row 5 selected and 3 columns left,
    // row 2 is selected; with no columns, or none selected before, the row is -1 and nothing is
    // selected.
    lstAtlasesEkrans->setCurrentRow(std::min(current, lstAtlasesEkrans->count() - 1));
    const std::pair<QListWidget *, const EntryList *> lists[]
            = {{chklstKartotPec, &c.sort}, {chklstSumet, &c.sum}, {chklstGrupet, &c.group}};
    for (const auto &[widget, entries] : lists) {
        widget->clear();
        for (const ListEntry &e : *entries) {
            auto *item = new QListWidgetItem(e.text, widget);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    IzvelesLappuses->setTabEnabled(IzvelesLappuses->indexOf(Kartot), m_builder.sortEnabled());
    IzvelesLappuses->setTabEnabled(IzvelesLappuses->indexOf(Summet), m_builder.sumEnabled());
    IzvelesLappuses->setTabEnabled(IzvelesLappuses->indexOf(Grupet), m_builder.groupEnabled());
    // Only the check states are re-synced here; items and their checkable flags stay as fillTree
    // made them.
    for (QTreeWidgetItemIterator it(trLauki); *it; ++it) {
        const TreeNode &node = m_builder.nodes()[size_t((*it)->data(0, NodeRole).toInt())];
        if (node.state != 0)
            (*it)->setCheckState(0, node.state == 2 ? Qt::Checked : Qt::Unchecked);
    }
    m_refreshing = false;
}

// Takes the current row as the dragged column and the row under the drop point as the target; a
// drop on empty space does nothing. Dragging row 0 onto row 2 calls moveColumn(0, 2), then row 2
// is selected so the selection follows the moved column.
void TKovrelMain::lstAtlasesEkransEndDrag(const QPoint &position)
{
    const QListWidgetItem *target = lstAtlasesEkrans->itemAt(position);
    if (!target)
        return;
    const int to = lstAtlasesEkrans->row(target);
    m_builder.moveColumn(lstAtlasesEkrans->currentRow(), to);
    refreshLists();
    lstAtlasesEkrans->setCurrentRow(to);
}

bool TKovrelMain::eventFilter(QObject *watched, QEvent *event)
{
    // The list's own move would not reach the column copies; the drop moves them here.
    if (watched == lstAtlasesEkrans->viewport() && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        lstAtlasesEkransEndDrag(drop->position().toPoint());
        // IgnoreAction tells the drag source nothing moved, and returning true keeps the list's
        // own drop handling from running.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Copies every settings-page control into the builder; the radio groups give their button ids (see
// radioGroup).
void TKovrelMain::controlsToChoices()
{
    ReportChoices &c = m_builder.choices();
    c.sumMode = SummesanaFlag->checkedId();
    c.subtotals = SummesanaStarpsumma->isChecked();
    c.head1 = Virsraksts1->text();
    c.head2 = Virsraksts2->text();
    c.head3 = Virsraksts3->text();
    c.foot = Paraksts1->text();
    c.decimals = shDecimalSk->text();
    c.pageFormat = shLapasFormats->checkedId();
    m_builder.settings().output = rdOutputFile->checkedId();
    m_builder.settings().nameDbf = NameDBF->text();
}

// Needs the stored ids to be valid buttons: 0–1 for sumMode and pageFormat, 0–2 for output, since
// button() is dereferenced straight away.
void TKovrelMain::choicesToControls()
{
    const ReportChoices &c = m_builder.choices();
    SummesanaFlag->button(c.sumMode)->setChecked(true);
    SummesanaStarpsumma->setChecked(c.subtotals);
    Virsraksts1->setText(c.head1);
    Virsraksts2->setText(c.head2);
    Virsraksts3->setText(c.head3);
    Paraksts1->setText(c.foot);
    shDecimalSk->setText(c.decimals);
    shLapasFormats->button(c.pageFormat)->setChecked(true);
    rdOutputFile->button(m_builder.settings().output)->setChecked(true);
    NameDBF->setText(m_builder.settings().nameDbf);
}

// The current name and the chosen output id go to outputFileName, whose result replaces the name.
void TKovrelMain::rdOutputFileClick(int choice)
{
    NameDBF->setText(outputFileName(NameDBF->text(), choice));
}

// Sizes the grid to the builder's filter rows, reuses existing cell items and creates missing
// ones, then keeps the current cell if its row still exists, using column 0 when no column is
// current.
void TKovrelMain::refreshFilterGrid()
{
    const auto &rows = m_builder.filter();
    const int current = FiltraTikls->currentRow();
    FiltraTikls->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 3; ++c) {
            auto *item = FiltraTikls->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                FiltraTikls->setItem(r, c, item);
            }
            item->setText(rows[size_t(r)].cells[c]);
        }
    if (current >= 0 && current < FiltraTikls->rowCount())
        FiltraTikls->setCurrentCell(current, std::max(0, FiltraTikls->currentColumn()));
}

// Called before any filter change or new selection, so no editor is left over a row that has moved
// or gone.
void TKovrelMain::hideFilterEditors()
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{cboPiemers, edPiemers, DBLPiemers, cboLauks, cboIzteksme})
        w->hide();
}

// Lays the editor 2 pixels inside the cell, as wide as the column and as tall as its own size
// hint, then raises and focuses it so leaving it emits editingFinished.
void TKovrelMain::placeEditor(QWidget *editor, int column, int row)
{
    const QRect cell = FiltraTikls->visualRect(FiltraTikls->model()->index(row, column));
    editor->setGeometry(cell.left() + 2,
                        cell.top() + 2,
                        FiltraTikls->columnWidth(column),
                        editor->sizeHint().height());
    editor->show();
    editor->raise();
    editor->setFocus();
}

// Rows whose middle cell holds a marker get no editor. Each column needs the ones before it
// filled: operators depend on the chosen field's type, and the value editor depends on its
// CALL_KLASF.
void TKovrelMain::FiltraTiklsSelectCell(int column, int row)
{
    hideFilterEditors();
    auto &rows = m_builder.filter();
    if (row < 0 || row >= int(rows.size()))
        return;
    FiltraTikls->setCurrentCell(row, column);
    const FilterRow &r = rows[size_t(row)];
    if (isMarker(r.cells[1]))
        return;
    StatusBar1->clearMessage();
    switch (column) {
    case 0:
        // Preselects the first field, then the one matching the cell's text when it is in the
        // list.
        cboLauks->setCurrentIndex(0);
        if (const int i = cboLauks->findText(r.cells[0]); i >= 0)
            cboLauks->setCurrentIndex(i);
        placeEditor(cboLauks, column, row);
        break;
    case 1: {
        if (r.cells[0].isEmpty()) {
            StatusBar1->showMessage(
                    QStringLiteral("Pirms 'Izteiksmes' izvēles jāizvēlas 'Atskaites lauks'"));
            return;
        }
        cboIzteksme->clear();
        cboIzteksme->addItems(
                FreeReportBuilder::operatorsFor(r.field ? r.field->FIELD_TYPE : QString()));
        cboIzteksme->setCurrentIndex(0);
        if (const int i = cboIzteksme->findText(r.cells[1]); i >= 0)
            cboIzteksme->setCurrentIndex(i);
        placeEditor(cboIzteksme, column, row);
        break;
    }
    case 2: {
        if (r.cells[0].isEmpty() || r.cells[1].isEmpty()) {
            StatusBar1->showMessage(QStringLiteral(
                    "Pirms 'Piemēra' izvēles jāizvēlas 'Atskaites lauks' un 'Izteksme'"));
            return;
        }
        // A non-empty CALL_KLASF without ';' that parseLookup accepts gives a database lookup
        // list; one with ';' gives an editable list from listValues; anything else, including a
        // value parseLookup rejects, gives the plain line edit.
        const QString klasf = r.field ? r.field->CALL_KLASF : QString();
        if (!klasf.isEmpty() && !klasf.contains(QLatin1Char(';'))) {
            if (const auto lookup = parseLookup(klasf)) {
                try {
                    core::fillLookup(DBLPiemers, m_dati->lookupValues(*lookup));
                } catch (const std::exception &e) {
                    core::showStandardError(e);
                    return;
                }
                if (const int i = DBLPiemers->findText(r.cells[2]); i >= 0)
                    DBLPiemers->setCurrentIndex(i);
                placeEditor(DBLPiemers, column, row);
                return;
            }
        }
        if (klasf.contains(QLatin1Char(';'))) {
            cboPiemers->clear();
            cboPiemers->addItems(listValues(klasf));
            cboPiemers->setCurrentIndex(0);
            cboPiemers->setEditText(r.cells[2]);
            placeEditor(cboPiemers, column, row);
            return;
        }
        edPiemers->setText(r.cells[2]);
        placeEditor(edPiemers, column, row);
        break;
    }
    default:
        break;
    }
}

// Writes the value into the third cell of the current row, hides the editors, then lets the
// builder append a filter row before the grid is redrawn from the builder's rows.
void TKovrelMain::setFilterValue(const QString &value)
{
    const int row = FiltraTikls->currentRow();
    if (row < 0 || row >= int(m_builder.filter().size()))
        return;
    m_builder.filter()[size_t(row)].cells[2] = value;
    hideFilterEditors();
    m_builder.AppendFilterRow();
    refreshFilterGrid();
}

// Hides the editors first so none is left over a row the change moves; the next three buttons do
// the same.
void TKovrelMain::IevetotJaunuFiltruClick()
{
    hideFilterEditors();
    m_builder.addFilterRow();
    refreshFilterGrid();
}

void TKovrelMain::DzestFiltruClick()
{
    hideFilterEditors();
    // With no current row, row 0 is used; the builder returns the row to select once the grid is
    // redrawn.
    const int row = m_builder.deleteFilterRow(std::max(0, FiltraTikls->currentRow()));
    refreshFilterGrid();
    FiltraTikls->setCurrentCell(row, std::max(0, FiltraTikls->currentColumn()));
}

void TKovrelMain::VaiFiltruClick()
{
    hideFilterEditors();
    const int row = std::max(0, FiltraTikls->currentRow());
    // Marks the current row, or row 0, with OrMarker; FiltraTiklsSelectCell then opens no editor
    // on that row.
    m_builder.putMarker(row, OrMarker);
    refreshFilterGrid();
    FiltraTikls->setCurrentCell(row, std::max(0, FiltraTikls->currentColumn()));
}

void TKovrelMain::IekavaFiltrsClick()
{
    hideFilterEditors();
    const int row = std::max(0, FiltraTikls->currentRow());
    m_builder.bracket(row);
    refreshFilterGrid();
    FiltraTikls->setCurrentCell(row, std::max(0, FiltraTikls->currentColumn()));
}

// Shared by save and open; both dialogs start at the last definition file used.
platform::FileDialogRequest TKovrelMain::definitionRequest() const
{
    platform::FileDialogRequest request;
    request.initialPath = m_builder.settings().lastDefinitionFile;
    request.filter = DefinitionFilter;
    request.defaultExtension = QStringLiteral("BRV");
    return request;
}

// Page values are copied first so the saved definition includes them; an empty path means the
// dialog was cancelled. The path is remembered before building, so it is kept even when
// BuildReportSql throws.
void TKovrelMain::btSaveClick()
{
    controlsToChoices();
    const QString path = platform::dialogs().saveFile(definitionRequest());
    if (path.isEmpty()) {
        platform::dialogs().message(
                QStringLiteral("Saglabāšana nenotiks !!!"), {}, platform::DialogIcon::Information);
        return;
    }
    m_builder.settings().lastDefinitionFile = path;
    try {
        m_builder.BuildReportSql(path);
    } catch (const std::exception &e) {
        core::showStandardError(e);
    }
}

// The current page values go into the builder before LoadDefinition, so it starts from them;
// afterwards the loaded choices are pushed back into every control, list and the filter grid.
void TKovrelMain::LoadFromSQL()
{
    const QString path = platform::dialogs().openFile(definitionRequest());
    if (path.isEmpty()) {
        platform::dialogs().message(
                QStringLiteral("Nolasīšana nenotiks !!!"), {}, platform::DialogIcon::Information);
        return;
    }
    m_builder.settings().lastDefinitionFile = path;
    controlsToChoices();
    m_builder.LoadDefinition(readDefinitionFile(path));
    choicesToControls();
    refreshLists();
    refreshFilterGrid();
}

// BuildReportSql returns empty text when there is nothing to run, and the window then stops
// without a message. The browse window is fetched once through SQLBrow and kept.
void TKovrelMain::MakeAtskaite()
{
    hideFilterEditors();
    controlsToChoices();
    BuiltReport built;
    try {
        if (m_builder.BuildReportSql(TempDefinition, &built).isEmpty())
            return;
    } catch (const std::exception &e) {
        core::showStandardError(e);
        return;
    }
    if (!m_browse)
        m_browse = SQLBrow();
    m_browse->BrowseTransaction = &m_dati->KovrelTRN;
    m_browse->BrowseSql = built.run;
    // BrowseColumns points into this builder's column list so the browse window can store widths
    // in it; it is reset after exec so the shared window keeps no pointer into this window's data.
    m_browse->BrowseColumns = &m_builder.choices().columns;
    m_browse->BrowseDecimals = printedDecimals(m_builder.choices().decimals);
    m_browse->exec();
    m_browse->BrowseColumns = nullptr;
    if (m_browse->Cancelled)
        return;
    output(built);
}

// Chooses the output from settings().output, using NameDBF's current text as the file name for
// both exports. XLSX goes to the main form's ReportOutputFolder when that object exists, else to
// the current directory; CSV shows its message only when ExportCsv returns true; any other value
// fills TKovrelPrn from the choices, prepares a document on the same transaction and previews it.
void TKovrelMain::output(const BuiltReport &built)
{
    const core::BoundSql &statement = built.run;
    const ReportChoices &c = m_builder.choices();
    switch (m_builder.settings().output) {
    case 1:
        try {
            const QString folder = core::MainFormDati ? core::MainFormDati->ReportOutputFolder
                                                      : QDir::currentPath();
            ExportXlsx(m_dati->KovrelTRN, NameDBF->text(), folder, statement);
            platform::dialogs().message(QStringLiteral("Dati noeksportēti XLSX formātā !!!"));
        } catch (const std::exception &e) {
            core::showStandardError(e);
        }
        break;
    case 2:
        try {
            if (ExportCsv(m_dati->KovrelTRN, NameDBF->text(), statement, c.columns))
                platform::dialogs().message(QStringLiteral("Dati noeksportēti CSV formātā !!!"));
        } catch (const std::exception &e) {
            core::showStandardError(e);
        }
        break;
    default: {
        TKovrelPrn prn;
        prn.Virsraksts1 = c.head1;
        prn.Virsraksts2 = c.head2;
        prn.Virsraksts3 = c.head3;
        prn.Paraksts1 = c.foot;
        prn.Filtrs1 = selectionCaption(built.filterText);
        prn.ReportSql = statement;
        prn.ColumnList = c.columns;
        prn.SumList = c.sum;
        prn.GroupList = c.group;
        prn.Subtotals = c.subtotals;
        // The same conversion MakeAtskaite gives the browse window, so browse and print use the
        // same decimals.
        prn.Decimals = printedDecimals(c.decimals);
        const report::Document doc = prn.prepare(m_dati->KovrelTRN);
        if (showPreview)
            showPreview(doc, this);
        break;
    }
    }
}

} // namespace reports
