/*
 * Shows the client payments window. The first page lists payments chosen by the filter dialog,
 * with an entry panel above the list and the current payment's allocations below it. The second
 * page lists the current client's open invoices with totals and a multi-row selection. m_mode
 * (Browse, New, Edit) decides which buttons and boxes work; every check and write goes through the
 * PaymentRules member m_rules. After each command, RefreshPaymentList reloads the look-ups and
 * reopens the list, then returns to the saved or current row and refills the controls. The payment
 * and open-invoice sort orders are kept in the registry between sessions.
 */
#include "payments/received/apmaksedit.h"

#include "core/procs/lookups.h"
#include "core/procs/numberrules.h"
#include "core/procs/rounding.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/gridlayout.h"
#include "core/ui/journalgrid.h"
#include "core/ui/listwindow.h"
#include "core/ui/lookuplist.h"
#include "core/ui/recordeditor.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "payments/received/apmaksdati.h"
#include "payments/received/apmaksfiltrs.h"
#include "payments/received/paymentstore.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

To_apmaksEdit *o_apmaksEdit = nullptr;

namespace {

// Registry key under which the destructor stores the two sort orders and readSettings reads them
// back.
const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_apmaks");
// The bank import window, reached through the registry.
const QString kImportWindow = core::windows::ImportsNoBankam;
// Asked on a new payment's save and on remainder distribution whenever rows are selected on the
// open-invoices page.
const QString kOnlySelected = QStringLiteral("Vai apmaksāt TIKAI atlasītās pavadzīmes ?");

// Payments with a remainder above 0.01 are written in red.
class RemainderRowDelegate : public core::MarkedRowDelegate
{
public:
    // The base delegate gets no marking function of its own; the red test is applied on top in
    // initStyleOption.
    RemainderRowDelegate(std::function<bool(int)> red, QList<int> rightAligned, QObject *parent)
        : MarkedRowDelegate(nullptr, std::move(rightAligned), parent)
        , m_red(std::move(red))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        MarkedRowDelegate::initStyleOption(option, index);
        // Selected red rows get a light red highlighted text, so they stay marked while selected.
        if (m_red(index.row())) {
            option->palette.setColor(QPalette::Text, Qt::red);
            option->palette.setColor(QPalette::HighlightedText, QColor(255, 180, 180));
        }
    }

private:
    std::function<bool(int)> m_red;
};

// A typed amount in cents: "," or "." as the decimal point, empty as 0 (typedAmountRefusal()
// refuses a text that is no amount or holds a part of a cent).
double amountOf(const QLineEdit *edit)
{
    return core::typedPayment(edit->text());
}

QString money(double v)
{
    return core::formatDecimal(v, 2);
}

QString total(double v)
{
    // Padded on the left to ten characters so the totals line up, for example 12.5 as "
    // 12.50".
    return core::formatDecimal(v, 2).rightJustified(10);
}

QTableView *makeGrid(const QString &name, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are one line of the grid's font plus 4 pixels high.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->hide();
    return grid;
}

void installDateColumn(fb::DataSetModel *model, const QString &field)
{
    fb::DataSet *data = model->dataSet();
    // Like the money columns, the index is looked up on each call. A null date shows empty, any
    // other as dd.MM.yyyy with the time dropped.
    model->setCalculated(field, [data, field](int row) {
        const int f = data->fieldIndex(field);
        const QVariant v = f < 0 ? QVariant() : data->value(row, f);
        return v.isNull() ? QString()
                          : v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    });
}

} // namespace

// The position in this list is the grid column. sortBy maps a clicked header back to its field
// with value(), and indexOf places the sort arrow. The right-aligned columns 3 to 6 are KOPA
// through ISN.
QStringList To_apmaksEdit::paymentColumns()
{
    return {QStringLiteral("DATUMS"),
            QStringLiteral("NUMURS"),
            QStringLiteral("KLIENTS"),
            QStringLiteral("KOPA"),
            QStringLiteral("PARPALIKUMS"),
            QStringLiteral("SUMMA"),
            QStringLiteral("ISN")};
}

// Position here is the open-invoices grid column, used the same way by sortOpenInvoicesBy.
QStringList To_apmaksEdit::openInvoiceColumns()
{
    return {QStringLiteral("NUMURS"),
            QStringLiteral("DATUMS"),
            QStringLiteral("KOPSUMMA"),
            QStringLiteral("APMAKS_SUM"),
            QStringLiteral("ParadSum"),
            QStringLiteral("APMAKS_LIDZ")};
}

To_apmaksEdit::To_apmaksEdit(QWidget *owner)
    : To_apmaksEdit(core::sessionOf(), owner)
{}

To_apmaksEdit::To_apmaksEdit(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("o_apmaksEdit"), QStringLiteral("Klientu apmaksas"))
    , m_session(session)
    , m_dati(new To_apmaksDati(session, this))
    , m_filtrs(new To_apmaksFiltrs(session, this))
    , m_rules(session)
{
    // Levels 1, 2 and 3 of the Apmaksas right allow editing, adding and deleting;
    // UpdatePaymentButtons reads these flags.
    m_mayEdit = core::HasRight(session, QString::fromLatin1(core::rights::Apmaksas), 1);
    m_mayAdd = core::HasRight(session, QString::fromLatin1(core::rights::Apmaksas), 2);
    m_mayDelete = core::HasRight(session, QString::fromLatin1(core::rights::Apmaksas), 3);
    // The window's filter dialog is published in the global o_apmaksFiltrs.
    o_apmaksFiltrs = m_filtrs;
    build();
    // The first listing comes before the saved orders are read: it is in the default order.
    core::guarded([this] { RefreshPaymentList(0, false); });
    // Orders read here serve every later listing.
    readSettings();
    // The layout guards are created only after the grids are built, filled once and the settings
    // read.
    m_layoutHd = std::make_unique<core::GridLayoutGuard>(m_grid);
    m_layoutDt = std::make_unique<core::GridLayoutGuard>(m_allocations);
    m_layoutOpen = std::make_unique<core::GridLayoutGuard>(m_open);
    m_tabs->setCurrentIndex(0);
    m_grid->setFocus();
    setKeepBelowMainStrip(true);
}

To_apmaksEdit::~To_apmaksEdit()
{
    // Orders are written only when the key opens; the true argument is passed so a missing key may
    // be created.
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeString(QStringLiteral("Kartiba"), m_order);
        reg.writeString(QStringLiteral("KartibaParadi"), m_openOrder);
    }
    // The dialog writes its settings now, while the session still stands.
    delete m_filtrs;
}

void To_apmaksEdit::readSettings()
{
    // Without the key both orders stay empty and the default order is used.
    platform::Registry reg;
    if (!reg.openKey(kKey, false))
        return;
    // Only orders this window makes are taken back: the text becomes part of a select.
    m_order = payments::paymentSortOrders()
                      .fromStored(reg.readString(QStringLiteral("Kartiba")).value_or(QString()))
                      .text();
    m_openOrder
            = payments::openInvoicesSortOrders()
                      .fromStored(
                              reg.readString(QStringLiteral("KartibaParadi")).value_or(QString()))
                      .text();
}

void To_apmaksEdit::build()
{
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    m_tabs->addTab(buildPaymentsPage(), QStringLiteral("Izdarī&tās apmaksas"));
    m_tabs->addTab(buildOpenInvoicesPage(), QStringLiteral("&Neapmaksātie rēķini"));
    layout->addWidget(m_tabs);
    // Page 1 lists the open invoices of the current client and retitles the window. Back on page 0
    // the plain caption returns, and focus goes to the date box while a payment is being entered.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) {
            core::guarded([this] { showOpenInvoices(); });
        } else {
            if (!m_caption.isEmpty())
                setWindowTitle(m_caption);
            if (m_mode != Mode::Browse)
                m_date->setFocus();
        }
    });
    resize(900, 640);
}

QWidget *To_apmaksEdit::buildPaymentsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ApmaksasLpp"));
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(buildPaymentButtons(page));
    layout->addLayout(buildPaymentPanel(page));
    layout->addWidget(buildPaymentsGrid(page), 3);
    layout->addWidget(new QLabel(QStringLiteral("Sadalītā apmaksa :"), page));
    layout->addWidget(buildAllocationsGrid(page), 1);
    // The import command is reached through the payments page's context menu.
    addImportAction(page);
    connectPaymentControls();
    return page;
}

QHBoxLayout *To_apmaksEdit::buildPaymentButtons(QWidget *page)
{
    auto *bar = new QHBoxLayout;
    // Each tool button is built the same way and added to the bar in call order, so the calls
    // below fix the bar's left-to-right order.
    auto button = [&](const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    m_new = button("BtNew", QStringLiteral("&Jauns"), QStyle::SP_FileIcon);
    m_edit = button("BtEdit", QStringLiteral("&Labot"), QStyle::SP_FileDialogDetailedView);
    m_delete = button("BtDelete", QStringLiteral("&Dzēst"), QStyle::SP_TrashIcon);
    m_save = button("BtSave", QStringLiteral("&Saglabāt"), QStyle::SP_DialogSaveButton);
    m_parpalikums
            = button("BtParpalikums", QStringLiteral("Pārpalikuma izlie&t."), QStyle::SP_ArrowDown);
    m_filter = button("BtFiltrs", QStringLiteral("&Atlasīt"), QStyle::SP_FileDialogContentsView);
    m_close = button("BtClose", QStringLiteral("A&izvērt"), QStyle::SP_DialogCloseButton);
    bar->addStretch();
    return bar;
}

QGridLayout *To_apmaksEdit::buildPaymentPanel(QWidget *page)
{
    auto *panel = new QGridLayout;
    m_date = core::dateEdit(QStringLiteral("dtDatums"), page);
    // The date box accepts any date between these two ends.
    m_date->setDateRange(QDate(1800, 1, 1), QDate(3000, 12, 31));
    m_date->setDate(QDate::currentDate());
    panel->addWidget(new QLabel(QStringLiteral("Apmaksas dat."), page), 0, 0);
    panel->addWidget(m_date, 0, 1);
    // The label goes in the given column and its box in the next one.
    auto edit = [&](const char *name, const QString &label, int row, int col) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        panel->addWidget(new QLabel(label, page), row, col);
        panel->addWidget(e, row, col + 1);
        return e;
    };
    m_number = edit("NUMURS", QStringLiteral("Apmaksas Nr."), 1, 0);
    m_number->setMaxLength(20);
    m_amount = edit("SUMMA", QStringLiteral("Summa"), 0, 2);
    m_amount->setAlignment(Qt::AlignRight);
    m_remainder = edit("PARPALIKUMS", QStringLiteral("Pārpalikums"), 1, 2);
    m_remainder->setAlignment(Qt::AlignRight);
    m_clientButton = new QToolButton(page);
    m_clientButton->setObjectName(QStringLiteral("btKlients"));
    m_clientButton->setText(QStringLiteral("Klients"));
    m_client = new QComboBox(page);
    m_client->setObjectName(QStringLiteral("ISKLIENTS"));
    m_client->setMaxVisibleItems(40);
    m_client->setMinimumWidth(260);
    panel->addWidget(m_clientButton, 2, 0);
    panel->addWidget(m_client, 2, 1, 1, 3);
    // The payment-type group spans rows 0 and 1 of column 4, above the "Avanss" box.
    panel->addWidget(buildTypeGroup(page), 0, 4, 2, 1);
    m_advance = new QCheckBox(QStringLiteral("Avanss"), page);
    m_advance->setObjectName(QStringLiteral("chkAvanss"));
    panel->addWidget(m_advance, 2, 4);
    panel->setColumnStretch(5, 1);
    return panel;
}

QGroupBox *To_apmaksEdit::buildTypeGroup(QWidget *page)
{
    auto *typeGroup = new QGroupBox(QStringLiteral("Apmaksas veids"), page);
    auto *typeLayout = new QVBoxLayout(typeGroup);
    m_type = new QComboBox(typeGroup);
    m_type->setObjectName(QStringLiteral("ISAPMAKSVEIDS"));
    m_type->setMaxVisibleItems(30);
    m_type->setMinimumWidth(200);
    typeLayout->addWidget(m_type);
    return typeGroup;
}

QTableView *To_apmaksEdit::buildPaymentsGrid(QWidget *page)
{
    m_grid = makeGrid(QStringLiteral("grdO_APMAKS_HD"), page);
    // Several payments may be selected, and BtDeleteClick deletes every selected one.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_model = new fb::DataSetModel(&m_dati->O_APMAKS_HD, this);
    To_apmaksDati::installMoneyColumns(
            m_model,
            {QStringLiteral("KOPA"), QStringLiteral("PARPALIKUMS"), QStringLiteral("SUMMA")});
    installDateColumn(m_model, QStringLiteral("DATUMS"));
    m_model->setColumns(paymentColumns(),
                        {QStringLiteral("Datums"),
                         QStringLiteral("Dokumenta Nr."),
                         QStringLiteral("Klients"),
                         QStringLiteral("Kop.apm.summa"),
                         QStringLiteral("Pārpalik."),
                         QStringLiteral("Sadalītā summa"),
                         QStringLiteral("Iekšējas Nr.")});
    m_grid->setModel(m_model);
    core::setJournalColumnWidths(m_grid, {80, 120, 260, 110, 90, 110, 90});
    // A header click is mapped to its field; a column outside paymentColumns gives an empty field
    // name.
    core::installJournalGrid(m_grid, {3, 4, 5, 6}, nullptr, [this](int column) {
        sortBy(paymentColumns().value(column));
    });
    m_grid->setItemDelegate(new RemainderRowDelegate(
            [this](int row) {
                const fb::DataSet &d = m_dati->O_APMAKS_HD;
                const int f = d.fieldIndex(QStringLiteral("PARPALIKUMS"));
                return f >= 0 && row < d.recordCount()
                       && payments::isRedRemainder(d.value(row, f).toDouble());
            },
            {3, 4, 5, 6},
            m_grid));
    // The grid's current row drives the data set's row through currentRowChanged. syncCurrent
    // blocks this signal when the data set moves the grid.
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &index) {
                if (index.isValid())
                    currentRowChanged(index.row());
            });
    m_grid->installEventFilter(this);
    return m_grid;
}

QTableView *To_apmaksEdit::buildAllocationsGrid(QWidget *page)
{
    m_allocations = makeGrid(QStringLiteral("grdO_APMAKS_DT"), page);
    m_allocationsModel = new fb::DataSetModel(&m_dati->O_APMAKS_DT, this);
    To_apmaksDati::installMoneyColumns(m_allocationsModel, {QStringLiteral("SUMMA")});
    installDateColumn(m_allocationsModel, QStringLiteral("DATUMS"));
    m_allocationsModel->setColumns({QStringLiteral("DATUMS"),
                                    QStringLiteral("NUMURS"),
                                    QStringLiteral("SUMMA"),
                                    QStringLiteral("ISPAVOUTHD")},
                                   {QStringLiteral("Rēķina datums"),
                                    QStringLiteral("Rēķina Nr."),
                                    QStringLiteral("Summa"),
                                    QStringLiteral("Rēķina iekš.Nr.")});
    m_allocations->setModel(m_allocationsModel);
    // The Summa and invoice-number columns (2 and 3) of the allocations are right-aligned.
    m_allocations->setItemDelegate(new core::MarkedRowDelegate(nullptr, {2, 3}, m_allocations));
    m_allocations->setColumnWidth(1, 140);
    return m_allocations;
}

void To_apmaksEdit::addImportAction(QWidget *page)
{
    m_import = new QAction(QStringLiteral("Apmaksu imports no banku datiem"), page);
    m_import->setObjectName(QStringLiteral("ApmaksuImports"));
    // Its save writes payments: only for a user who may add them.
    m_import->setEnabled(core::HasRight(m_session, QString::fromLatin1(core::rights::Apmaksas), 2));
    page->addAction(m_import);
    page->setContextMenuPolicy(Qt::ActionsContextMenu);
    core::connectGuarded(m_import, &QAction::triggered, this, [this] {
        // The payment list is reopened only when show returns true.
        if (!core::windowRegistry().show(kImportWindow, this))
            return;
        RefreshPaymentList(0, false);
    });
}

void To_apmaksEdit::connectPaymentControls()
{
    core::connectGuarded(m_new, &QToolButton::clicked, this, [this] { BtNewClick(); });
    core::connectGuarded(m_edit, &QToolButton::clicked, this, [this] { BtEditClick(); });
    core::connectGuarded(m_save, &QToolButton::clicked, this, [this] { BtSaveClick(); });
    core::connectGuarded(m_delete, &QToolButton::clicked, this, [this] { BtDeleteClick(); });
    core::connectGuarded(
            m_parpalikums, &QToolButton::clicked, this, [this] { BtParpalikumsClick(); });
    core::connectGuarded(m_filter, &QToolButton::clicked, this, [this] { BtFiltrsClick(); });
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    core::connectGuarded(m_clientButton, &QToolButton::clicked, this, [this] { btKlientsClick(); });
    // A client picked while entering makes the loaded open invoices belong to another client.
    // Closing them makes selectedOpenInvoices return nothing until page 1 reloads them.
    connect(m_client, &QComboBox::activated, this, [this] {
        if (m_mode != Mode::Browse)
            m_dati->qParads.close();
    });
    connect(m_type, &QComboBox::activated, this, [this] {
        // The type picked by hand is remembered as the preset for the next new payment.
        m_lastType = core::selectedKey(m_type);
    });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { m_number->setFocus(); });
    // Typing in the amount drops the amount taken from the selection, so typed() reads the box
    // again.
    connect(m_amount, &QLineEdit::textEdited, this, [this] { m_amountFromSelection.reset(); });
}

QWidget *To_apmaksEdit::buildOpenInvoicesPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Paradi"));
    auto *layout = new QVBoxLayout(page);
    m_open = makeGrid(QStringLiteral("grdParadi"), page);
    // Multi selection: each click toggles a row, and SumSelectedInvoices totals all toggled rows.
    m_open->setSelectionMode(QAbstractItemView::MultiSelection);
    m_openModel = new fb::DataSetModel(&m_dati->qParads, this);
    m_dati->installOpenInvoiceColumns(m_openModel);
    installDateColumn(m_openModel, QStringLiteral("DATUMS"));
    installDateColumn(m_openModel, QStringLiteral("APMAKS_LIDZ"));
    m_openModel->setColumns(openInvoiceColumns(),
                            {QStringLiteral("Rēķina Nr."),
                             QStringLiteral("Rēķina datums"),
                             QStringLiteral("Rēķina summa"),
                             QStringLiteral("Apm.summa"),
                             QStringLiteral("Parāda summa"),
                             QStringLiteral("Apmaksāt līdz")});
    m_open->setModel(m_openModel);
    m_open->setColumnWidth(0, 140);
    core::installJournalGrid(m_open, {2, 3, 4}, nullptr, [this](int column) {
        core::guarded([this, column] { sortOpenInvoicesBy(openInvoiceColumns().value(column)); });
    });
    // Both a click and any selection change refresh the selected sum.
    connect(m_open, &QTableView::clicked, this, [this] { SumSelectedInvoices(); });
    connect(m_open->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        SumSelectedInvoices();
    });
    layout->addWidget(m_open, 1);

    auto *totals = new QGridLayout;
    auto value = [&](const char *name, const QString &caption, int row, int col) {
        auto *l = new QLabel(page);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        totals->addWidget(new QLabel(caption, page), row, col);
        totals->addWidget(l, row, col + 1);
        return l;
    };
    m_invoiceTotal = value("PAVADZSUM", QStringLiteral("Rēķinu summa :"), 0, 0);
    m_paidTotal = value("APMAKSATS", QStringLiteral("Apmaksāts :"), 1, 0);
    m_balance = value("ATLIKUMS", QStringLiteral("Atlikums :"), 2, 0);
    m_selectedSum = value("shAtlasSumma", QStringLiteral("Atlasītā summa"), 0, 2);
    totals->setColumnStretch(4, 1);
    layout->addLayout(totals);
    return page;
}

bool To_apmaksEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Focus arriving in the payments grid by mouse, Tab or Backtab abandons any entry in progress;
    // other focus reasons leave it alone.
    if (watched == m_grid && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only the user's own move into the list drops an entry, not a return from a tab page.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason)
            cancelEntry();
    }
    return ToolWindow::eventFilter(watched, event);
}

void To_apmaksEdit::showEvent(QShowEvent *e)
{
    ToolWindow::showEvent(e);
    // Buttons are recomputed whenever the window is shown.
    UpdatePaymentButtons();
}

void To_apmaksEdit::activated()
{
    // The first activation captures the plain title, which the page 1 title is built on.
    if (m_caption.isEmpty())
        m_caption = windowTitle();
    // New payments start from today until a saved or refused-but-dated new payment sets m_newDate.
    if (!m_newDate.isValid())
        m_newDate = QDate::currentDate();
}

int To_apmaksEdit::currentIsn() const
{
    const fb::DataSet &d = m_dati->O_APMAKS_HD;
    // 0 stands for no current payment: a closed or empty list, no row, or a row being inserted.
    if (!d.isOpen() || d.isEmpty() || d.recNo() < 0 || d.state() == fb::DataSet::State::Insert)
        return 0;
    return d.field(QStringLiteral("ISN")).asInt();
}

void To_apmaksEdit::UpdatePaymentButtons()
{
    const bool entering = m_mode != Mode::Browse;
    m_new->setEnabled(!entering && m_mayAdd);
    m_edit->setEnabled(!entering && m_mayEdit);
    m_delete->setEnabled(!entering && m_mayDelete);
    m_save->setEnabled(entering);
    // The remainder button goes off while entering or without the edit right. Otherwise it is
    // switched on for a saved payment whose remainder is not zero.
    if (entering || !m_mayEdit) {
        m_parpalikums->setEnabled(false);
    } else {
        const fb::DataSet &d = m_dati->O_APMAKS_HD;
        if (currentIsn() != 0 && d.field(QStringLiteral("PARPALIKUMS")).asDouble() != 0)
            m_parpalikums->setEnabled(true);
    }
    // The type box works only while entering. Amount and remainder are locked only in Edit mode.
    m_type->setEnabled(entering);
    m_amount->setEnabled(m_mode != Mode::Edit);
    m_remainder->setEnabled(m_mode != Mode::Edit);
}

void To_apmaksEdit::ReloadPaymentClientLookup()
{
    // The selected client key is kept across the reload and selected again afterwards.
    const int key = core::selectedKey(m_client);
    m_dati->ReloadClientLookup();
    core::fillLookup(m_client, m_dati->N_KLIENTS);
    core::selectKey(m_client, key);
}

void To_apmaksEdit::ReloadPaymentTypeLookup()
{
    const int key = core::selectedKey(m_type);
    m_dati->ReloadTypeLookup();
    core::fillLookup(m_type, m_dati->N_APMVEIDS);
    core::selectKey(m_type, key);
}

void To_apmaksEdit::RefreshPaymentList(int isn, bool move)
{
    platform::BusyCursor busy;
    ReloadPaymentClientLookup();
    ReloadPaymentTypeLookup();
    // isn 0 means stay on the payment that is current now.
    if (isn == 0)
        isn = currentIsn();
    fb::DataSet &d = m_dati->O_APMAKS_HD;
    // A pending edit or insert is dropped, and the mode returns to Browse, before the list is
    // closed and reopened.
    if (d.state() == fb::DataSet::State::Edit || d.state() == fb::DataSet::State::Insert)
        d.cancel();
    m_mode = Mode::Browse;
    UpdatePaymentButtons();
    d.close();
    // The select and its bound values come from the filter dialog and m_order; every value is set
    // as a parameter before the SQL.
    const core::BoundSql query = payments::paymentListQuery(m_filtrs->filter(), m_order);
    try {
        for (auto it = query.values.cbegin(); it != query.values.cend(); ++it)
            d.setParam(it.key(), it.value());
        d.setSelectSql(query.sql);
        d.open();
    } catch (const std::exception &e) {
        // A bad filter or order leaves both payments and allocations closed and the controls
        // empty, after the message.
        d.close();
        m_dati->O_APMAKS_DT.close();
        platform::dialogs().message(
                QStringLiteral("Kaut kas nav kārtībā ar atlasi vai sakārtošanu !!!\n\n")
                + platform::errorMessage(e));
        fillControls();
        UpdatePaymentButtons();
        return;
    }
    bool found = false;
    if (isn > 0) {
        try {
            // A failing locate falls back to the first row, with found left false.
            found = d.locate(QStringLiteral("ISN"), isn);
        } catch (const std::exception &) {
            d.first();
        }
    }
    m_dati->openAllocations();
    syncCurrent();
    fillControls();
    UpdatePaymentButtons();
    // The filter is moved only on request, and only for a payment that is not in the list just
    // opened. An example is a new payment dated outside the filter's range: the filter jumps to
    // that day and the list is reopened once with move false, so the move cannot repeat.
    if (isn <= 0 || found || !move)
        return;
    const std::optional<QDate> day = core::recordDate(m_session, core::DatedRecord::Payment, isn);
    // Without a date for that payment the list stays as it is, without a message.
    if (!day)
        return;
    platform::dialogs().message(
            QStringLiteral("Esošais filtrs tiek pārlikts uz apmaksas datumu !!!"));
    m_filtrs->moveToDay(*day);
    RefreshPaymentList(isn, false);
}

void To_apmaksEdit::syncCurrent()
{
    const int row = m_dati->O_APMAKS_HD.recNo();
    if (row >= 0 && row < m_model->rowCount()) {
        // Signals are blocked so that selecting the grid row does not call currentRowChanged and
        // move the data set again.
        const QSignalBlocker block(m_grid->selectionModel());
        core::selectGridRow(m_grid, row);
    }
}

void To_apmaksEdit::currentRowChanged(int row)
{
    fb::DataSet &d = m_dati->O_APMAKS_HD;
    // Ignored while entering, when the row is already current or lies past the last record.
    if (m_mode != Mode::Browse || row == d.recNo() || row >= d.recordCount())
        return;
    d.moveTo(row);
    core::guarded([this] { m_dati->openAllocations(); });
    fillControls();
    UpdatePaymentButtons();
}

void To_apmaksEdit::fillControls()
{
    const fb::DataSet &d = m_dati->O_APMAKS_HD;
    const bool has = currentIsn() != 0;
    // Without a current payment every field reads as an empty FieldValue, so every box is cleared.
    auto f = [&](const char *name) {
        return has ? d.field(QString::fromLatin1(name)) : fb::FieldValue();
    };
    // m_filling is true only while the boxes are set from the row.
    m_filling = true;
    m_number->setText(f("NUMURS").asString());
    m_amount->setText(has ? money(f("SUMMA").asDouble()) : QString());
    m_remainder->setText(has ? money(f("PARPALIKUMS").asDouble()) : QString());
    core::selectKey(m_client, f("ISKLIENTS").asInt());
    core::selectKey(m_type, f("ISAPMAKSVEIDS").asInt());
    // A refill discards any amount taken from the open-invoices selection.
    m_amountFromSelection.reset();
    m_filling = false;
}

void To_apmaksEdit::sortBy(const QString &field)
{
    // click gives the order for that field, or none when the field cannot be sorted; the arrow
    // shows whether the order is descending.
    const std::optional<core::SortOrder> sort = payments::paymentSortOrders().click(field);
    if (!sort)
        return;
    m_order = sort->order.text();
    core::showSortArrow(m_grid, paymentColumns().indexOf(field), sort->descending);
    core::guarded([this] { RefreshPaymentList(0, false); });
}

void To_apmaksEdit::sortOpenInvoicesBy(const QString &field)
{
    const std::optional<core::SortOrder> sort = payments::openInvoicesSortOrders().click(field);
    if (!sort)
        return;
    m_openOrder = sort->order.text();
    // The arrow is always drawn ascending, and only the open invoices are reloaded in the new
    // order.
    core::showSortArrow(m_open, openInvoiceColumns().indexOf(field), false);
    m_dati->LoadOpenInvoices(currentClient(), m_openOrder);
}

int To_apmaksEdit::currentClient() const
{
    // While entering, the client is the one in the box; in Browse it is the current payment's
    // client, or 0 without one.
    if (m_mode != Mode::Browse)
        return core::selectedKey(m_client);
    return currentIsn() == 0 ? 0 : m_dati->O_APMAKS_HD.field(QStringLiteral("ISKLIENTS")).asInt();
}

void To_apmaksEdit::showOpenInvoices()
{
    QString date, number, client;
    if (m_mode != Mode::Browse) {
        date = m_date->date().toString(QStringLiteral("dd.MM.yyyy"));
        number = m_number->text();
        client = m_client->currentText();
    } else if (currentIsn() != 0) {
        const fb::DataSet &d = m_dati->O_APMAKS_HD;
        date = d.field(QStringLiteral("DATUMS")).asDate().toString(QStringLiteral("dd.MM.yyyy"));
        number = d.field(QStringLiteral("NUMURS")).asString();
        client = d.field(QStringLiteral("KLIENTS")).asString();
    }
    if (m_caption.isEmpty())
        m_caption = windowTitle();
    setWindowTitle(m_caption + QStringLiteral(" \\ ") + date + QLatin1Char('-') + number
                   + QLatin1Char('-') + client);
    m_open->setFocus();
    ShowOpenInvoiceTotals(currentClient());
    SumSelectedInvoices();
}

void To_apmaksEdit::ShowOpenInvoiceTotals(int client)
{
    m_dati->LoadOpenInvoices(client, m_openOrder);
    const fb::DataSet &q = m_dati->qParads;
    const int totalField = q.fieldIndex(QStringLiteral("KOPSUMMA"));
    const int paidField = q.fieldIndex(QStringLiteral("APMAKS_SUM"));
    double invoices = 0, paid = 0;
    for (int row = 0; row < q.recordCount(); ++row) {
        // Rows with no debt left are skipped, so the totals cover only invoices still open, and
        // the balance is their total minus what was paid.
        if (m_dati->ParadSum(row) == 0)
            continue;
        invoices += q.value(row, totalField).toDouble();
        paid += q.value(row, paidField).toDouble();
    }
    m_invoiceTotal->setText(total(invoices));
    m_paidTotal->setText(total(paid));
    m_balance->setText(total(invoices - paid));
}

QList<payments::OpenInvoice> To_apmaksEdit::selectedOpenInvoices() const
{
    QList<payments::OpenInvoice> out;
    const fb::DataSet &q = m_dati->qParads;
    if (!q.isOpen())
        return out;
    QList<int> rows;
    // Selected rows are sorted by position, so the list follows the grid order rather than the
    // order of the clicks.
    for (const QModelIndex &index : m_open->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    const int isn = q.fieldIndex(QStringLiteral("ISN"));
    const int client = q.fieldIndex(QStringLiteral("ISKLIENTS"));
    for (int row : std::as_const(rows))
        out.push_back({q.value(row, isn).toInt(), q.value(row, client).toInt()});
    return out;
}

void To_apmaksEdit::SumSelectedInvoices()
{
    double sum = 0;
    if (m_dati->qParads.isOpen()) {
        for (const QModelIndex &index : m_open->selectionModel()->selectedRows())
            sum += m_dati->ParadSum(index.row());
    }
    // The displayed sum is rounded half away from zero to cents.
    m_selectedSum->setText(total(core::RoundHalfAway(2, sum)));
    // Only in New mode with at least one selected row, the amount takes the unrounded sum.
    // m_amountFromSelection keeps that value so typed() uses it exactly instead of re-reading the
    // text.
    if (m_mode == Mode::New && !m_open->selectionModel()->selectedRows().isEmpty()) {
        m_amount->setText(money(sum));
        m_amountFromSelection = sum;
    }
}

void To_apmaksEdit::BtFiltrsClick()
{
    // The list is reopened however the dialog closes.
    m_filtrs->exec();
    RefreshPaymentList(0, false);
}

void To_apmaksEdit::BtNewClick()
{
    // A second "Jauns" while entering is ignored.
    if (m_mode != Mode::Browse)
        return;
    m_advance->setChecked(false);
    m_mode = Mode::New;
    m_filling = true;
    m_number->clear();
    m_amount->clear();
    m_remainder->setText(money(0));
    // No client is selected, so one must be picked before saving.
    m_client->setCurrentIndex(-1);
    // The type last picked here, else the first.
    const int type = m_type->findData(m_lastType);
    m_type->setCurrentIndex(type >= 0 ? type : (m_type->count() > 0 ? 0 : -1));
    m_amountFromSelection.reset();
    m_filling = false;
    // The open invoices are closed, so no earlier selection counts for the new payment.
    m_dati->qParads.close();
    UpdatePaymentButtons();
    m_date->setDate(m_newDate.isValid() ? m_newDate : QDate::currentDate());
    m_date->setFocus();
}

void To_apmaksEdit::BtEditClick()
{
    if (m_mode != Mode::Browse || currentIsn() == 0)
        return;
    m_advance->setChecked(false);
    fb::DataSet &d = m_dati->O_APMAKS_HD;
    // The data set enters Edit before the mode changes. m_old keeps the date, number and type as
    // they were, for the rules' check and saveEditedPayment.
    d.edit();
    m_mode = Mode::Edit;
    m_old = {d.field(QStringLiteral("DATUMS")).asDate(),
             d.field(QStringLiteral("NUMURS")).asString(),
             d.field(QStringLiteral("ISAPMAKSVEIDS")).asInt()};
    // The picker shows the payment's own date, so that a save keeps it unless changed.
    m_date->setDate(m_old.date);
    UpdatePaymentButtons();
    m_allocations->setFocus();
}

void To_apmaksEdit::cancelEntry()
{
    if (m_mode == Mode::Browse)
        return;
    fb::DataSet &d = m_dati->O_APMAKS_HD;
    // Only the Edit state is cancelled; New mode works in the boxes without an insert on the data
    // set.
    if (d.state() == fb::DataSet::State::Edit)
        d.cancel();
    m_mode = Mode::Browse;
    fillControls();
    UpdatePaymentButtons();
}

void To_apmaksEdit::btKlientsClick()
{
    if (m_mode == Mode::Browse)
        return;
    // The client list opens on the client in the box. A returned key missing from the box, such as
    // a client just added, reloads the look-up first.
    const int chosen
            = core::pickIsn(core::windows::n_klientsSaraksts, this, core::selectedKey(m_client));
    if (m_client->findData(chosen) < 0)
        ReloadPaymentClientLookup();
    core::selectKey(m_client, chosen);
    // The open invoices loaded before belonged to the previous client, so they are closed.
    m_dati->qParads.close();
}

payments::PaymentInput To_apmaksEdit::typed() const
{
    payments::PaymentInput p;
    p.date = m_date->date();
    p.number = m_number->text();
    p.client = core::selectedKey(m_client);
    p.type = core::selectedKey(m_type);
    // The selection's sum, when set, is used unrounded; otherwise the typed text is parsed.
    p.amount = m_amountFromSelection ? *m_amountFromSelection : amountOf(m_amount);
    p.remainder = amountOf(m_remainder);
    return p;
}

std::optional<core::Refusal> To_apmaksEdit::typedAmountRefusal() const
{
    // The amount is checked before the remainder, and the first refusal is returned.
    for (const QLineEdit *box : {m_amount, m_remainder}) {
        const QString caption
                = box == m_amount ? QStringLiteral("Summa") : QStringLiteral("Pārpalikums");
        if (auto refusal = core::checkTypedPayment(caption, box->text(), box->objectName()))
            return refusal;
    }
    return std::nullopt;
}

void To_apmaksEdit::BtSaveClick()
{
    m_date->setFocus();
    if (m_mode == Mode::Browse)
        return;
    const payments::PaymentInput p = typed();
    const bool isNew = m_mode == Mode::New;
    auto refusal = typedAmountRefusal();
    // The checks run in order: typed amounts, typed texts, then the rules. Each runs only if the
    // one before found nothing.
    if (!refusal)
        refusal = core::typedTextRefusal(this);
    if (!refusal)
        refusal = m_rules.check(p, isNew, isNew ? QDate() : m_old.date);
    // A new payment's date is remembered for the next one unless the date itself was refused.
    if (isNew && (!refusal || refusal->field != m_date->objectName()))
        m_newDate = p.date;
    if (refusal) {
        core::showRefusal(*refusal, this);
        return;
    }
    int key = 0;
    if (isNew) {
        using Way = payments::PaymentRules::Way;
        // The way follows the input. "Avanss" checked means an advance. Selected open invoices
        // with Yes means only those, and No means automatic. Cancel abandons the save.
        Way way = Way::Automatic;
        QList<payments::OpenInvoice> selected;
        if (m_advance->isChecked()) {
            way = Way::Advance;
        } else {
            selected = selectedOpenInvoices();
            if (!selected.isEmpty()) {
                switch (platform::dialogs().questionYesNoCancel(kOnlySelected)) {
                case platform::Answer::Yes:
                    way = Way::Selected;
                    break;
                case platform::Answer::No:
                    break;
                case platform::Answer::Cancel:
                    // Cancel rolls back what was not committed, switches to the key order and
                    // reopens the list with move allowed.
                    m_rules.rollBackUncommitted();
                    m_order = payments::paymentOrderByKey().text();
                    m_advance->setChecked(false);
                    RefreshPaymentList(0, true);
                    m_grid->setFocus();
                    return;
                }
            }
        }
        try {
            key = m_rules.saveNewPayment(p, way, selected, m_openOrder);
        } catch (const std::exception &e) {
            platform::dialogs().message(QStringLiteral("Apmaksu saglabāt neizdevās !!! ")
                                        + platform::errorMessage(e));
            // The whole transaction is rolled back and the error is thrown on after its message.
            m_rules.rollBackEntirely();
            throw;
        }
        m_lastType = p.type;
        // After a new payment the list switches to the key order before it is reopened.
        m_order = payments::paymentOrderByKey().text();
        // The automatic way has changed what the open-invoices list showed.
        if (way == Way::Automatic)
            m_dati->qParads.close();
    } else {
        fb::DataSet &d = m_dati->O_APMAKS_HD;
        const int isn = currentIsn();
        // The date is stored as a datetime at midnight.
        d.setValue(QStringLiteral("DATUMS"), QDateTime(p.date, QTime(0, 0)));
        d.setValue(QStringLiteral("NUMURS"), p.number);
        d.setValue(QStringLiteral("ISKLIENTS"), p.client);
        d.setValue(QStringLiteral("ISAPMAKSVEIDS"), p.type);
        try {
            m_rules.saveEditedPayment(isn, p, m_old, &d);
        } catch (const fb::StaleRowError &e) {
            showPaymentAfresh(e);
            return;
        }
        // The data set's own edit is dropped; the reopened list shows what was saved.
        d.cancel();
        key = isn;
    }
    m_advance->setChecked(false);
    // Reopened with move allowed, so a payment whose new date falls outside the filter is still
    // shown.
    RefreshPaymentList(key, true);
    UpdatePaymentButtons();
    m_grid->setFocus();
}

void To_apmaksEdit::showPaymentAfresh(const fb::StaleRowError &refused)
{
    fb::DataSet &d = m_dati->O_APMAKS_HD;
    const int isn = currentIsn();
    // refuseStale returns the typed values to keep. The list is reopened, and the edit restarts
    // only if the payment still exists and is still current.
    const QVariantMap typed = core::refuseStale(d, refused);
    RefreshPaymentList(isn, false);
    if (refused.deleted() || currentIsn() != isn)
        return;
    BtEditClick();
    // If BtEditClick did not enter Edit, the typed values are not put back.
    if (m_mode != Mode::Edit)
        return;
    // Only the fields present in the returned map are put back into their boxes; the others keep
    // the reloaded values.
    if (typed.contains(QStringLiteral("DATUMS")))
        m_date->setDate(typed.value(QStringLiteral("DATUMS")).toDate());
    if (typed.contains(QStringLiteral("NUMURS")))
        m_number->setText(typed.value(QStringLiteral("NUMURS")).toString());
    if (typed.contains(QStringLiteral("ISKLIENTS")))
        core::selectKey(m_client, typed.value(QStringLiteral("ISKLIENTS")).toInt());
    if (typed.contains(QStringLiteral("ISAPMAKSVEIDS")))
        core::selectKey(m_type, typed.value(QStringLiteral("ISAPMAKSVEIDS")).toInt());
}

void To_apmaksEdit::BtDeleteClick()
{
    if (currentIsn() == 0) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst ierakstu ?"))) {
        UpdatePaymentButtons();
        return;
    }
    QList<int> keys;
    const fb::DataSet &d = m_dati->O_APMAKS_HD;
    const int isnField = d.fieldIndex(QStringLiteral("ISN"));
    // The keys of every selected row are gathered before anything is deleted.
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        keys << d.value(index.row(), isnField).toInt();
    // Payments are deleted one by one. The first failure rolls back the whole transaction and
    // reopens the list. After a refusal's message the command stops; any other error is thrown on.
    for (int isn : std::as_const(keys)) {
        try {
            m_rules.deletePayment(isn);
        } catch (const std::exception &e) {
            const bool refused = platform::isRefusal(e);
            platform::dialogs().message(
                    refused ? platform::errorMessage(e)
                            : QStringLiteral("Ierakstu izdzēst neizdevās !!! \n ")
                                      + platform::errorMessage(e));
            m_rules.rollBackEntirely();
            RefreshPaymentList(0, false);
            if (!refused)
                throw;
            UpdatePaymentButtons();
            return;
        }
    }
    RefreshPaymentList(0, false);
    UpdatePaymentButtons();
}

void To_apmaksEdit::BtParpalikumsClick()
{
    const int isn = currentIsn();
    const fb::DataSet &d = m_dati->O_APMAKS_HD;
    // Without a current payment, or with a zero remainder, nothing is distributed.
    if (isn == 0 || d.field(QStringLiteral("PARPALIKUMS")).asDouble() == 0) {
        platform::dialogs().message(QStringLiteral("Nav ko sadalīt !!!"));
        m_grid->setFocus();
        return;
    }
    try {
        std::optional<QList<payments::OpenInvoice>> selected;
        const QList<payments::OpenInvoice> rows = selectedOpenInvoices();
        // With selected open invoices and Yes, only those get the remainder. Otherwise no list is
        // passed and the rules choose the invoices in m_openOrder.
        if (!rows.isEmpty() && platform::dialogs().question(kOnlySelected))
            selected = rows;
        m_rules.distributeRemainder(isn, selected, m_openOrder);
        // Without a restriction the open invoices may have changed, so they are closed and
        // reloaded when page 1 is shown.
        if (!selected)
            m_dati->qParads.close();
    } catch (const std::exception &e) {
        platform::dialogs().message(QStringLiteral("Apmaksu pārpalikumu saglabāt neizdevās !!! \n")
                                    + platform::errorMessage(e));
        // After a failure only what was not committed is rolled back, and the list is still
        // reopened below.
        m_rules.rollBackUncommitted();
    }
    m_advance->setChecked(false);
    RefreshPaymentList(isn, false);
    UpdatePaymentButtons();
    m_grid->setFocus();
}
