#include "journal/entries/journalcontroller.h"

#include "core/procs/agentlist.h"
#include "core/procs/lookups.h"
#include "core/procs/money.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/shell/gridlayout.h"
#include "core/shell/windowids.h"
#include "core/ui/listwindow.h"
#include "core/ui/toolwindow.h"
#include "journal/entries/entrylogic.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsfiltrs.h"
#include "journal/ui/journalgrid.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"
#include "reference/services/n_prece.h"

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
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");
// The invoiced duration's edit mask as the system writes it; see journal::qtInputMask.
const QString kDurationMask = QStringLiteral("!90:00;1;_");

QString money(double v)
{
    return QString::number(v, 'f', 2);
}

double readNumber(const QString &text)
{
    return journal::ParseDuration(text).value_or(0);
}

double readNumber(const QLineEdit *edit)
{
    return readNumber(edit->text());
}

QString vatText(double v)
{
    return QString::number(v);
}

// A box that shows fewer decimals than the entry holds: the entry's own value while the box
// shows the text made from it, else the number typed. A price of 2.675 shown as "2.67" stays
// 2.675 unless the user types another.
double keptOrTyped(const QLineEdit *edit, const fb::FieldValue &value, QString (*shown)(double))
{
    if (!value.isNull() && edit->text() == shown(value.asDouble()))
        return value.asDouble();
    return readNumber(edit);
}

void fillItems(QComboBox *box, const QVector<To_zurnalsDati::Item> &items, int key)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const auto &item : items)
        box->addItem(item.text, item.isn);
    box->setCurrentIndex(box->findData(key));
}

int keyOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

} // namespace

QStringList JournalController::columnFields()
{
    return {QStringLiteral("DATUMS"),
            QStringLiteral("PR_GRUPA"),
            QStringLiteral("PRECE"),
            QStringLiteral("Fio"),
            QStringLiteral("KLIENTS"),
            QStringLiteral("LIETA_GNOS"),
            QStringLiteral("AtbildigaisFio"),
            QStringLiteral("shTxtRekina"),
            QStringLiteral("shIlgums"),
            QStringLiteral("shIlgumsRekina"),
            QStringLiteral("RekinaNr"),
            QStringLiteral("ShCena"),
            QStringLiteral("ShSumma")};
}

JournalController::JournalController(TMainFormDati &session, QWidget *window)
    : QObject(window)
    , m_session(session)
    , m_window(window)
{
    m_mayEdit = HasRight(session, QStringLiteral("08"), 1);
    m_mayAdd = HasRight(session, QStringLiteral("08"), 2);
    m_mayDelete = HasRight(session, QStringLiteral("08"), 3);
    m_mayInvoice = HasRight(session, QStringLiteral("09"), 2);
    m_dati = new To_zurnalsDati(session, this);
    o_zurnalsDati = m_dati;
    m_filtrs = new To_zurnalsFiltrs(session, window);
    o_zurnalsFiltrs = m_filtrs;

    auto action = [this](const char *name, void (JournalController::*run)()) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] {
            core::guarded([&] { (this->*run)(); });
        });
        return a;
    };
    actNew = action("actJauns", &JournalController::newEntry);
    actEdit = action("actEdit", &JournalController::editEntry);
    actDelete = action("actDelete", &JournalController::deleteEntry);
    actSave = new QAction(this);
    actSave->setObjectName(QStringLiteral("actSave"));
    connect(actSave, &QAction::triggered, this, [this] { core::guarded([this] { saveEntry(); }); });
    actOpenAtStart = new QAction(QStringLiteral("Pēc paroles ievada atvērt šo logu"), this);
    actOpenAtStart->setCheckable(true);

    buildPanel();
    buildGrid();
}

JournalController::~JournalController()
{
    writeSettings();
    // The dialog writes its period now, while the session still stands.
    delete m_filtrs;
    if (o_zurnalsDati == m_dati)
        o_zurnalsDati = nullptr;
}

To_zurnalsFiltrs *JournalController::filtrs() const
{
    return o_zurnalsFiltrs ? o_zurnalsFiltrs : m_filtrs;
}

bool JournalController::hidesPrices() const
{
    return m_dati->hidesPrices();
}

void JournalController::setDocLinks(std::function<void(const QString &)> show,
                                    std::function<QString()> read)
{
    m_showLinks = std::move(show);
    m_readLinks = std::move(read);
}

void JournalController::readSettings()
{
    platform::Registry reg;
    if (!reg.openKey(kKey, false))
        return;
    m_sort.restore(reg.readString(QStringLiteral("Kartiba")).value_or(QString()));
    actOpenAtStart->setChecked(reg.readBool(QStringLiteral("AtvertLogu")).value_or(false));
    m_lastService = reg.readInteger(QStringLiteral("LastIsprece")).value_or(0);
}

void JournalController::writeSettings() const
{
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeString(QStringLiteral("Kartiba"), m_sort.orderText());
        reg.writeBool(QStringLiteral("AtvertLogu"), actOpenAtStart->isChecked());
        reg.writeInteger(QStringLiteral("LastIsprece"), m_lastService);
    }
}

void JournalController::buildGrid()
{
    m_grid = new QTableView(m_window);
    m_grid->setObjectName(QStringLiteral("grdO_ZURNALS"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->verticalHeader()->hide();
    m_model = new fb::DataSetModel(&m_dati->O_ZURNALS, this);
    m_dati->installCalculatedColumns(m_model);
    m_model->setColumns(columnFields(),
                        {QStringLiteral("Datums"),
                         QStringLiteral("Darbības tips"),
                         QStringLiteral("Pakalpojums/Izdevums"),
                         QStringLiteral("Darbinieks"),
                         QStringLiteral("Klients"),
                         QStringLiteral("Lieta"),
                         QStringLiteral("Lietas atbildīgais"),
                         QStringLiteral("Darba apraksts"),
                         QStringLiteral("Ilgums"),
                         QStringLiteral("Ilgums rēķinā"),
                         QStringLiteral("Rēķina Nr"),
                         QStringLiteral("Takse"),
                         QStringLiteral("Summa")});
    m_grid->setModel(m_model);
    // The designed widths, widened where this machine's font would cut a title, a date or an
    // amount.
    const int widths[] = {78, 71, 200, 140, 237, 147, 200, 220, 37, 0, 90, 43, 44};
    const QFontMetrics titles(m_grid->horizontalHeader()->font());
    const QFontMetrics cells(m_grid->font());
    for (int i = 0; i < int(std::size(widths)); ++i) {
        if (widths[i] == 0)
            continue;
        int width = std::max(
                widths[i],
                titles.horizontalAdvance(
                        m_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString())
                        + 16);
        if (i == 0)
            width = std::max(width, cells.horizontalAdvance(QStringLiteral("00.00.0000")) + 24);
        if (i >= 11)
            width = std::max(width, cells.horizontalAdvance(QStringLiteral("0000.00")) + 24);
        m_grid->setColumnWidth(i, width);
    }
    journal::installJournalGrid(
            m_grid,
            {8, 9, 11, 12},
            [this](int row) { return m_dati->invoiced(row); },
            [this](int column) { sortBy(columnFields().value(column)); });
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &index) {
                if (!index.isValid() || index.row() == m_dati->O_ZURNALS.recNo())
                    return;
                if (editing()) {
                    // The entry under edit stays the current one.
                    QTimer::singleShot(0, this, [this] { syncCurrent(); });
                    return;
                }
                m_dati->O_ZURNALS.moveTo(index.row());
                core::guarded([this] { fillPanel(); });
            });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (!m_mayEdit)
            return;
        core::guarded([this] { editEntry(); });
        if (editing())
            m_text->setFocus();
    });
    m_grid->installEventFilter(this);
    m_layout = std::make_unique<core::GridLayoutGuard>(m_grid);
}

bool JournalController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::FocusIn) {
        // Only the user's own way into the list counts, not the focus a closing message box
        // gives back.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            core::guarded([this] { leaveEditingForList(); });
    }
    return QObject::eventFilter(watched, event);
}

bool JournalController::leaveEditingForList()
{
    if (!editing() || m_asking)
        return true;
    m_asking = true;
    const bool cancel = platform::dialogs().question(QStringLiteral("Vai atcelt datu labošanu ?"));
    m_asking = false;
    if (!cancel) {
        QTimer::singleShot(0, m_date, [this] { m_date->setFocus(); });
        return false;
    }
    m_dati->O_ZURNALS.cancel();
    syncCurrent();
    fillPanel();
    UpdateJournalButtons();
    return true;
}

int JournalController::currentIsn() const
{
    const fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || d.isEmpty() || d.recNo() < 0)
        return 0;
    return d.field(QStringLiteral("ISN")).asInt();
}

bool JournalController::editing() const
{
    const auto s = m_dati->O_ZURNALS.state();
    return s == fb::DataSet::State::Edit || s == fb::DataSet::State::Insert;
}

void JournalController::UpdateJournalButtons()
{
    const bool busy = editing();
    actNew->setEnabled(!busy && m_mayAdd);
    actEdit->setEnabled(!busy && m_mayEdit);
    actDelete->setEnabled(!busy && m_mayDelete);
    actSave->setEnabled(busy);
}

void JournalController::windowActivated()
{
    if (!editing())
        core::guarded([this] { RefreshJournal(currentIsn(), false); });
    m_grid->setFocus();
}

void JournalController::RefreshJournal(int isn, bool move)
{
    platform::BusyCursor busy;
    m_dati->ReloadServiceLookup();
    m_dati->ReloadEmployeeLookup();
    m_dati->O_ZURNALS.close();
    UpdateJournalButtons();
    m_conditions = journal::journalConditions(
            filtrs()->filter(), core::parseVisibleAgentList(m_session.VisibleAgentList));
    m_dati->openJournal(m_conditions, m_sort.orderText());
    const bool found = isn != 0 && m_dati->O_ZURNALS.locate(QStringLiteral("ISN"), isn);
    LoadClientList();
    syncCurrent();
    fillPanel();
    UpdateJournalButtons();
    if (isn == 0 || found || !move)
        return;
    const auto date = core::recordDate(m_session, core::DatedRecord::JournalEntry, isn);
    if (!date)
        return;
    const QDate day = *date;
    platform::dialogs().message(
            QStringLiteral("Esošais filtrs tiek pārlikts uz darbības datumu !!!"));
    filtrs()->setPeriod(day, day);
    RefreshJournal(isn, false);
}

void JournalController::syncCurrent()
{
    const int row = m_dati->O_ZURNALS.recNo();
    if (row >= 0 && row < m_model->rowCount()) {
        const QSignalBlocker block(m_grid->selectionModel());
        journal::selectGridRow(m_grid, row);
        m_grid->viewport()->update();
    }
}

void JournalController::sortBy(const QString &field)
{
    m_sort.click(field);
    journal::showSortArrow(
            m_grid, columnFields().indexOf(m_sort.sortedField()), m_sort.descending());
    core::guarded([this] { RefreshJournal(currentIsn(), false); });
}

void JournalController::runFilterDialog()
{
    filtrs()->exec();
    core::guarded([this] { RefreshJournal(currentIsn(), false); });
}

void JournalController::addQuickPeriods(QMenu *menu)
{
    const QStringList captions = journal::quickPeriodCaptions();
    for (int i = 0; i < captions.size(); ++i)
        menu->addAction(captions[i], this, [this, i] {
            const auto [from, to] = journal::quickPeriod(i, QDate::currentDate());
            filtrs()->setPeriod(from, to);
            core::guarded([this] { RefreshJournal(currentIsn(), false); });
        });
}

void JournalController::deleteEntry()
{
    const int isn = currentIsn();
    if (isn == 0) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (d.field(QStringLiteral("ISPAVOUTDT")).asInt() >= 1
        || d.field(QStringLiteral("REKINS_IZRAKSTITS")).asString() == QLatin1String("T")) {
        platform::dialogs().message(
                QStringLiteral("Šim ierakstam ir izveidots rēķins, dzēst nedrīkst !!!"));
        return;
    }
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst šo ierakstu ?")))
        return;
    try {
        journal::deleteEntry(m_session, d);
    } catch (const platform::Error &e) {
        platform::dialogs().message(QStringLiteral("Izdzēst neizdevās !!! \n\n (") + e.message()
                                    + QLatin1Char(')'));
    }
    RefreshJournal(0, false);
    UpdateJournalButtons();
}

// ---- the entry panel ----

void JournalController::buildPanel()
{
    m_panel = new QWidget(m_window);
    m_panel->setObjectName(QStringLiteral("pnlIeraksts"));
    auto *g = new QGridLayout(m_panel);
    g->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const QString &name, const QString &text, int row, int col) {
        auto *l = new QLabel(text, m_panel);
        l->setObjectName(name);
        g->addWidget(l, row, col);
        return l;
    };
    auto combo = [&](const QString &name, int rows) {
        auto *c = new QComboBox(m_panel);
        c->setObjectName(name);
        c->setMaxVisibleItems(rows);
        return c;
    };
    auto edit = [&](const QString &name, int width) {
        auto *e = new QLineEdit(m_panel);
        e->setObjectName(name);
        e->setFixedWidth(width);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    auto picker = [&](const QString &name, const QString &caption, int row) {
        auto *b = new QToolButton(m_panel);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(80);
        g->addWidget(b, row, 0);
        return b;
    };
    label(QStringLiteral("lbDatums"), QStringLiteral("Datums"), 0, 0);
    m_date = core::dateEdit(QStringLiteral("dtDatums"), m_panel);
    g->addWidget(m_date, 0, 1, Qt::AlignLeft);
    QToolButton *pickServiceButton
            = picker(QStringLiteral("btPrIzvele"), QStringLiteral("Pakalp."), 1);
    m_service = combo(QStringLiteral("ISPRECE"), 20);
    g->addWidget(m_service, 1, 1);
    QToolButton *pickAgentButton
            = picker(QStringLiteral("btDarbinieks"), QStringLiteral("Darbinieks"), 2);
    m_agent = combo(QStringLiteral("ISAGENTS"), 20);
    g->addWidget(m_agent, 2, 1);
    QToolButton *pickClientButton
            = picker(QStringLiteral("btKlients"), QStringLiteral("Klients"), 3);
    m_client = combo(QStringLiteral("cmbKlients"), 20);
    m_client->setEditable(true);
    m_client->setInsertPolicy(QComboBox::NoInsert);
    m_client->setCompleter(nullptr);
    g->addWidget(m_client, 3, 1);
    label(QStringLiteral("lbLigums"), QStringLiteral("Līgums"), 4, 0);
    m_contract = combo(QStringLiteral("ISLIGUMS"), 20);
    g->addWidget(m_contract, 4, 1);
    label(QStringLiteral("lbLieta"), QStringLiteral("Lieta"), 5, 0);
    m_case = combo(QStringLiteral("ISLIETA"), 20);
    g->addWidget(m_case, 5, 1);
    for (QComboBox *c : {m_service, m_agent, m_client, m_contract, m_case})
        c->setMinimumWidth(260);

    m_durationCaption = label(QStringLiteral("shIlgumsTXT"), QStringLiteral("Ilgums"), 0, 2);
    m_duration = combo(QStringLiteral("cmbIlgums"), 15);
    m_duration->setEditable(true);
    m_duration->setInsertPolicy(QComboBox::NoInsert);
    m_duration->setCompleter(nullptr);
    for (int quarter = 1; quarter <= 39; ++quarter)
        m_duration->addItem(journal::formatDuration(quarter / 4.0));
    m_duration->setEditText(QStringLiteral("1:00"));
    m_duration->setFixedWidth(80);
    g->addWidget(m_duration, 0, 3);
    label(QStringLiteral("lbIlgumsRekina"), QStringLiteral("Rēķinā"), 1, 2);
    m_invoicedDuration = edit(QStringLiteral("edIlgumsRekina"), 80);
    g->addWidget(m_invoicedDuration, 1, 3);
    m_priceControls << label(QStringLiteral("lbTakse"), QStringLiteral("Takse"), 2, 2);
    m_price = edit(QStringLiteral("CENA"), 80);
    g->addWidget(m_price, 2, 3);
    m_priceControls << m_price << label(QStringLiteral("lbPVN"), QStringLiteral("PVN"), 3, 2);
    m_vat = edit(QStringLiteral("NODOKLIS"), 80);
    g->addWidget(m_vat, 3, 3);
    m_priceControls << m_vat
                    << label(QStringLiteral("lbATLAIDE"), QStringLiteral("Atlaide(%)"), 4, 2);
    m_discount = edit(QStringLiteral("ATLAIDE"), 80);
    g->addWidget(m_discount, 4, 3);
    m_priceControls << m_discount
                    << label(QStringLiteral("lbSUMMA"), QStringLiteral("Summa"), 5, 2);
    m_sum = edit(QStringLiteral("shSumma"), 80);
    m_sum->setReadOnly(true);
    m_sum->setFocusPolicy(Qt::NoFocus);
    g->addWidget(m_sum, 5, 3);
    m_priceControls << m_sum;
    m_exclude = new QCheckBox(QStringLiteral("Neiekļaut rēķinā"), m_panel);
    m_exclude->setObjectName(QStringLiteral("NEIEKLAUT_REKINA"));
    m_invoiced = new QCheckBox(QStringLiteral("Rēķins izrakstīts"), m_panel);
    m_invoiced->setObjectName(QStringLiteral("REKINS_IZRAKSTITS"));
    m_invoiced->setEnabled(false);
    g->addWidget(m_exclude, 6, 2, 1, 2);
    g->addWidget(m_invoiced, 7, 2, 1, 2);
    m_exclude->setVisible(!m_dati->hidesPrices());
    m_invoiced->setVisible(!m_dati->hidesPrices());

    auto *textBox = new QGroupBox(QStringLiteral("Darba apraksts"), m_panel);
    auto *textLayout = new QVBoxLayout(textBox);
    textLayout->setContentsMargins(4, 4, 4, 4);
    m_text = new QPlainTextEdit(textBox);
    m_text->setObjectName(QStringLiteral("TXT_REKINA"));
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textLayout->addWidget(m_text);
    g->addWidget(textBox, 0, 4, 8, 1);
    g->addWidget(new QWidget(m_panel), 6, 0, 2, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 2);

    connect(m_duration->lineEdit(), &QLineEdit::editingFinished, this, [this] { durationLeft(); });
    connect(m_invoicedDuration, &QLineEdit::textChanged, this, [this] {
        invoicedDurationChanged();
    });
    for (QLineEdit *e : {m_price, m_vat, m_discount})
        connect(e, &QLineEdit::textChanged, this, [this] { ShowEntrySum(); });
    connect(m_service, &QComboBox::activated, this, [this] {
        core::guarded([this] { ApplyServicePrice(); });
    });
    connect(m_agent, &QComboBox::activated, this, [this] {
        if (editing())
            m_dati->O_ZURNALS.setValue(QStringLiteral("ISAGENTS"), keyOf(m_agent));
    });
    connect(m_client, &QComboBox::activated, this, [this](int index) {
        core::guarded([this, index] {
            clientChosen(journal::clientByName(
                    m_session, journal::plainClientName(m_client->itemText(index))));
        });
    });
    connect(m_client, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!m_filling)
            FilterClientList(text);
    });
    connect(pickServiceButton, &QToolButton::clicked, this, [this] {
        core::guarded([this] { pickService(); });
    });
    connect(pickAgentButton, &QToolButton::clicked, this, [this] {
        core::guarded([this] { pickAgent(); });
    });
    connect(pickClientButton, &QToolButton::clicked, this, [this] {
        core::guarded([this] { pickClient(); });
    });
}

void JournalController::FilterClientList(const QString &text)
{
    if (text.isEmpty()) {
        m_client->hidePopup();
        return;
    }
    // Only the clients whose item holds the typed text stay offered.
    const QSignalBlocker block(m_client);
    m_client->clear();
    for (const QString &item : std::as_const(m_clientItems))
        if (item.toUpper().contains(text.toUpper()))
            m_client->addItem(item);
    m_client->setCurrentIndex(-1);
    // The drop-down is not opened here: its list would take the keys still being typed.
    m_client->setEditText(text);
    m_client->lineEdit()->setCursorPosition(int(text.size()));
}

void JournalController::fillPanel()
{
    m_filling = true;
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const bool has = d.isOpen() && d.recNo() >= 0 && !d.isEmpty();
    auto f = [&](const char *name) {
        return has ? d.field(QString::fromLatin1(name)) : fb::FieldValue();
    };
    const int row = has ? d.recNo() : -1;
    const bool inserting = d.state() == fb::DataSet::State::Insert;
    m_date->setDate(f("DATUMS").isNull() ? QDate::currentDate() : f("DATUMS").asDate());
    fillItems(m_service, m_dati->services, f("ISPRECE").asInt());
    fillItems(m_agent, m_dati->employees, f("ISAGENTS").asInt());
    m_client->setEditText(f("KLIENTS").asString());
    m_duration->setEditText(has && !inserting ? m_dati->calculated(QStringLiteral("shIlgums"), row)
                                              : QString());
    m_counted = f("DAUDZUMS_GABALI").asString() == QLatin1String("T");
    m_invoicedDuration->setInputMask(m_counted ? QString() : journal::qtInputMask(kDurationMask));
    setInvoicedDuration(has && !inserting
                                ? m_dati->calculated(QStringLiteral("shIlgumsRekina"), row)
                                : QString());
    m_durationCaption->setText(has ? m_dati->calculated(QStringLiteral("shIlgumsTXT"), row)
                                   : QStringLiteral("Ilgums"));
    m_price->setText(f("CENA").isNull() ? QString() : money(f("CENA").asDouble()));
    m_vat->setText(f("NODOKLIS").isNull() ? QString() : vatText(f("NODOKLIS").asDouble()));
    m_discount->setText(f("ATLAIDE").isNull() ? QString() : money(f("ATLAIDE").asDouble()));
    m_sum->setText(f("SUMMA").isNull() ? QString() : money(f("SUMMA").asDouble()));
    m_exclude->setChecked(f("NEIEKLAUT_REKINA").asString() == QLatin1String("T"));
    m_invoiced->setChecked(f("REKINS_IZRAKSTITS").asString() == QLatin1String("T"));
    m_text->setPlainText(f("TXT_REKINA").asString());
    if (m_showLinks)
        m_showLinks(f("DOC_LINKI").asString());
    m_dati->reloadContractAndCaseLookups(f("ISKLIENTS").asInt());
    fillContractsAndCases();
    ShowPriceControls(f("TIPS").asInt());
    m_panel->setEnabled(editing());
    m_filling = false;
}

void JournalController::fillContractsAndCases()
{
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const bool has = d.isOpen() && d.recNo() >= 0 && !d.isEmpty();
    fillItems(m_contract, m_dati->contracts, has ? d.field(QStringLiteral("ISLIGUMS")).asInt() : 0);
    fillItems(m_case, m_dati->cases, has ? d.field(QStringLiteral("ISLIETA")).asInt() : 0);
}

void JournalController::setInvoicedDuration(const QString &text)
{
    // Under the mask an hour of one digit is written with its leading 0 ("01:30"), else the
    // mask shows its blank inside the number ("1_:30").
    static const QRegularExpression oneDigitHour(QStringLiteral("^\\s*(\\d):(\\d\\d)\\s*$"));
    const auto m = oneDigitHour.match(text);
    m_invoicedDuration->setText(!m_invoicedDuration->inputMask().isEmpty() && m.hasMatch()
                                        ? QLatin1Char('0') + m.captured(1) + QLatin1Char(':')
                                                  + m.captured(2)
                                        : text);
}

void JournalController::ShowPriceControls(int kind)
{
    const bool show = !(m_dati->hidesPrices() && kind == 0);
    for (QWidget *w : std::as_const(m_priceControls))
        w->setVisible(show);
}

void JournalController::ShowEntrySum()
{
    if (m_filling)
        return;
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const bool has = d.isOpen() && d.recNo() >= 0 && !d.isEmpty();
    auto value = [&](const QLineEdit *edit, const char *field, QString (*shown)(double)) {
        return has ? keptOrTyped(edit, d.field(QString::fromLatin1(field)), shown)
                   : readNumber(edit);
    };
    const double sum = journal::entrySum(value(m_price, "CENA", money),
                                         readNumber(m_invoicedDuration),
                                         value(m_vat, "NODOKLIS", vatText),
                                         value(m_discount, "ATLAIDE", money));
    m_sum->setText(money(sum));
}

void JournalController::LoadClientList()
{
    m_clientItems.clear();
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                QStringLiteral("SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS, N_KLIENTS.VALODA FROM "
                               "N_KLIENTS ORDER BY N_KLIENTS.GNOS"));
    for (const fb::Query &row : q.rows())
        m_clientItems << row.field(1).asString() + QStringLiteral(" (") + row.field(2).asString()
                                 + QLatin1Char(')');
    const QSignalBlocker block(m_client);
    const QString text = m_client->currentText();
    m_client->clear();
    m_client->addItems(m_clientItems);
    m_client->setCurrentIndex(-1);
    m_client->setEditText(text);
}

void JournalController::DefaultContractAndCase()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    m_dati->reloadContractAndCaseLookups(d.field(QStringLiteral("ISKLIENTS")).asInt());
    if (editing()) {
        auto first = [](const QVector<To_zurnalsDati::Item> &items) {
            for (const auto &i : items)
                if (i.isn > 1)
                    return i.isn;
            return 1;
        };
        if (d.field(QStringLiteral("ISLIETA")).asInt() == 0)
            d.setValue(QStringLiteral("ISLIETA"), first(m_dati->cases));
        if (d.field(QStringLiteral("ISLIGUMS")).asInt() == 0)
            d.setValue(QStringLiteral("ISLIGUMS"), first(m_dati->contracts));
    }
    fillContractsAndCases();
}

void JournalController::clientChosen(int client)
{
    if (!editing())
        return;
    fb::DataSet &d = m_dati->O_ZURNALS;
    d.setValue(QStringLiteral("ISKLIENTS"), client);
    // Another client's contract and case are no longer offered, so both are chosen afresh
    // (the checks refuse a contract or case of another client).
    d.setValue(QStringLiteral("ISLIETA"), 0);
    d.setValue(QStringLiteral("ISLIGUMS"), 0);
    DefaultContractAndCase();
    ApplyServicePrice();
}

void JournalController::ApplyServicePrice()
{
    if (!editing())
        return;
    fb::DataSet &d = m_dati->O_ZURNALS;
    d.setValue(QStringLiteral("ISPRECE"), keyOf(m_service));
    const journal::ServicePrice p = journal::loadServicePrice(
            m_session,
            keyOf(m_service),
            d.field(QStringLiteral("ISKLIENTS")).asInt(),
            keptOrTyped(m_discount, d.field(QStringLiteral("ATLAIDE")), money));
    // The entry holds the price as priced; the boxes show it with their decimals.
    d.setValue(QStringLiteral("NODOKLIS"), p.price.vat);
    d.setValue(QStringLiteral("CENA"), p.price.price);
    d.setValue(QStringLiteral("ATLAIDE"), p.price.discount);
    m_filling = true;
    m_vat->setText(vatText(p.price.vat));
    m_price->setText(money(p.price.price));
    m_discount->setText(money(p.price.discount));
    m_counted = p.counted;
    const QString invoiced = m_invoicedDuration->text();
    if (p.counted) {
        m_durationCaption->setText(QStringLiteral("Daudzums"));
        m_invoicedDuration->setInputMask(QString());
        if (m_duration->currentText().isEmpty())
            m_duration->setEditText(QStringLiteral("1"));
    } else {
        m_durationCaption->setText(QStringLiteral("Ilgums"));
        m_invoicedDuration->setInputMask(journal::qtInputMask(kDurationMask));
    }
    setInvoicedDuration(invoiced);
    m_filling = false;
    ShowPriceControls(p.kind);
    ShowEntrySum();
}

void JournalController::durationLeft()
{
    if (!editing())
        return;
    if (m_counted)
        m_duration->setEditText(journal::countedText(m_duration->currentText()));
    else if (!m_duration->currentText().contains(QLatin1Char(':')))
        return; // a time-based text without ":" changes nothing
    const auto hours = journal::ParseDuration(m_duration->currentText());
    if (!hours)
        return;
    m_dati->O_ZURNALS.setValue(QStringLiteral("ILGUMS"), *hours);
    if (m_dati->O_ZURNALS.state() == fb::DataSet::State::Insert && *hours > 0)
        setInvoicedDuration(m_duration->currentText());
}

void JournalController::invoicedDurationChanged()
{
    if (m_filling || !editing())
        return;
    if (const auto hours = journal::ParseDuration(m_invoicedDuration->text()))
        m_dati->O_ZURNALS.setValue(QStringLiteral("ILGUMS_REKINA"), *hours);
    ShowEntrySum();
}

void JournalController::newEntry()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || editing())
        return;
    if (m_beforeNew)
        m_beforeNew();
    d.append();
    d.setValue(QStringLiteral("DATUMS"), QDate::currentDate().startOfDay());
    d.setValue(QStringLiteral("ATLAIDE"), 0.0);
    d.setValue(QStringLiteral("ISAGENTS"), m_session.CurrentAgentIsn);
    fb::Query def(m_session.CORVANTIS_DB_TRAN,
                  QStringLiteral("SELECT ISN FROM N_PRECE WHERE DEF_PRECE='T'"));
    def.open();
    const int defaultService = def.eof() ? 0 : def.field(0).asInt();
    def.close();
    d.setValue(QStringLiteral("ISPRECE"), defaultService >= 1 ? defaultService : m_lastService);
    LoadClientList();
    syncCurrent();
    fillPanel();
    if (m_lastClient != 0) {
        d.setValue(QStringLiteral("ISKLIENTS"), m_lastClient);
        DefaultContractAndCase();
        m_filling = true;
        m_client->setEditText(LookupText(
                m_session, QStringLiteral("N_KLIENTS"), m_lastClient, QStringLiteral("GNOS")));
        m_filling = false;
    }
    ApplyServicePrice();
    UpdateJournalButtons();
    m_date->setFocus();
}

void JournalController::editEntry()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || d.isEmpty() || editing())
        return;
    d.edit();
    LoadClientList();
    fillPanel();
    UpdateJournalButtons();
    m_date->setFocus();
}

void JournalController::setFieldsFromPanel()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    d.setValue(QStringLiteral("DATUMS"), m_date->date().startOfDay());
    d.setValue(QStringLiteral("ISPRECE"), keyOf(m_service));
    d.setValue(QStringLiteral("ISAGENTS"), keyOf(m_agent));
    d.setValue(QStringLiteral("ISLIGUMS"), keyOf(m_contract));
    d.setValue(QStringLiteral("ISLIETA"), keyOf(m_case));
    d.setValue(QStringLiteral("CENA"),
               keptOrTyped(m_price, d.field(QStringLiteral("CENA")), money));
    d.setValue(QStringLiteral("NODOKLIS"),
               keptOrTyped(m_vat, d.field(QStringLiteral("NODOKLIS")), vatText));
    d.setValue(QStringLiteral("ATLAIDE"),
               keptOrTyped(m_discount, d.field(QStringLiteral("ATLAIDE")), money));
    d.setValue(QStringLiteral("NEIEKLAUT_REKINA"),
               m_exclude->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    d.setValue(QStringLiteral("TXT_REKINA"), m_text->toPlainText());
    if (m_readLinks)
        d.setValue(QStringLiteral("DOC_LINKI"), m_readLinks());
}

void JournalController::focusControl(const QString &name)
{
    if (name.isEmpty())
        return;
    if (auto *w = m_panel->findChild<QWidget *>(name))
        w->setFocus();
}

bool JournalController::saveEntry()
{
    if (!editing())
        return false;
    durationLeft();
    journal::EntryInput in{m_date->date(),
                           keyOf(m_service),
                           keyOf(m_agent),
                           m_client->currentText(),
                           keyOf(m_contract),
                           keyOf(m_case),
                           m_text->toPlainText()};
    int client = 0;
    if (const auto refusal = journal::ValidateJournalEntry(m_session, in, client)) {
        platform::dialogs().message(refusal->message);
        focusControl(refusal->control);
        return false;
    }
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (!core::IsMoneyAmount(keptOrTyped(m_price, d.field(QStringLiteral("CENA")), money))) {
        platform::dialogs().message(core::MoneyRangeMessage());
        m_price->setFocus();
        return false;
    }
    d.setValue(QStringLiteral("ISKLIENTS"), client);
    setFieldsFromPanel();
    const QString name = journal::plainClientName(m_client->currentText());
    const bool appending = d.state() == fb::DataSet::State::Insert;
    int isn = 0;
    if (appending) {
        m_lastService = keyOf(m_service);
        m_lastClient = client;
        try {
            isn = journal::saveEntry(m_session, d, name);
        } catch (const platform::Error &e) {
            d.cancel();
            platform::dialogs().message(
                    QStringLiteral(
                            "Nevarēju saglabāt datus, nav korekti aizpildīti visi lauki !!! ")
                    + e.message());
            UpdateJournalButtons();
            fillPanel();
            return false;
        }
    } else {
        isn = journal::saveEntry(m_session, d, name);
    }
    RefreshJournal(isn, true);
    UpdateJournalButtons();
    m_grid->setFocus();
    return true;
}

void JournalController::pickService()
{
    const int isn = PickService(m_window, keyOf(m_service));
    if (isn == 0 || !editing())
        return;
    if (m_service->findData(isn) < 0) {
        m_dati->ReloadServiceLookup();
        fillItems(m_service, m_dati->services, isn);
    }
    m_service->setCurrentIndex(m_service->findData(isn));
    ApplyServicePrice();
}

void JournalController::pickAgent()
{
    const int isn = core::pickIsn(core::windows::Klasifikators,
                                  m_window,
                                  keyOf(m_agent),
                                  {{QStringLiteral("TableName"), QStringLiteral("N_AGENTS")}});
    if (isn == 0 || !editing())
        return;
    if (m_agent->findData(isn) < 0) {
        m_dati->ReloadEmployeeLookup();
        fillItems(m_agent, m_dati->employees, isn);
    }
    m_agent->setCurrentIndex(m_agent->findData(isn));
    m_dati->O_ZURNALS.setValue(QStringLiteral("ISAGENTS"), isn);
}

void JournalController::pickClient()
{
    const int isn = core::pickIsn(core::windows::n_klientsSaraksts,
                                  m_window,
                                  m_dati->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt());
    if (isn == 0 || !editing())
        return;
    m_filling = true;
    m_client->setEditText(
            LookupText(m_session, QStringLiteral("N_KLIENTS"), isn, QStringLiteral("GNOS")));
    m_filling = false;
    clientChosen(isn);
}
