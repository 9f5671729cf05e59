/*
 * A dialog of three mark lists, clients, client groups and partners/employees, each a grid page
 * driven by a SelectionList, plus a sort page kept hidden. The caller picks which list tabs show,
 * and a list is opened through pageShown when its page becomes current. Quick-search edits move a
 * grid's cursor to the first row starting with the typed text, and the client page adds a search
 * by part of the name that steps through its matches. On every close, done collects the marks of
 * the visible pages into conditions.
 */
#include "reports/fixed/atlaseatsk.h"

#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "reports/fixed/selectionstore.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

TAtlaseAtsk *AtlaseAtsk1 = nullptr;

TAtlaseAtsk::TAtlaseAtsk(core::TMainFormDati &session, QWidget *owner)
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

    // makePage appends each page's search edit to m_searchEdits, so this order, clients, groups,
    // agents, gives the indexes 0, 1 and 2 that pageShown and eventFilter assume.
    Klienti = makePage(QStringLiteral("Klienti"),
                       clients,
                       QStringLiteral("GrdKlienti"),
                       selectionClients,
                       {QStringLiteral("Klientu saraksts"), QStringLiteral("Adrese")},
                       QStringLiteral("shKlienti"),
                       QStringLiteral("KlientiReverss"));
    Lappuses->addTab(Klienti, QStringLiteral("Klie&nti"));
    // Must come after the client page is built, since it adds a row to that page's layout.
    addContextSearch();
    KlientuGrupas = makePage(QStringLiteral("KlientuGrupas"),
                             groups,
                             QStringLiteral("GrdKlGrupas"),
                             selectionGroups,
                             {QStringLiteral("Klientu grupu saraksts")},
                             QStringLiteral("shKlGrupas"),
                             QStringLiteral("KlGrupasReverss"));
    Lappuses->addTab(KlientuGrupas, QStringLiteral("K&lientu grupas"));
    tbAgents = makePage(QStringLiteral("tbAgents"),
                        agents,
                        QStringLiteral("grdAgents"),
                        selectionAgents,
                        {QStringLiteral("Uzvārds"), QStringLiteral("Vārds")},
                        QStringLiteral("shAgents"),
                        QStringLiteral("AgentiReverss"));
    Lappuses->addTab(tbAgents, QStringLiteral("Partneri/Darbinieki"));
    LppKartosana = makeSortPage();
    Lappuses->addTab(LppKartosana, QStringLiteral("&Kārtošana"));
    Lappuses->setTabVisible(Lappuses->indexOf(LppKartosana), false);

    layout->addLayout(makeButtons());
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // Connected before the move to the sort page, so that change reaches pageShown, which finds no
    // list there and opens nothing.
    connect(Lappuses, &QTabWidget::currentChanged, this, &TAtlaseAtsk::pageShown);
    Lappuses->setCurrentWidget(LppKartosana);
    for (QWidget *page : {Klienti, KlientuGrupas, tbAgents})
        showPageTab(page, false);
}

// The client page's search by a part of the name, with its "next match" button.
void TAtlaseAtsk::addContextSearch()
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Pēc konteksta"), Klienti));
    shKlientKontekst = new QLineEdit(Klienti);
    shKlientKontekst->setObjectName(QStringLiteral("shKlientKontekst"));
    // Its Enter key and focus loss are handled in eventFilter.
    shKlientKontekst->installEventFilter(this);
    row->addWidget(shKlientKontekst);
    spTurpinMeklKlienti = new QToolButton(Klienti);
    spTurpinMeklKlienti->setObjectName(QStringLiteral("spTurpinMeklKlienti"));
    spTurpinMeklKlienti->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // Off until searchContext finds a match.
    spTurpinMeklKlienti->setEnabled(false);
    connect(spTurpinMeklKlienti, &QToolButton::clicked, this, [this] {
        spTurpinMeklKlientiClick();
    });
    row->addWidget(spTurpinMeklKlienti);
    // Relies on makePage having given every page a QVBoxLayout.
    static_cast<QVBoxLayout *>(Klienti->layout())->addLayout(row);
}

// Sort orders no report reads; the tab never shows.
QWidget *TAtlaseAtsk::makeSortPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("LppKartosana"));
    auto *box = new QGroupBox(QStringLiteral("Atskaites sakārtošana :"), page);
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
    (new QVBoxLayout(page))->addWidget(box);
    return page;
}

QHBoxLayout *TAtlaseAtsk::makeButtons()
{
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
    return buttons;
}

QWidget *TAtlaseAtsk::makePage(const QString &name,
                               SelectionList *&list,
                               const QString &gridName,
                               SelectionList::Load load,
                               const QStringList &titles,
                               const QString &searchName,
                               const QString &reverseName)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    auto *grid = new QTableWidget(0, int(titles.size()), page);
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
    // The new list is written through the reference into the dialog's member; the dialog is its
    // parent.
    list = new SelectionList(grid, std::move(load), this);
    SelectionList *l = list;
    // Captures the list pointer itself, and turns any platform error from reverseMarks into a
    // fixed message.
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
    // The edit index follows the creation order; open is called every time the page becomes
    // current, and the page's search edit is emptied and focused.
    QLineEdit *edit = m_searchEdits.value(page == Klienti ? 0 : page == KlientuGrupas ? 1 : 2);
    edit->clear();
    edit->setFocus();
}

bool TAtlaseAtsk::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the context edit moves focus to the client grid, so the search runs from the
    // FocusOut branch, where an error is shown and focus still leaves.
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
    // Any other watched object gives -1 from indexOf and goes straight to the base filter.
    const int at = int(m_searchEdits.indexOf(qobject_cast<QLineEdit *>(watched)));
    if (at >= 0 && event->type() == QEvent::KeyPress) {
        auto *edit = m_searchEdits[at];
        auto *key = static_cast<QKeyEvent *>(event);
        SelectionList *list = at == 0 ? clients : at == 1 ? groups : agents;
        // Enter hands focus to the grid and adds its current row to the selection.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            list->grid()->setFocus();
            if (const int row = list->grid()->currentRow(); row >= 0)
                list->grid()->selectionModel()->select(list->grid()->model()->index(row, 0),
                                                       QItemSelectionModel::Select
                                                               | QItemSelectionModel::Rows);
            return true;
        }
        // The key press arrives before the edit inserts its character, hence text plus key: with
        // "Ber" in the edit, typing "z" seeks "Berz" from row 0.
        if (!key->text().isEmpty()) {
            // Client names are matched regardless of case, groups and surnames exactly.
            const int row = list->findPrefix(edit->text() + key->text(),
                                             0,
                                             at == 0 ? Qt::CaseInsensitive : Qt::CaseSensitive);
            // NoUpdate moves the cursor without touching the selection, so marks already made
            // stay.
            if (row >= 0)
                list->grid()->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAtlaseAtsk::searchContext(const QString &text)
{
    // Every search first turns the button off and drops old matches, so an empty result leaves
    // nothing to step through.
    spTurpinMeklKlienti->setEnabled(false);
    m_contextMatches.clear();
    m_contextNext = 0;
    m_contextMatches = clientsNamed(m_session.CORVANTIS_DB_TRAN, text);
    // A first key below 1 counts as no match. Example: matches 12, 40, 7 show client 12 and leave
    // m_contextNext at 1.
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
    // A key of 0 still advances the position but moves nothing.
    if (key != 0) {
        clients->locateKey(key);
        clients->grid()->setFocus();
    }
    // Continuing the example: clicks show 40, then 7; after 7 m_contextNext is 3, the match count,
    // so the button turns off.
    if (m_contextNext >= m_contextMatches.size())
        spTurpinMeklKlienti->setEnabled(false);
}

void TAtlaseAtsk::AtcelVisasAtlasesClick()
{
    // Lists already open are reopened before their marks are cleared; lists not yet opened only
    // lose their marks.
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
    // On the sort page there is no list, so the button does nothing.
    if (!list)
        return;
    list->reopen(m_session);
    list->clearMarks();
}

void TAtlaseAtsk::BuildSelection()
{
    // Only visible tabs feed the conditions; a hidden page leaves its part of conditions as it
    // was.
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
    // Switches to the sort page, for which pageShown opens nothing, before the conditions are
    // built from the marks.
    Lappuses->setCurrentWidget(LppKartosana);
    BuildSelection();
    QDialog::done(r);
}

} // namespace reports
