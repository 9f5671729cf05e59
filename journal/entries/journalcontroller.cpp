/*
 * Drives the journal window: a grid over To_zurnalsDati's O_ZURNALS data set, and an EntryPanel
 * that shows the current row and, while the data set is in Edit or Insert state, writes edits into
 * it. newEntry and editEntry open the edit, and fillPanel copies the row into the panel with
 * m_filling set so the panel's signals do not write back. saveEntry gathers the panel into an
 * EntryInput, validates it and saves through journal::saveEntry. RefreshJournal then reopens the
 * list under the filter and sort order and finds the saved key.
 */
#include "journal/entries/journalcontroller.h"

#include "core/procs/agentlist.h"
#include "core/procs/lookups.h"
#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/gridlayout.h"
#include "core/ui/journalgrid.h"
#include "core/ui/listwindow.h"
#include "core/ui/lookuplist.h"
#include "core/ui/numberfield.h"
#include "core/ui/recordeditor.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "core/ui/windowids.h"
#include "journal/entries/entrylogic.h"
#include "journal/entries/entrypanel.h"
#include "journal/entries/zurnalsdati.h"
#include "journal/entries/zurnalsfiltrs.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/datasetmodel.h"
#include "platform/registry.h"
#include "reference/clients/clientbox.h"
#include "reference/services/n_prece.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// The registry key for the window's settings: its sort order, the open-at-start check and the last
// service used.
const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");

// Parsed as journal::parseDuration reads it; a text that gives no number counts as 0.
double readNumber(const QString &text)
{
    return journal::parseDuration(text).value_or(0);
}

double readNumber(const QLineEdit *edit)
{
    return readNumber(edit->text());
}

QString vatText(double v)
{
    // VAT is shown in QString::number's shortest form, so 21 shows "21".
    return QString::number(v);
}

// A box showing the entry's own value stands for that value, an empty one for 0, else for what is
// typed (nothing when that is no number).
std::optional<double>
boxNumber(const QLineEdit *box, const fb::FieldValue &value, core::NumberText shown)
{
    // A box still showing the exact text made from the stored value keeps that value, so a value
    // the box shows rounded is not replaced by its rounded text.
    if (!value.isNull() && box->text() == shown(value.asDouble()))
        return value.asDouble();
    if (box->text().trimmed().isEmpty())
        return 0.0;
    return core::readTypedNumber(box->text());
}

// The entry's own value while the box shows the text made from it, else the number typed.
double keptOrTyped(const QLineEdit *edit, const fb::FieldValue &value, core::NumberText shown)
{
    // The typed fallback is readNumber's, so a text that is no number counts as 0 here.
    return core::keptOrTyped(edit->text(), value, shown, readNumber(edit)).toDouble();
}

} // namespace

// The grid's field for each column, in column order; sortBy and the sort arrow use an index into
// this list. Columns 8, 9, 11 and 12, passed to installJournalGrid, are the duration, invoiced
// duration, price and sum.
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

JournalController::JournalController(core::TMainFormDati &session, QWidget *window)
    : QObject(window)
    , m_session(session)
    , m_window(window)
{
    // The rights are read once per window: Zurnals levels 1, 2 and 3 give edit, add and delete,
    // and Rekini level 2 gives invoicing.
    m_mayEdit = core::HasRight(session, QString::fromLatin1(core::rights::Zurnals), 1);
    m_mayAdd = core::HasRight(session, QString::fromLatin1(core::rights::Zurnals), 2);
    m_mayDelete = core::HasRight(session, QString::fromLatin1(core::rights::Zurnals), 3);
    m_mayInvoice = core::HasRight(session, QString::fromLatin1(core::rights::Rekini), 2);
    m_dati = new To_zurnalsDati(session, this);
    // The data module and filter dialog are also published through the globals; filtrs() prefers
    // the global one.
    o_zurnalsDati = m_dati;
    m_filtrs = new To_zurnalsFiltrs(session, window);
    o_zurnalsFiltrs = m_filtrs;

    // Every action except save runs its method through connectGuarded. Save is wired apart because
    // saveEntry returns a result that the action drops.
    auto action = [this](const char *name, void (JournalController::*run)()) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        core::connectGuarded(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    actNew = action("actJauns", &JournalController::newEntry);
    actEdit = action("actEdit", &JournalController::editEntry);
    actDelete = action("actDelete", &JournalController::deleteEntry);
    actSave = new QAction(this);
    actSave->setObjectName(QStringLiteral("actSave"));
    core::connectGuarded(actSave, &QAction::triggered, this, [this] { saveEntry(); });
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
    // The global is cleared only while it still points at this controller's data module.
    if (o_zurnalsDati == m_dati)
        o_zurnalsDati = nullptr;
}

To_zurnalsFiltrs *JournalController::filtrs() const
{
    // The global dialog wins when set; otherwise the controller's own dialog.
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
    // Nothing changes when the key cannot be opened. A missing value falls back to an empty sort
    // order, an unchecked flag or service 0.
    if (!reg.openKey(kKey, false))
        return;
    m_sort = {{},
              journal::journalSortOrders().fromStored(
                      reg.readString(QStringLiteral("Kartiba")).value_or(QString()))};
    actOpenAtStart->setChecked(reg.readBool(QStringLiteral("AtvertLogu")).value_or(false));
    m_lastService = reg.readInteger(QStringLiteral("LastIsprece")).value_or(0);
}

void JournalController::writeSettings() const
{
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeString(QStringLiteral("Kartiba"), m_sort.order.text());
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
    // Rows are one font line plus 4 pixels high.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->verticalHeader()->hide();
    m_model = new fb::DataSetModel(&m_dati->O_ZURNALS, this);
    // The calculated columns are installed before setColumns so the grid can name them as fields.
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
    setColumnWidths();
    core::installJournalGrid(
            m_grid,
            {8, 9, 11, 12},
            [this](int row) { return m_dati->invoiced(row); },
            [this](int column) { sortBy(columnFields().value(column)); });
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &index) {
                // Invalid indexes and the row already current are ignored, so syncCurrent's own
                // selection does not refill the panel.
                if (!index.isValid() || index.row() == m_dati->O_ZURNALS.recNo())
                    return;
                if (editing()) {
                    // The entry under edit stays the current one.
                    QTimer::singleShot(0, this, [this] { syncCurrent(); });
                    return;
                }
                m_dati->O_ZURNALS.moveTo(index.row());
                // The data set follows the grid's row, and the panel shows the new entry.
                core::guarded([this] { fillPanel(); });
            });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        // A double click edits only with the edit right, then puts the cursor in the description.
        if (!m_mayEdit)
            return;
        core::guarded([this] { editEntry(); });
        if (editing())
            m_panel->text()->setFocus();
    });
    m_grid->installEventFilter(this);
    m_layout = std::make_unique<core::GridLayoutGuard>(m_grid);
}

void JournalController::setColumnWidths()
{
    // The designed widths, widened where this machine's font would cut a title, a date or an
    // amount.
    const int widths[] = {78, 71, 200, 140, 237, 147, 200, 220, 37, 0, 90, 43, 44};
    const QFontMetrics titles(m_grid->horizontalHeader()->font());
    const QFontMetrics cells(m_grid->font());
    for (int i = 0; i < int(std::size(widths)); ++i) {
        if (widths[i] == 0)
            continue;
        // Each column is at least its title's width plus 16. The date column also fits
        // "00.00.0000" plus 24, and columns 11 and 12 fit "0000.00" plus 24.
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
}

bool JournalController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::FocusIn) {
        // Only the user's own way into the list counts, not the focus a closing message box
        // gives back.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            core::guarded([this] { leaveEditing(); });
    }
    // The event always goes on to the grid; the filter only watches it.
    return QObject::eventFilter(watched, event);
}

bool JournalController::leaveEditing()
{
    // Without an edit there is nothing to leave. m_asking stops a second question while the first
    // is still open.
    if (!editing() || m_asking)
        return true;
    m_asking = true;
    const bool cancel = platform::dialogs().question(QStringLiteral("Vai atcelt datu labošanu ?"));
    m_asking = false;
    if (!cancel) {
        // Queued so the date box takes the focus back after the grid has taken it.
        QTimer::singleShot(0, m_panel->date(), [this] { m_panel->date()->setFocus(); });
        return false;
    }
    m_dati->O_ZURNALS.cancel();
    // A refresh missed while editing is done now, and it reselects the entry.
    if (m_listMissed) {
        RefreshJournal(currentIsn(), false);
        return true;
    }
    syncCurrent();
    fillPanel();
    UpdateJournalButtons();
    return true;
}

int JournalController::currentIsn() const
{
    const fb::DataSet &d = m_dati->O_ZURNALS;
    // 0 when the list is closed, empty or has no current row.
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
    // While an entry is edited only Save is enabled; otherwise each action follows its right.
    const bool busy = editing();
    actNew->setEnabled(!busy && m_mayAdd);
    actEdit->setEnabled(!busy && m_mayEdit);
    actDelete->setEnabled(!busy && m_mayDelete);
    actSave->setEnabled(busy);
}

void JournalController::windowActivated()
{
    // The refresh is only marked as missed; leaveEditing runs it once the edit is cancelled.
    if (editing()) {
        // The grid would take the focus without the question and ignore clicks on its rows.
        m_listMissed = true;
        return;
    }
    core::guarded([this] { RefreshJournal(currentIsn(), false); });
    m_grid->setFocus();
}

void JournalController::RefreshJournal(int isn, bool move)
{
    platform::BusyCursor busy;
    // Closed before the buttons are updated, so they show the list as not under edit while it
    // reopens.
    m_listMissed = false;
    m_dati->ReloadServiceLookup();
    m_dati->ReloadEmployeeLookup();
    m_dati->O_ZURNALS.close();
    UpdateJournalButtons();
    // The conditions come from the filter dialog and the session's visible agents; the sort order
    // is the stored one.
    m_conditions = journal::journalConditions(
            filtrs()->filter(), core::parseVisibleAgentList(m_session.VisibleAgentList));
    m_dati->openJournal(m_conditions, m_sort.order.text());
    const bool found = isn != 0 && m_dati->O_ZURNALS.locate(QStringLiteral("ISN"), isn);
    LoadClientList();
    syncCurrent();
    fillPanel();
    UpdateJournalButtons();
    // The code goes on only when the entry was asked for, is not in the reopened list, and `move`
    // is set.
    if (isn == 0 || found || !move)
        return;
    const std::optional<QDate> day
            = core::recordDate(m_session, core::DatedRecord::JournalEntry, isn);
    if (!day)
        return;
    platform::dialogs().message(
            QStringLiteral("Esošais filtrs tiek pārlikts uz darbības datumu !!!"));
    // Example: an entry saved with a day outside the filter's period sets the filter to that one
    // day, and the list is reopened on it. The second call has `move` false, so it cannot loop.
    filtrs()->setPeriod(*day, *day);
    RefreshJournal(isn, false);
}

void JournalController::syncCurrent()
{
    const int row = m_dati->O_ZURNALS.recNo();
    if (row >= 0 && row < m_model->rowCount()) {
        // Signals are blocked so selecting the row does not run the row-change handler and move
        // the data set again.
        const QSignalBlocker block(m_grid->selectionModel());
        core::selectGridRow(m_grid, row);
        m_grid->viewport()->update();
    }
}

void JournalController::sortBy(const QString &field)
{
    // click() gives no order when the column cannot be sorted; the arrow then shows the order
    // kept.
    if (const auto next = journal::journalSortOrders().click(field, m_sort))
        m_sort = *next;
    core::showSortArrow(m_grid, columnFields().indexOf(m_sort.field), m_sort.descending);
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
            // Each caption's period is taken from today's date at the moment the menu item is
            // chosen.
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
    // The loaded row's invoice marks refuse the delete before the question. journal::deleteEntry
    // checks again under a lock.
    if (d.field(QStringLiteral("ISPAVOUTDT")).asInt() >= 1
        || d.field(QStringLiteral("REKINS_IZRAKSTITS")).asString() == QLatin1String("T")) {
        platform::dialogs().message(
                QStringLiteral("Šim ierakstam ir izveidots rēķins, dzēst nedrīkst !!!"));
        return;
    }
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst šo ierakstu ?")))
        return;
    try {
        const QString refused = journal::deleteEntry(m_session, d);
        if (!refused.isEmpty())
            platform::dialogs().message(refused);
    } catch (const platform::Error &e) {
        // A refusal's message is shown as it is; any other error is wrapped in the failure
        // message.
        if (e.isRefusal())
            platform::dialogs().message(e.message());
        else
            platform::dialogs().message(QStringLiteral("Izdzēst neizdevās !!! \n\n (") + e.message()
                                        + QLatin1Char(')'));
    }
    // The list is reopened after success or failure, with no entry asked for.
    RefreshJournal(0, false);
    UpdateJournalButtons();
}

// ---- the entry panel ----

void JournalController::buildPanel()
{
    m_panel = new EntryPanel(m_dati->hidesPrices(), m_window);
    connectPanel();
}

// The panel's edits reach the entry under edit as they happen; the pickers open their lists.
void JournalController::connectPanel()
{
    EntryPanel *p = m_panel;
    // The duration is written when its box is left, not on each key.
    connect(p->duration()->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        durationLeft();
    });
    connect(p->invoicedDuration(), &QLineEdit::textChanged, this, [this] {
        invoicedDurationChanged();
    });
    // Each price, VAT or discount keystroke recomputes the shown sum.
    for (QLineEdit *e : {p->price(), p->vat(), p->discount()})
        connect(e, &QLineEdit::textChanged, this, [this] { ShowEntrySum(); });
    core::connectGuarded(
            p->service(), &QComboBox::activated, this, [this] { ApplyServicePrice(); });
    // A new entry's special price is the one of its day.
    connect(p->date(), &QDateEdit::dateChanged, this, [this] {
        if (!m_filling && m_dati->O_ZURNALS.state() == fb::DataSet::State::Insert)
            ApplyServicePrice();
    });
    // The employee reaches the entry at once, and only while it is edited.
    connect(p->agent(), &QComboBox::activated, this, [this] {
        if (editing())
            m_dati->O_ZURNALS.setValue(QStringLiteral("ISAGENTS"),
                                       core::selectedKey(m_panel->agent()));
    });
    core::connectGuarded(p->client(), &QComboBox::activated, this, [this](int index) {
        // The chosen item's data is its client key, set by setClientItems.
        clientChosen(m_panel->client()->itemData(index).toInt());
    });
    connect(p->client(), &QComboBox::editTextChanged, this, [this](const QString &text) {
        // An item being chosen shows its text first: filtering then would drop the item, and
        // with it the choice.
        const QComboBox *box = m_panel->client();
        if (!m_filling && !(box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == text))
            FilterClientList(text);
    });
    core::connectGuarded(
            p->pickServiceButton(), &QToolButton::clicked, this, [this] { pickService(); });
    core::connectGuarded(
            p->pickAgentButton(), &QToolButton::clicked, this, [this] { pickAgent(); });
    core::connectGuarded(
            p->pickClientButton(), &QToolButton::clicked, this, [this] { pickClient(); });
}

void JournalController::FilterClientList(const QString &text)
{
    m_panel->filterClients(text);
}

void JournalController::fillPanel()
{
    // m_filling makes the panel's change handlers skip their work while the boxes are set.
    m_filling = true;
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const bool has = d.isOpen() && d.recNo() >= 0 && !d.isEmpty();
    // With no current row every field reads null: the date becomes today and the boxes are empty.
    auto f = [&](const char *name) {
        return has ? d.field(QString::fromLatin1(name)) : fb::FieldValue();
    };
    const int row = has ? d.recNo() : -1;
    const bool inserting = d.state() == fb::DataSet::State::Insert;
    m_panel->date()->setDate(f("DATUMS").isNull() ? QDate::currentDate() : f("DATUMS").asDate());
    core::fillLookup(m_panel->service(), m_dati->services);
    core::selectKey(m_panel->service(), f("ISPRECE").asInt());
    core::fillLookup(m_panel->agent(), m_dati->employees);
    core::selectKey(m_panel->agent(), f("ISAGENTS").asInt());
    m_panel->client()->setEditText(clientText(f("ISKLIENTS").asInt(), f("KLIENTS").asString()));
    // The durations come from the calculated columns, except for a new entry, whose boxes stay
    // empty.
    m_panel->duration()->setEditText(
            has && !inserting ? m_dati->calculated(QStringLiteral("shIlgums"), row) : QString());
    m_counted = f("DAUDZUMS_GABALI").asString() == QLatin1String("T");
    m_panel->invoicedDuration()->setText(
            has && !inserting ? m_dati->calculated(QStringLiteral("shIlgumsRekina"), row)
                              : QString());
    m_panel->durationCaption()->setText(has ? m_dati->calculated(QStringLiteral("shIlgumsTXT"), row)
                                            : QStringLiteral("Ilgums"));
    m_panel->price()->setText(f("CENA").isNull() ? QString()
                                                 : core::moneyText(f("CENA").asDouble()));
    m_panel->vat()->setText(f("NODOKLIS").isNull() ? QString() : vatText(f("NODOKLIS").asDouble()));
    m_panel->discount()->setText(f("ATLAIDE").isNull() ? QString()
                                                       : core::moneyText(f("ATLAIDE").asDouble()));
    m_panel->sum()->setText(f("SUMMA").isNull() ? QString()
                                                : core::moneyText(f("SUMMA").asDouble()));
    m_panel->exclude()->setChecked(f("NEIEKLAUT_REKINA").asString() == QLatin1String("T"));
    m_panel->invoiced()->setChecked(f("REKINS_IZRAKSTITS").asString() == QLatin1String("T"));
    m_panel->text()->setPlainText(f("TXT_REKINA").asString());
    if (m_showLinks)
        m_showLinks(f("DOC_LINKI").asString());
    // The contract and case lists are reloaded for the entry's client before the boxes are filled.
    m_dati->reloadContractAndCaseLookups(f("ISKLIENTS").asInt());
    fillContractsAndCases();
    ShowPriceControls(f("TIPS").asInt());
    // The panel takes input only while an entry is edited.
    m_panel->setEnabled(editing());
    m_filling = false;
}

void JournalController::fillContractsAndCases()
{
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const bool has = d.isOpen() && d.recNo() >= 0 && !d.isEmpty();
    core::fillLookup(m_panel->contract(), m_dati->contracts);
    // With no current row both boxes select key 0.
    core::selectKey(m_panel->contract(), has ? d.field(QStringLiteral("ISLIGUMS")).asInt() : 0);
    core::fillLookup(m_panel->caseBox(), m_dati->cases);
    core::selectKey(m_panel->caseBox(), has ? d.field(QStringLiteral("ISLIETA")).asInt() : 0);
}

void JournalController::ShowPriceControls(int kind)
{
    // Prices are hidden only for a service (kind 0) and only from a user who may not see them; an
    // expense always shows them.
    m_panel->showPrices(!(m_dati->hidesPrices() && kind == 0));
}

void JournalController::ShowEntrySum()
{
    if (m_filling)
        return;
    const fb::DataSet &d = m_dati->O_ZURNALS;
    const bool has = d.isOpen() && d.recNo() >= 0 && !d.isEmpty();
    // With a current row, each box that still shows its stored value stands for that value. The
    // invoiced duration is always read as typed.
    auto value = [&](const QLineEdit *edit, const char *field, QString (*shown)(double)) {
        return has ? keptOrTyped(edit, d.field(QString::fromLatin1(field)), shown)
                   : readNumber(edit);
    };
    const double sum = journal::entrySum(value(m_panel->price(), "CENA", core::moneyText),
                                         readNumber(m_panel->invoicedDuration()),
                                         value(m_panel->vat(), "NODOKLIS", vatText),
                                         value(m_panel->discount(), "ATLAIDE", core::moneyText));
    m_panel->sum()->setText(core::moneyText(sum));
}

void JournalController::LoadClientList()
{
    // The full client items are kept for saveEntry's validation and for clientText; the box gets
    // only key and text pairs.
    m_clients = reference::clientItems(m_session);
    core::LookupItems items;
    items.reserve(m_clients.size());
    for (const journal::ClientItem &c : std::as_const(m_clients))
        items.append({c.isn, c.text});
    m_panel->setClientItems(items);
}

QString JournalController::clientText(int isn, const QString &name) const
{
    const QString text = reference::clientBoxText(m_clients, isn);
    // The box item's text for the key, or the given name when the list holds no item for it.
    return text.isEmpty() ? name : text;
}

QString JournalController::clientText(int isn) const
{
    return clientText(isn, clientName(isn));
}

QString JournalController::clientName(int isn) const
{
    return core::LookupText(m_session, QStringLiteral("N_KLIENTS"), isn, QStringLiteral("GNOS"));
}

void JournalController::DefaultContractAndCase()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    m_dati->reloadContractAndCaseLookups(d.field(QStringLiteral("ISKLIENTS")).asInt());
    if (editing()) {
        // The first key above 1, else 1. Example: cases keyed 1, 7 and 9 give 7; a list holding
        // only 1, or none, gives 1.
        auto first = [](const QVector<To_zurnalsDati::Item> &items) {
            for (const auto &i : items)
                if (i.isn > 1)
                    return i.isn;
            return 1;
        };
        // Only a contract or case still at 0 is defaulted; both boxes are refilled either way.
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
    // Re-priced because a client can have its own special price or VAT exemption.
    ApplyServicePrice();
}

void JournalController::ApplyServicePrice()
{
    if (!editing())
        return;
    fb::DataSet &d = m_dati->O_ZURNALS;
    // The service is stored first because the price is read for it.
    d.setValue(QStringLiteral("ISPRECE"), core::selectedKey(m_panel->service()));
    const journal::ServicePrice p = journal::loadServicePrice(
            m_session,
            core::selectedKey(m_panel->service()),
            d.field(QStringLiteral("ISKLIENTS")).asInt(),
            m_panel->date()->date(),
            keptOrTyped(m_panel->discount(), d.field(QStringLiteral("ATLAIDE")), core::moneyText));
    // The entry holds the price as priced; the boxes show it with their decimals.
    d.setValue(QStringLiteral("NODOKLIS"), p.price.vat);
    d.setValue(QStringLiteral("CENA"), p.price.price);
    d.setValue(QStringLiteral("ATLAIDE"), p.price.discount);
    // m_filling stops the sum from being recomputed for each box in turn; it is recomputed once at
    // the end.
    m_filling = true;
    m_panel->vat()->setText(vatText(p.price.vat));
    m_panel->price()->setText(core::moneyText(p.price.price));
    m_panel->discount()->setText(core::moneyText(p.price.discount));
    m_counted = p.counted;
    if (p.counted) {
        m_panel->durationCaption()->setText(QStringLiteral("Daudzums"));
        // A counted service with an empty quantity starts at 1.
        if (m_panel->duration()->currentText().isEmpty())
            m_panel->duration()->setEditText(QStringLiteral("1"));
    } else {
        m_panel->durationCaption()->setText(QStringLiteral("Ilgums"));
    }
    m_filling = false;
    ShowPriceControls(p.kind);
    // A new entry's quantity is invoiced as it stands, as leaving "Daudzums" would.
    if (p.counted && d.state() == fb::DataSet::State::Insert)
        durationLeft();
    ShowEntrySum();
}

// The number a duration box stands for: nothing when blank, the entry's own value while the box
// still shows the text made of it (1.999 hours shown "1:60" stay 1.999), else what is typed;
// false when the text is no duration (the save refuses it).
bool JournalController::durationValue(const QString &text, const char *field, QVariant &value) const
{
    if (journal::isBlankDuration(text)) {
        value = QVariant();
        return true;
    }
    const fb::FieldValue stored = m_dati->O_ZURNALS.field(QString::fromLatin1(field));
    const auto typed = journal::parseDuration(text);
    if (!typed)
        return false;
    // The formatter matches the box: money text for a quantity, duration text for hours.
    value = core::keptOrTyped(
            text, stored, m_counted ? core::moneyText : journal::formatDuration, *typed);
    return true;
}

void JournalController::durationLeft()
{
    if (!editing())
        return;
    if (m_counted)
        m_panel->duration()->setEditText(journal::countedText(m_panel->duration()->currentText()));
    // Hours typed as a number ("2,5") or as "h:mm"; a text that is neither is refused at the save.
    const QString text = m_panel->duration()->currentText();
    QVariant hours;
    // A text that is no duration leaves ILGUMS as it was.
    if (!durationValue(text, "ILGUMS", hours))
        return;
    m_dati->O_ZURNALS.setValue(QStringLiteral("ILGUMS"), hours);
    // Copied once per duration left, so what is typed into "Rēķinā" afterwards stays.
    if (m_dati->O_ZURNALS.state() == fb::DataSet::State::Insert && hours.toDouble() > 0
        && text != m_copiedDuration) {
        m_panel->invoicedDuration()->setText(text);
        m_copiedDuration = text;
    }
}

void JournalController::invoicedDurationChanged()
{
    if (m_filling || !editing())
        return;
    QVariant hours;
    // A text that is no duration leaves the field as it was, but the sum is still recomputed.
    if (durationValue(m_panel->invoicedDuration()->text(), "ILGUMS_REKINA", hours))
        m_dati->O_ZURNALS.setValue(QStringLiteral("ILGUMS_REKINA"), hours);
    ShowEntrySum();
}

void JournalController::newEntry()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || editing())
        return;
    // The hook runs before the row is appended.
    if (m_beforeNew)
        m_beforeNew();
    d.append();
    m_copiedDuration.clear();
    d.setValue(QStringLiteral("DATUMS"), QDate::currentDate().startOfDay());
    d.setValue(QStringLiteral("ATLAIDE"), 0.0);
    d.setValue(QStringLiteral("ISAGENTS"), m_session.CurrentAgentIsn);
    const int defaultService = journal::defaultService(m_session);
    // The service marked as default wins; otherwise the last service saved from this window.
    d.setValue(QStringLiteral("ISPRECE"), defaultService >= 1 ? defaultService : m_lastService);
    // The client list is loaded before fillPanel because clientText reads it.
    LoadClientList();
    syncCurrent();
    fillPanel();
    if (m_lastClient != 0) {
        d.setValue(QStringLiteral("ISKLIENTS"), m_lastClient);
        DefaultContractAndCase();
        // Set with m_filling so the shown client text does not narrow the client list.
        m_filling = true;
        m_panel->client()->setEditText(clientText(m_lastClient));
        m_filling = false;
    }
    // Priced last, when service, client and day are all known.
    ApplyServicePrice();
    UpdateJournalButtons();
    m_panel->date()->setFocus();
}

void JournalController::editEntry()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    if (!d.isOpen() || d.isEmpty() || editing())
        return;
    // The client list is reloaded so clients added since are offered.
    d.edit();
    LoadClientList();
    fillPanel();
    UpdateJournalButtons();
    m_panel->date()->setFocus();
}

void JournalController::setFieldsFromPanel()
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    d.setValue(QStringLiteral("DATUMS"), m_panel->date()->date().startOfDay());
    d.setValue(QStringLiteral("ISPRECE"), core::selectedKey(m_panel->service()));
    d.setValue(QStringLiteral("ISAGENTS"), core::selectedKey(m_panel->agent()));
    d.setValue(QStringLiteral("ISLIGUMS"), core::selectedKey(m_panel->contract()));
    d.setValue(QStringLiteral("ISLIETA"), core::selectedKey(m_panel->caseBox()));
    // Prices the boxes still show unchanged keep their stored values; typed ones replace them.
    d.setValue(QStringLiteral("CENA"),
               keptOrTyped(m_panel->price(), d.field(QStringLiteral("CENA")), core::moneyText));
    d.setValue(QStringLiteral("NODOKLIS"),
               keptOrTyped(m_panel->vat(), d.field(QStringLiteral("NODOKLIS")), vatText));
    d.setValue(
            QStringLiteral("ATLAIDE"),
            keptOrTyped(m_panel->discount(), d.field(QStringLiteral("ATLAIDE")), core::moneyText));
    d.setValue(QStringLiteral("NEIEKLAUT_REKINA"),
               m_panel->exclude()->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    d.setValue(QStringLiteral("TXT_REKINA"), m_panel->text()->toPlainText());
    if (m_readLinks)
        d.setValue(QStringLiteral("DOC_LINKI"), m_readLinks());
}

bool JournalController::saveEntry()
{
    if (!editing())
        return false;
    // Any box with text that cannot be read refuses the save before anything else.
    if (!core::checkTypedText(m_panel))
        return false;
    // Stores the duration even when its box was never left, so editingFinished may not have fired.
    durationLeft();
    journal::EntryInput in;
    in.day = m_panel->date()->date();
    in.service = core::selectedKey(m_panel->service());
    in.agent = core::selectedKey(m_panel->agent());
    in.clientText = m_panel->client()->currentText();
    in.heldClient = m_dati->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt();
    in.clients = m_clients;
    in.contract = core::selectedKey(m_panel->contract());
    in.caseKey = core::selectedKey(m_panel->caseBox());
    in.description = m_panel->text()->toPlainText();
    in.counted = m_counted;
    in.durationCaption = m_panel->durationCaption()->text();
    in.duration = m_panel->duration()->currentText();
    in.invoicedDuration = m_panel->invoicedDuration()->text();
    fb::DataSet &d = m_dati->O_ZURNALS;
    in.price = boxNumber(m_panel->price(), d.field(QStringLiteral("CENA")), core::moneyText);
    in.vat = boxNumber(m_panel->vat(), d.field(QStringLiteral("NODOKLIS")), vatText);
    in.discount
            = boxNumber(m_panel->discount(), d.field(QStringLiteral("ATLAIDE")), core::moneyText);
    int client = 0;
    // An edited entry's day as read: the save is refused should another workstation move it.
    const QDate storedDay = d.oldValue(QStringLiteral("DATUMS")).toDate();
    // Validation also gives the client key the entry is saved under.
    if (const auto refusal = journal::ValidateJournalEntry(m_session, in, client, storedDay)) {
        core::showRefusal(*refusal, m_panel);
        return false;
    }
    // An edit does not copy a new duration into "Rēķinā": the user must know the entry would
    // never be invoiced.
    if (journal::lacksInvoicedDuration(in, m_panel->exclude()->isChecked())
        && !platform::dialogs().question(journal::noInvoicedDurationQuestion(in.counted),
                                         QString(),
                                         platform::DefaultButton::No)) {
        m_panel->invoicedDuration()->setFocus();
        return false;
    }
    // The client goes in separately because setFieldsFromPanel does not write it.
    d.setValue(QStringLiteral("ISKLIENTS"), client);
    setFieldsFromPanel();
    const QString name = clientName(client);
    const bool appending = d.state() == fb::DataSet::State::Insert;
    int isn = 0;
    if (appending) {
        // The last service and client are noted before the save, so they are kept even when it
        // fails.
        m_lastService = core::selectedKey(m_panel->service());
        m_lastClient = client;
        try {
            isn = journal::saveEntry(m_session, d, name);
        } catch (const platform::Error &e) {
            // A failed new entry is dropped and the panel refilled from the row now current.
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
        try {
            isn = journal::saveEntry(m_session, d, name);
        } catch (const fb::StaleRowError &e) {
            showEntryAfresh(e);
            return false;
        }
    }
    // `move` set moves the filter to the entry's day when the saved entry falls outside it.
    RefreshJournal(isn, true);
    UpdateJournalButtons();
    m_grid->setFocus();
    return true;
}

void JournalController::showEntryAfresh(const fb::StaleRowError &refused)
{
    fb::DataSet &d = m_dati->O_ZURNALS;
    const int isn = d.field(QStringLiteral("ISN")).asInt();
    // The values the user typed are kept, to put back once the row is read afresh.
    const QVariantMap typed = core::refuseStale(d, refused);
    RefreshJournal(isn, false);
    // An entry deleted meanwhile, or no longer in the list, is not reopened.
    if (refused.deleted() || currentIsn() != isn)
        return;
    editEntry();
    if (!editing())
        return;
    // The typed values go back over the fresh row, and the panel shows them.
    core::putBack(d, typed);
    fillPanel();
}

void JournalController::pickService()
{
    const int isn = ::pickService(m_window, core::selectedKey(m_panel->service()));
    // 0 means nothing was picked; outside an edit a pick changes nothing.
    if (isn == 0 || !editing())
        return;
    // A service not yet in the box, such as one just added in the list, reloads the service
    // look-up.
    if (m_panel->service()->findData(isn) < 0) {
        m_dati->ReloadServiceLookup();
        core::fillLookup(m_panel->service(), m_dati->services);
    }
    core::selectKey(m_panel->service(), isn);
    ApplyServicePrice();
}

void JournalController::pickAgent()
{
    // The classifier window opened on N_AGENTS, starting at the selected employee.
    const int isn = core::pickIsn(core::windows::Klasifikators,
                                  m_window,
                                  core::selectedKey(m_panel->agent()),
                                  {{QStringLiteral("TableName"), QStringLiteral("N_AGENTS")}});
    if (isn == 0 || !editing())
        return;
    if (m_panel->agent()->findData(isn) < 0) {
        m_dati->ReloadEmployeeLookup();
        core::fillLookup(m_panel->agent(), m_dati->employees);
    }
    core::selectKey(m_panel->agent(), isn);
    m_dati->O_ZURNALS.setValue(QStringLiteral("ISAGENTS"), isn);
}

void JournalController::pickClient()
{
    const int isn = core::pickIsn(core::windows::n_klientsSaraksts,
                                  m_window,
                                  m_dati->O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt());
    if (isn == 0 || !editing())
        return;
    // A client added in the list is offered too.
    if (reference::clientBoxText(m_clients, isn).isEmpty())
        LoadClientList();
    // Set with m_filling so the picked client's text does not narrow the list.
    m_filling = true;
    m_panel->client()->setEditText(clientText(isn));
    m_filling = false;
    clientChosen(isn);
}
