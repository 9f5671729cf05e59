#include "journal/entries/zurnalsedit.h"

#include "core/procs/agentlist.h"
#include "core/procs/audit.h"
#include "core/procs/lookups.h"
#include "core/procs/sqlnames.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/shell/gridlayout.h"
#include "core/shell/windowids.h"
#include "core/shell/windowregistry.h"
#include "core/ui/listwindow.h"
#include "core/ui/recordeditor.h"
#include "journal/documents/doclinksbox.h"
#include "journal/entries/entrylogic.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsfiltrs.h"
#include "journal/ui/journalgrid.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

To_zurnalsEdit *o_zurnalsEdit = nullptr;

namespace {

const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");

} // namespace

QStringList To_zurnalsEdit::columnFields()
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

To_zurnalsEdit::To_zurnalsEdit(QWidget *owner)
    : To_zurnalsEdit(owner, core::sessionOf())
{}

To_zurnalsEdit::To_zurnalsEdit(QWidget *owner, TMainFormDati &session)
    : ToolWindow(owner, QStringLiteral("o_zurnalsEdit"), QStringLiteral("Darbību žurnāls"))
    , m_session(session)
{
    m_mayEdit = HasRight(session, QStringLiteral("08"), 1);
    m_mayAdd = HasRight(session, QStringLiteral("08"), 2);
    m_mayDelete = HasRight(session, QStringLiteral("08"), 3);
    m_mayInvoice = HasRight(session, QStringLiteral("09"), 2);
    m_dati = new To_zurnalsDati(session, this);
    o_zurnalsDati = m_dati;
    m_filtrs = new To_zurnalsFiltrs(session, this);
    o_zurnalsFiltrs = m_filtrs;
    build();
    buildInvoicingMenu();
    readSettings();
    setKeepBelowMainStrip(true);
}

To_zurnalsEdit::~To_zurnalsEdit()
{
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeString(QStringLiteral("Kartiba"), m_sort.orderText());
        reg.writeBool(QStringLiteral("AtvertLogu"), m_openAtStart->isChecked());
        reg.writeInteger(QStringLiteral("LastIsprece"), m_lastService);
    }
    // The filter dialog writes its period now, while the session still stands.
    delete m_filtrs;
    if (o_zurnalsDati == m_dati)
        o_zurnalsDati = nullptr;
}

void To_zurnalsEdit::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    QMenu *reports = menu->addMenu(QStringLiteral("Atskaites"));
    QAction *allClients = reports->addAction(QStringLiteral("Rēķina projekts - visiem klientiem"));
    allClients->setVisible(false);
    allClients->setEnabled(!m_dati->hidesPrices());
    QMenu *params = menu->addMenu(QStringLiteral("Parametri"));
    m_openAtStart = params->addAction(QStringLiteral("Pēc paroles ievada atvērt šo logu"));
    m_openAtStart->setCheckable(true);
    layout->setMenuBar(menu);

    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &name, const QString &caption, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    m_new = button(QStringLiteral("btNew"), QStringLiteral("&Jauns"), QStyle::SP_FileIcon);
    m_edit = button(
            QStringLiteral("btEdit"), QStringLiteral("&Labot"), QStyle::SP_FileDialogDetailedView);
    m_delete = button(QStringLiteral("btDelete"), QStringLiteral("&Dzēst"), QStyle::SP_TrashIcon);
    m_save = button(
            QStringLiteral("btSave"), QStringLiteral("Sa&glabāt"), QStyle::SP_DialogSaveButton);
    QToolButton *filter = button(QStringLiteral("btFiltrs"),
                                 QStringLiteral("Atlasīt/Periods..."),
                                 QStyle::SP_FileDialogContentsView);
    auto *quick = new QMenu(filter);
    m_filtrs->addQuickPeriods(
            quick, [this] { core::guarded([this] { RefreshJournal(currentIsn(), false); }); });
    filter->setMenu(quick);
    filter->setPopupMode(QToolButton::MenuButtonPopup);
    m_draft = button(QStringLiteral("btRekinaProjekts"),
                     QStringLiteral("Rēķina projekts"),
                     QStyle::SP_FileDialogInfoView);
    m_draft->setEnabled(!m_dati->hidesPrices());
    QToolButton *close = button(
            QStringLiteral("btClose"), QStringLiteral("A&izvērt"), QStyle::SP_DialogCloseButton);
    bar->addStretch();
    layout->addLayout(bar);
    buildPanel(layout);

    connect(filter, &QToolButton::clicked, this, [this] {
        m_filtrs->exec();
        core::guarded([this] { RefreshJournal(currentIsn(), false); });
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        core::guarded([this] { deleteEntry(); });
    });
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    m_grid = new QTableView(this);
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
    const int widths[] = {78, 71, 200, 140, 237, 147, 200, 220, 37, 0, 90, 43, 44};
    for (int i = 0; i < int(std::size(widths)); ++i)
        if (widths[i] > 0)
            m_grid->setColumnWidth(i, widths[i]);
    journal::installJournalGrid(
            m_grid,
            {8, 9, 11, 12},
            [this](int row) { return m_dati->invoiced(row); },
            [this](int column) { sortBy(columnFields().value(column)); });
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &index) {
                if (!index.isValid() || editing() || index.row() == m_dati->O_ZURNALS.recNo())
                    return;
                m_dati->O_ZURNALS.moveTo(index.row());
                core::guarded([this] { fillPanel(); });
            });
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_mayEdit)
            core::guarded([this] { editEntry(); });
    });
    m_layout = std::make_unique<core::GridLayoutGuard>(m_grid);
    resize(1200, 700);
}

void To_zurnalsEdit::readSettings()
{
    platform::Registry reg;
    if (!reg.openKey(kKey, false))
        return;
    m_sort.restore(reg.readString(QStringLiteral("Kartiba")).value_or(QString()));
    m_openAtStart->setChecked(reg.readBool(QStringLiteral("AtvertLogu")).value_or(false));
    m_lastService = reg.readInteger(QStringLiteral("LastIsprece")).value_or(0);
}

int To_zurnalsEdit::currentIsn() const
{
    const fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || d.isEmpty() || d.recNo() < 0)
        return 0;
    return d.field(QStringLiteral("ISN")).asInt();
}

void To_zurnalsEdit::activated()
{
    core::guarded([this] { RefreshJournal(currentIsn(), false); });
    m_grid->setFocus();
}

void To_zurnalsEdit::UpdateJournalButtons()
{
    const auto state = m_dati->O_ZURNALS.state();
    const bool editing = state == fb::DataSet::State::Edit || state == fb::DataSet::State::Insert;
    m_new->setEnabled(!editing && m_mayAdd);
    m_edit->setEnabled(!editing && m_mayEdit);
    m_delete->setEnabled(!editing && m_mayDelete);
    m_save->setEnabled(editing);
}

void To_zurnalsEdit::RefreshJournal(int isn, bool move)
{
    platform::BusyCursor busy;
    m_dati->ReloadServiceLookup();
    m_dati->ReloadEmployeeLookup();
    m_dati->O_ZURNALS.close();
    UpdateJournalButtons();
    m_conditions = journal::journalConditions(
            m_filtrs->filter(), core::parseVisibleAgentList(m_session.VisibleAgentList));
    m_dati->openJournal(m_conditions, m_sort.orderText());
    const bool found = isn != 0 && m_dati->O_ZURNALS.locate(QStringLiteral("ISN"), isn);
    LoadClientList();
    syncCurrent();
    fillPanel();
    UpdateJournalButtons();
    if (isn == 0 || found || !move)
        return;
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                QStringLiteral("SELECT DATUMS, ISN FROM O_ZURNALS WHERE ISN=:ISN"));
    q.setParam(QStringLiteral("ISN"), isn);
    q.open();
    if (q.eof() || q.field(QStringLiteral("ISN")).asInt() <= 0)
        return;
    const QDate day = q.field(QStringLiteral("DATUMS")).asDate();
    q.close();
    platform::dialogs().message(
            QStringLiteral("Esošais filtrs tiek pārlikts uz darbības datumu !!!"));
    m_filtrs->setPeriod(day, day);
    RefreshJournal(isn, false);
}

void To_zurnalsEdit::syncCurrent()
{
    const int row = m_dati->O_ZURNALS.recNo();
    if (row >= 0 && row < m_model->rowCount()) {
        m_grid->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect
                                                          | QItemSelectionModel::Rows);
        m_grid->scrollTo(m_model->index(row, 0));
    }
}

void To_zurnalsEdit::sortBy(const QString &field)
{
    m_sort.click(field);
    journal::showSortArrow(
            m_grid, columnFields().indexOf(m_sort.sortedField()), m_sort.descending());
    core::guarded([this] { RefreshJournal(currentIsn(), false); });
}

void To_zurnalsEdit::deleteEntry()
{
    const int isn = currentIsn();
    if (isn == 0) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    const fb::DataSet &d = m_dati->O_ZURNALS;
    if (d.field(QStringLiteral("ISPAVOUTDT")).asInt() >= 1
        || d.field(QStringLiteral("REKINS_IZRAKSTITS")).asString() == QLatin1String("T")) {
        platform::dialogs().message(
                QStringLiteral("Šim ierakstam ir izveidots rēķins, dzēst nedrīkst !!!"));
        return;
    }
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst šo ierakstu ?")))
        return;
    core::deleteWithAudit(m_session,
                          QStringLiteral("O_ZURNALS"),
                          isn,
                          d.field(QStringLiteral("KLIENTS")).asString(),
                          QStringLiteral("Izdzēst neizdevās !!! \n\n ("));
    RefreshJournal(0, false);
    UpdateJournalButtons();
}

// ---- the entry panel ----

namespace {

QString money(double v)
{
    return QString::number(v, 'f', 2);
}

double readNumber(const QLineEdit *edit)
{
    return journal::ParseDuration(edit->text()).value_or(0);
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

bool To_zurnalsEdit::editing() const
{
    const auto s = m_dati->O_ZURNALS.state();
    return s == fb::DataSet::State::Edit || s == fb::DataSet::State::Insert;
}

void To_zurnalsEdit::buildPanel(QLayout *outer)
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlIeraksts"));
    auto *g = new QGridLayout(m_panel);
    g->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const QString &text, int row, int col) {
        auto *l = new QLabel(text, m_panel);
        g->addWidget(l, row, col);
        return l;
    };
    auto combo = [&](const QString &name) {
        auto *c = new QComboBox(m_panel);
        c->setObjectName(name);
        c->setMinimumWidth(200);
        c->setMaxVisibleItems(20);
        return c;
    };
    auto edit = [&](const QString &name, int width) {
        auto *e = new QLineEdit(m_panel);
        e->setObjectName(name);
        e->setMaximumWidth(width);
        return e;
    };
    auto picker = [&](const QString &name, const QString &caption, int row, int col) {
        auto *b = new QToolButton(m_panel);
        b->setObjectName(name);
        b->setText(caption);
        g->addWidget(b, row, col);
        return b;
    };
    m_date = new QDateEdit(m_panel);
    m_date->setObjectName(QStringLiteral("dtDatums"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    label(QStringLiteral("Datums"), 0, 0);
    g->addWidget(m_date, 0, 1);
    m_service = combo(QStringLiteral("ISPRECE"));
    label(QStringLiteral("Pakalpojums"), 1, 0);
    g->addWidget(m_service, 1, 1);
    QToolButton *pickServiceButton
            = picker(QStringLiteral("btPrece"), QStringLiteral("Pakalp."), 1, 2);
    m_agent = combo(QStringLiteral("ISAGENTS"));
    label(QStringLiteral("Darbinieks"), 2, 0);
    g->addWidget(m_agent, 2, 1);
    QToolButton *pickAgentButton
            = picker(QStringLiteral("btAgents"), QStringLiteral("Darbinieks"), 2, 2);
    m_client = combo(QStringLiteral("cmbKlients"));
    m_client->setEditable(true);
    m_client->setInsertPolicy(QComboBox::NoInsert);
    label(QStringLiteral("Klients"), 0, 3);
    g->addWidget(m_client, 0, 4);
    QToolButton *pickClientButton
            = picker(QStringLiteral("btKlients"), QStringLiteral("Klients"), 0, 5);
    m_contract = combo(QStringLiteral("ISLIGUMS"));
    label(QStringLiteral("Līgums"), 1, 3);
    g->addWidget(m_contract, 1, 4);
    m_case = combo(QStringLiteral("ISLIETA"));
    label(QStringLiteral("Lieta"), 2, 3);
    g->addWidget(m_case, 2, 4);
    m_durationCaption = label(QStringLiteral("Ilgums"), 0, 6);
    m_durationCaption->setObjectName(QStringLiteral("shIlgumsTXT"));
    m_duration = edit(QStringLiteral("cmbIlgums"), 70);
    g->addWidget(m_duration, 0, 7);
    label(QStringLiteral("Rēķinā"), 1, 6);
    m_invoicedDuration = edit(QStringLiteral("edIlgumsRekina"), 70);
    g->addWidget(m_invoicedDuration, 1, 7);
    m_priceControls << label(QStringLiteral("Takse"), 0, 8);
    m_price = edit(QStringLiteral("CENA"), 80);
    g->addWidget(m_price, 0, 9);
    m_priceControls << m_price << label(QStringLiteral("PVN"), 1, 8);
    m_vat = edit(QStringLiteral("NODOKLIS"), 80);
    g->addWidget(m_vat, 1, 9);
    m_priceControls << m_vat << label(QStringLiteral("Atlaide"), 2, 8);
    m_discount = edit(QStringLiteral("ATLAIDE"), 80);
    g->addWidget(m_discount, 2, 9);
    m_priceControls << m_discount << label(QStringLiteral("Summa"), 3, 8);
    m_sum = new QLabel(m_panel);
    m_sum->setObjectName(QStringLiteral("shSumma"));
    g->addWidget(m_sum, 3, 9);
    m_priceControls << m_sum;
    m_exclude = new QCheckBox(QStringLiteral("Neiekļaut rēķinā"), m_panel);
    m_exclude->setObjectName(QStringLiteral("NEIEKLAUT_REKINA"));
    m_invoiced = new QCheckBox(QStringLiteral("Rēķins izrakstīts"), m_panel);
    m_invoiced->setObjectName(QStringLiteral("REKINS_IZRAKSTITS"));
    m_invoiced->setEnabled(false);
    g->addWidget(m_exclude, 2, 6, 1, 2);
    g->addWidget(m_invoiced, 3, 6, 1, 2);
    m_exclude->setVisible(!m_dati->hidesPrices());
    m_invoiced->setVisible(!m_dati->hidesPrices());
    m_text = new QPlainTextEdit(m_panel);
    m_text->setObjectName(QStringLiteral("TXT_REKINA"));
    m_text->setMaximumHeight(60);
    label(QStringLiteral("Darba apraksts"), 3, 0);
    g->addWidget(m_text, 3, 1, 1, 5);
    g->setColumnStretch(10, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(m_panel, 1);
    m_links = new DocLinksBox([this] { return editing(); }, this);
    row->addWidget(m_links);
    static_cast<QBoxLayout *>(outer)->addLayout(row);

    connect(m_duration, &QLineEdit::editingFinished, this, [this] { durationLeft(); });
    connect(m_invoicedDuration, &QLineEdit::textChanged, this, [this] {
        invoicedDurationChanged();
    });
    for (QLineEdit *e : {m_price, m_vat, m_discount})
        connect(e, &QLineEdit::textChanged, this, [this] { ShowEntrySum(); });
    connect(m_service, &QComboBox::activated, this, [this] {
        core::guarded([this] { ApplyServicePrice(); });
    });
    connect(m_client, &QComboBox::activated, this, [this](int index) {
        core::guarded([this, index] {
            clientChosen(journal::clientByName(
                    m_session, journal::plainClientName(m_client->itemText(index))));
        });
    });
    connect(m_client, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (m_filling || text.isEmpty())
            return;
        // Only the clients whose item holds the typed text stay offered.
        const QSignalBlocker block(m_client);
        m_client->clear();
        for (const QString &item : std::as_const(m_clientItems))
            if (item.toUpper().contains(text.toUpper()))
                m_client->addItem(item);
        m_client->setEditText(text);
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
    connect(m_new, &QToolButton::clicked, this, [this] { core::guarded([this] { newEntry(); }); });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        core::guarded([this] { editEntry(); });
    });
    connect(m_save, &QToolButton::clicked, this, [this] {
        core::guarded([this] { saveEntry(); });
    });
}

void To_zurnalsEdit::fillPanel()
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
    m_duration->setText(has && !inserting ? m_dati->calculated(QStringLiteral("shIlgums"), row)
                                          : QString());
    m_invoicedDuration->setText(has && !inserting
                                        ? m_dati->calculated(QStringLiteral("shIlgumsRekina"), row)
                                        : QString());
    m_durationCaption->setText(has ? m_dati->calculated(QStringLiteral("shIlgumsTXT"), row)
                                   : QStringLiteral("Ilgums"));
    m_counted = f("DAUDZUMS_GABALI").asString() == QLatin1String("T");
    m_price->setText(f("CENA").isNull() ? QString() : money(f("CENA").asDouble()));
    m_vat->setText(f("NODOKLIS").isNull() ? QString() : QString::number(f("NODOKLIS").asDouble()));
    m_discount->setText(f("ATLAIDE").isNull() ? QString() : money(f("ATLAIDE").asDouble()));
    m_sum->setText(f("SUMMA").isNull() ? QString() : money(f("SUMMA").asDouble()));
    m_exclude->setChecked(f("NEIEKLAUT_REKINA").asString() == QLatin1String("T"));
    m_invoiced->setChecked(f("REKINS_IZRAKSTITS").asString() == QLatin1String("T"));
    m_text->setPlainText(f("TXT_REKINA").asString());
    m_links->setLinks(f("DOC_LINKI").asString());
    m_dati->reloadContractAndCaseLookups(f("ISKLIENTS").asInt());
    fillContractsAndCases();
    ShowPriceControls(f("TIPS").asInt());
    m_panel->setEnabled(editing());
    m_filling = false;
}

void To_zurnalsEdit::fillContractsAndCases()
{
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const bool has = d.isOpen() && d.recNo() >= 0 && !d.isEmpty();
    fillItems(m_contract, m_dati->contracts, has ? d.field(QStringLiteral("ISLIGUMS")).asInt() : 0);
    fillItems(m_case, m_dati->cases, has ? d.field(QStringLiteral("ISLIETA")).asInt() : 0);
}

void To_zurnalsEdit::ShowPriceControls(int kind)
{
    const bool show = !(m_dati->hidesPrices() && kind == 0);
    for (QWidget *w : std::as_const(m_priceControls))
        w->setVisible(show);
}

void To_zurnalsEdit::ShowEntrySum()
{
    if (m_filling)
        return;
    const double sum = journal::entrySum(readNumber(m_price),
                                         readNumber(m_invoicedDuration),
                                         readNumber(m_vat),
                                         readNumber(m_discount));
    m_sum->setText(money(sum));
}

void To_zurnalsEdit::LoadClientList()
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
    m_client->setEditText(text);
}

void To_zurnalsEdit::DefaultContractAndCase()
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

void To_zurnalsEdit::clientChosen(int client)
{
    if (!editing())
        return;
    fb::DataSet &d = m_dati->O_ZURNALS;
    d.setValue(QStringLiteral("ISKLIENTS"), client);
    if (d.state() == fb::DataSet::State::Insert) {
        d.setValue(QStringLiteral("ISLIETA"), 0);
        d.setValue(QStringLiteral("ISLIGUMS"), 0);
    } else {
        // Another client's contract and case are no longer offered.
        d.setValue(QStringLiteral("ISLIETA"), 0);
        d.setValue(QStringLiteral("ISLIGUMS"), 0);
    }
    DefaultContractAndCase();
    ApplyServicePrice();
}

void To_zurnalsEdit::ApplyServicePrice()
{
    if (!editing())
        return;
    fb::DataSet &d = m_dati->O_ZURNALS;
    d.setValue(QStringLiteral("ISPRECE"), keyOf(m_service));
    const journal::ServicePrice p
            = journal::loadServicePrice(m_session,
                                        keyOf(m_service),
                                        d.field(QStringLiteral("ISKLIENTS")).asInt(),
                                        readNumber(m_discount));
    m_filling = true;
    m_vat->setText(QString::number(p.price.vat));
    m_price->setText(money(p.price.price));
    m_discount->setText(money(p.price.discount));
    m_filling = false;
    m_counted = p.counted;
    if (p.counted) {
        m_durationCaption->setText(QStringLiteral("Daudzums"));
        m_invoicedDuration->setInputMask(QString());
        if (m_duration->text().isEmpty())
            m_duration->setText(QStringLiteral("1"));
    } else {
        m_durationCaption->setText(QStringLiteral("Ilgums"));
        m_invoicedDuration->setInputMask(QStringLiteral("!90:00;_"));
    }
    ShowPriceControls(p.kind);
    ShowEntrySum();
}

void To_zurnalsEdit::durationLeft()
{
    if (!editing())
        return;
    if (m_counted)
        m_duration->setText(journal::countedText(m_duration->text()));
    else if (!m_duration->text().contains(QLatin1Char(':')))
        return; // a time-based text without ":" changes nothing
    const auto hours = journal::ParseDuration(m_duration->text());
    if (!hours)
        return;
    m_dati->O_ZURNALS.setValue(QStringLiteral("ILGUMS"), *hours);
    if (m_dati->O_ZURNALS.state() == fb::DataSet::State::Insert && *hours > 0)
        m_invoicedDuration->setText(m_duration->text());
}

void To_zurnalsEdit::invoicedDurationChanged()
{
    if (m_filling || !editing())
        return;
    if (const auto hours = journal::ParseDuration(m_invoicedDuration->text()))
        m_dati->O_ZURNALS.setValue(QStringLiteral("ILGUMS_REKINA"), *hours);
    ShowEntrySum();
}

void To_zurnalsEdit::newEntry()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || editing())
        return;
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
        m_client->setEditText(LookupText(
                m_session, QStringLiteral("N_KLIENTS"), m_lastClient, QStringLiteral("GNOS")));
    }
    ApplyServicePrice();
    UpdateJournalButtons();
    m_date->setFocus();
}

void To_zurnalsEdit::editEntry()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || d.isEmpty() || editing())
        return;
    d.edit();
    m_counted = d.field(QStringLiteral("DAUDZUMS_GABALI")).asString() == QLatin1String("T");
    LoadClientList();
    fillPanel();
    UpdateJournalButtons();
    m_date->setFocus();
}

void To_zurnalsEdit::setFieldsFromPanel()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    d.setValue(QStringLiteral("DATUMS"), m_date->date().startOfDay());
    d.setValue(QStringLiteral("ISPRECE"), keyOf(m_service));
    d.setValue(QStringLiteral("ISAGENTS"), keyOf(m_agent));
    d.setValue(QStringLiteral("ISLIGUMS"), keyOf(m_contract));
    d.setValue(QStringLiteral("ISLIETA"), keyOf(m_case));
    d.setValue(QStringLiteral("CENA"), readNumber(m_price));
    d.setValue(QStringLiteral("NODOKLIS"), readNumber(m_vat));
    d.setValue(QStringLiteral("ATLAIDE"), readNumber(m_discount));
    d.setValue(QStringLiteral("NEIEKLAUT_REKINA"),
               m_exclude->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    d.setValue(QStringLiteral("TXT_REKINA"), m_text->toPlainText());
    d.setValue(QStringLiteral("DOC_LINKI"), m_links->links());
}

bool To_zurnalsEdit::saveEntry()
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
        if (!refusal->control.isEmpty())
            if (auto *w = m_panel->findChild<QWidget *>(refusal->control))
                w->setFocus();
        return false;
    }
    fb::DataSet &d = m_dati->O_ZURNALS;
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

void To_zurnalsEdit::pickService()
{
    const int isn = core::pickIsn(core::windows::n_prece,
                                  this,
                                  keyOf(m_service),
                                  {{QStringLiteral("LocateIsn"), keyOf(m_service)}});
    if (isn == 0 || !editing())
        return;
    if (m_service->findData(isn) < 0) {
        m_dati->ReloadServiceLookup();
        fillItems(m_service, m_dati->services, isn);
    }
    m_service->setCurrentIndex(m_service->findData(isn));
    ApplyServicePrice();
}

void To_zurnalsEdit::pickAgent()
{
    const int isn = core::pickIsn(core::windows::Klasifikators,
                                  this,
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

void To_zurnalsEdit::pickClient()
{
    const int isn = core::pickIsn(core::windows::n_klientsSaraksts,
                                  this,
                                  m_dati->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt());
    if (isn == 0 || !editing())
        return;
    m_client->setEditText(
            LookupText(m_session, QStringLiteral("N_KLIENTS"), isn, QStringLiteral("GNOS")));
    clientChosen(isn);
}
