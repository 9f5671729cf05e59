#include "reports/fixed/atlaseatsk.h"

#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TAtlaseAtsk *AtlaseAtsk1 = nullptr;

SelectionList::SelectionList(
        QTableWidget *grid, QString sql, QStringList shown, QStringList nameFields, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_sql(std::move(sql))
    , m_shown(std::move(shown))
    , m_nameFields(std::move(nameFields))
{
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::MultiSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &SelectionList::syncMarks);
}

void SelectionList::open(TMainFormDati &session)
{
    if (!m_open)
        fill(session);
}

void SelectionList::reopen(TMainFormDati &session)
{
    fill(session);
}

void SelectionList::fill(TMainFormDati &session)
{
    const QSignalBlocker block(m_grid->selectionModel());
    m_grid->clearSelection();
    m_markOrder.clear();
    m_keys.clear();
    m_names.clear();
    fb::Query q(session.CORVANTIS_DB_TRAN, m_sql);
    QList<QStringList> rows;
    for (const fb::Query &row : q.rows()) {
        m_keys << row.field(QStringLiteral("ISN")).asInt();
        QStringList name;
        for (const QString &f : m_nameFields)
            name << row.field(f).asString();
        m_names << name.join(QLatin1Char(' ')).trimmed();
        QStringList cells;
        for (const QString &f : m_shown)
            cells << row.field(f).asString();
        rows << cells;
    }
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    m_open = true;
}

void SelectionList::syncMarks()
{
    QList<bool> marked(m_keys.size(), false);
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        marked[i.row()] = true;
    QList<int> order;
    for (int row : std::as_const(m_markOrder))
        if (row < marked.size() && marked[row]) {
            order << row;
            marked[row] = false;
        }
    for (int row = 0; row < marked.size(); ++row)
        if (marked[row])
            order << row; // newly marked, after the earlier marks
    m_markOrder = order;
}

void SelectionList::clearMarks()
{
    m_grid->clearSelection();
    m_markOrder.clear();
}

void SelectionList::reverseMarks()
{
    const int current = m_grid->currentRow();
    QItemSelectionModel *model = m_grid->selectionModel();
    for (int row = 0; row < m_grid->rowCount(); ++row)
        model->select(m_grid->model()->index(row, 0),
                      QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    if (current >= 0)
        m_grid->setCurrentCell(current, 0, QItemSelectionModel::NoUpdate);
}

int SelectionList::findPrefix(const QString &text, int column, Qt::CaseSensitivity cs) const
{
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (const QTableWidgetItem *item = m_grid->item(row, column);
            item && item->text().startsWith(text, cs))
            return row;
    return -1;
}

void SelectionList::locateKey(int key)
{
    const int row = int(m_keys.indexOf(key));
    if (row >= 0) {
        m_grid->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
        m_grid->scrollToItem(m_grid->item(row, 0));
    }
}

KeySelection SelectionList::selection() const
{
    return BuildListCondition(m_open, m_keys, m_names, m_markOrder);
}

TAtlaseAtsk::TAtlaseAtsk(TMainFormDati &session, QWidget *owner)
    : QDialog(owner)
    , m_session(session)
{
    setObjectName(QStringLiteral("AtlaseAtsk"));
    setWindowTitle(QStringLiteral("Atlases/Kārtošanas izteiksme"));
    setFixedSize(700, 470);

    auto *layout = new QVBoxLayout(this);
    Lappuses = new QTabWidget(this);
    Lappuses->setObjectName(QStringLiteral("Lappuses"));
    layout->addWidget(Lappuses);

    Klienti = makePage(QStringLiteral("Klienti"),
                       clients,
                       QStringLiteral("GrdKlienti"),
                       QStringLiteral("SELECT ISN, GNOS, ADRESE FROM N_KLIENTS ORDER BY GNOS"),
                       {QStringLiteral("GNOS"), QStringLiteral("ADRESE")},
                       {QStringLiteral("Klientu saraksts"), QStringLiteral("Adrese")},
                       {QStringLiteral("GNOS")},
                       QStringLiteral("shKlienti"),
                       QStringLiteral("KlientiReverss"));
    Lappuses->addTab(Klienti, QStringLiteral("Klie&nti"));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Pēc konteksta"), Klienti));
        shKlientKontekst = new QLineEdit(Klienti);
        shKlientKontekst->setObjectName(QStringLiteral("shKlientKontekst"));
        shKlientKontekst->installEventFilter(this);
        row->addWidget(shKlientKontekst);
        spTurpinMeklKlienti = new QToolButton(Klienti);
        spTurpinMeklKlienti->setObjectName(QStringLiteral("spTurpinMeklKlienti"));
        spTurpinMeklKlienti->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        spTurpinMeklKlienti->setEnabled(false);
        connect(spTurpinMeklKlienti, &QToolButton::clicked, this, [this] {
            spTurpinMeklKlientiClick();
        });
        row->addWidget(spTurpinMeklKlienti);
        static_cast<QVBoxLayout *>(Klienti->layout())->addLayout(row);
    }

    KlientuGrupas = makePage(QStringLiteral("KlientuGrupas"),
                             groups,
                             QStringLiteral("GrdKlGrupas"),
                             QStringLiteral("SELECT ISN, GNOS FROM N_KLGRUPA ORDER BY GNOS"),
                             {QStringLiteral("GNOS")},
                             {QStringLiteral("Klientu grupu saraksts")},
                             {QStringLiteral("GNOS")},
                             QStringLiteral("shKlGrupas"),
                             QStringLiteral("KlGrupasReverss"));
    Lappuses->addTab(KlientuGrupas, QStringLiteral("K&lientu grupas"));

    tbAgents = makePage(
            QStringLiteral("tbAgents"),
            agents,
            QStringLiteral("grdAgents"),
            QStringLiteral("SELECT ISN, VARDS, UZVARDS FROM N_AGENTS ORDER BY UZVARDS, VARDS"),
            {QStringLiteral("UZVARDS"), QStringLiteral("VARDS")},
            {QStringLiteral("Uzvārds"), QStringLiteral("Vārds")},
            {QStringLiteral("UZVARDS"), QStringLiteral("VARDS")},
            QStringLiteral("shAgents"),
            QStringLiteral("AgentiReverss"));
    Lappuses->addTab(tbAgents, QStringLiteral("Partneri/Darbinieki"));

    // Sort orders no report reads; the tab never shows.
    LppKartosana = new QWidget;
    LppKartosana->setObjectName(QStringLiteral("LppKartosana"));
    {
        auto *box = new QGroupBox(QStringLiteral("Atskaites sakārtošana :"), LppKartosana);
        box->setObjectName(QStringLiteral("Kartosana"));
        auto *v = new QVBoxLayout(box);
        auto *group = new QButtonGroup(box);
        const QStringList orders{QStringLiteral("Pēc artikula"),
                                 QStringLiteral("Pēc pakalpojuma nosaukuma"),
                                 QStringLiteral("Pēc pakalpojumu grupas"),
                                 QStringLiteral("Pēc klienta nosaukuma"),
                                 QStringLiteral("Pēc uzcenojuma")};
        for (int i = 0; i < orders.size(); ++i) {
            auto *b = new QRadioButton(orders[i], box);
            b->setChecked(i == 0);
            group->addButton(b, i);
            v->addWidget(b);
        }
        (new QVBoxLayout(LppKartosana))->addWidget(box);
    }
    Lappuses->addTab(LppKartosana, QStringLiteral("&Kārtošana"));
    Lappuses->setTabVisible(Lappuses->indexOf(LppKartosana), false);

    auto *buttons = new QHBoxLayout;
    auto *clearAll = new QPushButton(QStringLiteral("Atcelt visas atlases"), this);
    clearAll->setObjectName(QStringLiteral("AtcelVisasAtlases"));
    connect(clearAll, &QPushButton::clicked, this, [this] { AtcelVisasAtlasesClick(); });
    auto *clearPage = new QPushButton(QStringLiteral("Atcelt šis lappuses atlasi"), this);
    clearPage->setObjectName(QStringLiteral("btAtceltLppAtlasi"));
    connect(clearPage, &QPushButton::clicked, this, [this] { btAtceltLppAtlasiClick(); });
    auto *close = new QPushButton(QStringLiteral("&Aizvērt"), this);
    close->setObjectName(QStringLiteral("btClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(clearAll);
    buttons->addWidget(clearPage);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    connect(Lappuses, &QTabWidget::currentChanged, this, &TAtlaseAtsk::pageShown);
    Lappuses->setCurrentWidget(LppKartosana);
    for (QWidget *page : {Klienti, KlientuGrupas, tbAgents})
        showPageTab(page, false);
}

QWidget *TAtlaseAtsk::makePage(const QString &name,
                               SelectionList *&list,
                               const QString &gridName,
                               const QString &sql,
                               const QStringList &shown,
                               const QStringList &titles,
                               const QStringList &nameFields,
                               const QString &searchName,
                               const QString &reverseName)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    auto *grid = new QTableWidget(0, int(shown.size()), page);
    grid->setObjectName(gridName);
    grid->setHorizontalHeaderLabels(titles);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 330);
    top->addWidget(grid);
    auto *reverse = new QToolButton(page);
    reverse->setObjectName(reverseName);
    reverse->setToolTip(QStringLiteral("Reverss"));
    reverse->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    top->addWidget(reverse, 0, Qt::AlignTop);
    v->addLayout(top);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Ātrā meklēšana"), page));
    auto *search = new QLineEdit(page);
    search->setObjectName(searchName);
    search->installEventFilter(this);
    m_searchEdits << search;
    row->addWidget(search);
    v->addLayout(row);
    list = new SelectionList(grid, sql, shown, nameFields, this);
    SelectionList *l = list;
    connect(reverse, &QToolButton::clicked, this, [l] {
        try {
            l->reverseMarks();
        } catch (const platform::Error &) {
            platform::dialogs().message(QStringLiteral("Reversa funkciju nevaru veikt !!!"));
        }
    });
    return page;
}

SelectionList *TAtlaseAtsk::listOf(QWidget *page) const
{
    return page == Klienti         ? clients
           : page == KlientuGrupas ? groups
           : page == tbAgents      ? agents
                                   : nullptr;
}

bool TAtlaseAtsk::tabVisible(QWidget *page) const
{
    return Lappuses->isTabVisible(Lappuses->indexOf(page));
}

void TAtlaseAtsk::showPageTab(QWidget *page, bool visible)
{
    Lappuses->setTabVisible(Lappuses->indexOf(page), visible);
}

void TAtlaseAtsk::HideSelectionPages()
{
    showPageTab(Klienti, false);
    showPageTab(KlientuGrupas, false);
}

void TAtlaseAtsk::pageShown(int index)
{
    QWidget *page = Lappuses->widget(index);
    SelectionList *list = listOf(page);
    if (!list)
        return;
    list->open(m_session);
    QLineEdit *edit = m_searchEdits.value(page == Klienti ? 0 : page == KlientuGrupas ? 1 : 2);
    edit->clear();
    edit->setFocus();
}

bool TAtlaseAtsk::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == shKlientKontekst) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                clients->grid()->setFocus(); // leaving the edit runs the search
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            try {
                searchContext(shKlientKontekst->text());
            } catch (const platform::Error &e) {
                platform::showError(e);
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    const int at = int(m_searchEdits.indexOf(qobject_cast<QLineEdit *>(watched)));
    if (at >= 0 && event->type() == QEvent::KeyPress) {
        auto *edit = m_searchEdits[at];
        auto *key = static_cast<QKeyEvent *>(event);
        SelectionList *list = at == 0 ? clients : at == 1 ? groups : agents;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            list->grid()->setFocus();
            if (const int row = list->grid()->currentRow(); row >= 0)
                list->grid()->selectionModel()->select(list->grid()->model()->index(row, 0),
                                                       QItemSelectionModel::Select
                                                               | QItemSelectionModel::Rows);
            return true;
        }
        if (!key->text().isEmpty()) {
            // Client names are matched regardless of case, groups and surnames exactly.
            const int row = list->findPrefix(edit->text() + key->text(),
                                             0,
                                             at == 0 ? Qt::CaseInsensitive : Qt::CaseSensitive);
            if (row >= 0)
                list->grid()->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAtlaseAtsk::searchContext(const QString &text)
{
    spTurpinMeklKlienti->setEnabled(false);
    m_contextMatches.clear();
    m_contextNext = 0;
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                QStringLiteral("SELECT ISN FROM N_KLIENTS WHERE UPPER(GNOS) CONTAINING :TXT"));
    q.setParam(QStringLiteral("TXT"), text.toUpper());
    for (const fb::Query &row : q.rows())
        m_contextMatches << row.field(0).asInt();
    if (m_contextMatches.isEmpty() || m_contextMatches.first() < 1)
        return;
    spTurpinMeklKlienti->setEnabled(true);
    clients->open(m_session);
    clients->locateKey(m_contextMatches.first());
    m_contextNext = 1;
}

void TAtlaseAtsk::spTurpinMeklKlientiClick()
{
    // The button goes on from the match after the one shown; at the end it shows the last
    // match once more and turns itself off.
    const int at = std::min(m_contextNext, int(m_contextMatches.size()) - 1);
    if (at < 0)
        return;
    const int key = m_contextMatches[at];
    m_contextNext = at + 1;
    if (key != 0) {
        clients->locateKey(key);
        clients->grid()->setFocus();
    }
    if (m_contextNext >= m_contextMatches.size())
        spTurpinMeklKlienti->setEnabled(false);
}

void TAtlaseAtsk::AtcelVisasAtlasesClick()
{
    for (SelectionList *list : {clients, groups, agents}) {
        if (list->isOpen())
            list->reopen(m_session);
        list->clearMarks();
    }
}

void TAtlaseAtsk::btAtceltLppAtlasiClick()
{
    QWidget *page = Lappuses->currentWidget();
    SelectionList *list = listOf(page);
    if (!list)
        return;
    list->reopen(m_session);
    list->clearMarks();
}

void TAtlaseAtsk::BuildSelection()
{
    if (tabVisible(Klienti)) {
        StatusBar1->showMessage(QStringLiteral("Atlasu klientus"));
        conditions.setClients(clients->selection());
    }
    if (tabVisible(KlientuGrupas)) {
        StatusBar1->showMessage(QStringLiteral("Atlasu klientu grupas"));
        conditions.setGroups(groups->selection());
    }
    if (tabVisible(tbAgents)) {
        StatusBar1->showMessage(QStringLiteral("Atlasu partnerus/darbiniekus"));
        conditions.setAgents(agents->selection());
    }
    StatusBar1->clearMessage();
}

void TAtlaseAtsk::done(int r)
{
    StatusBar1->clearMessage();
    Lappuses->setCurrentWidget(LppKartosana);
    BuildSelection();
    QDialog::done(r);
}
