/*
 * Shows a journal of invoices on two tab pages: a filtered list of invoice headers with edit boxes
 * above it, and the lines of one chosen invoice with their totals. Both pages sit on the datasets
 * O_PAVOUT_HD and O_PAVOUT_DT, held by a To_pavoutDati object, and a To_pavoutFiltrs object
 * supplies the list's conditions. Editing is driven by dataset state: New or Edit puts a dataset
 * into insert or edit, the Update*Buttons methods then enable the boxes, and Save checks the
 * boxes, stores them, validates, saves through journal functions, then reloads and reselects.
 * Opening the lines page fixes m_linesInvoice, and every line command acts on that invoice.
 * m_filling mutes the grids' row handlers while a dataset is reloaded.
 */
#include "journal/invoices/pavoutedit.h"

#include "core/procs/lookups.h"
#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/fieldbinder.h"
#include "core/ui/gridlayout.h"
#include "core/ui/journalgrid.h"
#include "core/ui/listwindow.h"
#include "core/ui/lookuplist.h"
#include "core/ui/numberfield.h"
#include "core/ui/recordeditor.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "core/ui/windowids.h"
#include "journal/entries/journalrules.h"
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/pavoutdati.h"
#include "journal/invoices/pavoutfiltrs.h"
#include "platform/dialogs.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"
#include "reference/services/n_prece.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

To_pavoutEdit *o_pavoutEdit = nullptr;

namespace {

// Registry key for the sort orders, the number counter and the default series; readSettings reads
// it at construction and the destructor writes it back.
const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_pavout");
// A date picker at this date shows nothing: the empty date.
const QDate kEmptyDate(1899, 12, 30);

// Column names for the invoice grid, index-aligned with the widths in buildInvoiceGrid and with
// invoiceColumnFields. The sh* names are calculated text columns made there, so a header click on
// column 0 sorts by DATUMS, not by shDatums.
const QStringList kInvoiceColumns{QStringLiteral("shDatums"),
                                  QStringLiteral("KLIENTS"),
                                  QStringLiteral("NUMURS"),
                                  QStringLiteral("shKopsumma"),
                                  QStringLiteral("shApmSumma"),
                                  QStringLiteral("shApmLidz"),
                                  QStringLiteral("shApmDat"),
                                  QStringLiteral("ISN")};
// Column names for the line grid, index-aligned with lineColumnFields; shDaudzums and shARPVN come
// from installLineCalculatedColumns.
const QStringList kLineColumns{QStringLiteral("PRECE"),
                               QStringLiteral("shDaudzums"),
                               QStringLiteral("shARPVN"),
                               QStringLiteral("ISN")};

// Because the minimum is the empty date and its special text is a blank, a picker set to the
// minimum shows nothing; it starts there, so a fresh picker is blank.
QDateEdit *datePicker(const QString &name, QWidget *parent)
{
    auto *d = core::dateEdit(name, parent);
    d->setMinimumDate(kEmptyDate);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(kEmptyDate);
    return d;
}

QDate pickerDate(const QDateEdit *d)
{
    // The minimum keeps the picker from going below kEmptyDate, so in practice only the empty date
    // itself reads back as an invalid QDate.
    return d->date() <= kEmptyDate ? QDate() : d->date();
}

void setPickerDate(QDateEdit *d, const QDate &date)
{
    // A null field gives an invalid date, which becomes the empty date so that the box shows blank
    // rather than a stale value.
    d->setDate(date.isValid() ? date : kEmptyDate);
}

QVariant pickerValue(const QDateEdit *d)
{
    const QDate date = pickerDate(d);
    // Stored as a midnight QDateTime, or as a null variant when the box is blank, so clearing a
    // picker clears its field on save.
    return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant();
}

QString amountText(const fb::FieldValue &v)
{
    // Null fields show as an empty box; any other value is formatted by core::moneyText, and
    // boxNumber and BtSaveClick compare a box against this same text to see whether the user
    // changed it.
    return v.isNull() ? QString() : core::moneyText(v.asDouble());
}

// A typed amount: "," read as "."; empty is NULL; unreadable keeps `old`.
QVariant typedAmount(const QString &text, const QVariant &old)
{
    const QString t = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return {};
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? QVariant(v) : old;
}

// An empty amount or one the office can mean.
bool isAmount(const fb::FieldValue &value)
{
    // Null passes, so an unpaid invoice with no payment amount can be saved; any other value must
    // satisfy core::isMoneyAmount.
    return value.isNull() || core::isMoneyAmount(value.asDouble());
}

// The field's own value while its box shows the text made from it, else the amount typed: a
// price of 2.675 shown as "2.67" stays 2.675 unless the user types another.
QVariant keptOrTyped(const QString &text, const fb::FieldValue &value)
{
    // The typed fallback is worked out from the box text with the field's current value as the
    // keep-if-unreadable value, so an unreadable entry also leaves the field as it was.
    return core::keptOrTyped(text, value, core::moneyText, typedAmount(text, value.value()));
}

// What a number box stands for: the field's own value while the box shows the text made from
// it, 0 when empty, else the number typed; nothing for a text that is no number.
std::optional<double> boxNumber(const QLineEdit *box, const fb::FieldValue &value)
{
    // An untouched box gives the stored value exactly, even where the shown text is rounded,
    // because the box still holds the text that amountText made from that value.
    if (!value.isNull() && box->text() == amountText(value))
        return value.asDouble();
    // A cleared box counts as 0 for the checks here, while typedAmount later stores the same empty
    // text as NULL.
    if (box->text().trimmed().isEmpty())
        return 0.0;
    // Any other text goes to core::readTypedNumber, whose empty result marks a text that is no
    // number.
    return core::readTypedNumber(box->text());
}

QToolButton *toolButton(QWidget *page,
                        QHBoxLayout *bar,
                        const QString &name,
                        const QString &text,
                        QStyle::StandardPixmap icon)
{
    // Each tool button is parented to the page and appended to the bar in call order, so the order
    // of calls in the tool bar builders is the order on screen.
    auto *b = new QToolButton(page);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(page->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    // The buddy links the caption to its field, so focus goes to the field through the label.
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// A text field; maxLength 0 leaves Qt's own limit.
QLineEdit *lineEdit(const char *name, QWidget *parent, int maxLength = 0)
{
    // A maxLength of 0 or less skips setMaxLength; the header uses 40 for the number and 20 for
    // the series and the payment document.
    auto *e = core::named(new QLineEdit(parent), name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Both lists: whole rows picked, several at once, nothing typed into them.
void setUpGrid(QTableView *grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    // Rows are the font height plus 4 pixels, with the row-number column hidden.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
}

} // namespace

// Delegates to the main constructor with the session from core::sessionOf().
To_pavoutEdit::To_pavoutEdit(QWidget *owner)
    : To_pavoutEdit(core::sessionOf(), owner)
{}

To_pavoutEdit::To_pavoutEdit(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("o_pavoutEdit"), QStringLiteral("Rēķini"))
    , m_session(session)
{
    // The same Rekini right is asked three times with a different third argument: 1 gates Edit, 2
    // gates New and 3 gates Delete, on both the header and the line tool bars.
    m_mayEdit = core::HasRight(session, QString::fromLatin1(core::rights::Rekini), 1);
    m_mayAdd = core::HasRight(session, QString::fromLatin1(core::rights::Rekini), 2);
    m_mayDelete = core::HasRight(session, QString::fromLatin1(core::rights::Rekini), 3);
    m_mayPay = core::HasRight(session, QString::fromLatin1(core::rights::Apmaksas), 2);
    // Both helpers are parented to this window; the filter is also published through the global
    // o_pavoutFiltrs, which the destructor clears again.
    m_dati = new To_pavoutDati(session, this);
    m_filtrs = new To_pavoutFiltrs(session, this);
    o_pavoutFiltrs = m_filtrs;
    // build must run before the lines below, since it creates m_pay, m_service, m_paymentType and
    // the grids they touch.
    build();
    m_pay->setEnabled(m_mayPay);
    // The three lookups are loaded before the combos are filled from them; the client lookup is
    // loaded again on every RefreshInvoiceList.
    m_dati->ReloadInvoiceServiceLookup();
    m_dati->ReloadInvoiceClientLookup();
    m_dati->ReloadPaymentTypeLookup();
    core::fillLookup(m_service, m_dati->N_PRECE);
    core::fillLookup(m_paymentType, m_dati->N_APMVEIDS);
    // Settings are read before the first refresh so that the stored sort order is used by the
    // first query.
    readSettings();
    // The layout guards are made after the grids have their columns and widths, and the destructor
    // resets them before anything else is torn down.
    m_layout = std::make_unique<core::GridLayoutGuard>(m_grid);
    m_lineLayout = std::make_unique<core::GridLayoutGuard>(m_lineGrid);
    // 0 asks for no particular invoice, so the first row of the filtered list becomes current.
    RefreshInvoiceList(0, false);
    m_pages->setCurrentIndex(0);
    m_grid->setFocus();
    setKeepBelowMainStrip(true);
    // Only printInvoice gets a default here; payInvoice and clientBalance are not set in this
    // file, and their menu handlers do nothing while they are empty.
    printInvoice = [](To_pavoutEdit &window) {
        // Prints the current invoice with the service period taken from the filter;
        // currentInvoice() gives 0 when the list is empty.
        journal::printInvoiceDocument(window.m_session,
                                      window.currentInvoice(),
                                      window.m_filtrs->servicePeriodStart(),
                                      window.m_filtrs->servicePeriodEnd());
    };
}

To_pavoutEdit::~To_pavoutEdit()
{
    // Settings are written only when the key opens; otherwise the sort orders, counter and series
    // of this session are not kept.
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeString(QStringLiteral("Kartiba"), m_invoiceOrder);
        reg.writeString(QStringLiteral("KartibaO_PRECE"), m_lineOrder);
        reg.writeInteger(QStringLiteral("TekPZNr"), m_nextNumber);
        reg.writeString(QStringLiteral("Serija"), m_defaultSeries);
    }
    // The layout guards are reset before the filter is deleted and before QWidget tears down the
    // child widgets.
    m_layout.reset();
    m_lineLayout.reset();
    // Deleting the filter by hand is allowed although it is a child of this window: the QObject
    // destructor removes it from the parent's children, so Qt does not delete it a second time.
    delete m_filtrs;
    // The global is cleared only while it still points at this window's filter, so a pointer set
    // by another instance is left as it is.
    if (o_pavoutFiltrs == m_filtrs)
        o_pavoutFiltrs = nullptr;
}

void To_pavoutEdit::readSettings()
{
    platform::Registry reg;
    // Without the key the members keep their initial values and the first list uses m_invoiceOrder
    // as constructed.
    if (!reg.openKey(kKey, false))
        return;
    // Orders are SQL: only those a click could make are taken back.
    m_invoiceOrder
            = journal::invoiceSortOrders()
                      .fromStored(reg.readString(QStringLiteral("Kartiba")).value_or(QString()))
                      .text();
    // The line order goes through the same list of known orders as the invoice order.
    m_lineOrder
            = journal::lineSortOrders()
                      .fromStored(
                              reg.readString(QStringLiteral("KartibaO_PRECE")).value_or(QString()))
                      .text();
    // A missing counter reads as 0 and is handed to journal::newInvoiceNumber that way.
    m_nextNumber = reg.readInteger(QStringLiteral("TekPZNr")).value_or(0);
    m_defaultSeries = reg.readString(QStringLiteral("Serija")).value_or(QString());
}

void To_pavoutEdit::build()
{
    // The window stacks the menu bar, the tab widget, which takes all extra height, and the status
    // bar.
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(buildMenu());
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pavadzimes"));
    m_pages->addTab(buildListPage(), QStringLiteral("Rēķinu saraksts"));
    m_pages->addTab(buildLinesPage(), QStringLiteral("Izrakstītie pakalpojumi"));
    layout->addWidget(m_pages, 1);
    // Leaving either page discards an unsaved edit: the header is cancelled before the list is
    // reloaded, and the line before the lines are reloaded. For example, switching to the list
    // while a new line is still in insert drops that line. The button states are refreshed between
    // the steps so they match the cancelled datasets.
    core::connectGuarded(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        cancelHeader();
        if (page == 0)
            showList();
        UpdateInvoiceButtons();
        cancelLine();
        UpdateInvoiceLineButtons();
        if (page == 1)
            showLines();
    });
    layout->addWidget(buildStatusBar());

    // Saves move the focus here first, so that the field being typed in is stored.
    m_hidden = new QPushButton(this);
    // Both Save commands move the focus here, so the focused box emits editingFinished (NUMURSExit
    // for the number) before its text is read.
    m_hidden->setObjectName(QStringLiteral("btHidden"));
    // The 0×0 size keeps the button out of sight while it can still take the focus.
    m_hidden->setFixedSize(0, 0);
    resize(900, 640);
}

QMenuBar *To_pavoutEdit::buildMenu()
{
    auto *menu = new QMenuBar(this);
    QMenu *operations = menu->addMenu(QStringLiteral("Operācijas"));
    operations->setObjectName(QStringLiteral("Operacijas1"));
    // Ctrl+A pays the current invoice; the constructor and activated() turn this action off when
    // the rights are missing.
    m_pay = operations->addAction(QStringLiteral("Apmaksāt rēķinu"));
    m_pay->setObjectName(QStringLiteral("Apmaksatrinu1"));
    m_pay->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    // The action calls Apmaksatrinu1Click, which also checks that the action is enabled, so a
    // disabled action cannot pay through a direct call either.
    connect(m_pay, &QAction::triggered, this, &To_pavoutEdit::Apmaksatrinu1Click);
    QMenu *reports = menu->addMenu(QStringLiteral("Atskaites"));
    // Ctrl+B runs the clientBalance handler on this window.
    m_balance = reports->addAction(QStringLiteral("Klienta bilance"));
    m_balance->setObjectName(QStringLiteral("Klientabilance1"));
    m_balance->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    connect(m_balance, &QAction::triggered, this, &To_pavoutEdit::Klientabilance1Click);
    return menu;
}

QStatusBar *To_pavoutEdit::buildStatusBar()
{
    // The status bar has two label panels; only the second has a name, which showList uses to find
    // and clear it.
    m_status = new QStatusBar(this);
    auto *panel1 = new QLabel(m_status);
    panel1->setMinimumWidth(200);
    auto *panel2 = new QLabel(m_status);
    panel2->setObjectName(QStringLiteral("statusPanel2"));
    panel2->setMinimumWidth(50);
    m_status->addWidget(panel1);
    m_status->addWidget(panel2);
    return m_status;
}

// ---- the list page: tool bar, header fields, invoice list ----

QWidget *To_pavoutEdit::buildListPage()
{
    // The list page puts the tool bar, then the header boxes, then the invoice grid, which takes
    // the spare height.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(buildListToolBar(page));
    layout->addLayout(buildHeaderFields(page));
    layout->addWidget(buildInvoiceGrid(page), 1);
    return page;
}

QLayout *To_pavoutEdit::buildListToolBar(QWidget *page)
{
    auto *bar = new QHBoxLayout;
    // Shortcut so each button line names only its object name, text and icon.
    auto button = [&](const QString &name, const QString &text, QStyle::StandardPixmap icon) {
        return toolButton(page, bar, name, text, icon);
    };
    m_new = button(QStringLiteral("btNew"), QStringLiteral("&Jauns"), QStyle::SP_FileIcon);
    m_edit = button(
            QStringLiteral("btEdit"), QStringLiteral("&Labot"), QStyle::SP_FileDialogDetailedView);
    m_delete = button(QStringLiteral("btDelete"), QStringLiteral("&Dzēst"), QStyle::SP_TrashIcon);
    m_save = button(
            QStringLiteral("btSave"), QStringLiteral("Sa&glabāt"), QStyle::SP_DialogSaveButton);
    QToolButton *filter = button(QStringLiteral("btFiltrs"),
                                 QStringLiteral("Atlasīt"),
                                 QStyle::SP_FileDialogContentsView);
    m_print = button(
            QStringLiteral("btPrint"), QStringLiteral("Rēķins"), QStyle::SP_FileDialogInfoView);
    QToolButton *close = button(
            QStringLiteral("btClose"), QStringLiteral("A&izvērt"), QStyle::SP_DialogCloseButton);
    bar->addStretch();
    // Commands go through runOnClick and so through core::connectGuarded; print and close are
    // connected directly, and BtPrintClick guards its own call.
    runOnClick(m_new, &To_pavoutEdit::BtNewClick);
    runOnClick(m_edit, &To_pavoutEdit::BtEditClick);
    runOnClick(m_delete, &To_pavoutEdit::BtDeleteClick);
    runOnClick(m_save, &To_pavoutEdit::BtSaveClick);
    runOnClick(filter, &To_pavoutEdit::BtFiltrsClick);
    connect(m_print, &QToolButton::clicked, this, &To_pavoutEdit::BtPrintClick);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    return bar;
}

QLayout *To_pavoutEdit::buildHeaderFields(QWidget *page)
{
    // The date pickers are not bound to the binder: loadHeaderControls fills them and
    // ValidateInvoiceHeader writes them back.
    m_date = datePicker(QStringLiteral("dtDatums"), page);
    m_due = datePicker(QStringLiteral("dtAPMAKS_LIDZ"), page);
    // At most 40 characters for the number; NUMURSExit reads this box when editing finishes.
    m_number = lineEdit("NUMURS", page, 40);
    m_number->setToolTip(
            QStringLiteral("Pavadzīmes numurs vai Z čeka Nr. vai POS3-17 (Pos Nr + Z Nr)"));
    m_series = lineEdit("SERIJA", page, 20);
    // The client button opens the client list through pickClient; the combo next to it is bound to
    // ISKLIENTS.
    m_clientButton = core::named(new QToolButton(page), "btKlients");
    m_clientButton->setText(QStringLiteral("Klients"));
    m_client = core::named(new QComboBox(page), "cmbISKLIENTS");
    m_client->setMaxVisibleItems(30);
    m_client->setMinimumWidth(260);
    m_contract = core::named(new QComboBox(page), "ISLIGUMS");
    m_case = core::named(new QComboBox(page), "ISLIETA");
    m_case->setMinimumWidth(200);
    // The discount box is not bound: its text is made by amountText and stored on save through
    // keptOrTyped.
    m_discount = lineEdit("edATLAIDE", page);
    m_discount->setMaximumWidth(80);

    auto *fields = new QGridLayout;
    fields->addWidget(caption(QStringLiteral("Datums"), m_date, page), 0, 0);
    fields->addWidget(m_date, 0, 1);
    fields->addWidget(caption(QStringLiteral("Rēķina numurs"), m_number, page), 0, 2);
    fields->addWidget(m_number, 0, 3);
    fields->addWidget(caption(QStringLiteral("sērija"), m_series, page), 0, 4);
    fields->addWidget(m_series, 0, 5);
    fields->addWidget(caption(QStringLiteral("Apmaksāt līdz :"), m_due, page), 1, 0);
    fields->addWidget(m_due, 1, 1);
    fields->addWidget(m_clientButton, 1, 2);
    fields->addWidget(m_client, 1, 3, 1, 3);
    fields->addWidget(caption(QStringLiteral("Līgums"), m_contract, page), 2, 0);
    fields->addWidget(m_contract, 2, 1);
    fields->addWidget(caption(QStringLiteral("Lieta"), m_case, page), 2, 2);
    fields->addWidget(m_case, 2, 3, 1, 3);
    fields->addWidget(caption(QStringLiteral("Atlaide"), m_discount, page), 3, 0);
    fields->addWidget(m_discount, 3, 1);
    // Built before bindHeaderFields runs, because that method disables the whole group when the
    // user lacks the pay edit right.
    QGroupBox *payment = buildPaymentGroup(page);
    // The payment group spans the four field rows in column 6, and the stretch on column 7 keeps
    // the boxes packed to the left.
    fields->addWidget(payment, 0, 6, 4, 1);
    fields->setColumnStretch(7, 1);
    // Binding runs last, once every header widget exists, and it leaves all header boxes disabled.
    bindHeaderFields(payment);
    return fields;
}

QGroupBox *To_pavoutEdit::buildPaymentGroup(QWidget *page)
{
    auto *payment = core::named(new QGroupBox(QStringLiteral("Apmaksas dati"), page), "gbApmaksa");
    // The paid amount is not bound; BtSaveClick writes it only when its text differs from the
    // stored amount's text. m_paidDoc is bound to APMAKS_NR below.
    m_paid = lineEdit("APMAKS_SUM", payment);
    m_paidDoc = lineEdit("APMAKS_DOK", payment, 20);
    m_paidDate = datePicker(QStringLiteral("APMAKS_DAT"), payment);
    m_paymentType = core::named(new QComboBox(payment), "ISAPMAKSVEIDS");
    auto *pay = new QGridLayout(payment);
    pay->addWidget(caption(QStringLiteral("Summa :"), m_paid, payment), 0, 0);
    pay->addWidget(m_paid, 0, 1);
    pay->addWidget(caption(QStringLiteral("Dok.numurs"), m_paidDoc, payment), 0, 2);
    pay->addWidget(m_paidDoc, 0, 3);
    pay->addWidget(caption(QStringLiteral("Datums"), m_paidDate, payment), 1, 0);
    pay->addWidget(m_paidDate, 1, 1);
    pay->addWidget(caption(QStringLiteral("Veids"), m_paymentType, payment), 1, 2);
    pay->addWidget(m_paymentType, 1, 3);
    return payment;
}

void To_pavoutEdit::bindHeaderFields(QGroupBox *payment)
{
    // The binder moves values between the listed widgets and O_PAVOUT_HD fields on load() and
    // store(); the dates, the discount and the paid amount are handled by hand elsewhere.
    m_headerBinder = std::make_unique<core::FieldBinder>(m_dati->O_PAVOUT_HD);
    m_headerBinder->bind(m_number, QStringLiteral("NUMURS"));
    m_headerBinder->bind(m_series, QStringLiteral("SERIJA"));
    m_headerBinder->bind(m_client, QStringLiteral("ISKLIENTS"));
    m_headerBinder->bind(m_contract, QStringLiteral("ISLIGUMS"));
    m_headerBinder->bind(m_case, QStringLiteral("ISLIETA"));
    m_headerBinder->bind(m_paidDoc, QStringLiteral("APMAKS_NR"));
    m_headerBinder->bind(m_paymentType, QStringLiteral("ISAPMAKSVEIDS"));
    // These widgets are switched on and off together by UpdateInvoiceButtons. Whether m_paid is
    // among them tells BtSaveClick and checkHeaderNumbers that the payment boxes may have been
    // edited.
    m_headerControls
            = {m_number, m_series, m_clientButton, m_client, m_contract, m_case, m_discount};
    // The payment group is the paying user's: editable only with the pay right's edit flag.
    if (core::HasRight(m_session, QString::fromLatin1(core::rights::Apmaksas), 1))
        m_headerControls << m_paid << m_paidDoc << m_paidDate << m_paymentType;
    else
        payment->setEnabled(false);
    // Nothing is being edited yet, so every header box starts disabled.
    setHeaderControlsEnabled(false);

    // Editing the number moves the number counter forward from whatever was typed.
    connect(m_number, &QLineEdit::editingFinished, this, &To_pavoutEdit::NUMURSExit);
    // Enter in the number, series or discount box moves the focus to the client button.
    for (QLineEdit *e : {m_number, m_series, m_discount})
        connect(e, &QLineEdit::returnPressed, m_clientButton, [this] {
            m_clientButton->setFocus();
        });
    runOnClick(m_clientButton, &To_pavoutEdit::pickClient);
    // activated fires on the user's choice only. The binder is stored first so that
    // ApplyInvoiceClientDefaults reads the newly chosen ISKLIENTS from the dataset.
    core::connectGuarded(m_client, &QComboBox::activated, this, [this] {
        if (!editingHeader())
            return;
        m_headerBinder->store();
        ApplyInvoiceClientDefaults();
    });
}

QTableView *To_pavoutEdit::buildInvoiceGrid(QWidget *page)
{
    // The invoice grid shows O_PAVOUT_HD through a DataSetModel that reads the dataset's rows
    // directly.
    m_grid = core::named(new QTableView(page), "grdO_PAVOUT_HD");
    setUpGrid(m_grid);
    m_model = new fb::DataSetModel(&m_dati->O_PAVOUT_HD, this);
    fb::DataSet &hd = m_dati->O_PAVOUT_HD;
    // Each factory returns a per-row function that looks the field up in the dataset; the field
    // name is a string literal, so the captured pointer stays valid.
    auto dateColumn = [&hd](const char *field) {
        return [&hd, field](int row) {
            const QVariant v = hd.value(row, hd.fieldIndex(QLatin1String(field)));
            // Dates show as dd.MM.yyyy, for example 05.03.2024 for the fifth of March, and nulls
            // as an empty cell.
            return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        };
    };
    auto amountColumn = [&hd](const char *field) {
        return [&hd, field](int row) {
            const QVariant v = hd.value(row, hd.fieldIndex(QLatin1String(field)));
            // Amounts are shown with two decimals through core::formatDecimal, and nulls as an
            // empty cell.
            return v.isNull() ? QString() : core::formatDecimal(v.toDouble(), 2);
        };
    };
    m_model->setCalculated(QStringLiteral("shDatums"), dateColumn("DATUMS"));
    m_model->setCalculated(QStringLiteral("shApmLidz"), dateColumn("APMAKS_LIDZ"));
    m_model->setCalculated(QStringLiteral("shApmDat"), dateColumn("APMAKS_DAT"));
    m_model->setCalculated(QStringLiteral("shKopsumma"), amountColumn("KOPSUMMA"));
    m_model->setCalculated(QStringLiteral("shApmSumma"), amountColumn("APMAKS_SUM"));
    m_model->setColumns(kInvoiceColumns,
                        {QStringLiteral("Rēķina datums"),
                         QStringLiteral("Klients"),
                         QStringLiteral("Rēķina Nr."),
                         QStringLiteral("Summa"),
                         QStringLiteral("Apm. summa"),
                         QStringLiteral("Apm. Līdz."),
                         QStringLiteral("Apmaks.datums"),
                         QStringLiteral("Iekšējais Nr.")});
    m_grid->setModel(m_model);
    // Eight widths in the order of kInvoiceColumns; the loop sets exactly as many columns as the
    // array holds.
    const int widths[] = {108, 260, 90, 80, 95, 85, 118, 100};
    for (int i = 0; i < int(std::size(widths)); ++i)
        m_grid->setColumnWidth(i, widths[i]);
    // The grid is given a row test, overdue, together with red, and a header-click handler that
    // sorts by the stored field behind the clicked column.
    core::installJournalGrid(
            m_grid,
            {2, 3, 4},
            [this](int row) { return overdue(row); },
            [this](int column) {
                // A column index past the field list gives an empty QString from value(), which is
                // passed on to sortInvoices as it is.
                core::guarded([&] { sortInvoices(invoiceColumnFields().value(column)); });
            },
            QColor(Qt::red));
    // The current record follows the grid's current row, except while a reload selects rows
    // (m_filling), while a header is being edited (the edited record must not move), or when the
    // row already is the record.
    core::connectGuarded(m_grid->selectionModel(),
                         &QItemSelectionModel::currentRowChanged,
                         this,
                         [this](const QModelIndex &index, const QModelIndex &) {
                             if (!index.isValid() || m_filling || editingHeader()
                                 || index.row() == m_dati->O_PAVOUT_HD.recNo())
                                 return;
                             m_dati->O_PAVOUT_HD.moveTo(index.row());
                             // headerScrolled reloads the contract and case lookups for the new
                             // row's client and fills the boxes.
                             headerScrolled();
                         });
    // The event filter gives up an edit when the focus enters this grid.
    m_grid->installEventFilter(this);
    return m_grid;
}

// ---- the lines page: tool bar, line fields, line list, totals ----

QWidget *To_pavoutEdit::buildLinesPage()
{
    // The lines page holds the line tool bar, the line boxes, the line grid, which takes the spare
    // height, and the totals row.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(buildLineToolBar(page));
    layout->addLayout(buildLineFields(page));
    layout->addWidget(buildLineGrid(page), 1);
    layout->addLayout(buildTotals(page));
    return page;
}

QLayout *To_pavoutEdit::buildLineToolBar(QWidget *page)
{
    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &name, const QString &text, QStyle::StandardPixmap icon) {
        return toolButton(page, bar, name, text, icon);
    };
    m_newLine = button(QStringLiteral("btNewPR"), QStringLiteral("J&auns"), QStyle::SP_FileIcon);
    m_editLine = button(QStringLiteral("btEditPR"),
                        QStringLiteral("La&bot"),
                        QStyle::SP_FileDialogDetailedView);
    m_deleteLine
            = button(QStringLiteral("btDeletePR"), QStringLiteral("D&zēst"), QStyle::SP_TrashIcon);
    m_saveLine = button(
            QStringLiteral("btSavePR"), QStringLiteral("&Saglabāt"), QStyle::SP_DialogSaveButton);
    bar->addStretch();
    // The line commands use the same rights flags as the header commands.
    runOnClick(m_newLine, &To_pavoutEdit::BtNewPRClick);
    runOnClick(m_editLine, &To_pavoutEdit::BtEditPRClick);
    runOnClick(m_deleteLine, &To_pavoutEdit::BtDeletePRClick);
    runOnClick(m_saveLine, &To_pavoutEdit::BtSavePRClick);
    return bar;
}

QLayout *To_pavoutEdit::buildLineFields(QWidget *page)
{
    // The service button opens the service list through pickService; the combo is bound to
    // ISPRECE.
    m_serviceButton = core::named(new QToolButton(page), "btPrece");
    m_serviceButton->setText(QStringLiteral("Pakalpojums"));
    m_service = core::named(new QComboBox(page), "ISPRECE");
    m_service->setMinimumWidth(300);
    // The duration box is not bound: durationChanged parses it into DAUDZUMS on each change.
    m_duration = lineEdit("edIlgums", page);
    m_duration->setMaximumWidth(90);
    // Its text switches between the two captions given by To_pavoutDati::quantityCaption,
    // following the line's counted flag.
    m_durationCaption = core::named(new QLabel(QStringLiteral("Ilgums"), page), "shIlgumsTXT");
    m_serviceDate = datePicker(QStringLiteral("dtPakalpDatums"), page);
    // The line discount and price boxes are not bound; they are filled by amountText and stored
    // through keptOrTyped on save.
    m_lineDiscount = lineEdit("ATLAIDE", page);
    m_lineDiscount->setToolTip(QStringLiteral("Atlaides %"));
    m_lineDiscount->setMaximumWidth(90);
    m_price = lineEdit("CENA", page);
    m_price->setToolTip(QStringLiteral("Cena"));
    m_price->setMaximumWidth(90);
    auto *textBox = new QGroupBox(QStringLiteral("Komentārs"), page);
    auto *textLayout = new QVBoxLayout(textBox);
    // The comment text is bound to KOMENTARS.
    m_text = core::named(new QPlainTextEdit(textBox), "KOMENTARS");
    m_text->setMaximumHeight(70);
    textLayout->addWidget(m_text);

    auto *fields = new QGridLayout;
    fields->addWidget(m_serviceButton, 0, 0);
    fields->addWidget(m_service, 0, 1, 1, 3);
    fields->addWidget(m_durationCaption, 1, 0);
    fields->addWidget(m_duration, 1, 1);
    fields->addWidget(caption(QStringLiteral("Pakalpojuma dat."), m_serviceDate, page), 1, 2);
    fields->addWidget(m_serviceDate, 1, 3);
    fields->addWidget(caption(QStringLiteral("Piec(+)/Atlaide(-)"), m_lineDiscount, page), 2, 0);
    fields->addWidget(m_lineDiscount, 2, 1);
    fields->addWidget(caption(QStringLiteral("Cena bez PVN"), m_price, page), 2, 2);
    fields->addWidget(m_price, 2, 3);
    fields->addWidget(textBox, 0, 4, 3, 1);
    fields->setColumnStretch(4, 1);
    // Binding runs after every line widget exists and leaves the line boxes disabled.
    bindLineFields();
    return fields;
}

void To_pavoutEdit::bindLineFields()
{
    // Only ISPRECE and KOMENTARS go through the binder; the other line boxes are read and written
    // by hand.
    m_lineBinder = std::make_unique<core::FieldBinder>(m_dati->O_PAVOUT_DT);
    m_lineBinder->bind(m_service, QStringLiteral("ISPRECE"));
    m_lineBinder->bind(m_text, QStringLiteral("KOMENTARS"));
    m_lineControls = {
            m_serviceButton, m_service, m_duration, m_serviceDate, m_lineDiscount, m_price, m_text};
    setLineControlsEnabled(false);
    runOnClick(m_serviceButton, &To_pavoutEdit::pickService);
    // Picking a service from the combo stores it and then prices the line, as pickService does.
    core::connectGuarded(m_service, &QComboBox::activated, this, [this] {
        if (!editingLine())
            return;
        m_lineBinder->store();
        ApplyInvoiceLinePrice(m_dati->O_PAVOUT_DT.field(QStringLiteral("ISPRECE")).asInt());
    });
    // Each change writes the parsed duration to DAUDZUMS at once, so loadLineControls and
    // ApplyInvoiceLinePrice block this signal when they set the text themselves.
    connect(m_duration, &QLineEdit::textChanged, this, [this] { durationChanged(); });
}

QTableView *To_pavoutEdit::buildLineGrid(QWidget *page)
{
    m_lineGrid = core::named(new QTableView(page), "grdO_PAVOUT_DT");
    setUpGrid(m_lineGrid);
    m_lineModel = new fb::DataSetModel(&m_dati->O_PAVOUT_DT, this);
    // The calculated line columns come from To_pavoutDati, so the line grid and the data object
    // agree on them.
    m_dati->installLineCalculatedColumns(m_lineModel);
    m_lineModel->setColumns(kLineColumns,
                            {QStringLiteral("Pakalpojuma/Izmaksas nosaukums"),
                             QStringLiteral("Ilgums"),
                             QStringLiteral("Summa ar PVN"),
                             QStringLiteral("Iekšējais Nr.")});
    m_lineGrid->setModel(m_lineModel);
    // Columns 0, 2 and 3 get fixed widths; column 1 keeps its default width.
    m_lineGrid->setColumnWidth(0, 380);
    m_lineGrid->setColumnWidth(2, 110);
    m_lineGrid->setColumnWidth(3, 100);
    // The line grid has no row test; a header click sorts by the stored field behind the clicked
    // column.
    core::installJournalGrid(m_lineGrid, {1, 2}, {}, [this](int column) {
        core::guarded([&] { sortLines(lineColumnFields().value(column)); });
    });
    core::connectGuarded(m_lineGrid->selectionModel(),
                         &QItemSelectionModel::currentRowChanged,
                         this,
                         [this](const QModelIndex &index, const QModelIndex &) {
                             // The same rules as for the invoice grid: no move while lines are
                             // reloading or a line is being edited.
                             if (!index.isValid() || m_filling || editingLine()
                                 || index.row() == m_dati->O_PAVOUT_DT.recNo())
                                 return;
                             m_dati->O_PAVOUT_DT.moveTo(index.row());
                             lineScrolled();
                         });
    m_lineGrid->installEventFilter(this);
    return m_lineGrid;
}

QLayout *To_pavoutEdit::buildTotals(QWidget *page)
{
    // Each total is a caption plus a red bold value label that ShowInvoiceTotals fills.
    auto *totals = new QHBoxLayout;
    auto total = [&](const QString &text, const char *name) {
        totals->addWidget(new QLabel(text, page));
        auto *l = core::named(new QLabel(page), name);
        l->setMinimumWidth(90);
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        totals->addWidget(l);
        return l;
    };
    totals->addStretch();
    m_net = total(QStringLiteral("Summa bez PVN"), "shBezPVN");
    m_vat = total(QStringLiteral("PVN"), "shPVN");
    // The stretch was added first, so the three totals sit at the right edge.
    m_total = total(QStringLiteral("Kopā"), "shKopa");
    return totals;
}

QStringList To_pavoutEdit::invoiceColumnFields()
{
    // Index-aligned with kInvoiceColumns: each display column maps to the stored field an order
    // can use, for example shKopsumma to KOPSUMMA.
    return {QStringLiteral("DATUMS"),
            QStringLiteral("KLIENTS"),
            QStringLiteral("NUMURS"),
            QStringLiteral("KOPSUMMA"),
            QStringLiteral("APMAKS_SUM"),
            QStringLiteral("APMAKS_LIDZ"),
            QStringLiteral("APMAKS_DAT"),
            QStringLiteral("ISN")};
}

QStringList To_pavoutEdit::lineColumnFields()
{
    // Index-aligned with kLineColumns; shDaudzums is passed as it is, while shARPVN maps to ARPVN.
    return {QStringLiteral("PRECE"),
            QStringLiteral("shDaudzums"),
            QStringLiteral("ARPVN"),
            QStringLiteral("ISN")};
}

// Calls the member function through its pointer inside a guarded connection, so each command runs
// under core::connectGuarded.
void To_pavoutEdit::runOnClick(QToolButton *button, void (To_pavoutEdit::*command)())
{
    core::connectGuarded(
            button, &QToolButton::clicked, this, [this, command] { (this->*command)(); });
}

bool To_pavoutEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a grid gives up the header or line being edited there.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_grid && editingHeader())
            core::guarded([this] {
                cancelHeader();
                UpdateInvoiceButtons();
            });
        else if (watched == m_lineGrid && editingLine())
            core::guarded([this] {
                cancelLine();
                UpdateInvoiceLineButtons();
            });
    }
    // The event always goes on to the base filter, so the grid still gets its focus.
    return ToolWindow::eventFilter(watched, event);
}

// Reloads the list while keeping the current invoice if it still passes the filter.
void To_pavoutEdit::reload()
{
    UpdateInvoiceButtons();
    RefreshInvoiceList(currentInvoice(), false);
}

void To_pavoutEdit::activated()
{
    // The caption is captured on the first activation; showLines adds the invoice to it and
    // showList puts it back.
    if (m_baseCaption.isEmpty())
        m_baseCaption = windowTitle();
    // The pay command needs both rights; once off, it stays off.
    if (!core::HasRight(m_session, QString::fromLatin1(core::rights::RekinaApmaksa), 2))
        m_pay->setEnabled(false);
    // Reopens a dataset that was closed, for example by an earlier failed reload; the lines are
    // reopened only while their page is shown.
    if (!m_dati->O_PAVOUT_HD.isOpen())
        RefreshInvoiceList(0, false);
    if (m_pages->currentIndex() == 1 && !m_dati->O_PAVOUT_DT.isOpen())
        RefreshInvoiceLines();
}

// 0 stands for no invoice: the dataset is closed, empty or has no current row.
int To_pavoutEdit::currentInvoice() const
{
    const fb::DataSet &d = m_dati->O_PAVOUT_HD;
    // Guards the ISN read, which needs an open dataset with a current record.
    if (!d.isOpen() || d.isEmpty() || d.recNo() < 0)
        return 0;
    return d.field(QStringLiteral("ISN")).asInt();
}

bool To_pavoutEdit::editingHeader() const
{
    // Both Edit and Insert count as editing; any other state counts as browsing.
    const auto s = m_dati->O_PAVOUT_HD.state();
    return s == fb::DataSet::State::Edit || s == fb::DataSet::State::Insert;
}

bool To_pavoutEdit::editingLine() const
{
    const auto s = m_dati->O_PAVOUT_DT.state();
    return s == fb::DataSet::State::Edit || s == fb::DataSet::State::Insert;
}

bool To_pavoutEdit::overdue(int row) const
{
    const fb::DataSet &d = m_dati->O_PAVOUT_HD;
    const QVariant total = d.value(row, d.fieldIndex(QStringLiteral("KOPSUMMA")));
    const QVariant paid = d.value(row, d.fieldIndex(QStringLiteral("APMAKS_SUM")));
    const QVariant due = d.value(row, d.fieldIndex(QStringLiteral("APMAKS_LIDZ")));
    if (total.isNull() || paid.isNull() || due.isNull())
        return false;
    return total.toDouble() - paid.toDouble() >= 0.005 && due.toDate() < QDate::currentDate();
}

// Reopens the invoice list under the current filter and order, then tries to make invoice `isn`
// current. With `move` set, an invoice outside the filter moves the filter to its date and the
// list is tried again.
void To_pavoutEdit::RefreshInvoiceList(int isn, bool move)
{
    // The client lookup is reloaded each time, so clients added in other windows show in the
    // combo.
    m_dati->ReloadInvoiceClientLookup();
    core::fillLookup(m_client, m_dati->N_KLIENTS);
    m_filling = true;
    // The guard resets m_filling on every return path, including the early return after the
    // recursive call.
    const auto done = qScopeGuard([this] { m_filling = false; });
    m_dati->O_PAVOUT_HD.close();
    // Closing first and updating the buttons leaves them right if opening then fails.
    UpdateInvoiceButtons();
    const core::BoundSql c = journal::invoiceConditions(m_filtrs->filter());
    m_dati->openInvoices(c.sql, c.values, m_invoiceOrder);
    bool found = false;
    if (isn != 0) {
        // Grid repaints are off while locate walks the rows, and are turned back on at once.
        m_grid->setUpdatesEnabled(false);
        found = m_dati->O_PAVOUT_HD.locate(QStringLiteral("ISN"), isn);
        m_grid->setUpdatesEnabled(true);
    }
    // Runs only when the invoice has a date from core::recordDate. The recursive call passes move
    // as false, so the filter moves at most once.
    if (!found && isn != 0 && move) {
        if (const auto date = core::recordDate(m_session, core::DatedRecord::Invoice, isn)) {
            platform::dialogs().message(
                    QStringLiteral("Esošais filtrs tiek pārlikts uz pavadzīmes datumu !!!"));
            m_filtrs->moveToDate(*date);
            // Cleared before the recursive call, which sets and resets the flag itself.
            m_filling = false;
            RefreshInvoiceList(isn, false);
            return;
        }
    }
    // When the invoice is not found, the first row becomes current; an empty list leaves no
    // current row.
    if (!found && !m_dati->O_PAVOUT_HD.isEmpty())
        m_dati->O_PAVOUT_HD.first();
    const int row = m_dati->O_PAVOUT_HD.recNo();
    if (row >= 0)
        core::selectGridRow(m_grid, row);
    // Loads the boxes and the contract and case lookups for the row now current, or blanks them
    // when there is none.
    headerScrolled();
    UpdateInvoiceButtons();
}

void To_pavoutEdit::headerScrolled()
{
    const fb::DataSet &d = m_dati->O_PAVOUT_HD;
    const bool any = d.isOpen() && d.recNo() >= 0;
    // The contract and case lookups hang on the client; with no current row, client 0 is used.
    const int client = any ? d.field(QStringLiteral("ISKLIENTS")).asInt() : 0;
    m_dati->ReloadInvoiceContractAndCaseLookups(client);
    core::fillLookup(m_contract, m_dati->N_LIGUMS);
    core::fillLookup(m_case, m_dati->N_LIETA);
    loadHeaderControls();
}

void To_pavoutEdit::loadHeaderControls()
{
    const fb::DataSet &d = m_dati->O_PAVOUT_HD;
    // With no current record every header box is blanked, combos with index -1 and dates with the
    // empty date.
    if (!d.isOpen() || d.recNo() < 0) {
        for (QLineEdit *e : {m_number, m_series, m_discount, m_paid, m_paidDoc})
            e->clear();
        for (QComboBox *c : {m_client, m_contract, m_case, m_paymentType})
            c->setCurrentIndex(-1);
        setPickerDate(m_date, {});
        setPickerDate(m_due, {});
        setPickerDate(m_paidDate, {});
        return;
    }
    // The binder fills the bound boxes; the lines below fill the boxes it does not cover.
    m_headerBinder->load();
    m_discount->setText(amountText(d.field(QStringLiteral("ATLAIDE"))));
    m_paid->setText(amountText(d.field(QStringLiteral("APMAKS_SUM"))));
    setPickerDate(m_date, d.field(QStringLiteral("DATUMS")).asDate());
    setPickerDate(m_due, d.field(QStringLiteral("APMAKS_LIDZ")).asDate());
    setPickerDate(m_paidDate, d.field(QStringLiteral("APMAKS_DAT")).asDate());
}

void To_pavoutEdit::setHeaderControlsEnabled(bool on)
{
    for (QWidget *w : std::as_const(m_headerControls))
        w->setEnabled(on);
}

void To_pavoutEdit::setLineControlsEnabled(bool on)
{
    for (QWidget *w : std::as_const(m_lineControls))
        w->setEnabled(on);
}

// While a header is being edited only Save is on; otherwise New, Edit and Delete follow the
// rights, and the header boxes are on only while editing.
void To_pavoutEdit::UpdateInvoiceButtons()
{
    const bool editing = editingHeader();
    m_new->setEnabled(!editing && m_mayAdd);
    m_edit->setEnabled(!editing && m_mayEdit);
    m_delete->setEnabled(!editing && m_mayDelete);
    m_save->setEnabled(editing);
    setHeaderControlsEnabled(editing);
}

void To_pavoutEdit::UpdateInvoiceLineButtons()
{
    const bool editing = editingLine();
    // Uses the same rights flags as the header buttons.
    m_newLine->setEnabled(!editing && m_mayAdd);
    m_editLine->setEnabled(!editing && m_mayEdit);
    m_deleteLine->setEnabled(!editing && m_mayDelete);
    m_saveLine->setEnabled(editing);
    setLineControlsEnabled(editing);
}

void To_pavoutEdit::cancelHeader()
{
    // Does nothing when not editing, so the page handler and the event filter can call it freely.
    if (!editingHeader())
        return;
    m_dati->O_PAVOUT_HD.cancel();
    // The cancelled record's values go back into the boxes, dropping anything typed.
    loadHeaderControls();
}

void To_pavoutEdit::cancelLine()
{
    if (!editingLine())
        return;
    m_dati->O_PAVOUT_DT.cancel();
    loadLineControls();
}

void To_pavoutEdit::BtFiltrsClick()
{
    // An unsaved header is dropped before the modal filter dialog opens.
    cancelHeader();
    m_filtrs->exec();
    // The list reopens with the new filter and keeps the current invoice only if it still passes;
    // otherwise the first row is current.
    RefreshInvoiceList(currentInvoice(), false);
}

void To_pavoutEdit::sortInvoices(const QString &field)
{
    cancelHeader();
    // The click on the field gives a sort order whose text becomes the stored order and whose
    // descending flag sets the arrow.
    const core::SortOrder sort = journal::invoiceSortOrders().click(field).value();
    m_invoiceOrder = sort.order.text();
    const int column = invoiceColumnFields().indexOf(field);
    // A field not in the column list shows the arrow on column 0.
    core::showSortArrow(m_grid, column < 0 ? 0 : column, sort.descending);
    RefreshInvoiceList(currentInvoice(), false);
}

void To_pavoutEdit::sortLines(const QString &field)
{
    cancelLine();
    // Lines never show a descending arrow, and a field not in the list passes -1 to showSortArrow.
    m_lineOrder = journal::lineSortOrders().click(field).value().order.text();
    core::showSortArrow(m_lineGrid, lineColumnFields().indexOf(field), false);
    RefreshInvoiceLines();
}

void To_pavoutEdit::BtNewClick()
{
    if (!m_mayAdd || editingHeader())
        return;
    // Switching tabs runs the page handler, which cancels edits and reloads the list, before the
    // new row is appended.
    if (m_pages->currentIndex() != 0)
        m_pages->setCurrentIndex(0);
    fb::DataSet &d = m_dati->O_PAVOUT_HD;
    if (!d.isOpen())
        RefreshInvoiceList(0, false);
    // The new row gets default values before any box is loaded: paid amount 0, discount 0, the
    // creating user and time, a number from the counter and the default series, and a null series
    // when there is no default.
    d.append();
    d.setValue(QStringLiteral("APMAKS_SUM"), 0.0);
    d.setValue(QStringLiteral("ATLAIDE"), 0.0);
    d.setValue(QStringLiteral("IEVDAT_NEW"), QDateTime::currentDateTime());
    d.setValue(QStringLiteral("ISUSER_NEW"), m_session.CurrentUserIsn);
    d.setValue(QStringLiteral("NUMURS"), journal::newInvoiceNumber(m_nextNumber, m_defaultSeries));
    d.setValue(QStringLiteral("SERIJA"),
               m_defaultSeries.isEmpty() ? QVariant() : QVariant(m_defaultSeries));
    // A new invoice has no stored discount, so 0 is handed to the checks and the save as the
    // discount at edit start.
    m_discountAtEdit = 0;
    // With no client chosen yet, the contract and case lists are emptied instead of keeping the
    // previous row's.
    m_dati->N_LIGUMS.clear();
    m_dati->N_LIETA.clear();
    core::fillLookup(m_contract, {});
    core::fillLookup(m_case, {});
    loadHeaderControls();
    // Both dates start at today; ApplyInvoiceClientDefaults moves the due date once a client is
    // chosen.
    setPickerDate(m_date, QDate::currentDate());
    setPickerDate(m_due, QDate::currentDate());
    UpdateInvoiceButtons();
    m_date->setFocus();
}

void To_pavoutEdit::BtEditClick()
{
    // Needs the edit right, no edit already open and a current invoice.
    if (!m_mayEdit || editingHeader() || currentInvoice() == 0)
        return;
    m_dati->O_PAVOUT_HD.edit();
    // The discount at the start of the edit is kept so that checkHeaderNumbers and
    // saveInvoiceHeader can compare it with the new one.
    m_discountAtEdit = m_dati->O_PAVOUT_HD.field(QStringLiteral("ATLAIDE")).asDouble();
    UpdateInvoiceButtons();
    m_date->setFocus();
}

void To_pavoutEdit::NUMURSExit()
{
    // The counter moves forward from the number just typed, and the destructor stores it.
    m_nextNumber = journal::counterAfterNumber(m_number->text(), m_nextNumber);
}

int To_pavoutEdit::ValidateInvoiceHeader()
{
    fb::DataSet &d = m_dati->O_PAVOUT_HD;
    // The dates are written into the dataset first, so the save stores what the pickers show even
    // when the check passes.
    d.setValue(QStringLiteral("DATUMS"), pickerValue(m_date));
    d.setValue(QStringLiteral("APMAKS_LIDZ"), pickerValue(m_due));
    journal::InvoiceHeaderInput h;
    h.date = pickerDate(m_date);
    // The check also gets the stored day from before the edit (oldValue), beside the new one.
    h.storedDay = d.oldValue(QStringLiteral("DATUMS")).toDate();
    h.number = d.field(QStringLiteral("NUMURS")).asString();
    h.client = d.field(QStringLiteral("ISKLIENTS")).asInt();
    h.contract = d.field(QStringLiteral("ISLIGUMS")).asInt();
    h.caseKey = d.field(QStringLiteral("ISLIETA")).asInt();
    // A refusal is shown and -1 returned; 1 means the header may be saved.
    if (const auto refusal = journal::checkInvoiceHeader(m_session, h)) {
        core::showRefusal(*refusal, this);
        return -1;
    }
    return 1;
}

// The header's number boxes, checked before they are stored.
bool To_pavoutEdit::checkHeaderNumbers()
{
    const fb::DataSet &d = m_dati->O_PAVOUT_HD;
    journal::InvoiceHeaderNumbers h;
    // A new row has no key yet, so the invoice key is given only when editing.
    if (d.state() != fb::DataSet::State::Insert)
        h.invoice = d.field(QStringLiteral("ISN")).asInt();
    h.discountAtEdit = m_discountAtEdit;
    h.discount = boxNumber(m_discount, d.field(QStringLiteral("ATLAIDE")));
    // The paid amount is checked only when its box can be edited, which is when it is listed in
    // m_headerControls.
    h.paidShown = m_headerControls.contains(m_paid);
    h.paid = boxNumber(m_paid, d.field(QStringLiteral("APMAKS_SUM")));
    if (const auto refusal = journal::checkInvoiceHeaderNumbers(m_session, h)) {
        core::showRefusal(*refusal, this);
        return false;
    }
    return true;
}

// The line's number boxes, checked before they are stored.
bool To_pavoutEdit::checkLineNumbers()
{
    const fb::DataSet &d = m_dati->O_PAVOUT_DT;
    journal::InvoiceLineNumbers l;
    // The check is made against the invoice whose lines are shown, not the list's current row.
    l.invoice = m_linesInvoice;
    if (d.state() != fb::DataSet::State::Insert)
        l.line = d.field(QStringLiteral("ISN")).asInt();
    // "T" in DAUDZUMS_GABALI marks a line whose quantity is counted; the caption and the duration
    // text are passed so the check can read the box as the user sees it.
    l.counted = d.field(QStringLiteral("DAUDZUMS_GABALI")).asString() == QLatin1String("T");
    l.durationCaption = m_durationCaption->text();
    l.duration = m_duration->text();
    l.quantity = d.field(QStringLiteral("DAUDZUMS")).asDouble();
    l.vat = d.field(QStringLiteral("NODOKLIS")).asDouble();
    l.discount = boxNumber(m_lineDiscount, d.field(QStringLiteral("ATLAIDE")));
    l.price = boxNumber(m_price, d.field(QStringLiteral("CENA")));
    if (const auto refusal = journal::checkInvoiceLineNumbers(m_session, l)) {
        core::showRefusal(*refusal, this);
        return false;
    }
    return true;
}

// Saves the header: checks the boxes, stores them, validates, then inserts or updates and reloads.
// A new invoice goes straight on to its first line.
void To_pavoutEdit::BtSaveClick()
{
    if (!editingHeader())
        return;
    // Moving the focus away first makes the edited box finish (NUMURSExit for the number) before
    // anything is read.
    m_hidden->setFocus();
    // The boxes are checked before anything is stored, so a refusal leaves the dataset as it was.
    if (!checkHeaderNumbers() || !m_headerBinder->checkInput())
        return;
    fb::DataSet &d = m_dati->O_PAVOUT_HD;
    m_headerBinder->store();
    // The discount keeps its stored precision unless the user typed another value.
    d.setValue(QStringLiteral("ATLAIDE"),
               keptOrTyped(m_discount->text(), d.field(QStringLiteral("ATLAIDE"))));
    if (m_headerControls.contains(m_paid)) {
        // The paid amount is written only when its text differs from the stored amount's text, so
        // a rounded display never overwrites the exact value.
        if (m_paid->text() != amountText(d.field(QStringLiteral("APMAKS_SUM"))))
            d.setValue(QStringLiteral("APMAKS_SUM"),
                       typedAmount(m_paid->text(), d.field(QStringLiteral("APMAKS_SUM")).value()));
        // The paid date is written only when the picker differs from the stored date.
        if (pickerDate(m_paidDate) != d.field(QStringLiteral("APMAKS_DAT")).asDate())
            d.setValue(QStringLiteral("APMAKS_DAT"), pickerValue(m_paidDate));
    }
    // Checked after storing, because the value may have come from the typed text.
    if (!isAmount(d.field(QStringLiteral("APMAKS_SUM")))) {
        core::showRefusal({core::moneyRangeMessage(), m_paid->objectName()}, this);
        return;
    }
    if (ValidateInvoiceHeader() < 0)
        return;
    // The series of a new invoice becomes the default for the next one, even if the save below
    // fails.
    const bool isNew = d.state() == fb::DataSet::State::Insert;
    int isn = 0;
    if (isNew) {
        m_defaultSeries = d.field(QStringLiteral("SERIJA")).asString();
        try {
            isn = journal::saveInvoiceHeader(m_session, d, 0);
        } catch (const journal::InvoiceNumberRefused &refused) {
            core::showRefusal({refused.message(), QStringLiteral("NUMURS")}, this);
            return;
        } catch (const std::exception &error) {
            // Any other failure drops the new row and reloads the list, and the message is shown.
            d.cancel();
            platform::showError(
                    platform::dialogs(),
                    QStringLiteral(
                            "Nevarēju saglabāt datus, nav korekti aizpildīti visi lauki !!! "),
                    error);
            RefreshInvoiceList(currentInvoice(), false);
            return;
        }
    } else {
        try {
            isn = journal::saveInvoiceHeader(m_session, d, m_discountAtEdit);
        } catch (const journal::InvoiceNumberRefused &refused) {
            core::showRefusal({refused.message(), QStringLiteral("NUMURS")}, this);
            return;
        } catch (const fb::StaleRowError &e) {
            showHeaderAfresh(e);
            return;
        }
    }
    // move is true here, so an invoice whose date lies outside the filter moves the filter to that
    // date and is shown.
    RefreshInvoiceList(isn, true);
    UpdateInvoiceButtons();
    if (isNew) {
        // Turning to page 1 runs showLines, which sets m_linesInvoice to the saved invoice, so
        // BtNewPRClick can start its first line.
        m_pages->setCurrentIndex(1);
        BtNewPRClick();
    } else {
        m_grid->setFocus();
    }
}

// Reopens the list after a stale-row refusal and, when the invoice still exists, edits it again
// with the typed values put back on top of the fresh record.
void To_pavoutEdit::showHeaderAfresh(const fb::StaleRowError &refused)
{
    fb::DataSet &d = m_dati->O_PAVOUT_HD;
    // The key and the typed values are taken before the reload, which replaces the record.
    const int isn = d.field(QStringLiteral("ISN")).asInt();
    const QVariantMap typed = core::refuseStale(d, refused);
    RefreshInvoiceList(isn, false);
    // Stops when the invoice was deleted or is no longer in the filtered list.
    if (refused.deleted() || currentInvoice() != isn)
        return;
    BtEditClick();
    // BtEditClick may refuse, for example without the edit right; the typed values are put back
    // only into an open edit.
    if (!editingHeader())
        return;
    core::putBack(d, typed);
    // Reloads the contract and case lookups for the client now in the record and fills the boxes
    // from it.
    headerScrolled();
}

// Line counterpart of showHeaderAfresh: reloads the lines, finds the line again by its key,
// reopens it for editing and puts the typed values back.
void To_pavoutEdit::showLineAfresh(const fb::StaleRowError &refused)
{
    fb::DataSet &d = m_dati->O_PAVOUT_DT;
    const int isn = d.field(QStringLiteral("ISN")).asInt();
    const QVariantMap typed = core::refuseStale(d, refused);
    RefreshInvoiceLines();
    if (!refused.deleted() && d.locate(QStringLiteral("ISN"), isn)) {
        core::selectGridRow(m_lineGrid, d.recNo());
        BtEditPRClick();
        if (editingLine()) {
            core::putBack(d, typed);
            loadLineControls();
        }
    }
    // Buttons and totals are refreshed whichever way the recovery went.
    UpdateInvoiceLineButtons();
    ShowInvoiceTotals();
}

void To_pavoutEdit::BtDeleteClick()
{
    if (!m_mayDelete || editingHeader())
        return;
    const int isn = currentInvoice();
    // The delete check gets the key and the paid amount, so a paid invoice can be refused before
    // the question is asked.
    if (const auto refusal = journal::checkInvoiceDelete(
                isn, m_dati->O_PAVOUT_HD.field(QStringLiteral("APMAKS_SUM")).value())) {
        core::showRefusal(*refusal, this);
        return;
    }
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst rēķinu ?"))) {
        UpdateInvoiceButtons();
        return;
    }
    // A refusal from the delete itself is shown, and the list reloads either way, with the first
    // row current.
    if (const auto refusal = journal::deleteInvoiceHeader(m_session, isn))
        core::showRefusal(*refusal, this);
    RefreshInvoiceList(0, false);
    UpdateInvoiceButtons();
}

void To_pavoutEdit::pickClient()
{
    // Works only while a header is being edited, since it writes to the record.
    if (!editingHeader())
        return;
    fb::DataSet &d = m_dati->O_PAVOUT_HD;
    // Storing first makes the combo's current choice the preselected client in the list window.
    m_headerBinder->store();
    const int current = d.field(QStringLiteral("ISKLIENTS")).asInt();
    const int isn = core::pickIsn(core::windows::n_klientsSaraksts, this, current);
    // The list window may return 0 for no choice, and the edit may have ended while it was open,
    // so both are checked again.
    if (isn == 0 || !editingHeader())
        return;
    d.setValue(QStringLiteral("ISKLIENTS"), isn);
    // A client not in the combo, such as one just created in the list window, needs the lookup
    // reloaded.
    if (m_client->findData(isn) < 0) {
        m_dati->ReloadInvoiceClientLookup();
        core::fillLookup(m_client, m_dati->N_KLIENTS);
    }
    ApplyInvoiceClientDefaults();
}

// Reloads the contract and case lists for the record's client; while editing, it also sets the due
// date and replaces a contract or case that does not belong to the client.
void To_pavoutEdit::ApplyInvoiceClientDefaults()
{
    fb::DataSet &d = m_dati->O_PAVOUT_HD;
    const int client = d.field(QStringLiteral("ISKLIENTS")).asInt();
    m_dati->ReloadInvoiceContractAndCaseLookups(client);
    core::fillLookup(m_contract, m_dati->N_LIGUMS);
    core::fillLookup(m_case, m_dati->N_LIETA);
    if (editingHeader()) {
        // Due date is the invoice date, or today when blank, plus the client's KONSIGN_DIENAS
        // days, cut to whole days. Example: 10.03 with 30 gives 09.04; 14.7 days count as 14.
        const QDate date = pickerDate(m_date).isValid() ? pickerDate(m_date) : QDate::currentDate();
        const double days = core::LookupNumber(
                m_session, QStringLiteral("N_KLIENTS"), client, QStringLiteral("KONSIGN_DIENAS"));
        setPickerDate(m_due, date.addDays(qint64(days)));
        // A contract or case of another client would be refused on saving: the client's first.
        const auto [contract, caseKey] = journal::firstContractAndCase(m_session, client);
        // A key of 1 is kept as it is, whether or not the lists hold it.
        auto owned = [](const core::LookupItems &items, int key) {
            return key == 1 || core::containsKey(items, key);
        };
        if (!owned(m_dati->N_LIGUMS, d.field(QStringLiteral("ISLIGUMS")).asInt()))
            d.setValue(QStringLiteral("ISLIGUMS"), contract ? QVariant(contract) : QVariant());
        if (!owned(m_dati->N_LIETA, d.field(QStringLiteral("ISLIETA")).asInt()))
            d.setValue(QStringLiteral("ISLIETA"), caseKey ? QVariant(caseKey) : QVariant());
        // The hand-filled boxes are read before the binder reload and written back after it, so
        // their typed but unsaved contents are kept.
        const QString discount = m_discount->text(), paid = m_paid->text();
        const QDate paidDate = pickerDate(m_paidDate);
        const QDate invoiceDate = pickerDate(m_date), due = pickerDate(m_due);
        m_headerBinder->load();
        m_discount->setText(discount);
        m_paid->setText(paid);
        setPickerDate(m_paidDate, paidDate);
        setPickerDate(m_date, invoiceDate);
        setPickerDate(m_due, due);
    }
}

// ---- lines ----

void To_pavoutEdit::showList()
{
    // The list reloads while keeping the current invoice, and the caption loses the invoice part
    // that showLines added.
    RefreshInvoiceList(currentInvoice(), false);
    if (!m_baseCaption.isEmpty())
        setWindowTitle(m_baseCaption);
    if (auto *panel = findChild<QLabel *>(QStringLiteral("statusPanel2")))
        panel->clear();
}

void To_pavoutEdit::showLines()
{
    if (m_baseCaption.isEmpty())
        m_baseCaption = windowTitle();
    // m_linesInvoice is fixed here and stays until the lines page is opened again; every line
    // command acts on it.
    m_linesInvoice = currentInvoice();
    const fb::DataSet &d = m_dati->O_PAVOUT_HD;
    if (m_linesInvoice != 0)
        setWindowTitle(
                m_baseCaption + QStringLiteral(" \\ ")
                + d.field(QStringLiteral("DATUMS")).asDate().toString(QStringLiteral("dd.MM.yyyy"))
                + QLatin1Char('-') + d.field(QStringLiteral("NUMURS")).asString() + QLatin1Char('-')
                + d.field(QStringLiteral("KLIENTS")).asString());
    m_lineGrid->setFocus();
    // The lines reload with m_linesInvoice already set, then the buttons and totals follow.
    RefreshInvoiceLines();
    UpdateInvoiceLineButtons();
    ShowInvoiceTotals();
}

void To_pavoutEdit::RefreshInvoiceLines()
{
    // Selecting the first row runs while m_filling is set, so the row handler does not react.
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    // Opens the lines of m_linesInvoice in m_lineOrder; with m_linesInvoice 0 the query gets key
    // 0.
    m_dati->openLines(m_linesInvoice, m_lineOrder);
    if (!m_dati->O_PAVOUT_DT.isEmpty()) {
        m_dati->O_PAVOUT_DT.first();
        core::selectGridRow(m_lineGrid, 0);
    }
    // Fills the boxes from the first line, or blanks them when there are no lines.
    lineScrolled();
}

void To_pavoutEdit::lineScrolled()
{
    loadLineControls();
}

void To_pavoutEdit::loadLineControls()
{
    const fb::DataSet &d = m_dati->O_PAVOUT_DT;
    // Blocking keeps durationChanged from writing DAUDZUMS back while the box is filled.
    const QSignalBlocker block(m_duration);
    if (!d.isOpen() || d.recNo() < 0) {
        m_service->setCurrentIndex(-1);
        m_text->clear();
        m_duration->clear();
        m_price->clear();
        m_lineDiscount->clear();
        setPickerDate(m_serviceDate, {});
        return;
    }
    m_lineBinder->load();
    const bool counted
            = d.field(QStringLiteral("DAUDZUMS_GABALI")).asString() == QLatin1String("T");
    // The quantity is shown by To_pavoutDati::quantityText according to the counted flag, and the
    // caption is set to match.
    m_duration->setText(
            To_pavoutDati::quantityText(d.field(QStringLiteral("DAUDZUMS")).value(), counted));
    m_durationCaption->setText(To_pavoutDati::quantityCaption(counted));
    m_price->setText(amountText(d.field(QStringLiteral("CENA"))));
    m_lineDiscount->setText(amountText(d.field(QStringLiteral("ATLAIDE"))));
    setPickerDate(m_serviceDate, d.field(QStringLiteral("PAKALP_DAT")).asDate());
}

void To_pavoutEdit::ShowInvoiceTotals()
{
    // Totals come for the shown invoice, or for the list's current one when no lines invoice is
    // set.
    const auto totals
            = journal::invoiceTotals(m_session, m_linesInvoice ? m_linesInvoice : currentInvoice());
    const std::pair<QLabel *, double> shown[] = {{m_net, totals ? totals->net : 0},
                                                 {m_vat, totals ? totals->vat : 0},
                                                 {m_total, totals ? totals->total : 0}};
    for (const auto &[label, amount] : shown)
        label->setText(totals ? QString::asprintf("%10.2f", amount) : QString());
}

void To_pavoutEdit::BtNewPRClick()
{
    // A line needs an invoice whose lines are shown.
    if (!m_mayAdd || editingLine() || m_linesInvoice == 0)
        return;
    fb::DataSet &d = m_dati->O_PAVOUT_DT;
    if (!d.isOpen())
        RefreshInvoiceLines();
    d.append();
    // A new line starts with quantity 1 and with the invoice's stored discount, read from
    // O_PAVOUT_HD by key.
    d.setValue(QStringLiteral("DAUDZUMS"), 1.0);
    d.setValue(QStringLiteral("ATLAIDE"),
               core::LookupNumber(m_session,
                                  QStringLiteral("O_PAVOUT_HD"),
                                  m_linesInvoice,
                                  QStringLiteral("ATLAIDE")));
    // ISPAVOUTHD ties the line to the invoice being shown.
    d.setValue(QStringLiteral("ISPAVOUTHD"), m_linesInvoice);
    loadLineControls();
    UpdateInvoiceLineButtons();
    m_serviceButton->setFocus();
}

void To_pavoutEdit::BtEditPRClick()
{
    // Needs the edit right, no edit already open and a current line.
    if (!m_mayEdit || editingLine() || m_dati->O_PAVOUT_DT.recNo() < 0)
        return;
    m_dati->O_PAVOUT_DT.edit();
    UpdateInvoiceLineButtons();
    m_serviceButton->setFocus();
}

// Works only while a line is being edited; the global ::pickService opens the service list, not
// this member.
void To_pavoutEdit::pickService()
{
    if (!editingLine())
        return;
    fb::DataSet &d = m_dati->O_PAVOUT_DT;
    m_lineBinder->store();
    const int current = d.field(QStringLiteral("ISPRECE")).asInt();
    const int isn = ::pickService(this, current);
    // The list window may return 0, or the edit may have ended while it was open.
    if (isn == 0 || !editingLine())
        return;
    d.setValue(QStringLiteral("ISPRECE"), isn);
    // A service not in the combo needs the service lookup reloaded before it can be shown.
    if (m_service->findData(isn) < 0) {
        m_dati->ReloadInvoiceServiceLookup();
        core::fillLookup(m_service, m_dati->N_PRECE);
    }
    ApplyInvoiceLinePrice(isn);
    // The duration comes next once the line is priced.
    m_duration->setFocus();
}

// Prices the line for its service and the invoice's client. The typed discount is stored first so
// the pricing sees it, and journal::applyInvoiceLinePrice returns whether the service is counted,
// which is stored as "T" or "F".
void To_pavoutEdit::ApplyInvoiceLinePrice(int service)
{
    if (!editingLine())
        return;
    fb::DataSet &d = m_dati->O_PAVOUT_DT;
    // The client is read from the stored invoice header, not from the header boxes.
    const int client = core::LookupNumber(
            m_session, QStringLiteral("O_PAVOUT_HD"), m_linesInvoice, QStringLiteral("ISKLIENTS"));
    d.setValue(QStringLiteral("ATLAIDE"),
               keptOrTyped(m_lineDiscount->text(), d.field(QStringLiteral("ATLAIDE"))));
    // Priced for the service's day, or the invoice's while the line has none.
    const QDate day = pickerDate(m_serviceDate);
    const bool counted = journal::applyInvoiceLinePrice(
            m_session,
            d,
            service,
            client,
            day.isValid() ? day
                          : journal::invoiceHead(m_session, m_linesInvoice)
                                    .value_or(journal::InvoiceHead{})
                                    .date.date());
    d.setValue(QStringLiteral("DAUDZUMS_GABALI"),
               counted ? QStringLiteral("T") : QStringLiteral("F"));
    // The duration and comment typed so far are kept across the binder reload and put back after
    // it.
    const QString duration = m_duration->text();
    const QString text = m_text->toPlainText();
    m_lineBinder->load();
    m_text->setPlainText(text);
    setPickerDate(m_serviceDate, day);
    m_durationCaption->setText(To_pavoutDati::quantityCaption(counted));
    m_price->setText(amountText(d.field(QStringLiteral("CENA"))));
    m_lineDiscount->setText(amountText(d.field(QStringLiteral("ATLAIDE"))));
    // The duration text is restored without firing durationChanged, so DAUDZUMS stays as it is
    // now.
    const QSignalBlocker block(m_duration);
    m_duration->setText(duration);
}

void To_pavoutEdit::durationChanged()
{
    if (!editingLine())
        return;
    // A text parseDuration cannot read leaves DAUDZUMS unchanged, so the save checks see the last
    // good value.
    if (const auto hours = journal::parseDuration(m_duration->text()))
        m_dati->O_PAVOUT_DT.setValue(QStringLiteral("DAUDZUMS"), *hours);
}

void To_pavoutEdit::BtSavePRClick()
{
    if (!editingLine())
        return;
    // Moving the focus makes the edited box finish before it is read.
    m_hidden->setFocus();
    // The boxes are checked before anything is stored, as for the header.
    if (!checkLineNumbers() || !m_lineBinder->checkInput())
        return;
    fb::DataSet &d = m_dati->O_PAVOUT_DT;
    m_lineBinder->store();
    // A blank service date is stored as null.
    d.setValue(QStringLiteral("PAKALP_DAT"), pickerValue(m_serviceDate));
    d.setValue(QStringLiteral("CENA"),
               keptOrTyped(m_price->text(), d.field(QStringLiteral("CENA"))));
    d.setValue(QStringLiteral("ATLAIDE"),
               keptOrTyped(m_lineDiscount->text(), d.field(QStringLiteral("ATLAIDE"))));
    const fb::FieldValue price = d.field(QStringLiteral("CENA"));
    // The service, the quantity and the price, or no price when CENA is null, are checked before
    // saving.
    const journal::InvoiceLineValues values{
            d.field(QStringLiteral("ISPRECE")).asInt(),
            d.field(QStringLiteral("DAUDZUMS")).asDouble(),
            price.isNull() ? std::nullopt : std::optional<double>(price.asDouble())};
    if (const auto refusal = journal::checkInvoiceLine(values)) {
        core::showRefusal(*refusal, this);
        return;
    }
    // The invoice's number and date are read once here and passed to the save.
    const journal::InvoiceHead head
            = journal::invoiceHead(m_session, m_linesInvoice).value_or(journal::InvoiceHead{});
    const bool isNew = d.state() == fb::DataSet::State::Insert;
    int isn = 0;
    if (isNew) {
        try {
            isn = journal::saveNewInvoiceLine(m_session, d, head.number, head.date);
        } catch (const std::exception &error) {
            platform::showError(platform::dialogs(),
                                QStringLiteral("Saglabāt neizdevās, mēiģinat vēlreiz !!! \n\n"),
                                error);
            return;
        }
        // After adding a line the list is ordered by line key, and this order is what the
        // destructor stores.
        m_lineOrder = QStringLiteral(" O_PAVOUT_DT.ISN ");
    } else {
        try {
            isn = journal::saveInvoiceLine(m_session, d, head.number, head.date);
        } catch (const fb::StaleRowError &e) {
            showLineAfresh(e);
            return;
        }
    }
    RefreshInvoiceLines();
    // The saved line is found again by key and selected; if it is missing, the first line stays
    // current.
    if (m_dati->O_PAVOUT_DT.locate(QStringLiteral("ISN"), isn)) {
        core::selectGridRow(m_lineGrid, m_dati->O_PAVOUT_DT.recNo());
        loadLineControls();
    }
    UpdateInvoiceLineButtons();
    m_lineGrid->setFocus();
    ShowInvoiceTotals();
}

void To_pavoutEdit::BtDeletePRClick()
{
    if (!m_mayDelete || editingLine())
        return;
    const fb::DataSet &d = m_dati->O_PAVOUT_DT;
    // With no current line, or one whose key is 0, nothing is deleted and a message says so.
    if (!d.isOpen() || d.recNo() < 0 || d.field(QStringLiteral("ISN")).asInt() == 0) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
    } else if (platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst ?"))) {
        QList<int> keys;
        const int isnColumn = d.fieldIndex(QStringLiteral("ISN"));
        // Every selected row is deleted, not only the current one, by collecting each row's ISN.
        for (const QModelIndex &row : m_lineGrid->selectionModel()->selectedRows())
            keys << d.value(row.row(), isnColumn).toInt();
        const journal::InvoiceHead head
                = journal::invoiceHead(m_session, m_linesInvoice).value_or(journal::InvoiceHead{});
        // An empty text from deleteInvoiceLines means no refusal; any other text is shown, and the
        // lines reload either way.
        const QString refusal
                = journal::deleteInvoiceLines(m_session, keys, head.number, head.date);
        if (!refusal.isEmpty())
            platform::dialogs().message(refusal);
        RefreshInvoiceLines();
    }
    UpdateInvoiceLineButtons();
    ShowInvoiceTotals();
}

// ---- commands the lead wires ----

void To_pavoutEdit::BtPrintClick()
{
    // Runs the print handler only when one is set, guarded like the tool commands.
    if (printInvoice)
        core::guarded([this] { printInvoice(*this); });
}

void To_pavoutEdit::Apmaksatrinu1Click()
{
    // Runs only when the handler is set and the action is enabled, so a missing pay right also
    // blocks the Ctrl+A path.
    if (payInvoice && m_pay->isEnabled())
        core::guarded([this] { payInvoice(*this); });
}

void To_pavoutEdit::Klientabilance1Click()
{
    // Runs the client balance handler only when one is set.
    if (clientBalance)
        core::guarded([this] { clientBalance(*this); });
}
