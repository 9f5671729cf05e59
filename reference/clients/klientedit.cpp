#include "reference/clients/klientedit.h"
#include "reference/clients/clientextras.h"

#include "core/procs/audit.h"
#include "core/procs/lookups.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/listwindow.h"
#include "platform/dialogs.h"
#include "platform/fb/datasetmodel.h"
#include "reference/clients/clientrules.h"
#include "reference/clients/lietaligumsedit.h"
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

const QString AgentsTable = QStringLiteral("N_KLIENTS AĢENTI");

QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

core::RecordEditorSetup clientSetup(Tn_klientEdit *self)
{
    core::RecordEditorSetup setup;
    setup.table = QStringLiteral("N_KLIENTS");
    for (const char *c : {"ISN",           "GNOS",         "IDKODS",     "REGNR",
                          "PVNKODS",       "VALSTS",       "PILSETA",    "ZIP_NR",
                          "ADRESE",        "JURIDADRESE",  "NAVPVNNOD",  "KONSIGN_DIENAS",
                          "KONTAKTERSONA", "BANKAS_KONTS", "TELEFONS",   "E_MAIL",
                          "WWW",           "MOB_TEL",      "KOMENTARS",  "ATLAUTIELIETOTAJI",
                          "PAPILDKONTI",   "ISKLGRUPA",    "ISAGENTS",   "ISBANKA",
                          "NEAKTIVS",      "VALODA",       "IEVDAT_NEW", "IEVDAT_EDIT",
                          "ISUSER_NEW",    "ISUSER_EDIT"})
        setup.columns << QString::fromLatin1(c);
    setup.required
            = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts klienta nosaukums !!!")}};
    setup.auditName = [](const fb::DataSet &d) {
        return d.field(QStringLiteral("GNOS")).asString();
    };
    setup.copy = core::RecordEditorSetup::Copy::Prefill;
    setup.stamp = [](fb::DataSet &d, core::RecordEditorSetup::Preparation p) {
        using P = core::RecordEditorSetup::Preparation;
        if (p == P::New) {
            for (const char *key : {"ISBANKA", "ISKLGRUPA", "ISAGENTS"})
                d.setValue(QString::fromLatin1(key), 1);
            d.setValue(QStringLiteral("NAVPVNNOD"), QStringLiteral("F"));
            d.setValue(QStringLiteral("VALODA"), QStringLiteral("LV"));
        }
        if (p != P::Edit)
            d.setValue(QStringLiteral("IEVDAT_NEW"), today());
        d.setValue(QStringLiteral("IEVDAT_EDIT"), today());
    };
    // The change of the responsible employee is audited in the same unit as the save.
    setup.alsoInSave = [self](fb::DataSet &d, int key) {
        const int agent = d.field(QStringLiteral("ISAGENTS")).asInt();
        if (agent == self->LoadedAgentIsn)
            return;
        LogIBOperation(self->editor().session(),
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
    if (!data.isOpen() || !i.isValid() || i.row() >= data.recordCount())
        return 0;
    return data.value(i.row(), data.fieldIndex(QStringLiteral("ISN"))).toInt();
}

void moveToKey(QTableView *grid, const fb::DataSet &data, int key)
{
    const int column = data.fieldIndex(QStringLiteral("ISN"));
    for (int r = 0; r < data.recordCount(); ++r)
        if (data.value(r, column).toInt() == key) {
            grid->setCurrentIndex(grid->model()->index(r, 0));
            return;
        }
}

} // namespace

Tn_klientEdit::Tn_klientEdit(QWidget *owner)
    : EditorWindow(owner,
                   QStringLiteral("n_klientEdit"),
                   QStringLiteral("Klienta dati"),
                   *MainFormDati,
                   clientSetup(this))
    , m_cases(MainFormDati->CORVANTIS_DB_TRAN)
    , m_contracts(MainFormDati->CORVANTIS_DB_TRAN)
    , m_specialPrices(MainFormDati->CORVANTIS_DB_TRAN)
{
    auto *outer = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    outer->addWidget(m_pages, 1);

    // Page "Rekvizīti".
    auto *details = new QWidget;
    auto *g = new QGridLayout(details);
    g->setVerticalSpacing(3);
    int row = 0;
    const auto edit = [&](const QString &label, const QString &column, int col, int span = 1) {
        auto *e = new QLineEdit(details);
        e->setObjectName(column);
        binder().bind(e, column);
        g->addWidget(new QLabel(label, details), row, col);
        g->addWidget(e, row, col + 1, 1, span);
        return e;
    };
    const auto withButton = [&](QWidget *control, QWidget *button) {
        auto *box = new QWidget(details);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(control, 1);
        h->addWidget(button);
        return box;
    };

    // The clear button puts the placeholder row (key 1) back.
    const auto clearable = [&](QComboBox *combo) {
        auto *x = new QToolButton(details);
        x->setObjectName(QStringLiteral("Clear") + combo->objectName());
        x->setText(QStringLiteral("x"));
        connect(x, &QToolButton::clicked, combo, [combo] { reference::SelectKey(combo, 1); });
        return withButton(combo, x);
    };

    QLineEdit *name = edit(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"), 0, 3);
    name->setMinimumWidth(560);
    ++row;
    m_code = new QLineEdit(details);
    m_code->setObjectName(QStringLiteral("IDKODS"));
    binder().bind(m_code, QStringLiteral("IDKODS"));
    auto *nextCode = new QPushButton(QStringLiteral("Nākošo kodu"), details);
    nextCode->setObjectName(QStringLiteral("btNextCode"));
    g->addWidget(new QLabel(QStringLiteral("Kods"), details), row, 0);
    g->addWidget(withButton(m_code, nextCode), row, 1);
    edit(QStringLiteral("Reģ.nr."), QStringLiteral("REGNR"), 2);
    ++row;
    edit(QStringLiteral("PVN kods"), QStringLiteral("PVNKODS"), 0);
    auto *noVat = new QCheckBox(QStringLiteral("Nav PVN nodokļa"), details);
    noVat->setObjectName(QStringLiteral("NAVPVNNOD"));
    binder().bind(noVat, QStringLiteral("NAVPVNNOD"));
    g->addWidget(noVat, row, 3);
    ++row;
    m_banks = keyCombo(QStringLiteral("ISBANKA"), details);
    m_banks->installEventFilter(this);
    g->addWidget(new QLabel(QStringLiteral("Banka"), details), row, 0);
    g->addWidget(clearable(m_banks), row, 1);
    edit(QStringLiteral("Bankas konts"), QStringLiteral("BANKAS_KONTS"), 2);
    ++row;
    m_groups = keyCombo(QStringLiteral("ISKLGRUPA"), details);
    g->addWidget(new QLabel(QStringLiteral("Klientu grupa"), details), row, 0);
    g->addWidget(clearable(m_groups), row, 1);
    auto *inactive = new QCheckBox(QStringLiteral("Klients - neaktīvs"), details);
    inactive->setObjectName(QStringLiteral("NEAKTIVS"));
    binder().bind(inactive, QStringLiteral("NEAKTIVS"));
    g->addWidget(inactive, row, 3);
    ++row;
    m_agents = keyCombo(QStringLiteral("ISAGENTS"), details);
    g->addWidget(new QLabel(QStringLiteral("Atbildīgais"), details), row, 0);
    g->addWidget(clearable(m_agents), row, 1);
    ++row;
    edit(QStringLiteral("Telefons"), QStringLiteral("TELEFONS"), 0);
    edit(QStringLiteral("Mob.telefons"), QStringLiteral("MOB_TEL"), 2);
    ++row;
    edit(QStringLiteral("Kontaktpersona"), QStringLiteral("KONTAKTERSONA"), 0, 3)
            ->setToolTip(QStringLiteral("Vairākas kontaktpersonas atdaliet ar \";\""));
    ++row;
    edit(QStringLiteral("Valsts"), QStringLiteral("VALSTS"), 0);
    auto *language = new QComboBox(details);
    language->setObjectName(QStringLiteral("VALODA"));
    language->setEditable(true);
    language->addItems({QStringLiteral("LV"), QStringLiteral("EN"), QStringLiteral("RU")});
    binder().bind(language->lineEdit(), QStringLiteral("VALODA"));
    g->addWidget(new QLabel(QStringLiteral("Saziņas valoda"), details), row, 2);
    g->addWidget(language, row, 3);
    ++row;
    edit(QStringLiteral("Pasta indekss"), QStringLiteral("ZIP_NR"), 0);
    m_cities = new QComboBox(details);
    m_cities->setObjectName(QStringLiteral("PILSETA"));
    m_cities->setEditable(true);
    binder().bind(m_cities->lineEdit(), QStringLiteral("PILSETA"));
    g->addWidget(new QLabel(QStringLiteral("Pilsēta"), details), row, 2);
    g->addWidget(m_cities, row, 3);
    ++row;
    edit(QStringLiteral("Adrese"), QStringLiteral("ADRESE"), 0, 3);
    ++row;
    edit(QStringLiteral("Juridiskā adrese"), QStringLiteral("JURIDADRESE"), 0, 3);
    ++row;
    edit(QStringLiteral("E-mail :"), QStringLiteral("E_MAIL"), 0, 3)
            ->setToolTip(QStringLiteral(
                    "Adrese jaunumu izsūtīšanai; vairākas adreses atdaliet ar \";\""));
    ++row;
    edit(QStringLiteral("WWW :"), QStringLiteral("WWW"), 0);
    edit(QStringLiteral("Apmaksas dienas"), QStringLiteral("KONSIGN_DIENAS"), 2);
    ++row;
    auto *commentBox = new QGroupBox(QStringLiteral("Komentārs"), details);
    auto *comment = new QPlainTextEdit(commentBox);
    comment->setObjectName(QStringLiteral("KOMENTARS"));
    comment->setMinimumHeight(3 * comment->fontMetrics().lineSpacing() + 8);
    binder().bind(comment, QStringLiteral("KOMENTARS"));
    (new QVBoxLayout(commentBox))->addWidget(comment);
    g->addWidget(commentBox, row, 0, 1, 4);
    g->setRowStretch(row, 1);
    ++row;
    QLineEdit *isn = edit(QStringLiteral("Klienta iekšējais Nr"), QStringLiteral("ISN"), 0);
    isn->setReadOnly(true);
    m_pages->addTab(details, QStringLiteral("Rekvizīti"));

    // Page "Līgumi, lietas".
    auto *related = new QWidget;
    auto *r = new QGridLayout(related);
    const auto side = [&](int at,
                          const QString &label,
                          QTableView *grid,
                          const QStringList &names,
                          const QStringList &hints,
                          const std::array<void (Tn_klientEdit::*)(), 3> &slots) {
        r->addWidget(new QLabel(label, related), at, 0);
        r->addWidget(grid, at + 1, 0);
        auto *column = new QVBoxLayout;
        const QStyle::StandardPixmap icons[3]
                = {QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView, QStyle::SP_TrashIcon};
        QList<QPushButton *> *lists[3] = {&m_newButtons, &m_editButtons, &m_deleteButtons};
        for (int i = 0; i < 3; ++i) {
            QPushButton *b = flatButton(related, names[i], hints[i], icons[i]);
            column->addWidget(b);
            lists[i]->append(b);
            const auto slot = slots[size_t(i)];
            connect(b, &QPushButton::clicked, this, [this, slot] {
                core::guarded([this, slot] { (this->*slot)(); });
            });
        }
        column->addStretch();
        r->addLayout(column, at + 1, 1);
    };
    m_contractGrid = grid(m_contracts, QStringLiteral("grdLigumi"));
    m_caseGrid = grid(m_cases, QStringLiteral("grdLietas"));
    side(0,
         QStringLiteral("Līgumi :"),
         m_contractGrid,
         {QStringLiteral("NewLigums"), QStringLiteral("EditLigums"), QStringLiteral("DzestLigums")},
         {QStringLiteral("Jauns līgums"),
          QStringLiteral("Līguma rekvizīti"),
          QStringLiteral("Dzēst līgumu")},
         {&Tn_klientEdit::newContract,
          &Tn_klientEdit::editContract,
          &Tn_klientEdit::deleteContract});
    side(2,
         QStringLiteral("Lietas :"),
         m_caseGrid,
         {QStringLiteral("NewLieta"), QStringLiteral("EditLieta"), QStringLiteral("DzestLieta")},
         {QStringLiteral("Jauna lieta"),
          QStringLiteral("Lietas rekvizīti"),
          QStringLiteral("Dzēst lietu")},
         {&Tn_klientEdit::newCase, &Tn_klientEdit::editCase, &Tn_klientEdit::deleteCase});
    m_contracts.setSelectSql(QStringLiteral(
            "SELECT N_LIGUMS.ISN, N_LIGUMS.DATUMS, N_LIGUMS.NUMURS, N_LIGUMS.GNOS FROM N_LIGUMS "
            "WHERE N_LIGUMS.ISKLIENTS = :ISKLIENTS"));
    m_cases.setSelectSql(QStringLiteral(
            "SELECT N_LIETA.ISN, N_LIETA.GNOS, N_LIETA.NUMURS, N_AGENTS.UZVARDS, N_AGENTS.VARDS "
            "FROM N_LIETA, N_AGENTS WHERE N_LIETA.ISAGENTS = N_AGENTS.ISN AND N_LIETA.ISKLIENTS "
            "= :ISKLIENTS"));
    auto *contractModel = static_cast<fb::DataSetModel *>(m_contractGrid->model());
    contractModel->setCalculated(QStringLiteral("DATUMS"), [this](int row) {
        return m_contracts.value(row, m_contracts.fieldIndex(QStringLiteral("DATUMS")))
                .toDate()
                .toString(QStringLiteral("dd.MM.yyyy"));
    });
    contractModel->setColumns(
            {QStringLiteral("DATUMS"), QStringLiteral("NUMURS"), QStringLiteral("GNOS")},
            {QStringLiteral("Datums"),
             QStringLiteral("Numurs"),
             QStringLiteral("Līguma apraksts")});
    auto *caseModel = static_cast<fb::DataSetModel *>(m_caseGrid->model());
    caseModel->setCalculated(QStringLiteral("FIO"), [this](int row) {
        return m_cases.text(row, m_cases.fieldIndex(QStringLiteral("UZVARDS"))) + QLatin1Char(' ')
               + m_cases.text(row, m_cases.fieldIndex(QStringLiteral("VARDS")));
    });
    caseModel->setColumns({QStringLiteral("GNOS"), QStringLiteral("NUMURS"), QStringLiteral("FIO")},
                          {QStringLiteral("Lietas nosaukums"),
                           QStringLiteral("Numurs"),
                           QStringLiteral("Atbildīgais")});
    const int contractWidths[] = {69, 110, 429}, caseWidths[] = {287, 107, 272};
    for (int i = 0; i < 3; ++i) {
        m_contractGrid->setColumnWidth(
                i,
                i == 0 ? reference::DateColumnWidth(m_contractGrid, contractWidths[i])
                       : contractWidths[i]);
        m_caseGrid->setColumnWidth(i, caseWidths[i]);
    }
    m_pages->addTab(related, QStringLiteral("Līgumi, lietas"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this, related](int index) {
        if (m_pages->widget(index) == related)
            core::guarded([this] { RefreshCasesAndContracts(); });
    });

    // Page "Speciālās cenas".
    m_specialPage = new QWidget;
    m_specialPage->setObjectName(QStringLiteral("tabSpecCenas"));
    m_specialPrices.setSelectSql(reference::ClientSpecialPricesSql());
    m_specialGrid = reference::SpecialPriceGrid(m_specialPage,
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
    m_specialGrid->setColumnWidth(4, reference::DateColumnWidth(m_specialGrid, 57));
    m_specialGrid->setColumnWidth(5, reference::DateColumnWidth(m_specialGrid, 57));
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
    {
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
    }
    m_pages->addTab(m_specialPage, QStringLiteral("Speciālās cenas"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_specialPage)
            core::guarded([this] {
                m_priceInputs->resetPeriod();
                RefreshClientSpecialPrices();
            });
    });
    connect(m_service, &QPushButton::clicked, this, [this] {
        core::guarded([this] { chooseService(); });
    });
    connect(m_addPrice, &QPushButton::clicked, this, [this] {
        core::guarded([this] { addSpecialPrice(); });
    });
    connect(m_deletePrice, &QPushButton::clicked, this, [this] {
        core::guarded([this] { deleteSpecialPrices(); });
    });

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
    outer->addLayout(buttons);
    addButtons(m_save, close);

    connect(accounts, &QPushButton::clicked, this, [this] {
        core::guarded([this] { extraAccountsDialog()->exec(); });
    });
    connect(users, &QPushButton::clicked, this, [this] {
        core::guarded([this] { allowedUsersDialog()->exec(); });
    });
    connect(nextCode, &QPushButton::clicked, this, [this] {
        core::guarded([this] { proposeNextCode(); });
    });
    connect(m_code, &QLineEdit::editingFinished, this, [this] {
        const QString cut = reference::CutClientCode(m_code->text());
        if (cut != m_code->text())
            m_code->setText(cut);
    });
    setFixedSize(758, 572);
}

TPapildkonti *Tn_klientEdit::extraAccountsDialog()
{
    if (!Papildkonti)
        Papildkonti = new TPapildkonti(this, editor().session(), editor().data());
    return Papildkonti;
}

TLietotajuAtlasePieKlienta *Tn_klientEdit::allowedUsersDialog()
{
    if (!LietotajuAtlasePieKlienta)
        LietotajuAtlasePieKlienta
                = new TLietotajuAtlasePieKlienta(this, editor().session(), editor().data());
    return LietotajuAtlasePieKlienta;
}

Tn_klientEdit::~Tn_klientEdit()
{
    // The dialogs go with the editor that owns them.
    LietotajuAtlasePieKlienta = nullptr;
    Papildkonti = nullptr;
}

QComboBox *Tn_klientEdit::keyCombo(const QString &column, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(column);
    binder().bind(combo, column);
    return combo;
}

QTableView *Tn_klientEdit::grid(fb::DataSet &data, const QString &name)
{
    auto *view = new QTableView(this);
    view->setObjectName(name);
    view->setModel(new fb::DataSetModel(&data, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    return view;
}

Tn_lietaEdit *Tn_klientEdit::caseEditor()
{
    if (!m_caseEditor)
        m_caseEditor = new Tn_lietaEdit(this);
    return m_caseEditor;
}

Tn_ligumsEdit *Tn_klientEdit::contractEditor()
{
    if (!m_contractEditor)
        m_contractEditor = new Tn_ligumsEdit(this);
    return m_contractEditor;
}

int Tn_klientEdit::clientIsn() const
{
    const fb::DataSet &d = const_cast<Tn_klientEdit *>(this)->editor().data();
    if (d.state() == fb::DataSet::State::Insert)
        return 0;
    return d.field(QStringLiteral("ISN")).asInt();
}

void Tn_klientEdit::reload()
{
    TMainFormDati &session = editor().session();
    m_requestedIsn = editIsn();
    m_pages->setCurrentIndex(0);
    if (m_requestedIsn > 0 && !reference::ClientExists(session, m_requestedIsn)) {
        // Deleted meanwhile: never saved again as a new client.
        platform::dialogs().message(QStringLiteral("Ieraksts nav atrasts !!!"));
        editor().cancel();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    fillBanks();
    reference::FillKeyCombo(
            m_groups, session, QStringLiteral("SELECT ISN, GNOS FROM N_KLGRUPA ORDER BY GNOS"));
    reference::FillKeyCombo(
            m_agents,
            session,
            QStringLiteral("SELECT ISN, UZVARDS, VARDS FROM N_AGENTS ORDER BY UZVARDS, VARDS"));
    {
        fb::Query q(session.CORVANTIS_DB_TRAN,
                    QStringLiteral("SELECT DISTINCT PILSETA FROM N_KLIENTS ORDER BY PILSETA"));
        m_cities->clear();
        for (const fb::Query &row : q.rows())
            if (!row.field(0).isNull())
                m_cities->addItem(row.field(0).asString());
    }
    EditorWindow::reload();
}

void Tn_klientEdit::afterLoad()
{
    m_rights = core::RightFlags::read(editor().session(), QStringLiteral("02"));
    m_save->setEnabled(m_rights.edit || (m_requestedIsn <= 0 && m_rights.add));
    for (QPushButton *b : std::as_const(m_newButtons))
        b->setEnabled(m_rights.add);
    for (QPushButton *b : std::as_const(m_editButtons))
        b->setEnabled(m_rights.edit);
    for (QPushButton *b : std::as_const(m_deleteButtons))
        b->setEnabled(m_rights.remove);
    LoadedAgentIsn = editor().data().field(QStringLiteral("ISAGENTS")).asInt();
    m_cases.close();
    m_contracts.close();
    m_specialPrices.close();
    ChosenServiceIsn = 0;
    m_serviceName->clear();
    m_priceInputs->value->clear();
    m_addPrice->setEnabled(m_rights.add);
    m_deletePrice->setEnabled(m_rights.remove);
    // Not for a client not yet saved, nor for a user whose prices are restricted.
    m_pricesHidden = HasRight(editor().session(), QStringLiteral("17"), 0);
    m_pages->setTabVisible(m_pages->indexOf(m_specialPage), clientIsn() > 0 && !m_pricesHidden);
}

bool Tn_klientEdit::beforeSave()
{
    TMainFormDati &session = editor().session();
    fb::DataSet &d = editor().data();
    const int key = clientIsn();
    if (key > 0 && !reference::ClientExists(session, key)) {
        platform::dialogs().message(QStringLiteral("Ieraksts nav atrasts !!!"));
        cancelAndClose();
        return false;
    }
    if (ClientCodeTaken(session, key, d.field(QStringLiteral("IDKODS")).asString())) {
        platform::dialogs().message(
                QStringLiteral("Klienta kods nedrīkst atkārtoties (klienta kodā vai klientu "
                               "struktūrvienību kodā) !!!"));
        m_code->setFocus();
        return false;
    }
    const auto other = reference::FindDuplicateRegNr(
            session, d.field(QStringLiteral("REGNR")).asString(), key);
    if (other
        && !platform::dialogs().question(
                QStringLiteral("Atkārtojās reģistrācijas numuri ar klientu ") + *other
                + QStringLiteral("\nVai saglabāt ?")))
        return false;
    return true;
}

void Tn_klientEdit::fillBanks()
{
    const QVariant key = m_banks->currentData();
    reference::FillKeyCombo(m_banks,
                            editor().session(),
                            QStringLiteral("SELECT ISN, GNOS FROM N_BANKA ORDER BY GNOS"));
    m_banks->setCurrentIndex(m_banks->findData(key));
}

bool Tn_klientEdit::eventFilter(QObject *watched, QEvent *e)
{
    // Banks added meanwhile appear when the bank list is opened.
    if (watched == m_banks && e->type() == QEvent::MouseButtonPress)
        core::guarded([this] { fillBanks(); });
    return EditorWindow::eventFilter(watched, e);
}

QString Tn_klientEdit::saveErrorPrefix() const
{
    return QStringLiteral("Korekti saglabāt neizdevās !!!");
}

void Tn_klientEdit::proposeNextCode()
{
    m_code->setText(reference::NextClientCode(editor().session()));
}

void Tn_klientEdit::RefreshCasesAndContracts()
{
    const int key = clientIsn();
    for (fb::DataSet *d : {&m_contracts, &m_cases}) {
        d->close();
        d->setParam(QStringLiteral("ISKLIENTS"), key);
        d->open();
    }
}

void Tn_klientEdit::runRelatedEditor(core::EditorWindow *editor,
                                     QTableView *grid,
                                     fb::DataSet &data,
                                     int editIsn)
{
    const int key = core::runEditor(editor, editIsn);
    RefreshCasesAndContracts();
    moveToKey(grid, data, key);
}

void Tn_klientEdit::deleteRelated(QTableView *grid, fb::DataSet &data, const QString &table)
{
    const int key = currentKey(grid, data);
    if (key == 0) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    const QString name
            = data.value(grid->currentIndex().row(), data.fieldIndex(QStringLiteral("GNOS")))
                      .toString();
    if (core::confirmDeleteWithAudit(
                editor().session(), table, key, name, reference::RelatedDataRefusal()))
        RefreshCasesAndContracts();
}

void Tn_klientEdit::newCase()
{
    if (clientIsn() == 0) {
        platform::dialogs().message(QStringLiteral(
                "Sālumā jāsaglabā klienta dati, pēc tam varēs pievienot jaunu lietu !!!"));
        return;
    }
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
    deleteRelated(m_caseGrid, m_cases, QStringLiteral("N_LIETA"));
}

void Tn_klientEdit::newContract()
{
    if (clientIsn() == 0) {
        platform::dialogs().message(QStringLiteral(
                "Sālumā jāsaglabā klienta dati, pēc tam varēs pievienot jaunu līgumu !!!"));
        return;
    }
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
    deleteRelated(m_contractGrid, m_contracts, QStringLiteral("N_LIGUMS"));
}

void Tn_klientEdit::RefreshClientSpecialPrices()
{
    ChosenServiceIsn = 0;
    m_serviceName->clear();
    m_priceInputs->value->clear();
    m_specialPrices.close();
    m_specialPrices.setParam(QStringLiteral("ISKLIENTS"), clientIsn());
    m_specialPrices.open();
}

void Tn_klientEdit::chooseService()
{
    if (n_prece && n_prece->isVisible()) {
        platform::dialogs().message(
                QStringLiteral("Preču saraksts jau ir atvērts, lūdzu sākumā aizverat to !!!"));
        return;
    }
    const int isn = PickService(this, ChosenServiceIsn);
    ChosenServiceIsn = isn > 0 ? isn : 0;
    m_serviceName->setText(ChosenServiceIsn > 0 ? LookupText(editor().session(),
                                                             QStringLiteral("N_PRECE"),
                                                             ChosenServiceIsn,
                                                             QStringLiteral("GNOS"))
                                                : QString());
    m_priceInputs->resetPeriod();
}

void Tn_klientEdit::addSpecialPrice()
{
    const int client = clientIsn();
    if (!m_rights.add || client == 0 || m_pricesHidden)
        return;
    if (ChosenServiceIsn == 0) {
        platform::dialogs().message(QStringLiteral("Nav izvēlēta prece !!!"));
        m_service->setFocus();
        return;
    }
    const std::optional<double> value = m_priceInputs->readValue();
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
    if (!m_rights.remove || m_pricesHidden)
        return;
    reference::DeleteSelectedSpecialPrices(editor().session(),
                                           m_specialGrid,
                                           m_specialPrices,
                                           [this] { RefreshClientSpecialPrices(); });
}
