/*
 * Tn_klientEdit is the client card. It is a record editor whose table, columns, required name,
 * default values, date stamps and agent-change audit all come from clientSetup. Three tabs hold
 * the bound detail controls, the client's contract and case grids, and its special prices. reload
 * refills the combo lists before the base class loads the record. afterLoad then applies the
 * user's rights, closes the previous client's related data and notes the agent as stored.
 * beforeSave checks that the client still exists, applies the client rules and asks about a
 * duplicate REGNR. Related data opens only when its tab is shown, and the case, contract and
 * dialog windows are created on first use and then reused.
 */
#include "reference/clients/klientedit.h"
#include "reference/clients/papildkonti.h"

#include "core/procs/audit.h"
#include "core/procs/lookups.h"
#include "core/procs/numberrules.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/listwindow.h"
#include "core/ui/lookuplist.h"
#include "core/ui/refusals.h"
#include "platform/dialogs.h"
#include "platform/fb/datasetmodel.h"
#include "reference/clients/clientrules.h"
#include "reference/clients/clientstore.h"
#include "reference/clients/datecolumn.h"
#include "reference/clients/lietaedit.h"
#include "reference/clients/lietotajuatlase.h"
#include "reference/clients/ligumsedit.h"
#include "reference/services/n_prece.h"
#include "reference/services/specialpriceinputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This is the table name written with the agent-change audit entry, kept apart from the client
// row's own audit.
const QString AgentsTable = QStringLiteral("N_KLIENTS AĢENTI");

// Midnight of the current date, so the creation and edit stamps and the audit time carry no time
// of day.
QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// This is called while the base class is being built. The alsoInSave lambda only keeps self and
// reads LoadedAgentIsn and editor() later, when a save runs.
core::RecordEditorSetup clientSetup(Tn_klientEdit *self)
{
    core::RecordEditorSetup setup;
    setup.table = "N_KLIENTS";
    setup.columns = {"ISN",           "GNOS",         "IDKODS",     "REGNR",
                     "PVNKODS",       "VALSTS",       "PILSETA",    "ZIP_NR",
                     "ADRESE",        "JURIDADRESE",  "NAVPVNNOD",  "KONSIGN_DIENAS",
                     "KONTAKTERSONA", "BANKAS_KONTS", "TELEFONS",   "E_MAIL",
                     "WWW",           "MOB_TEL",      "KOMENTARS",  "ATLAUTIELIETOTAJI",
                     "PAPILDKONTI",   "ISKLGRUPA",    "ISAGENTS",   "ISBANKA",
                     "NEAKTIVS",      "VALODA",       "IEVDAT_NEW", "IEVDAT_EDIT",
                     "ISUSER_NEW",    "ISUSER_EDIT"};
    // A blank GNOS refuses the save with this message.
    setup.required
            = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts klienta nosaukums !!!")}};
    setup.auditName = [](const fb::DataSet &d) {
        return d.field(QStringLiteral("GNOS")).asString();
    };
    setup.copy = core::RecordEditorSetup::Copy::Prefill;
    setup.stamp = [](fb::DataSet &d, core::RecordEditorSetup::Preparation p) {
        using P = core::RecordEditorSetup::Preparation;
        // A new client starts with bank, group and agent set to key 1, the placeholder row that
        // the clear buttons also select. It also starts with the VAT flag F and language LV.
        if (p == P::New) {
            for (const char *key : {"ISBANKA", "ISKLGRUPA", "ISAGENTS"})
                d.setValue(QString::fromLatin1(key), 1);
            d.setValue(QStringLiteral("NAVPVNNOD"), QStringLiteral("F"));
            d.setValue(QStringLiteral("VALODA"), QStringLiteral("LV"));
        }
        // Every preparation other than Edit gets a fresh creation date. Every preparation
        // refreshes the edit date.
        if (p != P::Edit)
            d.setValue(QStringLiteral("IEVDAT_NEW"), today());
        d.setValue(QStringLiteral("IEVDAT_EDIT"), today());
    };
    // The change of the responsible employee is audited in the same unit as the save.
    setup.alsoInSave = [self](fb::DataSet &d, int key) {
        const int agent = d.field(QStringLiteral("ISAGENTS")).asInt();
        // An unchanged agent writes no audit row. For example, loaded 1 and saved 5 logs "Old=1
        // New=5" with the saved key.
        if (agent == self->LoadedAgentIsn)
            return;
        core::LogIBOperation(self->editor().session(),
                             QStringLiteral("L"),
                             d.field(QStringLiteral("GNOS")).asString(),
                             AgentsTable,
                             &d,
                             QStringLiteral("Old=%1 New=%2").arg(self->LoadedAgentIsn).arg(agent),
                             key,
                             today());
    };
    return setup;
}

// The icon is the only thing drawn on the button, so the hint shown as a tooltip is its only text.
QPushButton *
flatButton(QWidget *parent, const QString &name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setFlat(true);
    return b;
}

int currentKey(QTableView *grid, const fb::DataSet &data)
{
    const QModelIndex i = grid->currentIndex();
    // Returns 0 when the data is closed, no cell is current, or the current row is past the loaded
    // records. Callers read 0 as nothing selected.
    if (!data.isOpen() || !i.isValid() || i.row() >= data.recordCount())
        return 0;
    return data.value(i.row(), data.fieldIndex(QStringLiteral("ISN"))).toInt();
}

void moveToKey(QTableView *grid, const fb::DataSet &data, int key)
{
    const int column = data.fieldIndex(QStringLiteral("ISN"));
    // A linear search. A key that is not found leaves the current row as it was.
    for (int r = 0; r < data.recordCount(); ++r)
        if (data.value(r, column).toInt() == key) {
            grid->setCurrentIndex(grid->model()->index(r, 0));
            return;
        }
}

} // namespace

// The "Rekvizīti" page's grid: labelled controls row by row, each bound to its column.
struct Tn_klientEdit::DetailsGrid
{
    QWidget *page;
    core::FieldBinder &binder;
    QGridLayout *grid;
    // The grid row that the next controls go to. It only moves forward, through next().
    int row = 0;

    DetailsGrid(QWidget *p, core::FieldBinder &b)
        : page(p)
        , binder(b)
        , grid(new QGridLayout(p))
    {
        grid->setVerticalSpacing(3);
    }

    void next() { ++row; }

    // The caption goes in column col and the control in col+1, spanning span columns. The buddy
    // lets the caption's mnemonic focus the control.
    void put(const QString &label, QWidget *control, int col, int span = 1)
    {
        auto *caption = new QLabel(label, page);
        caption->setBuddy(control);
        grid->addWidget(caption, row, col);
        grid->addWidget(control, row, col + 1, 1, span);
    }

    QLineEdit *edit(const QString &label, const QString &column, int col, int span = 1)
    {
        auto *e = new QLineEdit(page);
        e->setObjectName(column);
        binder.bind(e, column);
        put(label, e, col, span);
        return e;
    }

    // A check box takes one cell and has its own text, with no separate caption.
    void check(const QString &text, const QString &column, int col)
    {
        auto *box = new QCheckBox(text, page);
        box->setObjectName(column);
        binder.bind(box, column);
        grid->addWidget(box, row, col);
    }

    QWidget *withButton(QWidget *control, QWidget *button)
    {
        auto *box = new QWidget(page);
        auto *h = new QHBoxLayout(box);
        // Zero margins keep the combined widget lined up with the plain edits in the same grid
        // column.
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(control, 1);
        h->addWidget(button);
        return box;
    }

    // The clear button puts the placeholder row (key 1) back.
    QWidget *clearable(QComboBox *combo)
    {
        auto *x = new QToolButton(page);
        x->setObjectName(QStringLiteral("Clear") + combo->objectName());
        x->setText(QStringLiteral("x"));
        // This relies on the combo's lookup list holding key 1. Otherwise selectKey has no row to
        // choose.
        QObject::connect(x, &QToolButton::clicked, combo, [combo] { core::selectKey(combo, 1); });
        return withButton(combo, x);
    }

    // Always placed in grid columns 0 and 1, with a caption that has no buddy.
    QComboBox *keyCombo(const QString &label, const QString &column)
    {
        auto *combo = new QComboBox(page);
        combo->setObjectName(column);
        binder.bind(combo, column);
        grid->addWidget(new QLabel(label, page), row, 0);
        grid->addWidget(clearable(combo), row, 1);
        return combo;
    }
};

Tn_klientEdit::Tn_klientEdit(core::TMainFormDati &session, QWidget *owner)
    : EditorWindow(session,
                   owner,
                   QStringLiteral("n_klientEdit"),
                   QStringLiteral("Klienta dati"),
                   clientSetup(this))
    , m_cases(session.CORVANTIS_DB_TRAN)
    , m_contracts(session.CORVANTIS_DB_TRAN)
    , m_specialPrices(session.CORVANTIS_DB_TRAN)
{
    auto *outer = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    outer->addWidget(m_pages, 1);
    m_pages->addTab(detailsPage(), QStringLiteral("Rekvizīti"));
    QWidget *related = relatedPage();
    m_pages->addTab(related, QStringLiteral("Līgumi, lietas"));
    m_pages->addTab(pricesPage(), QStringLiteral("Speciālās cenas"));
    outer->addLayout(buttonRow());

    // Related data loads only when its tab is shown, and loads again on every visit. Changes made
    // in the case and contract editors, or by other users, therefore appear. Showing the
    // special-price tab also resets the period and clears the chosen service, because
    // RefreshClientSpecialPrices does.
    core::connectGuarded(m_pages, &QTabWidget::currentChanged, this, [this, related](int index) {
        if (m_pages->widget(index) == related)
            RefreshCasesAndContracts();
        if (m_pages->widget(index) == m_specialPage) {
            m_priceInputs->resetPeriod();
            RefreshClientSpecialPrices();
        }
    });
    setFixedSize(758, 572);
}

QWidget *Tn_klientEdit::detailsPage()
{
    auto *page = new QWidget;
    // The grid fills rows in the order identity, keys, contacts, then the comment box and the key
    // row below it.
    DetailsGrid d(page, binder());
    identityRows(d);
    keyRows(d);
    contactRows(d);

    auto *commentBox = new QGroupBox(QStringLiteral("Komentārs"), page);
    auto *comment = new QPlainTextEdit(commentBox);
    comment->setObjectName(QStringLiteral("KOMENTARS"));
    // Three lines of text plus 8 pixels.
    comment->setMinimumHeight(3 * comment->fontMetrics().lineSpacing() + 8);
    binder().bind(comment, QStringLiteral("KOMENTARS"));
    (new QVBoxLayout(commentBox))->addWidget(comment);
    // The comment spans all four grid columns. Its row gets the stretch, so extra height goes to
    // the comment.
    d.grid->addWidget(commentBox, d.row, 0, 1, 4);
    d.grid->setRowStretch(d.row, 1);
    d.next();
    // The key is shown but never edited.
    d.edit(QStringLiteral("Klienta iekšējais Nr"), QStringLiteral("ISN"), 0)->setReadOnly(true);
    return page;
}

// Name, code, registration and VAT.
void Tn_klientEdit::identityRows(DetailsGrid &d)
{
    // The name spans columns 1 to 3, the full width beside its caption.
    d.edit(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"), 0, 3)->setMinimumWidth(560);
    d.next();
    m_code = new QLineEdit(d.page);
    m_code->setObjectName(QStringLiteral("IDKODS"));
    binder().bind(m_code, QStringLiteral("IDKODS"));
    auto *nextCode = new QPushButton(QStringLiteral("Nākošo kodu"), d.page);
    nextCode->setObjectName(QStringLiteral("btNextCode"));
    d.grid->addWidget(new QLabel(QStringLiteral("Kods"), d.page), d.row, 0);
    d.grid->addWidget(d.withButton(m_code, nextCode), d.row, 1);
    d.edit(QStringLiteral("Reģ.nr."), QStringLiteral("REGNR"), 2);
    d.next();
    d.edit(QStringLiteral("PVN kods"), QStringLiteral("PVNKODS"), 0);
    d.check(QStringLiteral("Nav PVN nodokļa"), QStringLiteral("NAVPVNNOD"), 3);
    d.next();

    core::connectGuarded(nextCode, &QPushButton::clicked, this, [this] { proposeNextCode(); });
    // When editing ends, the code is passed through cutClientCode. The text is written back only
    // when the result differs.
    connect(m_code, &QLineEdit::editingFinished, this, [this] {
        const QString cut = reference::cutClientCode(m_code->text());
        if (cut != m_code->text())
            m_code->setText(cut);
    });
}

// Bank, client group and responsible employee, each with its clear button.
void Tn_klientEdit::keyRows(DetailsGrid &d)
{
    m_banks = d.keyCombo(QStringLiteral("Banka"), QStringLiteral("ISBANKA"));
    // Watched by eventFilter, so a mouse press on the bank combo reloads the bank list first.
    m_banks->installEventFilter(this);
    d.edit(QStringLiteral("Bankas konts"), QStringLiteral("BANKAS_KONTS"), 2);
    d.next();
    m_groups = d.keyCombo(QStringLiteral("Klientu grupa"), QStringLiteral("ISKLGRUPA"));
    d.check(QStringLiteral("Klients - neaktīvs"), QStringLiteral("NEAKTIVS"), 3);
    d.next();
    m_agents = d.keyCombo(QStringLiteral("Atbildīgais"), QStringLiteral("ISAGENTS"));
    d.next();
}

// Phones, contact person, language, addresses and the rest.
void Tn_klientEdit::contactRows(DetailsGrid &d)
{
    d.edit(QStringLiteral("Telefons"), QStringLiteral("TELEFONS"), 0);
    d.edit(QStringLiteral("Mob.telefons"), QStringLiteral("MOB_TEL"), 2);
    d.next();
    d.edit(QStringLiteral("Kontaktpersona"), QStringLiteral("KONTAKTERSONA"), 0, 3)
            ->setToolTip(QStringLiteral("Vairākas kontaktpersonas atdaliet ar \";\""));
    d.next();
    d.edit(QStringLiteral("Valsts"), QStringLiteral("VALSTS"), 0);
    auto *language = new QComboBox(d.page);
    language->setObjectName(QStringLiteral("VALODA"));
    language->setEditable(true);
    language->addItems({QStringLiteral("LV"), QStringLiteral("EN"), QStringLiteral("RU")});
    // The binding is on the combo's line edit, so any typed text is the value. LV, EN and RU are
    // only suggestions.
    binder().bind(language->lineEdit(), QStringLiteral("VALODA"));
    d.put(QStringLiteral("Saziņas valoda"), language, 2);
    d.next();
    d.edit(QStringLiteral("Pasta indekss"), QStringLiteral("ZIP_NR"), 0);
    m_cities = new QComboBox(d.page);
    m_cities->setObjectName(QStringLiteral("PILSETA"));
    m_cities->setEditable(true);
    // The same binding applies to the city combo. Its list is the set of cities clients already
    // have, refilled on every reload.
    binder().bind(m_cities->lineEdit(), QStringLiteral("PILSETA"));
    d.put(QStringLiteral("Pilsēta"), m_cities, 2);
    d.next();
    d.edit(QStringLiteral("Adrese"), QStringLiteral("ADRESE"), 0, 3);
    d.next();
    d.edit(QStringLiteral("Juridiskā adrese"), QStringLiteral("JURIDADRESE"), 0, 3);
    d.next();
    d.edit(QStringLiteral("E-mail :"), QStringLiteral("E_MAIL"), 0, 3)
            ->setToolTip(QStringLiteral(
                    "Adrese jaunumu izsūtīšanai; vairākas adreses atdaliet ar \";\""));
    d.next();
    d.edit(QStringLiteral("WWW :"), QStringLiteral("WWW"), 0);
    d.edit(QStringLiteral("Apmaksas dienas"), QStringLiteral("KONSIGN_DIENAS"), 2);
    d.next();
}

QWidget *Tn_klientEdit::relatedPage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    // The grids must exist before contractColumns and caseColumns run, because both set up the
    // model of m_contractGrid and m_caseGrid.
    m_contractGrid = grid(m_contracts, QStringLiteral("grdLigumi"));
    m_caseGrid = grid(m_cases, QStringLiteral("grdLietas"));
    // Contracts take layout rows 0 and 1, cases rows 2 and 3. The buttons go in column 1 beside
    // each grid.
    relatedSide(layout,
                0,
                QStringLiteral("Līgumi :"),
                m_contractGrid,
                {QStringLiteral("NewLigums"),
                 QStringLiteral("EditLigums"),
                 QStringLiteral("DzestLigums")},
                {QStringLiteral("Jauns līgums"),
                 QStringLiteral("Līguma rekvizīti"),
                 QStringLiteral("Dzēst līgumu")},
                {&Tn_klientEdit::newContract,
                 &Tn_klientEdit::editContract,
                 &Tn_klientEdit::deleteContract});
    relatedSide(
            layout,
            2,
            QStringLiteral("Lietas :"),
            m_caseGrid,
            {QStringLiteral("NewLieta"), QStringLiteral("EditLieta"), QStringLiteral("DzestLieta")},
            {QStringLiteral("Jauna lieta"),
             QStringLiteral("Lietas rekvizīti"),
             QStringLiteral("Dzēst lietu")},
            {&Tn_klientEdit::newCase, &Tn_klientEdit::editCase, &Tn_klientEdit::deleteCase});
    contractColumns();
    caseColumns();
    return page;
}

// A label over a grid with its new, edit and delete buttons beside it.
void Tn_klientEdit::relatedSide(QGridLayout *layout,
                                int at,
                                const QString &label,
                                QTableView *grid,
                                const QStringList &names,
                                const QStringList &hints,
                                const std::array<void (Tn_klientEdit::*)(), 3> &slots)
{
    QWidget *page = layout->parentWidget();
    layout->addWidget(new QLabel(label, page), at, 0);
    layout->addWidget(grid, at + 1, 0);
    auto *column = new QVBoxLayout;
    const QStyle::StandardPixmap icons[3]
            = {QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView, QStyle::SP_TrashIcon};
    // Each button also goes into a per-kind list, so afterLoad can enable every new, edit or
    // delete button from one right.
    QList<QPushButton *> *lists[3] = {&m_newButtons, &m_editButtons, &m_deleteButtons};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = flatButton(page, names[i], hints[i], icons[i]);
        column->addWidget(b);
        lists[i]->append(b);
        const auto slot = slots[size_t(i)];
        // The member-function pointer is copied into the lambda, so each button calls its own
        // action on this window.
        core::connectGuarded(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
    }
    column->addStretch();
    layout->addLayout(column, at + 1, 1);
}

void Tn_klientEdit::contractColumns()
{
    m_contracts.setSelectSql(reference::clientContractsSql());
    auto *model = static_cast<fb::DataSetModel *>(m_contractGrid->model());
    // The grid's DATUMS text comes from this function: the stored date formatted as dd.MM.yyyy.
    model->setCalculated(QStringLiteral("DATUMS"), [this](int row) {
        return m_contracts.value(row, m_contracts.fieldIndex(QStringLiteral("DATUMS")))
                .toDate()
                .toString(QStringLiteral("dd.MM.yyyy"));
    });
    model->setColumns({QStringLiteral("DATUMS"), QStringLiteral("NUMURS"), QStringLiteral("GNOS")},
                      {QStringLiteral("Datums"),
                       QStringLiteral("Numurs"),
                       QStringLiteral("Līguma apraksts")});
    // At least 69 pixels, and wider when the grid's font needs it for a full date.
    m_contractGrid->setColumnWidth(0, reference::dateColumnWidth(m_contractGrid, 69));
    m_contractGrid->setColumnWidth(1, 110);
    m_contractGrid->setColumnWidth(2, 429);
}

void Tn_klientEdit::caseColumns()
{
    m_cases.setSelectSql(reference::clientCasesSql());
    auto *model = static_cast<fb::DataSetModel *>(m_caseGrid->model());
    // FIO is not a selected column. It is built from surname, a space and name for each row.
    model->setCalculated(QStringLiteral("FIO"), [this](int row) {
        return m_cases.text(row, m_cases.fieldIndex(QStringLiteral("UZVARDS"))) + QLatin1Char(' ')
               + m_cases.text(row, m_cases.fieldIndex(QStringLiteral("VARDS")));
    });
    model->setColumns({QStringLiteral("GNOS"), QStringLiteral("NUMURS"), QStringLiteral("FIO")},
                      {QStringLiteral("Lietas nosaukums"),
                       QStringLiteral("Numurs"),
                       QStringLiteral("Atbildīgais")});
    m_caseGrid->setColumnWidth(0, 287);
    m_caseGrid->setColumnWidth(1, 107);
    m_caseGrid->setColumnWidth(2, 272);
}

QWidget *Tn_klientEdit::pricesPage()
{
    m_specialPage = new QWidget;
    m_specialPage->setObjectName(QStringLiteral("tabSpecCenas"));
    // The select is set once here. Its ISKLIENTS parameter is bound on each refresh.
    m_specialPrices.setSelectSql(reference::clientSpecialPricesSql());
    // The two date widths are given as 0 and set just below from the font.
    m_specialGrid = reference::specialPriceGrid(m_specialPage,
                                                m_specialPrices,
                                                {QStringLiteral("KODS"),
                                                 QStringLiteral("PRECE"),
                                                 QStringLiteral("CENA"),
                                                 QStringLiteral("ATLAIDE"),
                                                 QStringLiteral("DAT_NO"),
                                                 QStringLiteral("DAT_LIDZ")},
                                                {QStringLiteral("Kods"),
                                                 QStringLiteral("Prece"),
                                                 QStringLiteral("Cena"),
                                                 QStringLiteral("Atlaide"),
                                                 QStringLiteral("Dat.No"),
                                                 QStringLiteral("Dat.Līdz")},
                                                {87, 300, 85, 51, 0, 0});
    m_specialGrid->setColumnWidth(4, reference::dateColumnWidth(m_specialGrid, 57));
    m_specialGrid->setColumnWidth(5, reference::dateColumnWidth(m_specialGrid, 57));
    m_service = new QPushButton(QStringLiteral("&Pakalpojums"), m_specialPage);
    m_service->setObjectName(QStringLiteral("btPrece"));
    m_serviceName = new QLineEdit(m_specialPage);
    m_serviceName->setObjectName(QStringLiteral("shPrece"));
    m_serviceName->setReadOnly(true);
    m_priceInputs = new reference::SpecialPriceInputs(m_specialPage,
                                                      QStringLiteral("Darbības periods :"),
                                                      QStringLiteral("shCenaAtlaide"),
                                                      QStringLiteral("dtNo"),
                                                      QStringLiteral("dtLidz"),
                                                      false);
    m_addPrice = new QPushButton(QStringLiteral("Pievienot atlaidi/cenu"), m_specialPage);
    m_addPrice->setObjectName(QStringLiteral("btPievienotCenu"));
    m_deletePrice = new QPushButton(QStringLiteral("Dzēst spec. cenu/atlaidi"), m_specialPage);
    m_deletePrice->setObjectName(QStringLiteral("btDzestCenu"));

    auto *page = new QVBoxLayout(m_specialPage);
    auto *serviceLine = new QHBoxLayout;
    serviceLine->addWidget(m_service);
    serviceLine->addWidget(m_serviceName, 1);
    page->addLayout(serviceLine);
    page->addWidget(m_priceInputs);
    auto *buttonLine = new QHBoxLayout;
    buttonLine->addWidget(m_addPrice);
    buttonLine->addStretch();
    buttonLine->addWidget(m_deletePrice);
    page->addLayout(buttonLine);
    page->addWidget(m_specialGrid, 1);

    core::connectGuarded(m_service, &QPushButton::clicked, this, [this] { chooseService(); });
    core::connectGuarded(m_addPrice, &QPushButton::clicked, this, [this] { addSpecialPrice(); });
    core::connectGuarded(
            m_deletePrice, &QPushButton::clicked, this, [this] { deleteSpecialPrices(); });
    return m_specialPage;
}

// "Bankas papildus konti", "Iesp. lietotāji", then "Saglabāt" and "Aizvērt" on the right.
QHBoxLayout *Tn_klientEdit::buttonRow()
{
    m_save = new QPushButton(QStringLiteral("&Saglabāt"), this);
    m_save->setObjectName(QStringLiteral("btSave"));
    auto *close = new QPushButton(QStringLiteral("&Aizvērt"), this);
    close->setObjectName(QStringLiteral("Atlikt"));
    auto *accounts = new QPushButton(QStringLiteral("Bankas papildus konti"), this);
    accounts->setObjectName(QStringLiteral("btPapildkonti"));
    auto *users = new QPushButton(QStringLiteral("Iesp. lietotāji"), this);
    users->setObjectName(QStringLiteral("btLietotaji"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(accounts);
    buttons->addWidget(users);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    addButtons(m_save, close);

    // Both dialogs are created on the first click and reused after that, so their state lasts as
    // long as the editor.
    core::connectGuarded(
            accounts, &QPushButton::clicked, this, [this] { extraAccountsDialog()->exec(); });
    core::connectGuarded(
            users, &QPushButton::clicked, this, [this] { allowedUsersDialog()->exec(); });
    return buttons;
}

TPapildkonti *Tn_klientEdit::extraAccountsDialog()
{
    // Created with the editor's own dataset and parented to this window, which owns it.
    if (!Papildkonti)
        Papildkonti = new TPapildkonti(editor().session(), editor().data(), this);
    return Papildkonti;
}

TLietotajuAtlasePieKlienta *Tn_klientEdit::allowedUsersDialog()
{
    if (!LietotajuAtlasePieKlienta)
        LietotajuAtlasePieKlienta
                = new TLietotajuAtlasePieKlienta(editor().session(), editor().data(), this);
    return LietotajuAtlasePieKlienta;
}

Tn_klientEdit::~Tn_klientEdit()
{
    // The dialogs go with the editor that owns them.
    LietotajuAtlasePieKlienta = nullptr;
    Papildkonti = nullptr;
}

QTableView *Tn_klientEdit::grid(fb::DataSet &data, const QString &name)
{
    auto *view = new QTableView(this);
    view->setObjectName(name);
    // The model is parented to the view. The dataset belongs to this window's members and outlives
    // the model.
    view->setModel(new fb::DataSetModel(&data, view));
    // Only whole single rows can be selected and nothing is edited in place, so currentKey and
    // deleteRelated read the row of the current index.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    return view;
}

Tn_lietaEdit *Tn_klientEdit::caseEditor()
{
    // One case editor per client window. newCase sets its ClientIsn before every run.
    if (!m_caseEditor)
        m_caseEditor = new Tn_lietaEdit(editor().session(), this);
    return m_caseEditor;
}

Tn_ligumsEdit *Tn_klientEdit::contractEditor()
{
    if (!m_contractEditor)
        m_contractEditor = new Tn_ligumsEdit(editor().session(), this);
    return m_contractEditor;
}

int Tn_klientEdit::clientIsn() const
{
    // editor() is not const, so the const method casts to reach it. Nothing is changed.
    const fb::DataSet &d = const_cast<Tn_klientEdit *>(this)->editor().data();
    // A record still being inserted has no key yet, so it reports 0. Callers then refuse new cases
    // and contracts and hide the special prices.
    if (d.state() == fb::DataSet::State::Insert)
        return 0;
    return d.field(QStringLiteral("ISN")).asInt();
}

void Tn_klientEdit::reload()
{
    core::TMainFormDati &session = editor().session();
    m_requestedIsn = editIsn();
    m_pages->setCurrentIndex(0);
    // Only a positive requested key is checked. A new record skips the check.
    if (m_requestedIsn > 0 && !reference::clientExists(session, m_requestedIsn)) {
        // Deleted meanwhile: never saved again as a new client.
        platform::dialogs().message(QStringLiteral("Ieraksts nav atrasts !!!"));
        editor().cancel();
        // The close is queued, so it runs after reload has returned to its caller.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The lists are refilled on every reload, before the base class loads the record.
    fillBanks();
    core::fillLookup(m_groups, reference::loadClientGroups(session));
    core::fillLookup(m_agents, reference::loadAgents(session));
    m_cities->clear();
    m_cities->addItems(reference::loadClientCities(session));
    EditorWindow::reload();
}

void Tn_klientEdit::afterLoad()
{
    m_rights = core::RightFlags::read(editor().session(),
                                      QString::fromLatin1(core::rights::Klienti));
    // Save needs the edit right, or the add right for a new record. For example, an add-only user
    // opening an existing client cannot save it.
    m_save->setEnabled(m_rights.edit || (m_requestedIsn <= 0 && m_rights.add));
    for (QPushButton *b : std::as_const(m_newButtons))
        b->setEnabled(m_rights.add);
    for (QPushButton *b : std::as_const(m_editButtons))
        b->setEnabled(m_rights.edit);
    for (QPushButton *b : std::as_const(m_deleteButtons))
        b->setEnabled(m_rights.remove);
    // As stored: a record shown afresh after a refused save may hold the employee typed here.
    const fb::DataSet &d = editor().data();
    LoadedAgentIsn = d.state() == fb::DataSet::State::Edit
                             ? d.oldValue(QStringLiteral("ISAGENTS")).toInt()
                             : d.field(QStringLiteral("ISAGENTS")).asInt();
    // Closed so the previous client's rows never show. The tab switch opens them again with this
    // client's key.
    m_cases.close();
    m_contracts.close();
    m_specialPrices.close();
    ChosenServiceIsn = 0;
    m_serviceName->clear();
    m_priceInputs->value->clear();
    m_addPrice->setEnabled(m_rights.add);
    m_deletePrice->setEnabled(m_rights.remove);
    // Not for a client not yet saved, nor for a user whose prices are restricted.
    m_pricesHidden = core::HasRight(
            editor().session(), QString::fromLatin1(core::rights::NeraditCenas), 0);
    // Special prices appear only for a saved client and for a user without the right that hides
    // prices.
    m_pages->setTabVisible(m_pages->indexOf(m_specialPage), clientIsn() > 0 && !m_pricesHidden);
}

bool Tn_klientEdit::beforeSave()
{
    core::TMainFormDati &session = editor().session();
    fb::DataSet &d = editor().data();
    // For a new client the key is 0, so the existence check is skipped.
    const int key = clientIsn();
    if (key > 0 && !reference::clientExists(session, key)) {
        platform::dialogs().message(QStringLiteral("Ieraksts nav atrasts !!!"));
        cancelAndClose();
        return false;
    }
    if (const auto refusal
        = reference::checkClientSave(session,
                                     key,
                                     d.field(QStringLiteral("KONSIGN_DIENAS")).value(),
                                     d.field(QStringLiteral("IDKODS")).asString())) {
        core::showRefusal(*refusal, this);
        return false;
    }
    const auto other = reference::FindDuplicateRegNr(
            session, d.field(QStringLiteral("REGNR")).asString(), key);
    // A duplicate REGNR only asks for confirmation. Answering no stops the save, and answering yes
    // saves anyway.
    if (other
        && !platform::dialogs().question(
                QStringLiteral("Atkārtojās reģistrācijas numuri ar klientu ") + *other
                + QStringLiteral("\nVai saglabāt ?")))
        return false;
    return true;
}

void Tn_klientEdit::fillBanks()
{
    // The bank chosen stays chosen; no choice stays none.
    const bool chosen = m_banks->currentIndex() >= 0;
    const int key = core::selectedKey(m_banks);
    core::fillLookup(m_banks, reference::loadBanks(editor().session()));
    if (chosen)
        core::selectKey(m_banks, key);
    else
        m_banks->setCurrentIndex(-1);
}

bool Tn_klientEdit::eventFilter(QObject *watched, QEvent *e)
{
    // Banks added meanwhile appear when the bank list is opened.
    if (watched == m_banks && e->type() == QEvent::MouseButtonPress)
        core::guarded([this] { fillBanks(); });
    // The press still goes on to the base filter, so the list opens as usual, now refilled.
    return EditorWindow::eventFilter(watched, e);
}

QString Tn_klientEdit::saveErrorPrefix() const
{
    return QStringLiteral("Korekti saglabāt neizdevās !!!");
}

void Tn_klientEdit::proposeNextCode()
{
    m_code->setText(reference::nextClientCode(editor().session()));
}

void Tn_klientEdit::RefreshCasesAndContracts()
{
    const int key = clientIsn();
    for (fb::DataSet *d : {&m_contracts, &m_cases}) {
        d->close();
        // An unsaved client binds 0 here.
        d->setParam(QStringLiteral("ISKLIENTS"), key);
        d->open();
    }
}

void Tn_klientEdit::runRelatedEditor(core::EditorWindow *editor,
                                     QTableView *grid,
                                     fb::DataSet &data,
                                     int editIsn)
{
    // runEditor's returned key is used after the refresh to put the grid's cursor on that row, for
    // example on a case just added. A key not in the grid leaves the cursor where it was.
    const int key = core::runEditor(editor, editIsn);
    RefreshCasesAndContracts();
    moveToKey(grid, data, key);
}

void Tn_klientEdit::deleteRelated(QTableView *grid, fb::DataSet &data, const fb::Sql &table)
{
    const int key = currentKey(grid, data);
    if (key == 0) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    // The name is read from the current row and passed to the confirmation and audit along with
    // the key.
    const QString name
            = data.value(grid->currentIndex().row(), data.fieldIndex(QStringLiteral("GNOS")))
                      .toString();
    // The grids are refreshed only when confirmDeleteWithAudit reports true.
    if (core::confirmDeleteWithAudit(
                editor().session(), table, key, name, reference::relatedDataRefusal()))
        RefreshCasesAndContracts();
}

void Tn_klientEdit::newCase()
{
    if (clientIsn() == 0) {
        platform::dialogs().message(QStringLiteral(
                "Sālumā jāsaglabā klienta dati, pēc tam varēs pievienot jaunu lietu !!!"));
        return;
    }
    // The shared case editor is told its client before each new case, because it is reused across
    // runs.
    caseEditor()->ClientIsn = clientIsn();
    runRelatedEditor(caseEditor(), m_caseGrid, m_cases, 0);
}

void Tn_klientEdit::editCase()
{
    const int key = currentKey(m_caseGrid, m_cases);
    if (key == 0)
        platform::dialogs().message(QStringLiteral("Nav izvēlēta lieta, kuru labot !!!"));
    else
        runRelatedEditor(caseEditor(), m_caseGrid, m_cases, key);
}

void Tn_klientEdit::deleteCase()
{
    deleteRelated(m_caseGrid, m_cases, "N_LIETA");
}

void Tn_klientEdit::newContract()
{
    if (clientIsn() == 0) {
        platform::dialogs().message(QStringLiteral(
                "Sālumā jāsaglabā klienta dati, pēc tam varēs pievienot jaunu līgumu !!!"));
        return;
    }
    // The same applies to the contract editor: its ClientIsn is set before each new contract.
    contractEditor()->ClientIsn = clientIsn();
    runRelatedEditor(contractEditor(), m_contractGrid, m_contracts, 0);
}

void Tn_klientEdit::editContract()
{
    const int key = currentKey(m_contractGrid, m_contracts);
    if (key == 0)
        platform::dialogs().message(QStringLiteral("Nav izvēlēts līgums, kuru labot !!!"));
    else
        runRelatedEditor(contractEditor(), m_contractGrid, m_contracts, key);
}

void Tn_klientEdit::deleteContract()
{
    deleteRelated(m_contractGrid, m_contracts, "N_LIGUMS");
}

void Tn_klientEdit::RefreshClientSpecialPrices()
{
    // The refresh also clears the chosen service and the typed value, so the inputs are empty
    // after every add or delete.
    ChosenServiceIsn = 0;
    m_serviceName->clear();
    m_priceInputs->value->clear();
    m_specialPrices.close();
    m_specialPrices.setParam(QStringLiteral("ISKLIENTS"), clientIsn());
    m_specialPrices.open();
}

void Tn_klientEdit::chooseService()
{
    // Picking is refused while the service list window is visible.
    if (n_prece && n_prece->isVisible()) {
        platform::dialogs().message(
                QStringLiteral("Preču saraksts jau ir atvērts, lūdzu sākumā aizverat to !!!"));
        return;
    }
    const int isn = pickService(this, ChosenServiceIsn);
    // Any pick that is not positive counts as no service.
    ChosenServiceIsn = isn > 0 ? isn : 0;
    m_serviceName->setText(ChosenServiceIsn > 0 ? core::LookupText(editor().session(),
                                                                   QStringLiteral("N_PRECE"),
                                                                   ChosenServiceIsn,
                                                                   QStringLiteral("GNOS"))
                                                : QString());
    // The period is reset after every pick.
    m_priceInputs->resetPeriod();
}

void Tn_klientEdit::addSpecialPrice()
{
    const int client = clientIsn();
    // This returns silently without the add right, for an unsaved client, or when prices are
    // hidden, even though afterLoad has already disabled the button.
    if (!m_rights.add || client == 0 || m_pricesHidden)
        return;
    if (ChosenServiceIsn == 0) {
        platform::dialogs().message(QStringLiteral("Nav izvēlēta prece !!!"));
        m_service->setFocus();
        return;
    }
    const std::optional<double> value = m_priceInputs->readValue();
    // An empty reading stops the add. Nothing is written.
    if (!value)
        return;
    reference::AddSpecialPrice(editor().session(),
                               ChosenServiceIsn,
                               client,
                               m_priceInputs->to->date(),
                               m_priceInputs->from->date(),
                               m_priceInputs->kind(),
                               *value);
    RefreshClientSpecialPrices();
}

void Tn_klientEdit::deleteSpecialPrices()
{
    // The same guards as adding, using the remove right. The helper receives the refresh as a
    // callback to run after its deletion.
    if (!m_rights.remove || m_pricesHidden)
        return;
    reference::deleteSelectedSpecialPrices(editor().session(),
                                           m_specialGrid,
                                           m_specialPrices,
                                           [this] { RefreshClientSpecialPrices(); });
}
